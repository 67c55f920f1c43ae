"""A user searches, copies the paths of two rows, then of one, renames that row and, after a restart,
moves another one to the trash: the clipboard holds the paths, the renamed row follows its file and the
trashed file is in the desktop's trash with its info file."""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop, LIMIT  # noqa: E402

NAMES = ["needle-alpha.txt", "needle-beta.txt"]
RENAMED = "needle-gamma.txt"


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


def clipboard_text(display_name):
    """The text the clipboard's owner hands over, asked for as a client of the display would."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 4 + [ctypes.c_ulong]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(display_name.encode())
    try:
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        clipboard = x.XInternAtom(display, b"CLIPBOARD", 0)
        utf8 = x.XInternAtom(display, b"UTF8_STRING", 0)
        target = x.XInternAtom(display, b"TARNIVO_E2E", 0)
        x.XConvertSelection(display, clipboard, utf8, target, window, 0)
        end = time.monotonic() + LIMIT
        event = _XEvent()
        while time.monotonic() < end:
            if not x.XPending(display):
                time.sleep(0.05)
                continue
            x.XNextEvent(display, ctypes.byref(event))
            if event.type != 31:  # SelectionNotify
                continue
            kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.c_void_p()
            x.XGetWindowProperty(display, window, target, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(fmt),
                                 ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
            if not data.value:
                return None
            text = ctypes.string_at(data.value, count.value).decode()
            x.XFree(data)
            return text
        raise AssertionError("gave up waiting for the clipboard")
    finally:
        x.XCloseDisplay(display)


def has_state(cell, state):
    return cell is not None and cell.getState().contains(state)


def selected(cell):
    import pyatspi
    return has_state(cell, pyatspi.STATE_SELECTED)


def search(desktop):
    """Searches "needle" in a fresh window and shows the rows as a list (a few rows come as icons): the
    results list and a finder of its rows by name."""
    import pyatspi
    window = desktop.window("Find")
    field = desktop.query_field(window)
    desktop.type_text(field, "needle")
    desktop.key("Return")
    results = desktop.results_list(window)

    def row(name):
        return next((cell for cell in desktop.find_all("table cell", results) if cell.name == name), None)
    desktop.wait_for(lambda: row("needle-beta.txt"), "the files in the results")
    desktop.key("ctrl+alt+2")  # View > as List
    desktop.wait_for(lambda: has_state(row("needle-beta.txt"), pyatspi.STATE_SHOWING), "the list on show")
    return results, row


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        for name in NAMES:
            with open(desktop.path("home", name), "w") as out:
                out.write(name + "\n")
        desktop.launch()
        _, row = search(desktop)
        # Two rows selected, a click and Shift+Down: both paths on the clipboard, a line each.
        desktop.click(row(NAMES[0]))
        desktop.key("shift+Down")
        desktop.wait_for(lambda: selected(row(NAMES[1])) and selected(row(NAMES[0])), "two rows selected")
        desktop.menu("Item", "Copy", "Path")
        paths = "\n".join(desktop.path("home", name) for name in NAMES)
        desktop.wait_for(lambda: clipboard_text(desktop.env["DISPLAY"]) == paths, "both paths on the clipboard")

        # One row clicked: its path alone.
        desktop.click(row(NAMES[0]))
        desktop.wait_for(lambda: not selected(row(NAMES[1])), "one row selected")
        desktop.menu("Item", "Copy", "Path")
        path = desktop.path("home", NAMES[0])
        desktop.wait_for(lambda: clipboard_text(desktop.env["DISPLAY"]) == path, "the path on the clipboard")

        # That row renamed: it follows its file.
        desktop.menu("Item", "Rename...")
        dialog = desktop.window('Rename "needle-alpha.txt"')
        name_field = desktop.wait_for(lambda: desktop.find("text", "New Name:", within=dialog), "the name field")
        desktop.set_text(name_field, RENAMED)
        desktop.press_button("Rename", dialog)
        desktop.wait_for(lambda: row(RENAMED) and not row(NAMES[0]), "the renamed row")
        assert os.path.exists(desktop.path("home", RENAMED))
        assert not os.path.exists(desktop.path("home", NAMES[0]))
        desktop.quit()

        # The other one to the trash, with its info file; its row goes and the renamed one stays.
        desktop.launch()
        _, row = search(desktop)
        desktop.click(row(NAMES[1]))
        desktop.menu("Item", "Move To Trash")
        trash = desktop.path("data", "Trash")
        desktop.wait_for(lambda: os.path.exists(os.path.join(trash, "files", NAMES[1])), "the file in the trash")
        with open(os.path.join(trash, "info", NAMES[1] + ".trashinfo")) as info:
            lines = info.read().splitlines()
        assert lines[0] == "[Trash Info]", lines
        assert lines[1] == "Path=" + desktop.path("home", NAMES[1]), lines
        assert lines[2].startswith("DeletionDate="), lines
        assert not os.path.exists(desktop.path("home", NAMES[1]))
        desktop.wait_for(lambda: not row(NAMES[1]) and row(RENAMED), "the trashed row gone, the other kept")
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
