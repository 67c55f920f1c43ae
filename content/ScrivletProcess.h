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
// ExitProgress when it ends. The channel is shared by every service of the application, so a
// service clears only a cancel that names its own file.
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

    // The exit status of a service that ran out of its address space during a call.
    static constexpr int outOfMemoryStatus = 3;
    // Lets the process map at most `allowance` bytes beyond what it has mapped now (the hard limit
    // too, so no library raises it); false when the limit could not be set.
    static bool limitAddressSpace(std::uint64_t allowance);
    // VmSize of a /proc/<pid>/status text, in bytes; 0 when it is not there.
    static std::uint64_t addressSpaceFromStatus(std::string_view status);

    // Answers the frames of one connection until end of file or quit, and tells the process's exit
    // status: 0, or outOfMemoryStatus when a call could not get the memory it asked for (the call
    // gets no reply; what the libraries hold may not be sound any more). Unknown methods and requests
    // that don't decode end the connection: the client is ours and never sends them.
    int serve(FrameSocket& socket);

    const std::optional<std::filesystem::path>& currentFile() const { return currentFile_; }

  private:
    void serveFrames(FrameSocket& socket);
    void findFile(const WordsInFileProtocol::Request& request);
    void resetChannel();

    std::optional<std::filesystem::path> currentFile_;
    ScrivletCommunications& comms;
};

} // namespace tarnivo
