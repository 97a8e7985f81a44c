#!/usr/bin/python3
"""A whole survey, driven through the window as a technician would drive it.

The simulated instrument serves a pseudo-terminal; Kestrova runs on a virtual display and is
worked through the accessibility bus: buttons are found by their captions and pressed, labels
are read by their text, message boxes and file dialogs are answered. Afterwards the files on
disk are checked against what the simulator says it sent.

The drive: a main stretch with alarm crossings (the wideband limit is set below the highest
field) with its points on the map pane over the base map the technician chose (an MBTiles
file the run makes), then the export of the session log and of the memory download to KML
and GPX and of the report (its route map on the base map's tiles), the session log opened in
the survey window, then a short stretch on a second instrument with void fixes and a low
battery (a tunnel at the end of the drive) whose cable is pulled while it records, a third
instrument plugged in instead and the recording going on, then Exit. The program reaches the
instrument through a symbolic link, so the second stretch swaps the simulator behind the same
--port path and the technician presses Disconnect and Connect; the third is put there while
the program looks for the converter that went, and it finds it by itself.

Exit status 0 when every check passed; 1 with the failed check named; 2 for a usage or set-up
problem (a missing tool or binary).
"""

import argparse
import base64
import ctypes
import math
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET
from collections import Counter
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
INNER_MARK = "KESTROVA_E2E_INNER"

# The alarm limits the technician has set for the probe (settings file in the data folder):
# the wideband limit lies inside the simulator's sweep (0.30 to 8.00 V/m), so the drive
# crosses it both ways.
WIDEBAND_LIMIT = 3.0
BAND_LIMIT = 1.5
BAND_NAMES = ["WIDEBAND", "UMTS 2140", "GSM 1840", "GSM 940"]
# Receiver positions carry 0.0001 minute; the files hold decimal degrees.
POSITION_TOLERANCE = 0.0001 / 60 * 1.01
# The program's translations, compiled into it from these files.
TRANSLATION_FILE = REPO / "resources" / "lang" / "Lang" / "Q470Roamscope_{}.ts"
# The names the Language menu shows (the toolkit's English language names).
LANGUAGES = {"en": "English", "it": "Italian"}

# The base map the technician chose: an MBTiles file the run makes, covering the simulator's
# default town loop (sim/Route.cpp: south, west, north, east) with a few tiles to spare
# around it, at the zooms the window's map and the report draw such a drive at.
ROUTE_BOUNDS = (45.6872, 9.6571, 45.6968, 9.6742)
BASE_MAP_ZOOMS = range(13, 20)
BASE_MAP_MARGIN = 4  # tiles on every side of the loop
BASE_MAP_ATTRIBUTION = "\u00a9 Kestrova e2e test tiles"
# The tiles' grounds, in a checkerboard, and their grid: pale enough that the legend's
# veil over them stays as pale as over the land (is_pale), and never a range colour.
TILE_GROUNDS = ((0xE2, 0xEC, 0xF2), (0xEE, 0xEC, 0xDE))
TILE_GRID = "#dde3e8"
TILE_TEXT = "#8895a2"


class CheckFailed(Exception):
    """One check of the run failed; the message says which and why."""


class SetupError(Exception):
    """The run could not be set up (missing tool, binary, display)."""


def log(text):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {text}", flush=True)


def wait_for(what, condition, timeout, interval=0.2):
    """Polls condition() until it returns something true; raises CheckFailed on time-out."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except CheckFailed:
            raise
        except Exception as e:  # the tree changes under our feet while windows open and close
            last_error = e
        if time.monotonic() > deadline:
            extra = f" (last error: {last_error})" if last_error else ""
            raise CheckFailed(f"timed out after {timeout:.0f} s waiting for {what}{extra}")
        pump_events()
        time.sleep(interval)


# The toolkit's translations, which the program loads with its own language.
QT_TRANSLATION_FILE = Path("/usr/share/qt5/translations/qtbase_{}.qm")
# Where the toolkit takes its standard buttons' captions from (context, source text).
QT_CAPTIONS = {
    "OK": ("QPlatformTheme", "OK"),
    "Cancel": ("QPlatformTheme", "Cancel"),
    "Yes": ("QPlatformTheme", "&Yes"),
    "No": ("QPlatformTheme", "&No"),
    "Open": ("QFileDialog", "&Open"),
    "Save": ("QFileDialog", "&Save"),
    "File name:": ("QFileDialog", "File &name:"),
}


def ts_table(root):
    table = {}
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            text = message.find("translation")
            # The compiler keeps unfinished texts unless they are empty.
            if text is not None and text.text and text.get("type") not in (
                    "obsolete", "vanished"):
                table[(name, message.findtext("source"))] = text.text
    return table


class Translations:
    """The captions as the program shows them in its current language: its own translation
    files, read from the source tree it was built from, and for the toolkit's standard
    buttons (Yes, OK, Cancel, the file dialog's Open and Save) the toolkit's own."""

    def __init__(self):
        self.language = "en"
        self.tables = {}
        self.qt_tables = {}

    def qt(self, caption):
        """A standard button's caption as the accessibility bus names it (no '&')."""
        context, source = QT_CAPTIONS[caption]
        text = self.qt_tables.get(self.language, {}).get((context, source), source)
        return text.replace("&", "")

    def load(self, language):
        if language not in self.tables:
            table, qt_table = {}, {}
            if language != "en":
                table = ts_table(ET.parse(str(TRANSLATION_FILE).format(language)).getroot())
                qm = Path(str(QT_TRANSLATION_FILE).format(language))
                if qm.exists():
                    ts = subprocess.run(["/usr/lib/qt5/bin/lconvert", "-i", str(qm), "-of", "ts",
                                         "-o", "-"], capture_output=True, check=True).stdout
                    qt_table = ts_table(ET.fromstring(ts))
            self.tables[language] = table
            self.qt_tables[language] = qt_table
        self.language = language

    def __call__(self, text, context="ViewerUi"):
        return self.tables.get(self.language, {}).get((context, text), text)


# --------------------------------------------------------------------------------------------
# Processes


class Processes:
    """Every process the run starts, each in its own process group, stopped in reverse order."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.running = []  # (name, Popen)

    def start(self, name, argv, env=None, **kwargs):
        out = open(self.log_dir / f"{name}.out", "wb")
        err = open(self.log_dir / f"{name}.err", "wb")
        proc = subprocess.Popen(argv, stdout=out, stderr=err, env=env, start_new_session=True,
                                **kwargs)
        out.close()
        err.close()
        self.running.append((name, proc))
        return proc

    def stop(self, proc, grace=5.0):
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()
        else:
            # The leader is gone; anything it left in its group goes too.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.running = [(n, p) for n, p in self.running if p is not proc]

    def stop_all(self):
        for name, proc in reversed(list(self.running)):
            self.stop(proc)


# --------------------------------------------------------------------------------------------
# Virtual display, accessibility bus, screenshots


def start_display(procs, width=1280, height=1024):
    read_fd, write_fd = os.pipe()
    proc = procs.start("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten",
                                "tcp", "-screen", "0", f"{width}x{height}x24"],
                       pass_fds=(write_fd,))
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n"):
        if time.monotonic() > deadline or proc.poll() is not None:
            raise SetupError("Xvfb did not start (see logs/xvfb.err)")
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    display = ":" + number.decode().strip()
    os.environ["DISPLAY"] = display
    return display


def start_accessibility_bus(procs):
    from gi.repository import Gio, GLib

    launcher = next((p for p in ("/usr/libexec/at-spi-bus-launcher",
                                 "/usr/lib/at-spi2-core/at-spi-bus-launcher") if Path(p).exists()),
                    None)
    if launcher is None:
        raise SetupError("at-spi-bus-launcher not found (Debian package at-spi2-core)")
    procs.start("at-spi-bus-launcher", [launcher, "--launch-immediately"])
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def address():
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 2000,
                                  None)
        return reply.unpack()[0]

    def launcher_ready():
        reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", ("org.a11y.Bus",)), GLib.VariantType("(b)"),
                                  Gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0]

    # Asking before the launcher owns its name would start a second one by activation.
    wait_for("the accessibility bus launcher", launcher_ready, 20)
    bus_address = wait_for("the accessibility bus", address, 20)
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                             GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 2000, None)
    # The launcher publishes the address on the root window only in some set-ups; with it
    # there, the toolkit joins the bus at once instead of racing its own address query.
    subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                    bus_address], check=True)
    return bus_address


class Screen:
    """Screenshots of the whole display: PNG for people, raw pixels for colour checks."""

    def __init__(self, shot_dir, window_dir):
        self.shot_dir = shot_dir
        self.window_dir = window_dir
        self.count = 0

    def shot(self, name):
        self.count += 1
        path = self.shot_dir / f"{self.count:02d}-{name}.png"
        subprocess.run(["import", "-window", "root", str(path)], check=True,
                       stderr=subprocess.DEVNULL)
        log(f"screenshot {path.name}")
        return path

    def region_shot(self, name, x, y, w, h):
        """A screenshot of a region of the display (one pane of a window)."""
        self.count += 1
        path = self.shot_dir / f"{self.count:02d}-{name}.png"
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                        str(path)], check=True, stderr=subprocess.DEVNULL)
        log(f"screenshot {path.name} ({w}x{h}+{x}+{y})")
        return path

    def window_shot(self, name, what, copy_of=None):
        """windows/<name>.png: one window of the program in one language. copy_of is a
        screenshot of the same moment already taken."""
        path = self.window_dir / f"{name}.png"
        if copy_of is not None:
            shutil.copyfile(copy_of, path)
        else:
            # The window is on the bus once mapped; give it a moment to draw itself.
            time.sleep(0.3)
            subprocess.run(["import", "-window", "root", str(path)], check=True,
                           stderr=subprocess.DEVNULL)
        log(f"screenshot windows/{path.name} ({what})")
        return path

    @staticmethod
    def pixels(x, y, w, h):
        """The RGB pixels of a screen rectangle, as rows of (r, g, b)."""
        data = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                               "+repage", "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        # Binary PPM: "P6", width, height, maxval, then the samples.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        width, height = int(header.group(1)), int(header.group(2))
        body = data[header.end():]
        return [[tuple(body[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)]
                for r in range(height)]


# Top-level X windows. Without a window manager the root's children are the program's windows
# themselves, in stacking order, and xwininfo lists them from the top down.


def x_windows():
    """The mapped top-level windows with a title, top first, as (id, title)."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                             text=True, check=True).stdout
    found = []
    for line in listing.splitlines():
        m = re.match(r'\s*(0x[0-9a-fA-F]+) "(.*)": \(', line)
        if not m:
            continue
        state = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True,
                               text=True).stdout
        if "IsViewable" in state:
            found.append((int(m.group(1), 16), m.group(2)))
    return found


def check_above(what, orders, upper, lower):
    """The window titled upper is above the one titled lower in every order seen (titles,
    top first)."""
    for titles in orders:
        if upper not in titles or lower not in titles:
            raise CheckFailed(f'{what}: expected the windows "{upper}" and "{lower}" on the '
                              f"display, found (top first) {titles}")
        if titles.index(upper) > titles.index(lower):
            raise CheckFailed(f'{what}: "{upper}" is behind "{lower}" (windows top first: '
                              f"{titles})")
    log(f'{what}: "{upper}" is above "{lower}"')


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


