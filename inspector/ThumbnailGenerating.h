#pragma once

#include "results/IconSource.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnivo {

// The thumbnail loader's view of a thumbnail source.
class ThumbnailGenerating {
  public:
    // Stands for one running generation; each source derives its own.
    class Generation {
      public:
        virtual ~Generation() = default;
    };
    using Handle = std::shared_ptr<Generation>;
    using Completion = std::function<void(const ImageRef&)>;

    virtual ~ThumbnailGenerating() = default;
    // Starts making the square thumbnail of the file at `path`; `completion` is called once, on any
    // thread, with the image or with none. After cancel() it may still be called.
    virtual Handle generate(const std::string& path, double pointSize, double scale, Completion completion) = 0;
    // Withdraws a generation; a handle of another source is ignored.
    virtual void cancel(const Handle& handle) = 0;
};

} // namespace tarnivo
