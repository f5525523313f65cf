#!/usr/bin/env python3
"""Our viewer's encrypted connections (VeNCrypt over Windows' TLS) against
TigerVNC's Xvnc and x11vnc -ssl on loopback, with certificates this script
makes with openssl (dated ones through `openssl ca`). The X509Plain logins
install a PAM service of their own in /etc/pam.d (plain_pam.py; root).
The viewer's certificate dialog is read and answered through viewer_host.exe
("certificate", "answer ID"); the viewer's trust file in the Wine prefix is
removed before each test.

Usage: tls_servers.py VIEWER_EXE HOST_EXE WORK_DIR [test-name-substring...]
Needs DISPLAY and WINEPREFIX. Every process is stopped by its pid, every
wait has a limit.
"""
import getpass
import glob
import os
import pathlib
import subprocess
import sys
import time
import traceback

import real_servers as rs
from plain_pam import PlainPamService
from real_servers import PASSWORD, PROCESSES, Host, check, free_display, free_port, wait_display, wait_for, can_connect

WORK = rs.WORK
CONNECT_ONCE, ALWAYS_TRUST, CANCEL = 1001, 1002, 2


def make_certificate(name, common_name, alt_names="DNS:localhost,IP:127.0.0.1", days=2, extensions=()):
    """A self-signed certificate and key, with `extensions` ("-addext"
    values) besides its alternative names; returns (cert, key, SHA-256 as
    AB:CD:...)."""
    cert, key = WORK / f"{name}-cert.pem", WORK / f"{name}-key.pem"
    added = [arg for extension in extensions for arg in ("-addext", extension)]
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", str(days), "-subj", f"/CN={common_name}", "-addext", f"subjectAltName={alt_names}"] + added,
                   check=True, capture_output=True, timeout=60)
    out = subprocess.run(["openssl", "x509", "-in", str(cert), "-noout", "-fingerprint", "-sha256"],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    return cert, key, out.strip().split("=", 1)[1]


def make_dated_certificate(name, not_before, not_after):
    """A self-signed certificate for localhost valid only from `not_before`
    to `not_after` (YYYYMMDDHHMMSSZ): `openssl req -days` cannot reach into
    the past, `openssl ca -selfsign` takes both dates as they are."""
    folder = WORK / f"ca-{name}"
    folder.mkdir(exist_ok=True)
    (folder / "index.txt").write_text("")
    (folder / "serial").write_text("01\n")
    (folder / "ca.cnf").write_text("[ca]\ndefault_ca = dated\n[dated]\ndir = .\ndatabase = index.txt\n"
                                   "new_certs_dir = .\nserial = serial\ndefault_md = sha256\npolicy = any\n"
                                   "copy_extensions = copy\nunique_subject = no\n[any]\ncommonName = supplied\n")
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(folder / "req.pem"),
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                   check=True, capture_output=True, timeout=60)
    subprocess.run(["openssl", "ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "key.pem", "-in", "req.pem",
                    "-out", "cert.pem", "-startdate", not_before, "-enddate", not_after],
                   cwd=folder, check=True, capture_output=True, timeout=60)
    out = subprocess.run(["openssl", "x509", "-in", str(cert), "-noout", "-fingerprint", "-sha256"],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    return cert, key, out.strip().split("=", 1)[1]


def make_issued_certificate(name, common_name, alt_names):
    """A certificate issued by an authority of its own that no trust store
    knows (and that the server does not send): the chain stops short."""
    ca_cert, ca_key = WORK / f"{name}-ca-cert.pem", WORK / f"{name}-ca-key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(ca_key), "-out", str(ca_cert),
                    "-days", "2", "-subj", f"/CN={name} test authority"], check=True, capture_output=True, timeout=60)
    cert, key, request = WORK / f"{name}-cert.pem", WORK / f"{name}-key.pem", WORK / f"{name}-req.pem"
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(request),
                    "-subj", f"/CN={common_name}", "-addext", f"subjectAltName={alt_names}"],
                   check=True, capture_output=True, timeout=60)
    subprocess.run(["openssl", "x509", "-req", "-in", str(request), "-CA", str(ca_cert), "-CAkey", str(ca_key),
                    "-CAcreateserial", "-days", "2", "-copy_extensions", "copy", "-out", str(cert)],
                   check=True, capture_output=True, timeout=60)
    out = subprocess.run(["openssl", "x509", "-in", str(cert), "-noout", "-fingerprint", "-sha256"],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    return cert, key, out.strip().split("=", 1)[1]


def as_shown(fingerprint):
    """The fingerprint as the dialog shows it through "certificate": two
    lines of 16 bytes, the line break read as a blank."""
    return fingerprint[:47] + " " + fingerprint[48:]


def start_tls_xvnc(security, certificate=None, port=None, log_name=None, extra=()):
    """Xvnc with -SecurityTypes `security`, the VNC password file and, when
    given, the certificate and key and `extra` arguments."""
    display, port = free_display(160, 260), port or free_port()
    password_file = WORK / f"passwd-{display}"
    password_file.write_bytes(subprocess.run(["vncpasswd", "-f"], input=(PASSWORD + "\n").encode(),
                                             capture_output=True, check=True).stdout)
    args = ["Xvnc", f":{display}", "-geometry", f"{rs.WIDTH}x{rs.HEIGHT}", "-depth", "24",
            "-rfbauth", str(password_file), "-SecurityTypes", security,
            "-interface", "127.0.0.1", "-rfbport", str(port), "-nolisten", "tcp", "-AlwaysShared"]
    if certificate:
        args += ["-X509Cert", str(certificate[0]), "-X509Key", str(certificate[1])]
    args += list(extra)
    log = open(WORK / (log_name or f"xvnc-tls-{port}.log"), "wb")
    process = PROCESSES.start(args, stderr=log)
    log.close()
    wait_display(display)
    check(wait_for(lambda: can_connect(port), 10), "Xvnc did not start")
    return rs.XServer(display, port, process)


def trust_files():
    prefix = os.environ["WINEPREFIX"]
    return glob.glob(f"{prefix}/drive_c/users/*/AppData/Roaming/ZeltoVNC Viewer/trusted-certificates.txt")


def forget_trust():
    for path in trust_files():
        os.remove(path)


def connected_title(host, seconds=30):
    """The title once the viewer is connected: the desktop's name before
    " - vncviewer" (until then the server's address, with its "::")."""
    def connected(title):
        return " - vncviewer" in title and "::" not in title.split(" - vncviewer")[0]
    return wait_for(lambda: (lambda t: t if connected(t) else None)(host("title")), seconds)


def failure_title(host, part, seconds=30):
    return wait_for(lambda: (lambda t: t if part in t else None)(host("title")), seconds)


def test_x509vnc_connect_this_time():
    """Self-signed certificate: the dialog names the reason and the
    fingerprint; "Connect this time" connects (the picture arrives through
    TLS) and trusts nothing for later."""
    forget_trust()
    cert = make_certificate("x509vnc", "localhost")
    server = start_tls_xvnc("X509Vnc", cert)
    rs.draw_picture(server)
    time.sleep(0.5)
    reference = server.screen_png(WORK / "screen-x509vnc.png")
    snaps = WORK / "snaps-x509vnc"
    snaps.mkdir(exist_ok=True)
    host = Host(snaps)
    try:
        host.start_viewer(f"localhost::{server.port} -password {PASSWORD} -encoding Zrle -dsmplugin TLS", "vnc_x509vnc")
        dialog = host("certificate")
        check(dialog.startswith("certificate "), f"no certificate dialog: {dialog}; title {host('title')}")
        check("self-signed" in dialog, f"the dialog does not say why: {dialog}")
        check(as_shown(cert[2]) in dialog, f"the dialog does not show the fingerprint {cert[2]}: {dialog}")
        check(f"Always trust this certificate for localhost:{server.port}" in dialog, dialog)
        subprocess.run(["import", "-window", "root", str(WORK / "certificate-dialog.png")], timeout=30)
        check(host(f"answer {CONNECT_ONCE}") == "ok", "cannot answer the dialog")
        title = connected_title(host)
        check(title, f"not connected after 'Connect this time': {host('title')}")
        check("Not encrypted" not in title, title)
        result, _ = rs.snapshot_matching(host, reference, lossless=True)
        check(result is not None and result[0] == 0, f"the picture through TLS differs: {result}")
        check(trust_files() == [], "'Connect this time' must not trust the certificate for later")
        log_text = (WORK / f"xvnc-tls-{server.port}.log").read_text(errors="replace")
        check("X509Vnc (261)" in log_text, "Xvnc's log shows no X509Vnc")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_always_trust_then_changed_certificate():
    """X509None: "Always trust" writes the viewer's trust file for the host
    and port; the next connection there asks nothing; the same certificate
    on another port of the host is asked about again; a new certificate on
    the trusted port is refused with a warning, without a dialog."""
    forget_trust()
    first = make_certificate("trusted", "localhost")
    server = start_tls_xvnc("X509None", first)
    port = server.port
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{port}", "vnc_trust1")
        check(host("certificate").startswith("certificate "), "no certificate dialog")
        check(host(f"answer {ALWAYS_TRUST}") == "ok", "cannot answer the dialog")
        check(connected_title(host), f"not connected after 'Always trust': {host('title')}")
        files = trust_files()
        check(len(files) == 1, f"no trust file: {files}")
        text = pathlib.Path(files[0]).read_text()
        line = f"localhost:{port} {first[2].replace(':', '').lower()}"
        check(line in text.splitlines(), f"no line {line!r} in the trust file: {text}")
    finally:
        host.close()
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{port}", "vnc_trust2")
        check(connected_title(host), f"a trusted certificate must connect without asking: {host('title')}")
    finally:
        host.close()
        PROCESSES.stop(server.process)
    other_port = start_tls_xvnc("X509None", first)
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{other_port.port}", "vnc_trust_other_port")
        dialog = host("certificate")
        check(dialog.startswith("certificate ") and f"localhost:{other_port.port}" in dialog,
              f"a certificate trusted on port {port} must be asked about on {other_port.port}: {dialog}; "
              f"title {host('title')}")
        check(host(f"answer {CANCEL}") == "ok", "cannot answer the dialog")
    finally:
        host.close()
        PROCESSES.stop(other_port.process)
    second = make_certificate("changed", "localhost")
    server = start_tls_xvnc("X509None", second, port=port)
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{port}", "vnc_trust3")
        title = failure_title(host, "has changed")
        check(title, f"no warning for a changed certificate: {host('title')}")
        check(second[2] in title and f"localhost:{port}" in title, f"the warning does not show the new fingerprint: {title}")
        check(host("certificate") == "none", "a changed certificate must be refused, not asked about")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_wrong_host_name_and_cancel():
    """A certificate made out to another name: the dialog says so; Cancel
    leaves the viewer unconnected with a message."""
    forget_trust()
    cert = make_certificate("othername", "other.example", alt_names="DNS:other.example")
    server = start_tls_xvnc("X509Vnc", cert)
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{server.port} -password {PASSWORD}", "vnc_othername")
        dialog = host("certificate")
        check("made out to" in dialog and "other.example" in dialog, f"no wrong-name reason: {dialog}")
        check(host(f"answer {CANCEL}") == "ok", "cannot answer the dialog")
        check(failure_title(host, "not accepted"), f"no message after Cancel: {host('title')}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_close_during_dialog():
    """Closing the viewer while the certificate dialog waits ends the
    process (the dialog closes as Cancel) and trusts nothing."""
    forget_trust()
    cert = make_certificate("closing", "localhost")
    server = start_tls_xvnc("X509None", cert)
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{server.port}", "vnc_close_dialog")
        check(host("certificate").startswith("certificate "), "no certificate dialog")
        closed = host("close", timeout=30)
        check(closed.startswith("exited"), f"the viewer did not end while its dialog was open: {closed}")
        host.started = False
        check(trust_files() == [], "closing must not trust the certificate")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_x509plain_sends_credentials_inside_tls():
    """X509Plain: the viewer chooses it with a user name and sends user and
    password inside TLS; Xvnc checks them with PAM, which knows no such
    user, and the viewer shows the refusal."""
    forget_trust()
    cert = make_certificate("x509plain", "localhost")
    server = start_tls_xvnc("X509Plain", cert, log_name="xvnc-x509plain.log")
    host = Host(WORK)
    try:
        host.start_viewer(f"localhost::{server.port} -user nosuchuser -password {PASSWORD}", "vnc_x509plain")
        check(host("certificate").startswith("certificate "), "no certificate dialog")
        check(host(f"answer {CONNECT_ONCE}") == "ok", "cannot answer the dialog")
        title = failure_title(host, "Authentication failed")
        check(title, f"no authentication message: {host('title')}")
        log_text = (WORK / "xvnc-x509plain.log").read_text(errors="replace")
        check("X509Plain (262)" in log_text and "Authentication failure" in log_text,
              "Xvnc's log shows no refused X509Plain authentication")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_anonymous_tls_and_password():
    """TigerVNC's default (TLSVnc and VncAuth): the viewer connects with the
    VNC password and says it went unencrypted; with -dsmplugin TLS it
    refuses and names what the server needs."""
    forget_trust()
    server = start_tls_xvnc("TLSVnc,VncAuth")
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD}", "vnc_tlsvnc")
        title = connected_title(host)
        check(title, f"not connected: {host('title')}")
        check("unencrypted VNC password" in title and "X.509 certificate" in title, f"no warning: {title}")
    finally:
        host.close()
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -dsmplugin tls", "vnc_tlsvnc_required")
        title = failure_title(host, "X.509 certificate")
        check(title and "requires an encrypted" in title, f"no refusal: {host('title')}")
        check(" - vncviewer" not in host("title"), "connected although encryption is required")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_required_encryption_refuses_password_only():
    """-dsmplugin TLS and a server with VncAuth alone: refused with a message."""
    server = start_tls_xvnc("VncAuth")
    host = Host(WORK)
    try:
        host.start_viewer(f"127.0.0.1::{server.port} -password {PASSWORD} -dsmplugin TLS", "vnc_required")
        title = failure_title(host, "requires an encrypted connection")
        check(title, f"no refusal: {host('title')}")
    finally:
        host.close()
        PROCESSES.stop(server.process)


def test_tls_through_repeater():
    """X509Vnc through a repeater (with its greeting): TLS starts after the
    repeater's bytes. The certificate is made out to 127.0.0.1, the
    repeater's own address, and still the dialog says that the session
    names no server; "Always trust" keeps it for the repeater and the ID,
    and the next connection with that ID asks nothing."""
    forget_trust()
    cert = make_certificate("repeater", "localhost")
    server = start_tls_xvnc("X509Vnc", cert)
    rs.draw_picture(server)
    time.sleep(0.5)
    reference = server.screen_png(WORK / "screen-tls-repeater.png")
    repeater = rs.Repeater(server.port, "4321", True, connections=2)
    snaps = WORK / "snaps-tls-repeater"
    snaps.mkdir(exist_ok=True)
    arguments = f"-proxy 127.0.0.1::{repeater.port} 4321 -password {PASSWORD} -encoding Hextile -dsmplugin TLS"
    try:
        host = Host(snaps)
        try:
            host.start_viewer(arguments, "vnc_tls_repeater")
            dialog = host("certificate")
            check(dialog.startswith("certificate ") and as_shown(cert[2]) in dialog, f"no certificate dialog: {dialog}")
            check("names no server" in dialog, f"the repeater's name was taken for the server's: {dialog}")
            check(f"ID 4321 at the repeater 127.0.0.1:{repeater.port}" in dialog, dialog)
            check(host(f"answer {ALWAYS_TRUST}") == "ok", "cannot answer the dialog")
            result, _ = rs.snapshot_matching(host, reference, lossless=True)
            check(repeater.block is not None and repeater.block.startswith(b"ID:4321\0"), f"ID block {repeater.block!r}")
            check(result is not None and result[0] == 0, f"the picture through repeater and TLS differs: {result}")
            text = pathlib.Path(trust_files()[0]).read_text()
            line = f"127.0.0.1:{repeater.port}/id:4321 {cert[2].replace(':', '').lower()}"
            check(text.splitlines()[1:] == [line], f"the trust file holds not just {line!r}: {text}")
        finally:
            host.close()
        host = Host(snaps)
        try:
            host.start_viewer(arguments, "vnc_tls_repeater2")
            check(connected_title(host), f"trusted for the repeater and ID, yet not connected: {host('title')}")
            check(host("certificate") == "none", "asked again about a certificate trusted for this repeater and ID")
        finally:
            host.close()
    finally:
        repeater.close()
        PROCESSES.stop(server.process)


PLAIN_PASSWORD = "Pl41n pass!"
# user (None: the one running the test, the only one -PlainUsers lets in),
# password, connects, what the PAM service saw
PLAIN_LOGINS = [
    ("right password", None, PLAIN_PASSWORD, True, ["accepted"]),
    ("wrong password", None, "not " + PLAIN_PASSWORD, False, ["refused"]),
    ("user not in -PlainUsers", "intruder", PLAIN_PASSWORD, False, []),
]


def test_x509plain_logins():
    """X509Plain against Xvnc with -PlainUsers and a PAM service of the
    test's own that knows one password: the right user and password connect
    (the picture arrives through TLS); a wrong password is refused by PAM,
    another user by Xvnc before PAM; each refusal is shown."""
    cert = make_certificate("x509plain-login", "localhost")
    user = getpass.getuser()
    with PlainPamService(WORK) as pam:
        pam.install(PLAIN_PASSWORD)
        server = start_tls_xvnc("X509Plain", cert, log_name="xvnc-x509plain-logins.log",
                                extra=["-PlainUsers", user, "-PAMService", pam.name])
        rs.draw_picture(server)
        time.sleep(0.5)
        reference = server.screen_png(WORK / "screen-x509plain.png")
        try:
            for case, login, password, connects, seen in PLAIN_LOGINS:
                forget_trust()
                login = login or user
                before = len(pam.seen())
                snaps = WORK / f"snaps-x509plain-{case.replace(' ', '-')}"
                snaps.mkdir(exist_ok=True)
                host = Host(snaps)
                try:
                    host.start_viewer(f'localhost::{server.port} -user {login} -password "{password}" -encoding Zrle',
                                      "vnc_plain_login")
                    check(host("certificate").startswith("certificate "), f"{case}: no certificate dialog")
                    check(host(f"answer {CONNECT_ONCE}") == "ok", f"{case}: cannot answer the dialog")
                    if connects:
                        title = connected_title(host)
                        check(title and "Not encrypted" not in title, f"{case}: not connected: {host('title')}")
                        result, _ = rs.snapshot_matching(host, reference, lossless=True)
                        check(result is not None and result[0] == 0, f"{case}: the picture differs: {result}")
                    else:
                        check(failure_title(host, "Authentication failed"), f"{case}: no refusal: {host('title')}")
                        check(" - vncviewer" not in host("title"), f"{case}: connected all the same")
                finally:
                    host.close()
                attempts = pam.seen()[before:]
                check(attempts == [(login, verdict) for verdict in seen],
                      f"{case}: the PAM service saw {attempts}, expected {seen} for {login}")
        finally:
            PROCESSES.stop(server.process)
    log_text = (WORK / "xvnc-x509plain-logins.log").read_text(errors="replace")
    check(log_text.count("X509Plain (262)") >= len(PLAIN_LOGINS), "Xvnc's log shows fewer X509Plain logins")


# case, validity (openssl ca -startdate/-enddate), what the dialog says,
# the answer, whether the viewer then connects
CERTIFICATE_DATES = [
    ("expired", ("20200101000000Z", "20200201000000Z"), "It has expired: it was valid until 2020-02-01.",
     CANCEL, False),
    ("not yet valid", ("20990101000000Z", "20990201000000Z"), "It is not valid yet: it is valid from 2099-01-01.",
     CONNECT_ONCE, True),
]


def test_certificate_dates():
    """A certificate outside its validity period: the dialog says which
    date was crossed; the user's answer holds (Cancel refuses, "Connect
    this time" connects)."""
    for case, (not_before, not_after), reason, answer, connects in CERTIFICATE_DATES:
        forget_trust()
        cert = make_dated_certificate(case.replace(" ", "-"), not_before, not_after)
        server = start_tls_xvnc("X509Vnc", cert, log_name=f"xvnc-{case.replace(' ', '-')}.log")
        host = Host(WORK)
        try:
            host.start_viewer(f"localhost::{server.port} -password {PASSWORD}", "vnc_dated")
            dialog = host("certificate")
            check(reason in dialog, f"{case}: the dialog does not say {reason!r}: {dialog}")
            check("made out to" not in dialog, f"{case}: a right name is reported as wrong: {dialog}")
            if case == "expired":
                subprocess.run(["import", "-window", "root", str(WORK / "certificate-expired.png")], timeout=30)
            check(host(f"answer {answer}") == "ok", f"{case}: cannot answer the dialog")
            if connects:
                check(connected_title(host), f"{case}: not connected after the answer: {host('title')}")
            else:
                check(failure_title(host, "not accepted"), f"{case}: no message after Cancel: {host('title')}")
            check(trust_files() == [], f"{case}: a certificate was trusted for later")
        finally:
            host.close()
            PROCESSES.stop(server.process)


# case, how the certificate is made, what the dialog must say (each reason
# on its own)
CERTIFICATE_FAULTS = [
    ("made for clients only",
     lambda: make_certificate("client-only", "localhost", extensions=["extendedKeyUsage=clientAuth"]),
     ["not meant to identify a server", "self-signed"]),
    ("unknown authority and another name",
     lambda: make_issued_certificate("unknown-issuer", "other.example", "DNS:other.example"),
     ["cannot follow it to an authority", 'made out to "other.example", not to localhost']),
]


def test_certificate_faults():
    """Each fault of a certificate is its own reason in the dialog: a wrong
    name is said beside any other fault, and a certificate whose usage
    excludes identifying a server is told as such."""
    for case, make, reasons in CERTIFICATE_FAULTS:
        forget_trust()
        cert = make()
        server = start_tls_xvnc("X509None", cert, log_name=f"xvnc-{case.replace(' ', '-')}.log")
        host = Host(WORK)
        try:
            host.start_viewer(f"localhost::{server.port}", "vnc_faults")
            dialog = host("certificate")
            check(dialog.startswith("certificate "), f"{case}: no certificate dialog: {dialog}; {host('title')}")
            for reason in reasons:
                check(reason in dialog, f"{case}: the dialog does not say {reason!r}: {dialog}")
            check(host(f"answer {CANCEL}") == "ok", f"{case}: cannot answer the dialog")
        finally:
            host.close()
            PROCESSES.stop(server.process)


def start_x11vnc_ssl(certificate, extra):
    """x11vnc with its own SSL (-ssl PEM: key and certificate in one file)
    and the VNC password on a fresh Xvfb; its log to x11vnc-ssl-<port>.log."""
    pem = WORK / f"x11vnc-{certificate[0].stem}.pem"
    pem.write_bytes(certificate[1].read_bytes() + certificate[0].read_bytes())
    display, port = free_display(160, 260), free_port()
    xvfb = PROCESSES.start(["Xvfb", f":{display}", "-screen", "0", f"{rs.WIDTH}x{rs.HEIGHT}x24", "-nolisten", "tcp"])
    wait_display(display)
    with open(WORK / f"x11vnc-ssl-{port}.log", "wb") as server_log:
        PROCESSES.start(["x11vnc", "-display", f":{display}", "-rfbport", str(port), "-localhost", "-passwd", PASSWORD,
                         "-ssl", str(pem), "-shared", "-forever", "-noxdamage", "-nowf", "-noscr"] + list(extra),
                        stderr=server_log)
    check(wait_for(lambda: can_connect(port), 20), "x11vnc -ssl did not start")
    return rs.XServer(display, port, xvfb)


# case, x11vnc's arguments besides -ssl, whether the viewer connects (else
# the message it shows)
X11VNC_SSL = [
    # x11vnc waits about 2 s for a TLS ClientHello, then greets as RFB and
    # offers VeNCrypt (X509None, X509Vnc with a password) besides its SSL.
    ("VeNCrypt after the wait", [], True),
    # SSL only: TLS must come first, before any RFB greeting; x11vnc gives
    # up on a viewer that starts none after 20 s, before our 30 s.
    ("SSL from the first byte", ["-vencrypt", "never", "-anontls", "never"],
     "closed the connection without a VNC greeting"),
]


def test_x11vnc_ssl():
    """x11vnc -ssl, the classic "SSL VNC": where it also offers VeNCrypt the
    viewer asks about its certificate and connects through TLS; where it
    speaks SSL alone the viewer says what the silence most likely means,
    after its handshake time-out, without hanging."""
    cert = make_certificate("x11vnc-ssl", "localhost")
    for case, extra, outcome in X11VNC_SSL:
        forget_trust()
        server = start_x11vnc_ssl(cert, extra)
        rs.draw_picture(server)
        time.sleep(0.5)
        reference = server.screen_png(WORK / "screen-x11vnc-ssl.png")
        snaps = WORK / f"snaps-x11vnc-ssl-{case.replace(' ', '-')}"
        snaps.mkdir(exist_ok=True)
        host = Host(snaps)
        try:
            host.start_viewer(f"localhost::{server.port} -password {PASSWORD} -encoding Zrle -dsmplugin TLS",
                              "vnc_x11vnc_ssl")
            if outcome is True:
                dialog = host("certificate", timeout=30)
                check(dialog.startswith("certificate ") and as_shown(cert[2]) in dialog,
                      f"{case}: no certificate dialog: {dialog}; title {host('title')}")
                check(host(f"answer {CONNECT_ONCE}") == "ok", f"{case}: cannot answer the dialog")
                title = connected_title(host)
                check(title and "Not encrypted" not in title, f"{case}: not connected: {host('title')}")
                result, _ = rs.snapshot_matching(host, reference, lossless=True)
                check(result is not None and result[0] == 0, f"{case}: the picture through TLS differs: {result}")
                log_text = (WORK / f"x11vnc-ssl-{server.port}.log").read_text(errors="replace")
                check("client selected sub-type: 261" in log_text, f"{case}: x11vnc's log shows no X509Vnc")
            else:
                title = failure_title(host, outcome, seconds=50)
                check(title and "wraps VNC in SSL/TLS from the first byte" in title,
                      f"{case}: no message naming what the silence means: {host('title')}")
                check(host("certificate") == "none", f"{case}: a certificate dialog without TLS")
        finally:
            host.close()
            PROCESSES.stop_all()


# case, TLS version, what the server's log must show of the viewer's
# answer, what it must not
REKEYING = [
    # The viewer takes the new keys and, as asked, updates its own.
    ("TLS 1.3 key update", "1.3", "viewer sent KeyUpdate", "viewer renegotiated"),
    # A hello request the viewer declines, as TLS 1.2 allows: the session
    # goes on under the old keys.
    ("TLS 1.2 hello request", "1.2", "keys changed", "viewer renegotiated"),
]


def build_rekeying_server():
    """rekeying_server.c, built here: python's ssl module cannot send a
    KeyUpdate or start a renegotiation."""
    exe = WORK / "rekeying_server"
    source = pathlib.Path(__file__).with_name("rekeying_server.c")
    subprocess.run(["cc", "-O1", "-o", str(exe), str(source), "-lssl", "-lcrypto"], check=True, capture_output=True,
                   timeout=120)
    return exe


def test_keys_change_mid_session():
    """A server that changes its TLS keys in the middle of the session (a
    TLS 1.3 KeyUpdate asking the viewer to update its own) or asks for a
    TLS 1.2 renegotiation: the viewer reads on, the pictures sent right
    after and later show, and the server sees the viewer's answer and its
    later requests. Where the system's TLS offers no TLS 1.3 (Wine's) that
    case is reported as skipped."""
    exe = build_rekeying_server()
    cert = make_certificate("rekeying", "localhost")
    blue = WORK / "screen-blue.png"
    subprocess.run(["convert", "-size", "320x240", "xc:#0000ff", f"PNG24:{blue}"], check=True, timeout=30)
    for case, version, answer, absent in REKEYING:
        forget_trust()
        port = free_port()
        log_path = WORK / f"rekeying-{version}.log"
        with open(log_path, "wb") as server_log:
            server = PROCESSES.start([str(exe), str(port), str(cert[0]), str(cert[1]), version], stdout=server_log,
                                     stderr=subprocess.STDOUT)
        check(wait_for(lambda: "listening" in log_path.read_text(), 10), f"{case}: the server did not start")
        snaps = WORK / f"snaps-rekeying-{version}"
        snaps.mkdir(exist_ok=True)
        host = Host(snaps)
        try:
            host.start_viewer(f"localhost::{port} -encoding Raw", "vnc_rekeying")
            dialog = host("certificate")
            if "unsupported protocol" in log_path.read_text():
                # Wine's TLS (GnuTLS behind SChannel) offers TLS 1.2 at most.
                rs.log(f"SKIP {case}: this system's TLS does not offer TLS {version}")
                continue
            check(dialog.startswith("certificate "), f"{case}: no certificate dialog")
            check(host(f"answer {CONNECT_ONCE}") == "ok", f"{case}: cannot answer the dialog")
            check(wait_for(lambda: "blue sent" in log_path.read_text(), 30),
                  f"{case}: the server did not get to blue: {log_path.read_text()}")
            result, _ = rs.snapshot_matching(host, blue, lossless=True)
            check(result is not None and result[0] == 0, f"{case}: the picture after the change is not shown: {result}; "
                                                         f"title {host('title')}")
            check(wait_for(lambda: "after the change" in log_path.read_text(), 10), f"{case}: {log_path.read_text()}")
            text = log_path.read_text()
            check(f"tls TLSv{version}" in text, f"{case}: not TLS {version}: {text}")
            check(answer in text and absent not in text, f"{case}: expected {answer!r}, not {absent!r}: {text}")
            after = int(text.split("read ")[1].split(" bytes")[0])
            check(after > 0, f"{case}: nothing read from the viewer after the change: {text}")
        finally:
            host.close()
            PROCESSES.stop(server)


TESTS = [
    ("x509vnc_connect_this_time", test_x509vnc_connect_this_time),
    ("always_trust_then_changed", test_always_trust_then_changed_certificate),
    ("wrong_host_name_and_cancel", test_wrong_host_name_and_cancel),
    ("close_during_dialog", test_close_during_dialog),
    ("x509plain_inside_tls", test_x509plain_sends_credentials_inside_tls),
    ("anonymous_tls_and_password", test_anonymous_tls_and_password),
    ("required_encryption", test_required_encryption_refuses_password_only),
    ("tls_through_repeater", test_tls_through_repeater),
    ("x509plain_logins", test_x509plain_logins),
    ("certificate_dates", test_certificate_dates),
    ("certificate_faults", test_certificate_faults),
    ("x11vnc_ssl", test_x11vnc_ssl),
    ("keys_change_mid_session", test_keys_change_mid_session),
]


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    results = []
    for name, test in TESTS:
        if rs.ONLY and not any(part in name for part in rs.ONLY):
            continue
        started = time.time()
        try:
            test()
            results.append((name, True))
            rs.log(f"PASS {name} ({time.time() - started:.1f} s)")
        except Exception as error:  # noqa: BLE001 - every failure is reported
            results.append((name, False))
            rs.log(f"FAIL {name} ({time.time() - started:.1f} s): {error}")
            traceback.print_exc()
        finally:
            PROCESSES.stop_all()
    failed = [name for name, ok in results if not ok]
    rs.log(f"{len(results) - len(failed)} of {len(results)} passed" + (f"; failed: {', '.join(failed)}" if failed else ""))
    return 1 if failed or not results else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    finally:
        PROCESSES.stop_all()
