#include "caches/index/ContentIndex.h"

#include "core/LogFunc.h"

namespace tarnivo {

// Until target bookmarks are resolved and shared copies mirrored, a cache works on its local file and
// its target path alone.

void ContentIndex::resolveTargetBookmarkForSandbox(bool) {}

void ContentIndex::mirrorIfNeeded(bool)
{
    if (isShared())
        LogFunc(displayName + ": shared copy not mirrored");
}

bool ContentIndex::discardLocalAndRestoreSharedCopy(double)
{
    return false;
}

void ContentIndex::syncBeforeSearch()
{
    if (!isBusy())
        mirrorIfNeeded(false);
}

} // namespace tarnivo
