#!/usr/bin/env python3
"""Our viewer (vncviewer.exe under Wine) against real VNC servers on loopback.

Servers: TigerVNC's Xvnc with a password file, x11vnc on an Xvfb display,
a tiny test repeater, and a scripted RFB server for what the real ones
cannot show (several screens, garbage). The viewer is driven through
viewer_host.exe, which stands in for the manager: it starts the viewer,
asks for aspect ratio and screen count with a host window of its own,
sends WM_SYSCOMMAND codes and input, and reads the clipboard.

Pictures: the viewer's PNG snapshot (WM_SYSCOMMAND 50110, written to the
folder named by ZELTO_VIEWER_SNAPSHOT_DIR) against the server's screen read
with `xwd -root`: identical for lossless encodings, PSNR >= 35 dB with JPEG,
bounds of its own for each ZYWRLE level; x11vnc's log shows the encoding it
chose.
Input: xev on the server's display records what the viewer sent.

Usage: real_servers.py VIEWER_EXE HOST_EXE WORK_DIR [test-name-substring...]
Needs DISPLAY (for Wine) and WINEPREFIX in the environment. Every process it
starts is stopped by its pid; every wait has a limit.
"""
import ctypes
import os
import pathlib
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import traceback
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from loopback import can_connect, free_display, free_port, stop_process, wait_for  # noqa: E402

VIEWER, HOST, WORK = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
ONLY = sys.argv[4:]
PASSWORD = "s3cret!"
WIDTH, HEIGHT = 640, 480


def log(*args):
    print(*args, flush=True)


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Processes:
    """Every process the tests start, stopped by pid at the end."""

    def __init__(self):
        self.running = []

    def start(self, args, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(args, **kwargs)
        self.running.append(process)
        return process

    def stop(self, process):
        stop_process(process)

    def stop_all(self):
        for process in reversed(self.running):
            self.stop(process)
        self.running.clear()


PROCESSES = Processes()


# ---- servers ----------------------------------------------------------------

class XServer:
    def __init__(self, display, port, process):
        self.display, self.port, self.process = display, port, process

    def env(self):
        return dict(os.environ, DISPLAY=f":{self.display}")

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env(), timeout=30, **kwargs)

    def screen_png(self, path):
        xwd = path.with_suffix(".xwd")
        self.run("xwd", "-root", "-silent", "-out", str(xwd), check=True)
        subprocess.run(["convert", f"xwd:{xwd}", "-alpha", "off", f"png24:{path}"], check=True, timeout=30)
        return path


def wait_display(display):
    if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 10):
        raise RuntimeError(f"display :{display} did not start")


def start_xvnc(geometry=f"{WIDTH}x{HEIGHT}", port=None, log_path=None, extra=()):
    """Xvnc on a free display; on `port` if given (a server started again),
    its log to `log_path`."""
    display, port = free_display(160, 260), port or free_port()
    password_file = WORK / f"passwd-{display}"
    password_file.write_bytes(subprocess.run(["vncpasswd", "-f"], input=(PASSWORD + "\n").encode(),
                                             capture_output=True, check=True).stdout)
    server_log = open(log_path, "wb") if log_path else subprocess.DEVNULL
    process = PROCESSES.start(["Xvnc", f":{display}", "-geometry", geometry, "-depth", "24",
                               "-rfbauth", str(password_file), "-SecurityTypes", "VncAuth",
                               "-interface", "127.0.0.1", "-rfbport", str(port), "-nolisten", "tcp",
                               "-AlwaysShared", *extra], stderr=server_log)
    if log_path:
        server_log.close()
    wait_display(display)
    wait_for(lambda: can_connect(port), 10)
    return XServer(display, port, process)


def viewer_attempts(log_path):
    """The connections that reached Xvnc's security handshake: the viewer's,
    not start_xvnc's probe, which only connects."""
    return log_path.read_text(errors="replace").count("Client requests security type")


def start_x11vnc(geometry=f"{WIDTH}x{HEIGHT}"):
    """x11vnc on a fresh Xvfb; its log (which names the encoding it chose for
    each viewer) goes to x11vnc-<port>.log in the work folder."""
    display, port = free_display(160, 260), free_port()
    xvfb = PROCESSES.start(["Xvfb", f":{display}", "-screen", "0", f"{geometry}x24", "-nolisten", "tcp"])
    wait_display(display)
    with open(WORK / f"x11vnc-{port}.log", "wb") as server_log:
        PROCESSES.start(["x11vnc", "-display", f":{display}", "-rfbport", str(port), "-localhost", "-passwd", PASSWORD,
                         "-shared", "-forever", "-noxdamage", "-nowf", "-noscr", "-wait", "10", "-defer", "10"],
                        stderr=server_log)
    if not wait_for(lambda: can_connect(port), 15):
        raise RuntimeError("x11vnc did not start")
    return XServer(display, port, xvfb)


def draw_picture(server):
    """A gradient, hard edges, a circle and a patch of noise on the root window."""
    picture = WORK / f"picture-{server.display}.png"
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "gradient:#2050ff-#ffe020",
                    "-fill", "#e01010", "-draw", "rectangle 40,30 300,200",
                    "-fill", "white", "-draw", "circle 480,320 540,320",
                    "-fill", "black", "-draw", "line 0,479 639,0",
                    "(", "-size", "120x60", "xc:gray", "+noise", "Random", "-seed", "7", ")",
                    "-geometry", "+60+380", "-composite", str(picture)], check=True, timeout=30)
    # display sets the root background and ends (with status 1 all the same).
    server.run("display", "-window", "root", str(picture))


# ---- the driven viewer ---------------------------------------------------------

