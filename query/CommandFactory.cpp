/*
 * Tells whether a name is in a factory's own list, and reads the first slot value as a token, with
 * null for a value of another type.
 */
#include "query/CommandFactory.h"

#include <algorithm>

namespace tarnivo {

bool CommandFactory::implementsCommand(std::string_view name) const
{
    const auto names = commandNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

const SentenceComponent* firstSentenceComponent(const CommandArgs& args)
{
    return args.empty() ? nullptr : std::any_cast<SentenceComponent>(&args.front());
}

} // namespace tarnivo
