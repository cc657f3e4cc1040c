#!/usr/bin/env python3
"""Draws the program's pictures: the login background, the logo, the
application icon, the grid icons and the backgrounds of the patient windows.
Plain Python (zlib only), so it runs anywhere:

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
        path = os.path.join(HERE, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def capsule(c, ax, ay, bx, by, r, shadow=True, blur=1.0, alpha=1.0):
    """A two-coloured medicine capsule from a to b. A blur above 1 draws it
    out of focus, as in a photograph: soft edges, no seam or highlight."""
    mx, my = (ax + bx) / 2, (ay + by) / 2
    m = r + blur + 6
    box = (int(min(ax, bx) - m), int(min(ay, by) - m),
           int(max(ax, bx) + m) + 1, int(max(ay, by) + m) + 1)
    if shadow:
        c.paint(lambda x, y: sd_segment(x, y, ax + 3, ay + 4, bx + 3, by + 4, r + 1) / blur,
                (0, 0, 0), 0.12 * alpha, box)
    nx, ny = bx - ax, by - ay
    n = math.hypot(nx, ny)
    nx, ny = nx / n, ny / n
    whole = lambda x, y: sd_segment(x, y, ax, ay, bx, by, r)
    c.paint(lambda x, y: whole(x, y) / blur, DEEP, alpha, box)
    # The far half, cut straight at the middle.
    c.paint(lambda x, y: max(whole(x, y), -((x - mx) * nx + (y - my) * ny)) / blur,
            TEAL, alpha, box)
    if blur > 1.0:
        return
    # The seam and a highlight along the top.
    c.paint(lambda x, y: abs((x - mx) * nx + (y - my) * ny) - 0.8
            if sd_segment(x, y, ax, ay, bx, by, r) < 0 else 1.0, WHITE, 0.8 * alpha, box)
    ox, oy = -ny * r * 0.45, nx * r * 0.45
    c.paint(lambda x, y: sd_segment(x, y, ax + nx * r * 0.6 - ox, ay + ny * r * 0.6 - oy,
                                    bx - nx * r * 0.6 - ox, by - ny * r * 0.6 - oy, r * 0.18),
            WHITE, 0.35 * alpha, box)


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


RED = (200, 34, 30)
INK = (20, 24, 32)
AMBER = (255, 204, 24)
AMBER_LIGHT = (255, 232, 120)
BOX_RIM = (112, 134, 166)
FRAME_LINE = (122, 150, 190)


def sd_polygon(x, y, pts):
    """Signed distance to a closed polygon (exact, any winding)."""
    d = float("inf")
    inside = False
    for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
        d = min(d, sd_segment(x, y, ax, ay, bx, by, 0.0))
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return -d if inside else d


class View:
    """Shapes given in design coordinates, painted onto a canvas of another
    size: positions scale by sx and sy, distances by their mean, so one
    design gives both background sizes."""

    def __init__(self, canvas, sx=1.0, sy=1.0, ox=0.0, oy=0.0):
        self.c, self.sx, self.sy, self.ox, self.oy = canvas, sx, sy, ox, oy
        self.k = (sx + sy) / 2

    def at(self, x, y):
        """The view of a small picture whose top left corner is at (x, y)."""
        return View(self.c, self.k, self.k, self.ox + x * self.sx, self.oy + y * self.sy)

    def paint(self, sdf, colour, alpha=1.0, box=None):
        sx, sy, ox, oy, k = self.sx, self.sy, self.ox, self.oy, self.k
        col = colour
        if callable(colour):
            col = lambda x, y: colour((x - ox) / sx, (y - oy) / sy)
        if box:
            x0, y0, x1, y1 = box
            box = (math.floor(ox + x0 * sx) - 1, math.floor(oy + y0 * sy) - 1,
                   math.ceil(ox + x1 * sx) + 1, math.ceil(oy + y1 * sy) + 1)
        self.c.paint(lambda x, y: sdf((x - ox) / sx, (y - oy) / sy) * k, col, alpha, box)

    def fill(self, rows):
        """Sets every pixel, opaque, from rows(y, xs): the colours of one
        row at the design positions xs."""
        c = self.c
        xs = [(x + 0.5 - self.ox) / self.sx for x in range(c.w)]
        for y in range(c.h):
            colours = rows((y + 0.5 - self.oy) / self.sy, xs)
            c.px[y * c.w:(y + 1) * c.w] = [[r, g, b, 255] for r, g, b in colours]


# --- Letters as strokes -----------------------------------------------------
# Each glyph: ink width, polylines and dots, in cap heights with y upwards
# from the baseline.

XH = 0.64  # x-height


def arc(cx, cy, rx, ry, a0, a1, n=12):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def _bowl():
    return [(0, 0), (0, 1), (0.3, 1)] + arc(0.3, 0.75, 0.24, 0.25, 90, -90) + [(0, 0.5)]


GLYPHS = {
    "A": (0.66, [[(0, 0), (0.33, 1), (0.66, 0)], [(0.12, 0.33), (0.54, 0.33)]], []),
    "G": (0.74, [arc(0.37, 0.5, 0.37, 0.5, 40, 360, 24) + [(0.42, 0.5)]], []),
    "H": (0.62, [[(0, 0), (0, 1)], [(0.62, 0), (0.62, 1)], [(0, 0.52), (0.62, 0.52)]], []),
    "I": (0.0, [[(0, 0), (0, 1)]], []),
    "N": (0.62, [[(0, 0), (0, 1), (0.62, 0), (0.62, 1)]], []),
    "P": (0.54, [_bowl()], []),
    "R": (0.56, [_bowl(), [(0.26, 0.5), (0.56, 0)]], []),
    "V": (0.66, [[(0, 1), (0.33, 0), (0.66, 1)]], []),
    "a": (0.46, [arc(0.23, XH / 2, 0.23, XH / 2, 0, 360, 20), [(0.46, XH), (0.46, 0)]], []),
    "e": (0.46, [[(0.01, XH / 2), (0.46, XH / 2)] + arc(0.23, XH / 2, 0.23, XH / 2, 0, 315, 18)], []),
    "f": (0.32, [[(0.1, 0)] + arc(0.27, 0.8, 0.17, 0.2, 180, 60, 8), [(0, XH), (0.3, XH)]], []),
    "i": (0.0, [[(0, 0), (0, XH)]], [(0, 0.9)]),
    "l": (0.0, [[(0, 0), (0, 1)]], []),
    "m": (0.72, [[(0, 0), (0, XH)], arc(0.18, XH - 0.2, 0.18, 0.2, 180, 0, 8) + [(0.36, 0)],
                 arc(0.54, XH - 0.2, 0.18, 0.2, 180, 0, 8) + [(0.72, 0)]], []),
    "n": (0.44, [[(0, 0), (0, XH)], arc(0.22, XH - 0.22, 0.22, 0.22, 180, 0, 10) + [(0.44, 0)]], []),
    "o": (0.48, [arc(0.24, XH / 2, 0.24, XH / 2, 0, 360, 20)], []),
    "r": (0.3, [[(0, 0), (0, XH)], arc(0.26, XH - 0.26, 0.26, 0.26, 180, 75, 8)], []),
    "s": (0.4, [arc(0.2, XH * 0.75, 0.19, XH * 0.25, 25, 270, 10) +
                arc(0.2, XH * 0.25, 0.2, XH * 0.25, 90, -155, 10)], []),
    "t": (0.3, [[(0.1, 0.86)] + arc(0.26, 0.14, 0.16, 0.14, 180, 280, 6), [(0, XH), (0.3, XH)]], []),
}


def write(view, text, x, base, h, r, colour, track=None):
    """Writes text with strokes of half-width r and cap height h, the
    baseline at `base`. Returns the right edge of the ink. With view None
    only measures."""
    track = 0.14 * h if track is None else track
    right = x
    for ch in text:
        width, lines, dots = GLYPHS[ch]
        ink = x + r
        segs = [(ink + ax * h, base - ay * h, ink + bx * h, base - by * h)
                for line in lines for (ax, ay), (bx, by) in zip(line, line[1:])]
        segs = [s for s in segs if s[:2] != s[2:]]
        pts = [(ink + px * h, base - py * h) for px, py in dots]

        def sdf(px, py, segs=segs, pts=pts):
            d = min(sd_segment(px, py, *s, r) for s in segs)
            for cx, cy in pts:
                d = min(d, sd_circle(px, py, cx, cy, r * 1.2))
            return d
        if view:
            view.paint(sdf, colour, box=(x - 1, base - 1.05 * h - r - 1,
                                         x + width * h + 2 * r + 1, base + r + 1))
        right = x + width * h + 2 * r
        x = right + track
    return right


# --- Grid icons (13 x 13 design, also placed on the backgrounds) -----------

def check_box(v, ticked):
    """The grid's box for a current (ticked) or taken-out medicine."""
    box = (0, 0, 13, 13)
    v.paint(lambda x, y: sd_round_box(x, y, 1, 1, 12, 12, 2),
            lambda x, y: mix(WHITE, MIST, (y - 1) / 11), box=box)
    v.paint(lambda x, y: abs(sd_round_box(x, y, 1, 1, 12, 12, 2) + 0.5) - 0.5, BOX_RIM, box=box)
    if ticked:
        v.paint(lambda x, y: min(sd_segment(x, y, 3.6, 6.6, 5.7, 8.8, 0.95),
                                 sd_segment(x, y, 5.7, 8.8, 9.6, 3.9, 0.95)), DEEP, box=box)


