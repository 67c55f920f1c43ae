#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What the media player found in a sound or video file's tags and stream.
struct MediaFacts {
    std::optional<std::string> title;
    std::optional<std::string> album;
    std::vector<std::string> authors; // the contributing artists, else the album's artists
    std::optional<double> durationSeconds;
    bool operator==(const MediaFacts&) const = default;
};

// Qt's media player can fall over a damaged file. Every file is therefore first opened by
// "tarnivo-media-probe" beside the running program, a process of its own: only a file it survived is
// ever given to a player in our process.
class MediaProbe {
  public:
    static constexpr std::chrono::seconds timeLimit{20};

    // The facts of a file the player opens; none when it refuses the file, falls over it or gives no
    // answer within the time limit. Blocks: never on the main thread.
    static std::optional<MediaFacts> open(const std::string& path);
    // The probe program beside the running one.
    static std::string program();
    // The facts as the probe writes them (a JSON object); none for text that isn't one.
    static std::optional<MediaFacts> parseFacts(const std::string& text);
};

} // namespace tarnivo
