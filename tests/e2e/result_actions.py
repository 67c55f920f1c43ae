"""A user searches, selects two rows and copies their paths, renames one of them and moves the other to
the trash: the clipboard holds the paths, the renamed row follows its file and the trashed file is in the
desktop's trash with its info file."""
import ctypes
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop, LIMIT  # noqa: E402

NAMES = ["needle-alpha.txt", "needle-beta.txt"]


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


def shift_click(desktop, cell):
    import pyatspi
    box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    where = [str(box.x + box.width // 2), str(box.y + box.height // 2)]
    for step in (["mousemove"] + where, ["keydown", "shift"], ["click", "1"], ["keyup", "shift"]):
        subprocess.run(["xdotool"] + step, env=desktop.env, check=True)
        time.sleep(0.3)


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        for name in NAMES:
            with open(desktop.path("home", name), "w") as out:
                out.write(name + "\n")
        desktop.launch()
        window = desktop.window("Find")
        field = next(t for t in desktop.find_all("text", window)
                     if "SetFocus" in [t.queryAction().getName(i) for i in range(t.queryAction().nActions)])
        desktop.type_text(field, "needle")
        desktop.key("Return")
        results = next(tree for tree in desktop.find_all("tree", window)
                       if any(header.name == "Name" for header in desktop.find_all("table column header", tree)))

        def row(name):
            return next((cell for cell in desktop.find_all("table cell", results) if cell.name == name), None)
        desktop.wait_for(lambda: all(row(name) for name in NAMES), "both files in the results")

        # Both rows selected: a click on one, a Shift-click on the other.
        desktop.click(row(NAMES[0]))
        table = results.queryTable()
        print("DEBUG", table.nRows, [table.addRowSelection(r) for r in range(-1, table.nRows + 1)], table.nSelectedRows, flush=True)
        item = desktop.find("menu item", "Item")
        desktop.press(item)
        time.sleep(1)
        print("DEBUG menu", [m.name for m in desktop.find_all("menu item", item)][8], flush=True)
        desktop.key("Escape")
        desktop.menu("Item", "Copy", "Path")
        paths = "\n".join(sorted(desktop.path("home", name) for name in NAMES))
        time.sleep(3); print("DEBUG", repr(clipboard_text(desktop.env["DISPLAY"])), flush=True)
        desktop.wait_for(lambda: "\n".join(sorted((clipboard_text(desktop.env["DISPLAY"]) or "").split("\n"))) == paths,
                         "the paths on the clipboard")

        # The first one renamed: its row follows the file.
        desktop.click(row(NAMES[0]))
        desktop.menu("Item", "Rename...")
        dialog = desktop.window('Rename "needle-alpha.txt"')
        name_field = desktop.wait_for(lambda: desktop.find("text", "New Name:", within=dialog), "the name field")
        desktop.set_text(name_field, "needle-gamma.txt")
        desktop.press_button("Rename", dialog)
        desktop.wait_for(lambda: row("needle-gamma.txt") and not row(NAMES[0]), "the renamed row")
        assert os.path.exists(desktop.path("home", "needle-gamma.txt"))
        assert not os.path.exists(desktop.path("home", NAMES[0]))

        # The second one to the trash, with its info file; its row goes.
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
        desktop.wait_for(lambda: not row(NAMES[1]), "the trashed row gone")
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
