/*
 * Exchanges progress and cancel requests between processes as two 64-bit state words on a notify
 * channel. Each word holds a path hash in its upper 32 bits and the payload below, built and taken
 * apart by PackedProgress and PackedCancel. Setters write a word and getters read it back;
 * progress and exit are also posted as notifications. Failures of these calls go to the error
 * handler, not to the caller.
 */
#include "content/ScrivletCommunications.h"

#include <bit>
#include <mutex>

#include "core/LogFunc.h"

namespace tarnivo {

namespace {

// shared() looks at this only while building its instance, so an adoption after that does not
// change the channel in use.
std::shared_ptr<NotifyChannel>& inheritedChannel()
{
    static std::shared_ptr<NotifyChannel> channel;
    return channel;
}

} // namespace

const std::vector<std::string>& ScrivletCommunications::names()
{
    static const std::vector<std::string> all{ProgressName, CancelName, ExitProgressName};
    return all;
}

bool ScrivletCommunications::adoptInherited(std::span<const int> descriptors)
{
    inheritedChannel() = NotifyChannel::adopt(names(), descriptors);
    return inheritedChannel() != nullptr;
}

ScrivletCommunications& ScrivletCommunications::shared()
{
    static ScrivletCommunications instance(inheritedChannel() ? inheritedChannel() : NotifyChannel::create(names()));
    return instance;
}

ScrivletCommunications::ScrivletCommunications(std::shared_ptr<NotifyChannel> channel,
                                               std::shared_ptr<const Clock> clock)
    : channel_(std::move(channel)), clock(std::move(clock))
{
    // Without a channel the object can still be called: setters report ENODEV, and getters report
    // it and work from a zero word.
    if (!channel_) {
        callError(ENODEV);
        return;
    }
    if (auto status = channel_->registerCheck(ProgressName, progressToken))
        callError(status);
    if (auto status = channel_->registerCheck(CancelName, cancelToken))
        callError(status);
}

void ScrivletCommunications::setErrorLogging()
{
    setError([](std::uint32_t status) { LogFunc("ScrivletCommunications error: " + std::to_string(status)); });
}

void ScrivletCommunications::callError(std::uint32_t status)
{
    error(status);
}

// The 64-bit sum may wrap, and its low 32 bits are kept: "/a" gives (5381 * 33 + 47) * 33 + 97 =
// 5861557. The path is hashed as spelled, so both processes must name the file by the same string.
// No file gives 0, an empty path 5381.
std::uint32_t ScrivletCommunications::hashFile(const std::optional<std::filesystem::path>& file)
{
    if (!file)
        return 0;
    std::uint64_t h = 5381;
    for (unsigned char b : file->native())
        h = h * 33 + b;
    return static_cast<std::uint32_t>(h);
}

// An absent file matches nothing, not even the 0 that hashFile() gives for it, so a zero word is
// not taken for a report about it.
bool ScrivletCommunications::isHash(const std::optional<std::filesystem::path>& file, std::uint32_t hash)
{
    return file && hashFile(file) == hash;
}

ScrivletCommunications::PackedProgress::PackedProgress(float percentage, const std::optional<std::filesystem::path>& file)
    : percentage(percentage), filePathHash(hashFile(file))
{
}

ScrivletCommunications::PackedProgress::PackedProgress(std::uint64_t packed)
    : percentage(std::bit_cast<float>(static_cast<std::uint32_t>(packed))),
      filePathHash(static_cast<std::uint32_t>(packed >> 32))
{
}

// 50 % for "/a" packs to 0x005970B542480000: the hash, then the bits of the float 50. The hash is
// widened to 64 bits first, as it could not be shifted by 32 otherwise.
std::uint64_t ScrivletCommunications::PackedProgress::value() const
{
    return std::uint64_t(filePathHash) << 32 | std::bit_cast<std::uint32_t>(percentage);
}

// Only cancelFile carries a hash; Message::none packs to 0 whatever file is given.
ScrivletCommunications::PackedCancel::PackedCancel(Message message, const std::optional<std::filesystem::path>& file)
    : message(static_cast<std::uint8_t>(message)), filePathHash(message == Message::cancelFile ? hashFile(file) : 0)
{
}

ScrivletCommunications::PackedCancel::PackedCancel(std::uint64_t packed)
    : message(static_cast<std::uint8_t>(packed & 0xFF)), filePathHash(static_cast<std::uint32_t>(packed >> 32))
{
}

std::uint64_t ScrivletCommunications::PackedCancel::value() const
{
    // The message fills the lowest byte and bits 8 to 31 stay zero: cancelFile for "/a" is
    // 0x005970B500000001.
    return (std::uint64_t(filePathHash) << 32 | message) & 0xFFFFFFFF000000FFull;
}

// Nothing is posted, so the other side learns of the request only by calling didCancel(). Setting
// Message::none withdraws it.
void ScrivletCommunications::setCancel(PackedCancel::Message message,
                                       const std::optional<std::filesystem::path>& forFile)
{
    if (!channel_)
        return callError(ENODEV);
    if (auto status = channel_->setState(cancelToken, PackedCancel(message, forFile).value()))
        callError(status);
}

void ScrivletCommunications::setProgress(float progress, const std::optional<std::filesystem::path>& file)
{
    if (!channel_)
        return callError(ENODEV);
    // Written before the post, so that a reader woken by the post does not find the previous
    // value.
    if (auto status = channel_->setState(progressToken, PackedProgress(progress, file).value()))
        callError(status);
    const auto now = clock->uptime();
    // Calls at 0, 150, 200 and 201 ms post at 0 and 201 only. The time is noted before posting, so
    // a failed post also starts the wait.
    if (!lastProgressDate || now - *lastProgressDate > std::chrono::milliseconds(200)) {
        lastProgressDate = now;
        if (auto status = channel_->post(ProgressName))
            callError(status);
    }
}

ScrivletCommunications::PackedProgress ScrivletCommunications::getProgress()
{
    std::uint64_t word = 0;
    if (!channel_)
        callError(ENODEV);
    else if (auto status = channel_->getState(progressToken, word)) {
        callError(status);
        // A failed read counts as 0 % with hash 0, whatever getState() left in the word.
        word = 0;
    }
    return PackedProgress(word);
}

std::optional<ScrivletCommunications::PackedProgress>
ScrivletCommunications::getProgress(const std::optional<std::filesystem::path>& forFile)
{
    auto progress = getProgress();
    if (!isHash(forFile, progress.filePathHash))
        return std::nullopt;
    return progress;
}

// A channel failure reads as message 0, no cancel, so it does not stop the file being read.
// Reading does not clear the word.
ScrivletCommunications::PackedCancel ScrivletCommunications::didCancel()
{
    std::uint64_t word = 0;
    if (!channel_)
        callError(ENODEV);
    else if (auto status = channel_->getState(cancelToken, word)) {
        callError(status);
        word = 0;
    }
    return PackedCancel(word);
}

// Not held back by the 200 ms rule of setProgress(), and no state word is written: the post is the
// whole message.
void ScrivletCommunications::sendExitProgress()
{
    if (!channel_)
        return callError(ENODEV);
    if (auto status = channel_->post(ExitProgressName))
        callError(status);
}

} // namespace tarnivo
