#include "core/MyEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>

#include "core/LogFunc.h"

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
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", address);
    return "<" + name + ": " + pointer + ">";
}

const MyEnvironment::Target* MyEnvironment::lookup(const void* window, const AnyKeyPath& key)
{
    auto entry = contents.find(window);
    if (entry == contents.end())
        return nullptr;
    auto target = entry->second.find(key);
    if (target == entry->second.end()) {
        LogFunc("•• MyEnvironment missing key. " + key.description);
        return nullptr;
    }
    return &target->second;
}

void MyEnvironment::logWrongType(const Target& target, const AnyKeyPath& key)
{
    LogFunc("•• MyEnvironment wrong type. " + target.description + " " + key.description);
}

void MyEnvironment::clear(const void* root)
{
    shared().contents.erase(root);
}

} // namespace tarnivo
