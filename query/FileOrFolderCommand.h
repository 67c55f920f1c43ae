#pragma once

#include "query/CommandFactory.h"

namespace tarnivo {

// Makes the command that keeps only files ("isFile") or only folders ("isFolder"), by the directory flag
// the engine reported; application bundles (a folder path ending in ".app") count as neither.
class FileOrFolderCommandFactry final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"isFile", "isFolder"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
