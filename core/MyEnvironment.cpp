/*
 * Holds the process-wide table behind the set and get templates, and builds the object names that
 * their logs print.
 */
#include "core/MyEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>

namespace tarnivo {

MyEnvironment& MyEnvironment::shared()
{
    static MyEnvironment* instance = new MyEnvironment; // kept for the process
    return *instance;
}

std::string MyEnvironment::describeObject(const std::type_info& type, const void* address)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails the raw type name is used; freeing null does nothing.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", address);
    return "<" + name + ": " + pointer + ">";
}

void MyEnvironment::clear(const void* root)
{
    // Drops the table's references to this window's targets; an unknown root changes nothing.
    shared().contents.erase(root);
}

} // namespace tarnivo
