#!/usr/bin/env python3
"""Our viewer (vncviewer.exe under Wine) beside TigerVNC's own viewer
(xtigervncviewer, native) on one Xvnc on loopback, one encoding at a time.

Every viewer connects through a small TCP proxy on 127.0.0.1 that forwards
the bytes and follows the RFB stream in both directions: it finds
where each FramebufferUpdate message ends (decoding just enough of every
rectangle to know its length), and sees each FramebufferUpdateRequest.
Frames and bytes are therefore counted the same way for both viewers, even
though TigerVNC's viewer switches to continuous updates (no request per
frame) where ours asks for every update. For Raw the proxy leaves only Raw
(and the pseudo-encodings) in the viewer's SetEncodings: Xvnc takes a
preference for Raw as none and would answer in ZRLE.

If the proxy loses its way in the stream (an unknown message or encoding)
it says so in the row: the figures of a row without an error come from a
stream that was followed to its end.

For each viewer and encoding:
  first frame  from starting the viewer process to the moment the proxy has
               passed on the last byte of the first update that covers the
               whole screen (the screen is still then). "+decode": until the
               viewer's next message after it (its next update request or
               fence answer), i.e. once it has read and decoded that update.
               Painting is not seen on the wire. "connect": until the viewer's
               TCP connection reached the proxy (process start-up).
  fps          updates per second while a test client repaints the whole
               screen RATE times a second (after a warm-up).
  screen/frame the pixels of an update's rectangles over the screen's: an
               update holds what changed since the one before, which may be
               less than the whole screen.
  KB/frame     server-to-client bytes per update in that stretch.
  ms/frame     CPU time, utime+stime from /proc/PID/stat over the stretch,
               per update: "viewer" is the viewer process (all its threads;
               for Wine the process running vncviewer.exe); "+wine" adds
               every other process of the benchmark's Wine prefix
               (wineserver, explorer.exe, ...), which work for our viewer
               only while it runs. "X": the viewers' X server (an Xvfb of the
               benchmark's own) drawing what the viewer asked for. "Xvnc":
               the server encoding the updates.
  ms/screen    ms/frame over screen/frame: CPU time per whole screen of
               pixels; the ratios ours/TigerVNC compare these.

Usage: viewer_bench.py --viewer EXE --painter BIN --work DIR [--size WxH]
       [--seconds S] [--warmup S] [--rate FPS] [--only NAME...]
Needs DISPLAY (an X server for the viewers), its pid in VIEWER_XSERVER_PID
(for its CPU time) and WINEPREFIX. Prints figures only; asserts no time.
"""
import argparse
import collections
import os
import pathlib
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools"))
from loopback import free_display, free_port, wait_for  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")

PSEUDO_DESKTOP_SIZE = -223
PSEUDO_LAST_RECT = -224
PSEUDO_CURSOR = -239
PSEUDO_X_CURSOR = -240
PSEUDO_LED_STATE = -261
PSEUDO_QEMU_POINTER = -257
PSEUDO_QEMU_KEY = -258
PSEUDO_DESKTOP_NAME = -307
PSEUDO_EXTENDED_DESKTOP_SIZE = -308
PSEUDO_CURSOR_WITH_ALPHA = -314
PSEUDO_VMWARE_CURSOR = 0x574D5664
PSEUDO_VMWARE_LED_STATE = 0x574D5668


class StreamError(Exception):
    pass


def u16(data, at=0):
    return struct.unpack_from(">H", data, at)[0]


def u32(data, at=0):
    return struct.unpack_from(">I", data, at)[0]


def s32(data, at=0):
    return struct.unpack_from(">i", data, at)[0]


