#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "content/CopyContentsImportsResult.h"
#include "content/ScrivletCommunications.h"
#include "content/WordsInFileProtocol.h"
#include "platform/ipc/FrameSocket.h"

namespace tarnivo {

// The service's side of the extraction calls: one per connection. Each call makes a new engine,
// reports progress and polls for cancellation through the channel for its current file, and posts
// ExitProgress when it ends.
class ScrivletProcess {
  public:
    explicit ScrivletProcess(ScrivletCommunications& comms = ScrivletCommunications::shared());

    // The JSON of the file's result; "{}" when cancelled or nothing was read.
    std::string scrivlet(const WordsInFileProtocol::Request& request);
    Scrivlet::WordCounts wordsInFile(const WordsInFileProtocol::Request& request);
    CopyContentsImportsResult copyContentsToClipboardImporter(const std::vector<std::uint8_t>& bookmark, bool useOCR);
    static std::uint64_t currentProcessMemoryFootprintBytes();
    // RssAnon plus VmSwap of a /proc/<pid>/status text, in bytes; 0 when neither is there.
    static std::uint64_t footprintFromStatus(std::string_view status);

    bool didCancel();
    // Message 0 goes on, 1 stops only the file whose hash it carries, anything else stops any file.
    static bool isCancelled(const ScrivletCommunications::PackedCancel& word,
                            const std::optional<std::filesystem::path>& currentFile);
    void setProgress(float percentage);

    // Answers the frames of one connection until end of file or quit. Unknown methods and requests
    // that don't decode end the connection: the client is ours and never sends them.
    void serve(FrameSocket& socket);

    const std::optional<std::filesystem::path>& currentFile() const { return currentFile_; }

  private:
    void findFile(const WordsInFileProtocol::Request& request);
    void resetChannel();

    std::optional<std::filesystem::path> currentFile_;
    ScrivletCommunications& comms;
};

} // namespace tarnivo
