#!/usr/bin/env python3
"""Writes data/sprites/title.txt: the game's logo, the title screen's buttons, tabs, drop-down items,
unlock bubble and loading mark, and the credits screen's panel, switches and buttons.

Shades: 0 light, 1 mid, 2 dark, 3 black. Buttons come as NAME_0 at rest and NAME_1 pressed (one pixel
lower, darker face); the credits' controls are separate sprites (on, off, over) the screen switches.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixelkit import Canvas, outline, write_sheet  # noqa: E402

HEADER = '''
Title and credits screens: the logo, play, store and link buttons, the cog and menu tabs, the menu's
items, the unlock bubble, the loading mark, and the credits' panel, sound switches and buttons.
Written by tools/sprites/make_title.py; edit that, not this file.
'''

# The logo ------------------------------------------------------------------------------------------

# Chunky capitals on a 6 x 8 grid, drawn three times larger.
LETTERS = {
    'S': ['.####.', '##..##', '##....', '.####.', '....##', '....##', '##..##', '.####.'],
    'O': ['.####.', '##..##', '##..##', '##..##', '##..##', '##..##', '##..##', '.####.'],
    'A': ['..##..', '.####.', '##..##', '##..##', '######', '##..##', '##..##', '##..##'],
    'R': ['#####.', '##..##', '##..##', '#####.', '####..', '##.##.', '##..##', '##..##'],
    'L': ['##....', '##....', '##....', '##....', '##....', '##....', '##....', '######'],
    'P': ['#####.', '##..##', '##..##', '#####.', '##....', '##....', '##....', '##....'],
}
SCALE = 3
LOGO_W, LOGO_H = 200, 44


def logo():
    word = 'SOARLOOP'
    step = 6 * SCALE + 5
    width = len(word) * step - 5
    x0 = (LOGO_W - width) // 2
    # Each letter bobs a little, as if the word itself were flying.
    bob = [2, 0, 1, 3, 2, 0, 1, 3]
    face = Canvas(LOGO_W, LOGO_H)
    for i, ch in enumerate(word):
        glyph = LETTERS[ch]
        for gy, row in enumerate(glyph):
            for gx, px in enumerate(row):
                if px != '#':
                    continue
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        x = x0 + i * step + gx * SCALE + sx
                        y = 6 + bob[i] + gy * SCALE + sy
                        # Light letters with a mid lower third: a cheap sheen.
                        face.set(x, y, '1' if gy >= 6 else '0')
    rows = outline(face.rows())
    # A dark drop below and to the right gives the letters weight.
    out = Canvas(LOGO_W, LOGO_H)
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c != '.':
                out.set(x + 2, y + 3, '2')
    out.paste(rows)
    # A wing trail loops through the double O.
    cx, cy = x0 + 5 * step + step // 2 + 8, 19
    for a in range(0, 360, 2):
        t = math.radians(a)
        x = cx + 21 * math.cos(t)
        y = cy + 15 * math.sin(t)
        if 200 < a < 330:
            continue  # the trail passes behind the letters' tops
        if out.px[int(y)][int(x)] == '.':
            out.set(int(x), int(y), 'c')
    return out.rows()


# Buttons -------------------------------------------------------------------------------------------

def plate(w, h, icon, pressed, round_=False):
    """A light plate with a black border; at rest a dark lip below, pressed one pixel lower."""
    c = Canvas(w, h)
    top = 1 if pressed else 0
    body = h - 3
    face = '1' if pressed else '0'
    if round_:
        r = min(w, body) / 2
        for y in range(body):
            for x in range(w):
                d = math.hypot(x + 0.5 - w / 2, y + 0.5 - body / 2)
                if not pressed and math.hypot(x + 0.5 - w / 2, y - 1.5 - body / 2) <= r - 0.3:
                    c.set(x, y + 2, '2')
                if d <= r - 0.3:
                    c.set(x, y + top, '3')
                if d <= r - 1.6:
                    c.set(x, y + top, face)
    else:
        if not pressed:
            c.rect(1, 3, w - 2, h - 1, '3')
            c.rect(2, 3, w - 3, h - 2, '2')
        c.rect(1, top, w - 2, top + body - 1, '3')
        c.rect(0, top + 1, w - 1, top + body - 2, '3')
        c.rect(2, top + 1, w - 3, top + body - 2, face)
        c.rect(1, top + 2, w - 2, top + body - 3, face)
        # A mid line under the face's top edge catches the light.
        c.rect(3, top + body - 3, w - 4, top + body - 3, '1' if not pressed else '2')
    ih, iw = len(icon), len(icon[0])
    for y, row in enumerate(icon):
        for x, ch in enumerate(row):
            if ch != '.':
                c.set(x + (w - iw) // 2, y + top + (body - ih) // 2, ch)
    return c.rows()


def tab(w, h, icon, pressed):
    """A tab that hangs from the top edge of the view; its top rows sit off screen."""
    c = Canvas(w, h)
    face = '1' if pressed else '0'
    drop = 1 if pressed else 0
    c.rect(0, 0, w - 1, h - 3 + drop, '3')
    c.rect(1, 0, w - 2, h - 4 + drop, face)
    c.rect(0, h - 2 + drop, w - 1, h - 2 + drop, '.')
    if not pressed:
        c.rect(1, h - 2, w - 2, h - 2, '2')
        c.rect(2, h - 1, w - 3, h - 1, '3')
    c.set(0, h - 3 + drop, '.')
    c.set(w - 1, h - 3 + drop, '.')
    ih, iw = len(icon), len(icon[0])
    for y, row in enumerate(icon):
        for x, ch in enumerate(row):
            if ch != '.':
                c.set(x + (w - iw) // 2, y + 3 + drop + (h - 7 - ih) // 2, ch)
    return c.rows()


def gear_icon():
    c = Canvas(14, 14)
    for y in range(14):
        for x in range(14):
            dx, dy = x + 0.5 - 7, y + 0.5 - 7
            d = math.hypot(dx, dy)
            teeth = math.cos(math.atan2(dy, dx) * 6) > 0.2
            if d <= (6.8 if teeth else 5.0):
                c.set(x, y, '3')
            if d <= 2.3:
                c.set(x, y, '.')
    return c.rows()


ICON_MENU = [
    '3333333333',
    '3333333333',
    '..........',
    '..........',
    '3333333333',
    '3333333333',
    '..........',
    '..........',
    '3333333333',
    '3333333333',
]
ICON_PLAY = [
    '33..........',
    '3333........',
    '332333......',
    '33222333....',
    '3322222333..',
    '332222222233',
    '332222222233',
    '3322222333..',
    '33222333....',
    '332333......',
    '3333........',
    '33..........',
]
# A birdhouse: the store's cages.
ICON_STORE = [
    '......33......',
    '....332233....',
    '..3322222233..',
    '33222222222233',
    '..3........3..',
    '..3..3333..3..',
    '..3.333333.3..',
    '..3.333333.3..',
    '..3..3333..3..',
    '..3........3..',
    '..3...33...3..',
    '..3333333333..',
]
# A handheld console: the maker's other game.
ICON_HANDHELD = [
    '3333333333',
    '3........3',
    '3.222222.3',
    '3.2....2.3',
    '3.2....2.3',
    '3.222222.3',
    '3........3',
    '3.3....3.3',
    '3333..33.3',
    '3.3......3',
    '3.....33.3',
    '3333333333',
]
ICON_PODIUM = [
    '....3333....',
    '....3223....',
    '....3223....',
    '33333223....',
    '32233223....',
    '32233223333.',
    '322332233223',
    '322332233223',
    '333333333333',
]
ICON_MEDAL = [
    '.33...33.',
    '..33.33..',
    '...333...',
    '..33333..',
    '.3322233.',
    '.3232323.',
    '.3322233.',
    '..33333..',
]
ICON_MORE = [
    '3333.3333',
    '3223.3223',
    '3223.3223',
    '3333.3333',
    '.........',
    '3333.3333',
    '3223.3..3',
    '3223.3..3',
    '3333.3333',
]
# The daily flight: a page of the calendar, its day marked.
ICON_DAILY = [
    '.3.....3.',
    '333333333',
    '322222223',
    '333333333',
    '300000003',
    '300030003',
    '300330003',
    '300030003',
    '300333003',
    '333333333',
]
ICON_NOTE = [
    '....33333',
    '..3333333',
    '..33...33',
    '..3....33',
    '..3....33',
    '..3....33',
    '333..3333',
    '333..3333',
    '333...33.',
]
ICON_SPEAKER = [
    '...33....3.',
    '..333..3..3',
    '33333...3.3',
    '33333.3.3.3',
    '33333.3.3.3',
    '33333...3.3',
    '..333..3..3',
    '...33....3.',
]
ICON_BACK = [
    '....3.......',
    '...33.......',
    '..3333333...',
    '.333333333..',
    '..3333333.3.',
    '...33.....3.',
    '....3.....3.',
    '.........33.',
    '......3333..',
]
ICON_GLOBE = [
    '...33333...',
    '.33.3.3.33.',
    '.3..3.3..3.',
    '33333333333',
    '3...3.3...3',
    '33333333333',
    '.3..3.3..3.',
    '.33.3.3.33.',
    '...33333...',
]


def bubble():
    # A round bubble with its tail to the lower left and a "!" inside: a bird can be bought.
    c = Canvas(16, 17)
    c.ellipse(8.5, 7, 7, 6.5, '0')
    for i in range(4):
        c.set(3 + i // 2, 12 + i, '0')
        c.set(4 + i // 2, 12 + i, '0')
    rows = outline(c.rows())
    c = Canvas(16, 17)
    c.paste(rows)
    c.rect(8, 3, 9, 7, '3')
    c.rect(8, 9, 9, 10, '3')
    return c.rows()


def loading(i, n=8):
    # Eight feathers on a ring; the bright one walks round.
    c = Canvas(18, 18)
    for k in range(n):
        a = 2 * math.pi * k / n - math.pi / 2
        x, y = 9 + 6 * math.cos(a), 9 + 6 * math.sin(a)
        age = (i - k) % n
        shade = '0' if age == 0 else '1' if age < 3 else '2'
        c.ellipse(x, y, 1.8, 1.8, shade)
    return outline(c.rows())


# Credits -------------------------------------------------------------------------------------------

PANEL_W, PANEL_H = 232, 176


def panel():
    """The credits card: a light sheet with a black border, a dark title band, and the bird asleep on
    its bed at the foot, three doves roosting beside it."""
    c = Canvas(PANEL_W, PANEL_H)
    w, h = PANEL_W, PANEL_H
    c.rect(1, 0, w - 2, h - 1, '3')
    c.rect(0, 1, w - 1, h - 2, '3')
    c.rect(2, 2, w - 3, h - 3, '0')
    c.rect(2, 2, w - 3, 18, '2')
    c.rect(2, 19, w - 3, 19, '1')
    # Stitched corners.
    for x, y in ((5, 23), (w - 6, 23), (5, h - 6), (w - 6, h - 6)):
        c.set(x, y, '1')
    # A bed at the foot: frame, mattress, blanket, pillow and the sleeper's head.
    by = h - 36
    bx = w // 2 - 30
    c.rect(bx, by + 8, bx + 60, by + 20, '3')
    c.rect(bx + 1, by + 9, bx + 59, by + 13, '1')
    c.rect(bx + 1, by + 14, bx + 59, by + 19, '2')
    c.rect(bx - 2, by, bx + 1, by + 26, '3')
    c.rect(bx + 59, by + 4, bx + 62, by + 26, '3')
    c.rect(bx + 4, by + 3, bx + 16, by + 8, '3')
    c.rect(bx + 5, by + 4, bx + 15, by + 8, '0')
    c.ellipse(bx + 14, by + 3, 5, 4, '3')
    c.ellipse(bx + 14, by + 3, 3.8, 2.9, '1')
    c.rect(bx + 15, by + 3, bx + 17, by + 3, '3')
    c.rect(bx + 19, by + 4, bx + 21, by + 5, '2')
    # The sleeper's dream.
    for i, (zx, zy) in enumerate(((bx + 24, by - 6), (bx + 30, by - 12), (bx + 37, by - 17))):
        s = 2 + i
        c.rect(zx, zy, zx + s, zy, '2')
        for k in range(s + 1):
            c.set(zx + s - k, zy + k, '2')
        c.rect(zx, zy + s, zx + s, zy + s, '2')
    # Doves asleep on the bed's posts and the floor.
    for dx, dy in ((bx - 26, h - 14), (bx + 80, h - 14), (bx + 96, h - 14)):
        c.ellipse(dx, dy - 3, 5, 3.4, '3')
        c.ellipse(dx, dy - 3, 3.8, 2.2, '0')
        c.ellipse(dx - 4, dy - 6, 2.6, 2.4, '3')
        c.ellipse(dx - 4, dy - 6, 1.4, 1.3, '0')
        c.set(dx - 7, dy - 6, '2')
    c.rect(8, h - 9, w - 9, h - 9, '1')
    return c.rows()


def switch(icon, on, over):
    """A plate with an icon at the left and a slide at the right: knob right on a dark track when on,
    knob left on an empty track when off."""
    w, h = 58, 30
    c = Canvas(w, h)
    c.paste(plate(w, h, ['.'], over))
    top = 1 if over else 0
    ih = len(icon)
    for y, row in enumerate(icon):
        for x, ch in enumerate(row):
            if ch != '.':
                c.set(7 + x, top + (h - 3 - ih) // 2 + y, ch)
    tx, ty = 28, top + 8
    c.rect(tx, ty, tx + 22, ty + 10, '3')
    c.rect(tx + 1, ty + 1, tx + 21, ty + 9, '2' if on else '0')
    kx = tx + 12 if on else tx + 1
    c.rect(kx, ty + 1, kx + 9, ty + 9, '3')
    c.rect(kx + 1, ty + 2, kx + 8, ty + 8, '0' if on else '1')
    if not on:
        # A small cross on the empty track.
        for k in range(5):
            c.set(tx + 14 + k, ty + 3 + k, '3')
            c.set(tx + 18 - k, ty + 3 + k, '3')
    return c.rows()


def sprites():
    out = [('title_logo', logo(), None)]
    buttons = (
        ('title_play', 52, 32, ICON_PLAY, False),
        ('title_store', 40, 30, ICON_STORE, False),
        ('title_link', 40, 30, ICON_HANDHELD, False),
        ('title_item_leaderboard', 26, 27, ICON_PODIUM, True),
        ('title_item_achievements', 26, 27, ICON_MEDAL, True),
        ('title_item_more', 26, 27, ICON_MORE, True),
        ('title_item_daily', 26, 27, ICON_DAILY, True),
    )
    for name, w, h, icon, round_ in buttons:
        for i, pressed in enumerate((False, True)):
            out.append((f'{name}_{i}', plate(w, h, icon, pressed, round_), (w // 2, (h - 3) // 2)))
    # Tabs: the pivot sits two pixels below the top, on the view's edge plus 0.02.
    for name, icon in (('title_cog', gear_icon()), ('title_menu', ICON_MENU)):
        for i, pressed in enumerate((False, True)):
            out.append((f'{name}_{i}', tab(26, 24, icon, pressed), (13, 0)))
    out.append(('title_bubble', bubble(), None))
    for i in range(8):
        out.append((f'title_loading_{i}', loading(i), None))

    out.append(('credits_panel', panel(), None))
    # Right-hand controls hang from their right edge's middle; the exit sits on its lower-right corner.
    for name, icon in (('credits_music', ICON_NOTE), ('credits_sfx', ICON_SPEAKER)):
        out.append((f'{name}_on', switch(icon, True, False), (57, 13)))
        out.append((f'{name}_off', switch(icon, False, False), (57, 13)))
        out.append((f'{name}_over', switch(icon, False, True), (57, 13)))
    out.append(('credits_exit', plate(40, 30, ICON_BACK, False), (39, 29)))
    out.append(('credits_exit_over', plate(40, 30, ICON_BACK, True), (39, 29)))
    out.append(('credits_maker', plate(40, 30, ICON_GLOBE, False), (0, 13)))
    out.append(('credits_maker_over', plate(40, 30, ICON_GLOBE, True), (0, 13)))
    return out


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = argv[1] if len(argv) > 1 else os.path.join(root, 'data', 'sprites', 'title.txt')
    write_sheet(out, HEADER, sprites())


if __name__ == '__main__':
    main(sys.argv)