class StreamFollower:
    """Feeds a byte stream, in pieces of any size, to a generator that yields
    how many bytes it wants next: n > 0 to read n bytes (sent back to it),
    n < 0 to skip -n bytes unread. `consumed` counts the bytes handed over."""

    def __init__(self, generator):
        self.generator = generator
        self.pending = bytearray()
        self.consumed = 0
        self.now = 0.0
        self.error = None
        self.need = None
        self._advance(None)

    def _advance(self, value):
        try:
            self.need = self.generator.send(value)
        except StopIteration:
            self.need = None
        except (StreamError, struct.error, ValueError) as error:
            self.error = str(error)
            self.need = None

    def feed(self, data, now):
        self.now = now
        view = memoryview(data)
        pos, size = 0, len(data)
        while self.need is not None:
            need = self.need
            if need < 0:
                take = min(-need, size - pos)
                pos += take
                self.consumed += take
                if take < -need:
                    self.need = need + take
                    return
                self._advance(None)
            else:
                have = len(self.pending)
                if have + size - pos < need:
                    self.pending += view[pos:]
                    return
                take = need - have
                if have:
                    chunk = bytes(self.pending) + bytes(view[pos:pos + take])
                    self.pending = bytearray()
                else:
                    chunk = bytes(view[pos:pos + take])
                pos += take
                self.consumed += need
                self._advance(chunk)


ENCODING_NAMES = {0: "Raw", 1: "CopyRect", 2: "RRE", 5: "Hextile", 6: "Zlib", 7: "Tight", 16: "ZRLE"}


class JpegDump:
    """The Tight JPEG pictures the server sent in the measured stretch, one
    file each, and frames.txt with the number of updates they came in: a
    decoder benchmark (bench/jpeg_bench.cpp) decodes the same pictures."""

    def __init__(self, folder):
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("*.jpg"):
            old.unlink()
        self.active = False
        self.count = 0

    def add(self, data):
        if self.active:
            (self.folder / f"{self.count:06d}.jpg").write_bytes(data)
            self.count += 1

    def finish(self, frames):
        self.active = False
        (self.folder / "frames.txt").write_text(f"{frames}\n")


