#!/usr/bin/python3
"""The game as a screen reader hears it, through AT-SPI.

Run by atspi_check.sh, which gives it an X server and a session bus with
at-spi2-core's accessibility bus on it. Listens for what the game tells a
screen reader (focus, name changes, text changes), starts the game, and:

- reads the main window's fields and board from the tree, and Tabs through
  every stop, the board last, hearing each one's name;
- plays a whole dealt game by keys alone, always heading for the nearest
  group: each key's announced cursor cell must be the one the key moved to,
  with the name the tree gives that cell, and the size field must show what
  that name says a clear would take; each clear's new name at the cursor is
  heard as a name change (and no other cell is announced);
- checks the names against the board itself: each cell's column and row
  against its place on screen, the tiles named against the four counts;
- hears the game-over dialog (headline, description, then its fields and
  its default OK by Tab), and the warning that the record could not be
  saved (the shell script put a folder in its place), which must read as
  an alert;
- quits by keys: the game must exit with 0 (leaks fail it in the sanitizer
  build).

Usage: atspi_check.py GAME LOG
"""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

COLUMNS, ROWS, CELL = 25, 14, 33
KEY_WAIT = 10.0  # seconds for a key's events (they come in well under 0.1 s)
START_WAIT = 30.0  # for the game to show up, slow in the sanitizer build

FIELDS = ["得点", "Ｚの数", "緑のＵの数", "Ｍの数", "橙のＵの数", "消える駒の数"]
KIND_FIELD = {"Z": "Ｚの数", "緑のU": "緑のＵの数", "M": "Ｍの数", "橙のU": "橙のＵの数"}
# Where Tab goes from Start: the window's order, the board last.
TAB_ORDER = ["得点", "Ｚの数", "緑のＵの数", "Ｍの数", "橙のＵの数", "終了", "消える駒の数", "盤面"]
# A cell's name; for one turn after an input that has something to say, the
# cursor's cell is a new object whose name starts with what it says.
NAME = re.compile(r"(空き|Z|緑のU|M|橙のU)、(\d+)列 (\d+)行(?:、(?:(\d+) 個|(ZUMU!)))?$")
WRITE_FAILED = "ファイルが開けず、記録の更新に失敗しました。"


