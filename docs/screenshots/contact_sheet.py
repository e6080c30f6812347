#!/usr/bin/env python3
"""Lays 40 frames (PNG, all one size) out as a contact sheet of 8 x 5 cells at
half their size, in reading order, with the standard library only.

    contact_sheet.py OUT.png FRAME.png...
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    pos, width, height, colour, idat = 8, 0, 0, 0, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, _, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
    bpp = 4 if colour == 6 else 3
    stride, raw = width * bpp, zlib.decompress(idat)
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, bpp, rows


def main():
    out, frames = sys.argv[1], sys.argv[2:]
    cols = 8
    width, height, _, _ = read_png(frames[0])
    cw, ch = width // 2, height // 2
    sheet_w, sheet_h = cols * cw, ((len(frames) + cols - 1) // cols) * ch
    sheet = [bytearray(sheet_w * 3) for _ in range(sheet_h)]
    for n, frame in enumerate(frames):
        _, _, bpp, rows = read_png(frame)
        ox, oy = (n % cols) * cw, (n // cols) * ch
        for y in range(ch):
            r0, r1, line = rows[2 * y], rows[2 * y + 1], sheet[oy + y]
            for x in range(cw):
                i, j = 2 * x * bpp, (2 * x + 1) * bpp
                for k in range(3):
                    line[(ox + x) * 3 + k] = (r0[i + k] + r0[j + k] + r1[i + k] + r1[j + k]) // 4
            line[ox * 3:ox * 3 + 3] = b'\0\0\0'  # a dark line between cells

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    raw = b''.join(b'\0' + bytes(line) for line in sheet)
    with open(out, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', sheet_w, sheet_h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    main()
