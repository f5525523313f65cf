"""A PAM service that knows one password, for Xvnc's Plain security types.

Xvnc checks a Plain user name against -PlainUsers and the password with PAM
(-PAMService). A test cannot know any system user's password, so it
installs a service of its own in /etc/pam.d (root only): pam_exec hands the
password to check_password(), which compares it with the one this test
chose and writes every attempt to a log, so the test sees what reached the
server. The service is removed again on close.
"""
import hashlib
import os
import pathlib
import sys

PAM_FOLDER = pathlib.Path("/etc/pam.d")


class PlainPamService:
    def __init__(self, work):
        self.work = pathlib.Path(work)
        self.name = "zeltovnc-plain-" + hashlib.sha256(str(self.work).encode()).hexdigest()[:10]
        self.file = PAM_FOLDER / self.name
        self.expected = self.work / f"{self.name}.password"
        self.attempts = self.work / f"{self.name}.attempts"

    def __enter__(self):
        if not os.access(PAM_FOLDER, os.W_OK):
            raise RuntimeError(f"a PAM service for X509Plain needs write access to {PAM_FOLDER} (root)")
        return self

    def install(self, password):
        self.expected.write_text(password)
        self.attempts.write_text("")
        checker = f"{sys.executable} {pathlib.Path(__file__).resolve()} {self.expected} {self.attempts}"
        self.file.write_text("#%PAM-1.0\n"
                             f"auth required pam_exec.so expose_authtok quiet {checker}\n"
                             "account required pam_permit.so\n")

    def seen(self):
        """The attempts so far as (user, accepted) pairs."""
        lines = self.attempts.read_text().splitlines() if self.attempts.exists() else []
        return [tuple(line.rsplit(" ", 1)) for line in lines]

    def __exit__(self, *_):
        self.file.unlink(missing_ok=True)
        return False


def check_password(expected_file, attempts_file):
    """pam_exec's side: the password arrives on stdin (NUL-terminated)."""
    given = sys.stdin.buffer.read().split(b"\0", 1)[0].rstrip(b"\n")
    accepted = given == pathlib.Path(expected_file).read_bytes()
    with open(attempts_file, "a") as out:
        out.write(f"{os.environ.get('PAM_USER', '?')} {'accepted' if accepted else 'refused'}\n")
    return 0 if accepted else 1


if __name__ == "__main__":
    sys.exit(check_password(sys.argv[1], sys.argv[2]))
