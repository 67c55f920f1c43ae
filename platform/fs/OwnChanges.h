#pragma once

#include <string>

namespace tarnivo {

// The program's own file operations say what they are about to change, so that its folder watchers
// can leave those changes out: inotify does not tell which process made a change. A note covers the
// path and everything below it for `window` seconds of Clock::shared(); a change the watcher reads
// later than that is reported like any other.
namespace OwnChanges {

inline constexpr double window = 10.0;

void note(const std::string& path);
bool isOwn(const std::string& path);

} // namespace OwnChanges

} // namespace tarnivo
