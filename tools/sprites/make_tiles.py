#!/usr/bin/env python3
"""Build the tile sheet and the tile template table.

usage: make_tiles.py [SHEET.txt [TABLE.json]]
       (defaults: data/sprites/tiles.txt and data/templates/tiles.json in this repository)
The rock variants come from rim rules so every bitmask stays consistent;
the rest is drawn from small shape helpers. Output is deterministic.
"""
import json
import math
import os
import random
import sys

UP, RIGHT, DOWN, LEFT = 1, 2, 4, 8
T = '.'


def blank(w, h, c=T):
    return [[c] * w for _ in range(h)]


def put(g, x, y, c):
    if 0 <= y < len(g) and 0 <= x < len(g[0]):
        g[y][x] = c


# ---------------------------------------------------------------- rock

CORNER_R = 5.0


def rock_solid(mask):
    """Solid pixels of a rock cell: full square, outer corners rounded."""
    s = [[True] * 16 for _ in range(16)]
    r = CORNER_R
    corners = [(UP | LEFT, 0, 0), (UP | RIGHT, 1, 0), (DOWN | LEFT, 0, 1), (DOWN | RIGHT, 1, 1)]
    for bits, fx, fy in corners:
        if mask & bits != bits:
            continue
        for y in range(int(r) + 1):
            for x in range(int(r) + 1):
                if math.hypot(x + 0.5 - r, y + 0.5 - r) > r:
                    s[15 - y if fy else y][15 - x if fx else x] = False
    return s


def air_at(solid, mask, x, y):
    """Air test that looks past the cell edge: open sides are air, closed sides rock."""
    if 0 <= x < 16 and 0 <= y < 16:
        return not solid[y][x]
    if y < 0 and mask & UP:
        return True
    if y > 15 and mask & DOWN:
        return True
    if x < 0 and mask & LEFT:
        return True
    if x > 15 and mask & RIGHT:
        return True
    return False


# A seamless 16x16 texture shared by every rock cell, so masses continue
# across cell seams; '2' dark grit, '1' a rare catch of light.
ROCK_TEXTURE = [
    "................",
    "................",
    "..........2.....",
    "...........2....",
    "...2.......2....",
    "................",
    "................",
    "........1.......",
    "...............2",
    ".....2.........2",
    "....2...........",
    "....2...........",
    "...........2....",
    "..........2.....",
    "................",
    ".2..............",
]


def rim_color(solid, mask, x, y):
    """Colour of a solid pixel from the air around it (light comes from above)."""
    up = air_at(solid, mask, x, y - 1)
    down = air_at(solid, mask, x, y + 1)
    side = air_at(solid, mask, x - 1, y) or air_at(solid, mask, x + 1, y)
    if up or side:
        return '0'
    if down:
        return '1'
    if air_at(solid, mask, x, y - 2) and not air_at(solid, mask, x, y - 1):
        return '2'   # bevel under a top edge
    return None


def rock(mask):
    solid = rock_solid(mask)
    g = blank(16, 16)
    for y in range(16):
        for x in range(16):
            if not solid[y][x]:
                continue
            c = rim_color(solid, mask, x, y)
            if c is None:
                t = ROCK_TEXTURE[y][x]
                near = any(air_at(solid, mask, x + dx, y + dy) for dx in range(-3, 4) for dy in range(-3, 4))
                c = '3' if t == '.' or near else t
            g[y][x] = c
    return g


def rock_slope():
    """Lower-right half solid; the hypotenuse gets the same light edge and dark bevel as a top."""
    g = blank(16, 16)
    for y in range(16):
        for x in range(16):
            s = x + y - 15          # 0 on the hypotenuse, grows into the rock
            if s < 0:
                continue
            if s == 0:
                g[y][x] = '0'
            elif s == 1:
                g[y][x] = '2'
            else:
                t = ROCK_TEXTURE[y][x]
                g[y][x] = t if t != '.' and s > 3 else '3'
    return g


def slope_shadow():
    return [['W' if x + y >= 15 else T for x in range(16)] for y in range(16)]


