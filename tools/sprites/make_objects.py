#!/usr/bin/env python3
"""Build the level objects' sheet: keys, locks, gates, switches, squash blocks,
following tiles and the pack-coloured finish flags.

usage: make_objects.py [SHEET.txt]   (default: data/sprites/objects.txt)
Shades: 0 light, 1 mid, 2 dark, 3 black; W is a white silhouette for tinted
shadows. Output is deterministic.
"""
import os
import sys

from make_tiles import blank, emit, finish, put

T = '.'


def outline(g):
    h, w = len(g), len(g[0])
    out = [r[:] for r in g]
    for y in range(h):
        for x in range(w):
            if g[y][x] != T:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                X, Y = x + dx, y + dy
                if 0 <= X < w and 0 <= Y < h and g[Y][X] not in (T, '3'):
                    out[y][x] = '3'
                    break
    return out


def silhouette(g):
    return [['W' if c != T else T for c in r] for r in g]


def key_shape():
    g = blank(16, 16)
    # ring
    for y in range(3, 10):
        for x in range(2, 9):
            d = (x - 5) ** 2 + (y - 6) ** 2
            if 5 <= d <= 11:
                put(g, x, y, '0')
    put(g, 4, 4, '1')
    # shaft and teeth
    for x in range(9, 14):
        put(g, x, 6, '0')
        put(g, x, 7, '1')
    for x, y in ((12, 8), (12, 9), (10, 8)):
        put(g, x, y, '0')
    return g


def key_blink(frame):
    g = key_shape()
    # a glint runs along the shaft
    x = 9 + frame
    if frame < 4:
        put(g, x, 6, '2' if frame % 2 else '0')
        put(g, x, 7, '0')
    g = outline(g)
    if frame == 1:
        put(g, 14, 3, '0')
        put(g, 13, 2, '0')
        put(g, 15, 2, '0')
        put(g, 14, 1, '0')
    return g


def key_vanish(frame):
    g = blank(16, 16)
    if frame < 2:
        g = outline(key_shape())
        if frame == 1:
            for y in range(16):
                for x in range(16):
                    if (x + y) % 2 and g[y][x] != T:
                        g[y][x] = '1'
        return g
    r = frame - 1
    for dx, dy in ((r, 0), (-r, 0), (0, r), (0, -r), (r, r), (-r, -r), (r, -r), (-r, r)):
        put(g, 7 + dx, 7 + dy, '0' if frame < 5 else '1')
    if frame < 4:
        put(g, 7, 7, '0')
    return g


def lock():
    g = blank(16, 16)
    for y in range(7, 15):
        for x in range(2, 14):
            put(g, x, y, '1' if y > 12 else '0')
    for y in range(2, 8):
        for x in (4, 5, 10, 11):
            put(g, x, y, '2')
    for x in range(4, 12):
        put(g, x, 2, '2')
        put(g, x, 1, '2')
    # keyhole
    for x, y in ((7, 9), (8, 9), (7, 10), (8, 10), (7, 11), (8, 11), (7, 12), (8, 12)):
        put(g, x, y, '3')
    return outline(g)


def gate(opened):
    """Bars in a frame; opening, they sink into the floor and thin out."""
    g = blank(16, 16)
    if opened >= 5:
        return g
    top = opened * 3
    for y in range(top, 16):
        for x in range(0, 16):
            if x in (0, 15) or y in (top, 15):
                put(g, x, y, '3')
            elif x % 4 in (1, 2):
                put(g, x, y, '0' if x % 4 == 1 else '1')
            elif opened < 3:
                put(g, x, y, '2')
    return g


def gate_shadow(semi):
    g = blank(16, 16)
    for y in range(16):
        for x in range(16):
            if not semi or (x + y) % 2 == 0:
                g[y][x] = 'W'
    return g


