#!/usr/bin/env python3
"""Build data/sprites/effects.txt: sleep z's, boost puffs and sparks, the
impact burst and the two tap-here hints.

usage: make_effects.py [OUT.txt]   (default: data/sprites/effects.txt)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixelkit import Canvas, grid, blank, over, shift, outline, write_sheet  # noqa: E402

# ------------------------------------------------------------------ sleep z's
Z_BIG = grid('''
00000
...00
..00.
.00..
00000
''', 5, 5)
Z_SMALL = grid('''
0000
..00
.00.
0000
''', 4, 4)


def z_frames(base, w, h, moves):
    """A lazy rocking z: (top bar slide, bottom bar slide, rise) per frame."""
    frames = []
    for top, bottom, dy in moves:
        z = [r for r in base]
        z[0] = shift([z[0]], top, 0)[0]
        z[-1] = shift([z[-1]], bottom, 0)[0]
        f = over(blank(w, h), z, 1, 2 + dy)
        frames.append(outline(f))
    return frames


SLEEP = z_frames(Z_BIG, 8, 9, ((0, 0, 0), (1, 0, 0), (0, 0, -1), (0, 1, 0)))
SLEEP_SMALL = z_frames(Z_SMALL, 7, 8, ((0, 0, 0), (1, 0, 0), (1, 0, -1), (0, 0, -1)))


# ------------------------------------------------------------------ boost trail
def disc(w, h, cx, cy, r, ch):
    c = Canvas(w, h)
    c.ellipse(cx, cy, r, r, ch)
    return c


def trail(r):
    c = disc(8, 8, 4, 4, r, 'W')
    return c.rows()


TRAIL = [trail(r) for r in (3.6, 3.0, 2.2, 1.3)]


# ------------------------------------------------------------------------ spark
def rays(c, cx, cy, r0, r1, n, ch, phase=0.0):
    for k in range(n):
        a = phase + 2 * math.pi * k / n
        steps = int((r1 - r0) * 3) + 1
        for s in range(steps + 1):
            r = r0 + (r1 - r0) * s / steps
            c.set(int(math.floor(cx + r * math.cos(a))), int(math.floor(cy + r * math.sin(a))), ch)


def spark(step):
    c = Canvas(16, 16)
    if step == 0:
        c.ellipse(8, 8, 2.2, 2.2, '0')
        rays(c, 8, 8, 0, 4.5, 4, '0')
    elif step == 1:
        c.ellipse(8, 8, 2.6, 2.6, '0')
        rays(c, 8, 8, 0, 6.5, 4, '0')
        rays(c, 8, 8, 2, 4.8, 4, '0', math.pi / 4)
    elif step == 2:
        rays(c, 8, 8, 3.5, 7.0, 4, '0')
        rays(c, 8, 8, 3.0, 5.5, 4, '0', math.pi / 4)
        c.set(7, 7, '0'); c.set(8, 8, '0'); c.set(7, 8, '0'); c.set(8, 7, '0')
    else:
        rays(c, 8, 8, 6.0, 7.0, 4, '0')
        rays(c, 8, 8, 5.0, 5.5, 4, '0', math.pi / 4)
    return outline(c.rows())


SPARK = [spark(i) for i in range(4)]


# ---------------------------------------------------------------------- impact
def star_polygon(c, cx, cy, r_out, r_in, n, ch, phase=0.0, jitter=()):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        if jitter and k % 2 == 0:
            r *= jitter[(k // 2) % len(jitter)]
        a = phase + math.pi * k / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    for y in range(c.h):
        for x in range(c.w):
            px, py = x + 0.5, y + 0.5
            inside = False
            for i in range(len(pts)):
                x1, y1 = pts[i]
                x2, y2 = pts[(i + 1) % len(pts)]
                if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                    inside = not inside
            if inside:
                c.set(x, y, ch)


JAG = (1.0, 0.8, 0.95, 0.75, 1.0, 0.85, 0.9, 0.7)


def smack(step):
    c = Canvas(24, 24)
    cx = cy = 12
    if step == 0:
        star_polygon(c, cx, cy, 6.0, 2.2, 4, '0', 0.0)
        star_polygon(c, cx, cy, 4.0, 1.8, 4, '0', math.pi / 4)
    elif step == 1:
        star_polygon(c, cx, cy, 11.0, 5.0, 8, '0', 0.2, JAG)
        star_polygon(c, cx, cy, 5.5, 2.8, 8, '3', 0.6, JAG)
    elif step == 2:
        star_polygon(c, cx, cy, 11.5, 6.0, 8, '0', 0.2, JAG)
        star_polygon(c, cx, cy, 7.0, 3.5, 8, '.', 0.6, JAG)
    elif step == 3:
        for k in range(8):
            a = 0.2 + 2 * math.pi * k / 8
            r = 9.0 * JAG[k]
            star_polygon(c, cx + r * math.cos(a), cy + r * math.sin(a), 2.4, 1.0, 2, '0', a)
    elif step == 4:
        for k in range(8):
            a = 0.2 + 2 * math.pi * k / 8
            r = 10.0 * JAG[k]
            c.ellipse(cx + r * math.cos(a), cy + r * math.sin(a), 1.1, 1.1, '0')
    else:
        for k in range(0, 8, 2):
            a = 0.2 + 2 * math.pi * k / 8
            r = 10.5 * JAG[k]
            c.set(int(cx + r * math.cos(a)), int(cy + r * math.sin(a)), '0')
    return outline(c.rows())


SMACK = [smack(i) for i in range(6)]

# ------------------------------------------------------------ tap-here hints
HAND = grid('''
....00..........
...0000.........
...0000.........
...0000.........
...0000.........
...0000.000.....
...00000000000..
.0000000000000..
.00000000000000.
..0000000000000.
...000000000000.
....00000000000.
.....0000000000.
......0000000...
......2222222...
......2222222...
''', 16, 16)
HAND_SHADE = grid('''
................
................
................
................
................
................
.......1...1....
........111111..
..1.............
...1....111111..
....1...........
.....1..111111..
......1.........
.......111111...
................
................
''', 16, 16)


def ring(w, h, cx, cy, r, ch='0'):
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r - 0.7 <= d <= r + 0.5:
                c.set(x, y, ch)
    return c.rows()


def finger(press, ring_r=None):
    """press: 0 up, 1 halfway, 2 touching; ring_r: the tap ripple's radius."""
    w, h = 20, 24
    hand = over(HAND, HAND_SHADE)
    f = blank(w, h)
    if ring_r:
        f = outline(ring(w, h, 6.5, 4.5, ring_r))
    f = over(f, outline(over(blank(), hand)), 2, 6 - 2 * press)
    return f


