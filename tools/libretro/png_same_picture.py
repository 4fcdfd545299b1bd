#!/usr/bin/env python3
"""Whether two PNG files show the same picture, pixel for pixel (an indexed one through its
palette, an RGB or RGBA one as it is): exit 0 if so, 1 with the first difference if not, 2 if a
file cannot be read. Plain Python (zlib), for the RetroArch test's screenshots."""
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or colour not in (2, 3, 6):
                raise ValueError("only 8-bit RGB, RGBA or indexed pictures without interlacing")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    step = {2: 3, 3: 1, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = prev[i], prev[i - step] if i >= step else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    out = []
    for line in rows:
        for x in range(width):
            px = line[x * step:(x + 1) * step]
            out.append(palette[px[0]] if colour == 3 else tuple(px[:3]))
    return width, height, out


def main():
    try:
        a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
    except (OSError, ValueError, zlib.error, struct.error) as e:
        print(f"cannot read the pictures: {e}", file=sys.stderr)
        return 2
    if a[:2] != b[:2]:
        print(f"{sys.argv[1]} is {a[0]}x{a[1]}, {sys.argv[2]} {b[0]}x{b[1]}", file=sys.stderr)
        return 1
    for i, (p, q) in enumerate(zip(a[2], b[2])):
        if p != q:
            print(f"pixel ({i % a[0]}, {i // a[0]}): {p} against {q}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
