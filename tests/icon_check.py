#!/usr/bin/env python3
"""Checks that a PNG is SIZE x SIZE, 8-bit RGBA, and holds only the four shades or full transparency.

Prints the shades it found; exits 1 with the first stray pixel otherwise."""
import sys

import png

SHADES = {(196, 207, 161), (139, 149, 109), (77, 83, 59), (31, 31, 31)}


def main(path, size):
    try:
        w, h, bpp, rows = png.read(path)
    except png.PngError as e:
        sys.exit(str(e))
    if (w, h) != (size, size):
        sys.exit(f'{w}x{h}, want {size}x{size}')
    if bpp != 4:
        sys.exit('RGB without alpha, want 8-bit RGBA')
    found = set()
    for y, line in enumerate(rows):
        for x in range(w):
            r, g, b, a = line[x * 4:x * 4 + 4]
            if a == 0:
                continue
            if a != 255 or (r, g, b) not in SHADES:
                sys.exit(f'pixel ({x}, {y}) is {(r, g, b, a)}, not one of the four shades')
            found.add((r, g, b))
    if len(found) < 3:
        sys.exit(f'only {len(found)} shades: not a drawing')
    print(f'{size}x{size}, {len(found)} shades')


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]))
