"""Small helpers for composing text pixel-art frames.

Art is drawn as fill; outline() adds the one-pixel black edge around the
union of the outlined fills, so every pose keeps a clean silhouette.

Art characters:
  .        transparent      x  erase (in an overlay)
  0 1 2    fill shades that grow an outline
  3        black that grows no outline
  a b c    shades 0 1 2 that grow no outline (thin details, tips)
  e        black detail (eyes), no outline
  W        white (tinted sprites), no outline
"""

OUTLINED = set('012')
FINAL = {'a': '0', 'b': '1', 'c': '2', 'e': '3'}


def grid(text, w=16, h=16):
    """Parse art rows (spaces ignored), padded with transparency to w x h."""
    rows = [r.strip().replace(' ', '') for r in text.strip('\n').split('\n')]
    for r in rows:
        if len(r) > w:
            raise ValueError(f'art row wider than {w}: {r!r}')
    if len(rows) > h:
        raise ValueError(f'art taller than {h} rows')
    rows = [r.ljust(w, '.') for r in rows]
    return rows + ['.' * w] * (h - len(rows))


def blank(w=16, h=16):
    return ['.' * w for _ in range(h)]


def over(base, top, dx=0, dy=0):
    """Paste top onto base at (dx, dy); '.' keeps base, 'x' erases."""
    out = [list(r) for r in base]
    for y, row in enumerate(top):
        for x, ch in enumerate(row):
            if ch == '.':
                continue
            X, Y = x + dx, y + dy
            if 0 <= X < len(out[0]) and 0 <= Y < len(out):
                out[Y][X] = '.' if ch == 'x' else ch
    return [''.join(r) for r in out]


def shift(rows, dx=0, dy=0):
    return over(blank(len(rows[0]), len(rows)), rows, dx, dy)


def outline(rows, ch='3'):
    h, w = len(rows), len(rows[0])
    out = [list(r) for r in rows]
    for y in range(h):
        for x in range(w):
            if rows[y][x] != '.':
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                X, Y = x + dx, y + dy
                if 0 <= X < w and 0 <= Y < h and rows[Y][X] in OUTLINED:
                    out[y][x] = ch
                    break
    return [''.join(r) for r in out]


def final(rows):
    return [''.join(FINAL.get(c, c) for c in r) for r in rows]


def vflip(rows):
    return list(reversed(rows))


def hflip(rows):
    return [r[::-1] for r in rows]


def rot_cw(rows):
    """Quarter turn clockwise (the top edge becomes the right edge)."""
    h = len(rows)
    return [''.join(rows[h - 1 - x][y] for x in range(h)) for y in range(len(rows[0]))]


def silhouette(rows):
    return [''.join('.' if c == '.' else 'W' for c in r) for r in rows]


def recolour(rows, mapping):
    return [''.join(mapping.get(c, c) for c in r) for r in rows]


def check(rows):
    w = len(rows[0])
    for r in rows:
        if len(r) != w or any(c not in '.0123W' for c in r):
            raise ValueError(f'bad finished row {r!r}')
    return rows


def write_sheet(path, header, sprites):
    """sprites: (name, rows, pivot or None); rows are finished via final()."""
    names = set()
    lines = [f'# {line}' if line else '#' for line in header.strip('\n').split('\n')]
    lines.append('')
    for name, rows, pivot in sprites:
        if name in names:
            raise ValueError(f'duplicate sprite {name}')
        names.add(name)
        rows = check(final(rows))
        head = f'sprite {name} {len(rows[0])} {len(rows)}'
        if pivot is not None:
            head += f' {pivot[0]} {pivot[1]}'
        lines.append(head)
        lines.extend(rows)
        lines.append('')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


class Canvas:
    """A mutable drawing surface for the larger props."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [['.'] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                    self.set(x, y, c)

    def paste(self, rows, dx=0, dy=0):
        self.px = [list(r) for r in over(self.rows(), rows, dx, dy)]

    def layer(self, other):
        """Put another canvas on top with its own outline."""
        self.paste(outline(other.rows()))

    def rows(self):
        return [''.join(r) for r in self.px]
