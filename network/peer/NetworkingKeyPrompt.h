#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnivo {

// The pairing-code window's state, which a thin view draws: at most one window, showing the code in its
// displayed form (three groups of three digits). Main thread.
class NetworkingKeyPrompt {
  public:
    // Where the code goes in the window's text.
    static constexpr std::string_view placeholder = "****";

    // The window's text with every placeholder replaced by the code.
    static std::string labelText(std::string_view text, std::string_view key);

    bool isShown() const { return shown; }
    const std::string& key() const { return key_; }
    // Counts the windows made; each present() makes a new one.
    std::uint64_t window() const { return windows; }

    // Closes any window and opens a new one for the code.
    void present(std::string key);
    void dismiss();
    // The window's button: the code shown can no longer be redeemed.
    void ignoreAction();

    // Called after every change, for the view.
    std::function<void()> changed = [] {};

  private:
    bool shown = false;
    std::string key_;
    std::uint64_t windows = 0;
};

} // namespace tarnivo
