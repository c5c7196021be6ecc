#!/usr/bin/env python3
"""Render sprite sheets (data/sprites/*.txt) to a PNG contact sheet for review.

usage: preview.py OUT.png SHEET.txt [SHEET.txt ...] [--scale N] [--only PREFIX]
Each sprite is drawn at N times its size (default 4) on the level's mid shade,
with its name's index below it in the console listing.
"""
import struct
import sys
import zlib

PALETTE = {
    '0': (196, 207, 161, 255),
    '1': (139, 149, 109, 255),
    '2': (77, 83, 59, 255),
    '3': (31, 31, 31, 255),
    'W': (255, 255, 255, 255),
    '.': (0, 0, 0, 0),
}
BACKDROP = (139, 149, 109)
CHECK = (120, 130, 95)


def parse(path):
    sprites = []
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith('#'):
            continue
        words = line.split()
        if words[0] != 'sprite' or len(words) not in (4, 6):
            raise SystemExit(f'{path}:{i}: expected "sprite NAME W H [PX PY]"')
        name, w, h = words[1], int(words[2]), int(words[3])
        rows = []
        for r in range(h):
            if i >= len(lines):
                raise SystemExit(f'{path}: sprite {name} ends early')
            row = lines[i].rstrip('\r')
            i += 1
            if len(row) != w or any(c not in PALETTE for c in row):
                raise SystemExit(f'{path}:{i}: sprite {name} row {r} must be {w} palette characters')
            rows.append(row)
        sprites.append((name, w, h, rows))
    return sprites


def write_png(path, width, height, pixels):
    raw = b''.join(b'\x00' + bytes(v for px in pixels[y * width:(y + 1) * width] for v in px)
                   for y in range(height))

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main(argv):
    scale, only, files = 4, None, []
    args = iter(argv[2:])
    for a in args:
        if a == '--scale':
            scale = int(next(args))
        elif a == '--only':
            only = next(args)
        else:
            files.append(a)
    sprites = [s for f in files for s in parse(f) if only is None or s[0].startswith(only)]
    if not sprites:
        raise SystemExit('no sprites')
    pad = 4
    cols = 8
    cell_w = max(s[1] for s in sprites) * scale + pad * 2
    cell_h = max(s[2] for s in sprites) * scale + pad * 2
    rows = (len(sprites) + cols - 1) // cols
    W, H = cell_w * min(cols, len(sprites)), cell_h * rows
    img = [BACKDROP] * (W * H)
    for n, (name, w, h, data) in enumerate(sprites):
        ox, oy = (n % cols) * cell_w + pad, (n // cols) * cell_h + pad
        print(f'{n:3d} {name} {w}x{h}')
        for y in range(h * scale):
            for x in range(w * scale):
                c = PALETTE[data[y // scale][x // scale]]
                if c[3] == 0:
                    if ((x // scale) + (y // scale)) % 2:
                        img[(oy + y) * W + ox + x] = CHECK
                    continue
                img[(oy + y) * W + ox + x] = c[:3]
    write_png(argv[1], W, H, img)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv)
