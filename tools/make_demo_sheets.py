#!/usr/bin/env python3
"""Draws the viewer's demo sprite sheets as 24-bit BMP files: frames of 64 x 64 pixels on a
magenta background, the colour the viewer keys out by default. Edges are hard (no blending
with the background), so that no fringe of near-magenta survives the colour key.

    tools/make_demo_sheets.py [output folder]   (default: demo/)
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)
TILE = 64


def write_bmp(path, width, height, pixel):
    row_bytes = (width * 3 + 3) & ~3
    image = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        image += row
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    temporary = path + '.tmp'
    with open(temporary, 'wb') as f:
        f.write(header + info + image)
    os.replace(temporary, path)


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def bounce_frame(frame, x, y):
    """A ball that falls, squashes on the floor and rises again, over 8 frames."""
    heights = [0.0, 0.35, 0.7, 1.0, 1.0, 0.7, 0.35, 0.0]
    t = heights[frame]
    squash = 1.0 + (0.35 if frame in (3, 4) else 0.0)
    rx, ry = 14 * squash, 14 / squash
    cx, cy = 32, 6 + ry + t * (56 - 6 - 2 * ry)
    if y >= 60:
        return (90, 60, 30)  # the floor
    dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
    d = dx * dx + dy * dy
    if d <= 1.0:
        light = 1.15 - 0.5 * math.hypot(dx + 0.4, dy + 0.4)
        return shade((230, 120, 20), light)
    return MAGENTA


def spinner_frame(frame, x, y):
    """A four-armed star turning by a sixteenth of a half turn per frame: eight frames make the
    quarter turn after which it looks the same again."""
    px, py = x + 0.5 - 32, y + 0.5 - 32
    r = math.hypot(px, py)
    if r > 30:
        return MAGENTA
    if r < 7:
        return (250, 250, 250)
    angle = math.atan2(py, px) - frame * (math.pi / 2) / 8
    arm = (angle % (math.pi / 2)) - math.pi / 4
    width = 0.55 * (1 - r / 34)
    if abs(arm) < width:
        # All arms alike, so that frame 7 turns into frame 0 without a jump.
        return (250, 200, 40) if r > 22 else (30, 140, 240)
    return MAGENTA


def sheet(columns, rows, frames, draw):
    def pixel(x, y):
        column, row = x // TILE, y // TILE
        index = row * columns + column
        if index >= frames:
            return MAGENTA
        return draw(index, x % TILE, y % TILE)
    return columns * TILE, rows * TILE, pixel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'demo')
    os.makedirs(out, exist_ok=True)
    for name, (columns, rows, draw) in {
        'bounce.bmp': (8, 1, bounce_frame),  # 512 x 64: eight frames in one row
        'spinner.bmp': (4, 2, spinner_frame),  # 256 x 128: eight frames in two rows
    }.items():
        width, height, pixel = sheet(columns, rows, 8, draw)
        write_bmp(os.path.join(out, name), width, height, pixel)
        print(f'{name}: {width} x {height}, 8 frames of {TILE} x {TILE}')


if __name__ == '__main__':
    main()