FINGER = [finger(0), finger(0), finger(0), finger(1), finger(2), finger(2, 2.5),
          finger(1, 4.0), finger(0, 5.5)]

# the pointer is drawn finished: outline included
ARROW = grid('''
3...........
33..........
303.........
3003........
30003.......
300003......
3000003.....
30000003....
300000003...
3000000013..
30000000113.
300000033333
30003003....
30033003....
303..3003...
33...3013...
3.....3013..
......3013..
.......33...
''', 12, 19)
# tick marks around the tip, (dx, dy) from it, for the three moments of a click
CLICK = {
    1: [(0, -2), (0, -3), (-2, 0), (-3, 0), (-2, -2), (2, -2), (-2, 2)],
    2: [(0, -3), (0, -4), (-3, 0), (-4, 0), (-3, -3), (-4, -4), (3, -3), (-3, 3)],
    3: [(0, -5), (-5, 0), (-4, -4), (4, -4), (-4, 4)],
}


def pointer(press, click=None):
    w, h = 20, 26
    tip = (7, 5)
    f = blank(w, h)
    for dx, dy in CLICK.get(click, ()):
        f = over(f, ['3'], tip[0] + dx, tip[1] + dy)
    return over(f, ARROW, tip[0] + press, tip[1] + press)


FINGER_WEB = [pointer(0), pointer(0), pointer(0), pointer(1), pointer(1, 1),
              pointer(1, 2), pointer(0, 3), pointer(0)]

HEADER = '''
Effects: sleep z's, the boost trail and spark, the impact burst, tap hints.
Generated by tools/sprites/make_effects.py; edit the art there.
trail_particle is white (tinted by the game). Pivots are the centres.
'''


def sprites():
    out = []
    for name, frames in (('sleep_particle', SLEEP), ('sleep_particle_small', SLEEP_SMALL),
                         ('trail_particle', TRAIL), ('spark', SPARK), ('smack', SMACK),
                         ('finger', FINGER), ('finger_web', FINGER_WEB)):
        for i, f in enumerate(frames):
            out.append((f'{name}_{i}', f, None))
    return out


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = argv[1] if len(argv) > 1 else os.path.join(root, 'data', 'sprites', 'effects.txt')
    write_sheet(out, HEADER, sprites())


if __name__ == '__main__':
    main(sys.argv)
