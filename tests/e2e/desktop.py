"""The real program on a desktop of its own, driven through its accessibility tree.

A private X server (Xvfb), a private session bus with its own accessibility bus and private XDG
folders: nothing of the machine's desktop is seen or touched. Widgets are found by role and name, the
way a screen reader finds them, so tests read like what a user does. Waits end on what they wait for;
their limit is a safety net of two minutes, never a deadline.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LIMIT = float(os.environ.get("E2E_LIMIT", "120"))


def skip(why):
    print("skipped:", why)
    sys.exit(SKIP)


def start_x_server(errors):
    """Starts a private X server (its errors written to the file `errors`) and gives it and its display
    number once it accepts clients. The server writes the number, then a line feed, when it is ready; it
    dies if the pipe is closed before the line feed is written, so the whole line is read."""
    read, write = os.pipe()
    with open(errors, "w") as out:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                  pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=out)
    os.close(write)
    line = b""
    with os.fdopen(read, "rb", buffering=0) as ready:
        while not line.endswith(b"\n"):
            piece = ready.read(64)
            if not piece:
                break
            line += piece
    if not line.endswith(b"\n"):
        server.terminate()
        server.wait()
        with open(errors) as out:
            raise AssertionError("the X server did not start: " + out.read())
    return server, line.decode().strip()


def start_window_manager(env):
    """Starts openbox on the display of `env` and gives it once it manages the screen."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        Desktop.wait_for(lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout,
            "the window manager")
    except AssertionError:
        manager.terminate()
        manager.wait()
        raise
    return manager


