#!/usr/bin/env python3
"""Compares a window dump (xwd, 24 or 32 bits a pixel) with a PNG, pixel by pixel.

Prints "window WxH, picture WxH, N pixels differ" and exits 0 only for the same size and no difference."""
import struct
import sys

import png


def read_xwd(path):
    """(width, height, rows of RGB bytes) of a TrueColor ZPixmap dump."""
    data = open(path, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, version, pixmap_format = fields[0], fields[1], fields[2]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit(f'{path}: not a 24- or 32-bit ZPixmap window dump')
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = '<' if byte_order == 0 else '>'
    # Each channel a whole byte at a fixed place in the pixel (the usual case): taken by slices.
    places = None
    if all(m in (0xff, 0xff00, 0xff0000, 0xff000000) for m in masks):
        places = [(s // 8 if order == '<' else step - 1 - s // 8) for s in shifts]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        out = bytearray(width * 3)
        if places:
            for c in range(3):
                out[c::3] = line[places[c]::step]
            rows.append(bytes(out))
            continue
        for x in range(width):
            chunk = line[x * step:(x + 1) * step]
            v = int.from_bytes(chunk, 'little' if order == '<' else 'big')
            for c in range(3):
                out[x * 3 + c] = (v & masks[c]) >> shifts[c]
        rows.append(bytes(out))
    return width, height, rows


def main(window_path, picture_path):
    ww, wh, window = read_xwd(window_path)
    try:
        pw, ph, bpp, picture = png.read(picture_path)
    except png.PngError as e:
        raise SystemExit(str(e))
    differ = 0
    if (ww, wh) == (pw, ph):
        for y in range(wh):
            line = picture[y]
            rgb = bytearray(pw * 3)
            for c in range(3):
                rgb[c::3] = line[c::bpp]
            if rgb != window[y]:
                differ += sum(rgb[x * 3:x * 3 + 3] != window[y][x * 3:x * 3 + 3] for x in range(pw))
    print(f'window {ww}x{wh}, picture {pw}x{ph}, {differ} pixels differ')
    return 0 if (ww, wh) == (pw, ph) and differ == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
