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
import tempfile
import zlib
from html import escape
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WEB = ROOT / "web"
sys.path.insert(0, str(Path(__file__).resolve().parent))
import design  # noqa: E402
FONT = Path("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf")
FONT_LICENCE = Path("/usr/share/doc/fonts-ipafont-gothic/copyright")
TILES = ["BitmapZ", "BitmapU1", "BitmapM", "BitmapU2", "BitmapsZ", "BitmapsU1", "BitmapsM", "BitmapsU2"]
# The core's sources the module is built from, beside web/zumu_c.cpp.
CORE = ["rules/board.cpp", "rules/game.cpp", "rules/texts.cpp", "rules/announce.cpp", "record/RecordText.cpp"]
COPIED = ["index.html", "style.css", "main.js", "manifest.webmanifest"]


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


def without_cxx_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def parse_enums(text):
    """The enumerations of a header: name -> [(member, value)]."""
    enums = {}
    for name, body in re.findall(r"enum\s+(?:class\s+)?(\w+)\s*(?::\s*[\w ]+)?\{([^}]*)\}", without_cxx_comments(text)):
        members, value = [], 0
        for item in filter(None, (part.strip() for part in body.split(","))):
            member, _, given = (x.strip() for x in item.partition("="))
            value = int(given) if given else value
            members.append((member, value))
            value += 1
        enums[name] = members
    return enums


def parse_struct(text, name):
    """The fields of a struct: [(type, field)]."""
    body = re.search(r"struct\s+" + name + r"\s*\{(.*?)\};", without_cxx_comments(text), re.S).group(1)
    return re.findall(r"^\s*([\w:]+)\s+(\w+)\s*(?:=[^;]*)?;", body, re.M)


def contract():
    """What the page and the module agree on, read from the core's headers
    and the module's source: the Change as packed into an int (each bool a
    bit in the order of the fields; an enumeration field from bit 8 on, in
    as many bits as its values need; numbers are not packed), the
    enumerations, the board's size and the exports (every function of
    zumu_c.cpp's extern "C" block)."""
    game = (ROOT / "rules" / "game.h").read_text()
    enums = parse_enums(game) | parse_enums((ROOT / "rules" / "board.h").read_text())
    bits, fields, shift = {}, {}, 8
    for kind, field in parse_struct(game, "Change"):
        if kind == "bool":
            bits[field] = 1 << len(bits)
            assert len(bits) <= 8, "the Change's flags outgrew their byte"
        elif kind in enums:
            width = max(value for _, value in enums[kind]).bit_length()
            fields[field] = {"type": kind, "shift": shift, "mask": (1 << width) - 1}
            shift += width
        # A number (what a clear took) reaches the page through the module's
        # own readers, such as the announcement, not through the packed int.
    constants = {name: int(value) for name, value in
                 re.findall(r"inline constexpr int (\w+) = (\d+);", (ROOT / "rules" / "board.h").read_text())}
    source = without_cxx_comments((WEB / "zumu_c.cpp").read_text())
    block = source[source.index('extern "C" {'):]
    exports = re.findall(r"^[\w ]+?\**\s*\b(zumu_\w+)\(", block, re.M)
    names = dict(re.findall(r'inline constexpr char (\w+)\[\] = "([^"]*)";',
                            (ROOT / "record" / "RecordText.h").read_text()))
    return {"bits": bits, "fields": fields, "enums": enums, "constants": constants, "names": names,
            "exports": exports}


def write_contract(made, out, deal):
    """zumu_contract.h for the module, contract.js for the page."""
    packed = [f"(change.{name} ? {bit} : 0)" for name, bit in deal["bits"].items()]
    packed += [f"static_cast<int>(change.{name}) << {f['shift']}" for name, f in deal["fields"].items()]
    (made / "zumu_contract.h").write_text(
        "// Made by web/build.py from rules/game.h.\n#pragma once\n\n#include \"rules/game.h\"\n\n"
        "namespace zumu {\n\ninline int Packed(const Change& change)\n{\n    return " + " |\n           ".join(packed)
        + ";\n}\n\n}  // namespace zumu\n")
    lines = ["// Made by web/build.py from rules/game.h, rules/board.h, record/RecordText.h and web/zumu_c.cpp."]
    lines.append(f"export const Change = {json.dumps(deal['bits'])};")
    lines.append(f"export const ChangeFields = {json.dumps(deal['fields'])};")
    for name, members in deal["enums"].items():
        lines.append(f"export const {name} = {json.dumps(dict(members))};")
    for name, value in deal["constants"].items():
        lines.append(f"export const {name} = {value};")
    for name, value in deal["names"].items():
        lines.append(f"export const {name} = {json.dumps(value)};")
    lines.append(f"export const CellSize = {deal['cell']};")
    lines.append(f"export const Windows = {json.dumps(deal['windows'])};")
    lines.append(f"export const Exports = {json.dumps(deal['exports'])};")
    (out / "contract.js").write_text("\n".join(lines) + "\n")


