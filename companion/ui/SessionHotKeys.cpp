/*
 * Picks a hot key binder by probing the portal first and then the X server; the caller owns the
 * result, which is never null.
 */
#include "companion/ui/SessionHotKeys.h"

#include "companion/ui/PortalHotKey.h"
#include "companion/ui/X11HotKeyGrab.h"

namespace tarnivo::SessionHotKeys {

namespace {

class NoHotKey final : public HotKeyBinder {
  public:
    bool bind(const HotKey&, std::function<void()>) override
    {
        companionLog("no global hot key in this session: no shortcut portal and no X server");
        return false;
    }
    // Nothing was bound, so there is nothing to release.
    void unbind() override {}
};

} // namespace

std::unique_ptr<HotKeyBinder> make(QDBusConnection bus)
{
    if (PortalHotKey::isOffered(bus))
        return std::make_unique<PortalHotKey>(bus);
    if (auto grab = X11HotKeyGrab::connect())
        return grab;
    return std::make_unique<NoHotKey>();
}

} // namespace tarnivo::SessionHotKeys
