#!/usr/bin/env python3
"""Writes the first-room sample's small pictures (run by hand; the PNGs are
committed): a four-frame walker, a floor tile, a tree, a HUD strip and a
cursor arrow. Plain RGBA PNGs made with zlib only, so the pictures can be
made again on any machine with Python 3."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


CLEAR = (0, 0, 0, 0)


def walker(frame):
    # A round body with two feet that step in turn and an eye that looks ahead.
    step = [0, 2, 0, -2][frame]

    def pixel(x, y):
        dx, dy = x - 7.5, y - 6.5
        if dx * dx + dy * dy <= 30:
            if 9 <= x <= 11 and 4 <= y <= 6:
                return (255, 255, 255, 255)
            shade = 200 - 8 * y
            return (40, shade, 230, 255)
        if y >= 12 and (4 + step <= x <= 6 + step or 9 - step <= x <= 11 - step):
            return (250, 170, 40, 255)
        return CLEAR

    return pixel


def floor(x, y):
    if x % 16 == 0 or y % 16 == 0:
        return (70, 60, 50, 255)
    light = ((x // 16) + (y // 16)) % 2 == 0
    base = 150 if light else 120
    return (base, base - 20, base - 50, 255)


def tree(x, y):
    if y >= 22 and 10 <= x <= 13:
        return (110, 70, 30, 255)
    dx, dy = x - 11.5, y - 11
    if dx * dx + dy * dy <= 110:
        return (30, 140 + (x * 5) % 40, 50, 255)
    return CLEAR


def hud(x, y):
    if y == 0 or y == 11 or x == 0 or x == 47:
        return (255, 255, 255, 255)
    if x < 34:
        return (220, 40 + 3 * y, 60, 255)
    return (40, 40, 40, 200)


def cursor(x, y):
    # An arrow whose tip is at (0, 0).
    if y < 11 and x <= y and x + y < 16:
        edge = x == 0 or x == y or x + y == 15
        return (0, 0, 0, 255) if edge else (255, 240, 80, 255)
    return CLEAR


def main():
    for frame in range(4):
        write_png("walker_%d.png" % frame, 16, 16, walker(frame))
    write_png("floor.png", 32, 32, floor)
    write_png("tree.png", 24, 32, tree)
    write_png("hud.png", 48, 12, hud)
    write_png("cursor.png", 11, 11, cursor)


if __name__ == "__main__":
    main()