def warning_triangle(v, x0, y0, x1, y1, rim=None, mark=None):
    """A yellow triangle with a red rim and a black exclamation mark, filling
    the box (x0, y0)-(x1, y1)."""
    h = y1 - y0
    rim = rim or max(1.1, h * 0.1)
    mark = mark or max(0.6, h * 0.055)
    rr = h * 0.06
    cx = (x0 + x1) / 2
    pts = [(cx, y0 + rr * 1.8), (x1 - rr * 1.2, y1 - rr), (x0 + rr * 1.2, y1 - rr)]
    tri = lambda x, y: sd_polygon(x, y, pts) - rr
    box = (x0, y0, x1, y1)
    v.paint(tri, RED, box=box)
    v.paint(lambda x, y: tri(x, y) + rim, lambda x, y: mix(AMBER_LIGHT, AMBER, (y - y0) / h), box=box)
    top, bottom = y0 + h * 0.34, y0 + h * 0.6
    v.paint(lambda x, y: min(sd_segment(x, y, cx, top, cx, bottom, mark),
                             sd_circle(x, y, cx, y0 + h * 0.74, mark * 1.15)), INK, box=box)


def icon_warning(v, w=13):
    # On the even width the mark straddles two pixel columns: drawn bolder.
    warning_triangle(v, 0, 0, w, 13, rim=1.2, mark=0.6 if w % 2 else 0.8)


