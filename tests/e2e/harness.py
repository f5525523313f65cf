"""The end-to-end harness: the real ZeltoVNCManager.exe under Wine on a
private Xvfb display, driven only from outside.

- One throw-away Wine prefix serves the whole run (made by `setup_prefix`,
  removed by `remove_prefix`). Each journey re-points the prefix's shell
  folders (roaming application data, pictures) to a folder of its own, so
  the program finds the journey's config.ini where every user's copy looks:
  %APPDATA%\\ZeltoVNCManager\\config.ini.
- Input goes through the X server (xdotool), at points computed from window
  rectangles and the program's documented layout at 96 DPI.
- State is read from outside: the window tree through probe.exe, the
  configuration file, the contract viewer's log, screenshots of the display.

Every process a journey starts is stopped by its pid at the end, then the
prefix's Wine server (whose processes include the viewers the program
started); every wait has a limit.
"""
import contextlib
import hashlib
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import threading
import time
from dataclasses import dataclass

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from loopback import can_connect, free_display, free_port, stop_process, wait_for  # noqa: E402

WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
SCREEN = (1600, 1000)

# The program's layout at 96 DPI (app/uMainForm.cpp, dashboard/DashboardView.cpp,
# dashboard/CardLayout.cpp, ui/TitleBarLayout.cpp).
TITLE_BAR_HEIGHT = 38
CAPTION_BUTTON_WIDTH = 46
MENU_BUTTON = (8, 3, 40, 34)          # left, top, right, bottom in the main window's client area
DASHBOARD_HEADER = 49                  # the "Sessions" heading above the tiles
DASHBOARD_SIDE = 25                    # the flow's left and right margins
ITEM_SIZE = (292, 186)                 # a card's frame; the tile (286 x 180) with its 3-pixel margins
CARD_PANEL = 3                         # the card's panel inside its frame
CARD_NAME = (55, 8, 176, 56)           # in the panel: x, y, width, height
CARD_STATUS = (0, 0, 32, 32)
TAB_HEIGHT = 32                        # the page control's tab strip


def log(*parts):
    print(*parts, flush=True)


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def wait_until(predicate, seconds, step=0.25):
    """wait_for, at the pace of a probe run (a Wine process each)."""
    return wait_for(predicate, seconds, step)


# ---- the prefix ----------------------------------------------------------------

def prefix_env(prefix, display=None):
    env = dict(os.environ, WINEPREFIX=str(prefix), **WINE_ENV)
    if display is not None:
        env["DISPLAY"] = display
    return env


