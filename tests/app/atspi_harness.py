# Runs the built program on its own accessibility bus and reads its window through AT-SPI; keys go in by xdotool.
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUS_LAUNCHER = os.environ.get("DRELK_ATSPI_BUS_LAUNCHER", "/usr/libexec/at-spi-bus-launcher")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, check, seconds=20.0, pump=None):
    """Calls check until it gives something true, or fails the test naming what it waited for."""
    end = time.monotonic() + seconds
    while True:
        if pump is not None:
            pump()
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


class Drelk:
    """The program with private settings, under a session bus that the caller has started
    (dbus-run-session), and the accessibility bus that this starts on it."""

    def __init__(self, program, settings):
        self.work = tempfile.mkdtemp(prefix="drelk-atspi-")
        self.config = os.path.join(self.work, "config")
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(os.path.join(self.config, "Pellworth", "Drelk"))
        os.makedirs(runtime, mode=0o700)
        self.settings_file = os.path.join(self.config, "Pellworth", "Drelk", "drelk.ini")
        with open(self.settings_file, "w", encoding="utf-8") as f:
            f.write(settings)
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            fail("no session bus: run this under dbus-run-session")
        self.bus = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"])
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=runtime,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # The bus launcher registers itself on the session bus; the program asks for it there.
        import pyatspi  # noqa: E402 (only once the bus is there)
        self.pyatspi = pyatspi
        wait_for("the accessibility bus", self._bus_ready, 10)
        self.process = subprocess.Popen([program], env=env)
        self.app = wait_for("the program on the accessibility bus", self._find_app)
        self.window = wait_for("the window Drelk", self._find_window)
        self.xid = wait_for("the X window", self._find_xid)
        # With no window manager nothing gives the window the focus; a player would click it.
        self.focus()

    def _bus_ready(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        return result.returncode == 0

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "drelk":
                return app
        return None

    def _find_window(self):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == "Drelk":
                return w
        return None

    def _find_xid(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Drelk$"],
                                capture_output=True, text=True)
        lines = result.stdout.split()
        return lines[0] if lines else None

    def controls(self):
        """The window's controls: its children, those of the area below the menu bar in its
        place (the menu bar keeps its menus)."""
        found = []
        for i in range(self.window.childCount):
            c = self.window.getChildAtIndex(i)
            if c.childCount > 0 and c.getRoleName() != "menu bar":
                found.extend(c.getChildAtIndex(j) for j in range(c.childCount))
            else:
                found.append(c)
        return found

    def child(self, role, name=None):
        """The window's control of that role (and name, when given)."""
        for c in self.controls():
            if c.getRoleName() == role and (name is None or c.name == name):
                return c
        fail("no %s %r in the window" % (role, name))

    def status(self):
        return self.child("status bar").name

    def board(self):
        return self.child("canvas", "Board")

    def focus(self):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.xid], check=True)

    def key(self, *keys):
        self.focus()
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def ended(self):
        return self.process.poll() is not None

    def quit_by_keys(self, saved_line):
        """Ctrl+Q: the program ends cleanly and its settings file then holds saved_line."""
        self.key("ctrl+q")
        wait_for("the program to end", self.ended, 20)
        if self.process.returncode != 0:
            fail("the program ended with %d" % self.process.returncode)
        if saved_line not in self.settings():
            fail("the settings were not saved on the way out (no %r): %r"
                 % (saved_line, self.settings()))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.bus.terminate()
        self.bus.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def settings(self):
        with open(self.settings_file, encoding="utf-8") as f:
            return f.read().splitlines()


class Announcements:
    """Collects the names an object is given through AT-SPI events, as a screen reader hears them."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.heard = []
        self.pyatspi = pyatspi
        pyatspi.Registry.registerEventListener(self._on_event,
                                               "object:property-change:accessible-name")

    def _on_event(self, event):
        try:
            role = event.source.getRoleName()
            name = event.source.name
        except Exception:  # the object may be gone by the time the event is read
            return
        self.heard.append((role, name))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)
