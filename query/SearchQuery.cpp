/*
 * Binds a parsed query to the place it searches and decides whether a found path belongs there.
 * The constructor settles the location once, a folder named in the query taking precedence over
 * the one passed in, and builds the name matcher from the same parse. pathIsInQueryLocation then
 * only reads these members.
 */
#include "query/SearchQuery.h"

#include "platform/fs/PathText.h"
#include "query/CommandRoles.h"
#include "query/TextSupport.h"

#include <filesystem>
#include <system_error>

namespace tarnivo {

namespace {

// The folder of the first "inside" command that names an existing one.
std::optional<SearchLocation> insideFolder(const QueryContainer& query)
{
    for (const auto& c : query.commandsFoundInQuery()) {
        const auto* scoped = dynamic_cast<const ScopedCommand*>(c.get());
        const std::optional<std::string> path = scoped ? scoped->absoluteScopePath() : std::nullopt;
        // With an error code is_directory does not throw; a path that cannot be examined counts as
        // no folder and the next command is tried.
        std::error_code error;
        if (path && std::filesystem::is_directory(*path, error))
            return SearchLocation::fromURLs({*path}, lastPathComponent(*path));
    }
    return std::nullopt;
}

std::string cutAtFirstFullStop(std::string text)
{
    const auto dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    return text;
}

} // namespace

// The initialisers of whereLocation_ and nameMatcher_ dereference parsed_, so it must stay
// declared before them. A null parse becomes an empty QueryContainer.
SearchQuery::SearchQuery(std::shared_ptr<const QueryContainer> parsed, std::optional<SearchLocation> location,
                         bool soundex)
    : parsed_(parsed ? std::move(parsed) : std::make_shared<const QueryContainer>()),
      whereLocation_(insideFolder(*parsed_)), soundex_(soundex), nameMatcher_(*parsed_, soundex)
{
    if (!whereLocation_)
        whereLocation_ = std::move(location);
}

SearchQuery::SearchQuery(std::string_view text, std::optional<SearchLocation> location, bool soundex,
                         const QueryParseContext& context)
    : SearchQuery(std::make_shared<const QueryContainer>(text, context), std::move(location), soundex)
{
}

bool SearchQuery::pathIsInQueryLocation(std::string_view path) const
{
    return pathIsInQueryLocation(path, *parsed_->volumes());
}

bool SearchQuery::pathIsInQueryLocation(std::string_view path, const VolumeModel& volumes) const
{
    const std::string last = lastPathComponent(path);
    const auto dot = last.rfind('.');
    // Tested before the location, so an application outside it still passes: the base string "my
    // tool" admits "/x/My Tool.app", whose name is cut to "my tool".
    if (parsed_->showAppsFromAnywhere() && dot != std::string::npos && last.substr(dot + 1) == "app" &&
        cutAtFirstFullStop(lowercased(last)) == cutAtFirstFullStop(parsed_->baseStringLowercase()))
        return true;
    if (whereLocation_ && parsed_->querySearchArguments().checkPathForResults)
        return whereLocation_->pathIsInLocation(path, volumes);
    return true;
}

} // namespace tarnivo
