#!/usr/bin/python3
"""The page in each browser engine Debian ships, driven with real input
events through one small driver layer (engines.py): Chromium over its
DevTools protocol, Firefox ESR over WebDriver BiDi, WebKitGTK over WebDriver.
Usage: test_web.py BUILD_DIR CASE|all [chromium|firefox|webkit].
Each case checks that no console error, exception, failed request or
question to the player happened. What an engine cannot do is said as
skipped there; exits 77 (skipped) only where the engine cannot start."""
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "web"))
import cdp  # noqa: E402
import design  # noqa: E402
import engines  # noqa: E402
import png  # noqa: E402
import serve  # noqa: E402

RECORD = "ZumuGameSeiseki.txt"
WARNING = "ファイルが開けず、記録の更新に失敗しました。"


def places(name, prefix="", root=ROOT, skip=(), edit_texts=True):
    """The controls of a window design (resources/<name>.ui) where the page
    must show them, under their design names: selector, left, top, width
    (None: a label sizes itself to its text), height, text (None: not
    checked; an edit field's is not where edit_texts is false)."""
    rows = []
    for c in design.read(name, root)[1]:
        if not c.visible or c.name in skip:
            continue
        text = None if c.kind == "TImage" or (c.kind == "TEdit" and not edit_texts) else c.texts.get("text", "")
        rows.append((f"#{prefix}{c.name}", c.x, c.y, None if c.kind == "QLabel" else c.width, c.height, text))
    return rows


CAPTION = design.read("zumumain")[0].texts["windowTitle"]
# The main window's controls. Labels lie over the board until the first Start.
MAIN = places("zumumain")
# The game-over dialog's client area; the headline is centred in it.
OVER = places("GameOver", "Over", skip=("Label1",), edit_texts=False)
TAB_ORDER = ["Button1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Button2", "Edit6", "Image5"]

KIND = {".": 0, "Z": 1, "G": 2, "M": 3, "O": 4}


def board(*rows):
    """Kinds [column][row] of a picture of the bottom rows ('.' empty, Z, G
    green U, M, O orange U), left-aligned on the 25 x 14 board."""
    grid = [[0] * 14 for _ in range(25)]
    for i, row in enumerate(rows):
        r = 14 - len(rows) + i
        for c, ch in enumerate(row):
            grid[c][r] = KIND[ch]
    return [k for column in grid for k in column]


# What the canvas shows, read back from its pixels as the same kind of
# picture: a letter per tile by its glyph colour, lower case when highlighted.
READ_BOARD = r"""(() => {
  const canvas = document.getElementById('Image5');
  const s = canvas.width / 825;
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d', {willReadFrequently: true});
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  const at = (x, y) => { const i = (Math.floor(y * s) * canvas.width + Math.floor(x * s)) * 4;
                         return [data[i], data[i + 1], data[i + 2], data[i + 3]].join(','); };
  const glyphs = {'0,0,255,255': 'Z', '0,255,0,255': 'G', '255,0,255,255': 'M', '224,160,0,255': 'O'};
  const rows = [];
  for (let r = 0; r < 14; ++r) {
    let line = '';
    for (let c = 0; c < 25; ++c) {
      const x = 33 * c, y = 33 * r;
      const back = at(x + 2, y + 2);  // inside the keyboard cursor's frame
      let glyph = null;
      for (let dy = 3; dy < 30 && !glyph; dy += 2)
        for (let dx = 3; dx < 30 && !glyph; dx += 2) if (at(x + dx, y + dy) !== back) glyph = at(x + dx, y + dy);
      if (back === '0,0,0,0') line += ' ';
      else if (!glyph) line += back === '255,255,255,255' ? '.' : '?';
      else { const k = glyphs[glyph] || '?'; line += back === '255,255,255,255' ? k : k.toLowerCase(); }
    }
    rows.push(line.replace(/\.+$/, ''));
  }
  return rows;
})()"""


class Skip(Exception):
    """A whole case this engine cannot play."""


class Check:
    def __init__(self, engine):
        self.failures = []
        self.engine = engine

    def skip(self, what, why):
        print(f"SKIPPED in {self.engine}: {what}: {why}")

    def eq(self, what, got, want):
        if got != want:
            self.failures.append(f"{what}: got {got!r}, want {want!r}")

    def true(self, what, ok):
        if not ok:
            self.failures.append(what)


# Watches, before the page's own scripts, for a request for persistent
# storage made where the browser may put it to the player as a question.
WATCH = r"""(() => {
  const asked = window.zumuAsked = [];
  const storage = navigator.storage;
  if (!storage || !storage.persist) return;
  const persist = storage.persist.bind(storage);
  storage.persist = () => {
    const state = navigator.permissions
      ? navigator.permissions.query({name: 'persistent-storage'}).then(s => s.state, () => 'unknown')
      : Promise.resolve('unknown');
    return state.then(s => { asked.push(s); return persist(); });
  };
})();"""


class LoggingHandler(serve.Handler):
    """The host's handler, noting each request: its path and Referer (the
    page sends none; the service worker's carry its script)."""

    def log_request(self, code="-", size="-"):
        self.server.requests.append((self.path, self.headers.get("Referer") or ""))


class Session:
    """A browser, the built page served on 127.0.0.1, and pages on it."""

    def __init__(self, build, engine="chromium", copy=False):
        if copy:  # a copy of its own, for a case that changes the files
            self.scratch = tempfile.mkdtemp(prefix="zumu-web-")
            build = shutil.copytree(build, os.path.join(self.scratch, "build"))
        self.build = build
        # Served under a path of its own, as on any host: every URL the page
        # uses must be relative.
        self.root = tempfile.mkdtemp(prefix="zumu-host-")
        os.makedirs(os.path.join(self.root, "games"))
        os.symlink(os.path.abspath(build), os.path.join(self.root, "games", "zumu"))
        self.server = serve.Server(("127.0.0.1", 0), functools.partial(LoggingHandler, directory=self.root))
        self.server.requests = []
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.url = self.origin + "/games/zumu/"
        self.pages = []
        self.engine = None
        self.expected = None  # what a case asks the console to say
        self.engine = engines.start(engine)
        self.browser = getattr(self.engine, "browser", None)  # Chromium's, for what only its protocol does

    def can(self, thing):
        return thing in self.engine.can

    def page(self, width=900, height=560, scale=1, url=None, mobile=False):
        if mobile and not self.can("phone"):
            raise Skip("no phone's viewport and touch screen to emulate")
        if scale != 1 and not self.can("scale"):
            raise Skip(f"no device scale {scale} to emulate")
        page = self.engine.new_page(width, height, scale, mobile=mobile, preload=WATCH)
        self.pages.append(page)
        page.navigate(url or self.url)
        return page

    def close_page(self, page):
        page.close()
        self.pages.remove(page)

    def problems(self):
        """What went wrong in any page: the console, failed requests, a
        question to the player or a request for storage that could ask one."""
        found = []
        for page in self.pages:
            found += [f"{page.target[:8]}: {p}" for p in page.problems()]
        found += self.engine.problems(self.origin) if self.engine.name != "chromium" else []
        found = [p for p in found if not (self.expected and self.expected.search(p))]
        for page in self.pages:
            try:
                asked = page.eval("window.zumuAsked || []")
            except cdp.Error:
                asked = []
            found += [f"storage.persist() asked with the permission at '{state}'" for state in asked
                      if state != "granted"]
        return found

    def close(self):
        if self.engine:
            self.engine.close()
        self.server.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)
        if hasattr(self, "scratch"):
            shutil.rmtree(self.scratch, ignore_errors=True)


def origin(page):
    """Where the page's form starts, in CSS pixels of the viewport."""
    left, top, _, _ = page.box("#Form1")
    return left, top


def cell_point(page, c, r):
    """The middle of cell (c, r) on the screen, in the window at any scale."""
    left, top, width, _ = page.box("#Image5")
    k = width / 825
    return left + (33 * c + 16) * k, top + (33 * r + 16) * k


def centre(page, selector):
    left, top, width, height = page.box(selector)
    return left + width / 2, top + height / 2


def fields(page):
    return page.eval("['Edit6','Edit1','Edit2','Edit3','Edit4','Edit5']"
                     ".map(id => document.getElementById(id).value)")