def icon_letter(v, letter, colour, light=False):
    """The grid's "N" and "H"; the light cut is the image list's spare pair."""
    r = 0.55 if light else 1.0
    x0, x1 = (3.5, 9.5) if light else (4.0, 9.0)
    top, bottom = 2.0, 11.0
    if letter == "N":
        shape = lambda x, y: min(sd_segment(x, y, x0, bottom, x0, top, r),
                                 sd_segment(x, y, x0, top, x1, bottom, r),
                                 sd_segment(x, y, x1, bottom, x1, top, r))
    else:
        mid = 6.5
        shape = lambda x, y: min(sd_segment(x, y, x0, top, x0, bottom, r),
                                 sd_segment(x, y, x1, top, x1, bottom, r),
                                 sd_segment(x, y, x0, mid, x1, mid, 0.5))
    # Stems end square: clip the round caps to the letter's height.
    v.paint(lambda x, y: max(shape(x, y), top - y, y - bottom),
            colour, box=(0, 0, 13, 13))


def grid_icons():
    def one(name, draw, w):
        c = Canvas(w, 13, fill=(0, 0, 0, 0))
        draw(View(c))
        c.save(name, alpha=True)
    one("grid/ticked.png", lambda v: check_box(v, True), 13)
    one("grid/unticked.png", lambda v: check_box(v, False), 13)
    one("grid/warning.png", icon_warning, 13)
    one("grid/note_alt.png", lambda v: icon_letter(v, "N", INK, light=True), 13)
    one("grid/history_alt.png", lambda v: icon_letter(v, "H", RED, light=True), 13)
    one("grid/note.png", lambda v: icon_letter(v, "N", INK), 13)
    one("grid/history.png", lambda v: icon_letter(v, "H", RED), 13)
    one("notes/warning.png", lambda v: icon_warning(v, 12), 12)
    one("notes/note.png", lambda v: icon_letter(v.at(-1, 0), "N", INK), 12)
    one("notes/history.png", lambda v: icon_letter(v.at(-1, 0), "H", RED), 12)


