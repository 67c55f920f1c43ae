#pragma once

#include "query/CommandFactory.h"

#include <string>
#include <vector>

namespace tarnivo {

// A registry entry whose command is not built yet: it answers for its command names and makes no command,
// so the words of its templates stay unrecognised.
class PendingCommandFactory : public CommandFactory {
  public:
    PendingCommandFactory(std::string factoryName, std::vector<std::string> names)
        : factoryName(std::move(factoryName)), names_(std::move(names))
    {
    }

    const std::string factoryName;

    std::vector<std::string> commandNames() const override { return names_; }
    std::shared_ptr<Command> create(const std::string&, const CommandArgs&,
                                    const CommandFlags&) const override
    {
        return nullptr;
    }

  private:
    std::vector<std::string> names_;
};

} // namespace tarnivo