def play(page, kinds):
    """Starts a game on a laid board. A page's very first pointer movement over
    the board only arms the preview, so the pointer passes over the board
    first, while no game runs (where it changes nothing)."""
    if not page.eval("zumuGame.ready.then(() => zumuGame.rules.zumu_playing() === 1)", await_promise=True):
        page.move(*cell_point(page, 24, 0))
    page.eval(f"zumuGame.play({json.dumps(kinds)})", await_promise=True)


def dialog_state(page):
    return page.eval("""(() => { const d = document.getElementById('OverForm');
        return {open: d.open, headline: document.getElementById('OverLabel1').textContent,
                label4: !document.getElementById('OverLabel4').hidden,
                score: document.getElementById('OverEdit1').value,
                best: document.getElementById('OverEdit2').value,
                message: document.getElementById('MessageBox').open
                         ? document.getElementById('MessageText').textContent : null,
                caption: document.getElementById('MessageBox').open
                         ? document.getElementById('MessageCaption').textContent : null}; })()""")


def click_ok(page, selector="#OverButton1"):
    left, top, width, height = page.box(selector)
    page.click(left + width / 2, top + height / 2)


def key(page, name, shift=False):
    """A key pressed and let go, as the keyboard sends it."""
    page.key(name, shift)


def tab_walk(page, count):
    """Where focus goes with each press of Tab."""
    order = []
    for _ in range(count):
        key(page, "Tab")
        order.append(page.eval("document.activeElement.id"))
    return order


def release_after(page, cell):
    """Previews cell, then a left click elsewhere on the board clears it."""
    page.move(*cell_point(page, *cell))
    x, y = cell_point(page, 5, 5)
    page.mouse("mousePressed", x, y, "left", 1)
    page.mouse("mouseReleased", x, y, "left", 0)


def stored(page):
    return page.eval(f"localStorage.getItem({json.dumps(RECORD)})")


def stored_soon(page, text, timeout=3):
    """What the page's storage holds once it holds text, or after timeout s:
    another tab's writes reach it a moment later."""
    try:
        page.wait_for(f"localStorage.getItem({json.dumps(RECORD)}) === {json.dumps(text)}", timeout=timeout)
    except cdp.Error:
        pass
    return stored(page)


# ---- cases -----------------------------------------------------------------