def warning_pictures():
    c = Canvas(64, 56, fill=(0, 0, 0, 0))
    v = View(c)
    h, r = 10.0, 1.15
    width = write(None, "VARNING", 0, 0, h, r, RED, track=1.2)
    write(v, "VARNING", (64 - width) / 2, 12, h, r, RED, track=1.2)
    warning_triangle(v, 9, 15, 55, 55)
    c.save("warning_sign.png", alpha=True)

    c = Canvas(16, 14, fill=(0, 0, 0, 0))
    warning_triangle(View(c), 0, 0, 16, 14, rim=1.3, mark=0.7)
    c.save("warning_small.png", alpha=True)


# --- Backgrounds of the patient windows (designed at 794 x 548) ------------

W, H = 794, 548
BAND = 512  # top of the bottom band


def daylight(tint=None):
    """A soft, light photograph, as rows for View.fill: window light from the
    top left, cooler towards the right and the bottom; `tint` (a colour)
    shades it slowly towards the bottom."""
    def rows(y, xs):
        base = mix((247, 250, 253), (224, 233, 245), (y / H) ** 1.3)
        if tint:
            base = mix(base, tint, 0.3 * y / H)
        # The glow is separable: a row factor times a column factor.
        gy = 0.6 * math.exp(-(y - 30) ** 2 / (2 * 250 ** 2))
        out = []
        for x in xs:
            g = gy * math.exp(-(x - 150) ** 2 / (2 * 250 ** 2))
            k = 0.3 * max(0.0, (x - 380) / 414) ** 2
            out.append(tuple(b + (255 - b) * g + (cool - b - (255 - b) * g) * k
                             for b, cool in zip(base, (212, 226, 242))))
        return out
    return rows


def bokeh(v, spots):
    """Out-of-focus lights: soft discs with a faintly brighter rim."""
    for cx, cy, r, colour, alpha in spots:
        box = (cx - r - 4, cy - r - 4, cx + r + 4, cy + r + 4)
        soft = max(1.5, r * 0.12)
        v.paint(lambda x, y: sd_circle(x, y, cx, cy, r) / soft, colour, alpha, box)
        v.paint(lambda x, y: (abs(sd_circle(x, y, cx, cy, r - soft)) - soft * 0.6) / soft,
                WHITE, alpha * 0.6, box)


def light_shaft(v, x0, x1, slope, alpha):
    """A broad, soft beam of light falling from the top edge, fading out
    downwards."""
    n = math.hypot(1.0, slope)
    mid, half = (x0 + x1) / 2, (x1 - x0) / 2
    # Coverage is 0.5 - sdf: hand back the beam's own soft profile.
    v.paint(lambda x, y: 0.5 - math.exp(-((x - mid - slope * y) / n / half) ** 2)
            * (1 - 0.8 * y / BAND), WHITE, alpha, (0, 0, W, BAND))


def band(v):
    """The bottom band: logo and product name on the left, the rest left
    plain for the logged-in line."""
    box = (0, BAND - 1, W, H)
    v.paint(lambda x, y: BAND - y, lambda x, y: mix((246, 249, 252), MIST, (y - BAND) / 36),
            box=box)
    v.paint(lambda x, y: abs(y - BAND - 0.5) - 0.5, RULE, box=box)
    v.paint(lambda x, y: abs(y - BAND - 1.5) - 0.5, WHITE, 0.7, box=box)
    v.paint(lambda x, y: sd_round_box(x, y, 12, BAND + 7, 36, BAND + 31, 5),
            lambda x, y: mix(DEEP, SKY, (x - 12 + y - BAND - 7) / 48), box=(10, BAND, 40, H))
    v.paint(lambda x, y: sd_v(x, y, 24, BAND + 12.5, BAND + 25.5, 6, 1.6), WHITE,
            box=(10, BAND, 40, H))
    write(v, "Vistrel", 44, BAND + 25.5, 13, 1.05, DEEP)


