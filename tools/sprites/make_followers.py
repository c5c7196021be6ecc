#!/usr/bin/env python3
"""Build data/sprites/followers.txt from the hand-drawn parts below.

Each bird is drawn as fill only; the black outline is added around it, so a
wing in any position keeps a clean one-pixel edge. Shadows are the white
silhouettes of the finished frames.

Art characters:
  .      transparent
  0 1 2  fill shades that get an outline
  3      black (never grows an outline: thin legs, beaks, stripes)
  a c    shades 0 and 2 that grow no outline (beaks, feet, thin details)
  e      the eye (black) inside a fill
  E      eye white (light, outlined): owl, bee, penguin

The game plays these at 12 frames a second, so a roosting loop of four frames
repeats three times a second: it is a slow two-and-two breath or bob, never a
blink, which would flicker at that rate.

usage: make_followers.py [OUT.txt]   (default: data/sprites/followers.txt)
"""
import os
import sys

OUTLINED = set('012E')
FINAL = {'0': '0', '1': '1', '2': '2', '3': '3', 'a': '0', 'c': '2', 'e': '3', 'E': '0',
         'o': '3'}


def art(text):
    rows = [r.strip() for r in text.strip('\n').split('\n')]
    return [r for r in rows if r]


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [['.'] * w for _ in range(h)]

    def paste(self, rows, x=0, y=0):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == '.':
                    continue
                X, Y = x + i, y + j
                if not (0 <= X < self.w and 0 <= Y < self.h):
                    raise ValueError(f'art pixel outside the {self.w}x{self.h} frame at {X},{Y}')
                self.px[Y][X] = ch
        return self

    def outline(self):
        out = [row[:] for row in self.px]
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] != '.':
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    X, Y = x + dx, y + dy
                    if 0 <= X < self.w and 0 <= Y < self.h and self.px[Y][X] in OUTLINED:
                        out[y][x] = 'o'
                        break
        for y in range(self.h):
            for x in range(self.w):
                edge = x in (0, self.w - 1) or y in (0, self.h - 1)
                if edge and self.px[y][x] in OUTLINED:
                    raise ValueError(f'fill touches the frame edge at {x},{y}: no room for the outline')
        self.px = out
        return self

    def rows(self):
        return [''.join(FINAL.get(ch, ch) for ch in row) for row in self.px]


def frame(w, h, layers):
    """layers: (rows, x, y) pasted in order, later ones on top."""
    c = Canvas(w, h)
    for rows, x, y in layers:
        c.paste(rows, x, y)
    return c.outline().rows()


def line(points, ch, end=None):
    """A limb through the given (x, y) points as (rows, x, y) layers; end marks the last pixel."""
    layers = []
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        n = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(n + 1):
            x = x0 + round((x1 - x0) * i / n) if n else x0
            y = y0 + round((y1 - y0) * i / n) if n else y0
            layers.append(([ch], x, y))
    if end is not None:
        layers.append(([end], *points[-1]))
    return layers


BIRDS = {}


def bird(fn):
    BIRDS[fn.__name__] = fn
    return fn


