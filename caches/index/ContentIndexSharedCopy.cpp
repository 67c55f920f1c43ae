/*
 * Lets a search bring mirrored copies up to date first, unless the cache is busy.
 */
#include "caches/index/ContentIndex.h"

namespace tarnivo {

void ContentIndex::syncBeforeSearch()
{
    if (!isBusy())
        mirrorIfNeeded(false);
}

} // namespace tarnivo