class Host:
    """viewer_host.exe under Wine: one command line in, one answer line out."""

    def __init__(self, snapshot_dir):
        env = dict(os.environ, ZELTO_VIEWER_SNAPSHOT_DIR=windows_path(snapshot_dir))
        self.process = PROCESSES.start(["wine", HOST, windows_path(VIEWER)], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.snapshot_dir = snapshot_dir
        self.started = False

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\r\n"))

    def __call__(self, command, timeout=20):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no answer to {command!r} within {timeout} s")

    def start_viewer(self, args, class_name):
        reply = self(f"start {args} -classname {class_name}")
        # Wine's CreateProcess can fail for a moment while the machine is
        # busy starting other processes (ERROR_INTERNAL_ERROR, 1359): that
        # is this harness's start, not the viewer's doing; try again once.
        if reply == "error start 1359":
            time.sleep(1)
            reply = self(f"start {args} -classname {class_name}")
        assert reply.startswith("started"), reply
        self.started = True
        window = self(f"find {class_name}", timeout=30)
        assert window.startswith("window"), f"no viewer window of class {class_name}: {window}"

    def snapshot(self):
        before = set(self.snapshot_dir.glob("*.png"))
        assert self("syscommand 50110") == "ok"
        new = wait_for(lambda: sorted(set(self.snapshot_dir.glob("*.png")) - before), 5)
        return new[-1] if new else None

    def close(self):
        if self.process.poll() is None:
            try:
                if self.started:
                    self("close", timeout=30)
                self("quit", timeout=10)
            except AssertionError:
                pass
        PROCESSES.stop(self.process)


NOTICE_PANEL = (32, 32, 48)   # the box of "Connecting to ..."
ALARM_PANEL = (64, 24, 24)    # the box of a lost connection or a failure


def frame_pixels(host, name, rgb):
    """How many pixels of colour `rgb` the frame the viewer shares under Wine
    (what the manager's hosts show) holds; the frame is kept as NAME.ppm."""
    path = WORK / f"{name}.ppm"
    # Found by its class, the window may not have painted yet.
    reply = wait_for(lambda: (lambda r: r if r.startswith("ok") else None)(host(f"frame {windows_path(path)}")), 5)
    check(reply, "no shared frame")
    data = path.read_bytes()
    header = data.split(b"\n", 3)
    width, height = (int(v) for v in header[1].split())
    pixels = header[3][:width * height * 3]
    wanted = bytes(rgb)
    return sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == wanted)


def difference(a, b):
    """(differing pixels, PSNR in dB or inf) of two pictures of one size."""
    ae = subprocess.run(["compare", "-metric", "AE", str(a), str(b), "null:"], capture_output=True, text=True, timeout=60)
    psnr = subprocess.run(["compare", "-metric", "PSNR", str(a), str(b), "null:"], capture_output=True, text=True, timeout=60)
    if ae.returncode == 2 or psnr.returncode == 2:
        raise AssertionError(f"cannot compare {a} and {b}: {ae.stderr.strip()}")
    pixels = float(ae.stderr.split()[0])
    text = psnr.stderr.split()[0]
    return int(pixels), (float("inf") if text == "inf" else float(text))


def size_of(path):
    out = subprocess.run(["identify", "-format", "%wx%h", str(path)], capture_output=True, text=True, timeout=30).stdout
    return tuple(int(v) for v in out.split("x"))


def snapshot_matching(host, reference, lossless, seconds=20, min_psnr=35):
    """Snapshots until one matches the reference (the first pictures may be
    from before the whole desktop arrived); returns the last (pixels, psnr)."""
    end = time.time() + seconds
    result = None
    while time.time() < end:
        shot = host.snapshot()
        if shot and size_of(shot) == size_of(reference):
            result = difference(shot, reference)
            if (lossless and result[0] == 0) or (not lossless and result[1] >= min_psnr):
                return result, shot
        time.sleep(0.5)
    return result, None


# ---- the tests -------------------------------------------------------------------

RESULTS = []
FIGURES = []


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def picture_test(server_kind, encoding, lossless, quality=8, min_psnr=35):
    def run():
        server = start_xvnc() if server_kind == "Xvnc" else start_x11vnc()
        draw_picture(server)
        time.sleep(0.5)
        reference = server.screen_png(WORK / f"screen-{server_kind}-{encoding}.png")
        snaps = WORK / f"snaps-{server_kind}-{encoding}"
        snaps.mkdir(exist_ok=True)
        host = Host(snaps)
        try:
            choice = "-nojpeg" if lossless else f"-quality {quality}"
            host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -encoding {encoding} {choice}",
                              f"vnc_{server_kind}_{encoding}_{quality}")
            result, shot = snapshot_matching(host, reference, lossless, min_psnr=min_psnr)
            check(result is not None, "no snapshot of the server's size")
            pixels, psnr = result
            FIGURES.append(f"{server_kind} {encoding}{'' if lossless else f' quality {quality}'}: "
                           f"{pixels} pixels differ, PSNR {psnr} dB")
            if lossless:
                check(pixels == 0, f"{pixels} pixels differ from the server's screen (PSNR {psnr})")
            else:
                check(psnr >= min_psnr, f"PSNR {psnr} dB < {min_psnr}")
            check(host("alive") == "alive", "the viewer ended")
            if server_kind == "x11vnc":
                server_log = (WORK / f"x11vnc-{server.port}.log").read_text(errors="replace")
                check(f"using {encoding.lower()} encoding for client" in server_log.lower(),
                      f"x11vnc did not choose {encoding}")
        finally:
            host.close()
            PROCESSES.stop(server.process)
    return run


