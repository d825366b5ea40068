#!/usr/bin/env python3
"""Draws FwLoader's own pictures: the dialog background (a 400 x 300 24-bit
BMP that tiles without seams) and the window icon (PNG, 16, 32 and 48 px).

Run from this folder: python3 make_fwloader_assets.py
"""
import math
import struct
import zlib

W, H = 400, 300


def background_pixel(x, y):
    # Light blue-grey with soft waves whose periods divide the tile, so the
    # tiled pattern has no seams.
    u = 2 * math.pi * x / W
    v = 2 * math.pi * y / H
    wave = 0.5 * math.sin(u + 2 * v) + 0.3 * math.sin(2 * u - v) + 0.2 * math.cos(3 * v)
    base = (226, 234, 242)
    shade = 9 * wave
    return tuple(max(0, min(255, int(round(c + shade * k)))) for c, k in zip(base, (0.8, 0.9, 1.0)))


def write_bmp(path):
    row_size = (W * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(W):
            r, g, b = background_pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def icon_pixel(x, y, n):
    # A printer-blue rounded square holding a white upward arrow over a bar:
    # "send new firmware up to the printer".
    s = n / 32.0
    cx, cy = x / s, y / s
    r = 6.0
    inside = True
    for (ex, ey) in ((r, r), (32 - r, r), (r, 32 - r), (32 - r, 32 - r)):
        if (cx < r or cx > 32 - r) and (cy < r or cy > 32 - r):
            inside = math.hypot(cx - ex, cy - ey) <= r if abs(cx - ex) <= r and abs(cy - ey) <= r else inside
    if not (0.5 <= cx <= 31.5 and 0.5 <= cy <= 31.5) or not inside:
        return (0, 0, 0, 0)
    white = (255, 255, 255, 255)
    # Arrow head and shaft.
    if 6 <= cy <= 15 and abs(cx - 16) <= (cy - 6) * 0.9:
        return white
    if 15 <= cy <= 22 and abs(cx - 16) <= 3:
        return white
    # The bar (the printer).
    if 24 <= cy <= 27 and 7 <= cx <= 25:
        return (255, 200, 60, 255)
    t = cy / 32.0
    return (int(30 + 20 * t), int(100 - 30 * t), int(190 - 40 * t), 255)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, n):
    raw = bytearray()
    for y in range(n):
        raw += b"\0"
        for x in range(n):
            # Four samples per pixel for smooth edges.
            acc = [0, 0, 0, 0]
            for dy in (0.25, 0.75):
                for dx in (0.25, 0.75):
                    p = icon_pixel(x + dx, y + dy, n)
                    for i in range(4):
                        acc[i] += p[i] * (p[3] if i < 3 else 1)
            a = acc[3] / 4
            rgb = [int(round(acc[i] / acc[3])) if acc[3] else 0 for i in range(3)]
            raw += bytes(rgb + [int(round(a))])
    png = b"\x89PNG\r\n\x1a\n"
    png += png_chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
    png += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_bmp("fwloader_background.bmp")
    write_png("fwloader.png", 32)
    write_png("fwloader-16.png", 16)
    write_png("fwloader-48.png", 48)
