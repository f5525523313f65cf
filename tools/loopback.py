"""What the scripts that run peers on this machine share: free loopback
ports and X displays, waiting for a condition, whether a port answers, and
ending what they started.
Each script keeps to its own range of displays, so that they can run side by
side."""

import os
import socket
import subprocess
import time


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def free_display(first, last):
    """The first X display number in [first, last) without a socket or lock."""
    for number in range(first, last):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise RuntimeError("no free X display")


def wait_for(predicate, seconds, step=0.1):
    """The first true value of predicate() within `seconds`, else the last one."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


def can_connect(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def stop_process(process):
    """Ends a process this script started: asked first, killed after 5 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)
