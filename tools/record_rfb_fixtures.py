#!/usr/bin/env python3
"""Records tests/fixtures/rfb/: what a real VNC server (TigerVNC's Xvnc) sends.

Starts Xvnc on a free display and a free loopback port without security,
paints a known picture on its root window, and for each encoding connects,
asks for that encoding (no JPEG quality level, so every encoding is
lossless) and one whole update, and saves every byte the server sent from
its version string on, until it falls silent. Also saves the server's
screen as xwd reads it (converted to PPM), which the decoded streams must
reproduce exactly, and the obfuscated forms vncpasswd makes of a few
passwords (DES as TigerVNC does it). Run by hand; needs the packages
tigervnc-standalone-server, tigervnc-tools, x11-apps and imagemagick.
"""
import os
import pathlib
import socket
import struct
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "fixtures" / "rfb"
WIDTH, HEIGHT = 96, 64

# Xvnc 1.12 answers RRE and Zlib with Raw: those two have hand-made tests only.
ENCODINGS = {"raw": 0, "hextile": 5, "tight": 7, "zrle": 16}
# ExtendedDesktopSize, DesktopSize, LastRect, rich cursor, compression level 6.
PSEUDO = [-308, -223, -224, -239, -256 + 6]


def free_display():
    for number in range(77, 120):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise RuntimeError("no free display")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def receive_until_silent(sock, quiet=1.0, limit=10.0):
    sock.settimeout(quiet)
    data = bytearray()
    end = time.time() + limit
    while time.time() < end:
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            break
        if not chunk:
            break
        data += chunk
    return bytes(data)


def exactly(sock, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise RuntimeError("server closed")
        data += chunk
    return bytes(data)


def record(port, encoding):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
        stream = bytearray()
        version = exactly(sock, 12)
        stream += version
        sock.sendall(b"RFB 003.008\n")
        count = exactly(sock, 1)
        types = exactly(sock, count[0])
        stream += count + types
        assert 1 in types, types
        sock.sendall(bytes([1]))
        result = exactly(sock, 4)
        stream += result
        sock.sendall(bytes([1]))  # shared
        head = exactly(sock, 24)
        name = exactly(sock, struct.unpack(">I", head[20:24])[0])
        stream += head + name
        # 32-bit little-endian true colour 0x00RRGGBB, as our viewer asks.
        sock.sendall(bytes([0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0]))
        encodings = [encoding] + PSEUDO
        sock.sendall(struct.pack(">BBH", 2, 0, len(encodings)) + b"".join(struct.pack(">i", e) for e in encodings))
        # Xvnc answers the first request with the screen layout alone and
        # sends the picture on the next request, as a viewer makes after
        # every update.
        sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, WIDTH, HEIGHT))
        stream += receive_until_silent(sock)
        sock.sendall(struct.pack(">BBHHHH", 3, 1, 0, 0, WIDTH, HEIGHT))
        stream += receive_until_silent(sock)
        return bytes(stream)


def main():
    FIXTURES.mkdir(parents=True, exist_ok=True)
    display = free_display()
    port = free_port()
    server = subprocess.Popen(["Xvnc", f":{display}", "-geometry", f"{WIDTH}x{HEIGHT}", "-depth", "24",
                               "-SecurityTypes", "None", "-interface", "127.0.0.1", "-rfbport", str(port),
                               "-nolisten", "tcp", "-AlwaysShared"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        env = dict(os.environ, DISPLAY=f":{display}")
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
            time.sleep(0.1)
        with tempfile.TemporaryDirectory() as scratch:
            picture = pathlib.Path(scratch) / "picture.png"
            # Flat areas, a smooth gradient, hard edges and a patch of noise:
            # something for every kind of tile and filter.
            subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "gradient:#2050ff-#ffe020",
                            "-fill", "#e01010", "-draw", "rectangle 8,6 40,30",
                            "-fill", "white", "-draw", "circle 70,40 80,40",
                            "-fill", "black", "-draw", "line 0,63 95,0",
                            "(", "-size", "20x12", "xc:gray", "+noise", "Random", "-seed", "7", ")",
                            "-geometry", "+4+44", "-composite", str(picture)], check=True)
            # display sets the root background and exits with 1 all the same.
            subprocess.run(["display", "-window", "root", str(picture)], env=env)
            time.sleep(0.5)
            for name, number in ENCODINGS.items():
                (FIXTURES / f"xvnc_{name}.rfb").write_bytes(record(port, number))
            xwd = pathlib.Path(scratch) / "screen.xwd"
            subprocess.run(["xwd", "-root", "-silent", "-out", str(xwd)], env=env, check=True)
            subprocess.run(["convert", f"xwd:{xwd}", f"ppm:{FIXTURES / 'xvnc_screen.ppm'}"], check=True)
    finally:
        server.terminate()
        server.wait(timeout=10)

    lines = ["# password obfuscated-hex, made with TigerVNC's vncpasswd -f (DES under a fixed key)"]
    for password in ["secret", "pw", "12345678", "abcdefghij"]:
        out = subprocess.run(["vncpasswd", "-f"], input=(password + "\n").encode(),
                             capture_output=True, check=True).stdout
        lines.append(f"{password} {out.hex().upper()}")
    (FIXTURES / "vncpasswd_obfuscated.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
