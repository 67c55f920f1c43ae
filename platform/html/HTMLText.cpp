#include "platform/html/HTMLText.h"

#include "core/LogFunc.h"
#include "core/ProgramModules.h"

namespace tarnivo::HTMLText {

const Module* openModule(const std::vector<std::filesystem::path>& candidates)
{
    std::string failures;
    if (auto entry = reinterpret_cast<ModuleEntry>(openModuleEntry(candidates, moduleEntryName, failures)))
        return entry();
    LogFunc("HTML is searched with its markup, its reader is not available:" + failures);
    return nullptr;
}

std::optional<std::string> plainText(std::string_view html)
{
    static const Module* const module = openModule(programModuleCandidates(moduleFile));
    return module ? module->plainText(html) : std::nullopt;
}

} // namespace tarnivo::HTMLText
