#!/usr/bin/env python3
"""Writes data/sprites/flow.txt: the scene cover, the maker's badge and its dust, the pause cog,
strip and buttons, the focus mark and the title stand-in's art.

Shades: 0 light, 1 mid, 2 dark, 3 black. Everything is drawn in code from a few shapes so the
frames of an animation stay consistent.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixelkit import Canvas, write_sheet  # noqa: E402

HEADER = '''
Scene flow: cover frames, the maker's badge, splash dust, pause cog, strip and buttons, focus mark.
Written by tools/sprites/make_flow.py; edit that, not this file.
cover_in_N closes an iris on every tile of the cover grid; cover_out_N opens it again.
Buttons: NAME_0 at rest, NAME_1 pressed (one pixel lower, darker face).
'''

COVER_FRAMES = 10


def disc_frame(radius, inside):
    """A 16x16 tile: pixels within `radius` of the centre are black when `inside`, else the rest is.
    Two bands of dark and mid shade soften the edge, so the cover reads as an iris, not a cut."""
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            edge = d - radius if inside else radius - d
            if edge <= 0:
                c.set(x, y, '3')
            elif edge <= 1.2:
                c.set(x, y, '2')
            elif edge <= 2.2:
                c.set(x, y, '1')
    return c.rows()


def cover_in():
    # The black disc grows until it overflows the tile's corners (radius 11.4).
    frames = []
    for i in range(COVER_FRAMES):
        r = -2.2 + (i / (COVER_FRAMES - 1)) * 13.8
        frames.append(disc_frame(r, True))
    frames[-1] = ['3' * 16] * 16
    return frames


def cover_out():
    # A hole opens from the centre until nothing is left.
    frames = []
    for i in range(COVER_FRAMES):
        r = (i / (COVER_FRAMES - 1)) * 13.6
        frames.append(disc_frame(r, False))
    frames[0] = ['3' * 16] * 16
    frames[-1] = ['.' * 16] * 16
    return frames


# The maker's badge: a round seal with a wing sweeping through a loop ---------------------------

BADGE = 48
LOGO_W, LOGO_H = 64, 112
GROUND = LOGO_H - 2  # the badge's bottom row rests here


def badge(face='1', shine=None):
    c = Canvas(BADGE, BADGE)
    r = BADGE / 2
    for y in range(BADGE):
        for x in range(BADGE):
            d = math.hypot(x + 0.5 - r, y + 0.5 - r)
            if d <= r - 0.2:
                c.set(x, y, '3')
            if d <= r - 2.4:
                c.set(x, y, '0')
            if d <= r - 4.0:
                c.set(x, y, face)
    # The loop: a dark ring, open at the lower right where the wing leaves it.
    for y in range(BADGE):
        for x in range(BADGE):
            dx, dy = x + 0.5 - r, y + 0.5 - (r - 2)
            d = math.hypot(dx, dy)
            ang = math.degrees(math.atan2(dy, dx))
            if 11.5 <= d <= 14.5 and not (20 < ang < 75):
                c.set(x, y, '2')
    # The wing: a light swept shape with a black edge, rising out of the loop's gap.
    wing = [
        '..............33',
        '............3300',
        '..........330003',
        '........3300003.',
        '......33000003..',
        '....3300000033..',
        '..330000000300..',
        '330000000033.3..',
        '.3300000333.....',
        '...33333........',
    ]
    for y, row in enumerate(wing):
        for x, ch in enumerate(row):
            if ch != '.':
                c.set(x + 18, y + 16, ch)
    # A dark base line so the seal sits on something.
    c.rect(14, BADGE - 10, BADGE - 15, BADGE - 9, '2')
    if shine is not None:
        for y in range(BADGE):
            for x in range(BADGE):
                if c.px[y][x] in '12' and 0 <= (x + y) - shine < 3:
                    c.set(x, y, '0')
    return c.rows()


def squashed(rows, sx, sy):
    """Scales a badge about its bottom centre (nearest pixel)."""
    h, w = len(rows), len(rows[0])
    nw, nh = max(1, round(w * sx)), max(1, round(h * sy))
    out = []
    for y in range(nh):
        sy_ = min(h - 1, int(y / sy))
        out.append(''.join(rows[sy_][min(w - 1, int(x / sx))] for x in range(nw)))
    return out


def logo_frame(rows, bottom):
    c = Canvas(LOGO_W, LOGO_H)
    h, w = len(rows), len(rows[0])
    c.paste(rows, (LOGO_W - w) // 2, bottom - h)
    return c.rows()


def logo():
    frames = []
    base = badge()
    # Falling from above the view, faster each frame, landing on frame 8.
    for i in range(8):
        t = i / 8
        bottom = round(GROUND - (1 - t * t) * (LOGO_H - 4))
        frames.append(logo_frame(base, max(bottom, 4)))
    frames.append(logo_frame(squashed(base, 1.2, 0.8), GROUND))
    frames.append(logo_frame(squashed(base, 0.92, 1.08), GROUND))
    frames.append(logo_frame(base, GROUND))
    frames.append(logo_frame(base, GROUND))
    frames.append(logo_frame(base, GROUND))
    for s in (4, 20, 36, 52, 68, 84):
        frames.append(logo_frame(badge(shine=s), GROUND))
    frames.append(logo_frame(base, GROUND))
    return frames


def dust():
    """Puffs that burst out either side of the landing and thin away."""
    frames = []
    spread = [4, 9, 14, 18, 21, 23]
    size = [3.0, 4.5, 5.0, 4.5, 3.5, 2.0]
    for i in range(6):
        c = Canvas(64, 16)
        for side in (-1, 1):
            for k, off in enumerate((0, 6)):
                cx = 32 + side * (spread[i] + off + 8)
                cy = 12 - k * 2 - i * 0.5
                rad = size[i] - k
                if rad <= 0.5:
                    continue
                for y in range(16):
                    for x in range(64):
                        d = math.hypot(x + 0.5 - cx, (y + 0.5 - cy) * 1.3)
                        if d <= rad:
                            thin = i >= 4 and (x + y) % 2 == 0
                            c.set(x, y, '.' if thin else ('0' if d < rad - 1.2 else '2'))
        frames.append(c.rows())
    return frames


def ground_strip():
    c = Canvas(32, 8)
    c.rect(0, 0, 31, 0, '3')
    c.rect(0, 1, 31, 7, '1')
    for x in range(0, 32, 5):
        c.set(x, 3 + (x % 3), '2')
        c.set(x + 2, 6, '2')
    return c.rows()


# Pause menu and buttons -------------------------------------------------------------------------

def gear(face):
    c = Canvas(22, 23)
    cx, cy = 11, 11
    for y in range(22):
        for x in range(22):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            ang = math.atan2(dy, dx)
            teeth = math.cos(ang * 8) > 0.25
            outer = 10.6 if teeth else 8.2
            if d <= outer:
                c.set(x, y, '3')
            if d <= outer - 1.5:
                c.set(x, y, face)
            if d <= 4.4:
                c.set(x, y, '3')
            if d <= 3.0:
                c.set(x, y, '.')
    return c.rows()


def cog_frames():
    rest = gear('0')
    pressed = Canvas(22, 23)
    pressed.paste(gear('1'), 0, 1)
    return [rest, pressed.rows()]


BW, BH = 30, 26


def button_face(icon, pressed):
    c = Canvas(BW, BH)
    top = 1 if pressed else 0
    body_h = BH - 3
    # Black border with cut corners, a face, and (at rest) a dark lip below.
    c.rect(1, top, BW - 2, top + body_h - 1, '3')
    c.rect(0, top + 1, BW - 1, top + body_h - 2, '3')
    c.rect(2, top + 1, BW - 3, top + body_h - 2, '1' if pressed else '0')
    c.rect(1, top + 2, BW - 2, top + body_h - 3, '1' if pressed else '0')
    if not pressed:
        c.rect(1, top + body_h, BW - 2, top + body_h + 1, '2')
        c.rect(2, top + body_h + 2, BW - 3, top + body_h + 2, '3')
        c.rect(0, top + body_h - 1, 0, top + body_h, '3')
        c.rect(BW - 1, top + body_h - 1, BW - 1, top + body_h, '3')
        c.rect(1, top + body_h + 1, 1, top + body_h + 1, '3')
        c.rect(BW - 2, top + body_h + 1, BW - 2, top + body_h + 1, '3')
        c.rect(1, top + body_h - 2, BW - 2, top + body_h - 2, '2')
    for y, row in enumerate(icon):
        for x, ch in enumerate(row):
            if ch != '.':
                c.set(x + (BW - len(row)) // 2, y + top + (body_h - len(icon)) // 2, ch)
    return c.rows()


ICON_PLAY = [
    '33........',
    '3333......',
    '332333....',
    '33222333..',
    '3322222333',
    '3322222333',
    '33222333..',
    '332333....',
    '3333......',
    '33........',
]
ICON_RESTART = [
    '....333333..',
    '..33222222..',
    '.3322.......',
    '.322....3...',
    '33.....333..',
    '33....33333.',
    '33..........',
    '33.......33.',
    '.322....223.',
    '.33222222233',
    '..33333333..',
]
ICON_EXIT = [
    '.33333333...',
    '.32222223...',
    '.32.....3...',
    '.32...3.....',
    '.32..33.....',
    '.32.333333333',
    '.32..33.....',
    '.32...3.....',
    '.32.....3...',
    '.32222223...',
    '.33333333...',
]


def stripe():
    # Stretched twentyfold across the view, so 32 pixels span the widest screens.
    c = Canvas(32, 40)
    c.rect(0, 0, 31, 1, '3')
    c.rect(0, 2, 31, 2, '1')
    c.rect(0, 3, 31, 36, '2')
    c.rect(0, 37, 31, 37, '1')
    c.rect(0, 38, 31, 39, '3')
    return c.rows()


def focus_corner():
    # The top-left corner of the focus mark; the game mirrors it for the other three.
    return [
        '3333333',
        '3000003',
        '30333333',
        '303.....',
        '303.....',
        '303.....',
        '333.....',
    ]


def sprites():
    out = []
    for i, f in enumerate(cover_in()):
        out.append((f'cover_in_{i}', f, None))
    for i, f in enumerate(cover_out()):
        out.append((f'cover_out_{i}', f, None))
    for i, f in enumerate(logo()):
        out.append((f'maker_badge_{i}', f, (LOGO_W // 2, GROUND)))
    for i, f in enumerate(dust()):
        out.append((f'splash_dust_{i}', f, (32, 14)))
    out.append(('splash_ground', ground_strip(), (0, 0)))
    for i, f in enumerate(cog_frames()):
        out.append((f'pause_cog_{i}', f, None))
    out.append(('pause_stripe', stripe(), None))
    for name, icon in (('pause_play', ICON_PLAY), ('pause_restart', ICON_RESTART), ('pause_exit', ICON_EXIT)):
        for i, pressed in enumerate((False, True)):
            out.append((f'{name}_{i}', button_face(icon, pressed), (BW // 2, (BH - 3) // 2)))
    corner = [r.ljust(8, '.') for r in focus_corner()]
    out.append(('focus_corner', corner + ['.' * 8], (0, 0)))
    return out


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = argv[1] if len(argv) > 1 else os.path.join(root, 'data', 'sprites', 'flow.txt')
    write_sheet(out, HEADER, sprites())


if __name__ == '__main__':
    main(sys.argv)