def close_x_window(window_id):
    """Asks a window to close, as its title bar's close button would (there is no window
    manager to draw one): the WM_DELETE_WINDOW message of the window-manager protocol."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise CheckFailed(f"cannot open the display {os.environ.get('DISPLAY')}")
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.format = 32
        event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
        x.XFlush(display)
    finally:
        x.XCloseDisplay(display)


def click_at(x_pos, y_pos):
    """A left click at a screen position, as the mouse makes it (the X test extension): the
    chart and the map take clicks that no accessibility action stands for."""
    try:
        x = ctypes.CDLL("libX11.so.6")
        xtst = ctypes.CDLL("libXtst.so.6")
    except OSError as e:
        raise SetupError(f"the X test extension's library is missing (Debian package libxtst6): "
                         f"{e}")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                          ctypes.c_ulong]
    display = x.XOpenDisplay(None)
    if not display:
        raise CheckFailed(f"cannot open the display {os.environ.get('DISPLAY')}")
    try:
        xtst.XTestFakeMotionEvent(display, -1, int(x_pos), int(y_pos), 0)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x.XFlush(display)
    finally:
        x.XCloseDisplay(display)


class ProgressWatch(threading.Thread):
    """Catches a progress window that is up for a few seconds while the program is busy:
    waits for its title on the display, then screenshots it and notes the window order. A
    thread of its own, so a slow answer from the accessibility bus cannot make it miss the
    window."""

    def __init__(self, screen, title, name, what, timeout=60):
        super().__init__(daemon=True)
        self.screen, self.title, self.name, self.what = screen, title, name, what
        self.timeout = timeout
        self.orders = []
        self.error = None
        self.stop_request = threading.Event()
        self.start()

    def run(self):
        deadline = time.monotonic() + self.timeout
        try:
            while not self.stop_request.is_set() and time.monotonic() < deadline:
                order = x_windows()
                if any(title == self.title for _, title in order):
                    self.orders.append([title for _, title in order])
                    self.screen.window_shot(self.name, self.what)
                    # Once more after it has drawn itself: a window raised late shows here.
                    order = [title for _, title in x_windows()]
                    if self.title in order:
                        self.orders.append(order)
                    return
                time.sleep(0.1)
        except Exception as e:  # reported by result()
            self.error = e

    def result(self, timeout=30):
        """The window orders (titles, top first) seen while the progress window was up. Called
        once the operation has ended."""
        self.stop_request.set()
        self.join(timeout)
        if self.error is not None:
            raise CheckFailed(f"{self.what}: watching for it failed: {self.error!r}")
        if not self.orders:
            raise CheckFailed(f'{self.what}: no window "{self.title}" came up')
        return self.orders


def count_colour(rows, test):
    return sum(1 for row in rows for p in row if test(*p))


# Text is pure red; the lamp is a styled button whose face is shaded, so only the hue counts.
def is_red(r, g, b):
    return r > 150 and r - g > 70 and r - b > 70


def is_green(r, g, b):
    return g > 90 and g - r > 40 and g - b > 40


# The map's range colours for the wideband of this drive (0.3 to 8 V/m against a 3 V/m limit)
# run from light green through yellow and orange to red: strongly coloured and not bluish.
# The route line and the vehicle marker are blue, the grid and the texts grey.
def is_level_colour(r, g, b):
    return max(r, g, b) - min(r, g, b) >= 80 and b + 40 < max(r, g)


# The legend's and the scale bar's box: near white, paler than the grey land.
def is_pale(r, g, b):
    return min(r, g, b) >= 246


# The base map's tiles, where neither the grid, the text nor a point covers them.
def is_tile_ground(r, g, b):
    return any(abs(r - t[0]) <= 2 and abs(g - t[1]) <= 2 and abs(b - t[2]) <= 2
               for t in TILE_GROUNDS)


# --------------------------------------------------------------------------------------------
# The window through the accessibility bus


_pyatspi = None
_a11y_connection = None


def pump_events():
    if _pyatspi is None:
        return
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class Window:
    """Kestrova as the accessibility bus shows it."""

    def __init__(self, bus_address):
        global _pyatspi, _a11y_connection
        import pyatspi
        from gi.repository import Gio
        _pyatspi = pyatspi
        self.pyatspi = pyatspi
        _a11y_connection = Gio.DBusConnection.new_for_address_sync(
            bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.app = None
        self.tr = Translations()

    def find_application(self, timeout=30):
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "Kestrova":
                    return child
            return None
        self.app = wait_for("Kestrova on the accessibility bus", find, timeout)
        from gi.repository import Atspi
        # No caching: labels change every second and we read them as they are now.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        return self.app

    def _all(self, predicate, root=None):
        root = root or self.app
        found = []

        def walk(node, depth):
            if node is None or depth > 40:
                return
            try:
                if predicate(node):
                    found.append(node)
                count = node.childCount
            except Exception:
                return
            for i in range(count):
                try:
                    walk(node.getChildAtIndex(i), depth + 1)
                except Exception:
                    pass

        walk(root, 0)
        return found

    @staticmethod
    def caption(node):
        # Mnemonic markers are not part of what the user reads.
        return (node.name or "").replace("&", "")

    def showing(self, node):
        states = node.getState()
        return states.contains(self.pyatspi.STATE_SHOWING)

    def enabled(self, node):
        return node.getState().contains(self.pyatspi.STATE_ENABLED)

    def top_windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def window_with(self, role, caption):
        """The showing top-level window that holds a `role` named `caption`."""
        for top in self.top_windows():
            if top is None or not self.showing(top):
                continue
            if self._all(lambda n: n.getRoleName() == role and self.caption(n) == caption, top):
                return top
        return None

    def find(self, role, caption, root=None, showing=True):
        matches = self._all(lambda n: n.getRoleName() == role and self.caption(n) == caption,
                            root)
        if showing:
            matches = [m for m in matches if self.showing(m)]
        return matches[0] if matches else None

    def button(self, caption, root=None):
        return self.find("push button", caption, root)

    def press(self, node):
        """Presses a button without waiting for its slot: slots that open a message box or
        run the acquisition loop return only much later, so the press is a one-way message."""
        from gi.repository import Gio, GLib
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        # Buttons offer "Press", radio buttons "Toggle"; "SetFocus" only moves the focus.
        index = next((names.index(n) for n in ("Press", "Toggle", "press", "click")
                      if n in names), 0)
        message = Gio.DBusMessage.new_method_call(node.app.bus_name, node.path,
                                                  "org.a11y.atspi.Action", "DoAction")
        message.set_body(GLib.Variant("(i)", (index,)))
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        _a11y_connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
        _a11y_connection.flush_sync(None)

    def press_button(self, caption, root=None, timeout=20):
        node = wait_for(f'an enabled "{caption}" button',
                        lambda: (lambda b: b if b is not None and self.enabled(b) else None)(
                            self.button(caption, root)), timeout)
        log(f'press "{caption}"')
        self.press(node)

    def extents(self, node):
        e = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height


class Monitor:
    """The monitoring window: its buttons, value labels and lamp. Captions are given in
    English and looked up in the window's current language."""

    def __init__(self, window):
        self.w = window
        self.tr = window.tr
        self.frame = None

    def locate(self, timeout=40):
        def find():
            top = self.w.window_with("push button", self.tr("Start"))
            if top is not None and self.w.find("panel", self.tr("Wideband"), top) is not None:
                return top
            return None
        self.frame = wait_for("the monitoring window", find, timeout)
        return self.frame

    def panel_label(self, panel_caption):
        panel = self.w.find("panel", self.tr(panel_caption), self.frame)
        if panel is None:
            raise CheckFailed(f'no "{self.tr(panel_caption)}" box in the monitoring window')
        labels = self.w._all(lambda n: n.getRoleName() == "label", panel)
        return labels

    def value(self, panel_caption):
        """The value label of a box (its first label), as the user reads it."""
        return self.panel_label(panel_caption)[0].name or ""

    def value_node(self, panel_caption):
        return self.panel_label(panel_caption)[0]

    def button(self, caption):
        return self.w.button(self.tr(caption), self.frame)

    def press(self, caption, timeout=20):
        self.w.press_button(self.tr(caption), self.frame, timeout)

    def menu(self, *path):
        """Opens the menus along path and chooses its last item, as a user clicks through."""
        shown = " > ".join(self.tr(caption) for caption in path)
        log(f"menu {shown}")
        node = self.frame
        for caption in path:
            parent = node
            node = wait_for(f'the menu item "{self.tr(caption)}" ({shown})',
                            lambda: self.w.find("menu item", self.tr(caption), parent), 10)
            self.w.press(node)

    def button_enabled(self, caption):
        b = self.button(caption)
        return b is not None and self.w.enabled(b)

    def lamp(self):
        # The GPS lamp is the one push button without a caption.
        lamps = self.w._all(lambda n: n.getRoleName() == "push button" and not n.name,
                            self.frame)
        if not lamps:
            raise CheckFailed("the GPS lamp is not in the monitoring window")
        return lamps[0]

    def lamp_colours(self, samples=6, gap=0.15):
        """Which colours the lamp shows over about a second (it blinks every 300 ms)."""
        seen = []
        for _ in range(samples):
            x, y, w, h = self.w.extents(self.lamp())
            rows = Screen.pixels(x + 3, y + 3, max(1, w - 6), max(1, h - 6))
            if count_colour(rows, is_red) > (w - 6) * (h - 6) // 4:
                seen.append("red")
            elif count_colour(rows, is_green) > (w - 6) * (h - 6) // 4:
                seen.append("green")
            else:
                seen.append("grey")
            time.sleep(gap)
        return seen


def showing_box(window, text_part):
    """The showing window with a label holding text_part, or None."""
    for top in window.top_windows():
        if top is None or not window.showing(top):
            continue
        texts = [n.name or "" for n in window._all(lambda n: n.getRoleName() == "label", top)]
        if any(text_part in t for t in texts):
            return top
    return None


def box_offers(window, text_part, captions, timeout=30):
    """Waits for the showing message box whose text holds text_part to have every button
    in captions."""
    def find():
        top = showing_box(window, text_part)
        return top is not None and all(window.button(c, top) is not None for c in captions)
    wait_for(f'the "{text_part.strip()}" box offering {", ".join(captions)}', find, timeout)


def answer_box(window, button_caption, text_part, timeout=30, shot=None, ends_program=False):
    """Presses `button_caption` in the showing message box whose text holds text_part;
    shot=(name, what) takes its screenshot first. ends_program: the answer ends the program,
    which may leave the bus before the box is seen closing; the caller waits for its end."""
    def find():
        top = showing_box(window, text_part)
        return None if top is None else window.button(button_caption, top)
    b = wait_for(f'a message box saying "{text_part}"', find, timeout)
    if shot is not None:
        window.screen.window_shot(*shot)
    log(f'message box "{text_part.strip()}": press "{button_caption}"')
    window.press(b)
    if ends_program:
        return
    wait_for(f'the "{text_part.strip()}" box to close',
             lambda: not any(window.showing(t) and any(
                 text_part in (n.name or "")
                 for n in window._all(lambda n: n.getRoleName() == "label", t))
                 for t in window.top_windows() if t is not None), 20)


