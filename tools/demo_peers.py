#!/usr/bin/env python3
"""The demo's peers on loopback: real VNC servers with something alive on
their screens, UDP responders for the alive check, a small repeater, and the
configuration file that names them.

Usage: demo_peers.py CONFIG_PATH WORK_DIR

Writes the sessions into CONFIG_PATH (UTF-16 with byte-order mark, as the
program writes it), starts everything, prints "ready" and runs until it is
sent SIGTERM or SIGINT (or its standard input closes); then it stops every
process it started, by pid.

Sessions whose server runs answer the alive check on the same port number
as their VNC server (UDP and TCP), so their cards turn online; the offline
ones point at ports nobody answers. One session reaches its server through
the repeater by ID.
"""
import os
import pathlib
import selectors
import signal
import socket
import subprocess
import sys
import threading
from loopback import can_connect, free_display, wait_for

CONFIG, WORK = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
PASSWORD = "demo"
GEOMETRY = "1280x600"  # about the shape of a tab at the window's first size
ALIVE_TEXT = b"ZVNC_alive_check"
REPEATER_ID = "4711"

RUNNING = []  # every process started, stopped in reverse order


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def start(args, **kwargs):
    kwargs.setdefault("stdout", subprocess.DEVNULL)
    kwargs.setdefault("stderr", subprocess.DEVNULL)
    process = subprocess.Popen(args, **kwargs)
    RUNNING.append(process)
    return process


def stop_all():
    for process in reversed(RUNNING):
        if process.poll() is None:
            process.terminate()
    for process in reversed(RUNNING):
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)
    RUNNING.clear()


def port_is_free(port):
    """Free for TCP and UDP on 127.0.0.1 (the alive check uses the VNC port)."""
    for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
        with socket.socket(socket.AF_INET, kind) as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                return False
    return True


TAKEN = set()


def free_port(first=5950):
    for port in range(first, first + 2000):
        if port not in TAKEN and port_is_free(port):
            TAKEN.add(port)
            return port
    raise RuntimeError("no free port")


class VncServer:
    """Xvnc with a VNC password on 127.0.0.1, and a few X programs on it."""

    def __init__(self, programs):
        self.display, self.port = free_display(150, 400), free_port()
        password_file = WORK / f"passwd-{self.display}"
        password_file.write_bytes(subprocess.run(["vncpasswd", "-f"], input=(PASSWORD + "\n").encode(),
                                                 capture_output=True, check=True).stdout)
        password_file.chmod(0o600)
        start(["Xvnc", f":{self.display}", "-geometry", GEOMETRY, "-depth", "24", "-rfbauth", str(password_file),
               "-SecurityTypes", "VncAuth", "-interface", "127.0.0.1", "-rfbport", str(self.port),
               "-nolisten", "tcp", "-AlwaysShared", "-desktop", "demo"])
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.display}") and can_connect(self.port), 15):
            raise RuntimeError(f"Xvnc :{self.display} did not start")
        env = dict(os.environ, DISPLAY=f":{self.display}")
        for program in programs:
            start(program, env=env)


