#include "platform/mail/MailMessages.h"

#include "core/ProgramModules.h"
#include "platform/fs/FileBytes.h"

#include <utility>

namespace tarnivo::MailMessages {

const Module* openModule(const std::vector<std::filesystem::path>& candidates)
{
    const auto entry = reinterpret_cast<ModuleEntry>(openModuleEntry(
        candidates, moduleEntryName, "Mail messages are not read, their reader is not available"));
    return entry ? entry() : nullptr;
}

void read(const std::string& path, Visitor& visitor)
{
    static const Module* const module = openModule(programModuleCandidates(moduleFile));
    if (!module)
        return;
    auto file = RegularFile::open(path);
    if (!file) {
        visitor.passedOver(file.error().message); // the path, and why
        return;
    }
    module->read(std::move(file).value().release(), path, visitor);
}

} // namespace tarnivo::MailMessages
