#!/usr/bin/env python3
"""Checks that a PNG is SIZE x SIZE, 8-bit RGBA, and holds only the four shades or full transparency.

Prints the shades it found; exits 1 with the first stray pixel otherwise."""
import struct
import sys
import zlib

SHADES = {(196, 207, 161), (139, 149, 109), (77, 83, 59), (31, 31, 31)}


def unfilter(raw, w, h, bpp):
    stride, rows, prev = w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows


def main(path, size):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('not a PNG')
    pos, idat = 8, b''
    while pos < len(data):
        n, tag = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if tag == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif tag == b'IDAT':
            idat += body
        pos += 12 + n
    if (w, h) != (size, size):
        sys.exit(f'{w}x{h}, want {size}x{size}')
    if depth != 8 or ctype != 6:
        sys.exit(f'depth {depth} colour type {ctype}, want 8-bit RGBA')
    found = set()
    for y, line in enumerate(unfilter(zlib.decompress(idat), w, h, 4)):
        for x in range(w):
            r, g, b, a = line[x * 4:x * 4 + 4]
            if a == 0:
                continue
            if a != 255 or (r, g, b) not in SHADES:
                sys.exit(f'pixel ({x}, {y}) is {(r, g, b, a)}, not one of the four shades')
            found.add((r, g, b))
    if len(found) < 3:
        sys.exit(f'only {len(found)} shades: not a drawing')
    print(f'{size}x{size}, {len(found)} shades')


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]))