class Failure(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


class Heard:
    """One event as a screen reader gets it: what, from whom, and the name
    it would read (a name change's new value, else the source's name)."""

    def __init__(self, event):
        self.type = event.type
        self.detail1 = event.detail1
        self.source = event.source
        self.data = event.any_data if isinstance(event.any_data, str) else None
        try:
            self.role = event.source.getRole()
            self.name = event.source.name
        except Exception:  # gone already
            self.role, self.name = None, None
        if self.type.startswith("object:property-change:accessible-name") and self.data is not None:
            self.name = self.data
        self.at = time.monotonic()

    def __str__(self):
        role = self.role.value_nick.replace("-", " ") if self.role is not None else "?"
        return f"{self.type}({self.detail1}) [{role}] {self.name!r}" + (
            f" {self.data!r}" if self.data is not None and self.data != self.name else "")


heard = []
running = []  # the game, ended if the check stops early
context = GLib.MainContext.default()


def listen(event):
    heard.append(Heard(event))


def wait_until(ready, timeout):
    """Runs the main loop until ready() gives something, for at most timeout s."""
    deadline = time.monotonic() + timeout
    while True:
        result = ready()
        if result:
            return result
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        timer = GLib.timeout_source_new(max(1, int(left * 1000)))
        timer.set_callback(lambda *_: False)
        timer.attach(context)
        context.iteration(True)
        timer.destroy()


class Ear:
    """Reads what was heard in order: each wait takes the events up to the
    one it waits for, and hands back those it passed over."""

    def __init__(self):
        self.next = 0

    def wait(self, what, match, timeout=KEY_WAIT):
        def found():
            for i in range(self.next, len(heard)):
                if match(heard[i]):
                    return i + 1
            return None

        end = wait_until(found, timeout)
        if end is None:
            since = "\n  ".join(str(e) for e in heard[self.next:]) or "(nothing)"
            raise Failure(f"not heard within {timeout:.0f} s: {what}; heard since:\n  {since}")
        passed, self.next = heard[self.next:end - 1], end
        return heard[end - 1], passed


def focused(event):
    return event.type == "object:state-changed:focused" and event.detail1 == 1


def is_cell(event):
    return event.role == pyatspi.ROLE_TABLE_CELL


def name_changed(event):
    return event.type == "object:property-change:accessible-name"


def press(key):
    subprocess.run(["xdotool", "key", key], check=True)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def window_of(accessible):
    """The top-level window an accessible lies in."""
    while accessible.parent is not None and accessible.parent.getRole() != pyatspi.ROLE_APPLICATION:
        accessible = accessible.parent
    return accessible


def labels_in(accessible):
    return [accessible.name] if accessible.getRole() == pyatspi.ROLE_LABEL else [
        text for child in children(accessible) for text in labels_in(child)]


def text_of(accessible):
    """A field's text, as a screen reader reads its line: by its runs of
    attributes, which must hold the whole text (an empty run loses the
    line's last character)."""
    text = accessible.queryText()
    whole = text.getText(0, -1)
    if whole:
        _, start, end = text.getAttributeRun(0, False)
        check((start, end) == (0, len(whole)),
              f"{accessible.name} reads {whole!r} in a run of attributes from {start} to {end}")
    return whole


def parse(name):
    m = NAME.search(name or "")
    check(m, f"a cell is named {name!r}")
    kind, column, row, count, zumu = m.groups()
    return kind, int(column) - 1, int(row) - 1, int(count) if count else None, bool(zumu)


def size_text(name):
    """What the size field shows with the cursor on a cell of that name."""
    _, _, _, count, zumu = parse(name)
    return "ZUMU!" if zumu else str(count) if count else "0"


def clearable(name):
    _, _, _, count, zumu = parse(name)
    return zumu or (count or 0) >= 2


class Game:
    def __init__(self, exe, log):
        self.log = open(log, "w")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([exe], stdout=self.log, stderr=subprocess.STDOUT, env=env)
        running.append(self.process)
        self.app = wait_until(self.find_app, START_WAIT)
        check(self.app, f"the game did not show up on the accessibility bus in {START_WAIT:.0f} s")
        self.window = wait_until(self.find_window, START_WAIT)
        check(self.window, "the game's window is not in the tree")
        self.ear = Ear()

    def find_app(self):
        check(self.process.poll() is None, f"the game exited with {self.process.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def find_window(self):
        for window in children(self.app):
            if window.name.startswith("\u3000ＺＵＭＵ を探せ！\u3000\u3000（ver."):
                return window
        return None

    def dialog_shown(self):
        return any(w.getRole() == pyatspi.ROLE_DIALOG and w.getState().contains(pyatspi.STATE_SHOWING)
                   for w in children(self.app))

    def control(self, name, role=None):
        found = [c for c in children(self.window) if c.name == name and (role is None or c.getRole() == role)]
        check(len(found) == 1, f"{len(found)} controls named {name!r} (role {role}) in the window")
        return found[0]


class Board:
    """The board as the tree shows it, each cell placed by where it is on screen."""

    def __init__(self, table):
        self.table = table
        check(table.childCount == COLUMNS * ROWS, f"the board has {table.childCount} cells")
        bx, by, bw, bh = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check((bw, bh) == (COLUMNS * CELL, ROWS * CELL), f"the board is {bw} x {bh}")
        self.cells = {}
        self.place = {}  # child index -> (column, row)
        for index, cell in enumerate(children(table)):
            check(cell.getRole() == pyatspi.ROLE_TABLE_CELL, f"cell {index} is a {cell.getRoleName()}")
            x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            c, r = (x - bx) // CELL, (y - by) // CELL
            check((x - bx, y - by, w, h) == (c * CELL, r * CELL, CELL, CELL) and (c, r) not in self.cells,
                  f"cell {index} lies at {x - bx},{y - by}, {w} x {h} on the board")
            self.cells[c, r] = cell
            self.place[index] = (c, r)
        self.names = {}

    def read(self):
        """Every cell's name; each must say the column and row where it lies.
        (A cell may be a new object since the last read: Qt 6.4 makes the
        cursor's cell anew to tell what an input did.)"""
        self.cells = {self.place[index]: cell for index, cell in enumerate(children(self.table))}
        self.names = {place: cell.name for place, cell in self.cells.items()}
        for (c, r), name in self.names.items():
            _, column, row, _, _ = parse(name)
            check((column, row) == (c, r), f"the cell at column {c + 1}, row {r + 1} is named {name!r}")
        return self.names

    def place_of(self, cell):
        return self.place.get(cell.getIndexInParent())


def steps(frm, to):
    """The shortest keys from one cell to another (arrows, Home/End, Page Up/Down)."""
    (c, r), (tc, tr) = frm, to
    across = min([["Left"] * (c - tc) if c >= tc else ["Right"] * (tc - c),
                  ["Home"] + ["Right"] * tc, ["End"] + ["Left"] * (COLUMNS - 1 - tc)], key=len)
    down = min([["Up"] * (r - tr) if r >= tr else ["Down"] * (tr - r),
                ["Page_Up"] + ["Down"] * tr, ["Page_Down"] + ["Up"] * (ROWS - 1 - tr)], key=len)
    return across + down


def moved(place, key):
    c, r = place
    return {"Left": (max(c - 1, 0), r), "Right": (min(c + 1, COLUMNS - 1), r),
            "Up": (c, max(r - 1, 0)), "Down": (c, min(r + 1, ROWS - 1)),
            "Home": (0, r), "End": (COLUMNS - 1, r), "Page_Up": (c, 0), "Page_Down": (c, ROWS - 1)}[key]


class Player:
    def __init__(self, game, board, size_field):
        self.game, self.board, self.ear, self.size = game, board, game.ear, size_field
        self.counts = {field: game.control(field, pyatspi.ROLE_TEXT) for field in KIND_FIELD.values()}
        self.cursor = (0, ROWS - 1)  # where the cursor starts
        self.keys = 0
        self.delays = []

    def quiet(self, passed, what):
        """No cell may be announced among events passed over (a cell losing
        the focus is no announcement)."""
        for event in passed:
            check(not (is_cell(event) and (focused(event) or name_changed(event))),
                  f"{what}: a cell was announced out of turn: {event}")

    def announced(self, what, pressed):
        """Waits for the cursor cell's focus event and checks it is the
        model's cell, with the tree's name for it."""
        event, passed = self.ear.wait(what, lambda e: focused(e) and is_cell(e))
        self.quiet(passed, what)
        if pressed is not None:
            self.delays.append(event.at - pressed)
        place = self.board.place_of(event.source)
        check(place == self.cursor, f"{what}: the focus went to {place}, not to the cursor's {self.cursor}")
        tree = event.source.name
        check(event.name == tree and parse(tree)[1:3] == place,
              f"{what}: heard {event.name!r}, the tree names the cell {tree!r}")
        self.board.names[place] = tree
        states = event.source.getState()
        check(states.contains(pyatspi.STATE_FOCUSED), f"{what}: the announced cell is not in a focused state")
        return event, passed

    def renamed(self, what, name=None):
        """Waits for the cursor cell's name change, or the focus event of the
        cell made anew to tell what the input did, and checks it against the
        tree's name for the cell, as given or read once heard."""
        event, passed = self.ear.wait(what, lambda e: is_cell(e) and (name_changed(e) or focused(e)))
        self.quiet(passed, what)
        name = name or self.board.read()[self.cursor]
        check(self.board.place_of(event.source) == self.cursor and event.name == name,
              f"{what}: heard {event}, the tree names the cursor's cell {name!r}")

    def edge(self, what):
        """A key at the edge tells so: the cursor's cell made anew, named by
        what it says."""
        event, passed = self.ear.wait(what, lambda e: is_cell(e) and focused(e))
        self.quiet(passed, what)
        check("端" in (event.name or "") and self.board.place_of(event.source) == self.cursor, f"{what}: heard {event}")

    def key(self, key):
        """A cursor key: the focus event names the cell it moved to, and the
        size field shows (and says) what that name says a clear takes."""
        before, shown = self.cursor, text_of(self.size)
        self.cursor = moved(self.cursor, key)
        self.keys += 1
        pressed = time.monotonic()
        press(key)
        if self.cursor == before:
            self.edge(f"{key} at the edge, at column {before[0] + 1}, row {before[1] + 1}")
            return
        event, passed = self.announced(f"{key} to column {self.cursor[0] + 1}, row {self.cursor[1] + 1}", pressed)
        want = size_text(event.name)
        check(text_of(self.size) == want,
              f"{key}: the cursor's cell is named {event.name!r}, the size field shows {text_of(self.size)!r}")
        if want != shown:
            check(any(e.type.startswith("object:text-changed:insert") and e.data == want and
                      e.name == "消える駒の数" for e in passed),
                  f"{key}: the size field became {want!r} without saying so")

    def clear(self):
        """Space on a group: the score says it changed, and the cursor's new
        name is heard as a name change (no event when it reads as before).
        Returns whether the game goes on."""
        # Read anew: a key at an edge makes the cursor's cell a new object.
        name = self.board.read()[self.cursor]
        kind, _, _, count, zumu = parse(name)
        # A group is of one kind; a ZUMU is of all four.
        selected = [p for p, cell in self.board.cells.items()
                    if (zumu or parse(self.board.names[p])[0] == kind) and
                    cell.getState().contains(pyatspi.STATE_SELECTED)]
        check(self.cursor in selected and (len(selected) >= 4 if zumu else len(selected) == count),
              f"{name!r}: {len(selected)} cells are selected")
        self.keys += 1
        press("space")
        _, passed = self.ear.wait(f"Space on {name!r}: the score changes",
                                  lambda e: e.type.startswith("object:text-changed:insert") and e.name == "得点")
        self.quiet(passed, f"Space on {name!r}")
        names = self.board.read()
        # The game decides when it is over (a ZUMU left alone does not keep
        # it going): once it is, the dialog is up before the tree answers.
        ended = self.game.dialog_shown()
        after = names[self.cursor]
        if after != name and not ended:
            self.renamed(f"Space on {name!r}: the cursor's cell is now {after!r}", after)
        return not ended

    def counts_agree(self):
        """The tiles named of each kind are as many as its count field says."""
        named = {}
        for name in self.board.names.values():
            kind = parse(name)[0]
            named[kind] = named.get(kind, 0) + 1
        for kind, field in KIND_FIELD.items():
            shown = text_of(self.counts[field])
            check(shown == str(named.get(kind, 0)), f"{named.get(kind, 0)} cells are named {kind}, {field} is {shown}")

    def play(self):
        """The nearest group each time (a ZUMU first) until the game ends;
        returns the number of clears."""
        clears = 0
        while True:
            names = self.board.names
            self.counts_agree()
            targets = [p for p, n in names.items() if clearable(n)]
            check(targets, "no group left, yet the game went on")
            zumus = [p for p in targets if size_text(names[p]) == "ZUMU!"]
            target = min(zumus or targets, key=lambda p: (len(steps(self.cursor, p)), p))
            for key in steps(self.cursor, target):
                self.key(key)
            clears += 1
            if not self.clear():
                return clears


def main():
    exe, log = sys.argv[1:3]
    pyatspi.Registry.registerEventListener(
        listen, "object:state-changed:focused", "object:property-change:accessible-name",
        "object:text-changed:insert", "window:activate", "object:announcement")
    game = Game(exe, log)
    ear = game.ear

    # The window's fields, by name, and the board.
    for name in FIELDS:
        field = game.control(name, pyatspi.ROLE_TEXT)
        check("Text" in field.get_interfaces(), f"{name} has no text to read")
    size = game.control("消える駒の数", pyatspi.ROLE_TEXT)
    check(text_of(size) == "0", f"the size field reads {text_of(size)!r}")
    table = game.control("盤面")
    check(table.getRole() == pyatspi.ROLE_TABLE, f"the board is a {table.getRoleName()}")
    check(table.getState().contains(pyatspi.STATE_FOCUSABLE), "the board cannot take the focus")
    board = Board(table)
    print(f"window: {', '.join(FIELDS)} as text, the board a table named 盤面 of {table.childCount} cells")

    # Focus to the window; Start has it first. Then Tab round every stop.
    window_id = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "ver\\."],
                               check=True, capture_output=True, text=True, timeout=30).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=30)
    ear.wait("the window takes the focus: Start", lambda e: focused(e) and e.name == "スタート")
    delays = []
    for stop in TAB_ORDER:
        pressed = time.monotonic()
        press("Tab")
        event, _ = ear.wait(f"Tab to {stop}", focused)
        delays.append(event.at - pressed)
        check(event.name == stop, f"Tab went to {event} instead of {stop}")
    board.read()
    player = Player(game, board, size)
    player.announced("the board's cursor cell before Start", None)
    press("Tab")
    ear.wait("Tab from the board to Start", lambda e: focused(e) and e.name == "スタート")
    press("shift+Tab")
    ear.wait("Shift+Tab from Start to the board", lambda e: focused(e) and e.name == "盤面")
    player.announced("the cursor cell again", None)
    print(f"Tab: {' → '.join(['スタート'] + TAB_ORDER)} → {board.names[player.cursor]}; "
          f"focus heard {min(delays) * 1000:.0f}–{max(delays) * 1000:.0f} ms after the key")

    # A new game from the board: the cursor stays where it was, its cell
    # named anew.
    press("F2")
    player.renamed("F2: the new board's cursor cell")
    first = board.names[player.cursor]
    # Held at the edges: each says so, and the next key's cell is announced.
    for key in ["Left", "Down", "Page_Up", "Up", "End", "Right", "Home", "Page_Down"]:
        player.key(key)
    print(f"F2: {first}; the keys at the edges said so")

    clears = player.play()
    score = text_of(game.control("得点", pyatspi.ROLE_TEXT))
    cleared = all(parse(n)[0] == "空き" for n in board.names.values())
    print(f"played by keys: {clears} clears, {player.keys} keys, score {score}; the cursor cell heard "
          f"{min(player.delays) * 1000:.0f}–{max(player.delays) * 1000:.0f} ms after each key")

    # The game-over dialog opens on its first field (the window's keyboard
    # order); Tab reaches its OK, which Return would press from anywhere.
    first, _ = ear.wait("the game-over dialog takes the focus", focused)
    dialog = first.source.parent
    headline = "祝！ 完全制覇達成！" if cleared else "祝！ 記録更新！"
    described = f"今回のあなたの得点は {score}、これまでの最高得点は 0。最高得点の記録を入れ替えます。"
    check(dialog.getRole() == pyatspi.ROLE_DIALOG, f"the focus went to {first} when the game ended")
    check(dialog.name == headline, f"the game-over dialog is named {dialog.name!r}, not {headline!r}")
    check(dialog.description == described,
          f"the game-over dialog is described as {dialog.description!r}, not {described!r}")
    fields = []
    for stop in ["今回のあなたの得点は", "これまでの最高得点は", "ＯＫ"]:
        if fields:
            press("Tab")
            first, _ = ear.wait(f"Tab to the dialog's {stop}", focused)
        check(first.name == stop and first.source.parent == dialog, f"heard {first} in the dialog, not {stop}")
        fields.append(f"{first.name} {text_of(first.source)}" if first.role == pyatspi.ROLE_TEXT else first.name)
    check(fields[:2] == [f"今回のあなたの得点は {score}", "これまでの最高得点は 0"], f"the dialog's fields read {fields}")
    check(first.role == pyatspi.ROLE_PUSH_BUTTON and first.source.getState().contains(pyatspi.STATE_IS_DEFAULT),
          f"the dialog's last stop is {first}, not the default button")
    print(f"dialog: {dialog.name!r}, {dialog.description!r}; Tab: {' → '.join(fields)}")

    # OK: the record cannot be saved, and the warning reads as an alert.
    press("space")
    button, _ = ear.wait("the warning's OK takes the focus",
                         lambda e: focused(e) and e.role == pyatspi.ROLE_PUSH_BUTTON and window_of(e.source) != dialog)
    alert = window_of(button.source)
    texts = labels_in(alert)
    check(alert.getRole() == pyatspi.ROLE_ALERT, f"the warning is a {alert.getRoleName()}, not an alert")
    check(WRITE_FAILED in texts, f"the warning says {texts}")
    # Qt 6.8 and later announce its text too, once it has the focus.
    if tuple(int(n) for n in game.app.get_toolkit_version().split(".")[:2]) >= (6, 8):
        ear.wait("the warning's text announced", lambda e: e.type == "object:announcement" and e.data == WRITE_FAILED)
    print(f"warning: an alert named {alert.name!r} saying {WRITE_FAILED}")
    press("space")

    # Back on the board (the window handed the focus, as a window manager
    # would: this X server has none); Shift+Tab twice to Quit, and Space.
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=30)
    player.announced("back on the board after the warning", None)
    for stop in ["消える駒の数", "終了"]:
        press("shift+Tab")
        event, _ = ear.wait(f"Shift+Tab to {stop}", focused)
        check(event.name == stop, f"Shift+Tab went to {event} instead of {stop}")
    press("space")
    try:
        code = game.process.wait(timeout=START_WAIT)
    except subprocess.TimeoutExpired:
        game.process.kill()
        raise Failure("the game did not end after Quit")
    check(code == 0, f"the game exited with {code} after Quit")
    print("Quit by keys: the game exited with 0")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
    finally:
        for process in running:
            if process.poll() is None:
                process.kill()
