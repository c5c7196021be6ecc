#!/usr/bin/env python3
"""Draw the game's icon: the sleeping bird in flight, nightcap on, wings up.

The art is the bird's own flight frame from the shipped sprite sheet, centred,
so the icon always matches the game. Every size is a whole multiple of the 16-pixel
frame, scaled nearest-neighbour, in the four shades and transparency only.

usage: make_icons.py SHEET OUTDIR   (writes OUTDIR/NxN/apps/soarloop.png)
"""
import os
import struct
import sys
import zlib

FRAME = 'player_flying_0'
SIZES = (16, 32, 48, 64, 128, 256)
SHADES = {
    '0': (196, 207, 161, 255),
    '1': (139, 149, 109, 255),
    '2': (77, 83, 59, 255),
    '3': (31, 31, 31, 255),
    '.': (0, 0, 0, 0),
}


def read_frame(sheet, name):
    lines = open(sheet, encoding='utf-8').read().split('\n')
    for i, line in enumerate(lines):
        head = line.split()
        if len(head) >= 4 and head[0] == 'sprite' and head[1] == name:
            w, h = int(head[2]), int(head[3])
            rows = lines[i + 1:i + 1 + h]
            if len(rows) != h or any(len(r) != w or set(r) - set(SHADES) for r in rows):
                raise SystemExit(f'{sheet}: {name} is not a {w}x{h} frame in the four shades')
            return rows
    raise SystemExit(f'{sheet}: no sprite {name}')


def centre(rows):
    """Move the drawn pixels to the middle of the frame (the sprite sits on its pivot, not its box)."""
    w, h = len(rows[0]), len(rows)
    used_x = [x for x in range(w) if any(r[x] != '.' for r in rows)]
    used_y = [y for y in range(h) if rows[y] != '.' * w]
    dx = (w - 1 - used_x[-1] - used_x[0]) // 2
    dy = (h - 1 - used_y[-1] - used_y[0]) // 2
    out = [['.'] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if rows[y][x] != '.':
                out[y + dy][x + dx] = rows[y][x]
    return [''.join(r) for r in out]


def png(rows, scale):
    w, h = len(rows[0]) * scale, len(rows) * scale
    raw = bytearray()
    for row in rows:
        line = bytearray([0])  # filter: none
        for ch in row:
            line += bytes(SHADES[ch]) * scale
        raw += bytes(line) * scale

    def chunk(tag, body):
        return struct.pack('>I', len(body)) + tag + body + struct.pack('>I', zlib.crc32(tag + body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__.strip().split('\n')[-1])
    rows = centre(read_frame(argv[1], FRAME))
    if len(rows) != len(rows[0]) or any(s % len(rows) for s in SIZES):
        raise SystemExit(f'{FRAME} must be square and divide every icon size')
    for size in SIZES:
        folder = os.path.join(argv[2], f'{size}x{size}', 'apps')
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 'soarloop.png'), 'wb') as f:
            f.write(png(rows, size // len(rows)))


if __name__ == '__main__':
    main(sys.argv)