def test_password_and_resize():
    """Right password: the picture and an aspect answer; xrandr on Xvnc: a new
    size, a new aspect answer and the new picture. Screen count: 1."""
    server = start_xvnc()
    draw_picture(server)
    snaps = WORK / "snaps-resize"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -encoding Zrle", "vnc_resize")
        reference = server.screen_png(WORK / "resize-before.png")
        result, _ = snapshot_matching(host, reference, True)
        check(result and result[0] == 0, f"picture before the resize differs: {result}")
        check(host("aspect") == "aspect 133", "aspect of 640x480")
        check(host("screens") == "screens 1", "one screen")
        server.run("xrandr", "-s", "1280x720", check=True)
        reply = host("wait-aspect 177 15000", timeout=30)
        check(reply == "aspect 177", f"no new aspect answer after the resize: {reply}; {host('answers')}")
        draw_picture(server)  # the root background again, now on the bigger screen
        time.sleep(0.5)
        reference = server.screen_png(WORK / "resize-after.png")
        result, shot = snapshot_matching(host, reference, True)
        check(result and result[0] == 0, f"picture after the resize differs: {result}")
        check(size_of(shot) == (1280, 720), f"snapshot size {size_of(shot)}")
        FIGURES.append(f"resize answers: {host('answers')}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def server_size(server):
    out = server.run("xdpyinfo", capture_output=True, text=True).stdout
    match = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
    return (int(match.group(1)), int(match.group(2))) if match else None


def viewer_size(host):
    reply = host("viewersize")
    check(reply.startswith("size "), f"viewersize: {reply}")
    return tuple(int(v) for v in reply.split()[1:3])


def test_resize_remote():
    """-resizeremote: embedded and resized twice, the viewer's window gives
    Xvnc's screen its client size each time (xdpyinfo on the server's
    display), and the size then stays (no request loop). A server that
    refuses (-AcceptSetDesktopSize=0) keeps its size and the viewer runs on;
    its status line says why (screenshot resize-refused.png)."""
    server = start_xvnc()
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -encoding Zrle -resizeremote", "vnc_fit")
        check(wait_for(lambda: host("aspect") == "aspect 133", 15), "not connected")
        for width, height in ((800, 600), (1000, 560)):
            check(host(f"embed {width} {height}") == "ok", "embed")
            wanted = viewer_size(host)
            check(wanted != (WIDTH, HEIGHT), f"the host did not resize the viewer: {wanted}")
            reached = wait_for(lambda: server_size(server) == wanted, 15)
            check(reached, f"Xvnc is {server_size(server)}, the viewer's client area {wanted}")
            time.sleep(2)
            check(server_size(server) == wanted and viewer_size(host) == wanted,
                  f"not settled: Xvnc {server_size(server)}, viewer {viewer_size(host)}")
            FIGURES.append(f"resize remote: viewer client area {wanted}, Xvnc {server_size(server)}")
        check(host("alive") == "alive", "the viewer ended")
    finally:
        host.close()
        PROCESSES.stop(server.process)

    refusing = start_xvnc(extra=["-AcceptSetDesktopSize=0"])
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{refusing.port} -password {PASSWORD} -encoding Zrle -resizeremote", "vnc_nofit")
        check(wait_for(lambda: host("aspect") == "aspect 133", 15), "not connected")
        check(host("resizeviewer 700 520") == "ok", "resizeviewer")
        time.sleep(2)
        subprocess.run(["import", "-window", "root", str(WORK / "resize-refused.png")], timeout=30)
        check(server_size(refusing) == (WIDTH, HEIGHT), f"a refusing Xvnc changed to {server_size(refusing)}")
        check(host("alive") == "alive", "the viewer ended after the refusal")
    finally:
        host.close()
        PROCESSES.stop(refusing.process)


def ring_bell(server, times):
    """XBell on the server's display, `times` times at once."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = x11.XOpenDisplay(f":{server.display}".encode())
    check(display, f"cannot open :{server.display}")
    for _ in range(times):
        x11.XBell(ctypes.c_void_p(display), 0)
    x11.XFlush(ctypes.c_void_p(display))
    x11.XCloseDisplay(ctypes.c_void_p(display))


def test_bell_reaches_host():
    """Embedded, the viewer reports the server's bell to its host panel
    (WM_COPYDATA 3 from its own window), like its flashing at most once a
    second: a burst of three is one report, one more after a pause another."""
    server = start_xvnc()
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -encoding Zrle", "vnc_bell")
        check(wait_for(lambda: host("aspect") == "aspect 133", 15), "not connected")
        check(host("embed 800 600") == "ok", "embed")
        check(host("bells 0") == "bells 0", "a bell before any rang")
        ring_bell(server, 3)
        check(wait_for(lambda: host("bells 200") != "bells 0", 10), "no bell report")
        time.sleep(1.5)
        check(host("bells 0") == "bells 1", f"a burst of three: {host('bells 0')}")
        ring_bell(server, 1)
        check(wait_for(lambda: host("bells 200") == "bells 2", 10), f"the next ring: {host('bells 0')}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_wrong_password():
    """The message stays and the viewer does not try again by itself (the
    server's log counts one connection, also after the first pauses of the
    reconnect schedule, 1 + 2 + 4 s, are over); Enter presses "Try again"."""
    server_log = WORK / "xvnc-wrong-password.log"
    server = start_xvnc(log_path=server_log)
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password wrong -encoding Zrle", "vnc_wrongpw")
        title = wait_for(lambda: (lambda t: t if "Authentication failed" in t else None)(host("title")), 15)
        check(title, f"no authentication message: {host('title')}")
        check("password" in title, title)
        check(host("alive") == "alive", "the viewer must stay with its message until closed")
        subprocess.run(["import", "-window", "root", str(WORK / "wrong-password.png")], timeout=30)
        time.sleep(8)
        check(viewer_attempts(server_log) == 1,
              f"{viewer_attempts(server_log)} attempts: a refused password must not be tried again by itself")
        check("Authentication failed" in host("title"), f"the message went: {host('title')}")
        host("focus")
        host("key 0x0D")  # "Try again"
        check(wait_for(lambda: viewer_attempts(server_log) == 2, 15), "Enter did not try again")
        check(wait_for(lambda: "Authentication failed" in host("title"), 15), f"no message again: {host('title')}")
        check(host("close").startswith("exited"), "WM_CLOSE must end the process")
        host.started = False
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_password_asked_when_none_given():
    """No password given and the server asks for one: the viewer asks (a
    masked prompt over its window) instead of sending an empty one. Cancel
    ends the attempt with a message and sends the server nothing for the
    password (its log has no failed login); "Try again" asks again, and the
    password entered logs in."""
    server_log = WORK / "xvnc-asked-password.log"
    server = start_xvnc(log_path=server_log)
    draw_picture(server)
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -encoding Zrle", "vnc_asked")
        shown = host("password")
        check(shown.startswith("shown masked"), f"no masked password prompt: {shown}")
        host("password cancel")
        title = wait_for(lambda: (lambda t: t if "no password was entered" in t else None)(host("title")), 15)
        check(title, f"no message after Cancel: {host('title')}")
        check(host("password") == "none", "the prompt stayed after Cancel")
        text = server_log.read_text(errors="replace")
        check(viewer_attempts(server_log) == 1, f"{viewer_attempts(server_log)} attempts, expected one")
        for failure in ("Authentication failure", "AuthFailure", "blacklisted"):
            check(failure not in text, f"Cancel cost a failed login ({failure!r}):\n{text[-2000:]}")
        host("focus")
        host("key 0x0D")  # "Try again"
        check(host("password").startswith("shown masked"), "\"Try again\" did not ask for the password again")
        host(f"password enter {PASSWORD}")
        reference = server.screen_png(WORK / "asked-password.png")
        result, _ = snapshot_matching(host, reference, True)
        check(result and result[0] == 0, f"the picture after the entered password differs: {result}")
        text = server_log.read_text(errors="replace")
        for failure in ("Authentication failure", "AuthFailure", "blacklisted"):
            check(failure not in text, f"a failed login ({failure!r}):\n{text[-2000:]}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_reconnect_after_server_restart():
    """Xvnc ends under a running session and starts again on the same port,
    with a larger desktop: the viewer keeps its window and says so, connects
    again by itself, reports the new aspect to its host, shows the new
    server's screen exactly and sends it input."""
    server = start_xvnc()
    draw_picture(server)
    snaps = WORK / "snaps-reconnect"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    xev = None
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -encoding Zrle", "vnc_reconnect")
        reference = server.screen_png(WORK / "reconnect-before.png")
        result, _ = snapshot_matching(host, reference, True)
        check(result and result[0] == 0, f"picture before the restart differs: {result}")
        check(host("aspect") == "aspect 133", "aspect of 640x480")
        PROCESSES.stop(server.process)
        lost = wait_for(lambda: (lambda t: t if "was lost" in t else None)(host("title")), 15)
        check(lost, f"no message of the lost connection: {host('title')}")
        check(host("alive") == "alive", "the viewer ended with its server")
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", str(WORK / "reconnect-waiting.png")], timeout=30)
        check(frame_pixels(host, "reconnect-frame-lost", ALARM_PANEL) > 2000, "the shared frame lacks the message")
        server = start_xvnc(geometry="1280x720", port=server.port)
        reply = host("wait-aspect 177 45000", timeout=60)
        check(reply == "aspect 177", f"no aspect answer from the server started again: {reply}; {host('answers')}")
        check("was lost" not in host("title"), f"the message stayed: {host('title')}")
        draw_picture(server)
        time.sleep(0.5)
        reference = server.screen_png(WORK / "reconnect-after.png")
        result, shot = snapshot_matching(host, reference, True)
        check(result and result[0] == 0, f"picture after the reconnect differs: {result}")
        check(size_of(shot) == (1280, 720), f"snapshot size {size_of(shot)}")
        check(frame_pixels(host, "reconnect-frame-after", ALARM_PANEL) == 0, "the message stayed in the shared frame")
        xev, record = start_xev(server)
        host("focus")
        host("key 0x41")
        time.sleep(1.0)
        keys, _ = xev_events(record)
        check("a" in [name for kind, name in keys if kind == "KeyPress"], f"no key reached the new server: {keys}")
        FIGURES.append(f"reconnect answers: {host('answers')}")
    finally:
        host.close()
        if xev:
            PROCESSES.stop(xev)
        PROCESSES.stop(server.process)


def test_close_while_reconnecting():
    """Closing a session whose server went away ends it while it waits to
    connect again, as at any other time (the host waits 10 s at most)."""
    server = start_xvnc()
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD}", "vnc_close_waiting")
        check(wait_for(lambda: host("aspect") == "aspect 133", 10), "not connected")
        PROCESSES.stop(server.process)
        check(wait_for(lambda: "was lost" in host("title"), 15), f"no message: {host('title')}")
        time.sleep(4)  # past the first attempts, into a longer pause
        reply = host("close", timeout=30)
        host.started = False
        check(reply.startswith("exited"), f"WM_CLOSE while reconnecting: {reply}")
    finally:
        host.close()


