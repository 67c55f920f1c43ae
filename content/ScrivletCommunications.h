#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/Clock.h"
#include "platform/ipc/NotifyChannel.h"

namespace tarnivo {

// Progress and cancel words between the application and its extraction service, outside the call
// socket. Each word names its file by a 32-bit hash of the path, so a late report or an old request
// about another file is ignored. One per process: the application makes the channel, each service
// it spawns inherits it.
class ScrivletCommunications {
  public:
    static constexpr const char* ProgressName = "vantrelle.Tarnivo.ScrivletTools.Progress";
    static constexpr const char* CancelName = "vantrelle.Tarnivo.ScrivletTools.Cancel";
    static constexpr const char* ExitProgressName = "vantrelle.Tarnivo.ScrivletTools.ExitProgress";

    struct PackedProgress {
        float percentage = 0;
        std::uint32_t filePathHash = 0;
        PackedProgress(float percentage, const std::optional<std::filesystem::path>& file);
        explicit PackedProgress(std::uint64_t packed);
        std::uint64_t value() const;
    };

    struct PackedCancel {
        enum class Message : std::uint8_t { none = 0, cancelFile = 1 };
        std::uint8_t message = 0; // any value other than 0 and 1 cancels whatever file is read
        std::uint32_t filePathHash = 0;
        PackedCancel(Message message, const std::optional<std::filesystem::path>& file);
        explicit PackedCancel(std::uint64_t packed);
        std::uint64_t value() const;
    };
    // The process's channel: made here on first use unless a service adopted an inherited one.
    // One per process: the service processes inherit it and read its cancel word.
    static ScrivletCommunications& shared();
    // In a service, before the first use of shared(): the descriptors its parent passed.
    static bool adoptInherited(std::span<const int> descriptors);
    // A channel of its own (tests).
    explicit ScrivletCommunications(std::shared_ptr<NotifyChannel> channel,
                                    std::shared_ptr<const Clock> clock = Clock::shared());

    const std::shared_ptr<NotifyChannel>& channel() const { return channel_; }

    void setCancel(PackedCancel::Message message, const std::optional<std::filesystem::path>& forFile);
    // Always writes the word; posts Progress only when more than 0.2 s passed since the last post.
    void setProgress(float progress, const std::optional<std::filesystem::path>& file);
    PackedProgress getProgress();
    std::optional<PackedProgress> getProgress(const std::optional<std::filesystem::path>& forFile);
    PackedCancel didCancel();
    void sendExitProgress();

    // Told every non-zero status of a channel call.
    void setError(std::function<void(std::uint32_t)> error) { this->error = std::move(error); }
    // What the application sets at launch: each status logged as "ScrivletCommunications error: <status>".
    void setErrorLogging();

    static std::uint32_t hashFile(const std::optional<std::filesystem::path>& file);
    static bool isHash(const std::optional<std::filesystem::path>& file, std::uint32_t hash);
    static const std::vector<std::string>& names();

  private:
    void callError(std::uint32_t status);

    std::shared_ptr<NotifyChannel> channel_;
    std::shared_ptr<const Clock> clock;
    int progressToken = 0;
    int cancelToken = 0;
    std::optional<Clock::Uptime> lastProgressDate; // absent: the distant past
    std::function<void(std::uint32_t)> error = [](std::uint32_t) {};
};

} // namespace tarnivo
