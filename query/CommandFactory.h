#pragma once

#include "query/Command.h"

#include <any>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The values a matched template's variable slots produced, in slot order. Value types by slot:
// ~string, ~regexVariable: SentenceComponent; ~integer, ~month, ~year, ~day: std::int64_t;
// ~uti, ~extension, ~remembered: std::string; ~varArg: SentenceComponents; the others as their own
// subsystem defines.
using CommandArgs = std::vector<std::any>;
using CommandFlags = std::map<std::string, std::string>;

// The first value when it is a token (what ~string and ~regexVariable give), else null.
const SentenceComponent* firstSentenceComponent(const CommandArgs& args);

// Makes the commands of one family from matched templates.
class CommandFactory {
  public:
    virtual ~CommandFactory() = default;

    // The command names (the last word of a sentence template) this factory creates.
    virtual std::vector<std::string> commandNames() const = 0;
    // A new command, or null when the values do not make a valid command.
    virtual std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                            const CommandFlags& flags) const = 0;

    // Case-sensitive membership in commandNames().
    bool implementsCommand(std::string_view name) const;
};

} // namespace tarnivo