def test_silent_server_says_connecting():
    """A server that takes the connection and never answers: from the first
    paint the window, and the frame it shares, say "Connecting to ..."."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)  # connections complete in the backlog; nothing is ever sent
    port = listener.getsockname()[1]
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{port}", "vnc_silent")
        check(frame_pixels(host, "connecting-frame", NOTICE_PANEL) > 1000, "no notice in the shared frame")
        check(frame_pixels(host, "connecting-frame", (255, 255, 255)) > 50, "no text in the notice")
        subprocess.run(["import", "-window", "root", str(WORK / "connecting.png")], timeout=30)
        check("vncviewer:" not in host("title"), f"a failure while connecting: {host('title')}")
    finally:
        host.close()
        listener.close()


def start_xev(server):
    out = open(WORK / f"xev-{server.display}.txt", "w")
    process = PROCESSES.start(["xev", "-geometry", f"{WIDTH}x{HEIGHT}+0+0", "-event", "keyboard", "-event", "button"],
                              env=server.env(), stdout=out)
    time.sleep(1.0)
    return process, WORK / f"xev-{server.display}.txt"


def xev_events(path):
    text = path.read_text(errors="replace")
    keys = re.findall(r"(KeyPress|KeyRelease) event.*?keysym 0x[0-9a-f]+, (\w+)\)", text, re.S)
    buttons = re.findall(r"(ButtonPress|ButtonRelease) event.*?root:\((\d+),(\d+)\).*?button (\d+)", text, re.S)
    return keys, buttons


def test_input_reaches_server():
    """Keys (a character, Shift, a Ctrl chord), clicks at a known place, the
    wheel and Ctrl-Alt-Del, as xev on the server's display saw them."""
    server = start_xvnc()
    xev, record = start_xev(server)
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD}", "vnc_input")
        wait_for(lambda: host("title").find("vncviewer") >= 0 and host("aspect") == "aspect 133", 10)
        time.sleep(1.0)
        host("focus")
        host("click 320 240")          # 1:1 window: the server's (320, 240)
        host("key 0x41")               # 'a'
        host("chord 0x10 0x42")        # Shift+b: 'B'
        host("chord 0x11 0x43")        # Ctrl+c: Control_L and 'c', not a control code
        host("key 0x0D")               # Return
        host("wheel 1")
        host("wheel -1")
        host("click 100 50 3")         # right button
        host("syscommand 110")         # Ctrl-Alt-Del
        time.sleep(1.0)
        keys, buttons = xev_events(record)
        pressed = [name for kind, name in keys if kind == "KeyPress"]
        FIGURES.append(f"xev key presses: {pressed}; buttons: {[(b[0], b[1], b[2], b[3]) for b in buttons]}")
        for wanted in ["a", "Shift_L", "B", "Control_L", "c", "Return", "Alt_L", "Delete"]:
            check(wanted in pressed, f"{wanted} did not reach the server: {pressed}")
        check(pressed.index("Shift_L") < pressed.index("B"), "Shift before B")
        presses = [(int(x), int(y), int(b)) for kind, x, y, b in buttons if kind == "ButtonPress"]
        check(any(b == 1 and abs(x - 320) <= 1 and abs(y - 240) <= 1 for x, y, b in presses), f"left click: {presses}")
        check(any(b == 3 and abs(x - 100) <= 1 and abs(y - 50) <= 1 for x, y, b in presses), f"right click: {presses}")
        check(any(b == 4 for _, _, b in presses) and any(b == 5 for _, _, b in presses), f"wheel: {presses}")
        releases = [name for kind, name in keys if kind == "KeyRelease"]
        for name in ["Control_L", "Alt_L", "Delete", "Shift_L"]:
            check(name in releases, f"{name} stayed down: {releases}")
    finally:
        host.close()
        PROCESSES.stop(xev)
        PROCESSES.stop(server.process)


