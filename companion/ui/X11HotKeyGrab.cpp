/*
 * Grabs a key on the root window and hears its presses through a socket notifier on a private xcb
 * connection. bind looks up the key's codes and grabs each with every lock variant; readEvents
 * drains the event queue, posts the action for a matching press and binds again when the keymap
 * changes. Both the release and the matching of presses read the codes and masks stored by grab,
 * so ungrab has to run before grab overwrites them.
 */
#include "companion/ui/X11HotKeyGrab.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QSocketNotifier>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "companion/ui/HotKeyKeys.h"
#include "core/MainQueue.h"

namespace tarnivo {

namespace {
constexpr xcb_keysym_t numLockKeySym = 0xff7f;
} // namespace

struct X11HotKeyGrab::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* keySymbols = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    // What is grabbed now.
    std::optional<HotKey> key;
    std::function<void()> pressed;
    // Kept as they were at grab time: after a keymap change a fresh lookup may give other codes,
    // and the old grabs would stay.
    std::vector<xcb_keycode_t> keyCodes;
    std::uint16_t modifiers = 0;
    std::uint16_t numLock = 0;

    ~Connection()
    {
        // The notifier goes first, as it watches the descriptor that xcb_disconnect closes.
        notifier.reset();
        if (keySymbols)
            xcb_key_symbols_free(keySymbols);
        if (connection)
            xcb_disconnect(connection);
    }

    std::vector<xcb_keycode_t> keyCodesOf(xcb_keysym_t keySym) const
    {
        std::vector<xcb_keycode_t> codes;
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(keySymbols, keySym)) {
            // One keysym can sit on several keys; the list ends with XCB_NO_SYMBOL and is the
            // caller's to free.
            for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code)
                codes.push_back(*code);
            std::free(found);
        }
        return codes;
    }

    // The modifier bit NumLock sets in this keymap (Mod2 on most).
    std::uint16_t numLockMask() const
    {
        const auto numLockCodes = keyCodesOf(numLockKeySym);
        xcb_get_modifier_mapping_reply_t* mapping =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!mapping)
            return 0;
        std::uint16_t mask = 0;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        // The reply holds eight rows of keycodes_per_modifier codes, one row per modifier bit:
        // NumLock in row 4 gives 1 << 4, that is 0x10. Without a match the mask stays 0.
        for (int modifier = 0; modifier < 8 && !mask; ++modifier)
            for (int i = 0; i < mapping->keycodes_per_modifier; ++i)
                for (xcb_keycode_t numLockCode : numLockCodes)
                    if (codes[modifier * mapping->keycodes_per_modifier + i] == numLockCode)
                        mask = static_cast<std::uint16_t>(1 << modifier);
        std::free(mapping);
        return mask;
    }

    // The server matches a grab's modifiers exactly, so each lock state needs a grab of its own.
    // Modifiers 0x04 with NumLock at 0x10 give 0x04, 0x06, 0x14 and 0x16; with no NumLock bit the
    // repeats are dropped, leaving 0x04 and 0x06.
    std::vector<std::uint16_t> lockVariants() const
    {
        std::vector<std::uint16_t> masks;
        for (std::uint16_t locks : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                    std::uint16_t(XCB_MOD_MASK_LOCK | numLock)})
            if (masks.empty() || std::find(masks.begin(), masks.end(), modifiers | locks) == masks.end())
                masks.push_back(modifiers | locks);
        return masks;
    }

    void ungrab()
    {
        for (xcb_keycode_t code : keyCodes)
            for (std::uint16_t mask : lockVariants())
                xcb_ungrab_key(connection, code, root, mask);
        keyCodes.clear();
        // A round trip: the server has let go of every variant before the caller goes on, so a program
        // that looks next finds the key free.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // Why the key could not be grabbed; none once it is.
    std::optional<std::string> grab(const HotKey& wanted)
    {
        const auto keySym = HotKeyKeys::keySym(wanted.keyCode);
        keyCodes = keySym ? keyCodesOf(*keySym) : std::vector<xcb_keycode_t>();
        modifiers = HotKeyKeys::x11Modifiers(wanted.modifierFlags);
        numLock = numLockMask();
        if (keyCodes.empty())
            return "no key of this keyboard makes it";
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : keyCodes)
            for (std::uint16_t mask : lockVariants())
                cookies.push_back(xcb_grab_key_checked(connection, 1, root, mask, code, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
        bool granted = true;
        // The loop goes on after a refusal, so that each error is collected and freed.
        for (const auto cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                granted = false;
                std::free(error);
            }
        if (granted)
            return std::nullopt;
        // Some variants may have been granted; they are given back so that a refused key is not
        // held in part.
        ungrab();
        return "another program holds it";
    }

    bool matches(const xcb_key_press_event_t& event) const
    {
        // The lock bits and the pointer button bits above 0xff are masked off: state 0x114 with
        // NumLock at 0x10 leaves 0x04.
        const std::uint16_t locks = XCB_MOD_MASK_LOCK | numLock;
        return std::find(keyCodes.begin(), keyCodes.end(), event.detail) != keyCodes.end() &&
               (event.state & ~locks & 0xff) == modifiers;
    }
};

std::unique_ptr<X11HotKeyGrab> X11HotKeyGrab::connect()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    auto x = std::make_unique<Connection>();
    int screenNumber = 0;
    x->connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure; it still has to be disconnected, which
    // ~Connection does.
    if (xcb_connection_has_error(x->connection))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x->connection));
    // Walks to the screen number taken from $DISPLAY; a number past the last screen leaves rem at
    // 0 and gives none.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    x->root = screens.data->root;
    x->keySymbols = xcb_key_symbols_alloc(x->connection);
    return std::unique_ptr<X11HotKeyGrab>(new X11HotKeyGrab(std::move(x)));
}

X11HotKeyGrab::X11HotKeyGrab(std::unique_ptr<Connection> connection) : x(std::move(connection))
{
    x->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x->connection), QSocketNotifier::Read);
    QObject::connect(x->notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

X11HotKeyGrab::~X11HotKeyGrab()
{
    unbind();
}

bool X11HotKeyGrab::bind(const HotKey& key, std::function<void()> pressed)
{
    // Releases with the old codes and masks before grab replaces them; a refused key therefore
    // leaves nothing bound.
    unbind();
    if (const auto refused = x->grab(key)) {
        companionLog("the hot key " + HotKeyKeys::displayText(key) + " could not be grabbed: " + *refused);
        return false;
    }
    x->key = key;
    x->pressed = std::move(pressed);
    return true;
}

void X11HotKeyGrab::unbind()
{
    x->ungrab();
    x->key.reset();
    x->pressed = nullptr;
}

void X11HotKeyGrab::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(x->connection)) {
        // The top bit only marks events sent by another client.
        const auto type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS && x->pressed &&
            x->matches(*reinterpret_cast<xcb_key_press_event_t*>(event))) {
            // Run after this read, so the action may rebind.
            MainQueue::post([pressed = x->pressed] { pressed(); });
        } else if (type == XCB_MAPPING_NOTIFY) {
            // Another keymap: the key's codes and NumLock's bit may have moved.
            xcb_refresh_keyboard_mapping(x->keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
            if (const auto key = x->key) {
                // Copied, because bind starts by clearing x->key and x->pressed.
                auto pressed = x->pressed;
                bind(*key, std::move(pressed));
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(x->connection)) {
        companionLog("the X server went away: no hot key");
        // A closed socket stays readable, so the notifier would keep firing.
        x->notifier->setEnabled(false);
    }
}

} // namespace tarnivo
