#pragma once

#include "query/SentenceComponent.h"

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tarnivo {

// What a template variable parser returns: the value for the command factory (empty std::any when absent)
// and how many of the offered tokens it took, from the first.
struct VariableParserResult {
    std::any value;
    int numberOfConsumedWords = 0;
};

// Absent result: the tokens do not fit the slot. The tokens are the rest of the command area, shown in place:
// a parser reads the few it needs and copies only what it keeps.
using VariableParser = std::function<std::optional<VariableParserResult>(SentenceComponentsView)>;
// The completion of the word being typed, or absent.
using VariableCompletor = std::function<std::optional<std::string>(SentenceComponentsView)>;

using VariableParsers = std::map<std::string, VariableParser>;
using VariableCompletors = std::map<std::string, VariableCompletor>;

} // namespace tarnivo
