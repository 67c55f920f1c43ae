#pragma once

#include <functional>
#include <memory>

#include "companion/Companion.h"

namespace tarnivo {

// The hot key as a passive key grab on the X server's root window, over a connection of its own (so it
// works whatever Qt draws with). The key is grabbed with and without CapsLock and NumLock, so a lit
// lock key does not hide it. Main thread.
class X11HotKeyGrab final : public HotKeyBinder {
  public:
    // None when no X server answers at $DISPLAY.
    static std::unique_ptr<X11HotKeyGrab> connect();
    ~X11HotKeyGrab() override;

    bool bind(const HotKey& key, std::function<void()> pressed) override;
    void unbind() override;

  private:
    struct Connection;
    explicit X11HotKeyGrab(std::unique_ptr<Connection> connection);
    void readEvents();

    std::unique_ptr<Connection> x;
};

} // namespace tarnivo
