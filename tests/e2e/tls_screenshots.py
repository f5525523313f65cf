#!/usr/bin/env python3
"""Screenshots of what the program shows about encryption and reachability,
for a person to look at, in three styles: the tooltips of a card's status
light in its three states (answered the UDP alive check, answered the VNC
greeting, no answer), our viewer's certificate dialog over the program, and
the message of a session that requires encryption against a server that
offers none. Asserts only that each state was reached.

Usage: tls_screenshots.py --manager EXE --own-viewer EXE --probe EXE --out DIR
Every process it starts is stopped by its pid; every wait has a limit.
"""
import argparse
import pathlib
import subprocess
import sys
import time
from types import SimpleNamespace

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from e2e import certificate_dialog, main_and_dashboard, start_block_xvnc, status_hint  # noqa: E402
from harness import Journey, UdpEchoResponder, free_port, log, setup_prefix, wait_until  # noqa: E402

STYLES = ["Windows", "Glossy", "Windows10 SlateGray"]


def make_certificate(folder):
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                   check=True, capture_output=True, timeout=60)
    return cert, key


def shoot_style(paths, style, out):
    name = "tls-" + style.replace(" ", "-")
    with Journey(name, paths) as j:
        steady = UdpEchoResponder()
        try:
            plain, _ = start_block_xvnc(j, "Plain-Desk", (640, 480), "s3cret!", ["-SecurityTypes", "VncAuth"],
                                        log=j.folder / "xvnc-plain.log")
            # A server of its own: Xvnc blacklists an address after five
            # connections that end before a login, which the alive check's
            # greeting probes of the card above add up to.
            unencrypted, _ = start_block_xvnc(j, "Plain-Desk", (640, 480), "s3cret!", ["-SecurityTypes", "VncAuth"],
                                              log=j.folder / "xvnc-unencrypted.log")
            cert, key = make_certificate(j.folder)
            secure, _ = start_block_xvnc(j, "TLS-Desk", (640, 480), "s3cret!",
                                         ["-SecurityTypes", "X509Vnc", "-X509Cert", str(cert), "-X509Key", str(key)])
            j.write_config(f"[UDP answer]\nhost=127.0.0.1:{steady.port}\n"
                           f"[Greeting answer]\nhost=127.0.0.1:{plain}\n"
                           f"[No answer]\nhost=127.0.0.1:{free_port()}\n"
                           f"[Encrypted]\nhost=localhost:{secure}\npassword=s3cret!\n"
                           "encryptionPlugin=TLS\nuseEncryption=1\n"
                           f"[Required]\nhost=127.0.0.1:{unencrypted}\npassword=s3cret!\n"
                           "encryptionPlugin=TLS\nuseEncryption=1\n"
                           f"[theme]\ntheme={style}\n")
            j.install(viewer="own")
            program = j.start_program()
            j.wait_for_main_window()
            j.park_mouse()
            _, main, dashboard = main_and_dashboard(j)
            time.sleep(8)  # the first walk of the alive check
            for index, label, start in ((1, "udp-answer", "Answered the UDP"), (2, "greeting-answer", "Answered the VNC"),
                                        (3, "no-answer", "No answer")):
                hint = status_hint(j, dashboard, index, start)
                log(f"{style}: card {index}: {hint!r}")
                if not hint:
                    raise RuntimeError(f"{style}: no tooltip on card {index}'s status light")
                j.screenshot(label)
                shot = sorted(j.shots.glob(f"*-{label}.png"))[-1]
                shot.replace(out / f"{label}-{name}.png")
            j.park_mouse()

            # Requires encryption, the server offers a VNC password only.
            j.click(*dashboard.card_name_centre(5))
            found = wait_until(lambda: (lambda v: v if v and "requires an encrypted" in v.text else None)(
                j.probe().one(cls="vnc_Required")), 30, 0.5)
            if not found:
                viewer = j.probe().one(cls="vnc_Required")
                raise RuntimeError(f"{style}: no refusal in the session's title: {viewer}")
            time.sleep(1)
            subprocess.run(["import", "-display", j.display, "-window", "root", str(out / f"refused-{name}.png")],
                           check=True, timeout=30)

            # Back on the dashboard: the encrypted session asks about its certificate.
            pages = j.probe().one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)
            j.click(pages.client[0] + 20, pages.client[1] + 16)
            j.wait(lambda: j.probe().one(cls="ZeltoVNCManagerDashboard"), 10, "the dashboard")
            j.click(*dashboard.card_name_centre(4))
            j.wait(lambda: certificate_dialog(j.probe()), 30, "the certificate dialog")
            j.park_mouse()  # no hover on a choice
            time.sleep(1)
            subprocess.run(["import", "-display", j.display, "-window", "root",
                            str(out / f"certificate-dialog-{name}.png")], check=True, timeout=30)
            # The journey's end stops the program, its viewers and the dialog.
            del program
        finally:
            steady.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("manager", "own-viewer", "probe", "out"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    out = pathlib.Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    paths = SimpleNamespace(manager=pathlib.Path(args.manager).resolve(),
                            own_viewer=pathlib.Path(args.own_viewer).resolve(), contract_viewer=None,
                            probe=pathlib.Path(args.probe).resolve(), work=out / "work", prefix=out / "prefix")
    if not (paths.prefix / ".e2e-ready").exists():
        setup_prefix(paths.prefix)
    for style in STYLES:
        shoot_style(paths, style, out)
    log(f"Screenshots in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