def switch_blank(frame):
    """An empty frame with a dashed rim; the dashes walk round."""
    g = blank(16, 16)
    rim = [(x, 0) for x in range(16)] + [(15, y) for y in range(1, 16)] + \
          [(x, 15) for x in range(14, -1, -1)] + [(0, y) for y in range(14, 0, -1)]
    for i, (x, y) in enumerate(rim):
        if (i + frame) % 4 < 2:
            put(g, x, y, '0')
    return g


def switch_growing(frame):
    """The cell fills from its middle out to a solid block."""
    g = switch_blank(0)
    r = frame + 1
    for y in range(16):
        for x in range(16):
            if abs(x - 7.5) <= r * 1.4 and abs(y - 7.5) <= r * 1.4:
                put(g, x, y, '3' if frame >= 5 else '2')
    if frame >= 5:
        for x in range(16):
            put(g, x, 0, '1')
        for y in range(16):
            put(g, 0, y, '1')
    return g


def squash_block():
    g = blank(16, 16)
    for y in range(16):
        for x in range(16):
            edge = x in (0, 15) or y in (0, 15)
            g[y][x] = '3' if edge else ('2' if y > 11 else '1')
    # studs at the corners, frowning eyes
    for x, y in ((2, 2), (13, 2), (2, 13), (13, 13)):
        put(g, x, y, '0')
    for x, y in ((4, 5), (5, 6), (6, 6), (11, 5), (10, 6), (9, 6)):
        put(g, x, y, '3')
    for x, y in ((5, 7), (10, 7)):
        put(g, x, y, '0')
    for x in range(5, 11):
        put(g, x, 10, '3')
    return g


def following_tile():
    g = blank(16, 16)
    for y in range(16):
        for x in range(16):
            edge = x in (0, 15) or y in (0, 15)
            g[y][x] = '3' if edge else '2'
    for x in range(1, 15):
        put(g, x, 1, '0')
    # one eye that watches
    for y in range(5, 11):
        for x in range(5, 11):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 9:
                put(g, x, y, '0')
    for x, y in ((7, 7), (8, 7), (7, 8), (8, 8)):
        put(g, x, y, '3')
    return g


def solid_silhouette():
    return [['W'] * 16 for _ in range(16)]


PACK_SHADES = {1: {'0': '0', '3': '3'}, 2: {'0': '1', '3': '3'}, 3: {'0': '0', '3': '2'}}


def finish_pack(pack, frame):
    g = finish(frame)
    shades = PACK_SHADES[pack]
    # only the cloth changes; the pole (columns 1 to 3) keeps its shades
    return [[(shades.get(c, c) if x > 3 else c) for x, c in enumerate(r)] for r in g]


def build():
    out = ['# Level objects: keys, locks, gates, switches, squash blocks, following tiles, finish flags.',
           '# Generated by tools/sprites/make_objects.py.', '']
    for f in range(4):
        emit(out, f'key_blink_{f}', key_blink(f))
    for f in range(7):
        emit(out, f'key_vanish_{f}', key_vanish(f))
    emit(out, 'key_shadow', silhouette(key_shape()))
    emit(out, 'lock', lock())
    emit(out, 'gate', gate(0))
    for f in range(6):
        emit(out, f'gate_open_{f}', gate(f))
    emit(out, 'gate_shadow', gate_shadow(False))
    emit(out, 'gate_shadow_semi', gate_shadow(True))
    for f in range(4):
        emit(out, f'switch_blank_{f}', switch_blank(f))
    for f in range(6):
        emit(out, f'switch_growing_{f}', switch_growing(f))
    emit(out, 'squash_block', squash_block())
    emit(out, 'squash_block_shadow', solid_silhouette())
    emit(out, 'following_tile', following_tile())
    emit(out, 'following_tile_shadow', solid_silhouette())
    for pack in (1, 2, 3):
        for f in range(4):
            emit(out, f'finish_pack{pack}_{f}', finish_pack(pack, f), pivot=(8, 40))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sheet = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'data', 'sprites', 'objects.txt')
    with open(sheet, 'w', encoding='utf-8') as f:
        f.write('\n'.join(build()))


if __name__ == '__main__':
    main()
