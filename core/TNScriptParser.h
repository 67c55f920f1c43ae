#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Result.h"
#include "core/TNScriptCommand.h"

namespace tarnivo {

// Why a script was refused. Lines count from 1, blank and comment lines included.
struct TNScriptParseError {
    enum class Kind { syntax, unknownCommand };
    Kind kind;
    int line;
    // The whole trimmed line (syntax) or the command word (unknownCommand).
    std::string text;

    // line 3: can't parse "Sleep" / line 3: unknown command "Jump"
    std::string description() const;
    bool operator==(const TNScriptParseError&) const = default;
};

// Reads a debug script: one step per line, "//" starts a comment anywhere in a line (inside quotes
// too), blank lines are skipped, the command word ends at the first space and is matched with case.
// Every newline character ends a line, so CR LF counts as two.
namespace TNScriptParser {

Result<std::vector<TNScriptCommand>, TNScriptParseError> parse(std::string_view text);

} // namespace TNScriptParser

} // namespace tarnivo
