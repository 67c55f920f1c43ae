#include "caches/index/CacheErrors.h"

#include "caches/index/ContentIndexServices.h"

namespace tarnivo {

void showCacheErrorAlert(const Error& error)
{
    ContentIndexServices::shared().showErrorAlert(error);
}

} // namespace tarnivo