class UdpResponder(threading.Thread):
    """Echoes the alive check's datagram, as a VNC host's helper does."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", port))
        self.start()

    def run(self):
        while True:
            try:
                data, sender = self.socket.recvfrom(64)
            except OSError:
                return
            if data == ALIVE_TEXT:
                self.socket.sendto(data, sender)


class Repeater(threading.Thread):
    """Reads a viewer's 250-byte "ID:<n>" block and relays it to the server
    registered under that ID."""

    def __init__(self, targets):
        super().__init__(daemon=True)
        self.targets = targets  # ID text -> port
        self.port = free_port(5500)
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", self.port))
        self.listener.listen(8)
        self.start()

    def run(self):
        while True:
            try:
                viewer, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(viewer,), daemon=True).start()

    def serve(self, viewer):
        try:
            viewer.settimeout(10)
            block = b""
            while len(block) < 250:
                chunk = viewer.recv(250 - len(block))
                if not chunk:
                    raise OSError("viewer left")
                block += chunk
            ident = block[3:].split(b"\0", 1)[0].decode("ascii", "replace").lstrip("0") if block[:3] == b"ID:" else ""
            port = self.targets.get(ident)
            if port is None:
                raise OSError(f"unknown ID {ident!r}")
            server = socket.create_connection(("127.0.0.1", port), timeout=10)
        except OSError as error:
            log("repeater:", error)
            viewer.close()
            return
        viewer.settimeout(None)
        server.settimeout(None)
        relay(viewer, server)


def relay(a, b):
    selector = selectors.DefaultSelector()
    selector.register(a, selectors.EVENT_READ, b)
    selector.register(b, selectors.EVENT_READ, a)
    try:
        while True:
            for key, _ in selector.select():
                data = key.fileobj.recv(65536)
                if not data:
                    return
                key.data.sendall(data)
    except OSError:
        pass
    finally:
        a.close()
        b.close()


def colour_loop():
    """A test picture that moves: the background walks round the colour
    wheel, under a logo."""
    script = ("i=0; while true; do "
              "r=$(( (i*7) % 256 )); g=$(( (i*3 + 80) % 256 )); b=$(( 255 - (i*5) % 256 )); "
              "xsetroot -solid $(printf '#%02x%02x%02x' $r $g $b); i=$((i+1)); sleep 0.5; done")
    return ["sh", "-c", script]


def write_config(sessions):
    lines = ["[ZeltoViewer]", "e=ZeltoVNC Manager configuration"]
    for name, values in sessions:
        lines.append(f"[{name}]")
        lines += [f"{key}={value}" for key, value in values.items()]
    lines += ["[theme]", "theme=Windows10"]
    CONFIG.parent.mkdir(parents=True, exist_ok=True)
    CONFIG.write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-16"))  # with byte-order mark


def session(host, **extra):
    values = {"host": host, "password": PASSWORD, "encoder": "Tight", "viewOnly": 0, "cursorType": 0,
              "useRepeater": 0, "repeater": "", "idNumber": ""}
    values.update(extra)
    return values


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        clock = VncServer([["xsetroot", "-solid", "#2b5797"],
                           ["xclock", "-update", "1", "-geometry", "380x380+450+110"],
                           ["xclock", "-digital", "-update", "1", "-geometry", "+20+20"]])
        terminal = VncServer([["xterm", "-geometry", "150x36+20+20", "-fa", "Monospace", "-fs", "10",
                               "-e", "top", "-d", "1"]])
        picture = VncServer([colour_loop(), ["xlogo", "-geometry", "260x260+510+170"]])
        remote = VncServer([["xsetroot", "-solid", "#3c6e47"],
                            ["xeyes", "-geometry", "400x260+60+60"],
                            ["xterm", "-geometry", "70x16+600+300", "-fa", "Monospace", "-fs", "10", "-e", "sh",
                             "-c", "while true; do date; sleep 1; done"]])
        # An ordinary VNC server with no UDP responder: its card turns
        # online through the server's own greeting on its TCP port.
        plain = VncServer([["xsetroot", "-solid", "#6b3e75"],
                           ["xclock", "-geometry", "300x300+250+120"]])
        repeater = Repeater({REPEATER_ID: remote.port})
        for server in (clock, terminal, picture, remote):
            UdpResponder(server.port)
        nobody = [free_port(), free_port()]
        write_config([
            ("Clock", session(f"127.0.0.1:{clock.port}")),
            ("Terminal", session(f"127.0.0.1:{terminal.port}", encoder="Zrle")),
            ("Test picture", session(f"127.0.0.1:{picture.port}", viewOnly=1)),
            ("Behind the repeater", session(f"127.0.0.1:{remote.port}", useRepeater=1,
                                            repeater=f"127.0.0.1:{repeater.port}", idNumber=REPEATER_ID)),
            ("Plain VNC server", session(f"127.0.0.1:{plain.port}")),
            ("Build server (offline)", session(f"127.0.0.1:{nobody[0]}")),
            ("Old laptop (offline)", session(f"127.0.0.1:{nobody[1]}")),
        ])
        log(f"demo servers: clock :{clock.display} port {clock.port}, terminal :{terminal.display} port "
            f"{terminal.port}, picture :{picture.display} port {picture.port}, behind the repeater "
            f":{remote.display} port {remote.port} (repeater port {repeater.port}, ID {REPEATER_ID}), plain :{plain.display} "
            f"port {plain.port} (no UDP responder)")
        print("ready", flush=True)
        # Until told to end: SIGTERM, or the caller closing our input.
        sys.stdin.read()
    finally:
        stop_all()


if __name__ == "__main__":
    main()