def setup_prefix(prefix):
    """A fresh prefix: unmanaged X11 windows (no 2-second wait at every window
    destruction without a window manager), 96 DPI."""
    prefix = pathlib.Path(prefix)
    remove_prefix(prefix)
    prefix.mkdir(parents=True)
    env = prefix_env(prefix)
    env.pop("DISPLAY", None)
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run(["wineserver", "-w"], env=env, timeout=300)
    reg = prefix / "e2e-setup.reg"
    reg.write_text("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n\"Managed\"=\"N\"\r\n\r\n"
                   "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"LogPixels\"=dword:00000060\r\n\r\n",
                   encoding="ascii")
    subprocess.run(["wine", "regedit", "/S", windows_path(reg)], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    (prefix / ".e2e-ready").touch()


def remove_prefix(prefix):
    prefix = pathlib.Path(prefix)
    if not prefix.exists():
        return
    env = prefix_env(prefix)
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    shutil.rmtree(prefix, ignore_errors=True)


# ---- what the probe sees ------------------------------------------------------------

@dataclass
class Window:
    hwnd: str
    parent: str
    root: str
    owner: str
    pid: int
    tid: int
    cls: str
    text: str
    rect: tuple
    client: tuple
    visible: bool
    enabled: bool
    style: int
    focus: bool
    foreground: bool
    buttons: int = 0
    button_size: tuple = (0, 0)
    checked: bool = False

    @staticmethod
    def from_json(item):
        return Window(item["hwnd"], item["parent"], item["root"], item["owner"], item["pid"], item["tid"],
                      item["class"], item["text"], tuple(item["rect"]), tuple(item["client"]), item["visible"],
                      item["enabled"], int(item["style"], 16), item["focus"], item["foreground"],
                      item.get("buttons", 0), tuple(item.get("button_size", (0, 0))), item.get("checked", False))

    @property
    def width(self):
        return self.rect[2] - self.rect[0]

    @property
    def height(self):
        return self.rect[3] - self.rect[1]

    def __str__(self):
        return (f"{self.hwnd} {self.cls!r} {self.text!r} rect={self.rect} parent={self.parent} root={self.root} "
                f"pid={self.pid} {'visible' if self.visible else 'hidden'}{' focus' if self.focus else ''}")


class Tree(list):
    """One probe of every window, in EnumWindows / EnumChildWindows order."""

    def find(self, cls=None, text=None, root=None, parent=None, visible=True):
        return [w for w in self
                if (cls is None or w.cls == cls) and (text is None or w.text == text)
                and (root is None or w.root == root) and (parent is None or w.parent == parent)
                and (visible is None or w.visible == visible)]

    def one(self, **criteria):
        found = self.find(**criteria)
        return found[0] if len(found) == 1 else None

    def by_handle(self, hwnd):
        return next((w for w in self if w.hwnd == hwnd), None)

    def ancestors(self, window):
        """The chain of parents up to the top-level window."""
        chain = []
        while window and window.parent != "0":
            window = self.by_handle(window.parent)
            if window:
                chain.append(window)
        return chain

    def dump(self):
        return "\n".join(str(w) for w in self if w.visible)


# ---- a journey ----------------------------------------------------------------------

class JourneyFailed(AssertionError):
    pass


class Journey:
    """One user journey: a folder, a display, the prefix's shell folders
    pointing into the folder, the program in bin/ beside the viewer chosen."""

    def __init__(self, name, paths):
        self.name = name
        self.paths = paths
        self.folder = pathlib.Path(paths.work) / name
        self.appdata = self.folder / "AppData" / "Roaming"
        self.pictures = self.folder / "Pictures"
        self.bin = self.folder / "bin"
        self.shots = self.folder / "screenshots"
        self.config = self.appdata / "ZeltoVNCManager" / "config.ini"
        self.contract_log = self.folder / "contract.log"
        self.processes = []
        self.display = None
        self.xvfb = None
        self.shot_count = 0

    # -- set-up and clean-up --

    def __enter__(self):
        if self.folder.exists():
            shutil.rmtree(self.folder)
        for folder in (self.appdata, self.pictures, self.bin, self.shots):
            folder.mkdir(parents=True)
        self._start_display()
        self._point_shell_folders()
        return self

    def __exit__(self, kind, error, trace):
        if error is not None:
            self._record_failure(error)
        self.stop_all()
        with contextlib.suppress(OSError):
            shutil.rmtree(self.bin)
        return False

    def _start_display(self):
        for _ in range(5):
            number = free_display(400, 500)
            xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                     "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{number}") or xvfb.poll() is not None, 10) \
                    and xvfb.poll() is None:
                self.xvfb, self.display = xvfb, f":{number}"
                return
            xvfb.wait(timeout=5)
        raise RuntimeError("could not start Xvfb")

    def env(self, **extra):
        env = prefix_env(self.paths.prefix, self.display)
        env.update(extra)
        return env

    def _point_shell_folders(self):
        reg = self.folder / "shell-folders.reg"
        key = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"
        lines = ["REGEDIT4", ""]
        for section in ("User Shell Folders", "Shell Folders"):
            lines += [f"[{key}\\{section}]",
                      f"\"AppData\"={reg_string(windows_path(self.appdata))}",
                      f"\"My Pictures\"={reg_string(windows_path(self.pictures))}", ""]
        reg.write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
        # Wine's own processes (services, the desktop's explorer.exe) start
        # with the first commands and inherit their standard handles: these
        # get none, so that no later pipe stays open behind them.
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "timeout": 60, "env": self.env()}
        subprocess.run(["wine", "regedit", "/S", windows_path(reg)], check=True, **quiet)
        subprocess.run(["wine", windows_path(self.paths.probe), "windows"], **quiet)
        folders = json.loads(self.run_probe("folders"))
        expected = {"appdata": windows_path(self.appdata), "pictures": windows_path(self.pictures)}
        if {k: folders[k].lower() for k in expected} != {k: v.lower() for k, v in expected.items()}:
            raise JourneyFailed(f"the prefix's shell folders are {folders}, not {expected}")
        self.ansi_code_page = folders["acp"]

    def start(self, args, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        kwargs.setdefault("env", self.env())
        process = subprocess.Popen(args, **kwargs)
        self.processes.append(process)
        return process

    def run_wine(self, args, timeout=60, env=None):
        """A Windows console program's output (stderr is dropped: a process
        Wine starts on the side may inherit it and hold it open)."""
        return subprocess.run(["wine"] + list(args), env=env or self.env(), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, encoding="utf-8", errors="replace",
                              timeout=timeout)

    def stop(self, process):
        stop_process(process)

    def stop_all(self):
        for process in reversed(self.processes):
            with contextlib.suppress(Exception):
                self.stop(process)
        self.processes.clear()
        # The viewers the program started, and Wine's own service processes.
        env = self.env()
        with contextlib.suppress(Exception):
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
            subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
        if self.xvfb is not None:
            self.stop(self.xvfb)
            self.xvfb = None

    def _record_failure(self, error):
        log(f"--- {self.name} failed: {error}")
        with contextlib.suppress(Exception):
            log(f"screenshot: {self.screenshot('failure')}")
        with contextlib.suppress(Exception):
            log("windows:\n" + self.probe().dump())
        if self.contract_log.exists():
            log("contract viewer log:\n" + self.contract_log.read_text(encoding="utf-8", errors="replace"))
        if self.config.exists():
            log(f"config.ini: {self.config}")

    # -- the program --

    def install(self, viewer):
        """The program and, as vncviewer.exe beside it, the viewer it is to
        start: 'contract' (the test's stand-in), 'own' (ours) or None."""
        shutil.copy2(self.paths.manager, self.bin / "ZeltoVNCManager.exe")
        source = {"contract": self.paths.contract_viewer, "own": self.paths.own_viewer, None: None}[viewer]
        if source:
            shutil.copy2(source, self.bin / "vncviewer.exe")

    def start_program(self, **env):
        extra = {"ZELTO_CONTRACT_LOG": windows_path(self.contract_log)}
        extra.update(env)
        return self.start(["wine", str(self.bin / "ZeltoVNCManager.exe")], cwd=self.folder, env=self.env(**extra))

    def main_window(self, tree=None):
        tree = tree if tree is not None else self.probe()
        return tree.one(cls="ZeltoVNCManagerForm", text="ZeltoVNC  Manager")

    def wait_for_main_window(self, seconds=30):
        window = self.wait(lambda: self.main_window(), seconds, "the main window")
        time.sleep(0.5)  # its first paint
        return window

    def close_program(self, program, seconds=20):
        """Alt+F4 on the main window, as a user ends the program."""
        self.key("alt+F4")
        self.wait(lambda: program.poll() is not None, seconds, "the program to end after Alt+F4")

    # -- reading state --

    def run_probe(self, command):
        """probe.exe's output. Under load Wine once failed to run it (status 1,
        nothing printed) while the program under test was fine: a failed run
        is tried again before the journey fails."""
        for attempt in range(3):
            result = self.run_wine([windows_path(self.paths.probe), command], timeout=60)
            if result.returncode == 0:
                return result.stdout
            log(f"probe.exe {command} ended with status {result.returncode} (attempt {attempt + 1} of 3)")
            time.sleep(0.5)
        raise JourneyFailed(f"probe.exe {command} failed with status {result.returncode} three times")

    def probe(self):
        return Tree(Window.from_json(json.loads(line)) for line in self.run_probe("windows").splitlines()
                    if line.startswith("{"))

    def wait(self, predicate, seconds, what, step=0.25):
        value = wait_until(predicate, seconds, step)
        if not value:
            raise JourneyFailed(f"no {what} within {seconds} s")
        return value

    def screenshot(self, label):
        self.shot_count += 1
        path = self.shots / f"{self.shot_count:02d}-{label}.png"
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], check=True, timeout=30)
        return path

    def grab(self, rect):
        """The RGB bytes of a screen rectangle (left, top, right, bottom)."""
        left, top, right, bottom = rect
        result = subprocess.run(["import", "-display", self.display, "-window", "root",
                                 "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "-depth", "8", "rgb:-"],
                                capture_output=True, check=True, timeout=30)
        if len(result.stdout) != (right - left) * (bottom - top) * 3:
            raise JourneyFailed(f"a grab of {rect} gave {len(result.stdout)} bytes")
        return result.stdout

    def read_config(self):
        return decode_config(self.config.read_bytes())

    def config_digest(self):
        return hashlib.sha256(self.config.read_bytes()).hexdigest()

    def write_config(self, text):
        """A configuration file as the program writes one: UTF-16LE with BOM, CRLF."""
        self.config.parent.mkdir(parents=True, exist_ok=True)
        self.config.write_bytes(b"\xff\xfe" + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-16-le"))

    def contract_events(self):
        """The contract viewer's log as (pid, event, text) triples."""
        if not self.contract_log.exists():
            return []
        events = []
        for line in self.contract_log.read_text(encoding="utf-8", errors="replace").splitlines():
            parts = line.split(" ", 2)
            if len(parts) >= 2:
                events.append((int(parts[0]), parts[1], unescape_log(parts[2]) if len(parts) > 2 else ""))
        return events

    # -- input through the X server --

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(), check=True, timeout=30)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", int(x), int(y))
        time.sleep(0.15)
        self.xdotool("click", button)
        time.sleep(0.3)

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--delay", 80, k)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", 60, text)
        time.sleep(0.2)

    def paste(self, text):
        """Text that is not on the keyboard (xdotool would remap a key for
        each such character, which Wine notices only sometimes), through the
        clipboard and Ctrl+V."""
        clip = self.start(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE)
        clip.stdin.write(text.encode("utf-8"))
        clip.stdin.close()
        time.sleep(0.5)
        self.key("ctrl+v")
        time.sleep(0.3)
        self.stop(clip)

    def park_mouse(self):
        """Away from every card, so that no hover colour changes a picture."""
        self.xdotool("mousemove", SCREEN[0] - 2, SCREEN[1] - 2)
        time.sleep(0.2)


