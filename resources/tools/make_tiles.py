#!/usr/bin/env python3
# Regenerates the tile XPMs (resources/tiles/*.xpm) and the program icon XPM (resources/icon/MAINICON.xpm).
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TILES = os.path.join(HERE, "..", "tiles")
ICON = os.path.join(HERE, "..", "icon")

SIZE = 33          # tile edge in pixels
LO, HI = 3, 29     # glyph box (inclusive) inside the tile
BOX = HI - LO + 1  # 27


def blank(w, h):
    return [[False] * w for _ in range(h)]


def glyph_z():
    """Z: 5-row bars top and bottom joined by a 1-px-per-row staircase, 9 px run."""
    w = 25
    run = 9
    bar = 5
    g = blank(w, BOX)
    for y in range(BOX):
        if y < bar or y >= BOX - bar:
            g[y] = [True] * w
            continue
        i = y - bar                  # 0 .. BOX - 2*bar - 1
        right = (w - 1) - i          # run slides one pixel left per row
        for x in range(right - run + 1, right + 1):
            g[y][x] = True
    return g


def glyph_u_round():
    """Green U: 6-px uprights ending in a half-round bowl, a horseshoe."""
    w = 25
    t = 6
    R = w / 2                  # outer radius: the bowl is a full half circle
    cx, cy = w / 2, BOX - R    # centre of the bowl
    g = blank(w, BOX)
    for y in range(BOX):
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            if py <= cy:
                g[y][x] = not (t <= px <= w - t)
            else:
                g[y][x] = R - t <= math.hypot(px - cx, py - cy) <= R
    return g


def glyph_u_square():
    """Orange U: square bowl, slab spurs across the top of the uprights. Many
    players see green and orange as one yellow, so the two U differ in shape."""
    w = BOX
    t = 6      # stroke
    inset = 2  # the uprights stand this far in, so the spurs stick out both ways
    spur = 4   # rows of the spurs
    g = blank(w, BOX)
    for y in range(BOX):
        for x in range(w):
            upright = inset <= x < inset + t or w - inset - t <= x < w - inset
            bowl = y >= BOX - t and inset <= x < w - inset
            spurs = y < spur and (x < 2 * inset + t or x >= w - 2 * inset - t)
            g[y][x] = upright or bowl or spurs
    return g


def glyph_m():
    """M: 6-px uprights with two thick 1-px-per-row diagonals meeting in a V."""
    w = BOX
    g = blank(w, BOX)
    t = 6      # upright width
    run = 7    # horizontal run of each diagonal
    for y in range(BOX):
        for x in range(w):
            if x < t or x >= w - t:
                g[y][x] = True
                continue
            left = y <= x <= y + run - 1                        # from top-left
            right = (w - 1 - y) - run + 1 <= x <= (w - 1 - y)   # from top-right
            below_v = y <= x <= (w - 1 - y)                     # inside the V
            if (left or right) and below_v:
                g[y][x] = True
    return g


def place(glyph):
    """Centre a glyph inside the 3..29 box of a 33x33 tile."""
    h, w = len(glyph), len(glyph[0])
    assert h <= BOX and w <= BOX
    ox = LO + (BOX - w) // 2
    oy = LO + (BOX - h) // 2
    t = blank(SIZE, SIZE)
    for y in range(h):
        for x in range(w):
            t[oy + y][ox + x] = glyph[y][x]
    return t


def write_xpm(path, name, rows, palette):
    """rows: list of strings, palette: list of (char, '#RRGGBB')."""
    h, w = len(rows), len(rows[0])
    out = ["/* XPM */", "static const char *%s[] = {" % name,
           "/* columns rows colors chars-per-pixel */",
           '"%d %d %d 1 ",' % (w, h, len(palette))]
    for ch, col in palette:
        out.append('"%s c %s",' % (ch, col))
    out.append("/* pixels */")
    for i, r in enumerate(rows):
        out.append('"%s"%s' % (r, "," if i < h - 1 else ""))
    out.append("};")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_tile(fname, glyph, fg, bg):
    t = place(glyph)
    rows = ["".join("X" if p else "." for p in r) for r in t]
    name = os.path.splitext(fname)[0] + "_xpm"
    write_xpm(os.path.join(TILES, fname), name, rows, [(".", bg), ("X", fg)])


# ---- icon: 3x3 grid of 9x9 letters on white, 2 px gaps ----
ICON_Z = [
    "#########",
    "#########",
    ".....###.",
    "....###..",
    "...###...",
    "..###....",
    ".###.....",
    "#########",
    "#########",
]
ICON_U = [
    "###...###",
    "###...###",
    "###...###",
    "###...###",
    "###...###",
    "###...###",
    "####.####",
    ".#######.",
    "..#####..",
]
# The yellow U stands for the orange kind and takes its square shape.
ICON_U2 = [
    "###...###",
    "###...###",
    ".##...##.",
    ".##...##.",
    ".##...##.",
    ".##...##.",
    ".##...##.",
    ".#######.",
    ".#######.",
]
ICON_M = [
    "##.....##",
    "###...###",
    "####.####",
    "##.###.##",
    "##..#..##",
    "##.....##",
    "##.....##",
    "##.....##",
    "##.....##",
]
ICON_POS = (1, 12, 23)   # top-left offsets of the three columns / rows


def write_icon():
    blue, green, mag, yel = "B", "G", "M", "Y"
    layout = [
        [(ICON_Z, blue), (ICON_U, green), (ICON_M, mag)],
        [(ICON_Z, blue), (ICON_M, mag), (ICON_U2, yel)],
        [(ICON_U2, yel), (ICON_U, green), (ICON_Z, blue)],
    ]
    grid = [["."] * 32 for _ in range(32)]
    for ry, row in enumerate(layout):
        for cx, (gl, ch) in enumerate(row):
            ox, oy = ICON_POS[cx], ICON_POS[ry]
            for y, line in enumerate(gl):
                for x, c in enumerate(line):
                    if c == "#":
                        grid[oy + y][ox + x] = ch
    rows = ["".join(r) for r in grid]
    write_xpm(os.path.join(ICON, "MAINICON.xpm"), "MAINICON_xpm", rows,
              [(".", "#FFFFFF"), ("B", "#0000FF"), ("G", "#00FF00"),
               ("M", "#FF00FF"), ("Y", "#FFFF00")])


def main():
    os.makedirs(TILES, exist_ok=True)
    os.makedirs(ICON, exist_ok=True)
    z, m = glyph_z(), glyph_m()
    u1, u2 = glyph_u_round(), glyph_u_square()
    white = "#FFFFFF"
    tiles = [
        ("BitmapZ.xpm", z, "#0000FF", white),
        ("BitmapU1.xpm", u1, "#00FF00", white),
        ("BitmapM.xpm", m, "#FF00FF", white),
        ("BitmapU2.xpm", u2, "#E0A000", white),
        ("BitmapsZ.xpm", z, "#0000FF", "#A6CAF0"),
        ("BitmapsU1.xpm", u1, "#00FF00", "#C0E080"),
        ("BitmapsM.xpm", m, "#FF00FF", "#E0A0C0"),
        ("BitmapsU2.xpm", u2, "#E0A000", "#E0E080"),
    ]
    for fname, g, fg, bg in tiles:
        write_tile(fname, g, fg, bg)
    write_icon()


if __name__ == "__main__":
    main()