def frame_line(v, x0, y0, x1, y1, gap):
    """A thin engraved frame: a blue line with a white one beside it, open
    on the top side between gap[0] and gap[1]."""
    for d, colour, alpha in ((0.5, FRAME_LINE, 0.9), (1.5, WHITE, 0.9)):
        ax, ay, bx, by = x0 + d, y0 + d, x1 - 2 + d, y1 - 2 + d
        sides = [(ax, ay, gap[0], ay), (gap[1], ay, bx, ay), (bx, ay, bx, by),
                 (bx, by, ax, by), (ax, by, ax, ay)]
        for sx0, sy0, sx1, sy1 in sides:
            v.paint(lambda x, y: sd_segment(x, y, sx0, sy0, sx1, sy1, 0.5), colour, alpha,
                    (min(sx0, sx1) - 2, min(sy0, sy1) - 2, max(sx0, sx1) + 2, max(sy0, sy1) + 2))


TITLE_H, TITLE_X = 10, 20  # the frame's title: cap height and left edge


def patient_background(name, w, h):
    c = Canvas(w, h)
    v = View(c, w / W, h / H)
    v.fill(daylight())
    light_shaft(v, 470, 560, -0.35, 0.18)
    bokeh(v, [(700, 470, 34, WHITE, 0.35), (610, 488, 18, SKY, 0.10),
              (250, 478, 22, WHITE, 0.4), (120, 30, 60, WHITE, 0.25),
              (760, 60, 44, SKY, 0.08), (420, 300, 90, WHITE, 0.12)])
    # The frame around the upper part, its title set into the top line.
    right = write(None, "Patientinformation", TITLE_X, 0, TITLE_H, 0.62, DEEP)
    frame_line(v, 10, 10, 784, 440, (TITLE_X - 5, right + 5))
    write(v, "Patientinformation", TITLE_X, 10.5 + TITLE_H / 2, TITLE_H, 0.62, DEEP)
    # The legend's icons; the window writes their meaning beside them.
    icon_letter(v.at(14, 452), "N", INK)
    icon_letter(v.at(14, 472), "H", RED)
    icon_warning(v.at(14, 492))
    band(v)
    c.save(name)


def search_background():
    c = Canvas(W, H)
    v = View(c)
    v.fill(daylight())
    light_shaft(v, 520, 640, -0.3, 0.22)
    # Out of focus on the right: capsules on the table, lights behind them.
    bokeh(v, [(640, 90, 70, WHITE, 0.4), (735, 200, 40, SKY, 0.12), (560, 230, 26, WHITE, 0.45),
              (470, 420, 50, WHITE, 0.3), (90, 440, 30, SKY, 0.08), (700, 330, 22, TEAL, 0.08)])
    capsule(c, 560, 420, 680, 350, 24, blur=6.0, alpha=0.28)
    capsule(c, 690, 450, 760, 470, 16, blur=9.0, alpha=0.2)
    band(v)
    c.save("search_bg.png")


def notes_background():
    c = Canvas(W, H)
    v = View(c)
    v.fill(daylight((236, 244, 246)))
    light_shaft(v, 300, 420, -0.4, 0.16)
    bokeh(v, [(90, 70, 50, WHITE, 0.3), (720, 110, 60, SKY, 0.08), (545, 462, 30, WHITE, 0.4),
              (330, 480, 20, TEAL, 0.07), (520, 250, 100, WHITE, 0.1)])
    capsule(c, 650, 470, 740, 440, 15, blur=8.0, alpha=0.18)
    band(v)
    c.save("notes_bg.png")


if __name__ == "__main__":
    login_background()
    logo()
    icon()
    grid_icons()
    warning_pictures()
    patient_background("patient_bg_small.png", W, H)
    patient_background("patient_bg_large.png", 990, 690)
    search_background()
    notes_background()
