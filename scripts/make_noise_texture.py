#!/usr/bin/env python3
"""Writes resources/noise.png: the 60 x 60 RGBA grain tiled over the editor background.

Each pixel is a random grey at a low random opacity, so the tile darkens and lightens whatever
lies beneath it by a few percent without tinting it. A fixed-seed xorshift generator keeps the
output byte-identical between runs; only the Python standard library is used.

Usage: make_noise_texture.py [output.png]
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 60
MAX_ALPHA = 20  # at most 8 % opacity: grain, not a pattern


def xorshift32(state):
    while True:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        yield state


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def make_png():
    random = xorshift32(0x5EED1234)
    rows = bytearray()
    for _ in range(SIZE):
        rows.append(0)  # filter type: none
        for _ in range(SIZE):
            value = next(random)
            grey = value & 0xFF
            alpha = ((value >> 8) & 0xFF) * MAX_ALPHA // 255
            rows += bytes((grey, grey, grey, alpha))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))


if __name__ == "__main__":
    default = Path(__file__).resolve().parent.parent / "resources" / "noise.png"
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    target.write_bytes(make_png())