class Desktop:
    def __init__(self, program, source_dir, news_seen=True):
        for tool in ("Xvfb", "dbus-daemon", "dbus-send", "xdotool"):
            if not shutil.which(tool):
                skip(tool + " is not installed")
        if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
            skip("the accessibility bus is not installed")
        import importlib.util
        if importlib.util.find_spec("pyatspi") is None:
            skip("python3-pyatspi is not installed")
        self.program = program
        self.root = tempfile.mkdtemp(prefix="tarnivo-e2e-")
        # The program's settings, caches and runtime files on a memory file system where there is one. Its
        # first launch writes them about a hundred times, each with fsync, on its main thread before it
        # answers the accessibility bus; on a disk that parallel builds keep writing to, each fsync waits
        # for their data too, and the launch took minutes. The searched folders, the home and the data
        # folder (whose trash must be on the files' own file system) stay on the disk.
        shm = "/dev/shm"
        self.stores = (tempfile.mkdtemp(prefix="tarnivo-e2e-stores-", dir=shm)
                       if os.path.isdir(shm) and os.access(shm, os.W_OK) else self.root)
        self.processes = []
        for sub in ("data", "home"):
            os.makedirs(os.path.join(self.root, sub))
        for sub in ("config", "cache"):
            os.makedirs(os.path.join(self.stores, sub))
        os.makedirs(os.path.join(self.stores, "run"), mode=0o700)
        if news_seen:
            # What's New would come up as a sheet over the first window and hold its clicks.
            os.makedirs(self.path("config", "tarnivo"))
            with open(self.path("config", "tarnivo", "defaults.json"), "w") as out:
                out.write('{"NewsUpdate": 142000}\n')
        display = self.start_x_server()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": ":" + display,
            "HOME": self.path("home"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_RUNTIME_DIR": self.path("run"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "NO_AT_BRIDGE": "0",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + os.path.join(source_dir, "tests/session-bus.conf"),
                                "--print-address", "--nofork"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=self.env)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                               env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"], env=self.env, capture_output=True,
            text=True).stdout.strip().endswith("true"), "the accessibility bus")
        # pyatspi reads the session and the display from this process's own surroundings, when first imported.
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        self.app = None

    def start_x_server(self):
        try:
            server, display = start_x_server(self.path("Xvfb.err"))
        except AssertionError:
            self.close()
            raise
        self.processes.append(server)
        return display

    STORES = ("config", "cache", "run")

    def path(self, *parts):
        return os.path.join(self.stores if parts and parts[0] in self.STORES else self.root, *parts)

    def launch(self):
        import pyatspi
        self.tarnivo = subprocess.Popen([self.program], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.path("tarnivo.err"), "w"))
        self.processes.append(self.tarnivo)
        # This launch's own process: after a restart the registry may still list the one that quit.
        self.app = self.wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                               if a is not None and a.name == "Tarnivo"
                                               and a.get_process_id() == self.tarnivo.pid), None),
                                 "the application")
        self.window("Find")

    def quit(self):
        if self.tarnivo.poll() is None:
            self.tarnivo.terminate()
            self.tarnivo.wait(LIMIT)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.root, ignore_errors=True)
        shutil.rmtree(self.stores, ignore_errors=True)

    @staticmethod
    def wait_for(answer, what):
        end = time.monotonic() + LIMIT
        while time.monotonic() < end:
            try:
                found = answer()
            except Exception:  # the tree changes under a search: ask again
                found = None
            if found:
                return found
            time.sleep(0.1)
        raise AssertionError("gave up waiting for " + what)

    def find(self, role, name=None, within=None, showing=True):
        """The first widget of the role (and name) in the application, or under `within`."""
        import pyatspi

        def matches(node):
            if node is None or node.getRoleName() != role or (name is not None and node.name != name):
                return False
            return not showing or node.getState().contains(pyatspi.STATE_SHOWING)
        return pyatspi.findDescendant(within or self.app, matches, True)

    def window(self, title):
        """The application's open window of that title, once it is there."""
        return self.wait_for(lambda: next((w for w in self.app if w is not None and w.name == title), None),
                             "the window " + title)

    def find_all(self, role, within):
        import pyatspi
        return pyatspi.findAllDescendants(within, lambda node: node is not None and node.getRoleName() == role)

    def press(self, widget):
        action = widget.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "Toggle", "click", "SetFocus"):
                action.doAction(i)
                return
        action.doAction(0)

    def click(self, widget):
        """A click of the mouse in the middle of the widget."""
        import pyatspi
        box = widget.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "1"], env=self.env, check=True)

    def choose(self, combo, title):
        """Opens a pop-up button's menu and picks the item of that title with the keys, as a user can."""
        import pyatspi
        items = self.wait_for(lambda: self.find_all("list item", combo), "the items of " + (combo.name or "a menu"))
        index = next(i for i, item in enumerate(items) if item.name == title)
        action = combo.queryAction()
        action.doAction(next(i for i in range(action.nActions) if action.getName(i) == "ShowMenu"))
        self.wait_for(lambda: items[index].getState().contains(pyatspi.STATE_SHOWING), title + " on screen")
        # Separators are skipped by the keys, so go by the items that can be chosen.
        choosable = [item for item in items if item.name]
        self.key("Home", *(["Down"] * choosable.index(items[index])), "Return")

    def type_text(self, widget, text):
        """Gives the field the focus and types the text into it, key by key."""
        self.click(widget)
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.env, check=True)

    def query_field(self, window):
        """The search window's query field: the shown text field that takes the focus (hidden panels hold
        others)."""
        import pyatspi

        def shown_field():
            return next((t for t in self.find_all("text", window)
                         if t.getState().contains(pyatspi.STATE_SHOWING)
                         and "SetFocus" in [t.queryAction().getName(i) for i in range(t.queryAction().nActions)]),
                        None)
        return self.wait_for(shown_field, "the query field")

    def results_list(self, window):
        """The search window's results: the tree with a "Name" column (the sidebar is a tree too)."""
        return self.wait_for(lambda: next(tree for tree in self.find_all("tree", window) if any(
            header.name == "Name" for header in self.find_all("table column header", tree))), "the results")

    def cells(self, view):
        """The texts of every cell of a list, tree or table."""
        return [cell.name for cell in self.find_all("table cell", view)] + \
               [item.name for item in self.find_all("list item", view)]

    def bring_forward(self, title):
        """Raises the window of that title above the others, as clicking its frame would."""
        import re
        subprocess.run(["xdotool", "search", "--name", "^" + re.escape(title) + "$", "windowraise"], env=self.env,
                       check=True)

    def select(self, item):
        """Selects a row of a list, a tree or a table by clicking it."""
        self.click(item)

    def press_button(self, name, within=None):
        """Presses the shown, enabled push button of that name, once there is one."""
        import pyatspi

        def pressed():
            button = self.find("push button", name, within)
            if not button or not button.getState().contains(pyatspi.STATE_ENABLED):
                return False
            self.press(button)
            return True
        self.wait_for(pressed, "the button " + name)

    def set_text(self, widget, text):
        editable = widget.queryEditableText()
        editable.setTextContents(text)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), env=self.env, check=True)

    def focus(self, widget):
        widget.queryComponent().grabFocus()

    def menu(self, *titles):
        """Chooses an item of a menu of the search window's menu bar (a title, then the items leading to
        it): opens the menus through the accessibility tree and clicks the item, as a user does. (An item chosen through the tree would leave its menus
        open, where the next click lands on one of their items.)"""
        import pyatspi
        item = self.find("menu item", titles[0])
        for title in titles[1:]:
            self.press(item)
            item = self.wait_for(lambda: self.find("menu item", title, within=item, showing=False), title)
        self.wait_for(lambda: item.getState().contains(pyatspi.STATE_SHOWING), titles[-1] + " on screen")
        self.click(item)
        self.wait_for(lambda: not self.find("popup menu"), "the menus closed")
