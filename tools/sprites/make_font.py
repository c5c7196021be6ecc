#!/usr/bin/env python3
"""Build data/sprites/font.txt: the text font and the two digit sets for numbers.

usage: make_font.py [OUT.txt]   (default: data/sprites/font.txt)

Text glyphs are `font_XX` (XX = the character's ASCII code in upper-case hex),
10 px tall with the pivot at the top-left: row 0 is headroom for brackets,
capitals and ascenders stand in rows 1-7 (7 px), the baseline sits under
row 7, descenders use rows 8-9. Each glyph carries one transparent column on
its right, so its sprite width is its advance. They are drawn white so the
game can tint them.

Number digits are `digits_dark_N` and `digits_light_N`, 8x11 with the pivot at
the top-left: a bold 6x9 figure inside a one-pixel ring. Dark digits are black
with a mid bevel, light digits are light with a dark ring, so one of the two
sets reads on each shade.
"""
import os
import sys

HEIGHT = 10
SPACE_ADVANCE = 4

# Each block: a line naming its characters, then HEIGHT rows holding each
# glyph's columns side by side, separated by one space. '#' is ink.
GLYPHS = r'''
A     B     C     D     E     F     G     H     I   J    K     L    M
..... ..... ..... ..... ..... ..... ..... ..... ... .... ..... .... .....
.###. ####. .###. ####. ##### ##### .###. #...# ### .### #...# #... #...#
#...# #...# #...# #...# #.... #.... #...# #...# .#. ...# #..#. #... ##.##
#...# #...# #.... #...# #.... #.... #.... #...# .#. ...# #.#.. #... #.#.#
##### ####. #.... #...# ####. ####. #.### ##### .#. ...# ##... #... #.#.#
#...# #...# #.... #...# #.... #.... #...# #...# .#. ...# #.#.. #... #...#
#...# #...# #...# #...# #.... #.... #...# #...# .#. #..# #..#. #... #...#
#...# ####. .###. ####. ##### #.... .###. #...# ### .##. #...# #### #...#
..... ..... ..... ..... ..... ..... ..... ..... ... .... ..... .... .....
..... ..... ..... ..... ..... ..... ..... ..... ... .... ..... .... .....

N     O     P     Q     R     S     T     U     V     W     X     Y     Z
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....
#...# .###. ####. .###. ####. .###. ##### #...# #...# #...# #...# #...# #####
#...# #...# #...# #...# #...# #...# ..#.. #...# #...# #...# #...# #...# ....#
##..# #...# #...# #...# #...# #.... ..#.. #...# #...# #...# .#.#. .#.#. ...#.
#.#.# #...# ####. #...# ####. .###. ..#.. #...# #...# #.#.# ..#.. ..#.. ..#..
#..## #...# #.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.# .#.#. ..#.. .#...
#...# #...# #.... #..#. #..#. #...# ..#.. #...# .#.#. ##.## #...# ..#.. #....
#...# .###. #.... .##.# #...# .###. ..#.. .###. ..#.. #...# #...# ..#.. #####
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....

a     b     c    d     e     f    g     h     i j   k    l  m
..... ..... .... ..... ..... .... ..... ..... . ... .... .. .....
..... #.... .... ....# ..... ..## ..... #.... # ..# #... #. .....
..... #.... .... ....# ..... .#.. ..... #.... . ... #... #. .....
.###. ####. .### .#### .###. ###. .#### ####. # ..# #..# #. ##.#.
....# #...# #... #...# #...# .#.. #...# #...# # ..# #.#. #. #.#.#
.#### #...# #... #...# ##### .#.. #...# #...# # ..# ##.. #. #.#.#
#...# #...# #... #...# #.... .#.. #...# #...# # ..# #.#. #. #.#.#
.#### ####. .### .#### .###. .#.. .#### #...# # ..# #..# .# #.#.#
..... ..... .... ..... ..... .... ....# ..... . ..# .... .. .....
..... ..... .... ..... ..... .... .###. ..... . ##. .... .. .....

n     o     p     q     r    s     t    u     v     w     x     y     z
..... ..... ..... ..... .... ..... .... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... .... ..... .... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... .... ..... .#.. ..... ..... ..... ..... ..... .....
####. .###. ####. .#### #.## .#### ###. #...# #...# #...# #...# #...# #####
#...# #...# #...# #...# ##.. #.... .#.. #...# #...# #...# .#.#. #...# ...#.
#...# #...# #...# #...# #... .###. .#.. #...# #...# #.#.# ..#.. #...# ..#..
#...# #...# #...# #...# #... ....# .#.. #...# .#.#. #.#.# .#.#. #...# .#...
#...# .###. ####. .#### #... ####. ..## .#### ..#.. .#.#. #...# .#### #####
..... ..... #.... ....# .... ..... .... ..... ..... ..... ..... ....# .....
..... ..... #.... ....# .... ..... .... ..... ..... ..... ..... .###. .....

0     1     2     3     4     5     6     7     8     9
..... ..... ..... ..... ..... ..... ..... ..... ..... .....
.###. ..#.. .###. .###. ...#. ##### ..##. ##### .###. .###.
#...# .##.. #...# #...# ..##. #.... .#... ....# #...# #...#
#..## ..#.. ....# ....# .#.#. ####. #.... ...#. #...# #...#
#.#.# ..#.. ...#. ..##. #..#. ....# ####. ..#.. .###. .####
##..# ..#.. ..#.. ....# ##### ....# #...# .#... #...# ....#
#...# ..#.. .#... #...# ...#. #...# #...# .#... #...# ...#.
.###. .###. ##### .###. ...#. .###. .###. .#... .###. .##..
..... ..... ..... ..... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... .....

! " # $ % & ' ( ) * + , - . /
. ... ..... ..... ..... ..... . ..# #.. ..... ..... .. .... . .....
# #.# .#.#. ..#.. ##..# .##.. # .#. .#. ..... ..... .. .... . ....#
# #.# .#.#. .#### ##..# #..#. # #.. ..# ..#.. ..#.. .. .... . ....#
# ... ##### #.#.. ...#. #.#.. . #.. ..# #.#.# ..#.. .. .... . ...#.
# ... .#.#. .###. ..#.. .#... . #.. ..# .###. ##### .. #### . ..#..
# ... ##### ..#.# .#... #.#.# . #.. ..# #.#.# ..#.. .. .... . .#...
. ... .#.#. ####. #..## #..#. . #.. ..# ..#.. ..#.. .# .... . #....
# ... .#.#. ..#.. #..## .##.# . .#. .#. ..... ..... .# .... # #....
. ... ..... ..... ..... ..... . ..# #.. ..... ..... #. .... . .....
. ... ..... ..... ..... ..... . ... ... ..... ..... .. .... . .....

: ; < = > ? @ [ \ ] ^ _ ` { | } ~
. .. ... .... ... ..... ..... ## ..... ## ..... ..... .. .## # ##. .....
. .. ... .... ... .###. .###. #. #.... .# ..#.. ..... #. .#. # .#. .....
. .. ..# .... #.. #...# #...# #. #.... .# .#.#. ..... .# .#. # .#. .....
. .. .#. #### .#. ....# #.### #. .#... .# #...# ..... .. .#. # .#. .#...
# .# #.. .... ..# ...#. #.#.# #. ..#.. .# ..... ..... .. #.. # ..# #.#.#
. .. .#. #### .#. ..#.. #.### #. ...#. .# ..... ..... .. .#. # .#. ...#.
. .. ..# .... #.. ..... #.... #. ....# .# ..... ..... .. .#. # .#. .....
# .# ... .... ... ..#.. .###. #. ....# .# ..... ..... .. .#. # .#. .....
. #. ... .... ... ..... ..... ## ..... ## ..... ##### .. .## # ##. .....
. .. ... .... ... ..... ..... .. ..... .. ..... ..... .. ... . ... .....
'''

