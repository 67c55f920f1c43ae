#pragma once

#include "results/IconSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarnivo {

// Where rows get their thumbnails (the icon grid's rows, the hover preview): requests that are
// answered on the main thread and can be withdrawn while they wait or run. The application installs
// the real loader at start-up; until then (and in tests of the rows) no thumbnail is ever made.
class ThumbnailLoading {
  public:
    // One request, compared by identity.
    class Token {
      public:
        virtual ~Token() = default;
    };
    using TokenRef = std::shared_ptr<Token>;
    using Deliver = std::function<void(const ImageRef&)>;

    virtual ~ThumbnailLoading() = default;

    // Main thread only. Answers no token when the request was answered before returning (delivered
    // from a cache, or by a loader that makes no thumbnails); otherwise
    // exactly one of `deliver` and `noThumbnail` is called later on the main thread, unless the token
    // is cancelled first. `modificationDate` is whole seconds since 1970.
    virtual TokenRef load(const std::string& path, std::int64_t modificationDate, double pointSize, double scale,
                          Deliver deliver, std::function<void()> noThumbnail) = 0;
    // Main thread only; a finished or cancelled token is ignored.
    virtual void cancel(const TokenRef& token) = 0;

    // Point size times scale, rounded to the nearest integer, halves away from zero.
    static std::int64_t pixelSize(double pointSize, double scale);
    // The installed loader; with none installed, one that answers every request with no thumbnail
    // at once.
    // Process-wide: one memory cache of thumbnails serves every window's rows.
    static std::shared_ptr<ThumbnailLoading> shared();
    static void install(std::shared_ptr<ThumbnailLoading> loader);
};

} // namespace tarnivo
