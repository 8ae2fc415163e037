#!/usr/bin/env python3
"""Writes vekreader.ico: a green waveform on a dark rounded tile, 32x32 and
16x16, 32-bit with alpha plus the 1-bit mask older readers want.

Standard library only. Run from anywhere:  python3 make_icon.py [out.ico]
"""
import math
import os
import struct
import sys

BACKGROUND = (24, 28, 36)
BORDER = (90, 100, 120)
WAVE = (60, 220, 90)
AXIS = (70, 80, 96)


def waveform_y(x, size):
    """Centre line of a decaying two-tone burst, in pixel rows."""
    t = (x + 0.5) / size
    envelope = math.sin(math.pi * t) ** 0.7
    value = envelope * (0.75 * math.sin(2 * math.pi * 3 * t) + 0.25 * math.sin(2 * math.pi * 7 * t))
    return (size - 1) / 2.0 - value * (size * 0.36)


def render(size):
    """Rows of (r, g, b, a), top row first."""
    radius = max(2, size // 6)
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def inside_tile(x, y):
        cx = min(max(x, radius), size - 1 - radius)
        cy = min(max(y, radius), size - 1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius

    def on_border(x, y):
        return inside_tile(x, y) and not all(
            inside_tile(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    for y in range(size):
        for x in range(size):
            if not inside_tile(x, y):
                continue
            colour = BORDER if on_border(x, y) else BACKGROUND
            if not on_border(x, y) and y == size // 2:
                colour = AXIS
            pixels[y][x] = colour + (255,)

    # Vertical strokes between neighbouring samples keep the line unbroken.
    thickness = 1 if size <= 16 else 2
    previous = waveform_y(0, size)
    for x in range(1, size - 1):
        current = waveform_y(x, size)
        low = int(math.floor(min(previous, current)))
        high = int(math.ceil(max(previous, current)))
        for y in range(low, high + thickness):
            if 1 <= y < size - 1 and not on_border(x, y):
                pixels[y][x] = WAVE + (255,)
        previous = current
    return pixels


def icon_image(size):
    """One icon directory image: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
    pixels = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def write_icon(path, sizes=(32, 16)):
    images = [icon_image(s) for s in sizes]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for size, image in zip(sizes, images):
        entries += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, 'wb') as out:
        out.write(directory + entries + b''.join(images))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    write_icon(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'vekreader.ico'))