def case_layout(s, check):
    """Every control's box and text against the design, the caption, the
    keyboard order; the same at the dialog."""
    page = s.page()
    check.eq("title", page.eval("document.title"), CAPTION)
    policy = page.eval("document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
    check.true(f"a strict policy in the page: {policy}",
               "default-src 'self'" in policy and "'unsafe-inline'" not in policy and "'unsafe-eval'" not in policy
               and "script-src 'self' 'wasm-unsafe-eval';" in policy and "object-src 'none'" in policy)
    check.eq("no inline script, no cookie", page.eval("[document.querySelectorAll('script:not([src])').length, "
                                                      "document.cookie]"), [0, ""])
    ox, oy = origin(page)
    for selector, left, top, width, height, text in MAIN:
        box = page.box(selector)
        got = (round(box[0] - ox), round(box[1] - oy), round(box[2]) if width else None, round(box[3]))
        check.eq(selector + " box", got, (left, top, width, height))
        if text is not None:
            value = page.eval(f"(e => e.tagName === 'INPUT' ? e.value : e.textContent)"
                              f"(document.querySelector('{selector}'))")
            check.eq(selector + " text", value, text)
    check.eq("read-only fields", page.eval("[...document.querySelectorAll('#Form1 input')].every(e => e.readOnly)"),
             True)
    # The widest texts each field shows fit inside it.
    widest = {"Edit2": "350", "Edit3": "204", "Edit4": "188", "Edit5": "350", "Edit6": "ZUMU!",
              "Edit1": "6400,0000,0000"}
    play(page, board("ZG"))
    # Measured as drawn in the field's font, against the room inside its
    # border and inset (a field's scroll width counts the caret in some
    # engines). Within a pixel: engines that place glyphs on whole pixels
    # round "350" up to fill the field, its last pixel the 0's blank side.
    check.eq("widest texts fit", page.eval(f"""Object.entries({json.dumps(widest)}).filter(([id, text]) => {{
        const e = document.getElementById(id); zumuGame.setText(e, text);
        const style = getComputedStyle(e), context = document.createElement('canvas').getContext('2d');
        context.font = `${{style.fontWeight}} ${{style.fontSize}} ${{style.fontFamily}}`;
        const room = e.getBoundingClientRect().width - ['borderLeftWidth', 'borderRightWidth', 'paddingLeft',
          'paddingRight'].reduce((sum, side) => sum + parseFloat(style[side]), 0);
        return context.measureText(text).width > room + 1; }}).map(([id]) => id)"""), [])
    page.eval("document.getElementById('Button2').click()")
    page.wait_for("!document.getElementById('Form1').classList.contains('playing')")
    check.eq("keyboard order", tab_walk(page, len(TAB_ORDER)), TAB_ORDER)
    # Before the first Start the pointer changes nothing.
    page.move(*cell_point(page, 3, 3))
    check.eq("fields before Start", fields(page), ["0", "0", "", "", "", ""])
    # The dialog at a game's end, a new record.
    play(page, board("GG", "ZM"))
    check.eq("labels hidden after Start", page.eval("getComputedStyle(document.getElementById('Label1')).display"),
             "none")
    release_after(page, (0, 12))
    page.move(*cell_point(page, 0, 13))
    page.wait_for("document.getElementById('OverForm').open")
    client = page.box("#OverForm .client")
    for selector, left, top, width, height, text in OVER:
        box = page.box(selector)
        got = (round(box[0] - client[0]), round(box[1] - client[1]), round(box[2]) if width else None,
               round(box[3]))
        check.eq(selector + " box", got, (left, top, width, height))
        if text is not None:
            check.eq(selector + " text", page.eval(f"document.querySelector('{selector}').textContent"), text)
    check.eq("dialog size", [round(v) for v in client[2:]], [654, 216])
    page.eval("document.getElementById('OverEdit1').focus()")
    check.eq("dialog keyboard order", tab_walk(page, 2), ["OverEdit2", "OverButton1"])
    headline = page.eval("""(() => { const r = document.createRange();
        r.selectNodeContents(document.getElementById('OverLabel1')); const b = r.getBoundingClientRect();
        return [b.left + b.width / 2, b.top]; })()""")
    check.true(f"headline centred: {headline}", abs(headline[0] - (client[0] + 327)) <= 1)
    check.eq("headline top", round(headline[1] - client[1]), 24)
    check.eq("dialog caption", page.eval("document.querySelector('#OverForm .caption span').textContent"),
             design.read("GameOver")[0].texts["windowTitle"])
    click_ok(page)


# A whole game on a laid board: each step is an action and what the page
# shows after it (size field, score field, counts, board picture rows 10-13).
GAME_BOARD = board("ZGMO.", "OMMM.", "MZGM.", "GZOMG")
GAME = [
    ("hover", (0, 10), ["ZUMU!", "0", "3", "4", "7", "3"],
     ["zgmo", "oMMM", "mZGM", "gZOMG"]),
    ("release left", None, ["ZUMU!", "6400,0000,0000", "2", "2", "5", "1"],
     ["", "MMM", "ZGM", "ZOMG"]),
    ("release left", None, ["ZUMU!", "6400,0000,0000", "2", "2", "5", "1"],
     ["", "MMM", "ZGM", "ZOMG"]),
    ("hover", (1, 11), ["5", "6400,0000,0000", "2", "2", "5", "1"],
     ["", "mmm", "ZGm", "ZOmG"]),
    ("release right", None, ["5", "6400,0000,2048", "2", "2", "0", "1"],
     ["", "", "ZG", "ZOG"]),
    ("hover", (0, 13), ["2", "6400,0000,2048", "2", "2", "0", "1"],
     ["", "", "zG", "zOG"]),
    ("drag off", None, ["0", "6400,0000,2048", "2", "2", "0", "1"],
     ["", "", "ZG", "ZOG"]),
    ("hover", (0, 12), ["2", "6400,0000,2048", "2", "2", "0", "1"],
     ["", "", "zG", "zOG"]),
    ("release middle", None, ["2", "6400,0000,2050", "0", "2", "0", "1"],
     ["", "", "G", "OG"]),
]


def case_game(s, check):
    """A whole game through the page against the rules: preview, release with
    any button, a drag off the board, the end and its record."""
    page = s.page()
    play(page, GAME_BOARD)
    check.eq("after Start", fields(page), ["0", "0", "3", "4", "7", "3"])
    left, top, _, _ = page.box("#Image5")
    for step, (action, cell, want_fields, want_rows) in enumerate(GAME):
        if action == "hover":
            page.move(*cell_point(page, *cell))
        elif action.startswith("release"):
            button = action.split()[1]
            if button != "left" and not s.can("buttons"):
                check.skip(f"step {step}: the {button} button", "its driver leaves it held; the left one instead")
                button = "left"
            bit = {"left": 1, "right": 2, "middle": 4}[button]
            x, y = cell_point(page, 4, 4)
            page.mouse("mousePressed", x, y, button, bit)
            page.mouse("mouseReleased", x, y, button, 0)
        elif action == "drag off":
            x, y = cell_point(page, 0, 13)
            page.mouse("mousePressed", x, y, "left", 1)
            page.move(left + 100, top - 20, buttons=1)
            page.mouse("mouseReleased", left + 100, top - 20, "left", 0)
        rows = page.eval(READ_BOARD)
        check.eq(f"step {step} {action} fields", fields(page), want_fields)
        check.eq(f"step {step} {action} board", rows[10:], want_rows)
        check.eq(f"step {step} {action} rows above", set(rows[:10]), {""})
    page.move(*cell_point(page, 0, 13))  # a lone tile: no move is left
    page.wait_for("document.getElementById('OverForm').open")
    check.eq("dialog", dialog_state(page),
             {"open": True, "headline": "祝！ 記録更新！", "label4": True, "score": "6400,0000,2050",
              "best": "0", "message": None, "caption": None})
    click_ok(page)
    page.wait_for("!document.getElementById('OverForm').open")
    page.wait_for(f"localStorage.getItem('{RECORD}') !== null")
    check.eq("record", stored(page), "640000002050.000000")
    page.move(*cell_point(page, 1, 13))
    check.eq("frozen after the end", page.eval(READ_BOARD)[12:], ["G", "OG"])


# The dialog's endings and the record across a reload: what storage holds
# before, the board and moves, then the headline, Label4, the best score
# shown, any message, and what storage holds after OK.
ENDINGS = [
    ("new record, then kept over a reload", None, board("GG"), [(0, 13), "release", (0, 13)],
     "祝！ 完全制覇達成！", True, "0", None, "2.000000"),
    ("complete clear, not a record", "100.000000", board("GG"), [(0, 13), "release", (0, 13)],
     "祝！ 完全制覇達成！", False, "100", None, "100.000000"),
    ("score 0 is no record; the best shown stays as last read", None, board("ZG"), [(0, 13)],
     "ゲームオーバー", False, "100", None, None),
    ("beaten record", "  63.000000\n", board("GGG", "ZMZ"), [(0, 12), "release", (0, 13)],
     "祝！ 記録更新！", True, "63", None, "64.000000"),
    ("record not beaten", "118098.000000", board("GGG", "ZMZ"), [(0, 12), "release", (0, 13)],
     "ゲームオーバー", False, "11,8098", None, "118098.000000"),
    ("two tokens: the first counts", "64.000000 9e9", board("GGG", "ZMZ"), [(0, 12), "release", (0, 13)],
     "ゲームオーバー", False, "64", None, "64.000000 9e9"),
    ("a record that is no number: the best as last read", "abc", board("GG", "ZM"),
     [(0, 12), "release", (0, 13)],
     "ゲームオーバー", False, "64", "'abc' is not a valid floating point value", "abc"),
    ("a record that is no number, beaten: repaired", "abc", board("GGGG", "ZMZM"),
     [(0, 12), "release", (0, 13)],
     "祝！ 記録更新！", True, "64", "'abc' is not a valid floating point value", "486.000000"),
]


def case_endings(s, check):
    page = s.page()
    for name, before, kinds, moves, headline, label4, best, message, after in ENDINGS:
        if before is None:
            page.eval(f"localStorage.removeItem('{RECORD}')")
        else:
            page.eval(f"localStorage.setItem('{RECORD}', {json.dumps(before)})")
        play(page, kinds)
        for move in moves:
            if move == "release":
                x, y = cell_point(page, 5, 5)
                page.mouse("mousePressed", x, y, "left", 1)
                page.mouse("mouseReleased", x, y, "left", 0)
            else:
                page.move(*cell_point(page, *move))
        page.wait_for("document.getElementById('OverForm').open")
        state = dialog_state(page)
        check.eq(name, (state["headline"], state["label4"], state["best"], state["message"]),
                 (headline, label4, best, message))
        if message:
            check.eq(name + ": the report's caption", state["caption"], "　ＺＵＭＵ を探せ！")
            click_ok(page, "#MessageOK")
            page.wait_for("!document.getElementById('MessageBox').open")
        click_ok(page)
        page.wait_for("!document.getElementById('OverForm').open")
        time.sleep(0.05)
        check.eq(name + ": record after OK", stored(page), after)
        if name.endswith("reload"):
            page.navigate(s.url)
            check.eq(name + ": after the reload", stored(page), after)
            play(page, board("ZG"))
            page.move(*cell_point(page, 0, 13))
            page.wait_for("document.getElementById('OverForm').open")
            check.eq(name + ": best read back", dialog_state(page)["best"], "2")
            click_ok(page)
            page.wait_for("!document.getElementById('OverForm').open")


def case_two_tabs(s, check):
    """Two tabs whose games end at once: the higher score stays, whichever
    dialog closes last."""
    for order in ((0, 1), (1, 0)):
        first = s.page()
        first.eval(f"localStorage.removeItem('{RECORD}')")
        second = s.page()
        pages = [first, second]
        # Scores 2 and 64.
        for page, kinds in ((first, board("GG", "ZM")), (second, board("GGG", "ZMZ"))):
            play(page, kinds)
            release_after(page, (0, 12))
        for page in pages:
            page.move(*cell_point(page, 0, 13))
        for page in pages:
            page.wait_for("document.getElementById('OverForm').open")
            check.eq(f"order {order}: both new records", dialog_state(page)["label4"], True)
        for i in order:
            click_ok(pages[i])
        for page in pages:
            page.wait_for("!document.getElementById('OverForm').open")
        # Storage reaches the other tab a moment later: the lower tab may
        # have stored over the higher score, which is then written back.
        check.eq(f"order {order}: record", stored_soon(first, "64.000000"), "64.000000")
        check.eq(f"order {order}: no warning", [p.eval("document.getElementById('MessageBox').open")
                                                for p in pages], [False, False])
        for page in pages:
            s.close_page(page)
    # The race of the case above, made sure of: a tab that has not yet seen
    # the higher save stores its lower score over it.
    higher, stale = s.page(), s.page()
    end_with_record(higher, None)
    click_ok(higher)
    check.eq("the higher tab saved", stored_soon(stale, "64.000000"), "64.000000")
    stale.eval(f"localStorage.setItem('{RECORD}', '2.000000')")
    check.eq("a lower score stored over it is written back", stored_soon(stale, "64.000000"), "64.000000")


def fill_storage(page):
    """Fills the origin's storage to the last byte: pieces of 1 MiB, then ever
    smaller ones."""
    return page.eval("""(() => { let n = 0;
        for (const size of [1 << 20, 1 << 14, 1 << 8, 1]) {
          try { for (;;) localStorage.setItem('f' + (n++).toString(36), 'x'.repeat(size)); } catch (e) {}
        }
        return n; })()""")


def case_storage_refuses(s, check):
    """Storage full: the record warning, and nothing else changes."""
    page = s.page()
    page.eval(f"localStorage.removeItem('{RECORD}')")
    filled = fill_storage(page)
    check.true(f"storage filled ({filled} pieces)", filled >= 4)
    play(page, board("GG", "ZM"))
    release_after(page, (0, 12))
    page.move(*cell_point(page, 0, 13))
    page.wait_for("document.getElementById('OverForm').open")
    click_ok(page)
    page.wait_for("document.getElementById('MessageBox').open")
    state = dialog_state(page)
    check.eq("warning", (state["message"], state["caption"], page.eval(
        "document.getElementById('MessageBox').classList.contains('warning')")), (WARNING, "確認", True))
    click_ok(page, "#MessageOK")
    page.wait_for("!document.getElementById('MessageBox').open")
    check.eq("record", stored(page), None)
    check.eq("the game's fields", fields(page), ["1", "2", "1", "0", "1", "0"])
    check.eq("the dialog's best", dialog_state(page)["best"], "0")


def end_with_record(page, before):
    """A game that ends with 64 against a stored record of before (None: no
    record): the dialog is left open."""
    if before is None:
        page.eval(f"localStorage.removeItem('{RECORD}')")
    else:
        page.eval(f"localStorage.setItem('{RECORD}', {json.dumps(before)})")
    play(page, board("GGG", "ZMZ"))
    release_after(page, (0, 12))
    page.move(*cell_point(page, 0, 13))
    page.wait_for("document.getElementById('OverForm').open")


def set_hidden(s, page, hidden):
    """The page's window minimized or shown again: the page is hidden or
    visible, as when a phone's player switches apps."""
    window = s.browser.send("Browser.getWindowForTarget", {"targetId": page.target})["windowId"]
    s.browser.send("Browser.setWindowBounds",
                   {"windowId": window, "bounds": {"windowState": "minimized" if hidden else "normal"}})
    page.wait_for(f"document.visibilityState === '{'hidden' if hidden else 'visible'}'")


def discard(s, page):
    """Ends the page's renderer at once: no event reaches the page any more,
    as when the browser discards a page in the background."""
    s.browser.post("Page.crash", session=page.session)
    crashed = s.browser.wait_event(lambda e: e["method"] == "Inspector.targetCrashed"
                                   and e.get("sessionId") == page.session)
    s.browser.send("Target.closeTarget", {"targetId": page.target})
    s.pages.remove(page)
    return crashed is not None


def close_tab(s, page):
    s.close_page(page)
    if s.browser:
        s.browser.wait_event(lambda e: e["method"] == "Target.detachedFromTarget"
                             and e["params"].get("sessionId") == page.session)
    return True


def freeze_and_discard(s, page):
    page.send("Page.setWebLifecycleState", {"state": "frozen"})
    # A browser discards a frozen page long after it froze; the page's last
    # writes have left it by then.
    time.sleep(0.3)
    return discard(s, page)


def hide_and_discard(s, page):
    set_hidden(s, page, True)
    time.sleep(0.3)
    return discard(s, page)


def navigate_away(s, page):
    page.navigate("about:blank", wait_ready=False)
    page.wait_for("location.href === 'about:blank'")
    return True


# How a page with a beaten record in its open dialog may be lost (and what of
# the engine's that takes), the record stored before (None: none), one another
# tab saves meanwhile, and what a new tab then finds.
LOSSES = [
    ("tab closed", close_tab, None, None, None, "64.000000"),
    ("page frozen, then discarded", freeze_and_discard, "lifecycle", "2.000000", None, "64.000000"),
    ("page hidden, then discarded", hide_and_discard, "lifecycle", None, None, "64.000000"),
    ("navigated away", navigate_away, None, "2.000000", None, "64.000000"),
    ("another tab saved more meanwhile, then tab closed", close_tab, None, "2.000000", "486.000000", "486.000000"),
]


def case_record_kept(s, check):
    """A beaten record is in storage however the page with the dialog open is
    lost; the dialog shows what it always did."""
    for name, lose, needs, before, meanwhile, after in LOSSES:
        if needs and not s.can(needs):
            check.skip(name, "no way to freeze, hide or discard a page from outside")
            continue
        page = s.page()
        end_with_record(page, before)
        state = dialog_state(page)
        check.eq(f"{name}: the dialog", (state["headline"], state["label4"], state["best"]),
                 ("祝！ 記録更新！", True, "2" if before else "0"))
        if meanwhile:
            page.eval(f"localStorage.setItem('{RECORD}', {json.dumps(meanwhile)})")
        check.true(f"{name}: the page went", lose(s, page))
        other = s.page()
        check.eq(f"{name}: a new tab finds", stored(other), after)
        s.close_page(other)


def case_record_refused(s, check):
    """A page hidden with the dialog open, then seen again: a save that failed
    is said then, once; the dialog and the record are as they were."""
    if not s.can("lifecycle"):
        raise Skip("no way to hide a page's window from outside")
    page = s.page()
    for refused in (False, True):
        name = "storage refuses" if refused else "storage takes it"
        end_with_record(page, None)
        if refused:
            check.true(f"storage filled ({fill_storage(page)} pieces)", stored(page) is None)
        set_hidden(s, page, True)
        check.eq(f"{name}: nothing said while hidden", dialog_state(page)["message"], None)
        set_hidden(s, page, False)
        try:
            page.wait_for("document.getElementById('MessageBox').open", timeout=2)
        except cdp.Error:
            pass  # none, as it should be where the save went through
        state = dialog_state(page)
        check.eq(f"{name}: seen again", (state["open"], state["headline"], state["label4"], state["message"],
                                         state["caption"]),
                 (True, "祝！ 記録更新！", True, WARNING if refused else None, "確認" if refused else None))
        if refused:
            click_ok(page, "#MessageOK")
            page.wait_for("!document.getElementById('MessageBox').open")
        click_ok(page)
        page.wait_for("!document.getElementById('OverForm').open")
        time.sleep(0.1)
        check.eq(f"{name}: said once", dialog_state(page)["message"], None)
        check.eq(f"{name}: the record", stored(page), None if refused else "64.000000")


def case_offline(s, check):
    """After one visit the game starts and plays with the network cut."""
    page = s.page()
    page.eval("navigator.serviceWorker.ready.then(() => true)", await_promise=True)
    check.eq("every file kept", page.eval("caches.keys().then(k => caches.open(k[0])).then(c => c.keys())"
                                          ".then(r => r.length)", await_promise=True),
             len([f for f in os.listdir(s.build) if f != "sw.js" and not f.endswith("LICENSE.txt")]) + 1)
    if s.can("devtools"):
        check.eq("installable as an app", (page.send("Page.getAppManifest")["errors"],
                                           page.send("Page.getInstallabilityErrors")["installabilityErrors"]),
                 ([], []))
        page.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                       "uploadThroughput": -1})
    else:
        check.skip("installable as an app", "no manifest check outside Chromium's protocol")
    s.server.shutdown()
    s.server.server_close()
    page.navigate(s.url)
    left, top, width, height = page.box("#Button1")
    page.click(left + width / 2, top + height / 2)
    page.wait_for("document.getElementById('Edit2').value !== ''")
    counts = [int(v) for v in fields(page)[2:]]
    check.eq("counts after an offline Start", sum(counts), 350)
    page.move(*cell_point(page, 3, 3))
    check.true("preview offline", fields(page)[0] not in ("", None))