# ---------------------------------------------------------------- triggers

ORB = [
    "................",
    "................",
    ".....333333.....",
    "....30000003....",
    "...3000000003...",
    "..300000000003..",
    "..300000000003..",
    "..300000000003..",
    "..300000000003..",
    "..300000000013..",
    "..300000000113..",
    "...3000001113...",
    "....30011113....",
    ".....333333.....",
    "................",
    "................",
]

CHEVRON = [(0, 0), (1, 0), (1, 1), (2, 1), (2, 2), (3, 2), (2, 3), (3, 3), (1, 4), (2, 4), (0, 5), (1, 5)]


def boost(frame):
    """A glowing orb with a forward chevron; sparkles circle it."""
    g = [list(r) for r in ORB]
    shift = (0, 1, 2, 1)[frame]
    for dx, dy in CHEVRON:
        put(g, 5 + shift + dx, 5 + dy, '3')
    # a speed line trails the chevron as it pushes forward
    if shift:
        for x in range(3, 4 + shift):
            put(g, x, 7, '2')
            put(g, x, 8, '2')
    # sparkles: long on even frames, short on odd, turning an eighth each frame
    pts = [[(7, 0), (15, 7), (8, 15), (0, 8)], [(12, 1), (14, 12), (3, 14), (1, 3)]][frame % 2]
    for x, y in pts:
        put(g, x, y, '0')
    if frame % 2 == 0:
        for x, y in [(8, 0), (15, 8), (7, 15), (0, 7)]:
            put(g, x, y, '0')
    return g


# streaks as (lane, phase, length); lanes cross the flow, the phase runs along it
WIND = [(1, 0, 6), (11, 9, 5), (14, 3, 3)]
CARET = (6, 12)   # lane, phase of a small arrowhead drifting with the streaks


def airflow_up(frame):
    g = blank(16, 16)
    for lane, phase, length in WIND:
        head = (phase - frame * 4) % 16
        for i in range(length):
            # solid head, dotted tail: it reads as motion and the rock shows through
            if i < 3 or i % 2 == 1:
                g[(head + i) % 16][lane] = '0'
    lane, phase = CARET
    head = (phase - frame * 4) % 16
    for dx, dy in [(0, 0), (-1, 1), (1, 1), (-2, 2), (2, 2)]:
        g[(head + dy) % 16][lane + dx] = '0'
    return g


def rotate_cw(g):
    h, w = len(g), len(g[0])
    return [[g[h - 1 - x][y] for x in range(h)] for y in range(w)]


def mirror_x(g):
    return [list(reversed(r)) for r in g]


