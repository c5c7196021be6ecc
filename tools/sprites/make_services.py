#!/usr/bin/env python3
"""Build data/sprites/services.txt: what the phone's services show in the
desktop game: the house interstitial's picture, the rewarded video's reel,
the achievement trophies and the flat block that panels are cut from.

usage: make_services.py [OUT.txt]   (default: data/sprites/services.txt)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixelkit import Canvas, grid, blank, over, outline, write_sheet  # noqa: E402

# Panels are this block scaled and tinted with one of the four shades.
BLOCK = ['WWWW'] * 4

TROPHY = grid('''
.000000000.
00.00000.00
0..00000..0
0..00000..0
.0.00000.0.
..0000000..
....000....
.....0.....
....000....
..1111111..
..1111111..
''', 11, 11)

LOCKED = grid('''
...22222...
..2.....2..
..2.....2..
..2.....2..
.222222222.
.221111122.
.221131122.
.221131122.
.221111122.
.222222222.
...........
''', 11, 11)

PLAY = grid('''
00.........
0000.......
000000.....
00000000...
0000000000.
00000000...
000000.....
0000.......
00.........
''', 11, 9)


def house_picture():
    """The bird asleep in its bed under the moon, the frame of a house ad."""
    w, h = 120, 64
    c = Canvas(w, h)
    c.rect(0, 0, w - 1, h - 1, '2')
    # Stars, a round moon with its bite taken out.
    for k, (x, y) in enumerate(((8, 6), (22, 14), (40, 5), (58, 11), (70, 4), (97, 18), (110, 7), (14, 26))):
        c.set(x, y, '0')
        if k % 2 == 0:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                c.set(x + dx, y + dy, '1')
    c.ellipse(92, 17, 9, 9, '0')
    c.ellipse(97, 14, 8, 8, '2')
    # Hills of rock along the bottom.
    for x in range(w):
        top = int(50 + 4 * math.sin(x / 11.0) + 2 * math.sin(x / 4.3))
        for y in range(top, h):
            c.set(x, y, '3' if y > top + 1 else '1')
    # The bed: a frame, a mattress and a blanket.
    c.rect(30, 36, 33, 50, '3')
    c.rect(74, 40, 77, 50, '3')
    c.rect(33, 42, 74, 45, '1')
    c.rect(33, 38, 74, 41, '0')
    c.rect(48, 34, 74, 41, '1')
    for x in range(48, 75, 4):
        c.rect(x, 35, x + 1, 36, '2')
    c.rect(34, 33, 44, 37, '0')
    # The sleeper's head on the pillow, eye shut, beak over the edge.
    c.ellipse(41, 31, 5, 4, '0')
    c.rect(46, 30, 49, 31, '1')
    c.rect(39, 30, 42, 30, '3')
    # Z's drifting up.
    for zx, zy, s in ((50, 20, 3), (57, 13, 4), (66, 5, 5)):
        c.rect(zx, zy, zx + s, zy, '0')
        for i in range(s + 1):
            c.set(zx + s - i, zy + i, '0')
        c.rect(zx, zy + s, zx + s, zy + s, '0')
    rows = c.rows()
    # A black frame round the picture.
    rows = ['3' + r[1:-1] + '3' for r in rows]
    rows[0] = rows[-1] = '3' * w
    return rows


def reel(step):
    """The rewarded video: a film strip whose holes run by, four frames."""
    w, h = 96, 12
    c = Canvas(w, h)
    c.rect(0, 0, w - 1, h - 1, '3')
    for x in range(-8, w, 8):
        X = x + step * 2
        c.rect(X + 2, 2, X + 4, 3, '1')
        c.rect(X + 2, 8, X + 4, 9, '1')
    return c.rows()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', '..', 'data', 'sprites', 'services.txt')
    sprites = [
        ('svc_block', BLOCK, None),
        ('svc_trophy', outline(over(blank(13, 13), TROPHY, 1, 1)), None),
        ('svc_trophy_locked', over(blank(13, 13), LOCKED, 1, 1), None),
        ('svc_play', outline(over(blank(13, 11), PLAY, 1, 1)), None),
        ('svc_house', house_picture(), None),
    ]
    sprites += [(f'svc_reel_{i}', reel(i), None) for i in range(4)]
    write_sheet(out, __doc__.split('\n\n')[0], sprites)
    print(f'wrote {out}')


if __name__ == '__main__':
    main()