# ---------------------------------------------------------------- dove
@bird
def dove():
    W, H = 16, 16
    body = art("""
        ..000.........
        .00e0.........
        cc0000........
        ..00000.......
        ..000001......
        .0000001111...
        .00000111112..
        .00000111122..
        ..000011112222
        ...000111..222
        ....000.......
    """)
    feet = art("""
        3.3
        3.3
    """)
    idle = [
        frame(W, H, [(body, 1, 3), (feet, 5, 14)]),
        frame(W, H, [(body, 1, 3), (feet, 5, 14)]),
        frame(W, H, [(body, 1, 4), (feet, 5, 14)]),
        frame(W, H, [(body, 1, 4), (feet, 5, 14)]),
    ]
    fbody = art("""
        .000...........
        .0e00..........
        cc00000000.....
        ..0000000000222
        ...00000000222.
        .....00000.....
    """)
    up = art("""
        ........22
        .......122
        ......1112
        .....1111.
        ....1111..
        ....111...
        ...111....
    """)
    mid = art("""
        ...11111122
        ....111112.
    """)
    down = art("""
        ...1111....
        ....1111...
        ....11111..
        .....1112..
        ......122..
        .......2...
    """)
    far = art("""
        .2
        22
    """)
    fly = [
        frame(W, H, [(far, 9, 5), (fbody, 0, 6), (up, 2, 1)]),
        frame(W, H, [(fbody, 0, 6), (mid, 3, 7)]),
        frame(W, H, [(fbody, 0, 5), (down, 3, 8)]),
        frame(W, H, [(fbody, 0, 6), (mid, 3, 7)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- chicken
@bird
def chicken():
    W, H = 16, 16
    body = art("""
        ...2.2........
        ..2222........
        ..0000......2.
        .00e00.....22.
        aa0000....222.
        .c00000..0222.
        .c000000002222
        ..000001111222
        ..000011111112
        ..00000111111.
        ...000000000..
        .....00000....
    """)
    legs = art("""
        .3..3.
        .3..3.
        33.33.
    """)
    idle = [
        frame(W, H, [(body, 1, 1), (legs, 4, 13)]),
        frame(W, H, [(body, 1, 1), (legs, 4, 13)]),
        frame(W, H, [(body, 1, 2), (legs, 4, 13)]),
        frame(W, H, [(body, 1, 2), (legs, 4, 13)]),
    ]
    fbody = art("""
        ..2.2.........
        .22222........
        .00000.....22.
        00e000....222.
        a000000002222.
        c0000000000222
        .000000000000.
        ..0000000000..
        ....000000....
    """)
    dangle = art("""
        .3..3.
        .33.33
    """)
    up = art("""
        .....22
        ...1122
        ..11112
        .11111.
        .1111..
        .111...
        .111...
        ..11...
    """)
    mid = art("""
        111111122
        .11111122
        ..11112..
    """)
    down = art("""
        .11111.
        ..11111
        ..11112
        ...1122
        ....22.
    """)
    fly = [
        frame(W, H, [(fbody, 1, 5), (dangle, 7, 14), (up, 5, 1)]),
        frame(W, H, [(fbody, 1, 5), (dangle, 7, 14), (mid, 5, 8)]),
        frame(W, H, [(fbody, 1, 4), (dangle, 7, 13), (down, 5, 9)]),
        frame(W, H, [(fbody, 1, 5), (dangle, 7, 14), (mid, 5, 8)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- pigeon
@bird
def pigeon():
    W, H = 16, 16
    # the head bobs on its own, back and forward
    head = art("""
        ..111
        .1e11
        3a111
    """)
    body = art("""
        ...2221.......
        ..222011......
        .1220011......
        .11200111.....
        11111111111...
        11111122221...
        .1111111111...
        .11111222222..
        ..11111111222.
        ...111111.3333
        .....11.......
    """)
    feet = art("""
        3.3
    """)
    idle = [
        frame(W, H, [(body, 1, 4), (head, 1, 1), (feet, 5, 15)]),
        frame(W, H, [(body, 1, 4), (head, 1, 1), (feet, 5, 15)]),
        frame(W, H, [(body, 1, 4), (head, 0, 2), (feet, 5, 15)]),
        frame(W, H, [(body, 1, 4), (head, 0, 2), (feet, 5, 15)]),
    ]
    fbody = art("""
        ..111.........
        .1e11.........
        3a11122.......
        ..1202211111..
        .11201111111..
        .1111111111133
        ..11111111133.
        ....11111.....
    """)
    up = art("""
        ........33
        .......023
        ......0022
        .....0020.
        ....2200..
        ....000...
        ...000....
    """)
    mid = art("""
        ...00202033
        ....0202003
    """)
    down = art("""
        ..0000....
        ...2200...
        ....0020..
        .....0022.
        ......023.
        .......3..
    """)
    far = art("""
        .3
        23
    """)
    fly = [
        frame(W, H, [(far, 11, 6), (fbody, 1, 5), (up, 3, 0)]),
        frame(W, H, [(fbody, 1, 5), (mid, 4, 8)]),
        frame(W, H, [(fbody, 1, 4), (down, 4, 9)]),
        frame(W, H, [(fbody, 1, 5), (mid, 4, 8)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- reindeer
@bird
def reindeer():
    W, H = 16, 16
    antlers = art("""
        3.3..3.3
        3..3.3.3
        .3..33..
        ..33....
    """)
    head = art("""
        ..000c
        .0e00.
        20000.
        .0002.
    """)
    body = art("""
        ...2222222220.
        ..20222222222c
        ..2002222222..
        ...00000022...
    """)
    legs = art("""
        .3.3....3.3
        .3.3....3.3
        .3.3....3.3
    """)
    idle = [
        frame(W, H, [(antlers, 1, 0), (head, 1, 4), (body, 1, 8), (legs, 3, 12)]),
        frame(W, H, [(antlers, 1, 0), (head, 1, 4), (body, 1, 8), (legs, 3, 12)]),
        frame(W, H, [(antlers, 1, 1), (head, 1, 5), (body, 1, 8), (legs, 3, 12)]),
        frame(W, H, [(antlers, 1, 1), (head, 1, 5), (body, 1, 8), (legs, 3, 12)]),
    ]
    fbody = body
    stretch = art("""
        ..3.........33
        .3.3......33..
        3.3.......3...
        .3............
    """)
    half = art("""
        ..33.......3.
        .3..3.....3.3
        ....3.....3.3
        .............
    """)
    tuck = art("""
        ..3333...333.
        ......3...33.
        ......3......
        .............
    """)
    fly = []
    for legs_, dy in ((stretch, 0), (half, 1), (tuck, 1), (half, 0)):
        fly.append(frame(W, H, [(antlers, 1, 0 + dy), (head, 1, 4 + dy), (fbody, 1, 8 + dy),
                                (legs_, 1, 12 + dy)]))
    return idle, fly


# ---------------------------------------------------------------- bee
@bird
def bee():
    W, H = 16, 16
    feelers = art("""
        3..3
        .3.3
        ..3.
    """)
    head = art("""
        .222
        2Ee2
        2222
        .22.
    """)
    body = art("""
        ..0330033..
        .003300330.
        0003300330033
        0003300330033
        .003300330.
        ..0330033..
    """)
    legs = art("""
        3.3.3
        3.3.3
    """)
    folded = art("""
        ....111
        ..11111
        111111.
    """)
    up = art("""
        ..111.
        .10111
        .11011
        .1111.
        ..11..
    """)
    back = art("""
        ....111.
        ..110011
        1111111.
        .1111...
    """)
    idle = [
        frame(W, H, [(feelers, 1, 3), (body, 2, 7), (head, 1, 6), (folded, 6, 4), (legs, 6, 13)]),
        frame(W, H, [(feelers, 1, 3), (body, 2, 7), (head, 1, 6), (folded, 6, 4), (legs, 6, 13)]),
        frame(W, H, [(feelers, 1, 4), (body, 2, 8), (head, 1, 7), (folded, 6, 5), (legs, 6, 13)]),
        frame(W, H, [(feelers, 1, 4), (body, 2, 8), (head, 1, 7), (folded, 6, 5), (legs, 6, 13)]),
    ]
    fly = []
    for wing, wx, wy, dy in ((up, 5, 1, 0), (back, 6, 3, 1), (up, 5, 1, 1), (back, 6, 3, 0)):
        fly.append(frame(W, H, [(feelers, 1, 3 + dy), (body, 2, 7 + dy), (head, 1, 6 + dy),
                                (wing, wx, wy + dy), (legs, 6, 13 + dy)]))
    return idle, fly


# ---------------------------------------------------------------- penguin
@bird
def penguin():
    W, H = 16, 16
    body = art("""
        ...3333...
        ..333333..
        .3eE33333.
        aa3333333.
        ..3033333.
        ..00333333
        .000333333
        .000333333
        .000033333
        .000033333
        ..00003333
        ...00033..
    """)
    flipper = art("""
        33
        33
        .33
        ..3
    """)
    feet = art("""
        aaa.aa
    """)
    idle = [
        frame(W, H, [(body, 3, 2), (flipper, 7, 8), (feet, 4, 14)]),
        frame(W, H, [(body, 3, 2), (flipper, 7, 8), (feet, 4, 14)]),
        frame(W, H, [(body, 3, 3), (flipper, 7, 9), (feet, 4, 14)]),
        frame(W, H, [(body, 3, 3), (flipper, 7, 9), (feet, 4, 14)]),
    ]
    fbody = art("""
        ..3333........
        .3eE333333....
        aa33333333333.
        ..00000333333a
        ...000000033.a
        .....00000....
    """)
    up = art("""
        ...2
        ..2.
        .2..
        2...
    """)
    back = art("""
        ....2
        .222.
    """)
    down = art("""
        2...
        .2..
        ..2.
        ...2
    """)
    fly = [
        frame(W, H, [(fbody, 1, 6), (up, 6, 3)]),
        frame(W, H, [(fbody, 1, 6), (back, 7, 5)]),
        frame(W, H, [(fbody, 1, 5), (down, 6, 9)]),
        frame(W, H, [(fbody, 1, 6), (back, 7, 5)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- parrot
@bird
def parrot():
    W, H = 16, 16
    body = art("""
        .....111..
        ..221111..
        .2220e01..
        2222001...
        2.2.1111..
        ....111122
        ....111222
        ....112222
        ....112222
    """)
    tail = art("""
        .....1222.
        ......222.
        .......22.
        .......22.
        ........2.
    """)
    feet = art("""
        3.3
    """)
    idle = [
        frame(W, H, [(tail, 2, 10), (body, 2, 1), (feet, 6, 11)]),
        frame(W, H, [(tail, 2, 10), (body, 2, 1), (feet, 6, 11)]),
        frame(W, H, [(tail, 2, 10), (body, 2, 2), (feet, 6, 11)]),
        frame(W, H, [(tail, 2, 10), (body, 2, 2), (feet, 6, 11)]),
    ]
    fbody = art("""
        ..1111........
        220e01111.....
        22200111111...
        2.2.1111111222
        ....1111111222
    """)
    up = art("""
        .......22
        ......222
        .....2222
        ....2222.
        ...2222..
        ...222...
        ..222....
    """)
    mid = art("""
        .........22
        ......22222
        ...222222..
        .222222....
    """)
    low = art("""
        .2222222...
        ...222222..
        ......2222.
        ........22.
    """)
    down = art("""
        ..2222....
        ...22222..
        ....22222.
        .....2222.
        ......222.
        .......2..
    """)
    far = art("""
        .2
        22
    """)
    fly = [
        frame(W, H, [(far, 11, 5), (fbody, 1, 6), (up, 3, 1)]),
        frame(W, H, [(fbody, 1, 6), (mid, 4, 4)]),
        frame(W, H, [(fbody, 1, 5), (down, 4, 8)]),
        frame(W, H, [(fbody, 1, 6), (low, 4, 8)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- owl
@bird
def owl():
    W, H = 16, 16
    # the owl looks at us; its pupils look the way it faces
    head = art("""
        22........22
        .222....222.
        222222222222
        22EE2222EE22
        2EeEE22EeEE2
        2EeEE22EeEE2
        22EE2aa2EE22
        .22222a2222.
    """)
    body = art("""
        2100000012
        2102002012
        2100000012
        .21020012.
        ..211112..
    """)
    talons = art("""
        3.3..3.3
    """)
    idle = [
        frame(W, H, [(body, 3, 9), (head, 2, 1), (talons, 4, 14)]),
        frame(W, H, [(body, 3, 9), (head, 2, 1), (talons, 4, 14)]),
        frame(W, H, [(body, 3, 9), (head, 2, 2), (talons, 4, 14)]),
        frame(W, H, [(body, 3, 9), (head, 2, 2), (talons, 4, 14)]),
    ]
    # in flight the head turns to face us over a side-on body
    fhead = art("""
        2.......2
        22.....22
        222222222
        2EEE2EEE2
        2EeE2EeE2
        2EEEaEEE2
        .222a222.
        ..22222..
    """)
    fbody = art("""
        ..1111111.
        .111111111
        .00000111.
        ..0000....
    """)
    up = art("""
        .....22
        ....122
        ...1112
        ..1111.
        .1111..
        .111...
    """)
    mid = art("""
        .11111122
        ..1111112
    """)
    down = art("""
        .1111...
        ..11111.
        ...11112
        ....1122
        .....22.
    """)
    far = art("""
        .2
        22
    """)
    feet = art("""
        3.3
    """)
    fly = [
        frame(W, H, [(far, 12, 4), (fbody, 5, 7), (up, 6, 1), (fhead, 1, 3), (feet, 8, 11)]),
        frame(W, H, [(fbody, 5, 7), (mid, 6, 7), (fhead, 1, 3), (feet, 8, 11)]),
        frame(W, H, [(fbody, 5, 6), (down, 6, 8), (fhead, 1, 3), (feet, 8, 10)]),
        frame(W, H, [(fbody, 5, 7), (mid, 6, 7), (fhead, 1, 3), (feet, 8, 11)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- bat
@bird
def bat():
    W, H = 16, 16
    # roosting bats hang head down, wrapped in their wings
    hang = art("""
        ..3..3..
        ..3..3..
        .222222.
        22222222
        23222232
        22322322
        22322322
        .232232.
        .222222.
        ..3333..
        .2a22a2.
        .222222.
        .22..22.
        .2....2.
    """)
    sway = art("""
        ...3..3.
        ..3..3..
    """)
    idle = [
        frame(W, H, [(hang, 4, 1)]),
        frame(W, H, [(hang, 4, 1)]),
        frame(W, H, [(hang, 4, 1), (sway, 4, 1)]),
        frame(W, H, [(hang, 4, 1), (sway, 4, 1)]),
    ]
    body = art("""
        3...3
        33333
        3a3a3
        33333
        .333.
        ..3..
    """)
    wings = [art("""
        2...........2
        22.........22
        .22.......22.
        .222.....222.
        ..222...222..
        ..2.2...2.2..
    """), art("""
        .............
        .............
        2...........2
        32.........23
        2322.....2232
        22322...22322
        2.2.2...2.2.2
    """), art("""
        .............
        .............
        .............
        .............
        ...22...22...
        ..222...222..
        .2222...2222.
        .2.22...22.2.
        2..2.....2..2
    """)]
    fly = []
    for i, dy in ((0, 1), (1, 1), (2, 0), (1, 0)):
        fly.append(frame(W, H, [(wings[i], 1, 3 + dy), (body, 5, 4 + dy)]))
    return idle, fly


# ---------------------------------------------------------------- pelican
@bird
def pelican():
    W, H = 20, 16
    body = art("""
        ........0000......
        .......00e00......
        .222222200000.....
        ..1111111000......
        ...111111000......
        .....1110000......
        ........00000.....
        ........00000011..
        .......00000011111
        .......00000111122
        ........0000011122
        .........000000...
    """)
    legs = art("""
        3.3
        3.3
    """)
    idle = [
        frame(W, H, [(body, 1, 1), (legs, 11, 14)]),
        frame(W, H, [(body, 1, 1), (legs, 11, 14)]),
        frame(W, H, [(body, 1, 2), (legs, 11, 14)]),
        frame(W, H, [(body, 1, 2), (legs, 11, 14)]),
    ]
    fbody = art("""
        ...0000...........
        ...00e000.........
        222222200000000...
        .11111100000000022
        ..1111.00000000222
        ........0000000...
    """)
    up = art("""
        ...........22
        ..........122
        .........0112
        ........0001.
        .......0000..
        ......0000...
        .....0000....
        .....000.....
    """)
    mid = art("""
        0000000001122
        .00000001122.
    """)
    down = art("""
        .....0000.....
        ......00000...
        .......00001..
        ........00112.
        .........0122.
        ..........22..
    """)
    far = art("""
        .2
        22
    """)
    fly = [
        frame(W, H, [(far, 16, 5), (fbody, 1, 7), (up, 4, 1)]),
        frame(W, H, [(fbody, 1, 7), (mid, 6, 9)]),
        frame(W, H, [(fbody, 1, 6), (down, 4, 9)]),
        frame(W, H, [(fbody, 1, 7), (mid, 6, 9)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- pterodactyl
@bird
def pterodactyl():
    W, H = 20, 16
    head = art("""
        ..............2
        .......11122222
        .....11111.....
        ...1111e11.....
        11111111111....
        ...111111......
    """)
    body = art("""
        ......111..
        .....21111.
        ....221001.
        ...2221000.
        ..22221000.
        .22.22100..
        3...2.111..
        .......3.3.
    """)
    idle = [
        frame(W, H, [(body, 6, 7), (head, 1, 1)]),
        frame(W, H, [(body, 6, 7), (head, 1, 1)]),
        frame(W, H, [(body, 6, 7), (head, 1, 2)]),
        frame(W, H, [(body, 6, 7), (head, 1, 2)]),
    ]
    fhead = art("""
        ...........11
        ........111..
        ....11111....
        ..1111e11....
        1111111111...
        ..111111.....
    """)
    fbody = art("""
        ..11111111....
        .1100000111222
        ..1111111.....
    """)
    trail = art("""
        33.
        ..3
    """)
    up = art("""
        ........13
        .......122
        ......1222
        .....12222
        ....122222
        ...1222222
        ..1222222.
        .1222222..
        1222222...
    """)
    mid = art("""
        ........13
        ......1122
        ....112222
        ..11222222
        1122222.2.
        .222.2....
    """)
    low = art("""
        12222222...
        .12222222..
        ..11222222.
        ....111223.
    """)
    down = art("""
        1222222...
        .1222222..
        ..122222..
        ...12222..
        ....1222..
        .....122..
        ......13..
    """)
    fly = [
        frame(W, H, [(fbody, 5, 8), (trail, 14, 11), (fhead, 1, 3), (up, 9, 1)]),
        frame(W, H, [(fbody, 5, 8), (trail, 14, 11), (fhead, 1, 3), (mid, 9, 5)]),
        frame(W, H, [(fbody, 5, 7), (trail, 14, 10), (fhead, 1, 2), (down, 8, 8)]),
        frame(W, H, [(fbody, 5, 8), (trail, 14, 11), (fhead, 1, 3), (low, 8, 9)]),
    ]
    return idle, fly


# ---------------------------------------------------------------- helicopter
@bird
def helicopter():
    W, H = 16, 16
    # the canopy is its face: a window with an eye
    hull = art("""
        .....1111.......
        ...111111.......
        ..00e01111......
        .0000011111111..
        .00002222222222.
        ..222222222.....
        ...222222.......
    """)
    mast = art("""
        3
        3
    """)
    skids = art("""
        .3...3...
        333333333
    """)
    blades = {
        'long': art("3333333333333"),
        'mid': art("..cc333333cc."),
        'short': art("....c333c...."),
        'still': art("""
            3333333333333
        """),
    }
    tail = {
        'plus': art("""
            .3.
            333
            .3.
        """),
        'cross': art("""
            3.3
            .3.
            3.3
        """),
    }
    def heli(blade, trot, dy=0):
        return frame(W, H, [(blades[blade], 1, 3 + dy), (mast, 6, 4 + dy), (hull, 0, 6 + dy),
                            (tail[trot], 13, 7 + dy), (skids, 2, 14 + dy)])
    idle = [
        heli('still', 'plus'),
        heli('still', 'plus'),
        heli('mid', 'cross'),
        heli('mid', 'cross'),
    ]
    fly = [
        heli('long', 'plus', -1),
        heli('mid', 'cross', -1),
        heli('short', 'plus', -2),
        heli('mid', 'cross', -2),
    ]
    return idle, fly


# ---------------------------------------------------------------- horse
@bird
def horse():
    W, H = 20, 16
    head = art("""
        ....2.....
        ...002....
        ..0e0022..
        .00000222.
        000.00022.
        .0...00022
        ......0002
    """)
    body = art("""
        000000000..
        00000000002
        00000000002
        .0000000.22
    """)
    hang = art("""
        2
        2
        2
    """)
    swish = art("""
        ...
        ...
        ...
        ...
        .2.
        ..2
        ..2
    """)
    stream = art("""
        .22
        2.2
        2..
    """)

    def horse_frame(front, hind, far_front, far_hind, dy=0, dy_head=0, tail=None):
        layers = []
        for pts in (far_front, far_hind):
            layers += line([(x, y + dy) for x, y in pts], 'c', '3')
        layers += [(head, 1, 2 + dy + dy_head), (body, 7, 8 + dy)]
        layers += [(hang, 17, 11 + dy)] if tail is None else [(tail, 16, 7 + dy)]
        for pts in (front, hind):
            layers += line([(x, y + dy) for x, y in pts], '0', '3')
        return frame(W, H, layers)

    stand_f, stand_h = [(8, 11), (8, 15)], [(15, 11), (15, 15)]
    far_f, far_h = [(10, 11), (10, 15)], [(14, 11), (14, 15)]
    idle = [
        horse_frame(stand_f, stand_h, far_f, far_h),
        horse_frame(stand_f, stand_h, far_f, far_h),
        horse_frame(stand_f, stand_h, far_f, far_h, dy_head=1, tail=swish),
        horse_frame(stand_f, stand_h, far_f, far_h, dy_head=1, tail=swish),
    ]
    # a gallop through the air: reach, gather, push, gather
    reach = ([(8, 11), (6, 13), (4, 14)], [(15, 11), (17, 13), (18, 15)])
    tuck = ([(8, 11), (6, 13), (8, 15)], [(15, 11), (14, 13), (16, 15)])
    push = ([(8, 11), (8, 13), (6, 15)], [(15, 11), (15, 13), (13, 15)])
    fly = [
        horse_frame(*reach, *tuck, dy=-1, tail=stream),
        horse_frame(*tuck, *push, dy=-1, tail=stream),
        horse_frame(*push, *reach, dy=0, tail=stream),
        horse_frame(*tuck, *tuck, dy=0, tail=stream),
    ]
    return idle, fly


def silhouette(rows):
    return [''.join('.' if ch == '.' else 'W' for ch in row) for row in rows]


def build():
    out = ['# Follower birds: roosting and flying frames, facing left, with their',
           '# shadows (white silhouettes, frame for frame). Generated by',
           '# tools/sprites/make_followers.py; edit the generator, not this file.', '']
    for name, fn in BIRDS.items():
        idle, fly = fn()
        for anim, frames in (('idle', idle), ('flying', fly)):
            sizes = {(len(f[0]), len(f)) for f in frames}
            if len(sizes) != 1:
                raise ValueError(f'{name}_{anim}: frames differ in size {sizes}')
            for kind, look in (('', lambda f: f), ('_shadow', silhouette)):
                for i, f in enumerate(frames):
                    out.append(f'sprite {name}_{anim}{kind}_{i} {len(f[0])} {len(f)}')
                    out.extend(look(f))
                out.append('')
    return '\n'.join(out)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = argv[1] if len(argv) > 1 else os.path.join(root, 'data', 'sprites', 'followers.txt')
    text = build()
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main(sys.argv)
