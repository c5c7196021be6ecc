"""Reads an 8-bit RGB or RGBA PNG into rows of pixel bytes: enough for the game's screenshots and icons."""
import struct
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'


class PngError(Exception):
    pass


def _unfilter(raw, w, h, bpp):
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


def read(path):
    """(width, height, bytes per pixel, rows) of the PNG at path; raises PngError for anything else."""
    return decode(open(path, 'rb').read(), path)


def decode(data, path='the picture'):
    """read() for a PNG already in memory (a browser's screenshot); path only names it in errors."""
    if data[:8] != SIGNATURE:
        raise PngError(f'{path}: not a PNG')
    pos, idat, w, h, bpp = 8, b'', 0, 0, 0
    while pos + 8 <= len(data):
        n, tag = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if tag == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise PngError(f'{path}: depth {depth} colour type {ctype}, want 8-bit RGB or RGBA')
            bpp = 3 if ctype == 2 else 4
        elif tag == b'IDAT':
            idat += body
        pos += 12 + n
    if not bpp:
        raise PngError(f'{path}: no header')
    return w, h, bpp, _unfilter(zlib.decompress(idat), w, h, bpp)
