#!/usr/bin/env python3
"""Writes small valid inputs for the RFB fuzzers into tests/fuzz/seeds/.

Each seed follows the input layout that its fuzzer's source describes, so
that the fuzzers start from data that decodes and mutate from there. Run by
hand after a change of those layouts.
"""
import pathlib
import struct
import zlib

SEEDS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fuzz" / "seeds"


def pixel(rgb):
    return struct.pack("<I", rgb)


def cpixel(rgb):
    return pixel(rgb)[:3]


def tpixel(rgb):
    return bytes([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255])


def rect(x, y, w, h, encoding):
    return struct.pack(">HHHHi", x, y, w, h, encoding)


def server_init(w, h, name=b"seed"):
    return struct.pack(">HH", w, h) + bytes([32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0]) + \
        struct.pack(">I", len(name)) + name


def deflated(data):
    stream = zlib.compressobj()
    return stream.compress(data) + stream.flush(zlib.Z_SYNC_FLUSH)


def compact_length(n):
    out = bytes([(n & 0x7F) | (0x80 if n > 0x7F else 0)])
    if n > 0x7F:
        out += bytes([((n >> 7) & 0x7F) | (0x80 if n > 0x3FFF else 0)])
        if n > 0x3FFF:
            out += bytes([(n >> 14) & 0xFF])
    return out


def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg_header(w, h, frame_marker=0xC0):
    """A JPEG picture's segments as libjpeg lays them out, with a stand-in
    scan: enough for the header check that comes before the decoder."""
    frame = struct.pack(">BHHB", 8, h, w, 3) + bytes([1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0])
    return b"\xff\xd8" + jpeg_segment(0xE0, b"JFIF\0\1\1\0\0\1\0\1\0\0") + jpeg_segment(0xDB, bytes(1) + bytes([1] * 64)) + \
        jpeg_segment(frame_marker, frame) + jpeg_segment(0xC4, bytes([0, 1]) + bytes(16)) + \
        jpeg_segment(0xDA, bytes([3, 1, 0, 2, 0, 3, 0, 0, 63, 0])) + b"\x12\x34\xff\xd9"


def write(fuzzer, name, data):
    folder = SEEDS / fuzzer
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# Encoded rectangle bodies, each for a rectangle of the given size.
raw_4x2 = b"".join(pixel(0x010203 * i) for i in range(8))
rre_6x5 = struct.pack(">I", 2) + pixel(0xFF) + pixel(0xFF0000) + struct.pack(">HHHH", 0, 0, 2, 2) + \
    pixel(0xFF00) + struct.pack(">HHHH", 3, 2, 3, 3)
hextile_18x17 = bytes([2 | 4 | 8]) + pixel(0xFF0000) + pixel(0xFF00) + bytes([2, 0x23, 0x34, 0xA0, 0x5F, 0]) + \
    bytes([8 | 16, 1]) + pixel(0xFF) + bytes([0, 0x20, 1]) + pixel(0xFFFF00) + pixel(0xFFFFFF)
zrle_tiles_70x2 = bytes([128]) + cpixel(0xFF0000) + bytes([99]) + cpixel(0xFF00) + bytes([27]) + \
    bytes([3]) + cpixel(1) + cpixel(2) + cpixel(3) + bytes([0x18, 0x60, 0xAA, 0xA0])
tight_palette_10x2 = bytes([0x40, 1, 1]) + tpixel(0xFF) + tpixel(0xFFFFFF) + bytes([0xA5, 0xC0, 0x01, 0x40])
tight_fill = bytes([0x80]) + tpixel(0xFFFF00)
cursor_3x2 = b"".join(pixel(0x111111 * i) for i in range(6)) + bytes([0xA0, 0x60])
xcursor_9x1 = bytes([255, 0, 0, 0, 0, 255, 0xF0, 0x80, 0xFF, 0x00])

# rfb_session_fuzz: a mode byte (bit 0: connected; bits 1-7: piece size), then server bytes.
update = struct.pack(">BBH", 0, 0, 7) + rect(0, 0, 4, 2, 0) + raw_4x2 + rect(1, 1, 4, 2, 1) + struct.pack(">HH", 0, 0) + \
    rect(1, 1, 6, 5, 2) + rre_6x5 + rect(0, 0, 18, 17, 5) + hextile_18x17 + \
    rect(0, 20, 10, 2, 7) + tight_palette_10x2 + rect(5, 5, 3, 2, -239) + cursor_3x2 + \
    rect(0, 0, 0, 0, -224)
