#!/usr/bin/python3
"""The game as a blind player hears it: what Orca says, from the log of the
speech server orca_check.sh gave it, while this plays a whole game by keys.

It looks for what must be heard, not for Orca's words (they change between
its releases):
- Start by Space on スタート: that a new game began;
- the board reached by Shift+Tab, and every cursor key: the cursor's cell by
  its column and row; a key at the edge: the cell again;
- Where Am I (KP_Enter): the cell's column and row of the table's 25 and 14;
- F2 on the board: a new game, and the cursor's cell;
- each clear: the count the cell's name promised (or ZUMU), and the new
  score in its spoken form, as the score field shows it;
- the game-over dialog: its headline and this game's score.
The board is read through AT-SPI only to choose the next move.

Usage: orca_check.py GAME SPEECH_LOG GAME_LOG
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

COLUMNS, ROWS = 25, 14
KEY_WAIT = 10.0
START_WAIT = 60.0
HEADLINES = ["祝！ 完全制覇達成！", "祝！ 記録更新！", "ゲームオーバー"]
NAME = re.compile(r"(空き|Z|緑のU|M|橙のU)、(\d+)列 (\d+)行(?:、(?:(\d+) 個|(ZUMU!)))?$")


class Failure(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


def spoken(score):
    """A score as the game says it: by myriads (万, 億, 兆), zero groups left out."""
    text = ""
    for unit, scale in (("兆", 10**12), ("億", 10**8), ("万", 10**4), ("", 1)):
        group, score = divmod(score, scale)
        if group:
            text += f"{group}{unit}"
    return text or "0"


class Speech:
    """What Orca said, line by line, read as it comes."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def lines(self):
        with open(self.path, encoding="utf-8") as log:
            return [line.rstrip("\n").split(" ", 2) + [""] * 2 for line in log][:]

    def mark(self):
        self.seen = len(self.lines())

    def wait(self, what, ok, timeout=KEY_WAIT):
        """Waits for utterances since the mark that together satisfy ok; the
        text heard is handed back."""
        deadline = time.monotonic() + timeout
        while True:
            said = [text for _, kind, text, *_ in self.lines()[self.seen:] if kind == "SPEAK"]
            heard = " | ".join(said)
            if ok(heard):
                return heard
            if time.monotonic() > deadline:
                raise Failure(f"{what}: Orca said {heard!r}")
            time.sleep(0.05)


def cell_said(c, r):
    return lambda heard: f"{c + 1}列 {r + 1}行" in heard


