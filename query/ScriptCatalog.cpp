#include "query/ScriptCatalog.h"

#include "core/Locked.h"
#include "query/TextSupport.h"

#include <algorithm>

namespace tarnivo {

namespace {

Locked<std::shared_ptr<ScriptCatalog>>& installedCatalog()
{
    static Locked<std::shared_ptr<ScriptCatalog>> catalog;
    return catalog;
}

} // namespace

std::string ScriptCatalog::displayName(const std::filesystem::path& script)
{
    return script.stem().string();
}

std::string ScriptCatalog::commandName(const std::filesystem::path& script)
{
    std::string name = lowercased(displayName(script));
    std::erase(name, ' ');
    return name;
}

void ScriptCatalog::install(std::shared_ptr<ScriptCatalog> catalog)
{
    installedCatalog().access([&](auto& installed) { installed = std::move(catalog); });
}

std::shared_ptr<ScriptCatalog> ScriptCatalog::installed()
{
    return installedCatalog().value();
}

} // namespace tarnivo
