#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tarnivo {

// Copies one file (a symbolic link as a link) with its mode, times and user attributes, through a
// hidden ".<name>.copying-<unique>" file in the destination's folder, so the destination's name only
// ever shows a finished copy. The progress callback gets the bytes copied so far and answers false
// to stop, which fails the copy with ECANCELED and leaves the destination as it was. A source that
// changes while it is read is copied again, up to `attemptsWhileChanging` times, then the copy
// fails with EAGAIN. Each copy first removes the partial copies to the same destination whose copier
// died (a running copy keeps its partial file locked). Failures throw std::system_error with the
// errno. One copy at a time per instance.
class DarwinCopyFile {
  public:
    using Progress = std::function<bool(std::int64_t bytesCopied)>;

    void copyItem(const std::filesystem::path& at, const std::filesystem::path& to, Progress progress = {});

    static constexpr std::size_t chunkSize = 1 << 20;
    static constexpr int attemptsWhileChanging = 3;

  private:
    Progress progressCallback;
};

} // namespace tarnivo
