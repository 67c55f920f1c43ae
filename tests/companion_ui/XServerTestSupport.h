#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "tests/core/ProcessTestSupport.h"
#include "tests/core/SafetyLimit.h"

namespace tarnivo::test {

// An X server of the test's own (Xvfb), on the first free display. Its display is empty when Xvfb
// is missing or did not start. Ends with the object.
struct PrivateXServer {
    PrivateXServer()
    {
        if (!onPath("Xvfb"))
            return;
        int ends[2];
        if (pipe(ends) != 0)
            return;
        pid = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "800x600x24"}, {}, ends[1]);
        close(ends[1]);
        std::string number;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~PrivateXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    pid_t pid = -1;
    std::string display;
};

// A client of that server, as another program on the desktop would be.
class XClient {
  public:
    explicit XClient(const std::string& display) : connection(xcb_connect(display.c_str(), nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        symbols = xcb_key_symbols_alloc(connection);
    }
    ~XClient()
    {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(connection);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection); }

    xcb_keycode_t keyCode(xcb_keysym_t keySym) const
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keySym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // Grabs the key with exactly these modifiers; false when another client holds it.
    bool grab(xcb_keysym_t keySym, std::uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root, modifiers, keyCode(keySym), XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    void ungrab(xcb_keysym_t keySym, std::uint16_t modifiers)
    {
        xcb_ungrab_key(connection, keyCode(keySym), root, modifiers);
        xcb_flush(connection);
    }
    // Whether another client holds the key with these modifiers (looked at by grabbing it).
    bool isTaken(xcb_keysym_t keySym, std::uint16_t modifiers)
    {
        if (!grab(keySym, modifiers))
            return true;
        ungrab(keySym, modifiers);
        return false;
    }

    // A mapped window of this client that hears key presses, raised above the others and given the
    // keyboard focus.
    xcb_window_t focusOwnWindow()
    {
        if (!window) {
            window = xcb_generate_id(connection);
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
            xcb_map_window(connection, window);
        }
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(connection);
        return window;
    }
    // The key code of the next key press that window hears; none at the safety limit.
    std::optional<xcb_keycode_t> nextKeyPress()
    {
        const auto end = std::chrono::steady_clock::now() + safetyLimit;
        while (std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
                const xcb_keycode_t code = reinterpret_cast<xcb_key_press_event_t*>(event)->detail;
                std::free(event);
                if (press)
                    return code;
            }
            if (xcb_connection_has_error(connection))
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    // The mapped top-level window above all others (no window manager reparents them).
    xcb_window_t topWindow()
    {
        xcb_window_t top = 0;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree)
            return top;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // Bottom to top.
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !top; --i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                top = children[i];
            std::free(attributes);
        }
        std::free(tree);
        return top;
    }

    xcb_connection_t* connection;
    xcb_window_t root = 0;

  private:
    xcb_key_symbols_t* symbols = nullptr;
    xcb_window_t window = 0;
};

// Runs a program to its end and gives its output; the limit is a safety net only.
inline std::string output(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    // spawn hands the pipe over as descriptor 3; the program's output goes there.
    std::vector<std::string> command{"sh", "-c", "exec \"$@\" >&3", "sh"};
    command.insert(command.end(), argv.begin(), argv.end());
    const pid_t pid = spawn(command, environment, ends[1]);
    close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

} // namespace tarnivo::test