# --------------------------------------------------------------------------------------------
# The map: the monitoring window's pane and the survey window's map


def map_parts(window, root):
    """The map under root as (map widget, canvas, details label). Found by its shape, the same
    in every language: the one panel that holds the band list and a panel (the canvas, its
    largest); its lowest label is the details line."""
    def is_map(node):
        if node.getRoleName() != "filler" or not window.showing(node):
            return False
        roles = {node.getChildAtIndex(i).getRoleName() for i in range(node.childCount)}
        return "combo box" in roles and "filler" in roles

    def find():
        found = window._all(is_map, root)
        if not found:
            return None
        widget = found[0]
        children = [widget.getChildAtIndex(i) for i in range(widget.childCount)]
        fillers = [c for c in children if c.getRoleName() == "filler" and window.showing(c)]
        labels = [c for c in children if c.getRoleName() == "label" and window.showing(c)]
        if not fillers or not labels:
            return None
        area = lambda n: window.extents(n)[2] * window.extents(n)[3]
        return (widget, max(fillers, key=area), max(labels, key=lambda n: window.extents(n)[1]))
    return wait_for("the map (band list, Follow, canvas, details line)", find, 20)


def legend_box(rows):
    """The legend's box: the pale area reached from the pale pixel nearest the canvas's top
    right corner, as (left, top, right, bottom, pixels), or None."""
    h, w = len(rows), len(rows[0])
    start = None
    for y in range(h // 2):
        for x in range(w - 1, w // 2, -1):
            if is_pale(*rows[y][x]):
                d = (w - 1 - x) + y
                if start is None or d < start[0]:
                    start = (d, x, y)
                break
    if start is None:
        return None
    seen = {(start[1], start[2])}
    todo = [(start[1], start[2])]
    while todo:
        x, y = todo.pop()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w and 0 <= ny < h and (nx, ny) not in seen and is_pale(*rows[ny][nx]):
                seen.add((nx, ny))
                todo.append((nx, ny))
    xs = [p[0] for p in seen]
    ys = [p[1] for p in seen]
    return min(xs), min(ys), max(xs), max(ys), len(seen)


def map_picture(rows):
    """What the canvas shows: the legend box, its range swatches (the colours that fill a
    patch of it: the swatches' edges blend), and outside it the points: the pixels in a
    swatch's colour (a dot's edge blends too, its inside is the colour of its range)."""
    box = legend_box(rows)
    inside, outside = Counter(), Counter()
    ground = 0
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if not is_level_colour(*p):
                ground += is_tile_ground(*p)
                continue
            if box is not None and box[0] - 2 <= x <= box[2] + 2 and box[1] - 2 <= y <= box[3] + 2:
                inside[p] += 1
            else:
                outside[p] += 1
    swatches = {colour for colour, n in inside.items() if n >= 50}
    return {"legend": box, "swatches": len(swatches), "ground": ground,
            "point_pixels": sum(outside[colour] for colour in swatches),
            "point_colours": sum(1 for colour in swatches if outside[colour] > 0)}


def check_map_canvas(what, window, canvas, min_point_pixels=30, timeout=10, base_map=False):
    """The canvas shows points in the legend's range colours and the legend at its top right:
    a pale box of some size holding most of the range swatches; with base_map, over the base
    map's tiles (their grounds fill much of it). Looked at again while the map repaints (the
    tiles come one at a time)."""
    last = {}

    def look():
        x, y, w, h = window.extents(canvas)
        if w < 100 or h < 100:
            raise CheckFailed(f"{what}: the map canvas is only {w}x{h}")
        picture = map_picture(Screen.pixels(x, y, w, h))
        last.update(picture, rect=(x, y, w, h))
        box = picture["legend"]
        legend = (box is not None and box[2] - box[0] >= 60 and box[3] - box[1] >= 60
                  and box[2] >= w * 3 // 4 and box[1] <= h // 4 and picture["swatches"] >= 5)
        tiles = not base_map or picture["ground"] >= w * h // 3
        return picture if legend and tiles and picture["point_pixels"] >= min_point_pixels \
            else None
    try:
        picture = wait_for(f"{what}: coloured points and the legend", look, timeout, interval=0.5)
    except CheckFailed:
        raise CheckFailed(f"{what}: expected a legend at the top right with its range swatches "
                          f"and at least {min_point_pixels} point pixels in their colours"
                          + (" on the base map's tiles (a third of the canvas their grounds)"
                             if base_map else "") + "; the "
                          f"canvas at {last.get('rect')} shows legend box {last.get('legend')}, "
                          f"{last.get('swatches')} swatch colours, {last.get('point_pixels')} "
                          f"point pixels, {last.get('ground')} pixels of tile ground")
    box = picture["legend"]
    x, y, w, h = last["rect"]
    log(f"{what}: legend {box[2] - box[0] + 1}x{box[3] - box[1] + 1} at the top right with "
        f"{picture['swatches']} range swatches; {picture['point_pixels']} point pixels in "
        f"{picture['point_colours']} of their colours; "
        f"{100 * picture['ground'] // (w * h)}% of the canvas is base map tiles' ground")
    return picture


# --------------------------------------------------------------------------------------------
# The simulator and what it sent


class Simulator:
    def __init__(self, procs, build, out, name, options):
        self.block_log = out / f"{name}-blocks.txt"
        self.command_log = out / f"{name}-commands.txt"
        argv = [str(build / "bin" / "q470-sim"), f"--block-log={self.block_log}",
                f"--command-log={self.command_log}"] + options
        self.proc = procs.start(name, argv)
        out_file = procs.log_dir / f"{name}.out"

        def device():
            if self.proc.poll() is not None:
                raise SetupError(f"{name} stopped at once (see logs/{name}.err)")
            text = out_file.read_text() if out_file.exists() else ""
            return text.splitlines()[0].strip() if text.strip() else None

        self.device = wait_for(f"{name} to print its device", device, 20)
        log(f"{name}: {self.device} ({' '.join(options)})")

    def blocks(self):
        """The blocks sent, each as composed (lines ending CR LF, the last one '*')."""
        if not self.block_log.exists():
            return []
        text = self.block_log.read_bytes().decode("latin-1")
        # Only the end mark is followed directly by CR LF: the fix sentence's '*' is followed
        # by its checksum.
        return [part + "*\r\n" for part in text.split("*\r\n")[:-1]]


def rmc_position(block):
    """(lat, lon) in decimal degrees of a block's valid fix sentence, or None."""
    m = re.search(r"\$GPRMC,[^,]*,A,(\d\d)(\d\d\.\d+),([NS]),(\d\d\d)(\d\d\.\d+),([EW]),", block)
    if not m:
        return None
    lat = int(m.group(1)) + float(m.group(2)) / 60
    lon = int(m.group(4)) + float(m.group(5)) / 60
    return (-lat if m.group(3) == "S" else lat, -lon if m.group(6) == "W" else lon)


def wideband(block):
    m = re.match(r"MES=([^;]*);", block)
    return float(m.group(1)) if m else None


def battery(block):
    m = re.match(r"MES=(?:[^;]*;){5}([^;\r\n]*)", block)
    return m.group(1) if m else None


def session_logs(data_folder):
    return sorted(data_folder.glob("Q470Log_*.txt"))


# What the instrument hears, in order. Connection: wifi off, presence poll, identity (at
# start-up one more poll), the wifi switch-off, the probe; Start: the probe again, the two
# erase steps, the stream; Stop: one poll; each memory download: one read.
CONNECT_AT_START_UP = ["#BM$MDM0*", "#BM?MES*", "#BM?IDNF*", "#BM?MES*", "#BM$MDM0*",
                       "#BMSSWIO*", "#BM?MDM*", "#BM?PRB*"]
CONNECT_BY_BUTTON = ["#BM$MDM0*", "#BM?MES*", "#BM?IDNF*", "#BM$MDM0*", "#BMSSWIO*",
                     "#BM?MDM*", "#BM?PRB*"]
START_AND_STOP = ["#BM?PRB*", "#BMSEEM*", "#BMSERM*", "#BMSMBSv*", "#BM?MES*"]


def check_commands(name, sim, expected):
    got = [line.strip() for line in sim.command_log.read_text(errors="replace").splitlines()
           if line.strip()] if sim.command_log.exists() else []
    if got != expected:
        raise CheckFailed(f"{name}: the instrument received {got}, expected {expected}")
    log(f"{name}: the instrument received the expected {len(got)} commands")


def check_blocks_logged(name, sim, data_folder, cut_off=0):
    """Every block the simulator sent is a line of a session log (CR LF turned into ';').
    cut_off: the simulator's cable was pulled, and its last that many blocks may have been
    on their way then (a pseudo-terminal drops what its reader has not taken at hang-up)."""
    blocks = sim.blocks()
    if not blocks:
        raise CheckFailed(f"{name}: the simulator sent no block")
    lines = {}
    text_all = ""
    for path in session_logs(data_folder):
        text = path.read_bytes().decode("latin-1")
        text_all += text
        for line in re.split(r"\r?\n", text):
            lines.setdefault(line.rstrip("\r"), path)
    missing = []
    not_own_line = []
    for i, block in enumerate(blocks):
        entry = block.replace("\r\n", ";")
        if entry in lines:
            continue
        if block in text_all or entry in text_all:
            not_own_line.append(i)
        else:
            missing.append(i)
    # The block that crosses Stop's query may be read as part of the query's answer: it is
    # logged all the same, inside that entry.
    late = [i for i in not_own_line if i < len(blocks) - 2]
    lost = [i for i in missing if i >= len(blocks) - cut_off]
    missing = [i for i in missing if i not in lost]
    if missing or late:
        detail = "; ".join(f"block {i}: {blocks[i][:60]!r}" for i in (missing + late)[:5])
        raise CheckFailed(f"{name}: {len(missing)} of {len(blocks)} blocks sent are missing from "
                          f"the session logs, {len(late)} are not logged as their own line: "
                          f"{detail}")
    log(f"{name}: all {len(blocks) - len(lost)} blocks sent are in the session logs"
        + (f" ({len(not_own_line)} at Stop inside the query's answer)" if not_own_line else "")
        + (f" (and the last one, {len(blocks)} sent, went with the pulled cable)" if lost
           else ""))
    return blocks


# --------------------------------------------------------------------------------------------
# Exported files


def gpx_points(path):
    root = ET.parse(path).getroot()
    ns = ""
    if root.tag.startswith("{"):
        ns = root.tag[:root.tag.index("}") + 1]
    trk = [(float(p.get("lat")), float(p.get("lon"))) for p in root.iter(f"{ns}trkpt")]
    wpt = [(float(p.get("lat")), float(p.get("lon"))) for p in root.iter(f"{ns}wpt")]
    return trk, wpt


def kml_points(path):
    root = ET.parse(path).getroot()
    ns = root.tag[:root.tag.index("}") + 1] if root.tag.startswith("{") else ""
    points = []
    route = []
    segments = 0  # route lines with points (the first line of the route is written empty)
    for placemark in root.iter(f"{ns}Placemark"):
        point = placemark.find(f"{ns}Point")
        if point is not None:
            lon, lat = point.findtext(f"{ns}coordinates").split(",")[:2]
            points.append((float(lat), float(lon)))
        for line in placemark.iter(f"{ns}LineString"):
            items = (line.findtext(f"{ns}coordinates") or "").split()
            segments += 1 if items else 0
            for item in items:
                lon, lat = item.split(",")[:2]
                route.append((float(lat), float(lon)))
    return points, route, max(segments, 1)


def same_points(what, got, expected):
    if len(got) != len(expected):
        raise CheckFailed(f"{what}: {len(got)} points, the simulator's route has "
                          f"{len(expected)}")
    for i, (g, e) in enumerate(zip(got, expected)):
        if abs(g[0] - e[0]) > POSITION_TOLERANCE or abs(g[1] - e[1]) > POSITION_TOLERANCE:
            raise CheckFailed(f"{what}: point {i} is {g}, the simulator drove through {e}")


def run_tool(what, argv):
    result = subprocess.run(argv, capture_output=True, text=True)
    if result.returncode != 0 or "ERROR" in result.stderr:
        raise CheckFailed(f"{what}: {' '.join(argv)} failed (status {result.returncode}): "
                          f"{(result.stderr or result.stdout).strip()[:300]}")
    return result.stdout


def check_gpx_files(what, folder, base, expected):
    files = [folder / f"{base}_{band}.gpx" for band in BAND_NAMES]
    for f in files:
        if not f.exists():
            raise CheckFailed(f"{what}: {f.name} was not written")
        trk, wpt = gpx_points(f)
        same_points(f"{what} {f.name} track", trk, expected)
        same_points(f"{what} {f.name} waypoints", wpt, expected)
        run_tool(f"{what} {f.name}", ["gpsbabel", "-i", "gpx", "-f", str(f), "-o", "csv",
                                      "-F", "/dev/null"])
        run_tool(f"{what} {f.name}", ["ogrinfo", "-ro", "-al", "-so", str(f)])
    log(f"{what}: {len(files)} GPX files, {len(expected)} points each, match the route; "
        "gpsbabel and ogrinfo read them")


def ogr_feature_count(what, argv):
    match = re.search(r"Feature Count: (\d+)", run_tool(what, argv))
    if not match:
        raise CheckFailed(f"{what}: ogrinfo gave no feature count")
    return int(match.group(1))


def check_plain_data(what, geojson, csv_path, records):
    """GeoJSON: a point per record and the route; CSV: a row per record. GDAL reads both."""
    for path in (geojson, csv_path):
        if not path.exists():
            raise CheckFailed(f"{what}: {path.name} was not written")
    features = ogr_feature_count(f"{what} {geojson.name}",
                                 ["ogrinfo", "-ro", "-al", "-so", str(geojson)])
    rows = ogr_feature_count(f"{what} {csv_path.name}",
                             ["ogrinfo", "-ro", "-al", "-so", "-oo", "X_POSSIBLE_NAMES=longitude",
                              "-oo", "Y_POSSIBLE_NAMES=latitude", str(csv_path)])
    if features != records + 1 or rows != records:
        raise CheckFailed(f"{what}: {features} GeoJSON features and {rows} CSV rows for "
                          f"{records} records (expected {records + 1} and {records})")
    log(f"{what}: ogrinfo reads {features} GeoJSON features and {rows} CSV rows")


def check_report(what, path, screen_dir):
    """The report parses as XML, fetches nothing, draws its route map on the base map's
    tiles (embedded) with the base map's credit, and headless Chromium shows it."""
    if not path.exists():
        raise CheckFailed(f"{what}: {path.name} was not written")
    text = path.read_text(encoding="utf-8")
    try:
        root = ET.fromstring(text.encode("utf-8"))
    except ET.ParseError as e:
        raise CheckFailed(f"{what}: not well-formed: {e}")
    for fetched in ("<script", "<link", "@import", "url(", " src="):
        if fetched in text:
            raise CheckFailed(f"{what}: holds {fetched!r}, which a browser would fetch")
    # Every tile a PNG picture in the page itself.
    tiles = re.findall(r'"data:image/png;base64,([A-Za-z0-9+/=]*)"', text)
    if not tiles:
        raise CheckFailed(f"{what}: no base map tile (data:image/png;base64) under the route "
                          f"map, though the base map is {BASE_MAP_ATTRIBUTION!r}'s MBTiles file")
    broken = sum(1 for t in tiles if not base64.b64decode(t).startswith(b"\x89PNG\r\n\x1a\n"))
    if broken:
        raise CheckFailed(f"{what}: {broken} of its {len(tiles)} embedded tiles are no PNG")
    # The credit, as a reader sees it (the page's text, entities resolved).
    if BASE_MAP_ATTRIBUTION not in "".join(root.itertext()):
        raise CheckFailed(f"{what}: the base map's credit {BASE_MAP_ATTRIBUTION!r} is not in "
                          "the page")
    log(f"{what}: the route map lies on {len(tiles)} embedded base map tiles, credited "
        f"\"{BASE_MAP_ATTRIBUTION}\"")
    browser = shutil.which("chromium")
    if browser is None:
        raise CheckFailed(f"{what}: chromium is not installed (scripts/install-deps.sh)")
    shot = screen_dir / "report-chromium.png"
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                        f"--user-data-dir={profile}", f"--screenshot={shot}",
                        "--window-size=1200,2400", path.as_uri()],
                       capture_output=True, timeout=120)
    if not shot.exists() or shot.stat().st_size < 10000:
        raise CheckFailed(f"{what}: headless Chromium made no screenshot of it")
    log(f"{what}: well-formed, fetches nothing; Chromium's screenshot is {shot}")


def route_subsequence(what, route, route_points, segments):
    """The simulator's points that the KML route keeps: all but at most one per segment
    (a segment opened by a pause marker loses no position)."""
    if not len(route_points) - segments <= len(route) < len(route_points):
        raise CheckFailed(f"{what} route line: {len(route)} points, the simulator's route has "
                          f"{len(route_points)} in {segments} segment(s)")
    kept, i = [], 0
    for p in route_points:
        if i < len(route) and abs(route[i][0] - p[0]) <= POSITION_TOLERANCE and \
                abs(route[i][1] - p[1]) <= POSITION_TOLERANCE:
            kept.append(p)
            i += 1
    return kept


def check_kml_file(what, path, route_points):
    if not path.exists():
        raise CheckFailed(f"{what}: {path.name} was not written")
    # The record that opens a track segment gets no placemark and no route point of its
    # own. A drive is usually one segment, but the log may open another (a pause marker, or
    # two blocks read together), so the route is the simulator's points, in order, less at
    # most one per segment; same_points then checks every kept one.
    points, route, segments = kml_points(path)
    expected = route_subsequence(what, route, route_points, segments)
    same_points(f"{what} route line", route, expected)
    # One placemark per point and band; every one sits on the route.
    if len(points) != len(BAND_NAMES) * len(expected):
        raise CheckFailed(f"{what}: {len(points)} point placemarks, expected "
                          f"{len(BAND_NAMES)} bands x {len(expected)} points")
    expected_sorted = sorted(expected * len(BAND_NAMES))
    same_points(f"{what} point placemarks", sorted(points), expected_sorted)
    run_tool(f"{what} {path.name}", ["ogrinfo", "-ro", "-al", "-so", str(path)])
    run_tool(f"{what} {path.name}", ["gpsbabel", "-i", "kml", "-f", str(path), "-o", "csv",
                                     "-F", "/dev/null"])
    log(f"{what}: {path.name} has the route ({len(route)} points) and "
        f"{len(points)} placemarks on it; ogrinfo and gpsbabel read it")


# --------------------------------------------------------------------------------------------
# The export dialog and the toolkit's file dialog


def use_file_dialog(window, title_words, path, accept_caption, timeout=30):
    """Types path into the file name field of the toolkit's file dialog and accepts it."""
    def find():
        for top in window.top_windows():
            if top is None or not window.showing(top):
                continue
            if window.find("push button", accept_caption, top) is None:
                continue
            # The file name field is named after its label, "File name:" in English.
            label = window.tr.qt("File name:").rstrip(":").lower()
            edits = window._all(lambda n: n.getRoleName() == "text" and window.showing(n)
                                and label in (n.name or "").lower(), top)
            if edits:
                return top, edits[0]
        return None
    top, edit = wait_for(f'the file dialog "{title_words}"', find, timeout)
    log(f'file dialog "{title_words}": {path}')
    edit.queryEditableText().setTextContents(str(path))
    wait_for("the typed file name",
             lambda: edit.queryText().getText(0, -1) == str(path), 10)
    shot = getattr(window, "screen", None)
    if shot is not None:
        shot.shot("file-dialog-" + title_words.split()[0].lower())
    window.press_button(accept_caption, top)


def export(window, monitor, screen, source, fmt, chosen, open_path=None, shots=None):
    """One export: "Export data", choose input and output, Export, file dialogs, "Done!".
    shots: the language of the window screenshots to take on the way (the dialog, the
    download's progress window, the Done! box); a download's progress window must then show
    above the dialog."""
    tr = window.tr
    monitor.press("Export data")
    dialog = wait_for("the export dialog", lambda: window.window_with(
        "radio button", tr("Upload from PC", "DialogExport")), 20)
    for caption in (tr(source, "DialogExport"), tr(fmt, "DialogExport")):
        radio = window.find("radio button", caption, dialog)
        if radio is None:
            raise CheckFailed(f'the export dialog has no "{caption}" choice')
        if not window.enabled(radio):
            raise CheckFailed(f'"{caption}" is disabled in the export dialog')
        window.press(radio)
        wait_for(f'"{caption}" to be chosen',
                 lambda r=radio: r.getState().contains(window.pyatspi.STATE_CHECKED), 10)
    shot = screen.shot(f"export-{'pc' if 'PC' in source else 'q470'}-{fmt.lower()}-dialog")
    watch = None
    dialog_title = dialog.name
    if shots is not None:
        screen.window_shot(f"{shots}-export", "the export dialog", copy_of=shot)
        if source == "Download from Q470":
            progress = f"Kestrova - {tr('Please wait, data downloading.', 'DialogExport')}..."
            watch = ProgressWatch(screen, progress, f"{shots}-download-progress",
                                  "the memory download's progress window")
    window.press_button(tr("Export", "DialogExport"), dialog)
    if open_path is not None:
        use_file_dialog(window, "Open file to export", open_path, tr.qt("Open"))
    # A memory download takes about five seconds before the save dialog comes.
    use_file_dialog(window, "Save File", chosen, tr.qt("Save"), timeout=60)
    if watch is not None:
        check_above("memory download", watch.result(), watch.title, dialog_title)
    # "Done!" offers the folder of the files, and a report in the browser; OK takes
    # neither (the report is opened below, headless).
    offered = [tr("Open folder", "DialogExport")]
    if fmt == "Report":
        offered.append(tr("Open report", "DialogExport"))
    box_offers(window, "Done!", offered)
    answer_box(window, tr.qt("OK"), "Done!",
               shot=None if shots is None else (f"{shots}-done", 'the "Done!" box'))
    # The dialog stays open for another format of the same data; Cancel closes it.
    window.press_button(tr("Cancel", "DialogExport"), dialog)
    wait_for("the export dialog to close", lambda: not window.showing(dialog), 20)


# --------------------------------------------------------------------------------------------
# The run


def seed_settings(data_folder):
    """The limits the technician set earlier for this probe: an alarm inside the drive's
    field sweep, alarm tone on."""
    data_folder.mkdir(parents=True, exist_ok=True)
    (data_folder / "EZ-4K-72_limits.dat").write_text(
        "[General]\nProbeIndexType=4\nBandNumber=4\n"
        f"WbLimit={WIDEBAND_LIMIT}\nE2Limit={BAND_LIMIT}\nE3Limit={BAND_LIMIT}\n"
        f"E4Limit={BAND_LIMIT}\nWbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\n"
        "IsAlarmEnabled=true\nCheckCode=3569\n")


def tile_of(latitude, longitude, zoom):
    """The slippy-map tile (column, row counted from the north) holding a position."""
    n = 2 ** zoom
    column = int((longitude + 180.0) / 360.0 * n)
    row = int((1.0 - math.asinh(math.tan(math.radians(latitude))) / math.pi) / 2.0 * n)
    return column, row


def make_base_map(path):
    """An MBTiles file (metadata and tiles tables, rows counted from the south) of pale grid
    tiles naming their zoom, over the simulator's loop, with an attribution. Every tile of a
    zoom and ground is the same picture: two pictures a zoom, drawn by ImageMagick."""
    south, west, north, east = ROUTE_BOUNDS
    pictures = {}
    with tempfile.TemporaryDirectory() as folder:
        for zoom in BASE_MAP_ZOOMS:
            for ground in range(len(TILE_GROUNDS)):
                png = Path(folder) / f"{zoom}-{ground}.png"
                lines = [f"line {a},0 {a},255" for a in (64, 128, 192)] + \
                        [f"line 0,{a} 255,{a}" for a in (64, 128, 192)] + ["rectangle 0,0 255,255"]
                argv = ["convert", "-size", "256x256",
                        "xc:#{:02x}{:02x}{:02x}".format(*TILE_GROUNDS[ground]),
                        "-fill", "none", "-stroke", TILE_GRID]
                for line in lines:
                    argv += ["-draw", line]
                argv += ["-stroke", "none", "-fill", TILE_TEXT, "-font", "DejaVu-Sans",
                         "-pointsize", "13", "-annotate", "+8+20", "Kestrova test map",
                         "-annotate", "+8+36", f"zoom {zoom}", f"PNG8:{png}"]
                made = subprocess.run(argv, capture_output=True, text=True)
                if made.returncode != 0:
                    raise SetupError(f"ImageMagick could not draw a base map tile (the font "
                                     f"DejaVu-Sans is in fonts-dejavu-core): {made.stderr.strip()}")
                pictures[zoom, ground] = png.read_bytes()
    rows = []
    for zoom in BASE_MAP_ZOOMS:
        first_column, first_row = tile_of(north, west, zoom)
        last_column, last_row = tile_of(south, east, zoom)
        for column in range(first_column - BASE_MAP_MARGIN, last_column + BASE_MAP_MARGIN + 1):
            for row in range(first_row - BASE_MAP_MARGIN, last_row + BASE_MAP_MARGIN + 1):
                rows.append((zoom, column, 2 ** zoom - 1 - row,
                             pictures[zoom, (column + row) % len(TILE_GROUNDS)]))
    path.unlink(missing_ok=True)
    db = sqlite3.connect(str(path))
    try:
        db.execute("CREATE TABLE metadata (name text, value text)")
        db.execute("CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                   "tile_row integer, tile_data blob)")
        db.execute("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)")
        db.executemany("INSERT INTO metadata VALUES (?, ?)", [
            ("name", "Kestrova e2e test map"), ("format", "png"), ("type", "baselayer"),
            ("version", "1"), ("minzoom", str(min(BASE_MAP_ZOOMS))),
            ("maxzoom", str(max(BASE_MAP_ZOOMS))), ("bounds", f"{west},{south},{east},{north}"),
            ("attribution", BASE_MAP_ATTRIBUTION)])
        db.executemany("INSERT INTO tiles VALUES (?, ?, ?, ?)", rows)
        db.commit()
    finally:
        db.close()
    log(f"base map {path.name}: {len(rows)} tiles at zooms {min(BASE_MAP_ZOOMS)} to "
        f"{max(BASE_MAP_ZOOMS)}, attribution \"{BASE_MAP_ATTRIBUTION}\"")


def seed_base_map(home, path):
    """The base map chosen in the user's settings file (MapSettings), which the window's map
    and the report both take."""
    settings = home / ".config" / "Tavrin-VQ" / "Kestrova.conf"
    settings.parent.mkdir(parents=True, exist_ok=True)
    # Quoted as the settings file quotes a text, so that a comma in the path keeps it one.
    quoted = str(path).replace("\\", "\\\\").replace('"', '\\"')
    settings.write_text(f'[map]\nbaseMap="{quoted}"\n')


def drive(window, monitor, screen, seconds, phase, window_shot=None, map_check=False):
    """Watches the window for `seconds` while blocks come in. Returns what was seen.
    window_shot names the screenshot of the window showing values (a few seconds in);
    map_check looks at the map pane once it has had points for a while."""
    seen = {"values": set(), "battery": set(), "lat": set(), "lon": set(), "lamp": Counter(),
            "alarm_red": 0, "alarm_black": 0}
    wide_node = monitor.value_node("Wideband")
    end = time.monotonic() + seconds
    next_shot = time.monotonic() + min(20, seconds / 3)
    values_shot = time.monotonic() + min(5, seconds / 3)
    map_at = time.monotonic() + min(15, seconds / 2)
    while time.monotonic() < end:
        # The text is read at once, the pixels only once the window has repainted, which a
        # busy machine may do late: a colour that does not fit yet is looked at again for
        # as long as the text stays the same (up to a bound against a hang).
        after = wide_node.name
        try:
            value = float(after)
        except ValueError:
            value = None
        give_up = time.monotonic() + 10
        while value is not None and value > 0:
            time.sleep(0.15)
            # The layout moves when the speed warning shows or hides: measure every time.
            x, y, w, h = window.extents(wide_node)
            rows = Screen.pixels(x, y, w, h)
            if wide_node.name != after:
                break  # a new value came meanwhile: this reading proves nothing
            red = count_colour(rows, is_red)
            # Colour against the limit: red from the limit on, black below it.
            above = value >= WIDEBAND_LIMIT
            if (red >= 20) if above else (red == 0):
                seen["alarm_red" if above else "alarm_black"] += 1
                break
            if time.monotonic() > give_up:
                raise CheckFailed(
                    f"{phase}: wideband {after} is "
                    + (f"at or above the limit {WIDEBAND_LIMIT} but not shown red"
                       if above else f"below the limit {WIDEBAND_LIMIT} but shown red")
                    + f" ({red} red pixels in {w}x{h}+{x}+{y})")
        seen["values"].add(after)
        seen["battery"].add(monitor.value("Battery"))
        seen["lat"].add(monitor.value("Latitude"))
        seen["lon"].add(monitor.value("Longitude"))
        seen["lamp"].update(monitor.lamp_colours(samples=3, gap=0.1))
        # The value has been seen drawn above: the window shows values now.
        if window_shot and time.monotonic() > values_shot and value is not None and value > 0:
            screen.window_shot(window_shot, "the monitoring window during the acquisition")
            window_shot = None
        if map_check and time.monotonic() > map_at:
            check_live_map(window, monitor, screen, phase)
            map_check = False
        if time.monotonic() > next_shot:
            screen.shot(f"{phase}-driving")
            next_shot = time.monotonic() + max(20, seconds / 3)
        time.sleep(0.3)
    if window_shot:
        raise CheckFailed(f"{phase}: the window showed no value to take {window_shot}.png")
    if map_check:
        raise CheckFailed(f"{phase}: the drive ended before the map pane was looked at")
    return seen


def check_live_map(window, monitor, screen, phase):
    """The map pane beside the values: every block with a fix is a point in its range's
    colour, the legend at the canvas's top right."""
    # The pane is docked in the window: a frame of its own among the window's children.
    panes = [c for c in (monitor.frame.getChildAtIndex(i) for i in range(monitor.frame.childCount))
             if c is not None and c.getRoleName() == "frame" and window.showing(c)]
    if not panes:
        raise CheckFailed(f"{phase}: the map pane is not shown beside the values")
    widget, canvas, details = map_parts(window, panes[0])
    check_map_canvas(f"{phase}: the map pane", window, canvas, base_map=True)
    # The pane with its title, controls and details line.
    screen.region_shot(f"{phase}-map", *window.extents(panes[0]))


def start_acquisition(window, monitor, screen, phase):
    """Start, Yes to the erase question; the erase's progress window must show above the
    monitoring window."""
    tr = window.tr
    progress = f"Kestrova - {tr('Please wait, memory erasing')}..."
    watch = ProgressWatch(screen, progress, f"{tr.language}-erase-progress",
                          "the memory erase's progress window")
    monitor.press("Start")
    question = tr("Please note that the memory will be deleted,\n continue?")
    answer_box(window, tr.qt("Yes"), question.split("\n")[0])
    # Erase (a couple of seconds), then the running state: Stop and Pause enabled.
    wait_for("the running state (Stop enabled, Start disabled)",
             lambda: monitor.button_enabled("Stop") and not monitor.button_enabled("Start"), 60)
    running = time.monotonic()
    check_above(f"{phase}: memory erase", watch.result(), progress, monitor.frame.name)
    screen.shot(f"{phase}-started")
    return running


def stop_acquisition(window, monitor, screen, phase):
    monitor.press("Stop")
    wait_for("the stopped state (Start enabled)", lambda: monitor.button_enabled("Start"), 30)
    time.sleep(1.0)
    screen.shot(f"{phase}-stopped")


# --------------------------------------------------------------------------------------------
# The pulled cable

# Blocks missing for longer than this while recording: the data is lost (the program's
# default, Timings' dataLostMs).
LOST_SECONDS = 5
# The tunnel is watched until this long before its instrument's cable is pulled.
UNPLUG_MARGIN = 1.5
# The least of the tunnel worth checking (a few blocks, the low battery among them).
SHORTEST_TUNNEL = 6.0


def template_pattern(text, field=r"(.+?)"):
    """A regular expression for a text of the window or the session log with its %1, %2, ...
    as groups of `field`. A character outside ASCII stands for one or two: the session log
    is in the system's encoding."""
    pattern = ""
    for part in re.split(r"(%\d)", text):
        if re.fullmatch(r"%\d", part):
            pattern += field
        else:
            pattern += "".join(re.escape(c) if ord(c) < 128 else r"[^\r\n]{1,2}" for c in part)
    return re.compile(pattern)


def strip_text(window, monitor, english):
    """The monitoring window's label that shows `english` (a text with %1) in the window's
    language, and its match; (None, None) when no label shows it."""
    pattern = template_pattern(monitor.tr(english))
    for node in window._all(lambda n: n.getRoleName() == "label", monitor.frame):
        m = pattern.fullmatch(node.name or "")
        if m:
            return node, m
    return None, None


def plug_in(out, link, sim):
    """Puts the simulator behind the path the program opens, in one step, as a converter is
    plugged into the same socket."""
    new_link = out / "q470.new"
    new_link.symlink_to(sim.device)
    os.replace(new_link, link)


def data_lost(window, monitor, screen, sim, latest):
    """The simulator's cable is pulled (--unplug-after, by `latest` on the monotonic clock)
    while it records: once no block has come for longer than the data may be missing, the
    strip says so on red, the recording clock stands still and the values are held, grey."""
    tr = window.tr
    text = tr("No data for %1 s")

    def lost():
        node, m = strip_text(window, monitor, "No data for %1 s")
        return (node, int(m.group(1))) if node is not None and int(m.group(1)) > LOST_SECONDS \
            else None
    node, seconds = wait_for(f'the strip to say "{text}" for more than {LOST_SECONDS} s after '
                             "the simulator's cable was pulled", lost,
                             max(0.0, latest - time.monotonic()) + LOST_SECONDS + 20, interval=0.5)
    if sim.proc.poll() is None:
        raise CheckFailed(f'the strip says "{node.name}", but the simulator is still running '
                          "(its cable is not pulled yet)")
    x, y, w, h = window.extents(node)
    red = count_colour(Screen.pixels(x, y, w, h), is_red)
    if red < w * h // 3:
        raise CheckFailed(f'the strip\'s "{node.name}" is not on red ({red} red pixels in '
                          f"{w}x{h}+{x}+{y})")
    # The recording's time stops at the last block, while the strip's count goes on.
    before = strip_text(window, monitor, "Recording %1")[1]
    time.sleep(1.5)
    after = strip_text(window, monitor, "Recording %1")[1]
    _, still = strip_text(window, monitor, "No data for %1 s")
    if before is None or after is None or before.group(0) != after.group(0):
        raise CheckFailed(f'the recording clock went on while no data came: '
                          f'"{before and before.group(0)}", 1.5 s later '
                          f'"{after and after.group(0)}"')
    if still is None or int(still.group(1)) <= seconds:
        raise CheckFailed(f'the strip stopped counting the time without data: "{node.name}", '
                          f'1.5 s later {still and still.group(0)!r}')
    # Held values are grey: neither red nor black, whatever the limit.
    wide = monitor.value_node("Wideband")
    x, y, w, h = window.extents(wide)
    rows = Screen.pixels(x, y, w, h)
    darkest = min(min(p) for row in rows for p in row)
    if count_colour(rows, is_red) > 0 or not 120 <= darkest <= 200:
        raise CheckFailed(f'the wideband value "{wide.name}" is not held grey while no data '
                          f"comes ({count_colour(rows, is_red)} red pixels, darkest {darkest})")
    shot = screen.shot("tunnel-data-lost")
    screen.window_shot(f"{tr.language}-data-lost", "the monitoring window while no data comes",
                       copy_of=shot)
    log(f'pulled cable: the strip says "{still.group(0)}" on red, the recording clock stands at '
        f'"{after.group(0)}", the wideband value {wide.name} is held grey')


def plugged_in_again(window, monitor, screen, sim):
    """A converter is back behind the path: the program opens it again and asks whether to
    go on recording; Yes, and the new instrument's blocks come in, the clock goes on."""
    tr = window.tr
    question = tr("The instrument is connected again. Go on recording?\n"
                  "Yes: the recording goes on, the memory is not erased.\n"
                  "No: the recording stops.")
    answer_box(window, tr.qt("Yes"), question.split("\n")[0], timeout=30,
               shot=(f"{tr.language}-reconnected", "the question whether to go on recording"))
    clock = wait_for("the strip's recording clock", lambda: strip_text(
        window, monitor, "Recording %1")[1].group(0), 10)

    def arriving():
        sent = {f"{wideband(b):.2f}" for b in sim.blocks() if wideband(b) is not None}
        shown = monitor.value("Wideband")
        node, _ = strip_text(window, monitor, "Last block %1 s ago")
        return len(sent) >= 3 and shown in sent and node is not None and strip_text(
            window, monitor, "Recording %1")[1].group(0) != clock
    wait_for(f'three blocks of the instrument plugged in again, one of its values shown, the '
             f'strip saying "{tr("Last block %1 s ago")}" and the recording clock going on '
             f'from "{clock}"', arriving, 30, interval=0.5)
    screen.shot("tunnel-resumed")
    log(f"plugged in again: recording goes on (wideband {monitor.value('Wideband')}, "
        f"{len(sim.blocks())} blocks of the new instrument so far)")


def log_lines(path):
    """A session log's lines; the texts the program writes in the system's encoding."""
    return [line.rstrip("\r") for line in
            path.read_bytes().decode("utf-8", errors="replace").split("\n")]


def converter_gone_logged(tr, data_folder):
    """The program has noticed that the converter went: a session log says so."""
    text = tr("The converter is gone: no data since %1.")
    gone = template_pattern(text, r"(\d\d:\d\d:\d\d)")
    wait_for(f'a session log to say "{text}": the program did not take the hung-up '
             "pseudo-terminal for a converter that went (the simulator has exited, and the "
             "data stopped more than 5 s ago)",
             lambda: any(gone.fullmatch(line) for path in session_logs(data_folder)
                         for line in log_lines(path)), 10, interval=0.5)


def check_reconnection_logged(tr, before, after, data_folder):
    """One session log holds the recording across the pulled cable: the first instrument's
    blocks, the line saying the converter is gone, the one saying it is back (the gap from the
    same time), then the blocks of the instrument plugged in again."""
    gone_text = tr("The converter is gone: no data since %1.")
    back_text = tr("The converter is back: no data from %1 to %2.")
    gone = template_pattern(gone_text, r"(\d\d:\d\d:\d\d)")
    back = template_pattern(back_text, r"(\d\d:\d\d:\d\d)")
    found = []
    for path in session_logs(data_folder):
        lines = log_lines(path)
        gone_at = [i for i, line in enumerate(lines) if gone.fullmatch(line)]
        back_at = [i for i, line in enumerate(lines) if back.fullmatch(line)]
        if gone_at or back_at:
            found.append((path, lines, gone_at, back_at))
    if len(found) != 1 or len(found[0][2]) != 1 or len(found[0][3]) != 1:
        raise CheckFailed(f'the session logs should hold one "{gone_text}" line and then one '
                          f'"{back_text}" line, found ' + (", ".join(
                              f"{p.name}: lines {g} and {b}" for p, _, g, b in found) or "none"))
    path, lines, (gone_at,), (back_at,) = found[0]
    since = gone.fullmatch(lines[gone_at]).group(1)
    gap = back.fullmatch(lines[back_at])
    if back_at < gone_at or gap.group(1) != since:
        raise CheckFailed(f'{path.name}: "{lines[gone_at]}" (line {gone_at + 1}) and '
                          f'"{lines[back_at]}" (line {back_at + 1}) do not tell one gap')
    index = {line: i for i, line in enumerate(lines)}
    first = [index[b.replace("\r\n", ";")] for b in before.blocks()
             if b.replace("\r\n", ";") in index]
    second = [index[b.replace("\r\n", ";")] for b in after.blocks()
              if b.replace("\r\n", ";") in index]
    if not first or not second or max(first) > gone_at or min(second) < back_at:
        raise CheckFailed(f"{path.name}: expected the first instrument's blocks before line "
                          f"{gone_at + 1} and the second's after line {back_at + 1}; they are "
                          f"at lines {first[:1]}..{first[-1:]} and {second[:1]}..{second[-1:]}")
    log(f'{path.name}: {len(first)} blocks, "{lines[gone_at]}", "{lines[back_at]}", then '
        f"{len(second)} blocks of the instrument plugged in again")


def main_phase(args, window, screen):
    monitor = Monitor(window)
    monitor.locate()
    # The window connects by itself at start-up; press Connect only if it did not.
    try:
        wait_for('the connection ("Disconnect" shown)', lambda: monitor.button("Disconnect"), 15)
    except CheckFailed:
        if monitor.button("Connect") is None:
            raise
        monitor.press("Connect")
        wait_for('the connection ("Disconnect" shown)', lambda: monitor.button("Disconnect"), 30)
    title = monitor.frame.name or ""
    if "EZ-4K-72" not in title:
        raise CheckFailed(f'the window title "{title}" does not name the probe EZ-4K-72')
    screen.shot("connected")

    running = start_acquisition(window, monitor, screen, "drive")
    seen = drive(window, monitor, screen, args.duration, "drive",
                 window_shot=f"{window.tr.language}-monitor", map_check=True)
    stop_acquisition(window, monitor, screen, "drive")
    return monitor, seen, running


def check_drive_display(sim, seen):
    blocks = sim.blocks()
    sent = {f"{wideband(b):.2f}" for b in blocks if wideband(b) is not None}
    shown = {v for v in seen["values"] if v not in ("", "0.000")}
    if not shown:
        raise CheckFailed("drive: the wideband value never changed from its start text")
    strange = shown - sent
    if strange:
        raise CheckFailed(f"drive: wideband values shown that were never sent: {sorted(strange)}")
    if seen["alarm_red"] == 0 or seen["alarm_black"] == 0:
        raise CheckFailed(f"drive: the wideband value did not cross the limit both ways on "
                          f"screen (red {seen['alarm_red']}, black {seen['alarm_black']} "
                          "readings)")
    volts = {battery(b) for b in blocks}
    if not (seen["battery"] & volts):
        raise CheckFailed(f"drive: the battery showed {sorted(seen['battery'])}, "
                          f"the instrument sent {sorted(volts)[:5]}")
    # Positions as the window shows them: degrees, "° ", minutes, hemisphere.
    lat_sent = set()
    for b in blocks:
        m = re.search(r"\$GPRMC,[^,]*,A,(\d\d)(\d\d\.\d+),([NS]),", b)
        if m:
            lat_sent.add(f"{m.group(1)}\u00b0 {m.group(2)} {m.group(3)}")
    shown_lat = seen["lat"] - {"0.0000"}
    if not shown_lat or not shown_lat <= lat_sent:
        raise CheckFailed(f"drive: latitudes shown {sorted(shown_lat)[:3]} are not the "
                          f"instrument's, e.g. {sorted(lat_sent)[:3]}")
    # The lamp's one-second tick and the blocks are not in step, so a tick now and then
    # finds no new fix and shows red: only green is required here.
    if seen["lamp"]["green"] == 0:
        raise CheckFailed(f"drive: the GPS lamp showed {dict(seen['lamp'])} with valid fixes "
                          "(expected green blinking)")
    log(f"drive: window showed {len(shown)} wideband values, alarm red {seen['alarm_red']} / "
        f"black {seen['alarm_black']} times, battery {sorted(seen['battery'] & volts)}, "
        f"{len(shown_lat)} latitudes, lamp samples {dict(seen['lamp'])}")


def drive_session_log(sim, data_folder):
    """The session log that holds the drive (the one with the most of its blocks) and the
    positions of the blocks that are its lines."""
    blocks = sim.blocks()
    entries = {b.replace("\r\n", ";") for b in blocks}
    logs = session_logs(data_folder)
    drive_log = max(logs, key=lambda p: sum(1 for line in p.read_bytes().decode("latin-1")
                                              .splitlines() if line.rstrip("\r") in entries))
    # A block still on its way when Stop asked for the measurement is logged inside the
    # answer, in the next log: the session log's export has the blocks that are its lines.
    drive_lines = {line.rstrip("\r")
                   for line in drive_log.read_bytes().decode("latin-1").splitlines()}
    logged_route = [p for p in (rmc_position(b) for b in blocks
                                if b.replace("\r\n", ";") in drive_lines) if p is not None]
    return drive_log, logged_route


def export_phase(window, monitor, screen, sim, data_folder, out):
    """The exports in English, all but the last: the session log to every format, the memory
    download to KML."""
    route = [p for p in (rmc_position(b) for b in sim.blocks()) if p is not None]
    drive_log, logged_route = drive_session_log(sim, data_folder)
    log(f"export: the drive's session log is {drive_log.name}")
    exports = out / "exports"
    exports.mkdir(exist_ok=True)

    export(window, monitor, screen, "Upload from PC", "KML", exports / "session.kml",
           open_path=drive_log)
    check_kml_file("session log KML", exports / "session.kml", logged_route)
    export(window, monitor, screen, "Upload from PC", "GPX", exports / "session.gpx",
           open_path=drive_log)
    check_gpx_files("session log GPX", exports, "session", logged_route)
    export(window, monitor, screen, "Upload from PC", "GeoJSON", exports / "session.geojson",
           open_path=drive_log)
    export(window, monitor, screen, "Upload from PC", "CSV", exports / "session.csv",
           open_path=drive_log)
    check_plain_data("session log GeoJSON and CSV", exports / "session.geojson",
                     exports / "session.csv", len(logged_route))
    export(window, monitor, screen, "Upload from PC", "Report", exports / "session.html",
           open_path=drive_log)
    check_report("session log report", exports / "session.html", out / "shots")

    export(window, monitor, screen, "Download from Q470", "KML", exports / "memory.kml",
           shots="en")
    dump = data_folder / "Q470Data.bin"
    if not dump.exists() or dump.stat().st_size < 1024:
        raise CheckFailed(f"memory download: {dump} is missing or shorter than its header")
    check_kml_file("memory download KML", exports / "memory.kml", route)


def survey_phase(window, monitor, screen, sim, data_folder):
    """View > Open survey… with the drive's session log: the survey window shows a row of
    statistics per band and the points on its map; a click in the level chart chooses a
    point, whose time and position the map's details line then gives. Closed afterwards."""
    tr = window.tr
    lang = tr.language
    drive_log, _ = drive_session_log(sim, data_folder)
    # Each logged fix: its position and its time as the details line gives it (UTC).
    lines = {line.rstrip("\r")
             for line in drive_log.read_bytes().decode("latin-1").splitlines()}
    fixes = []
    for block in sim.blocks():
        m = re.search(r"\$GPRMC,(\d\d)(\d\d)(\d\d)[^,]*,A,(?:[^,]*,){6}(\d\d)(\d\d)(\d\d),",
                      block)
        if m and block.replace("\r\n", ";") in lines:
            fixes.append((rmc_position(block), f"20{m.group(6)}-{m.group(5)}-{m.group(4)} "
                                               f"{m.group(1)}:{m.group(2)}:{m.group(3)}"))
    monitor.menu("View", "Open survey…")
    use_file_dialog(window, "Open survey", drive_log, tr.qt("Open"))
    title = tr("Survey – %1", "SurveyWindow").replace("%1", drive_log.name)
    survey = showing_window(window, f'the survey window "{title}"', lambda t: t.name == title)
    screen.shot("survey-opened")

    # A column of figures per band, headed by the band's name.
    def band_columns():
        tables = window._all(lambda n: n.getRoleName() == "table", survey)
        if not tables:
            return None
        table = tables[0].queryTable()
        figures = [[table.getAccessibleAt(row, column).name for row in range(table.nRows)]
                   for column in range(table.nColumns)]
        return [table.getColumnHeader(column).name for column in range(table.nColumns)], figures
    bands, figures = wait_for("the survey's statistics table", band_columns, 10)
    if bands != BAND_NAMES or not all(all(figures_of) for figures_of in figures):
        raise CheckFailed(f"survey window: the statistics table has the columns {bands} with "
                          f"the figures {figures}, expected one per band of the probe, "
                          f"{BAND_NAMES}, each filled")
    log(f"survey window: statistics for {len(bands)} bands ({', '.join(bands)}), "
        f"{len(figures[0])} figures each")

    widget, canvas, details = map_parts(window, survey)
    check_map_canvas("survey window: the map", window, canvas)

    # The chart is the unnamed panel that stands alone in the window's splitters (the map's
    # canvas sits inside the map).
    charts = [c for pane in window._all(lambda n: n.getRoleName() == "split pane", survey)
              for c in (pane.getChildAtIndex(i) for i in range(pane.childCount))
              if c.getRoleName() == "filler" and c.childCount == 0 and window.showing(c)]
    if len(charts) != 1:
        raise CheckFailed(f"survey window: expected one level chart beside the map, found "
                          f"{len(charts)}")
    # A point's details: its time in UTC (ISO or "... UTC"), its position in decimal degrees.
    point_details = re.compile(r"(\d{4}-\d\d-\d\d)[T ](\d\d:\d\d:\d\d)(?:Z| UTC).*?"
                               r"(-?\d+\.\d+), (-?\d+\.\d+)")
    if point_details.search(details.name or ""):
        raise CheckFailed(f'survey window: a point is chosen before any click: "{details.name}"')
    x, y, w, h = window.extents(charts[0])
    log(f"survey window: click the middle of the level chart ({x + w // 2}, {y + h // 2})")
    click_at(x + w // 2, y + h // 2)
    text = wait_for("the map's details line to give the chosen point's time and position",
                    lambda: (lambda t: t if point_details.search(t) else None)(details.name or ""),
                    10)
    # The point is one of the drive's fixes, at its time.
    m = point_details.search(text)
    when = f"{m.group(1)} {m.group(2)}"
    chosen = (float(m.group(3)), float(m.group(4)))
    near = POSITION_TOLERANCE + 0.6e-6  # six decimal places
    if not any(abs(chosen[0] - p[0]) <= near and abs(chosen[1] - p[1]) <= near and when == t
               for p, t in fixes):
        raise CheckFailed(f"survey window: the chosen point, {when} UTC at {chosen}, is not one "
                          f"of the drive's fixes (e.g. {fixes[len(fixes) // 2]})")
    log(f'survey window: the chosen point is one of the drive\'s fixes: "{text}"')
    shot = screen.shot("survey-point-chosen")
    screen.window_shot(f"{lang}-survey", "the survey window with a point chosen", copy_of=shot)

    ids = [wid for wid, t in x_windows() if t == title]
    if not ids:
        raise CheckFailed(f'the survey window "{title}" is not on the display')
    close_x_window(ids[0])
    wait_for("the survey window to close", lambda: not any(
        t is not None and t.name == title and window.showing(t) for t in window.top_windows()),
        10)


def second_language_export(window, monitor, screen, sim, out):
    """The last export, the memory download to GPX, in the second language."""
    route = [p for p in (rmc_position(b) for b in sim.blocks()) if p is not None]
    exports = out / "exports"
    export(window, monitor, screen, "Download from Q470", "GPX", exports / "memory.gpx",
           shots=window.tr.language)
    check_gpx_files("memory download GPX", exports, "memory", route)
    screen.shot("exports-done")


def switch_language(window, monitor, screen, language):
    """Preferences > Language > the language, then the window's captions change and the
    readings it shows stay."""
    readings = ("Wideband", "Latitude", "Longitude")
    before = [monitor.value(caption) for caption in readings]
    monitor.menu("Preferences", "Language", LANGUAGES[language])
    window.tr.load(language)
    wait_for(f'the monitoring window in {LANGUAGES[language]} ("{monitor.tr("Export data")}" '
             f'and "{monitor.tr("Wideband")}")',
             lambda: monitor.button("Export data") is not None
             and monitor.w.find("panel", monitor.tr("Wideband"), monitor.frame) is not None, 10)
    screen.shot(f"language-{language}")
    after = [monitor.value(caption) for caption in readings]
    if after != before:
        raise CheckFailed(f"switching to {LANGUAGES[language]} changed the readings shown "
                          f"({', '.join(readings)}) from {before} to {after}")
    log(f"language: {LANGUAGES[language]}, readings shown kept ({', '.join(before)})")


def showing_window(window, what, test, timeout=20):
    return wait_for(what, lambda: next((t for t in window.top_windows() if t is not None
                                        and window.showing(t) and test(t)), None), timeout)


def window_tour(window, monitor, screen):
    """Opens, screenshots and closes the settings dialogs, About and the Info boxes, in the
    window's current language."""
    tr = window.tr
    lang = tr.language
    # Each dialog is known by a caption of its own.
    for menu_item, role, caption, name in (
            ("Limits", "label", tr("Wideband", "LimitsDialog"), "limits"),
            ("Sample distance", "radio button", tr("User defined", "DialogSampleDistance"),
             "sample-distance")):
        monitor.menu("Settings", menu_item)
        dialog = showing_window(window, f'the {menu_item} dialog (with "{caption}")',
                                lambda t: t.getRoleName() == "dialog"
                                and window.find(role, caption, t) is not None)
        screen.window_shot(f"{lang}-{name}", f"the {menu_item} dialog")
        # The toolkit's own button, in the toolkit's translation.
        window.press_button(tr.qt("Cancel"), dialog)
        wait_for(f"the {menu_item} dialog to close", lambda: not window.showing(dialog), 10)

    monitor.menu("?", "About")
    title_start = f"{tr('About', 'frmAbout')} - Kestrova"
    about = showing_window(window, f'the About window "{title_start}..."',
                           lambda t: (t.name or "").startswith(title_start))
    screen.window_shot(f"{lang}-about", "the About window")
    ids = [wid for wid, title in x_windows() if title == about.name]
    if not ids:
        raise CheckFailed(f'the About window "{about.name}" is not on the display')
    close_x_window(ids[0])
    wait_for("the About window to close", lambda: not window.showing(about), 10)

    # The boxes' texts: their fixed parts, the same in both languages.
    for menu_item, text_part, name in (("Release", "FW: ", "release"),
                                       ("Serial number", "S/N: ", "serial-number"),
                                       ("Probe calibration date", "Calibration date: ",
                                        "calibration-date")):
        monitor.menu("?", "Info", menu_item)
        answer_box(window, tr.qt("OK"), text_part, shot=(f"{lang}-{name}", f"the {menu_item} box"))


def run(args):
    build = Path(args.build).resolve()
    for binary in ("bin/kestrova", "bin/q470-sim"):
        if not (build / binary).exists():
            raise SetupError(f"{build / binary} is missing: build the targets kestrova and "
                             "q470-sim first (or give --build)")
    for tool in ("Xvfb", "import", "xprop", "xwininfo", "gpsbabel", "ogrinfo"):
        if shutil.which(tool) is None:
            raise SetupError(f"{tool} is not installed (see tests/e2e/README.md)")

    out = Path(args.out).resolve() if args.out else Path(
        tempfile.mkdtemp(prefix=time.strftime("kestrova-e2e-%Y%m%d-%H%M%S-")))
    out.mkdir(parents=True, exist_ok=True)
    (out / "logs").mkdir(exist_ok=True)
    (out / "shots").mkdir(exist_ok=True)
    (out / "windows").mkdir(exist_ok=True)
    home = out / "home"
    work = out / "work"
    home.mkdir(exist_ok=True)
    work.mkdir(exist_ok=True)
    data_folder = home / "Documents" / "Tavrinlab" / "Kestrova"
    log(f"output folder {out} (screenshots in shots/, each window in each language in "
        "windows/, program and simulator output in logs/)")

    os.environ["HOME"] = str(home)
    # The user's settings file (the base map's choice) is in the configuration folder.
    os.environ["XDG_CONFIG_HOME"] = str(home / ".config")
    os.environ["XDG_CACHE_HOME"] = str(home / ".cache")
    os.environ.pop("QT_QPA_PLATFORM", None)
    os.environ.pop("QT_QPA_PLATFORMTHEME", None)
    os.environ["XDG_RUNTIME_DIR"] = str(out / "runtime")
    (out / "runtime").mkdir(mode=0o700, exist_ok=True)

    procs = Processes(out / "logs")
    screen = Screen(out / "shots", out / "windows")
    kestrova = None
    try:
        display = start_display(procs)
        log(f"virtual display {display}")
        bus_address = start_accessibility_bus(procs)
        seed_settings(data_folder)
        base_map = out / "basemap.mbtiles"
        make_base_map(base_map)
        seed_base_map(home, base_map)

        common = [f"--period={args.period}", "--gps-start=now", "--clock-offset=0"]
        plugged = time.monotonic()
        sim = Simulator(procs, build, out, "sim-drive", common)
        # The program opens the instrument by this path; the end of the drive swaps the
        # instrument behind it, twice.
        link = out / "q470"
        link.symlink_to(sim.device)

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        kestrova = procs.start("kestrova", [str(build / "bin" / "kestrova"), "--port", str(link)],
                               env=env, cwd=work)
        window = Window(bus_address)
        window.screen = screen
        window.find_application()
        log("Kestrova is on the accessibility bus")

        monitor, seen, running = main_phase(args, window, screen)
        # How long it took from plugging the instrument in to recording (the program's start
        # included): the tunnel's instrument is unplugged after that and more.
        setup = running - plugged
        check_blocks_logged("drive", sim, data_folder)
        check_drive_display(sim, seen)
        # The last valid fix, which the tunnel must keep showing.
        last_lat, last_lon = monitor.value("Latitude"), monitor.value("Longitude")
        window_tour(window, monitor, screen)

        if args.skip_export:
            log("export: skipped (--skip-export)")
        else:
            export_phase(window, monitor, screen, sim, data_folder, out)
        survey_phase(window, monitor, screen, sim, data_folder)

        # From here on in Italian, as a user switches: the windows again, the last export and
        # the tunnel.
        switch_language(window, monitor, screen, "it")
        window_tour(window, monitor, screen)
        survey_phase(window, monitor, screen, sim, data_folder)
        if not args.skip_export:
            second_language_export(window, monitor, screen, sim, out)

        check_commands("drive", sim, CONNECT_AT_START_UP + START_AND_STOP
                       + ([] if args.skip_export else ["#BM?MBR*", "#BM?MBR*"]))

        # The tunnel at the end of the drive: a second instrument behind the same path, whose
        # cable is pulled while it records (--unplug-after, counted from its power-on). How
        # long connecting and starting take depends on the machine: it is unplugged half as
        # late again as the first instrument took to record, after the tunnel's seconds, and
        # the tunnel is watched until just before then.
        monitor.press("Disconnect")
        wait_for('"Connect" after Disconnect', lambda: monitor.button("Connect"), 20)
        procs.stop(sim.proc)
        unplug_after = math.ceil(1.5 * setup + args.tunnel)
        plugged = time.monotonic()
        tunnel = Simulator(procs, build, out, "sim-tunnel",
                           common + ["--void-fixes", "--low-battery", "--seed=471",
                                     f"--unplug-after={unplug_after}"])
        earliest, latest = plugged + unplug_after, time.monotonic() + unplug_after
        plug_in(out, link, tunnel)
        monitor.press("Connect")
        wait_for('the new connection ("Disconnect" shown)',
                 lambda: monitor.button("Disconnect") and monitor.button_enabled("Start"), 30)
        start_acquisition(window, monitor, screen, "tunnel")
        seconds = earliest - UNPLUG_MARGIN - time.monotonic()
        if seconds < SHORTEST_TUNNEL:
            raise CheckFailed(f"tunnel: connecting and starting left {seconds:.1f} s before the "
                              f"instrument's cable is pulled, {unplug_after} s after its power-on "
                              f"(the first connection took {setup:.1f} s to record)")
        log(f"tunnel: {seconds:.0f} s until just before the instrument's cable is pulled")
        tseen = drive(window, monitor, screen, seconds, "tunnel",
                      window_shot=f"{window.tr.language}-monitor")
        if tseen["lat"] != {last_lat} or tseen["lon"] != {last_lon}:
            raise CheckFailed(f"tunnel: the position changed without a valid fix: "
                              f"{sorted(tseen['lat'])} {sorted(tseen['lon'])}, last fix "
                              f"{last_lat} {last_lon}")
        low = window.tr("Low Batt")
        if not any(low in b for b in tseen["battery"]):
            raise CheckFailed(f"tunnel: the battery never read {low}: "
                              f"{sorted(tseen['battery'])}")
        # A void fix still counts as a fix sentence until it is evaluated, and the alarm tone
        # lets the lamp's tick run in between: green now and then, red mostly.
        lamp = tseen["lamp"]
        if lamp["red"] == 0 or lamp["green"] >= lamp["red"]:
            raise CheckFailed(f"tunnel: the GPS lamp showed {dict(lamp)} with void fixes "
                              "(expected mostly red blinking)")
        log(f"tunnel: position kept at {last_lat} / {last_lon}, battery "
            f"{sorted(tseen['battery'])}, lamp samples {dict(tseen['lamp'])}")

        # The pulled cable, then a converter in the same socket again: a third instrument
        # (the car out of the tunnel) behind the same path; the recording goes on.
        data_lost(window, monitor, screen, tunnel, latest)
        converter_gone_logged(window.tr, data_folder)
        # The instrument heard nothing after the stream began: its cable went first.
        check_commands("tunnel", tunnel, CONNECT_BY_BUTTON + START_AND_STOP[:-1])
        back = Simulator(procs, build, out, "sim-back", common + ["--seed=472"])
        plug_in(out, link, back)
        plugged_in_again(window, monitor, screen, back)
        stop_acquisition(window, monitor, screen, "tunnel")
        check_blocks_logged("tunnel", tunnel, data_folder, cut_off=1)
        check_blocks_logged("plugged in again", back, data_folder)
        check_reconnection_logged(window.tr, tunnel, back, data_folder)

        switch_language(window, monitor, screen, "en")
        monitor.press("Exit")
        answer_box(window, "Yes", "will be closed", ends_program=True)
        try:
            status = kestrova.wait(30)
        except subprocess.TimeoutExpired:
            raise CheckFailed("Kestrova did not end within 30 s of Exit and Yes")
        if status != 0:
            raise CheckFailed(f"Kestrova ended with status {status} after Exit")
        log("Kestrova ended with status 0")
        # Plugged in again, the instrument is told to go on logging (no erase); closing after
        # Stop sends nothing more.
        check_commands("plugged in again", back, START_AND_STOP[-2:])
        log(f"PASSED. Output in {out}")
        return 0
    except (CheckFailed, Exception) as e:
        try:
            screen.shot("failure")
        except Exception:
            pass
        if isinstance(e, CheckFailed):
            log(f"FAILED: {e}")
        else:
            import traceback
            traceback.print_exc()
            log(f"FAILED: unexpected error in the script: {e!r}")
        log(f"output (screenshots, logs) in {out}")
        return 1
    finally:
        procs.stop_all()


def parse_args(argv):
    p = argparse.ArgumentParser(description="End-to-end survey run through the window.")
    p.add_argument("--build", default=str(REPO / "build"),
                   help="build folder holding bin/kestrova and bin/q470-sim (default: %(default)s)")
    p.add_argument("--duration", type=float, default=120.0,
                   help="seconds of the main drive (default: 120)")
    p.add_argument("--short", action="store_true",
                   help="a short run for CI: 30 s drive, 10 s tunnel")
    p.add_argument("--tunnel", type=float, default=15.0,
                   help="seconds of the void-fix, low-battery stretch (default: 15)")
    p.add_argument("--period", type=int, default=1000,
                   help="the instrument's block period in ms (default: 1000)")
    p.add_argument("--out", help="output folder (default: a new kestrova-e2e-* folder in the "
                                 "temporary directory)")
    p.add_argument("--skip-export", action="store_true", help="leave out the export steps")
    args = p.parse_args(argv)
    if args.short:
        args.duration = min(args.duration, 30.0)
        args.tunnel = min(args.tunnel, 10.0)
    return args


def main():
    args = parse_args(sys.argv[1:])
    if os.environ.get(INNER_MARK) != "1":
        # A private session bus for the run: the accessibility bus launcher registers there
        # and everything on it ends with the run.
        if shutil.which("dbus-run-session") is None:
            print("survey_run: dbus-run-session is missing (Debian package dbus)", file=sys.stderr)
            return 2
        env = dict(os.environ, **{INNER_MARK: "1"})
        inner = subprocess.Popen(["dbus-run-session", "--", sys.executable, __file__]
                                 + sys.argv[1:], env=env, start_new_session=True)
        # A stop request goes to the inner run, which stops what it started; the session bus
        # ends with it.
        def forward(signum, frame):
            for entry in Path("/proc").iterdir():
                try:
                    if not entry.name.isdigit():
                        continue
                    ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
                    if ppid == inner.pid and b"survey_run" in (entry / "cmdline").read_bytes():
                        os.kill(int(entry.name), signum)
                except (OSError, ValueError, IndexError):
                    pass
        signal.signal(signal.SIGTERM, forward)
        signal.signal(signal.SIGINT, forward)
        return inner.wait()

    def interrupted(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    signal.signal(signal.SIGTERM, interrupted)
    try:
        return run(args)
    except SetupError as e:
        log(f"SET-UP PROBLEM: {e}")
        return 2
    except KeyboardInterrupt as e:
        log(f"interrupted ({e}); processes stopped")
        return 130


if __name__ == "__main__":
    sys.exit(main())