def test_view_only_sends_nothing():
    server = start_xvnc()
    xev, record = start_xev(server)
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -viewOnly", "vnc_viewonly")
        check(wait_for(lambda: host("aspect") == "aspect 133", 10), "not connected")
        time.sleep(1.0)
        host("focus")
        host("click 320 240")
        host("key 0x41")
        host("syscommand 110")
        time.sleep(1.0)
        keys, buttons = xev_events(record)
        check(not keys and not buttons, f"view-only sent input: {keys} {buttons}")
    finally:
        host.close()
        PROCESSES.stop(xev)
        PROCESSES.stop(server.process)


def offer_server_clipboard(server, text):
    """An X client on the server that owns its clipboard selection with `text`."""
    xclip = PROCESSES.start(["xclip", "-i", "-selection", "clipboard", "-loops", "5"], env=server.env(),
                            stdin=subprocess.PIPE)
    xclip.stdin.write(text.encode("utf-8"))
    xclip.stdin.close()
    return xclip


def clipboard_test(server_kind, to_server, to_viewer):
    """The Windows clipboard reaches the server's X selection and back. Xvnc
    speaks the extended clipboard, so text beyond Latin-1 survives."""
    def run():
        server = start_xvnc() if server_kind == "Xvnc" else start_x11vnc()
        host = Host(WORK)
        xclip = None
        try:
            host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD}", f"vnc_clip_{server_kind}")
            check(wait_for(lambda: host("aspect") == "aspect 133", 10), "not connected")
            # The clipboard goes out only while the session has the keyboard.
            check(host("focus") == "ok", "no focus")
            # Viewer to server: the Windows clipboard reaches the server's selection.
            host(f"setclip {to_server}")
            got = wait_for(lambda: (lambda t: t if t.endswith(to_server[-6:]) else None)(
                server.run("xclip", "-o", "-selection", "clipboard", capture_output=True).stdout.decode("utf-8", "replace")),
                10)
            check(got == to_server, f"server clipboard: {got!r}")
            # Server to viewer: an X client's selection reaches the Windows clipboard.
            xclip = offer_server_clipboard(server, to_viewer)
            expected = "clip " + to_viewer.replace("\n", "|/")
            seen = []
            clip = wait_for(lambda: (lambda t: seen.append(t) or (t if t == expected else None))(host("getclip")), 10, 0.5)
            log("clipboard seen:", seen[-3:])
            check(clip == expected, f"Windows clipboard: {seen[-1] if seen else None!r}, expected {expected!r}")
        finally:
            host.close()
            if xclip:
                PROCESSES.stop(xclip)
            PROCESSES.stop(server.process)
    return run


def server_clipboard(server):
    return server.run("xclip", "-o", "-selection", "clipboard", capture_output=True).stdout.decode("utf-8", "replace")


def test_clipboard_disabled():
    """With -disableclipboard nothing crosses, either way."""
    server = start_xvnc()
    host = Host(WORK)
    xclip = None
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -disableclipboard", "vnc_noclip")
        check(wait_for(lambda: host("aspect") == "aspect 133", 10), "not connected")
        check(host("focus") == "ok", "no focus")
        host("setclip must stay here")
        time.sleep(2.0)
        out = server_clipboard(server)
        check("must stay here" not in out, f"clipboard went out: {out!r}")
        xclip = offer_server_clipboard(server, "must stay there")
        time.sleep(2.0)
        clip = host("getclip")
        check(clip == "clip must stay here", f"the server's clipboard came in: {clip!r}")
    finally:
        host.close()
        if xclip:
            PROCESSES.stop(xclip)
        PROCESSES.stop(server.process)