def finish(frame):
    """Checkered flag on a pole; the pivot sits in the bottom cell."""
    w, h = 16, 48
    g = blank(w, h)
    px = 2
    for y in range(2, h - 1):
        g[y][px] = '3'
        g[y][px + 1] = '2'
    for x, y, c in [(2, 0, '0'), (1, 1, '0'), (2, 1, '0'), (3, 1, '2'), (2, 2, '2')]:
        put(g, x, y, c)
    for x in range(0, 7):
        put(g, x, h - 1, '3')
    for x in range(1, 6):
        put(g, x, h - 2, '3' if x in (1, 5) else '2')
    fw, fh = 11, 10
    top = 3
    cloth = {}
    for col in range(fw):
        # the wave travels from the pole to the tip; the pole side stays put
        pair = col // 2   # whole checks move together so the pattern stays crisp
        off = round(math.sin(pair * 1.5 - frame * math.pi / 2) * min(1.0, pair / 1.5))
        for row in range(fh):
            cloth[(px + 2 + col, top + row + off)] = (col, row)
    for (x, y), (col, row) in cloth.items():
        edge = row in (0, fh - 1) or col == fw - 1
        if edge:
            c = '3'
        else:
            c = '0' if (col // 2 + (row - 1) // 2) % 2 == 0 else '3'
        put(g, x, y, c)
    # tie the cloth to the pole at both corners
    for y in (top, top + fh - 1):
        put(g, px + 1, y, '3')
    return g


# ---------------------------------------------------------------- soft shapes

def blobs(w, h, circles, base=None):
    """Mask from a union of circles (cx, cy, r) and an optional flat base row span."""
    m = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            for cx, cy, r in circles:
                if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                    m[y][x] = True
                    break
            if base and base[0] <= y <= base[1] and base[2] <= x <= base[3]:
                m[y][x] = True
    # fill pockets the circles leave inside the shape
    outside = set()
    stack = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    while stack:
        x, y = stack.pop()
        if not (0 <= x < w and 0 <= y < h) or m[y][x] or (x, y) in outside:
            continue
        outside.add((x, y))
        stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for y in range(h):
        for x in range(w):
            if (x, y) not in outside:
                m[y][x] = True
    return m


def inside(m, x, y):
    return 0 <= y < len(m) and 0 <= x < len(m[0]) and m[y][x]


def cloud(w, h, circles, base, far):
    """Far clouds: light crown and dithered belly with a dotted dark underside.
    Near clouds: a light outline and a thin dither only, so the bird stays visible."""
    m = blobs(w, h, circles, base)
    g = blank(w, h)
    bottom = max(y for y in range(h) for x in range(w) if m[y][x])
    for y in range(h):
        for x in range(w):
            if not m[y][x]:
                continue
            edge_up = not inside(m, x, y - 1)
            edge_side = not inside(m, x - 1, y) or not inside(m, x + 1, y)
            edge_down = not inside(m, x, y + 1)
            if far:
                if edge_down:
                    g[y][x] = '2' if x % 2 == 0 else T
                elif edge_up or edge_side:
                    g[y][x] = '0'
                elif not inside(m, x, y - 2) or not inside(m, x, y - 3):
                    g[y][x] = '0' if (x + y) % 2 == 0 else T
                elif y == bottom - 2 and x % 4 == 1:
                    g[y][x] = '0'
            else:
                if edge_up or edge_side:
                    g[y][x] = '0'
                elif edge_down:
                    g[y][x] = '0' if x % 2 == 0 else T
                elif not inside(m, x, y - 2) and (x + y) % 2 == 0:
                    g[y][x] = '0'
                elif (x % 4 == 0 and y % 4 == 2) or (x % 4 == 2 and y % 4 == 0):
                    g[y][x] = '0'
    return g


BACK_CLOUDS = [
    (32, 14, [(10, 9, 5), (18, 7, 6), (25, 10, 4)], (10, 13, 4, 28)),
    (40, 16, [(9, 11, 5), (17, 8, 6.5), (27, 9, 6), (34, 12, 3.5)], (11, 15, 4, 37)),
    (48, 16, [(10, 11, 5), (20, 7, 7), (31, 9, 6), (40, 12, 4)], (12, 15, 5, 44)),
    (56, 18, [(9, 13, 5), (19, 10, 6.5), (30, 7, 7.5), (41, 10, 6), (50, 14, 3.5)], (14, 17, 4, 53)),
    (64, 20, [(10, 14, 5.5), (21, 10, 7), (33, 7, 7.5), (45, 10, 7), (56, 15, 4.5)], (15, 19, 5, 60)),
    (36, 12, [(8, 8, 4), (16, 6, 5), (25, 7, 4.5), (31, 9, 3)], (8, 11, 3, 33)),
    (48, 12, [(7, 8, 4), (15, 6, 5), (24, 7, 5), (33, 5, 5), (42, 8, 4)], (8, 11, 3, 45)),
    (60, 16, [(9, 12, 5), (18, 9, 6), (28, 11, 5), (38, 7, 6.5), (49, 11, 5.5)], (12, 15, 5, 56)),
]

FORE_CLOUDS = [
    (32, 16, [(9, 10, 5.5), (18, 7, 6.5), (26, 11, 4.5)], (11, 15, 4, 29)),
    (48, 16, [(9, 11, 5.5), (20, 7, 7), (32, 8, 6.5), (41, 12, 4.5)], (12, 15, 4, 45)),
    (64, 24, [(11, 16, 6.5), (24, 11, 9), (39, 9, 8.5), (52, 14, 7), (59, 19, 4.5)], (18, 23, 5, 61)),
]


def moon():
    """Full moon: light disc, a dotted dark limb on the lower right, sky-coloured craters."""
    n = 22
    g = blank(n, n)
    c = n / 2
    r = 9.6
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            if d > r:
                continue
            g[y][x] = '0'
            lower_right = (x - c) + (y - c) > 3
            if d > r - 1.2 and lower_right and (x + y) % 2 == 0:
                g[y][x] = '2'
    for cx, cy, cr in [(8.0, 8.5, 2.3), (14.5, 12.5, 1.8), (9.5, 15.0, 1.3), (14.0, 6.0, 1.0)]:
        for y in range(n):
            for x in range(n):
                if g[y][x] != T and math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= cr:
                    # lit rim on the lower right of each pit, floor in the sky shade
                    inner = math.hypot(x + 0.5 - cx + 0.7, y + 0.5 - cy + 0.7) <= cr - 0.2
                    g[y][x] = '1' if inner else '2'
    return g


def stars(w, h, spots):
    """spots: (x, y, kind) with kind 'b' bright cross, 's' small, 'f' faint dark."""
    g = blank(w, h)
    for x, y, kind in spots:
        if kind == 'b':
            for dx, dy in [(0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)]:
                put(g, x + dx, y + dy, '0')
        elif kind == 'B':
            for dx, dy in [(0, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (2, 0), (-2, 0), (0, 2), (0, -2)]:
                put(g, x + dx, y + dy, '0')
            for dx, dy in [(1, 1), (-1, -1), (1, -1), (-1, 1)]:
                put(g, x + dx, y + dy, '2')
        elif kind == 's':
            put(g, x, y, '0')
        else:
            put(g, x, y, '2')
    return g


STARS = [
    (16, 16, [(4, 4, 'b'), (11, 10, 's'), (13, 3, 'f'), (2, 12, 'f')]),
    (32, 16, [(5, 9, 's'), (13, 4, 'b'), (22, 11, 's'), (28, 3, 'f'), (18, 14, 'f'), (27, 13, 's')]),
    (32, 32, [(6, 6, 'B'), (20, 4, 's'), (27, 13, 'b'), (12, 19, 's'), (4, 27, 'f'), (22, 25, 's'), (15, 11, 'f'), (29, 29, 'f')]),
    (48, 32, [(5, 20, 's'), (11, 6, 'b'), (22, 14, 'f'), (30, 5, 's'), (37, 22, 'B'), (44, 9, 's'), (17, 27, 'f'), (26, 29, 's'), (45, 29, 'f')]),
]


def pillar(w, h, broken=None):
    """A distant column drawn with edges and dotted flutes only, so it never reads as rock."""
    g = blank(w, h)
    inset = 2 if w <= 16 else 3
    x0, x1 = inset, w - 1 - inset
    top = broken or 0
    cap_h = 0 if broken else 5
    base_h = 5
    flutes = list(range(x0 + 3, x1 - 1, 4))
    for y in range(top + cap_h, h - base_h):
        g[y][x0] = '0'
        g[y][x1] = '2'
        for fx in flutes:
            if y % 2 == 0:
                g[y][fx] = '0' if fx < (x0 + x1) / 2 else '2'
    if cap_h:
        for x in range(w):
            g[0][x] = '0'
            g[1][x] = '0' if x == 0 else ('2' if x == w - 1 or x % 2 == 0 else T)
            g[2][x] = '2' if x > 0 else '0'
        for x in range(1, w - 1):
            g[3][x] = '0' if x == 1 else ('2' if x == w - 2 else T)
        g[4][x0] = '0'
        g[4][x1] = '2'
        for x in range(x0 + 1, x1):
            g[4][x] = '0' if x % 2 == 0 else T
    else:
        # a jagged break
        rnd = random.Random(w * 131 + h)
        for x in range(x0, x1 + 1):
            d = rnd.choice([0, 1, 1, 2, 3])
            for y in range(top, top + d):
                g[y][x] = T
            g[top + d][x] = '0' if x < x1 else '2'
        for (x, y) in [(x0 + 2, top + 6), (x1 - 3, top + 9)]:
            put(g, x, y, '2')
    # base: two steps, lit from the left
    for x in range(1, w - 1):
        g[h - 5][x] = '0' if x <= x0 else ('2' if x >= x1 else ('0' if x % 2 == 0 else T))
    for x in range(w):
        g[h - 4][x] = '0' if x == 0 else ('2' if x == w - 1 else T)
        g[h - 3][x] = '0' if x == 0 else ('2' if x == w - 1 else ('2' if x % 2 == 1 else T))
        g[h - 2][x] = '0' if x == 0 else ('2' if x == w - 1 else T)
        g[h - 1][x] = '2' if x % 2 == 0 or x in (0, w - 1) else T
    return g


PILLARS = [
    dict(w=16, h=64),
    dict(w=16, h=96),
    dict(w=24, h=48, broken=10),
    dict(w=32, h=64),
    dict(w=32, h=96, broken=14),
    dict(w=24, h=32),
]


# ---------------------------------------------------------------- ground decorations

def ground_base(g, w, seed, x0=0, x1=None):
    """The last two rows: turf that covers the rock's top rim below the cell."""
    rnd = random.Random(seed)
    h = len(g)
    x1 = w if x1 is None else x1
    for x in range(max(0, x0), min(w, x1)):
        if g[h - 2][x] == T:
            g[h - 2][x] = '0' if x % 3 != 1 else '2'
        if g[h - 1][x] == T and rnd.random() < 0.45:
            g[h - 1][x] = '2'


def blade(g, x, y0, height, lean, c):
    for i in range(height):
        xx = x + (lean if i >= height * 2 // 3 else 0)
        put(g, xx, y0 - i, c)


def sprig(g, x, height, lean, c):
    """One blade rooted on row 15, bending by `lean` pixels per 2 rows in its upper part."""
    for i in range(height):
        shift = lean * max(0, i - 1) // 2
        put(g, x + shift, 15 - i, c)


# (x, height, lean, shade): clumps of three or four blades with gaps between
GRASS = [(0, 3, 0, '2'), (1, 5, -1, '2'), (2, 6, 0, '0'), (3, 4, 1, '2'),
         (6, 3, -1, '2'), (7, 4, 0, '0'), (8, 2, 1, '2'),
         (10, 4, -1, '2'), (11, 6, 0, '2'), (12, 5, 1, '0'), (13, 3, 1, '2'),
         (15, 2, 0, '2')]


def tuft(g, c, tall, lit):
    sprig(g, c - 1, max(2, tall - 2), -1, '2')
    sprig(g, c, tall, 0, '0' if lit else '2')
    sprig(g, c + 1, max(2, tall - 1), 1, '2')


def grass():
    g = blank(16, 18)
    for x, hgt, lean, c in GRASS:
        sprig(g, x, hgt, lean, c)
    ground_base(g, 16, 7)
    return g


def flowers():
    g = blank(16, 18)
    for c, tall, lit in [(1, 3, False), (7, 3, False), (11, 3, True), (15, 2, False)]:
        tuft(g, c, tall, lit)
    for fx, top, leaf in [(4, 7, 1), (9, 9, -1), (13, 6, 1)]:
        for y in range(top + 2, 16):
            put(g, fx, y, '2')
        put(g, fx + leaf, top + 5, '2')
        put(g, fx + 2 * leaf, top + 4, '2')
        for dx, dy in [(-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, -1), (-1, 1), (1, 1)]:
            put(g, fx + dx, top + dy, '0' if dx == 0 or dy == 0 else T)
        put(g, fx, top, '3')
    ground_base(g, 16, 11)
    return g


def outlined_canopy(w, h, circles, seed):
    """Foliage: dark mass, black outline, light leaf catches toward the upper left."""
    m = blobs(w, h, circles)
    g = blank(w, h)
    rnd = random.Random(seed)
    for y in range(h):
        for x in range(w):
            if not m[y][x]:
                continue
            edge = any(not inside(m, x + dx, y + dy) for dx, dy in [(1, 0), (-1, 0), (0, 1), (0, -1)])
            if edge:
                g[y][x] = '3'
                continue
            g[y][x] = '2'
    # leaf clusters: small light arcs on the top of each puff
    for cx, cy, r in circles:
        for a in range(200, 330, 14):
            t = math.radians(a)
            x, y = round(cx - 0.5 + (r - 1.6) * math.cos(t)), round(cy - 0.5 + (r - 1.6) * math.sin(t))
            if inside(m, x, y) and g[y][x] == '2' and rnd.random() < 0.8:
                g[y][x] = '0'
    # shade: the lower rim of each puff inside the mass, so puffs overlap visibly
    for cx, cy, r in circles:
        for a in range(20, 160, 10):
            t = math.radians(a)
            x, y = round(cx - 0.5 + (r - 0.6) * math.cos(t)), round(cy - 0.5 + (r - 0.6) * math.sin(t))
            if inside(m, x, y) and g[y][x] == '2' and all(inside(m, x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                g[y][x] = '3'
    return g


def trunk(g, x, y0, y1, width):
    for y in range(y0, y1 + 1):
        for i in range(width):
            c = '3' if i in (0, width - 1) else ('2' if i == 1 else '3')
            put(g, x + i, y, c)
    # roots spread on the ground line
    put(g, x - 1, y1, '3')
    put(g, x + width, y1, '3')
    put(g, x - 2, y1, '3')
    put(g, x + width + 1, y1, '3')


def overlay(dst, src):
    for y, row in enumerate(src):
        for x, c in enumerate(row):
            if c != T:
                put(dst, x, y, c)


def bush():
    w, h = 32, 18
    g = blank(w, h)
    can = outlined_canopy(w, h, [(8, 11, 5.5), (15, 8, 6.5), (23, 10, 6), (27, 13, 4)], 21)
    # flatten the bottom onto the ground
    for y in range(16, 18):
        for x in range(w):
            can[y][x] = T
    for x in range(w):
        if can[15][x] != T:
            can[15][x] = '3'
    overlay(g, can)
    for c, tall in [(1, 3), (30, 3)]:
        tuft(g, c, tall, False)
    ground_base(g, w, 5)
    return g


def tree(w, h, circles, trunk_x, trunk_w, trunk_top, seed):
    g = blank(w, h)
    trunk(g, trunk_x, trunk_top, h - 3, trunk_w)
    overlay(g, outlined_canopy(w, h, circles, seed))
    for x in range(trunk_x - 2, trunk_x + trunk_w + 2):
        put(g, x, h - 2, '3')
    ground_base(g, w, seed, trunk_x - 6, trunk_x + trunk_w + 6)
    for x, hgt in [(trunk_x - 4, 2), (trunk_x - 3, 3), (trunk_x + trunk_w + 2, 3), (trunk_x + trunk_w + 4, 2)]:
        blade(g, x, h - 3, hgt, 0, '2')
    return g


def pine():
    """A narrow conifer: stacked tiers, lit on the left edge."""
    w, h = 16, 34
    g = blank(w, h)
    trunk(g, 7, 25, 31, 2)
    tiers = [(1, 8, 3), (6, 14, 5), (11, 20, 6), (16, 26, 7)]   # top row, bottom row, half width at the bottom
    for t0, t1, hw in tiers:
        for y in range(t0, t1 + 1):
            half = 0.5 + (y - t0) * (hw - 0.5) / (t1 - t0)
            xl, xr = round(7.5 - half), round(7.5 + half)
            for x in range(xl, xr + 1):
                put(g, x, y, '2')
            put(g, xl, y, '3')
            put(g, xr, y, '3')
            if y == t1:
                for x in range(xl, xr + 1):
                    put(g, x, y, '3')
            elif y > t0 + 1 and xl + 1 < 7:
                put(g, xl + 1, y, '0')
    put(g, 7, 0, '3')
    put(g, 8, 0, '3')
    ground_base(g, w, 3, 2, 14)
    return g


# ---------------------------------------------------------------- output

def emit(out, name, g, pivot=None):
    h, w = len(g), len(g[0])
    head = f'sprite {name} {w} {h}'
    if pivot is not None:
        head += f' {pivot[0]} {pivot[1]}'
    out.append(head)
    out.extend(''.join(r) for r in g)
    out.append('')


def build():
    out = ['# Tiles: rock masks, slope, triggers and decorations. Generated by tools/sprites/make_tiles.py.', '']
    out.append('# rock_N: N is the mask of open sides (1 up, 2 right, 4 down, 8 left)')
    for m in range(16):
        emit(out, f'rock_{m}', rock(m))
    emit(out, 'rock_slope', rock_slope())
    out.append('# shadows: white, tinted dark by the game')
    emit(out, 'tile_shadow', blank(16, 16, 'W'))
    emit(out, 'rock_slope_shadow', slope_shadow())
    out.append('# triggers')
    for f in range(4):
        emit(out, f'Boost_{f}', boost(f))
    for f in range(4):
        emit(out, f'AirFlowUp_{f}', airflow_up(f))
    for f in range(4):
        emit(out, f'AirFlowRight_{f}', rotate_cw(airflow_up(f)))
    for f in range(4):
        emit(out, f'AirFlowLeft_{f}', mirror_x(rotate_cw(airflow_up(f))))
    for f in range(4):
        emit(out, f'Finish_{f}', finish(f), (8, 40))
    out.append('# far sky (pivot top-left)')
    for i, (w, h, circles, base) in enumerate(BACK_CLOUDS, 1):
        emit(out, f'background_clouds_{i}', cloud(w, h, circles, base, True), (0, 0))
    emit(out, 'moon', moon(), (0, 0))
    for i, (w, h, spots) in enumerate(STARS, 1):
        emit(out, f'stars_{i}', stars(w, h, spots), (0, 0))
    out.append('# distant pillars (pivot top-left)')
    for i, p in enumerate(PILLARS, 1):
        emit(out, f'pillar_{i}', pillar(**p), (0, 0))
    out.append('# ground decorations: pivot top-left of the air cell, last two rows overlap the rock below')
    emit(out, 'grass', grass(), (0, 0))
    emit(out, 'flowers', flowers(), (0, 0))
    emit(out, 'bush', bush(), (0, 0))
    emit(out, 'tree_1', tree(32, 34, [(11, 11, 7), (20, 9, 8), (16, 17, 6.5), (24, 16, 5)], 14, 4, 18, 41), (0, 0))
    emit(out, 'tree_2', tree(32, 50, [(16, 8, 6.5), (11, 16, 7), (21, 15, 7), (16, 24, 8), (9, 27, 5), (24, 27, 5)], 14, 4, 28, 42), (0, 0))
    emit(out, 'tree_3', pine(), (0, 0))
    emit(out, 'tree_4', tree(48, 66, [(24, 11, 9), (13, 18, 8), (35, 17, 8.5), (20, 28, 9), (31, 29, 9), (9, 30, 6), (40, 30, 6)], 21, 6, 34, 43), (0, 0))
    out.append('# near clouds, tagged ForegroundCloud (pivot top-left)')
    for i, (w, h, circles, base) in enumerate(FORE_CLOUDS, 1):
        emit(out, f'foregrounds_clouds_{i}', cloud(w, h, circles, base, False), (0, 0))
    return out


# ---------------------------------------------------------------- template table

def templates():
    t = []
    for m in range(16):
        t.append({"name": f"rock_{m}", "sprite": f"rock_{m}", "layer": "Solid",
                  "collider": {"shape": "box", "size": [16, 16]}, "shadow": "tile_shadow"})
    t.append({"name": "rock_slope", "sprite": "rock_slope", "layer": "Solid",
              "collider": {"shape": "polygon", "points": [[-8, -8], [8, -8], [8, 8]]},
              "shadow": "rock_slope_shadow"})
    t.append({"name": "Boost", "animation": "Boost", "fps": 8, "tag": "Boost", "layer": "Default",
              "collider": {"shape": "circle", "radius": 6, "trigger": True}})
    for d in ("Up", "Right", "Left"):
        t.append({"name": f"AirFlow{d}", "animation": f"AirFlow{d}", "fps": 8, "tag": f"AirFlow{d}", "layer": "Default",
                  "collider": {"shape": "box", "size": [16, 16], "trigger": True}})
    # the flag stands on the floor; its gate reaches a full view height up so it cannot be flown over
    t.append({"name": "Finish", "animation": "Finish", "fps": 6, "tag": "Finish", "layer": "Default",
              "collider": {"shape": "box", "size": [16, 240], "center": [0, 112], "trigger": True}})
    for name in ("bird", "bird_slope_left", "bird_slope_right"):
        t.append({"name": name, "tag": "Bird", "layer": "Default"})
    for name in ("entrance", "exit"):
        t.append({"name": name, "layer": "Default"})
    for name in ("start", "start_right", "start_left"):
        t.append({"name": name, "behaviour": "StartController", "layer": "Default"})
    deco = [f"background_clouds_{i}" for i in range(1, 9)] + ["moon"] + [f"stars_{i}" for i in range(1, 5)]
    for name in deco:
        t.append({"name": name, "sprite": name, "layer": "FarBackground"})
    for i in range(1, 7):
        t.append({"name": f"pillar_{i}", "sprite": f"pillar_{i}", "layer": "Background"})
    for name in ["grass", "flowers", "bush"] + [f"tree_{i}" for i in range(1, 5)]:
        t.append({"name": name, "sprite": name, "layer": "Foreground"})
    for i in range(1, 4):
        t.append({"name": f"foregrounds_clouds_{i}", "sprite": f"foregrounds_clouds_{i}", "tag": "ForegroundCloud",
                  "layer": "Foreground", "behaviour": "CloudColorChanger"})
    # level objects (art in objects.txt, make_objects.py); kept off the Solid layer so that a gate
    # or lock inside a wall never loses its collider to the tidy-up of masses
    box = {"shape": "box", "size": [16, 16]}
    t.append({"name": "key", "sprite": "key_blink_0", "layer": "Default", "behaviour": "Key"})
    t.append({"name": "lock", "sprite": "lock", "tag": "Lock", "layer": "Default", "collider": box,
              "shadow": "gate_shadow"})
    t.append({"name": "gate", "sprite": "gate", "layer": "Default", "collider": box, "shadow": "gate_shadow",
              "behaviour": "Gate"})
    t.append({"name": "switch", "sprite": "switch_blank_0", "tag": "Switch", "layer": "Default",
              "collider": {"shape": "box", "size": [16, 16], "trigger": True}, "behaviour": "Switch"})
    t.append({"name": "squash_block", "sprite": "squash_block", "tag": "SquashBlock", "layer": "Default",
              "collider": box, "behaviour": "SquashBlock"})
    t.append({"name": "following_tile", "sprite": "following_tile", "layer": "Default", "collider": box,
              "behaviour": "FollowingTile"})
    t.append({"name": "finish_flag", "sprite": "finish_pack1_0", "tag": "Finish", "layer": "Default",
              "collider": {"shape": "box", "size": [16, 240], "center": [0, 112], "trigger": True},
              "behaviour": "FinishAnimation"})
    return t


def templates_json():
    rows = [json.dumps(e) for e in templates()]
    return '{ "templates": [\n  ' + ',\n  '.join(rows) + '\n] }\n'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, '..', '..')
    sheet = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'data', 'sprites', 'tiles.txt')
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'data', 'templates', 'tiles.json')
    with open(sheet, 'w', encoding='utf-8') as f:
        f.write('\n'.join(build()))
    with open(table, 'w', encoding='utf-8') as f:
        f.write(templates_json())


if __name__ == '__main__':
    main()
