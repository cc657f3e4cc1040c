#!/usr/bin/env python3
"""Draws the program's pictures: the login background, the logo and the
application icon. Plain Python (zlib only), so it runs anywhere:

    python3 resources/draw_pictures.py

Shapes are signed distance fields, so edges come out smooth without
supersampling."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

DEEP = (31, 86, 156)
SKY = (96, 165, 222)
TEAL = (56, 178, 160)
MIST = (238, 243, 249)
RULE = (201, 214, 230)
WHITE = (255, 255, 255)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def cover(d):
    """Coverage of a pixel whose centre lies at signed distance d."""
    return max(0.0, min(1.0, 0.5 - d))


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_round_box(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_segment(x, y, ax, ay, bx, by, r):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    h = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * h, py - dy * h) - r


def sd_v(x, y, cx, top, bottom, half_width, stroke):
    """A 'V' as two strokes meeting at the bottom."""
    left = sd_segment(x, y, cx - half_width, top, cx, bottom, stroke)
    right = sd_segment(x, y, cx + half_width, top, cx, bottom, stroke)
    return min(left, right)


class Canvas:
    def __init__(self, w, h, fill=(255, 255, 255, 255)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def paint(self, sdf, colour, alpha=1.0, box=None):
        """Blends `colour` (a tuple or a function of x, y) where sdf < 0."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                fx, fy = x + 0.5, y + 0.5
                a = cover(sdf(fx, fy)) * alpha
                if a <= 0.0:
                    continue
                c = colour(fx, fy) if callable(colour) else colour
                p = self.px[y * self.w + x]
                da = p[3] / 255.0
                oa = a + da * (1 - a)
                for i in range(3):
                    p[i] = (c[i] * a + p[i] * da * (1 - a)) / oa if oa else 0
                p[3] = oa * 255

    def save(self, name, alpha=False):
        rows = []
        for y in range(self.h):
            row = bytearray([0])
            for x in range(self.w):
                p = self.px[y * self.w + x]
                row += bytes(int(round(v)) for v in (p if alpha else p[:3]))
            rows.append(bytes(row))
        raw = b"".join(rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
               chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)


def capsule(c, ax, ay, bx, by, r, shadow=True):
    """A two-coloured medicine capsule from a to b."""
    mx, my = (ax + bx) / 2, (ay + by) / 2
    if shadow:
        c.paint(lambda x, y: sd_segment(x, y, ax + 3, ay + 4, bx + 3, by + 4, r + 1),
                (0, 0, 0), 0.12)
    nx, ny = bx - ax, by - ay
    n = math.hypot(nx, ny)
    nx, ny = nx / n, ny / n
    whole = lambda x, y: sd_segment(x, y, ax, ay, bx, by, r)
    c.paint(whole, DEEP)
    # The far half, cut straight at the middle.
    c.paint(lambda x, y: max(whole(x, y), -((x - mx) * nx + (y - my) * ny)), TEAL)
    # The seam and a highlight along the top.
    c.paint(lambda x, y: abs((x - mx) * nx + (y - my) * ny) - 0.8
            if sd_segment(x, y, ax, ay, bx, by, r) < 0 else 1.0, WHITE, 0.8)
    ox, oy = -ny * r * 0.45, nx * r * 0.45
    c.paint(lambda x, y: sd_segment(x, y, ax + nx * r * 0.6 - ox, ay + ny * r * 0.6 - oy,
                                    bx - nx * r * 0.6 - ox, by - ny * r * 0.6 - oy, r * 0.18),
            WHITE, 0.35)


def login_background():
    w, h = 435, 326
    c = Canvas(w, h)
    # Header band with a gentle wave along its lower edge.
    def header(x, y):
        edge = 62 + 7 * math.sin(x / w * math.pi * 1.6 + 0.4)
        return y - edge
    c.paint(header, lambda x, y: mix(DEEP, SKY, x / w))
    c.paint(lambda x, y: abs(y - (70 + 7 * math.sin(x / w * math.pi * 1.6 + 0.4))) - 1.2,
            SKY, 0.5)
    # The mark in the header.
    c.paint(lambda x, y: sd_v(x, y, 42, 18, 46, 14, 3.2), WHITE, box=(20, 10, 64, 54))
    c.paint(lambda x, y: sd_segment(x, y, 70, 26, 130, 26, 2.4), WHITE, 0.9)
    c.paint(lambda x, y: sd_segment(x, y, 70, 38, 110, 38, 2.4), WHITE, 0.6)
    # A soft panel on the left with a capsule.
    c.paint(lambda x, y: sd_round_box(x, y, 24, 92, 196, 232, 14),
            lambda x, y: mix(MIST, (225, 236, 248), (y - 92) / 140))
    capsule(c, 62, 196, 158, 124, 19)
    c.paint(lambda x, y: sd_circle(x, y, 66, 126, 9), TEAL, 0.25)
    c.paint(lambda x, y: sd_circle(x, y, 160, 202, 6), DEEP, 0.2)
    # Footer behind the contact lines.
    c.paint(lambda x, y: 248 - y, MIST)
    c.paint(lambda x, y: abs(y - 248) - 0.6, RULE)
    c.save("login_background.png")


def logo():
    c = Canvas(80, 40)
    c.paint(lambda x, y: sd_round_box(x, y, 2, 2, 38, 38, 7),
            lambda x, y: mix(DEEP, SKY, (x + y) / 76))
    c.paint(lambda x, y: sd_v(x, y, 20, 10, 29, 9, 2.4), WHITE)
    capsule(c, 47, 27, 73, 13, 6.5, shadow=False)
    c.save("logo.png")


def icon():
    c = Canvas(64, 64, fill=(0, 0, 0, 0))
    c.paint(lambda x, y: sd_circle(x, y, 32, 32, 30),
            lambda x, y: mix(DEEP, SKY, (x + y) / 128))
    c.paint(lambda x, y: abs(sd_circle(x, y, 32, 32, 27.5)) - 0.8, WHITE, 0.35)
    c.paint(lambda x, y: sd_v(x, y, 32, 17, 45, 13, 4.2), WHITE)
    c.save("vistrel.png", alpha=True)


if __name__ == "__main__":
    login_background()
    logo()
    icon()