def test_clipboard_goes_out_only_with_the_focus():
    """A copy made while another program has the keyboard stays local until
    the session has the focus again; then it is sent."""
    server = start_xvnc()
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD}", "vnc_clipfocus")
        check(wait_for(lambda: host("aspect") == "aspect 133", 10), "not connected")
        check(host("focus") == "ok", "no focus")
        host("setclip copied in the session")
        check(wait_for(lambda: server_clipboard(server) == "copied in the session", 10),
              f"a copy made with the focus did not go out: {server_clipboard(server)!r}")
        check(host("unfocus") == "ok", "the host did not take the front")
        host("setclip copied in another program")
        host("setclip copied in another program, twice")
        time.sleep(3.0)
        out = server_clipboard(server)
        check(out == "copied in the session", f"a copy made elsewhere went out: {out!r}")
        check(host("focus") == "ok", "no focus")
        check(wait_for(lambda: server_clipboard(server) == "copied in another program, twice", 10),
              f"the copy made away was not announced on the return: {server_clipboard(server)!r}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


class Repeater:
    """A tiny repeater: takes the viewer, reads its 250-byte ID block, and
    relays to the server when the ID is the expected one."""

    def __init__(self, server_port, expected_id, greeting, connections=1):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(20)
        self.port = self.listener.getsockname()[1]
        self.server_port, self.expected_id, self.greeting = server_port, expected_id, greeting
        self.block = None
        self.connections = connections
        threading.Thread(target=self._serve_all, daemon=True).start()

    def _serve_all(self):
        for _ in range(self.connections):
            try:
                viewer, _ = self.listener.accept()
            except OSError:
                return
            self._serve(viewer)

    def _serve(self, viewer):
        viewer.settimeout(20)
        if self.greeting:
            viewer.sendall(b"RFB 000.000\n")
        block = b""
        while len(block) < 250:
            chunk = viewer.recv(250 - len(block))
            if not chunk:
                break
            block += chunk
        self.block = block
        if block != (b"ID:" + self.expected_id.encode()).ljust(250, b"\0"):
            viewer.close()
            return
        server = socket.create_connection(("127.0.0.1", self.server_port), timeout=20)

        def pump(a, b):
            try:
                while True:
                    data = a.recv(65536)
                    if not data:
                        break
                    b.sendall(data)
            except OSError:
                pass
            for s in (a, b):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        threading.Thread(target=pump, args=(viewer, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, viewer), daemon=True).start()

    def close(self):
        self.listener.close()


def repeater_test(greeting):
    def run():
        server = start_xvnc()
        draw_picture(server)
        time.sleep(0.5)
        reference = server.screen_png(WORK / f"repeater-{greeting}.png")
        repeater = Repeater(server.port, "12345", greeting)
        snaps = WORK / f"snaps-repeater-{greeting}"
        snaps.mkdir(exist_ok=True)
        host = Host(snaps)
        try:
            host.start_viewer(f"-proxy 127.0.0.1::{repeater.port} 12345 -password {PASSWORD} -encoding Hextile",
                              f"vnc_repeater{int(greeting)}")
            result, _ = snapshot_matching(host, reference, True)
            check(repeater.block is not None and repeater.block.startswith(b"ID:12345\0"), f"ID block {repeater.block!r}")
            check(len(repeater.block) == 250, f"ID block of {len(repeater.block)} bytes")
            check(result and result[0] == 0, f"picture through the repeater differs: {result}")
        finally:
            host.close()
            repeater.close()
            PROCESSES.stop(server.process)
    return run


class ScriptedServer:
    """An RFB 3.8 server without security whose desktop is two 320x240
    screens side by side (left red, right blue), told by ExtendedDesktopSize;
    or, with `garbage`, one that answers the handshake and then sends junk;
    or, with `jpeg`, one that sends that Tight JPEG picture for a 64x64
    rectangle."""

    def __init__(self, garbage=False, jpeg=None):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(20)
        self.port = self.listener.getsockname()[1]
        self.garbage = garbage
        self.jpeg = jpeg
        self.connections = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        try:
            client, _ = self.listener.accept()
        except OSError:
            return
        self.connections += 1
        client.settimeout(20)
        try:
            client.sendall(b"RFB 003.008\n")
            client.recv(12)
            client.sendall(bytes([1, 1]))  # security: None
            client.recv(1)
            client.sendall(struct.pack(">I", 0))
            client.recv(1)  # ClientInit
            width, height = 640, 240
            name = b"two screens"
            client.sendall(struct.pack(">HHBBBBHHHBBB3xI", width, height, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0, len(name)) + name)
            if self.jpeg:
                time.sleep(0.5)
                size = len(self.jpeg)
                length = bytes([(size & 0x7F) | 0x80, (size >> 7) & 0x7F]) if size > 0x7F else bytes([size])
                client.sendall(struct.pack(">BxH", 0, 1) + struct.pack(">HHHHi", 0, 0, 64, 64, 7) +
                               bytes([0x90]) + length + self.jpeg)
                time.sleep(5)
                return
            if self.garbage:
                time.sleep(0.5)
                client.sendall(bytes([0, 0, 0, 1]) + struct.pack(">HHHHi", 0, 0, 60000, 60000, 0))  # too large a rectangle
                time.sleep(5)
                return
            time.sleep(0.5)  # let SetPixelFormat, SetEncodings and the request arrive
            screens = struct.pack(">B3x", 2) + struct.pack(">IHHHHI", 1, 0, 0, 320, 240, 0) + struct.pack(">IHHHHI", 2, 320, 0, 320, 240, 0)
            pixels = bytearray()
            for _ in range(height):
                pixels += bytes([0x10, 0x10, 0xe0, 0]) * 320 + bytes([0xe0, 0x40, 0x10, 0]) * 320  # B G R X
            client.sendall(struct.pack(">BxH", 0, 2) + struct.pack(">HHHHi", 0, 0, width, height, -308) + screens +
                           struct.pack(">HHHHi", 0, 0, width, height, 0) + bytes(pixels))
            while client.recv(4096):
                pass
        except OSError:
            pass
        finally:
            client.close()

    def close(self):
        self.listener.close()


class HostileServer:
    """An RFB 3.8 server without security and a 64x48 desktop that draws one
    grey picture on the first request, then misbehaves by `script(client)`:
    holds the connection without a word, floods bells, resizes without end.
    `closed` is set once it sees the viewer close the connection."""

    WIDTH, HEIGHT = 64, 48

    def __init__(self, script):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(20)
        self.port = self.listener.getsockname()[1]
        self.script = script
        self.greeted = threading.Event()
        self.closed = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    @staticmethod
    def picture(width, height, bgrx):
        return struct.pack(">HHHHi", 0, 0, width, height, 0) + bytes(bgrx) * (width * height)

    def _serve(self):
        try:
            client, _ = self.listener.accept()
        except OSError:
            return
        client.settimeout(20)
        try:
            client.sendall(b"RFB 003.008\n")
            client.recv(12)
            client.sendall(bytes([1, 1]))
            client.recv(1)
            client.sendall(struct.pack(">I", 0))
            client.recv(1)
            name = b"hostile"
            client.sendall(struct.pack(">HHBBBBHHHBBB3xI", self.WIDTH, self.HEIGHT, 32, 24, 0, 1, 255, 255, 255,
                                       16, 8, 0, len(name)) + name)
            time.sleep(0.5)  # SetPixelFormat, SetEncodings and the first request
            client.sendall(struct.pack(">BxH", 0, 1) + self.picture(self.WIDTH, self.HEIGHT, (0x80, 0x80, 0x80, 0)))
            self.greeted.set()
            self.script(client)
        except OSError:
            pass
        finally:
            client.close()

    def watch_close(self, client, seconds):
        """Reads what the viewer sends until it closes the connection."""
        client.settimeout(seconds)
        try:
            while client.recv(65536):
                pass
            self.closed.set()
        except ConnectionResetError:
            self.closed.set()
        except OSError:
            pass

    def close(self):
        self.listener.close()


def close_test(script):
    """Closing the viewer while its server misbehaves ends the connection and
    the process at once: the host sees the process gone (it waits 10 s at
    most where it used to take a minute), and the server, looking once the
    viewer is gone, finds the socket closed."""
    def run():
        gone = threading.Event()
        server = HostileServer(lambda client: script(server, client, gone))
        host = Host(WORK)
        try:
            host.start_viewer(f"127.0.0.1::{server.port}", "vnc_close_hostile")
            check(server.greeted.wait(15), "the viewer did not connect")
            check(wait_for(lambda: host("aspect") == "aspect 133", 10), "no picture")
            started = time.monotonic()
            reply = host("close", timeout=30)
            host.started = False
            FIGURES.append(f"{script.__name__}: closed in {time.monotonic() - started:.2f} s")
            check(reply.startswith("exited"), f"the viewer still runs 10 s after WM_CLOSE: {reply}")
            gone.set()
            check(wait_for(server.closed.is_set, 10), "the server found the connection still open")
        finally:
            gone.set()
            host.close()
            server.close()
    return run


def hang(server, client, gone):
    """A hung server: reads nothing, sends nothing and closes nothing until
    the viewer is gone, then looks whether the connection was closed."""
    gone.wait(60)
    server.watch_close(client, 5)


def picture_colour(host):
    """The colour of the viewer's picture at (10, 10), by its snapshot."""
    shot = host.snapshot()
    if not shot:
        return None
    return subprocess.run(["convert", str(shot), "-format", "%[pixel:p{10,10}]", "info:"],
                          capture_output=True, text=True, timeout=30).stdout


def test_bell_flood_holds_no_picture():
    """2 MB of bells, then a red picture: the bells are read and dropped in
    bulk, and the picture after them shows (it took more than 90 s)."""
    sent = {}

    def flood(server, client):
        client.sendall(bytes([2]) * (2 << 20))
        client.sendall(struct.pack(">BxH", 0, 1) + server.picture(server.WIDTH, server.HEIGHT, (0x10, 0x10, 0xE0, 0)))
        sent["at"] = time.monotonic()
        server.watch_close(client, 60)

    server = HostileServer(lambda client: flood(server, client))
    snaps = WORK / "snaps-bells"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -encoding Raw", "vnc_bell_flood")
        check(server.greeted.wait(15), "the viewer did not connect")
        check(wait_for(lambda: "at" in sent, 30), "the server could not send its bells")
        red = wait_for(lambda: picture_colour(host) == "srgb(224,16,16)", 30, step=0.05)
        FIGURES.append(f"2 MB of bells: the picture after them shown {time.monotonic() - sent['at']:.2f} s after it was sent")
        check(red, f"the picture after the bells did not show: {picture_colour(host)}")
        check(host("alive") == "alive", "the viewer ended")
    finally:
        host.close()
        server.close()


def test_resize_flood():
    """Sixty desktop resizes back and forth between 16384x4096 and 640x480,
    the last one followed by a red picture: the window keeps answering (the
    slowest answer is printed) and ends at the last size with the picture
    after it."""
    done = threading.Event()

    def resize(width, height):
        return struct.pack(">BxH", 0, 1) + struct.pack(">HHHHi", 0, 0, width, height, -223)

    def flood(client):
        threading.Thread(target=HostileServer.watch_close, args=(server, client, 60), daemon=True).start()
        for i in range(60):
            client.sendall(resize(16384, 4096) if i % 2 == 0 else resize(640, 480))
        client.sendall(struct.pack(">BxH", 0, 1) + server.picture(640, 480, (0x10, 0x10, 0xE0, 0)))
        done.set()
        server.closed.wait(60)

    server = HostileServer(flood)
    snaps = WORK / "snaps-resizes"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -encoding Raw", "vnc_resize_flood")
        check(server.greeted.wait(15), "the viewer did not connect")
        slowest = 0.0
        while not done.is_set() or slowest == 0.0:
            started = time.monotonic()
            host("aspect")  # sent to the viewer's window, which answers it
            slowest = max(slowest, time.monotonic() - started)
        check(wait_for(lambda: host("aspect") == "aspect 133", 20), f"not at the last size: {host('aspect')}")
        red = wait_for(lambda: picture_colour(host) == "srgb(224,16,16)", 20, step=0.1)
        check(red, f"the picture after the resizes did not show: {picture_colour(host)}")
        FIGURES.append(f"60 resizes: slowest window answer {slowest:.2f} s")
    finally:
        host.close()
        server.close()


def test_close_while_server_stopped():
    """Closing the viewer while its Xvnc is stopped (SIGSTOP) ends the
    viewer at once; once the server runs again its log shows the connection
    gone."""
    server_log = WORK / "stopped-xvnc.log"
    server = start_xvnc(log_path=server_log)
    host = Host(WORK)
    stopped = False
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD}", "vnc_close_stopped")
        check(wait_for(lambda: host("aspect") == "aspect 133", 15), "not connected")
        check(host("embed 800 600") == "ok", "embed")
        os.kill(server.process.pid, signal.SIGSTOP)
        stopped = True
        started = time.monotonic()
        reply = host("close", timeout=30)
        host.started = False
        FIGURES.append(f"stopped Xvnc: closed in {time.monotonic() - started:.2f} s")
        check(reply.startswith("exited"), f"the viewer still runs 10 s after WM_CLOSE: {reply}")
        os.kill(server.process.pid, signal.SIGCONT)
        stopped = False
        check(wait_for(lambda: "Connections: closed" in server_log.read_text(errors="replace"), 10),
              "Xvnc did not see the connection closed")
    finally:
        if stopped:
            os.kill(server.process.pid, signal.SIGCONT)
        host.close()
        PROCESSES.stop(server.process)


