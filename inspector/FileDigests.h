#pragma once

#include "core/Result.h"
#include "platform/crypto/Digest.h"

#include <atomic>
#include <string>
#include <vector>

namespace tarnivo {

struct FileDigests {
    std::vector<std::string> hex; // in the order asked for
    double readSeconds = 0;       // the time spent reading, not digesting
};

// The digests of a regular file, read once a piece at a time, so any size streams and a FIFO or a
// device never blocks. A "POSIX" error when it can't be read, ECANCELED once `stop` is set. Blocks:
// call it off the main thread.
Result<FileDigests> digestFile(const std::string& path, const std::vector<Digest::Algorithm>& algorithms,
                               const std::atomic<bool>& stop);

} // namespace tarnivo