def case_update(s, check):
    """A new build on the host: the game under way plays on with the build it
    started with; the next start is the new build."""
    page = s.page()
    page.eval("navigator.serviceWorker.ready.then(() => true)", await_promise=True)
    page.navigate(s.url)
    page.wait_for("navigator.serviceWorker.controller !== null")
    play(page, board("GGG", "ZMZ"))
    # The new build: another title, and so another worker.
    with open(os.path.join(s.build, "index.html"), encoding="utf-8") as f:
        html = f.read()
    with open(os.path.join(s.build, "index.html"), "w", encoding="utf-8") as f:
        f.write(html.replace("<title>", "<title>new "))
    with open(os.path.join(s.build, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    with open(os.path.join(s.build, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker.replace('const Build = "', 'const Build = "new-'))
    # Dated clearly after the build, so that the host's Last-Modified tells
    # them from the files just built (right after a build the update went
    # unseen in two runs of five).
    later = time.time() + 2
    for name in ("index.html", "sw.js"):
        os.utime(os.path.join(s.build, name), (later, later))
    page.eval("navigator.serviceWorker.getRegistration().then(r => r.update()).then(() => true)", await_promise=True)
    page.wait_for("caches.keys().then(k => k.length === 1 && k[0].startsWith('new-'))", timeout=15)
    release_after(page, (0, 12))
    check.eq("the game goes on", fields(page)[:3], ["3", "64", "2"])
    check.eq("still the old page", page.eval("document.title"), CAPTION)
    page.navigate(s.url)
    check.eq("the next start is the new build", page.eval("document.title"), "new " + CAPTION)


def case_touch(s, check):
    """Touch has no hover: a tap previews, a second tap on the highlight
    clears it, a tap elsewhere previews there; the page does not scroll."""
    if not s.can("touch"):
        raise Skip("its driver sends touch as mouse")
    page = s.page()
    play(page, board("GGM", "ZZM"))
    page.tap(*cell_point(page, 0, 12))
    check.eq("first tap previews", (fields(page)[:2], page.eval(READ_BOARD)[12:]),
             (["2", "0"], ["ggM", "ZZM"]))
    page.tap(*cell_point(page, 1, 13))
    check.eq("tap elsewhere previews there", (fields(page)[:2], page.eval(READ_BOARD)[12:]),
             (["2", "0"], ["GGM", "zzM"]))
    page.tap(*cell_point(page, 0, 13))
    check.eq("second tap clears", (fields(page)[:2], page.eval(READ_BOARD)[12:]),
             (["2", "2"], ["..M", "GGM"]))
    check.eq("no scroll", page.eval("[scrollX, scrollY]"), [0, 0])


# A phone held upright and sideways (CSS px, device scale 3): the window's
# scale, and whether the line asking to turn the phone shows.
PHONES = [
    ("upright", 390, 844, 390 / 842, True),
    ("sideways", 844, 390, 390 / 520, False),
]
TURN = "駒を大きくするには、端末を横にしてください。"


def font_glyphs(build):
    from fontTools.ttLib import TTFont
    return set(TTFont(os.path.join(build, "zumu-gothic.woff2")).getBestCmap())


def case_phone(s, check):
    """A touch screen's viewport upright and sideways: the window scaled to
    the full width at the foot of the screen, or to the whole height; the
    line asking to turn the phone, in the game's font; a whole game by
    touch, each button answering the first tap, the dialog inside the screen."""
    glyphs = font_glyphs(s.build)
    for name, width, height, scale, turn in PHONES:
        page = s.page(width, height, scale=3, mobile=True)
        page.eval(f"localStorage.removeItem('{RECORD}')")
        left, top, w, h = page.box("#Form1")
        check.true(f"{name}: scale {w / 842:.4f}, want {scale:.4f}", abs(w / 842 - scale) < 1e-3
                   and abs(h / 520 - scale) < 1e-3)
        if turn:
            check.eq(f"{name}: full width, at the foot", [round(left), round(top + h)], [0, height])
        else:
            check.eq(f"{name}: whole height, in the middle", [round(top), round(h), round(2 * left + w)],
                     [0, height, width])
        line = page.eval("""(() => { const s = getComputedStyle(document.body, '::before');
            return [s.content, s.fontFamily, s.display]; })()""")
        if turn:
            check.eq(f"{name}: the line", line[0], json.dumps(TURN, ensure_ascii=False))
            check.true(f"{name}: the line in the game's font: {line[1]}", line[1].split(",")[0].strip('" ') == "ZumuGothic")
            check.eq(f"{name}: the line's glyphs in the font", [ch for ch in TURN if ord(ch) not in glyphs], [])
            check.true(f"{name}: the line above the window", page.eval(
                "document.body.getBoundingClientRect().height") >= height)
        else:
            check.eq(f"{name}: no line", line[0], "none")
        # Start, one tap: a board is dealt.
        page.tap(*centre(page, "#Button1"))
        page.wait_for("document.getElementById('Edit2').value !== ''", timeout=5)
        check.eq(f"{name}: Start on the first tap", sum(int(v) for v in fields(page)[2:]), 350)
        # A laid board played to its end by taps: a tap previews, a second clears.
        play(page, board("GGG", "ZMZ"))
        page.tap(*cell_point(page, 0, 12))
        page.tap(*cell_point(page, 1, 12))
        check.eq(f"{name}: cleared", (fields(page)[:2], page.eval(READ_BOARD)[12:]), (["3", "64"], ["", "ZMZ"]))
        page.tap(*cell_point(page, 0, 13))
        page.wait_for("document.getElementById('OverForm').open")
        box = page.box("#OverForm")
        check.true(f"{name}: the dialog inside the screen: {box}", box[0] >= 0 and box[1] >= 0
                   and box[0] + box[2] <= width and box[1] + box[3] <= height)
        check.eq(f"{name}: the dialog", dialog_state(page)["headline"], "祝！ 記録更新！")
        page.tap(*centre(page, "#OverButton1"))
        page.wait_for(f"!document.getElementById('OverForm').open && localStorage.getItem('{RECORD}') !== null"
                      " || new Promise(r => setTimeout(r, 2000))")
        check.eq(f"{name}: OK on the first tap, the record", (dialog_state(page)["open"], stored(page)),
                 (False, "64.000000"))
        check.eq(f"{name}: no scroll, no zoom", page.eval("[scrollX, scrollY, visualViewport.scale]"), [0, 0, 1])
        page.screenshot(path=os.path.join(tempfile.gettempdir(), f"zumu-phone-{name}.png"))


def case_crisp(s, check):
    """At device scale 1, 2 and 3 every cell of the screen holds exactly two
    colours: its background and its glyph."""
    for scale in (1, 2, 3):
        if scale != 1 and not s.can("scale"):
            check.skip(f"scale {scale}", "no device scale to emulate")
            continue
        page = s.page(scale=scale)
        play(page, board("ZGMO", "OMZG"))
        page.move(*cell_point(page, 0, 12))  # highlighted and normal tiles side by side
        left, top, _, _ = page.box("#Image5")
        shot = page.screenshot(clip=(left, top + 33 * 12, 33 * 4, 66))
        width, height, rows = png.decode(shot)
        check.eq(f"scale {scale}: screenshot size", (width, height), (132 * scale, 66 * scale))
        for r in range(2):
            for c in range(4):
                colours = {rows[y][x] for y in range(33 * r * scale, 33 * (r + 1) * scale)
                           for x in range(33 * c * scale, 33 * (c + 1) * scale)}
                check.eq(f"scale {scale}: cell ({c}, {r + 12}) colours", len(colours), 2)

        # The page's tiles have the window's shapes: the two U told apart without
        # their colours, and the highlight (the top row's ZUMU) keeping each shape.
        def glyph(c, r):
            x0, y0 = 33 * c * scale, 33 * r * scale
            return {(x, y) for y in range(33 * scale) for x in range(33 * scale)
                    if rows[y0 + y][x0 + x] != rows[y0][x0]}
        green, orange = glyph(3, 1), glyph(0, 1)
        check.true(f"scale {scale}: the two U's glyphs differ in {len(green ^ orange)} of {len(green | orange)} pixels",
                   len(green ^ orange) * 100 >= len(green | orange) * 15)
        check.true(f"scale {scale}: a highlighted U keeps its shape", (glyph(1, 0), glyph(3, 0)) == (green, orange))
    # A phone held sideways: the whole window scaled down to fit, the board's
    # pixels still at the device's; each cell two colours all the same.
    if not s.can("scale"):
        raise Skip("no device scale to emulate for the scaled-down window")
    page = s.page(width=740, height=360, scale=2)
    play(page, board("ZGMO", "OMZG"))
    page.move(*cell_point(page, 0, 12))
    form = page.box("#Form1")
    check.true(f"the window fits: {form}", form[0] >= 0 and form[1] >= 0 and form[0] + form[2] <= 740
               and form[1] + form[3] <= 360)
    width = page.eval("document.getElementById('Image5').width")
    check.eq("backing store at the device's pixels", width, round(825 * 2 * form[2] / 842))
    colours = page.eval("""(() => {
      const canvas = document.getElementById('Image5'), k = canvas.width / 825;
      const copy = document.createElement('canvas'); copy.width = canvas.width; copy.height = canvas.height;
      const c = copy.getContext('2d', {willReadFrequently: true}); c.drawImage(canvas, 0, 0);
      const edge = (i) => Math.round(33 * i * k), counts = [];
      for (let col = 0; col < 4; ++col) for (let row = 12; row < 14; ++row) {
        const x = edge(col), y = edge(row);
        const d = c.getImageData(x, y, edge(col + 1) - x, edge(row + 1) - y).data, seen = new Set();
        for (let i = 0; i < d.length; i += 4) seen.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
        counts.push(seen.size);
      }
      return counts; })()""")
    check.eq("fitted: colours per cell", colours, [2] * 8)


# The cells that show the keyboard cursor's frame: a black pixel (no tile has
# one) in the cell's top-left corner.
READ_FRAMES = r"""(() => {
  const canvas = document.getElementById('Image5'), k = canvas.width / 825;
  const copy = document.createElement('canvas'); copy.width = canvas.width; copy.height = canvas.height;
  const c = copy.getContext('2d', {willReadFrequently: true}); c.drawImage(canvas, 0, 0);
  const framed = [];
  for (let col = 0; col < 25; ++col) for (let row = 0; row < 14; ++row) {
    const d = c.getImageData(Math.round(33 * col * k), Math.round(33 * row * k), 1, 1).data;
    if (d[0] === 0 && d[1] === 0 && d[2] === 0 && d[3] === 255) framed.push([col, row]);
  }
  return framed; })()"""


def frame_faults(page, c, r, scale):
    """What is wrong with the frame of cell (c, r) on the screen: a black ring
    and a white ring inside it, each one design pixel wide, whole device pixels."""
    left, top, _, _ = page.box("#Image5")
    width, height, rows = png.decode(page.screenshot(clip=(left + 33 * c, top + 33 * r, 33, 33)))
    faults = []
    for y in range(height):
        for x in range(width):
            ring = min(x, y, width - 1 - x, height - 1 - y) // scale
            want = (0, 0, 0) if ring == 0 else (255, 255, 255) if ring == 1 else None
            if want and rows[y][x][:3] != want:
                faults.append((x, y, rows[y][x]))
    return faults[:5]


def board_speech(page):
    """The board as Chromium's accessibility tree gives it to a screen reader:
    its role, name, whether it has the focus, and its active cell's name."""
    page.send("Accessibility.enable")
    nodes = page.send("Accessibility.getFullAXTree")["nodes"]
    board = next(n for n in nodes if n.get("name", {}).get("value") == "盤面")
    props = {p["name"]: p["value"] for p in board.get("properties", [])}
    active = props.get("activedescendant", {}).get("relatedNodes", [{}])[0].get("backendDOMNodeId")
    cell = next((n for n in nodes if n.get("backendDOMNodeId") == active), {})
    return (board["role"]["value"], props.get("focused", {}).get("value", False),
            cell.get("role", {}).get("value"), cell.get("name", {}).get("value"))


def live_region(page):
    """The polite live region as Chromium's accessibility tree has it: its
    politeness and the text it holds now."""
    page.send("Accessibility.enable")
    nodes = {n["nodeId"]: n for n in page.send("Accessibility.getFullAXTree")["nodes"]}
    status = next((n for n in nodes.values() if n.get("role", {}).get("value") == "status"), None)
    if status is None:
        return None
    props = {p["name"]: p["value"].get("value") for p in status.get("properties", [])}
    texts, todo = [], list(status.get("childIds", []))
    while todo:
        node = nodes.get(todo.pop(0), {})
        if node.get("role", {}).get("value") in ("StaticText", "text"):
            texts.append(node.get("name", {}).get("value", ""))
        todo = list(node.get("childIds", [])) + todo
    return props.get("live"), "".join(texts)


# What the live region holds after some of KEY_GAME's keys: each clear tells
# what went, its worth, the new score and the cursor's cell now.
KEY_SAID = {
    5: "ダブル ZUMU! 6400億 点、得点 6400億。空き、1列 11行",
    7: "5 個消えて 2048 点、得点 6400億2048。空き、1列 12行",
}


def told(s, page):
    """What the live region tells a screen reader: through the accessibility
    tree where the engine's driver gives one, else as the page holds it."""
    if s.can("accessibility"):
        return live_region(page)
    role, said = page.eval("(() => { const e = document.getElementById('Said');"
                           " return [e.getAttribute('role'), e.textContent]; })()")
    return ("polite" if role == "status" else role, said)


def node_named(page, role, name):
    nodes = page.send("Accessibility.getFullAXTree")["nodes"]
    return next((n for n in nodes if n.get("role", {}).get("value") == role
                 and n.get("name", {}).get("value") == name), None)


# The same game as GAME, played by keys alone: each key and what shows after
# it (size field, score, counts, board rows 10-13, the framed cell, what a
# screen reader hears of the cursor's cell).
KEY_GAME = [
    ("Home", ["0", "0", "3", "4", "7", "3"], ["ZGMO", "OMMM", "MZGM", "GZOMG"], [0, 0], "空き、1列 1行"),
    ("PageDown", ["1", "0", "3", "4", "7", "3"], ["ZGMO", "OMMM", "MZGM", "GZOMG"], [0, 13],
     "緑のU、1列 14行、1 個"),
    ("ArrowUp", ["1", "0", "3", "4", "7", "3"], ["ZGMO", "OMMM", "MZGM", "GZOMG"], [0, 12], "M、1列 13行、1 個"),
    ("ArrowUp", ["1", "0", "3", "4", "7", "3"], ["ZGMO", "OMMM", "MZGM", "GZOMG"], [0, 11],
     "橙のU、1列 12行、1 個"),
    ("ArrowUp", ["ZUMU!", "0", "3", "4", "7", "3"], ["zgmo", "oMMM", "mZGM", "gZOMG"], [0, 10],
     "Z、1列 11行、ZUMU!"),
    (" ", ["0", "6400,0000,0000", "2", "2", "5", "1"], ["", "MMM", "ZGM", "ZOMG"], [0, 10], "空き、1列 11行"),
    ("ArrowDown", ["5", "6400,0000,0000", "2", "2", "5", "1"], ["", "mmm", "ZGm", "ZOmG"], [0, 11],
     "M、1列 12行、5 個"),
    ("Enter", ["0", "6400,0000,2048", "2", "2", "0", "1"], ["", "", "ZG", "ZOG"], [0, 11], "空き、1列 12行"),
    ("ArrowDown", ["2", "6400,0000,2048", "2", "2", "0", "1"], ["", "", "zG", "zOG"], [0, 12],
     "Z、1列 13行、2 個"),
]


def case_keyboard(s, check):
    """A whole game by keys alone: Tab to the board, the cursor and its frame,
    the preview following it, Space and Enter clearing, what a screen reader
    hears, the game-over dialog by keys, and F2 for a new game."""
    page = s.page()
    page.eval(f"localStorage.removeItem('{RECORD}')")
    play(page, GAME_BOARD)
    page.eval("document.getElementById('Button1').focus()")
    check.eq("the board is Tab's last stop", tab_walk(page, len(TAB_ORDER) - 1), TAB_ORDER[1:])
    if s.can("shift_tab_out"):
        page.eval("document.getElementById('Button1').focus()")
        key(page, "Tab", shift=True)  # out of the page, to the browser's own controls
        key(page, "Tab", shift=True)
        check.eq("Shift+Tab from Start reaches the board next", page.eval("document.activeElement.id"), "Image5")
    else:
        check.skip("Shift+Tab out of the page and back", "its window has other controls of its own than the one stop"
                   " of Chromium's headless window")
    check.eq("the browser's focus ring stays off the board", page.eval(
        "getComputedStyle(document.getElementById('Image5')).outlineStyle"), "none")
    for step, (name, want_fields, want_rows, framed, speech) in enumerate(KEY_GAME):
        key(page, name)
        rows = page.eval(READ_BOARD)
        check.eq(f"key {step} {name!r} fields", fields(page), want_fields)
        check.eq(f"key {step} {name!r} board", rows[10:], want_rows)
        check.eq(f"key {step} {name!r} frame", page.eval(READ_FRAMES), [framed])
        if s.can("accessibility"):
            check.eq(f"key {step} {name!r} heard", board_speech(page), ("grid", True, "gridcell", speech))
        if step in KEY_SAID:
            check.eq(f"key {step} {name!r} told", told(s, page), ("polite", KEY_SAID[step]))
    check.eq("the frame on the screen", frame_faults(page, 0, 12, 1), [])
    # The last pair: clearing it leaves no move, and the game ends at once.
    key(page, " ")
    page.wait_for("document.getElementById('OverForm').open")
    check.eq("dialog", dialog_state(page)["headline"], "祝！ 記録更新！")
    dialog = node_named(page, "dialog", "祝！ 記録更新！") if s.can("accessibility") else None
    if not s.can("accessibility") and hasattr(page, "accessible"):
        check.skip("what a screen reader hears of each cell and the dialog's description",
                   "its driver finds elements by role and name only")
        check.eq("the dialog is named by its headline", page.accessible("dialog", "祝！ 記録更新！"), ["OverForm"])
    elif not s.can("accessibility"):
        check.skip("what a screen reader hears", "no accessibility tree through its driver")
    else:
        check.true("the dialog is named by its headline", dialog is not None)
    if dialog:
        check.eq("the dialog's description", dialog.get("description", {}).get("value"),
                 "今回のあなたの得点は 6400,0000,2050、これまでの最高得点は 0。最高得点の記録を入れ替えます。")
        check.eq("the dialog is modal", {p["name"]: p["value"].get("value") for p in dialog["properties"]}.get("modal"),
                 True)
    check.eq("focus on OK", page.eval("document.activeElement.id"), "OverButton1")
    key(page, "Enter")
    page.wait_for("!document.getElementById('OverForm').open")
    page.wait_for(f"localStorage.getItem('{RECORD}') !== null")
    check.eq("record", stored(page), "640000002050.000000")
    check.eq("focus back on the board", page.eval("document.activeElement.id"), "Image5")
    # (The modal dialog keeps the page behind it out of the tree while open.)
    check.eq("the last clear told", told(s, page), ("polite", "2 個消えて 2 点、得点 6400億2050。ゲーム終了。"))
    # F2 from anywhere: a new game, its cursor's cell previewed at once.
    page.eval("document.getElementById('Edit1').focus()")
    key(page, "F2")
    page.wait_for("document.getElementById('Edit2').value !== '2'")
    check.eq("F2 deals a new board", sum(int(v) for v in fields(page)[2:]), 350)
    check.eq("a new game told", told(s, page), ("polite", "新しいゲーム。"))
    check.eq("no frame without the focus", page.eval(READ_FRAMES), [])
    # A pointer movement takes the cursor along: never two previews.
    page.eval("document.getElementById('Image5').focus()")
    page.move(*cell_point(page, 7, 3))
    check.eq("the pointer takes the cursor along", page.eval(READ_FRAMES), [[7, 3]])


def case_cursor_crisp(s, check):
    """The cursor's frame at device scale 1, 2 and 3: a black and a white
    ring, each one design pixel wide in whole device pixels, in its cell only."""
    for scale in (1, 2, 3):
        if scale != 1 and not s.can("scale"):
            check.skip(f"scale {scale}", "no device scale to emulate")
            continue
        page = s.page(scale=scale)
        play(page, board("ZGMO", "OMZZ"))
        page.eval("document.getElementById('Image5').focus()")
        key(page, "Home")
        key(page, "PageDown")
        check.eq(f"scale {scale}: frame", frame_faults(page, 0, 13, scale), [])
        left, top, _, _ = page.box("#Image5")
        width, height, rows = png.decode(page.screenshot(clip=(left + 33, top + 33 * 13, 33, 33)))
        colours = {rows[y][x][:3] for y in range(height) for x in range(width)}
        check.eq(f"scale {scale}: the next cell untouched", len(colours), 2)
        width, height, rows = png.decode(page.screenshot(clip=(left, top, 33, 33)))
        check.eq(f"scale {scale}: the board's corner untouched by a focus ring",
                 {rows[y][x][:3] for y in range(height) for x in range(width)}, {(255, 255, 255)})


def case_first_move(s, check):
    """The page's very first pointer movement over the board only arms the
    preview; the next one previews."""
    page = s.page()
    page.eval(f"zumuGame.play({json.dumps(board('GG', 'ZM'))})", await_promise=True)
    page.move(*cell_point(page, 0, 12))
    check.eq("first movement", (fields(page)[0], page.eval(READ_BOARD)[12:]), ("0", ["GG", "ZM"]))
    page.move(*cell_point(page, 1, 12))
    check.eq("second movement", (fields(page)[0], page.eval(READ_BOARD)[12:]), ("2", ["gg", "ZM"]))


def case_score_texts(s, check):
    """The page's score text and record reader, from the module, against
    the tables of the one implementation."""
    page = s.page()
    with open(os.path.join(ROOT, "tests", "score_texts.tsv"), encoding="utf-8") as f:
        cases = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    got = page.eval(f"""zumuGame.ready.then(() => {json.dumps(cases)}.map(
        ([value, cut, text]) => zumuGame.ScoreText(Number(value), cut === 'cut')))""", await_promise=True)
    for (value, cut, text), result in zip(cases, got):
        check.eq(f"GroupDigits({value}, {cut})", result, text)
    with open(os.path.join(ROOT, "tests", "record_texts.tsv"), encoding="utf-8") as f:
        records = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    got = page.eval(f"""zumuGame.ready.then(() => {json.dumps(records)}.map(([text, want]) => {{
        try {{ return String(zumuGame.ReadRecordText(JSON.parse(text))); }}
        catch (e) {{ return 'error: ' + e.message; }} }}))""", await_promise=True)
    for (text, want), result in zip(records, got):
        if want.startswith("error: "):
            check.eq(f"record {text}", result, want)
        else:
            check.true(f"record {text}: got {result}, want {want}",
                       not result.startswith("error") and float(result) == float(want))


def game_state(page):
    """Whether a game runs, the fields, and the board's picture."""
    return page.eval("zumuGame.rules.zumu_playing()"), fields(page), page.eval(READ_BOARD)


def discard_and_reload(s, page):
    """A page frozen in the background, its renderer ended, and the page
    loaded again in the same tab, as a phone's browser does when the player
    comes back."""
    page.send("Page.setWebLifecycleState", {"state": "frozen"})
    time.sleep(0.3)
    s.browser.post("Page.crash", session=page.session)
    s.browser.wait_event(lambda e: e["method"] == "Inspector.targetCrashed" and e.get("sessionId") == page.session)
    page.reload()


def case_resume(s, check):
    """A running game comes back after a reload and a discard, for its tab
    alone, as it was: board, score, counts, highlight, size field, and the
    first movement only arms the preview. Quit, Start and the game's end
    leave nothing to bring back; a kept text that holds no game is dropped."""
    page = s.page()
    fresh = game_state(page)
    play(page, GAME_BOARD)
    release_after(page, (1, 11))  # six M: 6250
    page.move(*cell_point(page, 1, 13))  # the Z pair highlighted
    before = game_state(page)
    check.eq("the game before", (before[:2], before[2][12:]),
             ((1, ["2", "6250", "3", "4", "1", "3"]), ["MzG", "GzOOG"]))
    ways = [("reload", page.reload)]
    if s.can("lifecycle"):
        ways.append(("discard", lambda: discard_and_reload(s, page)))
    else:
        check.skip("a discard", "no way to freeze and end a page's renderer from outside; a reload stands for it")
    for way, bring_back in ways:
        bring_back()
        check.eq(f"{way}: the game comes back", game_state(page), before)
        check.eq(f"{way}: told as no new game", told(s, page)[1], "")
        page.move(*cell_point(page, 2, 13))
        check.eq(f"{way}: the first movement only arms", game_state(page), before)
    page.move(*cell_point(page, 0, 12))
    check.eq("then the preview follows", (fields(page)[0], page.eval(READ_BOARD)[12:]), ("1", ["MZG", "GZOOG"]))
    other = s.page()
    check.eq("a second tab starts fresh", game_state(other), fresh)
    s.close_page(other)
    # Start drops the game for the new one; Quit and the end drop it for good.
    play(page, board("GG", "ZM"))
    page.reload()
    check.eq("after Start, the new game comes back", game_state(page)[:2], (1, ["0", "0", "1", "2", "1", "0"]))
    page.eval("document.getElementById('Button2').click()")
    page.reload()
    check.eq("after Quit, nothing", game_state(page), fresh)
    play(page, board("GG", "ZM"))
    release_after(page, (0, 12))
    page.move(*cell_point(page, 0, 13))
    page.wait_for("document.getElementById('OverForm').open")
    page.reload()
    check.eq("after the end, nothing", (game_state(page), page.eval("document.getElementById('OverForm').open")),
             (fresh, False))
    check.eq("the record kept as ever", stored(page), "2.000000")
    for text in ("zumu-game-1 " + "1" * 350, "zumu-game-2 x", "{}"):
        page.eval(f"sessionStorage.setItem('zumu-game', {json.dumps(text)})")
        page.reload()
        check.eq(f"{text[:16]!r}: ignored", (game_state(page), page.eval("sessionStorage.getItem('zumu-game')")),
                 (fresh, None))


def case_first_visit(s, check):
    """A first visit asks the host for each file once (the service worker's
    copies apart), and the page asks the player nothing."""
    page = s.page()
    page.wait_for("!navigator.serviceWorker || navigator.serviceWorker.ready.then(() => true)")
    time.sleep(1)
    page_requests = [path for path, referer in s.server.requests if "sw.js" not in referer]
    print(f"{s.engine.name}: first visit: {' '.join(page_requests)}")
    twice = sorted({path for path in page_requests if page_requests.count(path) > 1})
    check.eq("files fetched twice", twice, [])
    for name in ("zumu.wasm", "tiles.png", "main.js", "style.css", "zumu-gothic.woff2"):
        check.true(f"{name} fetched", "/games/zumu/" + name in page_requests)
    if hasattr(s.engine, "console"):
        # Its driver's windows print no console: the browser as a player starts it.
        check.eq("the console of a visit in the browser itself", s.engine.console(s.url), [])


# Everything the policy keeps out, tried: each kind, and whether the browser
# said it was refused (a violation event) or it did not load.
POLICY_PROBE = r"""new Promise(resolve => {
  const other = %s, seen = [];
  document.addEventListener('securitypolicyviolation', e => seen.push(e.effectiveDirective || e.violatedDirective));
  const img = new Image(); img.src = other + 'tiles.png';
  fetch(other + 'zumu.wasm').catch(() => {});
  const script = document.createElement('script'); script.textContent = 'window.zumuInline = 1';
  document.head.append(script);
  const frame = document.createElement('iframe'); frame.src = 'index.html'; document.body.append(frame);
  const object = document.createElement('object'); object.data = 'icon-32.png'; object.type = 'image/png';
  document.body.append(object);
  setTimeout(() => resolve({seen, inline: window.zumuInline === 1}), 1000);
})"""


def case_policy(s, check):
    """The page's policy keeps out, in every engine, another origin's files,
    inline script, plugins and frames; and no engine finds a word in it it
    does not know (a console error, checked with every case)."""
    page = s.page()
    other = s.url.replace("127.0.0.1", "localhost")
    got = page.eval(POLICY_PROBE % json.dumps(other), await_promise=True)
    check.eq("inline script ran", got["inline"], False)
    for kind in ("img", "connect", "script", "frame", "object"):
        check.true(f"{kind}: refused ({got['seen']})", any(d.startswith(kind) for d in got["seen"]))
    # What the browser said of these refusals is what this case asked for.
    s.expected = re.compile(r"refused|content.security.policy|blocked|csp|ERR_BLOCKED|access control|"
                            r"SECURITY ERROR|violat|request failed: $", re.I)


def case_focus(s, check):
    """No focus rectangle or selection the design does not draw: Tab leaves
    no field's text selected on its way to the board, a dialog the pointer
    brought up gives OK the focus without the rectangle, the keys bring it."""
    page = s.page()
    play(page, board("GG", "ZM"))
    page.eval("document.getElementById('Button1').focus()")
    tab_walk(page, len(TAB_ORDER) - 1)
    check.eq("Tab's last stop", page.eval("document.activeElement.id"), "Image5")
    check.eq("selections left behind", page.eval("[...document.querySelectorAll('input')]"
                                                 ".filter(e => e.selectionStart !== e.selectionEnd).map(e => e.id)"),
             [])
    release_after(page, (0, 12))
    page.move(*cell_point(page, 0, 13))
    page.wait_for("document.getElementById('OverForm').open")
    ring = "[document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]"
    check.eq("OK after a game ended by the pointer", page.eval(ring), ["OverButton1", "none"])
    key(page, "Tab", shift=True)
    key(page, "Tab")
    check.eq("OK after the keys", page.eval(ring), ["OverButton1", "dotted"])
    key(page, "Enter")
    page.wait_for("!document.getElementById('OverForm').open")


def case_persist(s, check):
    """A beaten record asks that storage be kept only where the browser
    already allows it (it asks the player nothing then): with no permission
    it is not asked (every case checks that), with it, it is."""
    if not hasattr(s.engine, "grant_persistence"):
        raise Skip("no persistent storage in this engine, or no way to grant it from outside")
    s.engine.grant_persistence(s.origin)
    page = s.page()
    end_with_record(page, None)
    click_ok(page)
    page.wait_for("window.zumuAsked.length > 0 || new Promise(r => setTimeout(() => r(true), 2000))")
    check.eq("asked, with the permission granted", page.eval("window.zumuAsked"), ["granted"])
    check.eq("kept", page.eval("navigator.storage.persisted()", await_promise=True), True)


def case_labels(s, check):
    """The instructions fit inside the board at every scale the window takes
    (engines draw the same font a few per cent wider or narrower)."""
    measure = """(() => { const f = document.getElementById('Form1').getBoundingClientRect(), k = f.width / 842;
      return [1, 2, 3, 4, 5, 6].map(i => { const r = document.createRange();
        r.selectNodeContents(document.getElementById('Label' + i));
        return (r.getBoundingClientRect().right - f.left) / k; }); })()"""
    for width in (900, 700, 560, 480):
        page = s.page(width, round(width * 0.62))
        rights = page.eval(measure)
        print(f"{s.engine.name}: window {width} px: the labels end at {[round(v, 1) for v in rights]}")
        check.true(f"window {width} px: labels inside the board (833): {rights}", max(rights) <= 833)
        s.close_page(page)


def case_design_followed(s, check):
    """The page built from a tree whose main window design moves Quit and
    renames it: the page shows it there, under the new name, and a click
    there quits."""
    tree = os.path.join(s.root, "tree")
    for part in ("rules", "record", "web", "resources", "ui"):
        shutil.copytree(os.path.join(ROOT, part), os.path.join(tree, part))
    ui = os.path.join(tree, "resources", "zumumain.ui")
    with open(ui, encoding="utf-8") as f:
        text = f.read()
    quit_before = "<x>728</x><y>8</y>"
    assert quit_before in text and "<string>終了</string>" in text
    with open(ui, "w", encoding="utf-8") as f:
        f.write(text.replace(quit_before, "<x>600</x><y>10</y>").replace("<string>終了</string>",
                                                                          "<string>ゲーム終了</string>"))
    out = os.path.join(s.root, "games", "moved")
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "web", "build.py"), out, tree], check=True,
                   stdout=subprocess.DEVNULL)
    page = s.page(url=s.url.replace("/zumu/", "/moved/"))
    want = [row for row in places("zumumain", root=tree) if row[0] == "#Button2"]
    check.eq("the design's Quit moved", want, [("#Button2", 600, 10, 105, 33, "ゲーム終了")])
    ox, oy = origin(page)
    box = page.box("#Button2")
    check.eq("Quit where the design puts it", [round(box[0] - ox), round(box[1] - oy), round(box[2]), round(box[3])],
             [600, 10, 105, 33])
    check.eq("Quit's caption", page.eval("document.getElementById('Button2').textContent"), "ゲーム終了")
    play(page, board("ZG"))
    x, y = next(c for c in design.read("zumumain", tree)[1] if c.name == "Button2").centre()
    page.click(ox + x, oy + y)
    page.wait_for("!document.getElementById('Form1').classList.contains('playing')")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def run(build, name, engine):
    """One case in a browser of its own: 0 passed, 1 failed, SKIP."""
    try:
        s = Session(build, engine, copy=(name == "update"))
    except engines.Unavailable as e:
        print(f"SKIPPED: {e}")
        return engines.SKIP
    check = Check(engine)
    version = s.engine.version
    try:
        CASES[name](s, check)
        check.failures += s.problems()
    except Skip as e:
        check.skip(f"web.{name}", str(e))
        return engines.SKIP
    except (cdp.Error, OSError, KeyError, TypeError) as e:
        check.failures.append(f"stopped: {type(e).__name__}: {e}")
    finally:
        s.close()
    for failure in check.failures:
        print(f"FAIL ({engine}, {name}):", failure)
    if not check.failures:
        print(f"web.{name} in {engine} ({version}): passed")
    return 1 if check.failures else 0


def main():
    build, name = sys.argv[1], sys.argv[2]
    engine = sys.argv[3] if len(sys.argv) > 3 else "chromium"
    if name != "all":
        return run(build, name, engine)
    results = [run(build, case, engine) for case in CASES]
    if 1 in results:
        return 1
    return engines.SKIP if all(r == engines.SKIP for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