def test_screens_and_screen_choice():
    server = ScriptedServer()
    snaps = WORK / "snaps-screens"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    try:
        host.start_viewer(f"127.0.0.1::{server.port}", "vnc_screens")
        check(host("screens") == "screens 2", "two screens")
        check(host("aspect") == "aspect 266", "the whole desktop: 640x240")
        host("show 1")
        check(host("wait-aspect 133 5000") == "aspect 133", f"screen 2 is 320x240: {host('answers')}")
        host("show 0")
        host("show 3")  # no third screen: the whole desktop
        check(host("wait-aspect 266 5000") == "aspect 266", f"{host('answers')}")
        shot = host.snapshot()
        check(shot and size_of(shot) == (640, 240), "the snapshot holds the whole framebuffer")
        colours = subprocess.run(["convert", str(shot), "-format", "%[pixel:p{10,10}] %[pixel:p{600,200}]", "info:"],
                                 capture_output=True, text=True, timeout=30).stdout
        check(colours == "srgb(224,16,16) srgb(16,64,224)", f"left red, right blue: {colours}")
        FIGURES.append(f"scripted two-screen server answers: {host('answers')}")
    finally:
        host.close()
        server.close()


def test_garbage_and_refused_plugin():
    """A malicious server: a message, no crash. -dsmplugin: no connection at all."""
    server = ScriptedServer(garbage=True)
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port}", "vnc_garbage")
        title = wait_for(lambda: (lambda t: t if "vncviewer:" in t else None)(host("title")), 10)
        check(title and "outside" in title, f"message for a too-large rectangle: {host('title')}")
        check(host("alive") == "alive", "the viewer crashed")
    finally:
        host.close()
        server.close()
    listener = ScriptedServer()
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{listener.port} -password x -dsmplugin SecureVNCPlugin64.dsm", "vnc_plugin")
        time.sleep(2)
        title = host("title")
        check("plug-in" in title, f"no plug-in message: {title}")
        check(listener.connections == 0, "the viewer connected without the encryption asked for")
    finally:
        host.close()
        listener.close()


