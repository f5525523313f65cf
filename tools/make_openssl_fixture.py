#!/usr/bin/env python3
"""Writes tests/fixtures/openssl_encrypted_values.txt.

The stored form of an encrypted text (its bytes zero-padded to 1024, Blowfish
ECB under the password's first 56 bytes, 2048 uppercase hex digits) computed
with OpenSSL's Blowfish through ctypes, an implementation independent of the
program's own, so that a mistake made the same way in both directions of our
cipher cannot pass the tests. Run by hand; needs libcrypto (libssl3).
"""
import ctypes
import ctypes.util
import pathlib

crypto = ctypes.CDLL(ctypes.util.find_library("crypto") or "libcrypto.so.3")
BF_KEY_SIZE = 4 * (18 + 4 * 256)
BF_ENCRYPT = 1


def encrypt_value(text: bytes, password: bytes) -> str:
    key = ctypes.create_string_buffer(BF_KEY_SIZE)
    crypto.BF_set_key(key, len(password[:56]), password[:56])
    block = (text[:1024] + bytes(1024))[:1024]
    out = bytearray()
    for i in range(0, 1024, 8):
        src = ctypes.create_string_buffer(block[i:i + 8], 8)
        dst = ctypes.create_string_buffer(8)
        crypto.BF_ecb_encrypt(src, dst, key, BF_ENCRYPT)
        out += dst.raw
    return out.hex().upper()


CASES = [
    (b"secret", b""),
    (b"secret", b"ZeltoVNC Manager configuration"),
    (b"p", b"192.168.10.20:5901"),
    (b"correct horse battery staple", b"Caf\xe9 \xbb rem\xf4te \xab"),  # Windows-1252 bytes
    (b"A" * 56, b"video"),
    (bytes(range(1, 57)), b"x" * 1023),
    (b"K3y!", b"y" * 1100),  # longer than the plain block: only its first 1024 bytes count
]

lines = [
    "# password-hex text-hex encrypted-value, made with OpenSSL's Blowfish by",
    "# tools/make_openssl_fixture.py",
]
for password, text in CASES:
    lines.append(f"{password.hex().upper()} {text.hex().upper() or '-'} {encrypt_value(text, password)}")
target = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "openssl_encrypted_values.txt"
target.write_text("\n".join(lines) + "\n")