class Game:
    def __init__(self, exe, log):
        self.log = open(log, "w")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)  # Orca's presence must turn it on
        self.process = subprocess.Popen([exe], stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.app = self.wait_for(self.find_app, "the game on the accessibility bus")
        self.window = self.wait_for(lambda: self.find(self.app, None, "\u3000ＺＵＭＵ を探せ！", prefix=True),
                                    "the game's window")
        self.board = self.wait_for(lambda: self.find(self.window, pyatspi.ROLE_TABLE, "盤面"), "the board")
        self.score = self.find(self.window, pyatspi.ROLE_TEXT, "得点")

    def wait_for(self, find, what):
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline:
            check(self.process.poll() is None, f"the game exited with {self.process.returncode}")
            found = find()
            if found:
                return found
            time.sleep(0.2)
        raise Failure(f"{what} did not show up in {START_WAIT:.0f} s")

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    @staticmethod
    def find(parent, role, name=None, prefix=False):
        for i in range(parent.childCount):
            child = parent.getChildAtIndex(i)
            if child is None or (role is not None and child.getRole() != role):
                continue
            if name is None or child.name == name or (prefix and child.name.startswith(name)):
                return child
        return None

    def cells(self):
        """Each cell's (kind, count or None, zumu) by (column, row)."""
        table = self.board.queryTable()
        check((table.nRows, table.nColumns) == (ROWS, COLUMNS),
              f"the board is a table of {table.nRows} rows, {table.nColumns} columns")
        found = {}
        for c in range(COLUMNS):
            for r in range(ROWS):
                m = NAME.search(table.getAccessibleAt(r, c).name)
                check(m and (int(m.group(2)), int(m.group(3))) == (c + 1, r + 1),
                      f"the table's cell at row {r + 1}, column {c + 1} is named {m and m.group(0)!r}")
                found[c, r] = (m.group(1), int(m.group(4)) if m.group(4) else None, bool(m.group(5)))
        return found

    def score_value(self):
        text = self.score.queryText().getText(0, -1)
        return int(text.replace(",", ""))


def key(speech, name, what, ok):
    speech.mark()
    subprocess.run(["xdotool", "key", name], check=True)
    return speech.wait(f"{what} ({name})", ok)


def main():
    exe, speech_log, game_log = sys.argv[1:4]
    speech = Speech(speech_log)
    # Orca says it is on once it runs.
    speech.wait("Orca starting", lambda heard: heard != "", timeout=START_WAIT)
    speech.mark()
    game = Game(exe, game_log)
    try:
        speech.wait("the window opening", lambda heard: "スタート" in heard, timeout=START_WAIT)
        report = {}
        report["start"] = key(speech, "space", "Start", lambda h: "新しいゲーム" in h)
        report["board"] = key(speech, "shift+Tab", "the board reached", cell_said(0, 13))
        report["arrow"] = key(speech, "Right", "a cursor key", cell_said(1, 13))
        key(speech, "Left", "a cursor key", cell_said(0, 13))
        report["edge"] = key(speech, "Left", "a cursor key at the edge", cell_said(0, 13))
        report["where"] = key(speech, "KP_Enter", "Where Am I",
                              lambda h: re.search(r"\b1\b\D+\b25\b\D+\b14\b\D+\b14\b", h) and "1列 14行" in h)
        report["new game"] = key(speech, "F2", "a new game by F2",
                                 lambda h: "新しいゲーム" in h and "1列 14行" in h)
        at, score, clears, zumus = (0, 13), 0, 0, 0
        while True:
            cells = game.cells()
            targets = [p for p, (_, count, zumu) in cells.items() if zumu or (count or 0) >= 2]
            check(targets, "no cell offers a clear, yet no dialog came")
            # A ZUMU first when there is one, else the nearest group.
            target = min(targets, key=lambda p: (not cells[p][2], abs(p[0] - at[0]) + abs(p[1] - at[1])))
            while at != target:
                step = ("Right" if at[0] < target[0] else "Left") if at[0] != target[0] else (
                    "Down" if at[1] < target[1] else "Up")
                at = (at[0] + {"Right": 1, "Left": -1}.get(step, 0), at[1] + {"Down": 1, "Up": -1}.get(step, 0))
                key(speech, step, "a cursor key", cell_said(*at))
            _, count, zumu = cells[target]
            speech.mark()
            subprocess.run(["xdotool", "key", "space"], check=True)
            # The new score shows in the field as soon as the key is taken.
            deadline = time.monotonic() + KEY_WAIT
            while game.score_value() == score and time.monotonic() < deadline:
                time.sleep(0.02)
            gained, score = game.score_value() - score, game.score_value()
            what = "ZUMU" if zumu else f"{count} 個"
            # The score said, besides what the clear was worth (the same
            # number on the first clear).
            times = 2 if spoken(gained) == spoken(score) else 1
            heard = speech.wait(f"a clear of {what} for a score of {score}",
                                lambda h: ("ZUMU" in h if zumu else f"{count} 個" in h) and
                                h.count(spoken(score)) >= times)
            clears += 1
            if zumu:
                zumus += 1
                report.setdefault("zumu", heard)
            else:
                report.setdefault("clear", heard)
            if dialog_heard(speech, game):
                break
        heard = speech.wait("the game-over dialog", lambda h: any(line in h for line in HEADLINES)
                            and f"{score:,}".replace(",", "") in h.replace(",", ""))
        report["dialog"] = heard
        subprocess.run(["xdotool", "key", "Return"], check=True)
        print(f"{clears} clears ({zumus} ZUMU), score {score}")
        for what, heard in report.items():
            print(f"{what}: {heard}")
    finally:
        game.process.terminate()
        game.process.wait(timeout=30)


def dialog_heard(speech, game):
    """Whether the game ended: the dialog is in the tree."""
    for _ in range(10):
        for i in range(game.app.childCount):
            window = game.app.getChildAtIndex(i)
            if window is not None and window.getRole() == pyatspi.ROLE_DIALOG and \
                    window.getState().contains(pyatspi.STATE_SHOWING):
                return True
        time.sleep(0.05)
    return False


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