# Bold number figures, 6x9; '#' is the figure.
DIGITS = r'''
0      1      2      3      4      5      6      7      8      9
.####. ..##.. .####. .####. ...##. ###### ..###. ###### .####. .####.
##..## .###.. ##..## ##..## ..###. ##.... .##... ....## ##..## ##..##
##..## ####.. ....## ....## .####. ##.... ##.... ....## ##..## ##..##
##..## ..##.. ....## ....## ##.##. #####. #####. ...##. ##..## ##..##
##..## ..##.. ...##. ..###. ##.##. ....## ##..## ...##. .####. .#####
##..## ..##.. ..##.. ....## ###### ....## ##..## ..##.. ##..## ....##
##..## ..##.. .##... ....## ...##. ....## ##..## ..##.. ##..## ....##
##..## ..##.. ##.... ##..## ...##. ##..## ##..## ..##.. ##..## ...##.
.####. ###### ###### .####. ...##. .####. .####. ..##.. .####. .###..
'''


def parse_blocks(text, height):
    """{char: rows} from blocks of side-by-side glyph art."""
    glyphs = {}
    lines = [l for l in text.split('\n')]
    i = 0
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        chars = lines[i].split()
        rows = [l.split(' ') for l in lines[i + 1:i + 1 + height]]
        if len(rows) != height:
            raise SystemExit(f'block {chars} has fewer than {height} rows')
        for r, cols in enumerate(rows):
            if len(cols) != len(chars):
                raise SystemExit(f'block {chars} row {r}: {len(cols)} glyphs for {len(chars)} characters')
        for g, ch in enumerate(chars):
            art = [rows[r][g] for r in range(height)]
            if len({len(a) for a in art}) != 1 or any(set(a) - set('.#') for a in art):
                raise SystemExit(f'glyph {ch!r}: ragged or stray characters')
            if ch in glyphs:
                raise SystemExit(f'glyph {ch!r} drawn twice')
            glyphs[ch] = art
        i += 1 + height
    return glyphs


