#!/usr/bin/python3
"""Builds the page into a folder of static files: the rules compiled to
WebAssembly, the tile strip and icons from the project's images, the font
subset with its licence, and the service worker's list of files."""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WEB = ROOT / "web"
FONT = Path("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf")
FONT_LICENCE = Path("/usr/share/doc/fonts-ipafont-gothic/copyright")
TILES = ["BitmapZ", "BitmapU1", "BitmapM", "BitmapU2", "BitmapsZ", "BitmapsU1", "BitmapsM", "BitmapsU2"]
EXPORTS = ["zumu_seed", "zumu_start", "zumu_laid", "zumu_start_laid", "zumu_quit", "zumu_point",
           "zumu_release", "zumu_tap", "zumu_focus", "zumu_key", "zumu_select", "zumu_board", "zumu_marked",
           "zumu_link_count", "zumu_kind_count", "zumu_score", "zumu_end_state", "zumu_playing", "zumu_cursor",
           "zumu_cursor_name", "zumu_announcement"]
COPIED = ["index.html", "style.css", "main.js", "score_text.js", "record.js", "manifest.webmanifest"]


def read_xpm(path):
    """Pixels of a one-character-per-pixel XPM as rows of (r, g, b)."""
    strings = re.findall(r'"([^"]*)"', path.read_text())
    width, height, ncolors, cpp = map(int, strings[0].split()[:4])
    assert cpp == 1, path
    colours = {}
    for line in strings[1:1 + ncolors]:
        value = line[1:].split()[-1]
        colours[line[0]] = (255, 255, 255) if value.lower() == "white" else tuple(
            int(value[i:i + 2], 16) for i in (1, 3, 5))
    rows = strings[1 + ncolors:1 + ncolors + height]
    return [[colours[ch] for ch in row[:width]] for row in rows]


def write_png(path, rows):
    """An RGB PNG of rows of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(rows, factor):
    """Pixel by pixel: every pixel becomes a factor x factor block."""
    return [[px for px in row for _ in range(factor)] for row in rows for _ in range(factor)]


def build_rules(out):
    env = dict(os.environ)
    # Debian's emcc needs Debian's JavaScript modules, whatever node is first on the PATH.
    env["NODE_PATH"] = "/usr/share/nodejs" + (":" + env["NODE_PATH"] if env.get("NODE_PATH") else "")
    subprocess.run(
        ["emcc", "-std=c++20", "-Oz", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-fno-exceptions",
         f"-I{ROOT}", str(WEB / "zumu_c.cpp"), str(ROOT / "rules" / "board.cpp"),
         str(ROOT / "rules" / "game.cpp"), str(ROOT / "rules" / "announce.cpp"),
         "-sSTANDALONE_WASM=1", "--no-entry",
         "-sEXPORTED_FUNCTIONS=" + ",".join("_" + name for name in EXPORTS),
         "-o", str(out / "zumu.wasm")],
        check=True, env=env)


def build_images(out):
    white = [[(255, 255, 255)] * 33 for _ in range(33)]
    tiles = [white] + [read_xpm(ROOT / "resources" / "tiles" / f"{name}.xpm") for name in TILES]
    write_png(out / "tiles.png", [sum((tile[y] for tile in tiles), []) for y in range(33)])
    icon = read_xpm(ROOT / "resources" / "icon" / "MAINICON.xpm")
    for size in (32, 192, 512):
        write_png(out / f"icon-{size}.png", scaled(icon, size // 32))


def build_font(out):
    """The design font's stand-in, cut down to the glyphs of the page's texts.
    A font made from IPAPGothic may not carry its name, so it is renamed."""
    from fontTools import subset
    from fontTools.ttLib import TTFont
    text = "".join(chr(c) for c in range(0x20, 0x7F))
    for name in COPIED:
        if name.endswith((".html", ".js", ".css")):
            # What only a screen reader gets is never drawn.
            text += re.sub(r'aria-label="[^"]*"', "", (WEB / name).read_text())
    glyphs = "".join(sorted(set(ch for ch in text if ord(ch) >= 0x20)))
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.hinting = False
    font = TTFont(FONT)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=glyphs)
    subsetter.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 3, 4, 6):
            record.string = "ZumuGothic" if record.nameID != 6 else "ZumuGothic-Regular"
    font.flavor = "woff2"
    font.save(out / "zumu-gothic.woff2")
    (out / "zumu-gothic-LICENSE.txt").write_text(
        "zumu-gothic.woff2 is a subset of IPAPGothic (ipagp.ttf, Debian package\n"
        "fonts-ipafont-gothic) holding only the glyphs of this game's texts, renamed as\n"
        "the licence below asks of a derived font. It is made by web/build.py with\n"
        "fontTools' subsetter; to use the whole font instead, put ipagp.ttf in its place\n"
        "(and change the url in style.css).\n\n" + FONT_LICENCE.read_text())


def without_comments(name, text):
    """What a player's browser needs of a script or the style sheet: the
    source without its comment lines (a fifth of the first visit's bytes)."""
    if name.endswith(".js"):
        return "".join(line for line in text.splitlines(True) if not line.lstrip().startswith("//"))
    if name.endswith(".css"):
        return re.sub(r"[ \t]*/\*.*?\*/[ \t]*\n?", "", text, flags=re.S)
    return text


def main():
    out = Path(sys.argv[1]).resolve()
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    build_rules(out)
    build_images(out)
    build_font(out)
    for name in COPIED:
        (out / name).write_text(without_comments(name, (WEB / name).read_text()))
    files = sorted(p.name for p in out.iterdir() if p.is_file())
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0" + (out / name).read_bytes())
    worker = (WEB / "sw.js").read_text()
    worker = worker.replace("@BUILD@", "zumu-" + digest.hexdigest()[:16])
    worker = worker.replace("@FILES@", json.dumps(["./"] + [f for f in files if f != "zumu-gothic-LICENSE.txt"]))
    (out / "sw.js").write_text(worker)


if __name__ == "__main__":
    main()