class RfbProxy:
    """One viewer connection to the server through 127.0.0.1:port, followed
    in both directions. With `only_encoding`, the viewer's SetEncodings is
    cut down to that encoding and the pseudo-encodings before it reaches
    the server (Xvnc takes a preference for Raw as no preference and answers
    in ZRLE or Tight while the viewer offers them)."""

    def __init__(self, server_port, only_encoding=None):
        self.server_port = server_port
        self.only_encoding = only_encoding
        self.message_start = 0  # viewer to server: where the message being read began
        self.rewrites = []      # (start, end, bytes) of viewer messages to send changed
        self.area_by_encoding = collections.Counter()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(60)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.accepted_at = None
        self.width = self.height = 0
        self.bits_per_pixel = 32
        self.tight_pixel = 3
        self.updates = []    # (end time, bytes, pixel area) of each FramebufferUpdate
        self.requests = []   # time of each FramebufferUpdateRequest
        self.client_messages = []  # time of every client message after the handshake
        self.encodings = []       # as the viewer asked
        self.sent_encodings = []  # as the server got them
        self.continuous = False
        self.jpeg_sink = None     # called with each Tight JPEG picture, if set
        self.sockets = []
        self.closed = threading.Event()
        self.down = self.up = None
        threading.Thread(target=self._serve, daemon=True).start()

    # ---- the pumps

    def _serve(self):
        try:
            viewer, _ = self.listener.accept()
        except OSError:
            self.closed.set()
            return
        self.accepted_at = time.monotonic()
        server = socket.create_connection(("127.0.0.1", self.server_port), timeout=10)
        server.settimeout(None)
        for s in (viewer, server):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sockets = [viewer, server]
        self.down = StreamFollower(self._server_stream())
        self.up = StreamFollower(self._client_stream())
        pumps = [threading.Thread(target=self._pump, args=(server, viewer), daemon=True),
                 threading.Thread(target=self._pump_up, args=(viewer, server), daemon=True)]
        for pump in pumps:
            pump.start()
        for pump in pumps:
            pump.join()
        self.closed.set()

    def _pump(self, source, target):
        """Server to viewer: passed on at once, followed after."""
        try:
            while True:
                data = source.recv(1 << 18)
                if not data:
                    break
                now = time.monotonic()
                target.sendall(data)
                with self.lock:
                    self.down.feed(data, now)
        except OSError:
            pass
        self._shut(source, target)

    def _pump_up(self, source, target):
        """Viewer to server: passed on at once, or, when messages may be
        rewritten, message by message once each is complete."""
        unsent, unsent_at = bytearray(), 0  # unsent[0] is byte number unsent_at of the stream
        try:
            while True:
                data = source.recv(1 << 16)
                if not data:
                    break
                now = time.monotonic()
                if self.only_encoding is None:
                    target.sendall(data)
                    with self.lock:
                        self.up.feed(data, now)
                    continue
                unsent += data
                with self.lock:
                    self.up.feed(data, now)
                    ready = self.message_start
                    rewrites = [r for r in self.rewrites if r[1] <= ready]
                    self.rewrites = [r for r in self.rewrites if r[1] > ready]
                out, at = bytearray(), unsent_at
                for start, end, replacement in rewrites:
                    out += unsent[at - unsent_at:start - unsent_at] + replacement
                    at = end
                out += unsent[at - unsent_at:ready - unsent_at]
                del unsent[:ready - unsent_at]
                unsent_at = ready
                if out:
                    target.sendall(out)
        except OSError:
            pass
        self._shut(source, target)

    @staticmethod
    def _shut(*sockets):
        for s in sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        for s in self.sockets + [self.listener]:
            try:
                s.close()
            except OSError:
                pass

    # ---- pixel formats

    def _set_format(self, fmt):
        bits, depth, true_colour = fmt[0], fmt[1], fmt[3]
        maxima = (u16(fmt, 4), u16(fmt, 6), u16(fmt, 8))
        self.bits_per_pixel = bits
        # Tight sends 24-bit pixels as 3 bytes.
        self.tight_pixel = 3 if (bits == 32 and depth == 24 and true_colour and maxima == (255, 255, 255)) else bits // 8

    # ---- server to viewer

    def _server_stream(self):
        version = yield 12
        minor = int(version[8:11])
        if minor >= 7:
            count = (yield 1)[0]
            if count == 0:
                raise StreamError("the server refused the connection")
            yield -count
            if minor >= 8:
                yield -4  # SecurityResult (security type None)
        else:
            yield -4
        init = yield 24
        with_name = u32(init, 20)
        self.width, self.height = u16(init, 0), u16(init, 2)
        self._set_format(init[4:20])
        yield -with_name
        while True:
            start = self.down.consumed
            kind = (yield 1)[0]
            if kind == 0:
                count = u16((yield 3), 1)
                area = 0
                index = 0
                while index < count:
                    header = yield 12
                    w, h, encoding = u16(header, 4), u16(header, 6), s32(header, 8)
                    if encoding == PSEUDO_LAST_RECT:
                        break
                    if encoding in (PSEUDO_DESKTOP_SIZE, PSEUDO_EXTENDED_DESKTOP_SIZE):
                        self.width, self.height = w, h
                    elif encoding >= 0 and encoding not in (PSEUDO_VMWARE_CURSOR, PSEUDO_VMWARE_LED_STATE):
                        area += w * h
                    yield from self._rectangle(w, h, encoding)
                    if encoding in ENCODING_NAMES:
                        label = ENCODING_NAMES[encoding] + (f" {self.tight_kind}" if encoding == 7 else "")
                        self.area_by_encoding[label] += w * h
                    index += 1
                self.updates.append((self.down.now, self.down.consumed - start, area))
            elif kind == 1:  # SetColourMapEntries
                yield -(6 * u16((yield 5), 3))
            elif kind == 2:  # Bell
                pass
            elif kind == 3:  # ServerCutText (negative length: extended clipboard)
                yield -abs(s32((yield 7), 3))
            elif kind == 150:  # EndOfContinuousUpdates
                self.continuous = True
            elif kind == 248:  # ServerFence
                yield -(yield 8)[7]
            else:
                raise StreamError(f"unknown server message {kind}")

    def _rectangle(self, w, h, encoding):
        pixel = self.bits_per_pixel // 8
        if encoding == 0:  # Raw
            yield -(w * h * pixel)
        elif encoding == 1:  # CopyRect
            yield -4
        elif encoding == 2:  # RRE
            yield -(u32((yield 4 + pixel)) * (pixel + 8))
        elif encoding == 5:
            yield from self._hextile(w, h, pixel)
        elif encoding in (6, 16):  # Zlib, ZRLE
            yield -u32((yield 4))
        elif encoding == 7:
            yield from self._tight(w, h)
        elif encoding == PSEUDO_CURSOR:
            yield -(w * h * pixel + (w + 7) // 8 * h)
        elif encoding == PSEUDO_X_CURSOR:
            if w and h:
                yield -(6 + 2 * ((w + 7) // 8) * h)
        elif encoding == PSEUDO_CURSOR_WITH_ALPHA:
            inner = s32((yield 4))
            if inner != 0:
                raise StreamError(f"cursor with alpha in encoding {inner}")
            yield -(w * h * 4)
        elif encoding == PSEUDO_VMWARE_CURSOR:
            kind = (yield 2)[0]
            yield -(2 * w * h * pixel if kind == 0 else w * h * 4)
        elif encoding == PSEUDO_EXTENDED_DESKTOP_SIZE:
            yield -(16 * (yield 4)[0])
        elif encoding == PSEUDO_DESKTOP_NAME:
            yield -u32((yield 4))
        elif encoding == PSEUDO_LED_STATE:
            yield -1
        elif encoding == PSEUDO_VMWARE_LED_STATE:
            yield -4
        elif encoding in (PSEUDO_DESKTOP_SIZE, PSEUDO_QEMU_POINTER, PSEUDO_QEMU_KEY):
            pass
        else:
            raise StreamError(f"rectangle in unknown encoding {encoding}")

    def _hextile(self, w, h, pixel):
        for top in range(0, h, 16):
            tile_h = min(16, h - top)
            for left in range(0, w, 16):
                tile_w = min(16, w - left)
                kind = (yield 1)[0]
                if kind & 1:  # raw tile
                    yield -(tile_w * tile_h * pixel)
                    continue
                colours = (pixel if kind & 2 else 0) + (pixel if kind & 4 else 0)
                if kind & 8:
                    count = (yield colours + 1)[-1]
                    yield -(count * (2 + (pixel if kind & 16 else 0)))
                elif colours:
                    yield -colours

    def _compact_length(self):
        byte = (yield 1)[0]
        length = byte & 0x7F
        if byte & 0x80:
            byte = (yield 1)[0]
            length |= (byte & 0x7F) << 7
            if byte & 0x80:
                length |= (yield 1)[0] << 14
        return length

    def _tight(self, w, h):
        pixel = self.tight_pixel
        compression = (yield 1)[0] >> 4
        if compression == 8:  # fill
            self.tight_kind = "fill"
            yield -pixel
            return
        if compression == 9:  # JPEG
            self.tight_kind = "JPEG"
            length = yield from self._compact_length()
            if self.jpeg_sink:
                self.jpeg_sink((yield length))
            else:
                yield -length
            return
        self.tight_kind = "zlib"
        if compression > 9:
            raise StreamError(f"Tight compression {compression}")
        tight_filter = (yield 1)[0] if compression & 4 else 0
        if tight_filter == 1:  # palette
            colours = (yield 1)[0] + 1
            yield -(colours * pixel)
            size = (w + 7) // 8 * h if colours == 2 else w * h
        elif tight_filter in (0, 2):  # copy, gradient
            size = w * h * pixel
        else:
            raise StreamError(f"Tight filter {tight_filter}")
        if size < 12:
            yield -size
        else:
            yield -(yield from self._compact_length())

    # ---- viewer to server

    def _client_stream(self):
        version = yield 12
        self.message_start = self.up.consumed
        if int(version[8:11]) >= 7:
            yield -1  # the security type chosen
            self.message_start = self.up.consumed
        yield -1  # ClientInit
        while True:
            self.message_start = self.up.consumed
            kind = (yield 1)[0]
            self.client_messages.append(self.up.now)
            if kind == 0:  # SetPixelFormat
                self._set_format((yield 19)[3:19])
            elif kind == 2:  # SetEncodings
                count = u16((yield 3), 1)
                data = yield 4 * count
                self.encodings = self.sent_encodings = [s32(data, 4 * i) for i in range(count)]
                if self.only_encoding is not None:
                    # Pseudo-encodings are negative or beyond the encodings' range.
                    self.sent_encodings = [self.only_encoding] + [e for e in self.encodings if e < 0 or e > 255]
                    replacement = struct.pack(f">BxH{len(self.sent_encodings)}i", 2, len(self.sent_encodings),
                                              *self.sent_encodings)
                    self.rewrites.append((self.message_start, self.up.consumed, replacement))
            elif kind == 3:  # FramebufferUpdateRequest
                yield -9
                self.requests.append(self.up.now)
            elif kind == 4:  # KeyEvent
                yield -7
            elif kind == 5:  # PointerEvent
                yield -5
            elif kind == 6:  # ClientCutText
                yield -abs(s32((yield 7), 3))
            elif kind == 150:  # EnableContinuousUpdates
                yield -9
            elif kind == 248:  # ClientFence
                yield -(yield 8)[7]
            elif kind == 251:  # SetDesktopSize
                yield -(16 * (yield 7)[5])
            elif kind == 255:  # QEMU client message
                yield -11
            else:
                raise StreamError(f"unknown viewer message {kind}")

    # ---- figures

    def snapshot(self):
        with self.lock:
            return (len(self.updates), sum(u[1] for u in self.updates), sum(u[2] for u in self.updates),
                    len(self.requests), collections.Counter(self.area_by_encoding))

    def first_full_frame(self):
        """(end time of the first update covering the whole screen, time of the
        viewer's next message after it) or None."""
        with self.lock:
            full = self.width * self.height
            for end, _, area in self.updates:
                if full and area >= full:
                    after = next((t for t in self.client_messages if t > end), None)
                    return end, after
        return None


# ---- processes and CPU time ------------------------------------------------------

def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICK
    except (OSError, IndexError, ValueError):
        return 0.0


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def wine_prefix_processes(prefix):
    """Processes of this Wine prefix: wineserver and the Windows programs
    (named *.exe) whose environment names the prefix."""
    wanted = f"WINEPREFIX={prefix}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as comm:
                name = comm.read().strip()
            if not (name.startswith("wineserver") or name.lower().endswith(".exe")):
                continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


class CpuMeter:
    """CPU seconds used by sets of processes between two readings; processes
    that appear in between count from zero, those that end keep their last
    reading."""

    def __init__(self, find_pids):
        self.find_pids = find_pids
        self.last = {}
        self.start = {}

    def read(self):
        for pid in self.find_pids():
            self.last[pid] = cpu_seconds(pid)
        return dict(self.last)

    def begin(self):
        self.start = self.read()

    def used(self):
        now = self.read()
        return sum(now[pid] - self.start.get(pid, 0.0) for pid in now)

    def used_by_name(self):
        """CPU seconds per process name (for the log)."""
        names = {}
        for pid, seconds in self.read().items():
            try:
                with open(f"/proc/{pid}/comm") as comm:
                    name = comm.read().strip()
            except OSError:
                name = str(pid)
            names[name] = names.get(name, 0.0) + seconds - self.start.get(pid, 0.0)
        return names


def stop(process, timeout=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=timeout)


def close_wine_viewer(viewer):
    """Asks vncviewer.exe to close as the manager does (WM_CLOSE, sent by
    taskkill without /f). Killing the process from outside instead leaves
    its socket behind in wineserver, which then keeps polling it and would
    charge the next runs with CPU time that is not theirs."""
    if viewer.poll() is not None:
        return
    subprocess.run(["wine", "taskkill", "/im", "vncviewer.exe"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30)
    try:
        viewer.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass


# ---- the cases -------------------------------------------------------------------

ENCODINGS = [
    # name, TigerVNC's options, ours, the one encoding the proxy leaves in SetEncodings (or None)
    ("Raw", ["-PreferredEncoding=Raw", "-NoJPEG=1"], ["-encoding", "Raw", "-nojpeg"], 0),
    ("Hextile", ["-PreferredEncoding=Hextile", "-NoJPEG=1"], ["-encoding", "Hextile", "-nojpeg"], None),
    ("ZRLE", ["-PreferredEncoding=ZRLE", "-NoJPEG=1"], ["-encoding", "Zrle", "-nojpeg"], None),
    ("Tight", ["-PreferredEncoding=Tight", "-NoJPEG=1"], ["-encoding", "Tight", "-nojpeg"], None),
    ("Tight+JPEG", ["-PreferredEncoding=Tight", "-NoJPEG=0", "-QualityLevel=8"], ["-encoding", "Tight", "-quality", "8"],
     None),
]


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = pathlib.Path(args.work)
        self.work.mkdir(parents=True, exist_ok=True)
        self.prefix = os.environ["WINEPREFIX"]
        self.viewer_display_pid = int(os.environ.get("VIEWER_XSERVER_PID", "0"))
        self.xvnc = None
        self.rows = []

    def start_xvnc(self):
        self.display, self.port = free_display(300, 400), free_port()
        self.xvnc = subprocess.Popen(
            ["Xvnc", f":{self.display}", "-geometry", self.args.size, "-depth", "24", "-SecurityTypes", "None",
             "-interface", "127.0.0.1", "-rfbport", str(self.port), "-nolisten", "tcp", "-noreset",
             "-AlwaysShared"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.display}"), 10, 0.02):
            raise RuntimeError("Xvnc did not start")

        def accepts():
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return True
            except OSError:
                return False
        if not wait_for(accepts, 10, 0.1):
            raise RuntimeError("Xvnc does not accept connections")

    def painter(self, *args):
        return subprocess.Popen([self.args.painter, *args], env=dict(os.environ, DISPLAY=f":{self.display}"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def viewer_command(self, kind, port, options):
        server = f"127.0.0.1::{port}"
        if kind == "TigerVNC":
            return ["xtigervncviewer", server, "-AutoSelect=0", "-CustomCompressLevel=1", "-CompressLevel=2",
                    "-FullColor=1", "-Shared=1", "-SecurityTypes=None", *options]
        return ["wine", self.args.viewer, server, "-classname", "bench_viewer", *options]

    def run(self, kind, name, options, only_encoding=None, measure=True):
        # A still screen while the viewer starts, and a moment for the end of
        # the run before (taskkill, the last updates) to settle.
        still = self.painter("--once")
        still.wait(timeout=30)
        time.sleep(1)
        proxy = RfbProxy(self.port, only_encoding)
        dump = JpegDump(pathlib.Path(self.args.dump_jpeg)) if (
            self.args.dump_jpeg and kind == "ours" and name == "Tight+JPEG" and measure) else None
        if dump:
            proxy.jpeg_sink = dump.add
        env = dict(os.environ, HOME=str(self.work / "home"))
        (self.work / "home").mkdir(exist_ok=True)
        log = open(self.work / f"{kind}-{name}.log", "w")
        started = time.monotonic()
        viewer = subprocess.Popen(self.viewer_command(kind, proxy.port, options), env=env, stdout=log,
                                  stderr=subprocess.STDOUT)
        painter = None
        row = {"viewer": kind, "encoding": name}
        try:
            first = wait_for(proxy.first_full_frame, 60, 0.02)
            if not first:
                raise RuntimeError(f"{kind} {name}: no whole-screen update within 60 s "
                                   f"({proxy.down.error if proxy.down else 'no connection'})")
            row["connect"] = proxy.accepted_at - started
            row["first"] = first[0] - started
            wait_for(lambda: proxy.first_full_frame()[1], 5, 0.02)
            after = proxy.first_full_frame()[1]
            row["first_decoded"] = after - started if after else None
            if not measure:
                return row
            viewer_cpu = CpuMeter(lambda: descendants(viewer.pid))
            wine_cpu = CpuMeter(lambda: [p for p in wine_prefix_processes(self.prefix)
                                         if p not in descendants(viewer.pid)])
            xserver_cpu = CpuMeter(lambda: [self.viewer_display_pid] if self.viewer_display_pid else [])
            xvnc_cpu = CpuMeter(lambda: [self.xvnc.pid])
            painter = self.painter(str(self.args.rate))
            time.sleep(self.args.warmup)
            meters = (viewer_cpu, wine_cpu, xserver_cpu, xvnc_cpu)
            for meter in meters:
                meter.begin()
            if dump:
                dump.active = True
            begin_time, (begin_count, begin_bytes, begin_area, begin_requests, begin_mix) = (time.monotonic(),
                                                                                             proxy.snapshot())
            time.sleep(self.args.seconds)
            end_time, (end_count, end_bytes, end_area, end_requests, end_mix) = time.monotonic(), proxy.snapshot()
            if dump:
                dump.finish(end_count - begin_count)
            mix = end_mix - begin_mix
            total = sum(mix.values()) or 1
            used_encodings = ", ".join(f"{label} {100 * value / total:.0f} %" for label, value in mix.most_common()
                                       if value / total >= 0.005)
            used = [meter.used() for meter in meters]
            helpers = {name: round(value / max(end_count - begin_count, 1) * 1000, 2)
                       for name, value in wine_cpu.used_by_name().items() if value > 0}
            frames = end_count - begin_count
            seconds = end_time - begin_time
            row.update(frames=frames, fps=frames / seconds,
                       screens=(end_area - begin_area) / (proxy.width * proxy.height) / max(frames, 1),
                       kb=(end_bytes - begin_bytes) / 1024 / max(frames, 1),
                       cpu=used[0] / max(frames, 1) * 1000, cpu_share=used[0] / seconds,
                       wine=used[1] / max(frames, 1) * 1000, xserver=used[2] / max(frames, 1) * 1000,
                       xvnc=used[3] / max(frames, 1) * 1000,
                       continuous=proxy.continuous, requests=end_requests - begin_requests,
                       encodings=proxy.sent_encodings[:3], used=used_encodings, helpers=helpers, error=proxy.down.error or proxy.up.error)
            if viewer.poll() is not None:
                row["error"] = f"the viewer ended with status {viewer.returncode}"
            return row
        finally:
            if painter:
                stop(painter)
            if kind == "ours":
                close_wine_viewer(viewer)
            stop(viewer)
            proxy.closed.wait(10)
            proxy.close()
            log.close()

    def main(self):
        load_before = os.getloadavg()[0]
        self.start_xvnc()
        try:
            cases = [c for c in ENCODINGS if not self.args.only or c[0] in self.args.only]
            # One start of each viewer first, not measured: both then start
            # from a warm page cache, and Wine's prefix services are up (as
            # they are beside the manager, which runs in the same prefix).
            for kind in ("TigerVNC", "ours"):
                self.run(kind, "warm-up", cases[0][1] if kind == "TigerVNC" else cases[0][2], measure=False)
            for name, tiger, ours, only_encoding in cases:
                for kind, options in (("TigerVNC", tiger), ("ours", ours)):
                    row = self.run(kind, name, options, only_encoding)
                    self.rows.append(row)
                    print(format_row(row), flush=True)
        finally:
            stop(self.xvnc)
        print()
        table = markdown_table(self.rows, self.args)
        table += (f"\nLoad average (1 min) {load_before:.2f} before, {os.getloadavg()[0]:.2f} after; "
                  f"{os.cpu_count()} CPUs.")
        print(table)
        if self.args.markdown:
            pathlib.Path(self.args.markdown).write_text(table + "\n")


HEADER = ("| encoding | viewer | first frame s | +decode s | connect s | fps | screen/frame | KB/frame "
          "| viewer ms/frame | +wine ms/frame | viewer ms/screen | +wine ms/screen | X ms/frame | Xvnc ms/frame "
          "| ours/TigerVNC viewer | ours+wine/TigerVNC |")


def format_row(row):
    return (f"{row['encoding']:<11} {row['viewer']:<8} first {row['first']:.3f} s "
            f"(+decode {row['first_decoded'] or float('nan'):.3f}, connect {row['connect']:.3f}) "
            f"{row['fps']:5.1f} fps  {row['screens']:.2f} screen/frame  {row['kb']:8.1f} KB/frame  "
            f"viewer {row['cpu']:6.2f} ms/frame ({row['cpu_share'] * 100:.0f} % CPU)  wine {row['wine']:5.2f}  "
            f"X {row['xserver']:5.2f}  Xvnc {row['xvnc']:6.2f}  continuous={row['continuous']} "
            f"updates={row['frames']} requests={row['requests']} asked={row['encodings']} got=[{row['used']}] wine ms/frame by process={row['helpers']}"
            + (f"  ERROR {row['error']}" if row.get("error") else ""))


def per_screen(row, with_wine):
    """CPU ms per full screen of updated pixels: updates may cover less than
    the screen (the server sends what changed since the last one)."""
    cpu = row["cpu"] + (row["wine"] if with_wine else 0.0)
    return cpu / row["screens"] if row["screens"] > 0 else float("nan")


def markdown_table(rows, args):
    lines = [HEADER, "|" + "---|" * (HEADER.count("|") - 1)]
    tiger = {r["encoding"]: r for r in rows if r["viewer"] == "TigerVNC"}
    for r in rows:
        ratios = ["", ""]
        other = tiger.get(r["encoding"])
        if r["viewer"] == "ours" and other and per_screen(other, False) > 0:
            ratios = [f"{per_screen(r, False) / per_screen(other, False):.2f}×",
                      f"{per_screen(r, True) / per_screen(other, True):.2f}×"]
        decoded = f"{r['first_decoded']:.3f}" if r.get("first_decoded") else "–"
        lines.append(f"| {r['encoding']} | {'TigerVNC (native)' if r['viewer'] == 'TigerVNC' else 'ours (Wine)'} "
                     f"| {r['first']:.3f} | {decoded} | {r['connect']:.3f} | {r['fps']:.1f} | {r['screens']:.2f} "
                     f"| {r['kb']:.0f} | {r['cpu']:.2f} | {r['cpu'] + r['wine']:.2f} | {per_screen(r, False):.2f} "
                     f"| {per_screen(r, True):.2f} | {r['xserver']:.2f} | {r['xvnc']:.2f} | {ratios[0]} | {ratios[1]} |")
    lines.append("")
    lines.append(f"Screen {args.size}, test client repainting the whole screen {args.rate} times/s, "
                 f"{args.seconds:g} s measured after {args.warmup:g} s warm-up.")
    for kind in ("TigerVNC", "ours"):
        firsts = sorted(r["first"] for r in rows if r["viewer"] == kind)
        if firsts:
            lines.append(f"First frame, {kind}: median {statistics.median(firsts):.3f} s "
                         f"(min {firsts[0]:.3f}, max {firsts[-1]:.3f}, {len(firsts)} starts).")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--painter", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--warmup", type=float, default=2)
    parser.add_argument("--rate", type=float, default=30)
    parser.add_argument("--markdown")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--dump-jpeg", help="folder for the JPEG pictures of our Tight+JPEG row's measured stretch")
    Bench(parser.parse_args()).main()


if __name__ == "__main__":
    sys.exit(main())
