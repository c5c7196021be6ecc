#!/usr/bin/env python3
"""Build the chunk library from the ASCII chunk sources.

usage: build_chunks.py [--check] [--sizes] [--src DIR] [--out DIR] [--ratings FILE]

Reads every tools/chunks/src/*.txt, checks it, prints a table of the chunks
and writes data/levels/chunks/chunks.xml (the library) and
data/levels/chunks/first.xml (the opening chunk). With --check nothing is
written. With --sizes the decoration sizes known to the build are listed.
With --ratings FILE (the JSON of `soarloop chunks FILE --survival N --json`)
each source's difficulty: line is first set to the rating the bot's survival
suggests; nothing else in the sources changes.
The source format is described in tools/chunks/README.md.
"""
import glob
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
CELL = 0.16
LAYERS = ('active', 'bg', 'bg2', 'fg')
UP, RIGHT, DOWN, LEFT = 1, 2, 4, 8
# How far the seam opening reaches around an entrance or exit: rows above and
# below the marker, and columns in from the chunk edge.
PORT_ROWS = 4
PORT_COLS = 3
# Rows of rock wanted above and below that opening, so the view never shows the
# chunk's end at the seam.
FRAME_ROWS = 3
# The pool has 15 followers. A woken dove trails the bird and keeps its place while the bird flies
# about 14 units on (16 for nine in ten of them, measured over bot runs), longest early in a run.
# 15 slots per 22 units of run is what 100 bot runs found the pool always serves (at 19, one
# slot in 25 went empty after a dove-rich start). A chunk that asks for more leaves slots empty
# further on.
POOL = 15
HELD_OVER = 22.0
# The camera moves a quarter of the way each step toward a point 0.3 ahead of the bird, so it
# stays within that lead plus its lag (0.25 at the fastest boosted flight) of the bird; a crash's
# shake leaves it up to 0.08 further. The view is 2.4 units tall and, on the widest screens we lay
# out for (21:9), 5.6 wide. Rock must fill the view wherever that camera can go.
CAMERA_REACH = 0.3 + 0.25 + 0.08
VIEW_HALF_HEIGHT = 1.2
VIEW_HALF_WIDTH = 1.2 * 21 / 9
BANDS = ((0, 3), (3, 6), (4, 7), (5, 10))

# Kinds of cell. Only 'rock' and 'slope' are solid. Level objects (keys, gates, squash blocks...)
# live on the play plane; they move or open, so rock keeps its rim toward them.
AIR, ROCK, SLOPE, MARKER, PAD, DOVE, TRIGGER, GROUNDED, FREE, OBJECT = (
    'air', 'rock', 'slope', 'marker', 'pad', 'dove', 'trigger', 'grounded', 'free', 'object')

# Sides of a slope cell that are fully solid, by angle (clockwise).
SLOPE_SIDES = {0: RIGHT | DOWN, 90: LEFT | DOWN, 180: LEFT | UP, 270: RIGHT | UP}

