#!/usr/bin/env python3
"""Runs alive_xvnc_tests.exe under Wine against two real Xvnc servers.

Starts two TigerVNC Xvnc servers (VNC password) on 127.0.0.1 and gives the
test program their ports in ZELTO_ALIVE_ECHOED_PORT (the test answers the
UDP alive check beside this one) and ZELTO_ALIVE_PLAIN_PORT (no UDP echo).
The program walks the alive check over both many times across several
starts of the main window. Afterwards the servers' logs are read from
outside: the one with the echo saw no connection, the other one at most
one; neither counted a security failure; and the user's own login (the VNC
password sent as the protocol asks) succeeds on both. Ends with a non-zero
status when the program or any of these fails; stops every process it
started, by pid.

Usage: alive_servers.py ALIVE_XVNC_TESTS_EXE WORK_DIR [gtest arguments...]
Needs DISPLAY (for Wine) and WINEPREFIX in the environment.
"""
import os
import pathlib
import socket
import subprocess
import sys
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from loopback import free_display, free_port, stop_process, wait_for  # noqa: E402

EXE, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
EXTRA = sys.argv[3:]
PASSWORD = "al1ve!"


def start_xvnc(name, display, port, password_file):
    log = WORK / f"{name}.log"
    process = subprocess.Popen(["Xvnc", f":{display}", "-geometry", "320x240", "-depth", "24",
                                "-rfbauth", str(password_file), "-SecurityTypes", "VncAuth",
                                "-interface", "127.0.0.1", "-rfbport", str(port), "-nolisten", "tcp"],
                               stdout=subprocess.DEVNULL, stderr=log.open("w"))
    return process, log


def reversed_bits(byte):
    return int(f"{byte:08b}"[::-1], 2)


def vnc_login(port, password):
    """The user's own login: RFB 3.8, VncAuth; the server's security result."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        def read(count):
            data = b""
            while len(data) < count:
                more = s.recv(count - len(data))
                if not more:
                    raise ConnectionError(f"closed after {data!r}")
                data += more
            return data
        version = read(12)
        s.sendall(b"RFB 003.008\n")
        types = read(read(1)[0]) if version >= b"RFB 003.007\n" else None
        if not types:
            reason = read(int.from_bytes(read(4), "big"))
            return f"refused: {reason.decode(errors='replace')}"
        if 2 not in types:
            return f"no VncAuth among {list(types)}"
        s.sendall(b"\x02")
        challenge = read(16)
        key = bytes(reversed_bits(b) for b in password.encode()[:8].ljust(8, b"\0")).hex()
        response = subprocess.run(["openssl", "enc", "-des-ecb", "-nopad", "-K", key, "-provider", "legacy",
                                   "-provider", "default"], input=challenge, capture_output=True, check=True,
                                  timeout=30).stdout
        s.sendall(response)
        result = int.from_bytes(read(4), "big")
        return "ok" if result == 0 else f"failed ({result})"


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    password_file = WORK / "passwd"
    password_file.write_bytes(subprocess.run(["vncpasswd", "-f"], input=(PASSWORD + "\n").encode(),
                                             capture_output=True, check=True).stdout)
    servers = {}
    test = None
    try:
        for name in ("echoed", "plain"):
            display, port = free_display(400, 500), free_port()
            process, log = start_xvnc(name, display, port, password_file)
            servers[name] = (process, log, port)
            # Not by connecting: that would be a failed login itself.
            if not wait_for(lambda: "Listening for VNC connections" in log.read_text(errors="replace")
                            or process.poll() is not None, 15) or process.poll() is not None:
                print(f"Xvnc ({name}) did not start", flush=True)
                return 1
        env = dict(os.environ, ZELTO_ALIVE_ECHOED_PORT=str(servers["echoed"][2]),
                   ZELTO_ALIVE_PLAIN_PORT=str(servers["plain"][2]))
        test = subprocess.run(["wine", EXE] + EXTRA, env=env, timeout=240)
        status = test.returncode
        for name, (_, log, port) in servers.items():
            text = log.read_text(errors="replace")
            accepted = text.count("Connections: accepted")
            login = vnc_login(port, PASSWORD)
            print(f"{name} server: {accepted} connection(s) by the alive check; the user's login: {login}", flush=True)
            allowed = 0 if name == "echoed" else 1
            if accepted > allowed:
                print(f"FAILED: {name} server saw {accepted} connections, at most {allowed} allowed", flush=True)
                status = status or 1
            for bad in ("blacklist", "Too many security failures"):
                if bad.lower() in text.lower():
                    print(f"FAILED: {name} server's log says {bad!r}", flush=True)
                    status = status or 1
            if login != "ok":
                print(f"FAILED: the user's own login on the {name} server: {login}", flush=True)
                status = status or 1
        return status
    finally:
        for process, _, _ in servers.values():
            stop_process(process)


if __name__ == "__main__":
    sys.exit(main())
