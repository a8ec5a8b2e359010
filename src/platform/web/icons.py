#!/usr/bin/env python3
"""The page's icons from the desktop icon (an 8-bit RGBA PNG): icon-192.png and icon-512.png
for the web app manifest, favicon.ico (one 32x32 PNG inside, as every current browser reads it).
Usage: icons.py SOURCE_256.png SOURCE_32.png OUT_DIR"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour != 6 or interlace:
        sys.exit(f"{path}: wanted 8-bit RGBA without interlace")
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def png_bytes(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(width, height, rows, size):
    """Bilinear, on colours weighted by their alpha, so that no dark fringe grows at the edge."""
    out = []
    for y in range(size):
        sy = min(max((y + 0.5) * height / size - 0.5, 0), height - 1)
        y0 = int(sy)
        y1, fy = min(y0 + 1, height - 1), sy - int(sy)
        line = bytearray(size * 4)
        for x in range(size):
            sx = min(max((x + 0.5) * width / size - 0.5, 0), width - 1)
            x0 = int(sx)
            x1, fx = min(x0 + 1, width - 1), sx - int(sx)
            acc, alpha = [0.0, 0.0, 0.0], 0.0
            for (px, py, w) in ((x0, y0, (1 - fx) * (1 - fy)), (x1, y0, fx * (1 - fy)),
                                (x0, y1, (1 - fx) * fy), (x1, y1, fx * fy)):
                p = rows[py][px * 4 : px * 4 + 4]
                a = p[3] * w
                alpha += a
                for k in range(3):
                    acc[k] += p[k] * a
            for k in range(3):
                line[x * 4 + k] = round(acc[k] / alpha) if alpha else 0
            line[x * 4 + 3] = round(alpha)
        out.append(line)
    return out


def main():
    big, small, out = sys.argv[1:4]
    w, h, rows = read_png(big)
    for size in (192, 512):
        open(f"{out}/icon-{size}.png", "wb").write(png_bytes(size, size, scaled(w, h, rows, size)))
    png = open(small, "rb").read()
    sw, sh, _ = read_png(small)
    entry = struct.pack("<BBBBHHII", sw % 256, sh % 256, 0, 0, 1, 32, len(png), 6 + 16)
    open(f"{out}/favicon.ico", "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + png)


main()