DEFAULT_LEGEND = {
    '.': ('-', AIR),
    '#': ('rock', ROCK),
    '/': ('rock_slope@0', SLOPE),
    '\\': ('rock_slope@90', SLOPE),
    'F': ('rock_slope@180', SLOPE),
    '7': ('rock_slope@270', SLOPE),
    'E': ('entrance', MARKER),
    'X': ('exit', MARKER),
    'S': ('start', PAD),
    'R': ('start_right', PAD),
    'L': ('start_left', PAD),
    'd': ('bird', DOVE),
    '(': ('bird_slope_left', DOVE),
    ')': ('bird_slope_right', DOVE),
    'B': ('Boost', TRIGGER),
    '^': ('AirFlowUp', TRIGGER),
    '>': ('AirFlowRight', TRIGGER),
    '<': ('AirFlowLeft', TRIGGER),
    '$': ('Finish', TRIGGER),
    'k': ('key', OBJECT),
    '&': ('lock', OBJECT),
    '|': ('gate', OBJECT),
    's': ('switch', OBJECT),
    'Q': ('squash_block', OBJECT),
    'T': ('following_tile', OBJECT),
    'g': ('grass', GROUNDED),
    'f': ('flowers', GROUNDED),
    'b': ('bush', GROUNDED),
    't': ('tree_1', GROUNDED),
    'u': ('tree_2', GROUNDED),
    'v': ('tree_3', GROUNDED),
    'w': ('tree_4', GROUNDED),
    '~': ('foregrounds_clouds_1', FREE),
    '=': ('foregrounds_clouds_2', FREE),
    '"': ('foregrounds_clouds_3', FREE),
    'o': ('moon', FREE),
    '*': ('stars_1', FREE),
    '+': ('stars_2', FREE),
    'x': ('stars_3', FREE),
    "'": ('stars_4', FREE),
    'H': ('pillar_1', FREE),
    'I': ('pillar_2', FREE),
    'J': ('pillar_3', FREE),
    'K': ('pillar_4', FREE),
    'M': ('pillar_5', FREE),
    'N': ('pillar_6', FREE),
}
# Digits are background clouds on the layers behind and in front of the play
# plane; on the active layer '7' is a slope and the other digits mean nothing.
CLOUD_LEGEND = {str(n): ('background_clouds_%d' % n, FREE) for n in range(1, 9)}

# Words a legend line may name, and their kind (anything else is a free decoration).
KIND_OF_WORD = {word: kind for word, kind in
                list(DEFAULT_LEGEND.values()) + list(CLOUD_LEGEND.values())}

# Sizes in pixels used when the sprite sheets do not (yet) hold a sprite.
NOMINAL_SIZES = {
    'grass': (16, 18), 'flowers': (16, 18), 'bush': (32, 18),
    'tree_1': (32, 34), 'tree_2': (32, 50), 'tree_3': (16, 34), 'tree_4': (48, 66),
}

NAME_RE = re.compile(r'^[a-z][a-z0-9_]*$')


class SourceError(Exception):
    pass


class Chunk:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.difficulty = None
        self.opening = False
        self.idea = ''
        self.legend = dict(DEFAULT_LEGEND)
        self.extra_legend = {}
        self.grids = {}
        self.w = self.h = 0
        self.words = {}
        self.entrance = None
        self.exit = None
        self.doves = 0
        self.warnings = []
        self.tiles = []

    # Chunk-local position of a cell, as the game computes it.
    def pos(self, cell):
        c, r = cell
        return (CELL * c, CELL * (self.h - r))

    def length(self):
        ex = self.pos(self.exit)[0]
        en = self.pos(self.entrance)[0] if self.entrance else 0.0
        return ex - en + CELL


def parse_legend(chunk, text, where):
    for item in text.split():
        if len(item) < 3 or item[1] != '=':
            raise SourceError('%s: legend entry "%s" is not CHAR=word' % (where, item))
        ch, word = item[0], item[2:]
        if ch in '#.;':
            raise SourceError('%s: "%s" cannot be redefined' % (where, ch))
        kind = KIND_OF_WORD.get(word)
        if kind is None:
            kind = SLOPE if word.startswith('rock_slope') else FREE
        if kind in (ROCK, SLOPE) and not re.match(r'^rock_slope@(0|90|180|270)$', word):
            raise SourceError('%s: solid legend words must be rock_slope@ANGLE' % where)
        chunk.legend[ch] = (word, kind)
        chunk.extra_legend[ch] = (word, kind)


CELL_LIST_RE = re.compile(r'^\[\d+,\d+\](>\[\d+,\d+\])*$')


def parse_tile(text, where):
    """tile: [c,r] path=[c,r]>[c,r] speed=0.5 connection=[c,r]>[c,r]  (a record for one active cell)"""
    items = text.split()
    if not items or not re.match(r'^\[\d+,\d+\]$', items[0]):
        raise SourceError('%s: a tile line starts with its cell, [column,row]' % where)
    rec = {'cell': items[0]}
    for item in items[1:]:
        k, eq, v = item.partition('=')
        if not eq or k not in ('path', 'speed', 'connection'):
            raise SourceError('%s: tile field "%s" is not path=, speed= or connection=' % (where, item))
        if k in ('path', 'connection') and not CELL_LIST_RE.match(v):
            raise SourceError('%s: tile %s "%s" is not cells [c,r] joined by >' % (where, k, v))
        if k == 'speed':
            try:
                float(v)
            except ValueError:
                raise SourceError('%s: tile speed "%s" is not a number' % (where, v))
        rec[k] = v
    return rec


