#!/usr/bin/env python3
"""Build data/sprites/pads.txt: the chair and the bed the bird sleeps on.

The pads stand on a floor cell: the bottom row of each sprite is the floor.
The chair's pivot is 8 px above the floor at the chair's middle (it is placed
at its cell's centre); the bed's pivot is its top-left grid corner, 16 px above
the floor at the headboard (it is placed at its cell's top-left corner).
The sleeper in the chair matches the player's first take-off frame turned a
quarter, so the bird leaves the chair where it slept.

usage: make_pads.py [OUT.txt]   (default: data/sprites/pads.txt)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixelkit import Canvas, grid, over, outline, silhouette, write_sheet  # noqa: E402
import make_player  # noqa: E402

CHAIR_W, CHAIR_H, CHAIR_PIVOT = 20, 24, (10, 16)
BED_W, BED_H, BED_PIVOT = 32, 24, (0, 8)
# where the sitting bird's 16x16 frame sits inside the chair sprite
SITTER_AT = (1, 3)


# ----------------------------------------------------------------------- puffs
def puff(c, cx, cy, r, ch='0'):
    """A round puff of smoke: a disc with a bite of shade at its lower right."""
    c.ellipse(cx, cy, r, r * 0.85, ch)
    if r >= 2.5 and ch == '0':
        for y in range(c.h):
            for x in range(c.w):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                inner = (dx / r) ** 2 + (dy / (r * 0.85)) ** 2
                if c.px[y][x] == '0' and 0.45 < inner <= 1 and dx + dy > r * 0.6:
                    c.px[y][x] = '1'


def puffs(w, h, blobs):
    c = Canvas(w, h)
    for cx, cy, r in blobs:
        puff(c, cx, cy, r)
    return outline(c.rows())


# ----------------------------------------------------------------------- chair
def chair(squash=0):
    """The empty armchair; squash > 0 sinks it toward the floor for the poof."""
    c = Canvas(CHAIR_W, CHAIR_H)
    top = 3 + squash * 4
    c.rect(1, top + 1, 4, 19, '2')            # padded back
    c.rect(2, top + 2, 3, 17, '0')
    c.rect(3, top + 3, 3, 17, '1')
    c.rect(2, top, 3, top, '2')
    seat = 18 + (1 if squash else 0)
    c.rect(2, seat, 18, seat + 1, '0')        # seat cushion
    c.rect(2, seat + 1, 18, seat + 1, '1')
    c.set(18, seat, '1')
    c.rect(1, seat + 2, 18, seat + 2, '2')    # seat board
    c.rect(2, seat + 3, 3, 22, '2')           # legs
    c.rect(16, seat + 3, 17, 22, '2')
    return c


def chair_with(bird):
    c = chair()
    c.paste(bird, *SITTER_AT)
    return outline(c.rows())


CHAIR_IDLE = [chair_with(f) for f in (make_player.SITTING[0], make_player.SITTING[1],
                                      make_player.SITTING[1], make_player.SITTING[0])]


def chair_poof(step):
    """The chair sinks and bursts into puffs."""
    if step == 0:
        return outline(chair().rows())
    if step == 1:
        c = chair(1)
        rows = outline(c.rows())
        return over(rows, puffs(CHAIR_W, CHAIR_H, [(4, 21, 2.6), (16, 21, 2.6)]))
    blobs = {
        2: [(10, 15, 6.5), (4, 19, 3.5), (16, 19, 3.5), (10, 8, 3.5)],
        3: [(7, 14, 5.0), (14, 15, 4.5), (10, 8, 3.2), (3, 20, 2.6), (17, 20, 2.6)],
        4: [(5, 12, 3.2), (15, 13, 3.0), (10, 6, 2.4), (3, 20, 1.8), (17, 19, 2.0)],
        5: [(4, 9, 1.8), (16, 10, 1.8), (10, 3, 1.4)],
    }[step]
    if step == 2:
        rows = outline(chair(1).rows())
        return over(rows, puffs(CHAIR_W, CHAIR_H, blobs))
    return puffs(CHAIR_W, CHAIR_H, blobs)


CHAIR_DISAPPEARING = [chair_poof(i) for i in range(6)]

# ------------------------------------------------------------------------- bed
# the bird's head, tucked in up to the chin, facing the foot of the bed
HEAD = grid('''
.......2222.....
.00.22222222....
.0022222222.....
....22222000....
...000000e000...
...0000000ee022.
...00000000002..
...0000000000...
''', 16, 8)


def bed_frame(bounce=0):
    c = Canvas(BED_W, BED_H)
    c.rect(1, 5, 3, 22, '2')          # headboard
    c.rect(2, 6, 2, 18, '1')
    c.set(2, 4, '2')
    c.rect(28, 12, 30, 22, '2')       # footboard
    c.rect(29, 13, 29, 17, '1')
    c.set(29, 11, '2')
    m = 15 - bounce
    c.rect(4, m, 27, 17, '0')         # mattress
    c.rect(4, 17, 27, 17, '1')
    c.rect(4, 18, 27, 19, '2')        # rail
    return c


def pillow(bounce=0, dent=False):
    c = Canvas(BED_W, BED_H)
    c.ellipse(8.0, 12.5 - bounce, 4.6, 2.6, '0')
    c.rect(4, 14 - bounce, 11, 14 - bounce, '1')
    if dent:
        c.rect(7, 11 - bounce, 9, 11 - bounce, '1')
    return c


def head(dy=0):
    c = Canvas(BED_W, BED_H)
    c.paste(HEAD, 1, 3 + dy)
    return c


def quilt(c, x0, x1, y0, y1, fold_row):
    """Dots on the blanket, and the turned-down hem."""
    for x in range(x0, x1 + 1):
        for y in range(y0, y1 + 1):
            if c.px[y][x] != '0':
                continue
            if y == fold_row:
                c.px[y][x] = '1'
            elif y > fold_row and y % 2 == 0 and (x + 3 * (y // 2)) % 4 == 0:
                c.px[y][x] = '1'
            elif y < fold_row and (x - 2 * y) % 7 == 0:
                c.px[y][x] = '1'


def blanket(lump):
    c = Canvas(BED_W, BED_H)
    c.ellipse(20.0, 13.0 - lump * 0.5, 7.2, 3.6 + lump * 0.5, '0')
    c.rect(6, 12, 27, 18, '0')
    quilt(c, 6, 27, 8, 18, 13)
    return c


def bed(lump=0, sleeper=True, bounce=0):
    c = bed_frame(bounce)
    parts = [pillow(bounce, dent=not sleeper)]
    if sleeper:
        parts += [head(lump), blanket(lump)]
    for p in parts:
        c.layer(p)
    return outline(c.rows())


BED_IDLE = [bed(0), bed(1), bed(1), bed(0)]


def bed_poof(step):
    if step in (0, 1, 2):
        return bed(sleeper=False, bounce=(0, 1, 0)[step])
    if step == 3:
        return over(bed(sleeper=False), puffs(BED_W, BED_H, [(3, 20, 2.6), (29, 20, 2.6)]))
    blobs = {
        4: [(16, 15, 8.0), (6, 17, 5.0), (26, 17, 5.0), (12, 8, 3.5), (21, 9, 3.5)],
        5: [(11, 14, 6.5), (21, 14, 6.5), (4, 18, 3.4), (28, 18, 3.4), (16, 7, 3.6)],
        6: [(8, 13, 5.0), (18, 12, 5.5), (27, 15, 3.6), (13, 5, 3.0), (3, 18, 2.6)],
        7: [(6, 11, 3.6), (17, 10, 4.0), (27, 12, 3.0), (12, 4, 2.2)],
        8: [(5, 9, 2.4), (18, 8, 2.6), (28, 10, 2.0)],
        9: [(5, 6, 1.4), (19, 5, 1.6), (28, 7, 1.2)],
    }[step]
    if step == 4:
        return over(outline(bed_frame().rows()), puffs(BED_W, BED_H, blobs))
    return puffs(BED_W, BED_H, blobs)


BED_DISAPPEARING = [bed_poof(i) for i in range(10)]


# ----------------------------------------------------------------------- sheet
def make_sheet():
    c = Canvas(22, 10)
    c.rect(1, 2, 20, 7, '0')
    c.ellipse(11.0, 3.0, 8.5, 2.5, '0')
    for x in range(1, 21):                  # ragged, rippling hem
        if x % 4 in (1, 2):
            c.set(x, 8, '0')
    quilt(c, 1, 20, 0, 8, 3)
    return outline(c.rows())


SHEET = make_sheet()


# ------------------------------------------------------------------ dust cloud
def dust(step):
    """White puffs (tinted by the game): a burst that grows, then thins out."""
    w, h = 32, 24
    c = Canvas(w, h)
    rings = {
        0: [(16, 14, 3.0)],
        1: [(16, 14, 5.0), (11, 16, 3.2), (21, 16, 3.2)],
        2: [(16, 13, 6.0), (9, 16, 4.2), (23, 16, 4.2), (16, 8, 3.4)],
        3: [(15, 12, 5.6), (7, 15, 4.6), (25, 15, 4.6), (17, 6, 3.8), (4, 19, 2.4), (28, 19, 2.4)],
        4: [(12, 11, 4.4), (21, 11, 4.4), (5, 15, 3.8), (27, 15, 3.8), (16, 5, 3.2)],
        5: [(10, 9, 3.4), (23, 10, 3.4), (4, 14, 2.8), (28, 14, 2.6), (16, 4, 2.4)],
        6: [(9, 7, 2.2), (24, 8, 2.2), (3, 12, 1.6), (29, 12, 1.6), (16, 3, 1.6)],
        7: [(9, 5, 1.2), (24, 6, 1.2), (16, 2, 1.0)],
    }[step]
    # One white silhouette: the tint multiplies every pixel, so any shade in it would come out
    # as a colour of its own.
    for cx, cy, r in rings:
        c.ellipse(cx, cy, r, r * 0.85, 'W')
    return c.rows()


DUST = [dust(i) for i in range(8)]

HEADER = '''
Take-off pads: the chair and the right-facing bed, with the sleeping bird.
Generated by tools/sprites/make_pads.py; edit the art there.
Chair 20x24, pivot 10 16 (8 px above the floor). Bed 32x24, pivot 0 8 (the
headboard's top-left grid corner, 16 px above the floor).
dust_cloud is white (tinted by the game); sheet_shadow is the sheet's silhouette.
'''


def sprites():
    out = []
    for i, f in enumerate(CHAIR_IDLE):
        out.append((f'chair_idle_{i}', f, CHAIR_PIVOT))
    for i, f in enumerate(CHAIR_DISAPPEARING):
        out.append((f'chair_disappearing_{i}', f, CHAIR_PIVOT))
    for i, f in enumerate(BED_IDLE):
        out.append((f'bed_idle_{i}', f, BED_PIVOT))
    for i, f in enumerate(BED_DISAPPEARING):
        out.append((f'bed_disappearing_{i}', f, BED_PIVOT))
    out.append(('sheet', SHEET, None))
    out.append(('sheet_shadow', silhouette(SHEET), None))
    for i, f in enumerate(DUST):
        out.append((f'dust_cloud_{i}', f, None))
    return out


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = argv[1] if len(argv) > 1 else os.path.join(root, 'data', 'sprites', 'pads.txt')
    write_sheet(out, HEADER, sprites())


if __name__ == '__main__':
    main(sys.argv)
