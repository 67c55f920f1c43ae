#include "query/InsideCommand.h"

#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "protocol/SearchResult.h"
#include "query/SentenceComponent.h"
#include "query/TextSupport.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// "~" and "~/x" name the user's home folder, "~name/x" that user's.
std::string expandingTildeInPath(const std::string& path)
{
    if (path.empty() || path.front() != '~')
        return path;
    const auto slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::optional<std::string> home;
    if (user.empty()) {
        home = FSUtilities::userHomeDirectory();
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            home = found->pw_dir;
    }
    if (!home)
        return path;
    return *home + (slash == std::string::npos ? "" : path.substr(slash));
}

// The path with the symbolic links of its existing part resolved, "." and ".." removed and no trailing "/".
std::string resolvingSymlinksInPath(const std::string& path)
{
    std::error_code error;
    std::string resolved = std::filesystem::weakly_canonical(path, error).string();
    if (error)
        resolved = std::filesystem::path(path).lexically_normal().string();
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return resolved;
}

} // namespace

const PathProfile& InsideCommand::defaultProfile()
{
    return FSUtilities::shared().profile();
}

InsideCommand::InsideCommand(std::string insidePath_, const PathProfile& profile)
    : CommandBase({.supportsBooleanCombination = true}), insidePath(std::move(insidePath_)), profile(profile)
{
    const std::string expanded = expandingTildeInPath(insidePath);
    if (expanded.empty() || expanded.front() != '/')
        return;
    absolute = true;
    scopePath = resolvingSymlinksInPath(expanded);
    base = lowercased(profile.correctRootBasedPath(*scopePath));
    if (base.back() != '/')
        base += '/';
}

std::string InsideCommand::commandToString() const
{
    return "inside " + queryTextWord(insidePath);
}

CommandApplyResult InsideCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    bool inside;
    if (absolute)
        inside = (lowercased(profile.correctRootBasedPath(to.path)) + "/").starts_with(base);
    else
        inside = lowercased(deletingLastPathComponent(to.path)).find(lowercased(insidePath)) != std::string::npos;
    return inside ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

bool InsideCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const InsideCommand*>(&otherCmd);
    return other && other->insidePath == insidePath;
}

std::shared_ptr<Command> InsideCommand::copy() const
{
    return std::make_shared<InsideCommand>(insidePath, profile);
}

std::optional<AvailableHelpFileNames> InsideCommand::helpFileName() const
{
    return AvailableHelpFileNames::inside;
}

std::shared_ptr<Command> InsideCommandFactory::create(const std::string&, const CommandArgs& args,
                                                      const CommandFlags&) const
{
    const auto* token = firstSentenceComponent(args);
    if (!token)
        return nullptr;
    return std::make_shared<InsideCommand>(token->textOriginalCase);
}

std::shared_ptr<CommandRowEditorView> InsideCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Inside"),
        BoundCommandRow::textField(
            "", "", 0, 220, [this] { return insidePath; }, [this](std::string text) { insidePath = std::move(text); }),
    });
}

} // namespace tarnivo