# The page's ids of the designs' controls: the main window's as designed,
# the dialog's with "Over" before them.
DESIGNS = {"zumumain": ("#Form1", ""), "GameOver": ("#OverForm .client", "Over")}


def build_design(out):
    """design.css: the windows' and every control's places, sizes and fonts,
    from resources/*.ui and ui/DesignFonts.h; and the designs' sizes for
    the page's script. A label sizes itself to its text."""
    fonts = design.fonts(ROOT)
    rules, sizes = [], {}
    for name, (selector, prefix) in DESIGNS.items():
        window, controls = design.read(name, ROOT)
        sizes[window.name] = [window.width, window.height]
        size, bold = fonts[window.name, ""]
        rules.append(f"{selector} {{ width: {window.width}px; height: {window.height}px; font-size: {size}px; }}")
        for c in controls:
            if not c.visible:
                continue
            place = f"left: {c.x}px; top: {c.y}px;"
            if c.kind != "QLabel":
                place += f" width: {c.width}px; height: {c.height}px;"
            if (window.name, c.name) in fonts:
                size, bold = fonts[window.name, c.name]
                place += f" font-size: {size}px;" + (" font-weight: bold;" if bold else "")
            rules.append(f"#{prefix}{c.name} {{ {place} }}")
    (out / "design.css").write_text("/* Made by web/build.py from resources/*.ui and ui/DesignFonts.h. */\n"
                                    + "\n".join(rules) + "\n")
    return sizes


def design_texts(page):
    """The page with each {{design:Control.property}} replaced by that text of
    the design ({{design:.property}} for the window's own)."""
    windows = {name: design.read(name, ROOT) for name in DESIGNS}

    def text(match):
        window, controls = windows[match.group(1)]
        control = window if not match.group(2) else next(c for c in controls if c.name == match.group(2))
        return escape(control.texts[match.group(3)])

    return re.sub(r"\{\{(\w+):(\w*)\.(\w+)\}\}", text, page)


def build_rules(out, made, exports):
    env = dict(os.environ)
    # Debian's emcc needs Debian's JavaScript modules, whatever node is first on the PATH.
    env["NODE_PATH"] = "/usr/share/nodejs" + (":" + env["NODE_PATH"] if env.get("NODE_PATH") else "")
    subprocess.run(
        ["emcc", "-std=c++20", "-Oz", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-fno-exceptions",
         f"-I{ROOT}", f"-I{made}", str(WEB / "zumu_c.cpp"), *(str(ROOT / name) for name in CORE),
         # The module allocates little (a game's start, a record's number): the small allocator.
         "-sSTANDALONE_WASM=1", "--no-entry", "-sMALLOC=emmalloc",
         "-sEXPORTED_FUNCTIONS=" + ",".join("_" + name for name in exports),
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
            text += re.sub(r'aria-label="[^"]*"', "", design_texts((WEB / name).read_text()))
    # The texts the module gives the page to draw (a cell's name is only said).
    text += "".join(re.findall(r'"([^"]*)"', (ROOT / "rules" / "texts.h").read_text()))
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
    global ROOT, WEB
    out = Path(sys.argv[1]).resolve()
    if len(sys.argv) > 2:  # another tree's sources (the tests change a design)
        ROOT = Path(sys.argv[2]).resolve()
        WEB = ROOT / "web"
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    deal = contract()
    deal["cell"] = len(read_xpm(ROOT / "resources" / "tiles" / f"{TILES[0]}.xpm")[0])
    deal["windows"] = build_design(out)
    board = next(c for c in design.read("zumumain", ROOT)[1] if c.name == "Image5")
    assert (board.width, board.height) == (deal["constants"]["Columns"] * deal["cell"],
                                           deal["constants"]["Rows"] * deal["cell"]), "the board's design size"
    with tempfile.TemporaryDirectory() as made:
        write_contract(Path(made), out, deal)
        build_rules(out, made, deal["exports"])
    build_images(out)
    build_font(out)
    for name in COPIED:
        (out / name).write_text(without_comments(name, design_texts((WEB / name).read_text())))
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