write("rfb_session_fuzz", "update", bytes([0x01 | (5 << 1)]) + update + bytes([2, 3, 0, 0, 0, 0, 0, 0, 2]) + b"hi")
zrle = deflated(zrle_tiles_70x2)
write("rfb_session_fuzz", "zrle", bytes([0x01 | (64 << 1)]) + struct.pack(">BBH", 0, 0, 1) + rect(0, 0, 70, 2, 16) +
      struct.pack(">I", len(zrle)) + zrle)
write("rfb_session_fuzz", "resize", bytes([0x01]) + struct.pack(">BBH", 0, 0, 2) + rect(0, 0, 30, 20, -223) +
      rect(0, 0, 40, 20, -308) + bytes([2, 0, 0, 0]) + struct.pack(">IHHHHI", 1, 0, 0, 20, 20, 0) +
      struct.pack(">IHHHHI", 2, 20, 0, 20, 20, 0))
challenge = bytes(range(16))
write("rfb_session_fuzz", "handshake38", bytes([0x00 | (3 << 1)]) + b"RFB 003.008\n" + bytes([2, 1, 2]) +
      struct.pack(">I", 0) + server_init(32, 16))
write("rfb_session_fuzz", "vncauth37", bytes([0x00 | (1 << 1)]) + b"RFB 003.007\n" + bytes([1, 2]) + challenge +
      struct.pack(">I", 0) + server_init(8, 8))
write("rfb_session_fuzz", "refused33", bytes([0x00]) + b"RFB 003.003\n" + struct.pack(">II", 0, 4) + b"busy")

# Decoder fuzzers: mode, x, y, width, height, data.
write("rfb_raw_fuzz", "raw", bytes([0, 1, 1, 4, 2]) + raw_4x2)
write("rfb_copyrect_fuzz", "copy", bytes([0, 1, 1, 10, 8]) + struct.pack(">HH", 0, 0))
write("rfb_rre_fuzz", "rre", bytes([0, 1, 1, 6, 5]) + rre_6x5)
write("rfb_hextile_fuzz", "hextile", bytes([0, 1, 2, 18, 17]) + hextile_18x17)
write("rfb_zlib_fuzz", "zlib", bytes([1, 0, 0, 4, 2]) + raw_4x2)
write("rfb_zrle_fuzz", "zrle", bytes([1, 0, 0, 70, 2]) + zrle_tiles_70x2)
write("rfb_zrle_fuzz", "zrle_stream", bytes([0, 0, 0, 70, 2]) + struct.pack(">I", len(zrle)) + zrle)
write("rfb_tight_fuzz", "palette", bytes([0, 0, 0, 10, 2]) + tight_palette_10x2)
write("rfb_tight_fuzz", "fill", bytes([0, 0, 0, 10, 2]) + tight_fill)
write("rfb_tight_fuzz", "gradient", bytes([1, 0, 0, 5, 3]) + bytes([0x61, 2]) + bytes(range(45)))
write("rfb_tight_fuzz", "palette8", bytes([1, 0, 0, 4, 4]) + bytes([0x50, 1, 2]) + tpixel(1) + tpixel(2) + tpixel(3) +
      bytes(i % 3 for i in range(16)))
write("rfb_tight_fuzz", "jpeg", bytes([0, 0, 0, 4, 4]) + bytes([0x90, 4, 0xFF, 0xD8, 0xFF, 0xD9]))
for name, header in [("jpeg_baseline", jpeg_header(4, 4)), ("jpeg_65500", jpeg_header(65500, 65500)),
                     ("jpeg_progressive", jpeg_header(4, 4, 0xC2))]:
    write("rfb_tight_fuzz", name, bytes([0, 0, 0, 4, 4, 0x90]) + compact_length(len(header)) + header)
write("rfb_cursor_fuzz", "cursor", bytes([0, 1, 1, 3, 2]) + cursor_3x2)
write("rfb_xcursor_fuzz", "xcursor", bytes([0, 20, 0, 9, 1]) + xcursor_9x1)

# The streams recorded from Xvnc, from the server's first byte, in pieces of 7.
for recording in sorted((SEEDS.parent.parent / "fixtures" / "rfb").glob("xvnc_*.rfb")):
    write("rfb_session_fuzz", recording.stem, bytes([7 << 1]) + recording.read_bytes())
