#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexPrompts.h"
#include "caches/index/ContentIndexServices.h"

#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "platform/bookmarks/Bookmark.h"

namespace tarnivo {

namespace {

// A target folder made again under its path (removed and created anew, a disk formatted again) is
// another inode: the folder there now is the target, and its bookmark is made again.
bool isFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

// Our bookmarks have no security scope: one kind is made and resolved, and a bookmark is stale only
// when another folder stands under the target's path.
void ContentIndex::buildTargetBookmark()
{
    if (!targetURL)
        return;
    auto bookmark = Bookmark::bookmarkData(*targetURL);
    if (!bookmark)
        throw ContentIndexError("No bookmark can be made for " + targetURL->string());
    targetBookmark = std::move(bookmark);
}

void ContentIndex::resolveTargetBookmarkForSandbox(bool)
{
    if (haveResolvedTargetBookmark_.exchange(true))
        return;
    try {
        bool stale = true;
        if (targetBookmark) {
            auto resolved = Bookmark::resolve(*targetBookmark, isFolder);
            if (!resolved) {
                LogFunc(GuruMeditation::errorDescription(resolved.error()));
                return;
            }
            targetURL = resolved->path;
            stale = resolved->stale;
        }
        if (stale)
            buildTargetBookmark();
    } catch (const std::exception& failure) {
        LogFunc(GuruMeditation::errorDescription(ContentIndexError::errorOf(failure)));
    }
}

ContentIndex::UIResult ContentIndex::userPickTarget(ContentIndexPrompts& prompts)
{
    auto chosen = prompts.chooseFolder(documentInfo.suggestedTarget, "Choose");
    if (!chosen)
        return UIResult::cancel;
    targetURL = *chosen;
    buildTargetBookmark();
    return UIResult::ok;
}

bool ContentIndex::ensureTargetAccess(ContentIndexPrompts& prompts)
{
    if (targetBookmark)
        return true;
    try {
        std::error_code error;
        if (targetURL && std::filesystem::exists(*targetURL, error)) {
            buildTargetBookmark();
            return true;
        }
        const auto answer = prompts.runAlert({
            .message = "Tarnivo cannot locate the folder or disk this cache was created for. Please click "
                       "\u201c" "Choose...\u201d to find it.",
            .informativeText = "If you choose not to, you\u2019ll still be able to search the cache.",
            .buttons = {"Choose...", "Continue"},
        });
        if (answer.button != 1u)
            userPickTarget(prompts);
        return true;
    } catch (const std::exception& failure) {
        services->showErrorAlert(ContentIndexError::errorOf(failure));
        return false;
    }
}

} // namespace tarnivo