def text_glyph(art):
    # ink becomes tintable white; the spacing column closes the advance
    return [a.replace('#', 'W') + '.' for a in art]


def ring(rows, shade):
    """The figure padded by one pixel, with a ring of `shade` around it (8-neighbour)."""
    h, w = len(rows) + 2, len(rows[0]) + 2
    ink = [['.'] * w for _ in range(h)]
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c == '#':
                ink[y + 1][x + 1] = '#'
    out = [r[:] for r in ink]
    if shade is not None:
        for y in range(h):
            for x in range(w):
                if ink[y][x] != '.':
                    continue
                if any(0 <= y + dy < h and 0 <= x + dx < w and ink[y + dy][x + dx] == '#'
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                    out[y][x] = shade
    return out


def dark_digit(figure):
    """Black, ring included, with a mid bevel on the top and left face of each stroke.
    The bevel stays inside the black, so the silhouette holds on the mid sky too."""
    px = ring(figure, '3')
    out = [r[:] for r in px]
    for y, row in enumerate(px):
        for x, c in enumerate(row):
            if c == '#':
                lit = px[y - 1][x] != '#' or px[y][x - 1] != '#'
                out[y][x] = '1' if lit else '3'
    return [''.join(r) for r in out]


def light_digit(figure):
    px = ring(figure, '2')
    return [''.join(c if c != '#' else '0' for c in r) for r in px]


def build():
    glyphs = parse_blocks(GLYPHS, HEIGHT)
    glyphs[' '] = ['.' * (SPACE_ADVANCE - 1)] * HEIGHT
    missing = [chr(c) for c in range(0x20, 0x7F) if chr(c) not in glyphs]
    if missing:
        raise SystemExit(f'glyphs missing: {missing}')
    sprites = [(f'font_{c:02X}', text_glyph(glyphs[chr(c)])) for c in range(0x20, 0x7F)]
    figures = parse_blocks(DIGITS, 9)
    sprites += [(f'digits_dark_{d}', dark_digit(figures[str(d)])) for d in range(10)]
    sprites += [(f'digits_light_{d}', light_digit(figures[str(d)])) for d in range(10)]
    return sprites


HEADER = '''Text font and number digits. Generated by tools/sprites/make_font.py; edit that, not this.
font_XX: the character with ASCII code XX (hex), 10 px tall, pivot top-left,
capitals in rows 1-7, descenders in rows 8-9, sprite width = advance.
digits_dark_N / digits_light_N: bold number figures, 8x11, pivot top-left.'''


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, '..', '..', 'data', 'sprites', 'font.txt')
    lines = [f'# {l}' for l in HEADER.split('\n')] + ['']
    for name, rows in build():
        lines.append(f'sprite {name} {len(rows[0])} {len(rows)} 0 0')
        lines.extend(rows)
        lines.append('')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main(sys.argv)
