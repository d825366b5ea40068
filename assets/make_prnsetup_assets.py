#!/usr/bin/env python3
"""Draws PrnSetup's own icons (PNG with alpha): the window icon (a card
printer with a gear, 16 and 32 px) and the three small buttons' icons:
refresh (a circular arrow), confirm (a tick) and abandon (a cross), 16 px.

Run from this folder: python3 make_prnsetup_assets.py
"""
import math
import struct
import zlib


def write_png(path, size, pixel):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw += bytes(pixel(x + 0.5, y + 0.5, size))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def cover(d, width=0.8):
    """Coverage of a point at signed distance d from an edge (inside < 0)."""
    return max(0.0, min(1.0, 0.5 - d / width))


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def blend(layers):
    r = g = b = a = 0.0
    for (cr, cg, cb), alpha in layers:
        r = cr * alpha + r * (1 - alpha)
        g = cg * alpha + g * (1 - alpha)
        b = cb * alpha + b * (1 - alpha)
        a = alpha + a * (1 - alpha)
    if a == 0:
        return (0, 0, 0, 0)
    return (int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5), int(a * 255 + 0.5))


def box(x, y, x0, y0, x1, y1, s):
    d = max(x0 * s - x, x - x1 * s, y0 * s - y, y - y1 * s)
    return cover(d)


def app_icon(x, y, s):
    # A printer body, a card leaving it and a small gear in the corner.
    layers = [((70, 90, 120), box(x, y, 0.08, 0.35, 0.92, 0.78, s)),
              ((230, 236, 244), box(x, y, 0.16, 0.45, 0.84, 0.56, s)),
              ((250, 250, 250), box(x, y, 0.25, 0.12, 0.75, 0.40, s)),
              ((40, 120, 200), box(x, y, 0.30, 0.18, 0.70, 0.26, s))]
    cx, cy = 0.74 * s, 0.74 * s
    r = math.hypot(x - cx, y - cy)
    ang = math.atan2(y - cy, x - cx)
    teeth = 0.22 * s + 0.04 * s * (1 if math.cos(8 * ang) > 0 else 0)
    ring = cover(r - teeth) * (1 - cover(r - 0.09 * s))
    layers.append(((240, 170, 40), ring))
    return blend(layers)


def refresh_icon(x, y, s):
    cx, cy = s / 2, s / 2
    r = math.hypot(x - cx, y - cy)
    ang = math.degrees(math.atan2(y - cy, x - cx)) % 360
    arc = cover(abs(r - 0.33 * s) - 0.09 * s) if not (300 < ang < 360) else 0.0
    # Arrow head at the open end of the arc.
    hx, hy = cx + 0.33 * s, cy - 0.05 * s
    head = cover(max(seg_dist(x, y, hx - 0.2 * s, hy, hx + 0.2 * s, hy) - 0.02 * s,
                     (y - hy) - 0.01 * s, abs(x - hx) + (hy - y) - 0.2 * s))
    return blend([((30, 120, 60), max(arc, head))])


def confirm_icon(x, y, s):
    d = min(seg_dist(x, y, 0.18 * s, 0.52 * s, 0.42 * s, 0.76 * s),
            seg_dist(x, y, 0.42 * s, 0.76 * s, 0.84 * s, 0.24 * s))
    return blend([((20, 140, 40), cover(d - 0.09 * s))])


def abandon_icon(x, y, s):
    d = min(seg_dist(x, y, 0.22 * s, 0.22 * s, 0.78 * s, 0.78 * s),
            seg_dist(x, y, 0.78 * s, 0.22 * s, 0.22 * s, 0.78 * s))
    return blend([((200, 40, 30), cover(d - 0.09 * s))])


if __name__ == "__main__":
    write_png("prnsetup.png", 32, app_icon)
    write_png("prnsetup-16.png", 16, app_icon)
    write_png("refresh.png", 16, refresh_icon)
    write_png("chars-confirm.png", 16, confirm_icon)
    write_png("chars-abandon.png", 16, abandon_icon)
