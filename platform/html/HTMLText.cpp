/*
 * Loads the HTML reader module on demand and passes pages to it through its table of functions.
 */
#include "platform/html/HTMLText.h"

#include "core/ProgramModules.h"

namespace tarnivo::HTMLText {

const Module* openModule(const std::vector<std::filesystem::path>& candidates)
{
    const auto entry = reinterpret_cast<ModuleEntry>(openModuleEntry(
        candidates, moduleEntryName, "HTML is searched with its markup, its reader is not available"));
    return entry ? entry() : nullptr;
}

std::optional<std::string> plainText(std::string_view html)
{
    // Initialised once, even with several threads calling; a failed load is kept too and not tried
    // again.
    static const Module* const module = openModule(programModuleCandidates(moduleFile));
    return module ? module->plainText(html) : std::nullopt;
}

} // namespace tarnivo::HTMLText
