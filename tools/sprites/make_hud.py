"""Build data/sprites/hud.txt: the level's dove counter and the end-of-run panel.

usage: make_hud.py [OUT.txt]   (default: data/sprites/hud.txt)

hud_digit_dark_N / hud_digit_light_N are the counter's figures, pivot at the
top-right corner: the counter lays digits from the right, so a number centres
on the view. Buttons are NAME_0 (rest) and NAME_1 (pressed: one pixel lower,
darker face), pivot at the centre.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_font import DIGITS, GLYPHS, HEIGHT, parse_blocks, ring  # noqa: E402
from pixelkit import Canvas, write_sheet  # noqa: E402

FIGURES = parse_blocks(DIGITS, 9)
FONT = parse_blocks(GLYPHS, HEIGHT)
FONT[' '] = ['...'] * HEIGHT


def doubled(rows):
    out = []
    for r in rows:
        wide = ''.join(c * 2 for c in r)
        out += [wide, wide]
    return out


def counter_digit(d, dark):
    px = ring(doubled(FIGURES[str(d)]), '3' if dark else '3')
    out = []
    for y, row in enumerate(px):
        line = []
        for x, c in enumerate(row):
            if c != '#':
                line.append(c)
            elif dark:
                lit = px[y - 1][x] != '#' or px[y][x - 1] != '#'
                line.append('2' if lit else '3')
            else:
                shade = px[y + 1][x] != '#' or px[y][x + 1] != '#'
                line.append('1' if shade else '0')
        out.append(''.join(line))
    return out


def text_width(text):
    return sum(len(FONT[ch][0]) + 1 for ch in text) - 1


def draw_text(c, x, y, text, shade):
    for ch in text:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, p in enumerate(row):
                if p == '#':
                    c.set(x + gx, y + gy, shade)
        x += len(glyph[0]) + 1


def plate(w, h, face, edge='3'):
    c = Canvas(w, h)
    c.rect(1, 0, w - 2, h - 1, edge)
    c.rect(0, 1, w - 1, h - 2, edge)
    c.rect(1, 1, w - 2, h - 2, face)
    return c


def best_marker():
    text = 'NEW BEST!'
    w = text_width(text) + 10
    c = plate(w, 16, '0')
    c.rect(2, 13, w - 3, 13, '1')
    draw_text(c, 5, 2, text, '3')
    return c.rows()


def badge():
    text = 'NEW!'
    w = text_width(text) + 8
    c = plate(w, 14, '3', '3')
    c.rect(2, 2, w - 3, 11, '2')
    draw_text(c, 4, 1, text, '0')
    return c.rows()


def panel():
    # 420 x 140 px: x -2.1 .. 2.1 and y -0.65 .. 0.75 around the pivot.
    w, h = 420, 140
    c = plate(w, h, '0')
    c.rect(3, 3, w - 4, 3, '1')
    c.rect(3, h - 4, w - 4, h - 4, '1')
    c.rect(3, 3, 3, h - 4, '1')
    c.rect(w - 4, 3, w - 4, h - 4, '1')
    # the best score's slot on the right
    c.rect(294, 32, 412, 66, '1')
    c.rect(295, 33, 411, 65, '0')
    return c.rows()


def bar(w, h):
    c = plate(w, h, '1')
    c.rect(2, 2, w - 3, 2, '0')
    return c.rows()


def button(icon, w, h, pressed):
    # The face with a thick lower lip; pressed, the face drops onto the lip.
    c = Canvas(w, h)
    top = 1 if pressed else 0
    c.rect(1, top, w - 2, h - 1, '3')
    c.rect(0, top + 1, w - 1, h - 2, '3')
    face = '1' if pressed else '0'
    c.rect(1, top + 1, w - 2, h - 4 + (1 if pressed else 0), face)
    if not pressed:
        c.rect(1, h - 3, w - 2, h - 3, '2')
    ih, iw = len(icon), max(len(r) for r in icon)
    ox, oy = (w - iw) // 2, top + 1 + (h - 4 - ih) // 2
    for y, row in enumerate(icon):
        for x, p in enumerate(row):
            if p != '.':
                c.set(ox + x, oy + y, p)
    return c.rows()


def text_icon(text):
    c = Canvas(text_width(text), HEIGHT)
    draw_text(c, 0, 0, text, '3')
    return c.rows()


ICON_PLAY = [
    '33..........',
    '3333........',
    '332333......',
    '33222333....',
    '332222233...',
    '3322222233..',
    '332222233...',
    '33222333....',
    '332333......',
    '3333........',
    '33..........',
]
ICON_SHARE = [
    '......33....',
    '.....3223...',
    '....322223..',
    '.....3223...',
    '.....3223...',
    '33...3223..33',
    '32...3223..23',
    '32...3333..23',
    '32.........23',
    '3222222222223',
    '3333333333333',
]
ICON_LEADERBOARD = [
    '.....3333....',
    '.....3223....',
    '.....3223....',
    '33333322333..',
    '32223322322..',
    '32223322322..',
    '3222332232333',
    '3222332232223',
    '3222332232223',
    '3333333333333',
]
ICON_SHOP = [
    '....33333....',
    '...3.....3...',
    '...3.....3...',
    '3333333333333',
    '3222222222223',
    '3223223223223',
    '3222222222223',
    '3223223223223',
    '3222222222223',
    '.33333333333.',
]
ICON_POST = [  # a speech bubble
    '.33333333333.',
    '3222222222223',
    '3233332333323',
    '3222222222223',
    '3233333323223',
    '3222222222223',
    '.33333332333.',
    '.......333...',
    '.......33....',
]
ICON_FRIENDS = [  # two heads
    '..333....333..',
    '.32223..32223.',
    '.32223..32223.',
    '..333....333..',
    '.3333333333333',
    '32222233222223',
    '32222233222223',
    '33333333333333',
]
ICON_MORE = [
    '33..33..33',
    '33..33..33',
]


def bubble():
    c = Canvas(14, 16)
    c.ellipse(7, 6.5, 7, 6.5, '3')
    c.ellipse(7, 6.5, 5.8, 5.3, '0')
    c.rect(6, 3, 7, 7, '3')
    c.rect(6, 9, 7, 10, '3')
    c.rect(5, 13, 8, 13, '3')
    c.rect(6, 14, 7, 14, '3')
    c.set(6, 13, '0')
    return c.rows()


def sprites():
    out = []
    for d in range(10):
        rows = counter_digit(d, True)
        out.append((f'hud_digit_dark_{d}', rows, (len(rows[0]), 0)))
    for d in range(10):
        rows = counter_digit(d, False)
        out.append((f'hud_digit_light_{d}', rows, (len(rows[0]), 0)))
    out.append(('hud_best', best_marker(), None))
    out.append(('end_badge', badge(), (0, 7)))
    out.append(('end_overlay', ['WWWW'] * 4, None))
    out.append(('end_panel', panel(), (210, 75)))
    out.append(('end_mobile_bar', bar(170, 40), None))
    out.append(('end_friends_panel', bar(150, 90), None))
    out.append(('end_row_highlight', ['W' * 140] * 10, None))
    out.append(('end_bubble', bubble(), (7, 15)))
    buttons = [
        ('end_play', ICON_PLAY, 56, 32),
        ('end_play_large', ICON_PLAY, 96, 40),
        ('end_share', ICON_SHARE, 36, 28),
        ('end_leaderboard', ICON_LEADERBOARD, 36, 28),
        ('end_shop', ICON_SHOP, 36, 28),
        ('end_twitter', ICON_POST, 36, 28),
        ('end_facebook', ICON_FRIENDS, 36, 28),
        ('end_more', text_icon('MORE GAMES'), 64, 18),
        ('end_webbar', text_icon('FLY ON YOUR PHONE TOO'), 150, 22),
        ('end_playstore', text_icon('ANDROID'), 52, 18),
        ('end_itunes', text_icon('IOS'), 36, 18),
    ]
    for name, icon, w, h in buttons:
        for i, pressed in enumerate((False, True)):
            out.append((f'{name}_{i}', button(icon, w, h, pressed), None))
    return out


HEADER = '''The dove counter and the end-of-run panel. Generated by tools/sprites/make_hud.py; edit that, not this.
hud_digit_dark_N / hud_digit_light_N: the counter's figures, pivot top-right.
Buttons: NAME_0 at rest, NAME_1 pressed.'''


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = argv[1] if len(argv) > 1 else os.path.join(root, 'data', 'sprites', 'hud.txt')
    write_sheet(out, HEADER, sprites())


if __name__ == '__main__':
    main(sys.argv)
