#!/usr/bin/env python3
"""Prints "WIDTH HEIGHT COLOURS" for an 8-bit RGB or RGBA PNG (enough for the game's screenshots).

Colours are counted on every fourth pixel of a row: plenty to tell a drawn screen from an empty one."""
import sys

import png


def main(path):
    try:
        w, h, bpp, rows = png.read(path)
    except png.PngError as e:
        raise SystemExit(str(e))
    colours = {bytes(line[x:x + 3]) for line in rows for x in range(0, w * bpp, bpp * 4)}
    print(w, h, len(colours))


if __name__ == '__main__':
    main(sys.argv[1])