def reg_string(value):
    """A string value as a .reg file writes it."""
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def unescape_log(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "n": "\n", "r": "\r"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def decode_config(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("cp1252")


def ini_sections(text):
    """Sections in file order, each an ordered dict of its keys (as written)."""
    sections, current = {}, None
    for raw in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current[key.strip()] = value.strip()
    return sections


# ---- the dashboard's layout -----------------------------------------------------------

class Dashboard:
    """Where the "Create new session" tile (item 0) and the cards (items 1..)
    are on the screen, computed as the dashboard lays them out: left to
    right from the heading down, wrapping before an item that would cross
    the right margin."""

    def __init__(self, tree):
        view = tree.one(cls="ZeltoVNCManagerDashboard")
        if view is None:
            raise JourneyFailed("no dashboard surface in the window tree:\n" + tree.dump())
        self.client = view.client

    def item_rect(self, index):
        left, top, right, _ = self.client
        width = right - left
        per_row = max(1, (width - 2 * DASHBOARD_SIDE) // ITEM_SIZE[0])
        row, column = divmod(index, per_row)
        x = left + DASHBOARD_SIDE + column * ITEM_SIZE[0]
        y = top + DASHBOARD_HEADER + row * ITEM_SIZE[1]
        return (x, y, x + ITEM_SIZE[0], y + ITEM_SIZE[1])

    def card_part(self, index, part):
        x, y, _, _ = self.item_rect(index)
        px, py, w, h = part
        return (x + CARD_PANEL + px, y + CARD_PANEL + py, x + CARD_PANEL + px + w, y + CARD_PANEL + py + h)

    def card_name_centre(self, index):
        left, top, right, bottom = self.card_part(index, CARD_NAME)
        return ((left + right) // 2, (top + bottom) // 2)


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def title_bar_point(main, which):
    """The centre of a title-bar button of the main window, in screen pixels."""
    left, top, right, _ = main.client
    if which == "menu":
        return (left + (MENU_BUTTON[0] + MENU_BUTTON[2]) // 2, top + (MENU_BUTTON[1] + MENU_BUTTON[3]) // 2)
    if which == "close":
        return (right - CAPTION_BUTTON_WIDTH // 2, top + TITLE_BAR_HEIGHT // 2)
    if which == "maximize":
        return (right - CAPTION_BUTTON_WIDTH * 3 // 2, top + TITLE_BAR_HEIGHT // 2)
    raise ValueError(which)


# ---- helpers on loopback ---------------------------------------------------------------------

class UdpEchoResponder:
    """Answers the alive check ("ZVNC_alive_check") on 127.0.0.1 as a
    session's server does; counts what it answered."""

    def __init__(self, port=None):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", port or 0))
        self.port = self.socket.getsockname()[1]
        self.answered = 0
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.socket.settimeout(0.2)
        self.thread.start()

    def _serve(self):
        while self.running:
            try:
                data, sender = self.socket.recvfrom(2048)
            except socket.timeout:
                continue
            except OSError:
                return
            if data == b"ZVNC_alive_check":
                self.socket.sendto(data, sender)
                self.answered += 1

    def stop(self):
        self.running = False
        self.thread.join(timeout=5)
        self.socket.close()


def run_journeys(journeys, selected, paths):
    """Runs the named journeys; exit status 0 when every one passed."""
    failed = []
    for name in selected:
        started = time.monotonic()
        log(f"=== {name}")
        try:
            journeys[name](paths)
            log(f"--- {name} passed in {time.monotonic() - started:.1f} s")
        except Exception as error:  # noqa: BLE001 - every failure is reported, then the next journey runs
            import traceback
            traceback.print_exc(file=sys.stdout)
            log(f"--- {name} FAILED in {time.monotonic() - started:.1f} s: {error}")
            failed.append(name)
    return 1 if failed else 0
