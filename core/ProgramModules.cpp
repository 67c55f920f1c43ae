/*
 * Lists the places where a module may lie, relative to the running executable, and tries them in
 * order, gathering each failure's reason into one log line that is written only if all fail.
 */
#include "core/ProgramModules.h"

#include "core/LogFunc.h"

#include <dlfcn.h>

namespace tarnivo {

std::vector<std::filesystem::path> programModuleCandidates(const std::string& file)
{
    std::error_code error;
    const auto programFolder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    return {programFolder / file, programFolder / ".." / "lib" / "tarnivo" / file};
}

void* openModuleEntry(const std::vector<std::filesystem::path>& candidates, const char* symbol,
                      const std::string& unavailable)
{
    std::string failures;
    for (const auto& candidate : candidates) {
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
        // tried, and not at a later call.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            failures += std::string(" ") + dlerror() + ";";
            continue;
        }
        if (void* entry = dlsym(module, symbol))
            return entry;
        failures += " " + candidate.string() + " has no " + symbol + ";";
        dlclose(module);
    }
    LogFunc(unavailable + ":" + failures);
    return nullptr;
}

} // namespace tarnivo
