#!/usr/bin/python3
"""The window designs (resources/*.ui) as the page and the tests read them:
every control's class, place, size and texts, and the fonts the designs
cannot hold (ui/DesignFonts.h). Usage: design.py centre|place DESIGN CONTROL
prints a control's centre ("x y") or its place ("x y width height"), in the
window's client coordinates."""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


class Control:
    def __init__(self, name, kind, x, y, width, height, texts, visible):
        self.name, self.kind = name, kind
        self.x, self.y, self.width, self.height = x, y, width, height
        self.texts, self.visible = texts, visible

    @property
    def text(self):
        return self.texts.get("text")

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


def _texts(widget):
    texts, visible, box = {}, True, None
    for prop in widget.findall("property"):
        name = prop.get("name")
        if name == "geometry":
            box = [int(prop.find(f"rect/{k}").text) for k in ("x", "y", "width", "height")]
        elif name == "visible":
            visible = prop.find("bool").text == "true"
        elif prop.find("string") is not None:
            texts[name] = prop.find("string").text or ""
    return texts, visible, box


def read(design, root=ROOT):
    """The window of resources/<design>.ui and its controls in design order:
    (window, [Control])."""
    top = ET.parse(Path(root) / "resources" / f"{design}.ui").getroot().find("widget")
    texts, _, box = _texts(top)
    window = Control(top.get("name"), top.get("class"), *box, texts, True)
    controls = []
    for widget in top.findall("widget"):
        texts, visible, box = _texts(widget)
        controls.append(Control(widget.get("name"), widget.get("class"), *box, texts, visible))
    return window, controls


def fonts(root=ROOT):
    """ui/DesignFonts.h's table: (window, control) -> (pixel size, bold),
    control "" for the window's own."""
    table = {}
    for window, control, size, bold in re.findall(r'\{"(\w+)",\s*"(\w*)",\s*(\d+),\s*(true|false)\}',
                                                  (Path(root) / "ui" / "DesignFonts.h").read_text()):
        table[window, control] = int(size), bold == "true"
    return table


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("centre", "place"):
        sys.exit(__doc__)
    _, found = read(sys.argv[2])
    control = next(c for c in found if c.name == sys.argv[3])
    print(*(control.centre() if sys.argv[1] == "centre" else (control.x, control.y, control.width, control.height)))