def jpeg_claiming(width, height):
    """A real 64x64 JPEG picture whose frame header (SOF0) claims another size."""
    data = bytearray(subprocess.run(["convert", "-size", "64x64", "gradient:red-blue", "-quality", "50",
                                     "-sampling-factor", "2x2", "-strip", "jpeg:-"], capture_output=True, check=True,
                                    timeout=30).stdout)
    at = data.index(b"\xff\xc0")
    data[at + 5:at + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def test_hostile_jpeg_header():
    """A Tight JPEG picture whose header claims 65500x65500 for a 64x64
    rectangle: the viewer refuses it with its message instead of handing it
    to the imaging component, which allocated gigabytes and crashed."""
    for claimed in (65500, 40000, 64):
        picture = jpeg_claiming(claimed, claimed if claimed != 64 else 65)
        server = ScriptedServer(jpeg=picture)
        host = Host(WORK)
        try:
            host.start_viewer(f"127.0.0.1::{server.port} -encoding Tight", f"vnc_jpeg_{claimed}")
            title = wait_for(lambda: (lambda t: t if "vncviewer:" in t else None)(host("title")), 15)
            check(title and "The server sent a JPEG picture that does not decode." in title,
                  f"{claimed}: no message for the picture: {host('title')}")
            check(host("alive") == "alive", f"{claimed}: the viewer ended")
            FIGURES.append(f"JPEG claiming {claimed}x{claimed if claimed != 64 else 65} in {len(picture)} bytes: {title}")
        finally:
            host.close()
            server.close()


def test_contract_commands_and_embedding():
    """The host's WM_SYSCOMMAND codes return at once (no modal box), 1007
    opens the settings window, and an embedded viewer keeps answering and
    drawing. WM_CLOSE ends the process."""
    server = start_xvnc()
    draw_picture(server)
    snaps = WORK / "snaps-embedded"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -nostatus -directx -noborder -notoolbar "
                          f"-encoding Tight -user someone -InfoMsg \"hello there\" -unknownoption", "vnc_contract")
        reference = server.screen_png(WORK / "embedded.png")
        result, _ = snapshot_matching(host, reference, False)
        check(result is not None, "not connected")
        for code in (50100, 50112):
            check(host(f"syscommand {code}", timeout=10) == "ok", f"WM_SYSCOMMAND {code} did not return")
        subprocess.run(["import", "-window", "root", str(WORK / "status-line.png")], timeout=30)
        check(host("syscommand 1007", timeout=10) == "ok", "settings did not return")
        check(host("toplevel ZeltoViewerSettings") == "yes", "no settings window")
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", str(WORK / "settings.png")], timeout=30)
        check(host("embed 800 600") == "ok", "embed")
        check(host("aspect") == "aspect 133", "aspect after embedding")
        result, _ = snapshot_matching(host, reference, False)
        check(result is not None and result[1] >= 35, f"embedded snapshot: {result}")
        reply = host("close", timeout=30)
        host.started = False
        check(reply.startswith("exited"), f"WM_CLOSE: {reply}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


TESTS = [
    ("xvnc_raw", picture_test("Xvnc", "Raw", True)),
    ("xvnc_hextile", picture_test("Xvnc", "Hextile", True)),
    ("xvnc_zrle", picture_test("Xvnc", "Zrle", True)),
    ("xvnc_tight_lossless", picture_test("Xvnc", "Tight", True)),
    ("xvnc_tight_jpeg", picture_test("Xvnc", "Tight", False)),
    ("x11vnc_hextile", picture_test("x11vnc", "Hextile", True)),
    ("x11vnc_zlib", picture_test("x11vnc", "Zlib", True)),
    ("x11vnc_zrle", picture_test("x11vnc", "Zrle", True)),
    ("x11vnc_tight_jpeg", picture_test("x11vnc", "Tight", False)),
    # ZYWRLE's one wavelet level (quality 9) measured 44 dB here and its three
    # levels (quality 1) 34 dB; drawing the coefficients without turning them
    # back into pixels gives about 20 dB.
    ("x11vnc_zywrle_fine", picture_test("x11vnc", "Zywrle", False, quality=9, min_psnr=38)),
    ("x11vnc_zywrle_coarse", picture_test("x11vnc", "Zywrle", False, quality=1, min_psnr=30)),
    ("password_and_resize", test_password_and_resize),
    ("resize_remote", test_resize_remote),
    ("bell_reaches_host", test_bell_reaches_host),
    ("wrong_password", test_wrong_password),
    ("password_asked", test_password_asked_when_none_given),
    ("reconnect", test_reconnect_after_server_restart),
    ("silent_server", test_silent_server_says_connecting),
    ("close_while_reconnecting", test_close_while_reconnecting),
    ("hostile_jpeg", test_hostile_jpeg_header),
    ("input", test_input_reaches_server),
    ("view_only", test_view_only_sends_nothing),
    ("clipboard_utf8", clipboard_test("Xvnc", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u2713 from Windows",
                                      "\u65e5\u672c\u8a9e \u2713 line 1\nline 2")),
    ("clipboard_disabled", test_clipboard_disabled),
    ("clipboard_focus", test_clipboard_goes_out_only_with_the_focus),
    ("repeater", repeater_test(False)),
    ("repeater_greeting", repeater_test(True)),
    ("screens", test_screens_and_screen_choice),
    ("garbage_and_plugin", test_garbage_and_refused_plugin),
    ("contract_and_embedding", test_contract_commands_and_embedding),
    ("close_hung_server", close_test(hang)),
    ("close_stopped_xvnc", test_close_while_server_stopped),
    ("bell_flood", test_bell_flood_holds_no_picture),
    ("resize_flood", test_resize_flood),
]


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    for name, test in TESTS:
        if ONLY and not any(part in name for part in ONLY):
            continue
        started = time.time()
        try:
            test()
            RESULTS.append((name, True, ""))
            log(f"PASS {name} ({time.time() - started:.1f} s)")
        except Exception as error:  # noqa: BLE001 - every failure is reported
            RESULTS.append((name, False, str(error)))
            log(f"FAIL {name} ({time.time() - started:.1f} s): {error}")
            traceback.print_exc()
        finally:
            PROCESSES.stop_all()
    for figure in FIGURES:
        log("  " + figure)
    failed = [name for name, ok, _ in RESULTS if not ok]
    log(f"{len(RESULTS) - len(failed)} of {len(RESULTS)} passed" + (f"; failed: {', '.join(failed)}" if failed else ""))
    return 1 if failed or not RESULTS else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    finally:
        PROCESSES.stop_all()