def parse_source(path):
    chunk = Chunk(path)
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    layer = None
    for n, raw in enumerate(lines, 1):
        where = '%s:%d' % (os.path.basename(path), n)
        line = raw.rstrip()
        if line.startswith(';'):
            continue
        stripped = line.strip()
        if stripped.endswith(':') and stripped[:-1] in LAYERS:
            layer = stripped[:-1]
            if layer in chunk.grids:
                raise SourceError('%s: layer %s given twice' % (where, layer))
            chunk.grids[layer] = []
            continue
        if not stripped:
            layer = None
            continue
        if layer is not None:
            chunk.grids[layer].append((where, line))
            continue
        key, sep, value = stripped.partition(':')
        if not sep:
            raise SourceError('%s: expected "key: value" or a layer name' % where)
        key, value = key.strip(), value.strip()
        if key == 'name':
            chunk.name = value
        elif key == 'difficulty':
            try:
                chunk.difficulty = int(value)
            except ValueError:
                raise SourceError('%s: difficulty must be a whole number' % where)
        elif key == 'opening':
            chunk.opening = value.lower() in ('yes', 'true', '1')
        elif key == 'idea':
            chunk.idea = value
        elif key == 'legend':
            parse_legend(chunk, value, where)
        elif key == 'tile':
            chunk.tiles.append(parse_tile(value, where))
        else:
            raise SourceError('%s: unknown key "%s"' % (where, key))
    if not chunk.name or not NAME_RE.match(chunk.name):
        raise SourceError('%s: needs "name:" of lower-case letters, digits and _' % path)
    if chunk.difficulty is None:
        chunk.difficulty = 0
        if not chunk.opening:
            raise SourceError('%s: needs "difficulty:"' % path)
    if 'active' not in chunk.grids or not chunk.grids['active']:
        raise SourceError('%s: needs an "active:" grid' % path)
    return chunk


def dove_limit(chunk):
    """Dove slots the pool can serve over the chunk's length."""
    return int(chunk.length() * POOL / HELD_OVER + 1e-6)


def is_solid(kind):
    return kind in (ROCK, SLOPE)


def solid_sides(word, kind):
    """Sides of the cell that are fully solid (the ones a rock's rim may hide behind)."""
    if kind == ROCK:
        return UP | RIGHT | DOWN | LEFT
    if kind == SLOPE:
        return SLOPE_SIDES[int(word.split('@')[1])]
    return 0


def rock_mask(cells, c, r, w, h):
    """Bitmask of the rock's sides that face open air; outside the grid is solid."""
    mask = 0
    for bit, dc, dr, facing in ((UP, 0, -1, DOWN), (RIGHT, 1, 0, LEFT),
                                (DOWN, 0, 1, UP), (LEFT, -1, 0, RIGHT)):
        cc, rr = c + dc, r + dr
        if not (0 <= cc < w and 0 <= rr < h):
            continue
        word, kind = cells[rr][cc]
        if not solid_sides(word, kind) & facing:
            mask |= bit
    return mask


def read_sprite_sizes():
    sizes = {}
    for sheet in sorted(glob.glob(os.path.join(ROOT, 'data', 'sprites', '*.txt'))):
        with open(sheet, encoding='utf-8') as f:
            for line in f:
                words = line.split()
                if len(words) >= 4 and words[0] == 'sprite':
                    try:
                        sizes[words[1]] = (int(words[2]), int(words[3]))
                    except ValueError:
                        pass
    return sizes


def decoration_size(word, sprite_sizes):
    return sprite_sizes.get(word) or NOMINAL_SIZES.get(word)


