/*
 * Answers extraction requests that arrive as frames on a socket, one at a time and in order. Each
 * extraction sets the current file, resets the shared channel for it, runs a fresh engine and
 * posts the exit progress before the reply is sent. The current file ties the calls together,
 * since both progress and cancellation are matched against it. No frame is read while a call runs,
 * so a cancel has to come through the channel and not the socket. Separate helpers read the
 * process's own memory figures and limit its address space.
 */
#include "content/ScrivletProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <sys/resource.h>

#include "platform/bookmarks/Bookmark.h"
#include "platform/fs/FileBytes.h"
#include "platform/vision/text/TextRecognizer.h"

namespace tarnivo {

// The channel is held by reference and must outlive this object. There is no current file until
// the first call sets one.
ScrivletProcess::ScrivletProcess(ScrivletCommunications& comms) : comms(comms) {}

bool ScrivletProcess::isCancelled(const ScrivletCommunications::PackedCancel& word,
                                  const std::optional<std::filesystem::path>& currentFile)
{
    if (word.message == 0)
        return false;
    if (word.message == 1)
        return ScrivletCommunications::isHash(currentFile, word.filePathHash);
    // Unknown message values stop the work too, so a new value must not be given a harmless
    // meaning without changing this test.
    return true;
}

bool ScrivletProcess::didCancel()
{
    // The channel is read afresh at every poll, so a cancel posted in the middle of an extraction
    // is seen at the next one.
    return isCancelled(comms.didCancel(), currentFile_);
}

void ScrivletProcess::setProgress(float percentage)
{
    comms.setProgress(percentage, currentFile_);
}

void ScrivletProcess::findFile(const WordsInFileProtocol::Request& request)
{
    // The plain URL is the starting value and stays in force when the bookmark is missing or does
    // not resolve. A bookmark that resolves wins over it.
    currentFile_ = request.url;
    if (request.bookmark) {
        auto resolved = Bookmark::resolve(*request.bookmark);
        if (resolved)
            currentFile_ = *resolved;
        else
            std::printf("%s\n", resolved.error().message.c_str());
    }
}

// Must follow the choice of the current file, because both the progress and the hash comparison
// depend on it. Otherwise a cancel for the previous file would be compared.
void ScrivletProcess::resetChannel()
{
    comms.setProgress(0, currentFile_);
    // A cancel left from an earlier reading of this file; another file's cancel is another service's.
    const auto cancel = comms.didCancel();
    // Only a cancel for a single file is cleared. One that stops any file stays in place and also
    // ends the call that is about to start.
    if (cancel.message == std::uint8_t(ScrivletCommunications::PackedCancel::Message::cancelFile) &&
        ScrivletCommunications::isHash(currentFile_, cancel.filePathHash))
        comms.setCancel(ScrivletCommunications::PackedCancel::Message::none, std::nullopt);
}

std::string ScrivletProcess::scrivlet(const WordsInFileProtocol::Request& request)
{
    findFile(request);
    resetChannel();
    std::optional<ScrivletResult> result;
    {
        // The block destroys the engine, and what it holds, before the exit progress is posted.
        Scrivlet engine;
        result = engine.importFileText(
            *currentFile_, request.importRawTextAllowed, request.maxLength, request.useOCR,
            [this](float p) { setProgress(p); }, [this] { return didCancel(); });
    }
    // A cancelled extraction answers nothing rather than part of the text.
    if (didCancel() || !result)
        result = ScrivletResult{};
    comms.sendExitProgress();
    return result->toJSON();
}

Scrivlet::WordCounts ScrivletProcess::wordsInFile(const WordsInFileProtocol::Request& request)
{
    findFile(request);
    resetChannel();
    Scrivlet::WordCounts counts;
    {
        Scrivlet engine;
        // The counts go back as the engine leaves them; unlike the text in `scrivlet`, they are
        // not discarded after a cancel.
        counts = engine.wordsInFile(*currentFile_, request.useOCR, [this](float p) { setProgress(p); },
                                    [this] { return didCancel(); });
    }
    comms.sendExitProgress();
    return counts;
}

CopyContentsImportsResult ScrivletProcess::copyContentsToClipboardImporter(const std::vector<std::uint8_t>& bookmark,
                                                                           bool useOCR)
{
    auto resolved = Bookmark::resolve(bookmark);
    if (!resolved) {
        // This early return posts the exit progress as well, so the end of the call is announced
        // on each path.
        comms.sendExitProgress();
        return CopyContentsImportsResult{resolved.error(), std::nullopt, std::nullopt};
    }
    currentFile_ = *resolved;
    resetChannel();
    CopyContentsImportsResult reply;
    Scrivlet engine;
    if (engine.canScrivletFrom(*currentFile_, useOCR)) {
        // Raw text import is switched off here and no length limit applies, so the clipboard gets
        // the whole text.
        auto result = engine.importFileText(*currentFile_, false, Scrivlet::noLimit, useOCR,
                                            [this](float p) { setProgress(p); }, [this] { return didCancel(); });
        if (result)
            reply.text = result->allText(useOCR);
    } else if (auto type = Scrivlet::typeIdentifier(*currentFile_); !type.ok()) {
        // `type` stays in scope for the next branch, which may dereference it only because this
        // one has dealt with the error.
        reply.error = type.error();
    } else if (Scrivlet::conformsToImage(*type)) {
        if (auto bytes = readFileBytes(*currentFile_)) {
            const auto& data = bytes.value();
            // The MIME type is found from the bytes and not from the file name. If none is
            // recognised, the reply carries neither image nor error.
            if (auto mime = TextRecognizer::imageMimeType(data))
                reply.image = CopyContentsImportsResult::Image{*mime, std::string(data.begin(), data.end())};
        }
    }
    comms.sendExitProgress();
    return reply;
}

std::uint64_t ScrivletProcess::footprintFromStatus(std::string_view status)
{
    std::uint64_t total = 0;
    std::istringstream lines{std::string(status)};
    std::string line;
    while (std::getline(lines, line)) {
        // Both lines are added up: "RssAnon: 2048 kB" and "VmSwap: 1024 kB" give 3072 × 1024 =
        // 3,145,728 bytes. A line that doesn't parse or has another unit adds nothing.
        for (const char* key : {"RssAnon:", "VmSwap:"}) {
            if (line.rfind(key, 0) != 0)
                continue;
            std::istringstream fields(line.substr(std::strlen(key)));
            std::uint64_t kilobytes = 0;
            std::string unit;
            if (fields >> kilobytes >> unit && unit == "kB")
                total += kilobytes * 1024;
        }
    }
    return total;
}

namespace {

std::string ownStatus()
{
    std::ifstream file("/proc/self/status");
    std::stringstream text;
    if (file)
        text << file.rdbuf();
    // If the file can't be opened the text is empty, and both parsers turn that into 0.
    return text.str();
}

} // namespace

std::uint64_t ScrivletProcess::currentProcessMemoryFootprintBytes()
{
    return footprintFromStatus(ownStatus());
}

std::uint64_t ScrivletProcess::addressSpaceFromStatus(std::string_view status)
{
    std::istringstream lines{std::string(status)};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("VmSize:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(std::strlen("VmSize:")));
        std::uint64_t kilobytes = 0;
        std::string unit;
        // The first VmSize line settles the answer, even when its value can't be read.
        return fields >> kilobytes >> unit && unit == "kB" ? kilobytes * 1024 : 0;
    }
    return 0;
}

bool ScrivletProcess::limitAddressSpace(std::uint64_t allowance)
{
    const std::uint64_t mapped = addressSpaceFromStatus(ownStatus());
    rlimit current{};
    // Zero means that the current size is unknown. Going on would set the limit to the allowance
    // alone, which may lie below what is already mapped.
    if (mapped == 0 || ::getrlimit(RLIMIT_AS, &current) != 0)
        return false;
    // Compared by subtraction so that the sum can't wrap around. With 300 MiB mapped and an
    // allowance of 2048 MiB the limit becomes 2348 MiB.
    const rlim_t wanted = allowance > RLIM_INFINITY - mapped ? RLIM_INFINITY : rlim_t(mapped + allowance);
    // An unprivileged process can't raise its hard limit, so both values are capped by the present
    // one. Lowering it is equally final for such a process.
    const rlimit limit{std::min(wanted, current.rlim_max), std::min(wanted, current.rlim_max)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

int ScrivletProcess::serve(FrameSocket& socket)
{
    try {
        serveFrames(socket);
    } catch (const std::bad_alloc&) {
        // Only a failed allocation is turned into a status; other exceptions pass through to the
        // caller.
        std::fprintf(stderr, "scrivlet: out of memory during a call\n");
        return outOfMemoryStatus;
    }
    return 0;
}

void ScrivletProcess::serveFrames(FrameSocket& socket)
{
    using Method = WordsInFileProtocol::Method;
    for (;;) {
        FrameSocket::Frame frame;
        if (socket.receive(frame) != FrameSocket::Status::ok)
            return;
        // The call id and method are echoed so that the client can match the reply to its request.
        // For `start` the payload stays empty and the reply is a bare acknowledgement.
        FrameSocket::Frame reply{frame.callId, frame.method, {}};
        switch (static_cast<Method>(frame.method)) {
        case Method::start:
            break;
        case Method::scrivlet:
        case Method::wordsInFile: {
            auto request = WordsInFileProtocol::decodeRequest(frame.payload);
            if (!request)
                return;
            // Two methods share this case because their requests decode alike; only the engine
            // call and the encoding of the answer differ.
            reply.payload = frame.method == std::uint32_t(Method::scrivlet)
                                ? scrivlet(*request)
                                : WordsInFileProtocol::encode(wordsInFile(*request));
            break;
        }
        case Method::copyContentsToClipboardImporter: {
            auto request = WordsInFileProtocol::decodeRequest(frame.payload);
            // This call works from a bookmark alone, so a request without one ends the connection
            // even if it has a URL.
            if (!request || !request->bookmark)
                return;
            reply.payload = copyContentsToClipboardImporter(*request->bookmark, request->useOCR).encodedData();
            break;
        }
        case Method::currentMemoryFootprint:
            reply.payload = WordsInFileProtocol::encodeFootprint(currentProcessMemoryFootprintBytes());
            break;
        case Method::quit:
            return;
        default:
            return;
        }
        if (socket.send(reply) != FrameSocket::Status::ok)
            return;
    }
}

} // namespace tarnivo
