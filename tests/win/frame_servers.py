#!/usr/bin/env python3
"""Runs frame_tests.exe under Wine with a real Xvnc on loopback.

Starts TigerVNC's Xvnc (640x480, VNC password) on 127.0.0.1, gives the test
program its address and password in ZELTO_FRAME_TEST_SERVER and
ZELTO_FRAME_TEST_PASSWORD, and answers its requests, each with "ok":
"@paint TL TR BL BR" (four #rrggbb colours) paints the server's screen in
four quadrants of those colours; "@clocks" starts a digital and an analog
clock on it that tick every second (small updates); "@freeze" stops them
where they are. Everything else the program prints is passed on. Ends with the program's exit status; stops
every process it started, by pid.

Usage: frame_servers.py FRAME_TESTS_EXE WORK_DIR [gtest arguments...]
Needs DISPLAY (for Wine) and WINEPREFIX in the environment.
"""
import os
import pathlib
import signal
import subprocess
import sys
import time
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from loopback import can_connect, free_display, free_port, stop_process, wait_for  # noqa: E402

EXE, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
EXTRA = sys.argv[3:]
PASSWORD = "fr4me!"
WIDTH, HEIGHT = 640, 480


def paint(display, colours):
    """Four quadrants as the root window's background."""
    half_w, half_h = WIDTH // 2, HEIGHT // 2
    picture = WORK / "quadrants.png"
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", f"xc:{colours[0]}",
                    "-fill", colours[1], "-draw", f"rectangle {half_w},0 {WIDTH - 1},{half_h - 1}",
                    "-fill", colours[2], "-draw", f"rectangle 0,{half_h} {half_w - 1},{HEIGHT - 1}",
                    "-fill", colours[3], "-draw", f"rectangle {half_w},{half_h} {WIDTH - 1},{HEIGHT - 1}",
                    str(picture)], check=True, timeout=30)
    # display sets the root background and ends (with status 1 all the same).
    subprocess.run(["display", "-window", "root", str(picture)], env=dict(os.environ, DISPLAY=f":{display}"),
                   timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_clocks(display):
    env = dict(os.environ, DISPLAY=f":{display}")
    return [subprocess.Popen(["xclock", "-digital", "-update", "1", "-geometry", "+30+30", "-face", "DejaVu Sans-14"],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
            subprocess.Popen(["xclock", "-update", "1", "-geometry", "230x230+330+150"],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    display, port = free_display(300, 400), free_port()
    password_file = WORK / "passwd"
    password_file.write_bytes(subprocess.run(["vncpasswd", "-f"], input=(PASSWORD + "\n").encode(),
                                             capture_output=True, check=True).stdout)
    xvnc = subprocess.Popen(["Xvnc", f":{display}", "-geometry", f"{WIDTH}x{HEIGHT}", "-depth", "24",
                             "-rfbauth", str(password_file), "-SecurityTypes", "VncAuth",
                             "-interface", "127.0.0.1", "-rfbport", str(port), "-nolisten", "tcp", "-AlwaysShared"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test = None
    clocks = []
    try:
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}") and can_connect(port), 15):
            print("Xvnc did not start", flush=True)
            return 1
        env = dict(os.environ, ZELTO_FRAME_TEST_SERVER=f"127.0.0.1::{port}", ZELTO_FRAME_TEST_PASSWORD=PASSWORD)
        test = subprocess.Popen(["wine", EXE] + EXTRA, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True, bufsize=1)
        for line in test.stdout:
            request = line.split()
            if request and request[0] in ("@paint", "@clocks", "@freeze"):
                if request[0] == "@paint":
                    paint(display, request[1:5])
                elif request[0] == "@clocks":
                    clocks += start_clocks(display)
                else:
                    for clock in clocks:
                        clock.send_signal(signal.SIGSTOP)
                time.sleep(0.3)
                test.stdin.write("ok\n")
                test.stdin.flush()
            else:
                print(line, end="", flush=True)
        return test.wait(timeout=60)
    finally:
        for clock in clocks:
            if clock.poll() is None:
                clock.send_signal(signal.SIGCONT)  # a stopped process does not end on SIGTERM
            stop_process(clock)
        for process in (test, xvnc):
            if process:
                stop_process(process)


if __name__ == "__main__":
    sys.exit(main())