def build(chunk, sprite_sizes):
    errors = []
    grids = chunk.grids
    chunk.h = len(grids['active'])
    chunk.w = len(grids['active'][0][1])
    cells = {}
    for layer, rows in grids.items():
        if len(rows) != chunk.h:
            errors.append('%s: layer %s has %d rows, active has %d'
                          % (chunk.name, layer, len(rows), chunk.h))
            continue
        legend = chunk.legend
        if layer != 'active':
            legend = dict(chunk.legend)
            legend.update(CLOUD_LEGEND)
            legend.update(chunk.extra_legend)
        grid = []
        for where, row in rows:
            if len(row) != chunk.w:
                errors.append('%s: row is %d wide, expected %d' % (where, len(row), chunk.w))
            out = []
            for ch in row.ljust(chunk.w, '.')[:chunk.w]:
                if ch not in legend:
                    errors.append('%s: "%s" is not in the legend of layer %s' % (where, ch, layer))
                    out.append(('-', AIR))
                    continue
                word, kind = legend[ch]
                if layer == 'active' and kind == FREE:
                    chunk.warnings.append('%s: %s is drawn far behind or in front; put it on bg or fg'
                                          % (where, word))
                if layer != 'active' and kind in (ROCK, SLOPE, MARKER, PAD, DOVE, TRIGGER, OBJECT):
                    errors.append('%s: %s belongs on the active layer' % (where, word))
                out.append((word, kind))
            grid.append(out)
        cells[layer] = grid
    if errors:
        return errors

    active = cells['active']
    chunk.cells_active = active
    w, h = chunk.w, chunk.h
    markers = {'entrance': [], 'exit': [], PAD: []}
    for r in range(h):
        for c in range(w):
            word, kind = active[r][c]
            if kind == MARKER:
                markers[word].append((c, r))
            elif kind == PAD:
                markers[PAD].append((c, r))
            elif kind == DOVE:
                chunk.doves += 1
    for marker in ('entrance', 'exit'):
        found = markers[marker]
        if len(found) > 1:
            errors.append('%s: more than one %s' % (chunk.name, marker))
        setattr(chunk, marker, found[0] if found else None)
    if chunk.exit is None:
        errors.append('%s: no exit on the active layer' % chunk.name)
    if chunk.opening:
        if len(markers[PAD]) != 1:
            errors.append('%s: the opening chunk needs exactly one start pad' % chunk.name)
        if chunk.entrance is not None and chunk.pos(chunk.entrance)[1] != 0:
            chunk.warnings.append('entrance above height 0: the start and the copy will not line up')
    else:
        if chunk.entrance is None:
            errors.append('%s: no entrance on the active layer' % chunk.name)
        if markers[PAD]:
            errors.append('%s: start pads belong in the opening chunk only' % chunk.name)
    if not 0 <= chunk.difficulty <= 10:
        errors.append('%s: difficulty %d is outside 0..10' % (chunk.name, chunk.difficulty))
    limit = dove_limit(chunk)
    if chunk.doves > limit:
        chunk.warnings.append('%d dove slots, more than the %d the pool can serve over a length of %.2f'
                              % (chunk.doves, limit, chunk.length()))
    if errors:
        return errors

    # The seam: both ends must be open around the marker so chunks join without a wall.
    ports = [('exit', chunk.exit, w - 1, range(w - PORT_COLS, w))]
    if chunk.entrance is not None:
        ports.append(('entrance', chunk.entrance, 0, range(0, PORT_COLS)))
    for label, (mc, mr), edge, cols in ports:
        if mc != edge:
            errors.append('%s: %s must be in column %d' % (chunk.name, label, edge))
        if mr - PORT_ROWS < 0 or mr + PORT_ROWS >= h:
            errors.append('%s: %s is closer than %d rows to the top or bottom'
                          % (chunk.name, label, PORT_ROWS))
            continue
        if mr - PORT_ROWS < FRAME_ROWS or mr + PORT_ROWS > h - 1 - FRAME_ROWS:
            chunk.warnings.append('fewer than %d rows of rock frame the %s opening'
                                  % (FRAME_ROWS, label))
        for c in cols:
            for r in range(mr - PORT_ROWS, mr + PORT_ROWS + 1):
                if is_solid(active[r][c][1]):
                    errors.append('%s: rock at column %d row %d blocks the %s'
                                  % (chunk.name, c, r, label))

    # Grounded decorations stand on rock: their bottom edge meets the rock below.
    for layer, grid in cells.items():
        for r in range(h):
            for c in range(w):
                word, kind = grid[r][c]
                if kind != GROUNDED:
                    continue
                size = decoration_size(word, sprite_sizes)
                if not size:
                    continue
                cols = range(c, min(w, c + max(1, (size[0] + 15) // 16)))
                ground = r + size[1] // 16
                if ground >= h or not all(active[ground][cc][1] == ROCK for cc in cols):
                    chunk.warnings.append('%s at column %d row %d (%s) does not stand on rock'
                                          % (word, c, r, layer))
                elif any(is_solid(active[rr][cc][1]) for rr in range(r, ground) for cc in cols):
                    chunk.warnings.append('%s at column %d row %d (%s) overlaps rock'
                                          % (word, c, r, layer))

    # A roosting dove stands on rock, on a slope (the nudged slots) or on a tree or bush top.
    perches = set()
    for r in range(h):
        for c in range(w):
            word, kind = active[r][c]
            size = decoration_size(word, sprite_sizes) if kind == GROUNDED else None
            if size and word.startswith(('tree', 'bush')):
                for cc in range(c, min(w, c + max(1, (size[0] + 15) // 16))):
                    perches.add((r - 1, cc))
    for r in range(h):
        for c in range(w):
            word, kind = active[r][c]
            if kind != DOVE:
                continue
            below = active[r + 1][c] if r + 1 < h else ('rock', ROCK)
            wants = SLOPE if word != 'bird' else ROCK
            if below[1] != wants and (r, c) not in perches:
                chunk.warnings.append('the dove at column %d row %d roosts in the air; put it on %s or a tree'
                                      % (c, r, 'a slope' if wants == SLOPE else 'rock'))

    # A record belongs to a placed tile, and its route and ties stay on the grid.
    for rec in chunk.tiles:
        for key in ('cell', 'path', 'connection'):
            for c, r in re.findall(r'\[(\d+),(\d+)\]', rec.get(key, '')):
                c, r = int(c), int(r)
                if not (0 <= c < w and 0 <= r < h):
                    errors.append('%s: tile %s: [%d,%d] lies outside the %d x %d grid'
                                  % (chunk.name, rec['cell'], c, r, w, h))
                elif key != 'path' and active[r][c][1] in (AIR, MARKER, DOVE):
                    errors.append('%s: tile %s: [%d,%d] holds no tile' % (chunk.name, rec['cell'], c, r))

    chunk.cells = cells
    set_words(chunk)
    return errors


def set_words(chunk):
    w, h = chunk.w, chunk.h
    for layer in LAYERS:
        if layer not in chunk.cells:
            chunk.words[layer] = ['-'] * (w * h)
            continue
        grid = chunk.cells[layer]
        words = []
        for r in range(h):
            for c in range(w):
                word, kind = grid[r][c]
                if kind == ROCK:
                    word = 'rock_%d' % rock_mask(grid, c, r, w, h)
                words.append(word)
        chunk.words[layer] = words


def open_profile(chunk):
    """Per column: x, and the top and bottom edges of its open (not rock) cells, or None."""
    active = chunk.cells_active
    out = []
    for c in range(chunk.w):
        rows = [r for r in range(chunk.h) if active[r][c][1] != ROCK]
        x = CELL * c
        if rows:
            out.append((x, CELL * (chunk.h - min(rows)) + CELL / 2, CELL * (chunk.h - max(rows)) - CELL / 2))
        else:
            out.append((x, None, None))
    return out


def view_needs(cols_from, cols_to):
    """Per column of `cols_to`, the highest top and lowest bottom edge the view reaches there while
    the bird flies in `cols_from` (both lists of (x, top, bottom), in one frame of reference);
    None where the view never comes."""
    reach = CELL + CAMERA_REACH + VIEW_HALF_WIDTH
    out = []
    for xj, _, _ in cols_to:
        top = bottom = None
        for x, t, b in cols_from:
            if t is None or abs(x - xj) > reach:
                continue
            t += CAMERA_REACH + VIEW_HALF_HEIGHT
            b -= CAMERA_REACH + VIEW_HALF_HEIGHT
            top = t if top is None else max(top, t)
            bottom = b if bottom is None else min(bottom, b)
        out.append((top, bottom))
    return out


def pad_for_view(chunks, library):
    """Rows of rock each chunk needs above and below what its source draws, so that the view
    shows rock past its top and bottom at any height the camera can take, also across a seam,
    where the neighbour's flight shows this chunk's end columns."""
    def merge(into, needs, dy=0.0):
        for i, (t, b) in enumerate(needs):
            if t is None:
                continue
            ot, ob = into[i]
            into[i] = (t + dy if ot is None else max(ot, t + dy), b + dy if ob is None else min(ob, b + dy))

    for ch in chunks:
        ch.profile = open_profile(ch)
        ch.needs = view_needs(ch.profile, ch.profile)
    for a in chunks:
        ax, ay = a.pos(a.exit)
        a_end = [(x - ax - CELL, None if t is None else t - ay, None if b is None else b - ay)
                 for x, t, b in a.profile]
        for b in library:
            bx, by = b.pos(b.entrance)
            b_start = [(x - bx, None if t is None else t - by, None if bo is None else bo - by)
                       for x, t, bo in b.profile]
            merge(b.needs, view_needs(a_end, b_start), by)
            merge(a.needs, view_needs(b_start, a_end), ay)
    for ch in chunks:
        top_edge = CELL * ch.h + CELL / 2
        tops = [t for t, _ in ch.needs if t is not None] or [top_edge]
        bottoms = [b for _, b in ch.needs if b is not None] or [CELL / 2]
        ch.pad_top = max(0, math.ceil(round((max(tops) - top_edge) / CELL, 6)))
        ch.pad_bottom = max(0, math.ceil(round((CELL / 2 - min(bottoms)) / CELL, 6)))


def apply_padding(chunk):
    """Adds the rows of rock (and empty rows on the other layers) worked out by pad_for_view. A
    column gets rock only as far as the view can come there; past that the cells stay empty."""
    if not chunk.pad_top and not chunk.pad_bottom:
        return
    h0, w = chunk.h, chunk.w
    for layer, grid in chunk.cells.items():
        if layer != 'active':
            chunk.cells[layer] = ([[('-', AIR)] * w for _ in range(chunk.pad_top)] + grid +
                                  [[('-', AIR)] * w for _ in range(chunk.pad_bottom)])
            continue
        above, below = [], []
        for i in range(chunk.pad_top):
            y = CELL * (h0 + chunk.pad_top - i)  # centre of this added row, in the old frame
            above.append([('rock', ROCK) if t is not None and y - CELL / 2 < t else ('-', AIR)
                          for t, _ in chunk.needs])
        for i in range(chunk.pad_bottom):
            y = -CELL * i
            below.append([('rock', ROCK) if b is not None and y + CELL / 2 > b else ('-', AIR)
                          for _, b in chunk.needs])
        chunk.cells[layer] = above + grid + below
    chunk.h += chunk.pad_top + chunk.pad_bottom
    # Tile records name cells of the drawn grid; the rows added on top move them down.
    for rec in chunk.tiles:
        for key in ('cell', 'path', 'connection'):
            if key in rec:
                rec[key] = shift_cells(rec[key], chunk.pad_top)
    if chunk.entrance:
        chunk.entrance = (chunk.entrance[0], chunk.entrance[1] + chunk.pad_top)
    chunk.exit = (chunk.exit[0], chunk.exit[1] + chunk.pad_top)
    set_words(chunk)


def shift_cells(text, rows):
    return re.sub(r'\[(\d+),(\d+)\]', lambda m: '[%s,%d]' % (m.group(1), int(m.group(2)) + rows), text)


def encode(words):
    """Run-length layer text: word or word:count, comma separated, one line."""
    out = []
    i = 0
    while i < len(words):
        j = i
        while j < len(words) and words[j] == words[i]:
            j += 1
        out.append(words[i] if j - i == 1 else '%s:%d' % (words[i], j - i))
        i = j
    return ','.join(out)


def decode_count(text):
    total = 0
    for entry in text.split(','):
        word, sep, count = entry.partition(':')
        total += int(count) if sep else 1
    return total


def level_xml(chunk):
    parts = ['<level w="%d" h="%d" name="%s">' % (chunk.w, chunk.h, chunk.name)]
    for layer in LAYERS:
        text = encode(chunk.words[layer])
        if decode_count(text) != chunk.w * chunk.h or ' ' in text or '\n' in text:
            raise SourceError('%s: layer %s does not encode to %d cells'
                              % (chunk.name, layer, chunk.w * chunk.h))
        parts.append('<%s>%s</%s>' % (layer, text, layer))
    parts.append('<difficulty>%d</difficulty>' % chunk.difficulty)
    if chunk.tiles:
        parts.append('<tiles>')
        for rec in chunk.tiles:
            attrs = ' '.join('%s="%s"' % (k, rec[k].replace('>', '&gt;'))
                             for k in ('cell', 'path', 'speed', 'connection') if k in rec)
            parts.append('<tile %s/>' % attrs)
        parts.append('</tiles>')
    parts.append('</level>')
    return '\n'.join(parts)


def write_xml(path, chunks):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n')
        f.write('<!-- Generated by tools/chunks/build_chunks.py from tools/chunks/src. '
                'Edit the sources, not this file. -->\n')
        f.write('<chunks>\n')
        for chunk in chunks:
            f.write(level_xml(chunk))
            f.write('\n')
        f.write('</chunks>\n')


def fmt_cell(chunk, cell):
    if cell is None:
        return '-'
    x, y = chunk.pos(cell)
    return '(%d,%d) %.2f,%.2f' % (cell[0], cell[1], x, y)


def print_table(chunks):
    head = '%-22s %3s %3s %5s %4s  %-20s %-20s %6s %5s' % (
        'name', 'w', 'h', 'rock+', 'diff', 'entrance (c,r) x,y', 'exit (c,r) x,y', 'L', 'doves')
    print(head)
    print('-' * len(head))
    for ch in chunks:
        print('%-22s %3d %3d %2d/%-2d %4s  %-20s %-20s %6.2f %5d' % (
            ch.name, ch.w, ch.h, getattr(ch, 'pad_top', 0), getattr(ch, 'pad_bottom', 0),
            'open' if ch.opening else ch.difficulty,
            fmt_cell(ch, ch.entrance), fmt_cell(ch, ch.exit), ch.length(), ch.doves))
    library = [ch for ch in chunks if not ch.opening]
    print()
    print('bands: ' + ', '.join(
        '%d-%d: %d' % (lo, hi, sum(1 for ch in library if lo <= ch.difficulty <= hi))
        for lo, hi in BANDS))
    hist = {}
    for ch in library:
        hist[ch.difficulty] = hist.get(ch.difficulty, 0) + 1
    print('by difficulty: ' + ' '.join('%d:%d' % (d, hist[d]) for d in sorted(hist)))


DIFFICULTY_LINE_RE = re.compile(r'^difficulty:[ \t]*\d+[ \t]*$', re.M)


def apply_ratings(src, ratings_file):
    """Sets each source's difficulty: line to the suggested rating; returns (changed, errors)."""
    import json
    try:
        with open(ratings_file, encoding='utf-8') as f:
            doc = json.load(f)
        wanted = {c['name']: int(c['suggested']) for c in doc['chunks']}
    except (OSError, ValueError, KeyError, TypeError) as e:
        return [], ['%s: not a survival table (%s)' % (ratings_file, e)]
    changed, errors, writes = [], [], []
    for path in sorted(glob.glob(os.path.join(src, '*.txt'))):
        with open(path, encoding='utf-8') as f:
            text = f.read()
        name = re.search(r'^name:[ \t]*(\S+)', text, re.M)
        if not name or name.group(1) not in wanted:
            continue
        rating = wanted.pop(name.group(1))
        if not 0 <= rating <= 10:
            errors.append('%s: rating %d is outside 0..10' % (name.group(1), rating))
            continue
        lines = DIFFICULTY_LINE_RE.findall(text)
        if len(lines) != 1:
            errors.append('%s: needs exactly one "difficulty: N" line to rate' % os.path.basename(path))
            continue
        new = DIFFICULTY_LINE_RE.sub('difficulty: %d' % rating, text)
        if new != text:
            writes.append((path, new))
            changed.append('%s: %s -> %d' % (name.group(1), lines[0].split(':')[1].strip(), rating))
    for name in sorted(wanted):
        errors.append('%s: rated in %s but no source has that name' % (name, ratings_file))
    # All or nothing: a table that does not fit the sources leaves every source as it was.
    if errors:
        return [], errors
    for path, new in writes:
        with open(path, 'w', encoding='utf-8', newline='\n') as f:
            f.write(new)
    return changed, errors


def main(argv):
    check_only = '--check' in argv
    src = os.path.join(HERE, 'src')
    out = os.path.join(ROOT, 'data', 'levels', 'chunks')
    if '--src' in argv:
        src = argv[argv.index('--src') + 1]
    if '--out' in argv:
        out = argv[argv.index('--out') + 1]
    if '--ratings' in argv:
        changed, errs = apply_ratings(src, argv[argv.index('--ratings') + 1])
        for line in changed:
            print('rated ' + line)
        if errs:
            for e in errs:
                print('error: ' + e, file=sys.stderr)
            return 1
    sprite_sizes = read_sprite_sizes()
    if '--sizes' in argv:
        for word in sorted(k for k, v in KIND_OF_WORD.items() if v in (GROUNDED, FREE)):
            size = sprite_sizes.get(word)
            note = 'sheet' if size else 'nominal'
            size = size or NOMINAL_SIZES.get(word)
            print('%-22s %s (%s)' % (word, '%dx%d px' % size if size else 'unknown', note))
        return 0

    chunks, errors = [], []
    for path in sorted(glob.glob(os.path.join(src, '*.txt'))):
        try:
            chunk = parse_source(path)
        except SourceError as e:
            errors.append(str(e))
            continue
        errs = build(chunk, sprite_sizes)
        if errs:
            errors.extend(errs)
            continue
        chunks.append(chunk)
    names = [ch.name for ch in chunks]
    for name in sorted(set(n for n in names if names.count(n) > 1)):
        errors.append('chunk name %s is used twice' % name)
    openings = [ch for ch in chunks if ch.opening]
    library = sorted((ch for ch in chunks if not ch.opening),
                     key=lambda ch: (ch.difficulty, ch.name))
    if len(openings) != 1:
        errors.append('expected exactly one opening chunk, found %d' % len(openings))
    for lo, hi in BANDS:
        if not any(lo <= ch.difficulty <= hi for ch in library):
            errors.append('no chunk in the band %d-%d' % (lo, hi))

    if not errors:
        pad_for_view(openings + library, library)
        for ch in openings + library:
            apply_padding(ch)
    print_table(openings + library)
    for ch in openings + library:
        for warning in ch.warnings:
            print('warning: %s: %s' % (ch.name, warning))
    sys.stdout.flush()
    if errors:
        for e in errors:
            print('error: ' + e, file=sys.stderr)
        return 1
    if not check_only:
        write_xml(os.path.join(out, 'chunks.xml'), library)
        write_xml(os.path.join(out, 'first.xml'), openings)
        print('wrote %d chunks and the opening chunk to %s'
              % (len(library), os.path.relpath(out, ROOT)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
