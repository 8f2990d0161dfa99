#!/usr/bin/env python3
"""Instructions per cursor step against instructions per pointer move, on a
real X display (an Xvfb of its own), the game under callgrind.

    python3 bench/cursor_icount.py [--inputs 120] [--pairs 4] [--out DIR] path/to/zumu

Start is pressed, and the dealt board is read from a screenshot (cells of
one kind have the same pixels). The inputs go between two side-by-side
cells of two different groups of exactly two cells, so that each of them
moves the highlight from one pair to the other (2 + 2 cells repainted), as
the team's pointer benchmark does; several such places (--pairs) over the
board, the same ones in every part. Three parts, one after the other:

  pointer          pointer moves A -> B -> A ..., the keyboard focus on Start
                   (as after a click on it): the hover path as players use it
  keys             the same steps by arrow keys, the board focused (Shift+Tab
                   from Start: the board is the last stop of the order)
  pointer_focused  the pointer moves again, the board focused: the cursor
                   frame follows the pointer

Each input waits until the game has handled it (its CPU grew, then stayed
still for --quiet-ms, and the target cell shows the highlight), so none is
coalesced with the next. Callgrind's counters are zeroed before each run of
inputs at one place and dumped after it; the live counter is read after
every input (vgdb), net of the idle rate measured at the end.

No assistive technology runs: the game gets no session bus, and Qt's
accessibility stays inactive. The dumps' self cost in functions named
Accessib*, QSpi* or AtSpi*, and the inclusive cost of the calls to
Accessibility::Changed, show what the accessibility code adds to a step.

Prints key=value lines (also OUT/results.txt): per part the median, 5 %
trimmed mean and batch mean per input, the accessibility share, and where an
input's instructions go (*_incl_*: inclusive cost per input of Qt's delivery
of the event, its shortcut map, the game's Show, the board's paint, the
cursor frame's rings). OUT/profile.txt has the top functions per part. Needs Xvfb, xdotool, valgrind and ImageMagick's import.
"""
import argparse
import collections
import glob
import hashlib
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import xsession
from schedstat import cpu_ns

BOARD = (8, 48)          # the board's corner in the window
START = (60, 24)         # the Start button
CELL, COLUMNS, ROWS = 33, 25, 14
ACCESSIBILITY = re.compile(r"Accessib|QSpi|AtSpi")


def run(args, env, **kw):
    return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kw)


def start_xvfb():
    server, display = xsession.start()
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    return server, env


class Game:
    def __init__(self, executable, scratch, env, quiet_s):
        self.env, self.quiet_s, self.scratch = env, quiet_s, scratch
        # The record file lands beside the executable: run a copy.
        game = os.path.join(scratch, "zumu")
        shutil.copy(executable, game)
        self.log = open(os.path.join(scratch, "valgrind.log"), "w")
        self.proc = subprocess.Popen(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={scratch}/cg.out.%p", "--dump-instr=no",
             "--vgdb=yes", "--child-silent-after-fork=yes", "--", game], env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT, start_new_session=True)
        self.pid = self.proc.pid
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "ＺＵＭＵ"], env, timeout=600)
        self.window = found.stdout.split()[0]
        shape = run(["xdotool", "getwindowgeometry", "--shell", self.window], env).stdout
        self.wx = int(re.search(r"X=(-?\d+)", shape).group(1))
        self.wy = int(re.search(r"Y=(-?\d+)", shape).group(1))
        self.dumps = 0
        self.settle(2.0)

    def settle(self, still_s):
        last, since = cpu_ns(self.pid), time.monotonic()
        while time.monotonic() - since < still_s:
            time.sleep(0.05)
            now = cpu_ns(self.pid)
            if now != last:
                last, since = now, time.monotonic()

    def xdotool(self, *args):
        r = run(["xdotool", *args], self.env)
        if r.returncode != 0:
            sys.exit(f"cursor_icount.py: xdotool {' '.join(args)}: {r.stderr.strip()}")

    def board_shot(self):
        """The board's pixels, RGB rows of 825 x 462."""
        w, h = COLUMNS * CELL, ROWS * CELL
        data = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{self.wx + BOARD[0]}+{self.wy + BOARD[1]}",
                               "-depth", "8", "rgb:-"], env=self.env, capture_output=True, check=True).stdout
        if len(data) != w * h * 3:
            sys.exit(f"cursor_icount.py: screenshot of {len(data)} bytes, not {w * h * 3}")
        return data

    @staticmethod
    def cell_pixels(shot, c, r, inset=0):
        stride = COLUMNS * CELL * 3
        x0, y0, n = c * CELL + inset, r * CELL + inset, CELL - 2 * inset
        return b"".join(shot[(y0 + y) * stride + x0 * 3:(y0 + y) * stride + (x0 + n) * 3] for y in range(n))

    def live_ir(self):
        """Instructions since the last zero or dump, all threads (no reset)."""
        r = run(["vgdb", f"--pid={self.pid}", "--max-invoke-ms=1", "status internal"], self.env, timeout=120)
        values = [int(v) for v in re.findall(r"^events-\d+: (\d+)\s*$", r.stdout, re.M)]
        if not values:
            sys.exit(f"cursor_icount.py: no counters from vgdb: {r.stdout.strip()[-300:]}")
        return sum(values)

    def control(self, *args):
        return run(["callgrind_control", *args, str(self.pid)], self.env, timeout=300).stdout

    def dump(self, tag):
        """Writes the counters since the last zero or dump to a new file, and resets them."""
        self.dumps += 1
        path = f"{self.scratch}/cg.out.{self.pid}.{self.dumps}"
        self.control("-d", tag)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    if any(line.startswith("totals:") for line in f):
                        return path
            time.sleep(0.2)
        sys.exit(f"cursor_icount.py: dump {path} did not appear")

    def send(self, args, lit_cell=None, max_s=30.0):
        """One input, then wait until it is handled: CPU grew and stayed
        still, and the target cell (if any) differs from its unlit look."""
        ns0 = last = cpu_ns(self.pid)
        t0 = since = time.monotonic()
        self.xdotool(*args)
        grew = False
        while time.monotonic() - t0 < max_s:
            time.sleep(0.01)
            now = cpu_ns(self.pid)
            if now != last:
                grew, last, since = grew or now > ns0, now, time.monotonic()
            if grew and time.monotonic() - since >= self.quiet_s:
                if lit_cell is None or self.lit(lit_cell):
                    return True
        return False

    def lit(self, cell):
        inner = self.cell_pixels(self.board_shot(), *cell, inset=4)
        return inner != self.unlit[self.look[cell]]

    def framed(self, cell, wait_s=30.0):
        """Whether the cell shows the cursor frame (a black line, then a white
        one, at its left edge), waiting for it a while."""
        deadline = time.monotonic() + wait_s
        while True:
            row = self.cell_pixels(self.board_shot(), *cell)[16 * CELL * 3:]
            if row[:6] == b"\0\0\0\xff\xff\xff":
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.2)

    def read_board(self):
        """Kinds from the screenshot: cells with the same pixels hold the same tile."""
        shot = self.board_shot()
        looks = {}
        self.look, self.unlit = {}, {}
        for c in range(COLUMNS):
            for r in range(ROWS):
                key = hashlib.sha1(self.cell_pixels(shot, c, r)).hexdigest()
                self.look[(c, r)] = looks.setdefault(key, len(looks))
                self.unlit.setdefault(self.look[(c, r)], self.cell_pixels(shot, c, r, inset=4))
        if len(looks) > 4:
            sys.exit(f"cursor_icount.py: {len(looks)} different cells on a fresh board (a highlight?)")
        group, sizes = {}, []
        for cell in self.look:
            if cell in group:
                continue
            stack, group[cell] = [cell], len(sizes)
            sizes.append(0)
            while stack:
                c, r = stack.pop()
                sizes[-1] += 1
                for n in ((c - 1, r), (c + 1, r), (c, r - 1), (c, r + 1)):
                    if n in self.look and n not in group and self.look[n] == self.look[cell]:
                        group[n] = group[cell]
                        stack.append(n)
        return group, sizes


def places(group, sizes, count):
    """Side-by-side cells A, B of two different 2-cell groups, spread over the
    board: for each target point the nearest such place not touching a group
    already used."""
    two = [cell for cell in group if sizes[group[cell]] == 2]
    found = []
    for (c, r) in two:
        for b, key in (((c + 1, r), "Right"), ((c, r + 1), "Down")):
            if b in group and sizes[group[b]] == 2 and group[b] != group[(c, r)]:
                found.append(((c, r), b, key))
    targets = [(6, 3), (18, 10), (18, 3), (6, 10), (12, 7), (2, 7), (22, 7), (12, 1), (12, 12)][:count]
    chosen, used = [], set()
    for tx, ty in targets:
        free = [p for p in found if group[p[0]] not in used and group[p[1]] not in used]
        if not free:
            break
        best = min(free, key=lambda p: ((p[0][0] - tx) ** 2 + (p[0][1] - ty) ** 2, p))
        chosen.append(best)
        used |= {group[best[0]], group[best[1]]}
    return chosen


def parse_callgrind(path):
    """Self cost per (object, function), and the inclusive cost of the calls
    made to each function (its inclusive cost, where it does not recurse)."""
    names = {"ob": {}, "fn": {}}
    ob = fn = cfn = None
    self_cost, called = collections.Counter(), collections.Counter()
    after_calls = False
    with open(path, errors="replace") as f:
        for line in f:
            if line[:1].isdigit() or line[:1] in "+-*":
                parts = line.split()
                if len(parts) > 1:
                    if after_calls:
                        called[cfn] += int(parts[1])
                    else:
                        self_cost[(ob, fn)] += int(parts[1])
                after_calls = False
                continue
            key, _, value = line.rstrip("\n").partition("=")
            if key in ("ob", "fn", "cfn"):
                kind = "ob" if key == "ob" else "fn"
                m = re.match(r"\((\d+)\)(?: (.*))?$", value)
                if m:
                    if m.group(2) is not None:
                        names[kind][m.group(1)] = m.group(2)
                    value = names[kind].get(m.group(1), "?")
                if key == "ob":
                    ob = os.path.basename(value)
                elif key == "fn":
                    fn = value
                else:
                    cfn = value
            elif key == "cob":
                m = re.match(r"\((\d+)\) (.*)$", value)
                if m:  # a first mention names the object for later ones
                    names["ob"][m.group(1)] = m.group(2)
            elif key == "calls":
                after_calls = True
    return self_cost, called


# Where an input's instructions go: inclusive cost of these, per input.
STAGES = [
    ("mouse_event", "QGuiApplicationPrivate::processMouseEvent("),
    ("key_event", "QGuiApplicationPrivate::processKeyEvent("),
    ("shortcut_map", "QShortcutMap::tryShortcut("),
    ("show", "TForm1::Show("),
    ("redraw_board", "TForm1::RedrawBoard("),
    ("show_cursor", "TForm1::ShowCursor("),
    ("paint_board", "TImage::paintEvent("),
    ("paint_frame", "(anonymous namespace)::FillRing("),
    ("paint_and_flush", "QWidgetRepaintManager::paintAndFlush("),
    ("accessibility_changed", "Accessibility::Changed("),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("game")
    ap.add_argument("--inputs", type=int, default=120, help="measured inputs per part (default 120)")
    ap.add_argument("--pairs", type=int, default=4, help="places on the board (default 4)")
    ap.add_argument("--warmup", type=int, default=6, help="unmeasured inputs before each part (default 6)")
    ap.add_argument("--quiet-ms", type=float, default=100.0, help="an input is handled once the CPU "
                    "stayed still this long (default 100)")
    ap.add_argument("--idle", type=float, default=10.0, help="s without input for the idle rate (10)")
    ap.add_argument("--out", default=None, help="folder for the results (default: a temporary one)")
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "valgrind", "callgrind_control", "vgdb", "import"):
        if not shutil.which(tool):
            sys.exit(f"cursor_icount.py: {tool} is missing")
    out = a.out or tempfile.mkdtemp(prefix="cursor-icount-")
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="cursor-icount-run-")
    results = collections.OrderedDict()

    def emit(key, value):
        results[key] = value
        print(f"{key}={value}", flush=True)

    server, env = start_xvfb()
    game = None
    try:
        game = Game(a.game, scratch, env, a.quiet_ms / 1000)
        emit("game_executable_sha256", hashlib.sha256(open(a.game, "rb").read()).hexdigest()[:16])
        emit("loadavg_start", " ".join(open("/proc/loadavg").read().split()[:3]))
        game.xdotool("windowfocus", "--sync", game.window)
        game.send(["mousemove", str(game.wx + START[0]), str(game.wy + START[1]), "click", "1"])
        game.settle(1.0)
        group, sizes = game.read_board()
        chosen = places(group, sizes, a.pairs)
        if not chosen:
            sys.exit("cursor_icount.py: no two side-by-side groups of two cells on this board")
        emit("places", " ".join(f"{p[0][0]},{p[0][1]}{'>' if p[2] == 'Right' else 'v'}" for p in chosen))
        per_place = max(2, a.inputs // len(chosen))

        def centre(cell):
            return [str(game.wx + BOARD[0] + CELL * cell[0] + CELL // 2),
                    str(game.wy + BOARD[1] + CELL * cell[1] + CELL // 2)]

        back = {"Right": "Left", "Down": "Up"}

        last = {}  # the cell the last input went to: where the cursor is

        def step(part, place, i):
            """Input i at a place: to B on even i, back to A on odd ones."""
            a_cell, b_cell, key = place
            target = last["cell"] = b_cell if i % 2 == 0 else a_cell
            if part == "keys":
                return game.send(["key", key if i % 2 == 0 else back[key]], lit_cell=target)
            return game.send(["mousemove", *centre(target)], lit_cell=target)

        # The first movement over the board after start-up only arms the preview.
        game.send(["mousemove", *centre(chosen[0][0])])
        parts = collections.OrderedDict()
        for part in ("pointer", "keys", "pointer_focused"):
            if part == "keys":
                # Start has the focus (it was clicked); the board is one Shift+Tab away.
                game.send(["key", "shift+Tab"], lit_cell=last["cell"])
                if not game.framed(last["cell"]):
                    subprocess.run(["import", "-window", "root", os.path.join(out, "no-frame.png")], env=env)
                    sys.exit(f"cursor_icount.py: Shift+Tab from Start did not frame the cursor's cell "
                             f"{last['cell']} (see no-frame.png)")
                emit("board_focused_by", "shift+Tab")
            # Unmeasured steps first, so that what the first step of a kind
            # does once (a key map read, a cache filled) stays out of the count.
            a_cell, b_cell, key = chosen[0]
            game.send(["mousemove", *centre(a_cell)], lit_cell=a_cell)
            for i in range(a.warmup):
                step(part, chosen[0], i)
            irs, dumps, missed = [], [], 0
            for a_cell, b_cell, key in chosen:
                # Place the pointer (and so the cursor) on A, outside the count.
                game.send(["mousemove", *centre(a_cell)], lit_cell=a_cell)
                game.control("-z")
                prev, t_prev = game.live_ir(), time.monotonic()
                for i in range(per_place):
                    if not step(part, (a_cell, b_cell, key), i):
                        missed += 1
                    ir, t = game.live_ir(), time.monotonic()
                    irs.append((ir - prev, t - t_prev))
                    prev, t_prev = ir, t
                dumps.append(game.dump(part))
            parts[part] = {"irs": irs, "dumps": dumps, "missed": missed}
        # The idle rate: what runs with no input at all (timers, clocks).
        game.control("-z")
        t0 = time.monotonic()
        time.sleep(a.idle)
        idle_dump = game.dump("idle")
        idle_rate = sum(parse_callgrind(idle_dump)[0].values()) / (time.monotonic() - t0)
        emit("idle_ir_per_s", round(idle_rate))

        profile = []
        for part, p in parts.items():
            net = sorted(ir - idle_rate * dt for ir, dt in p["irs"])
            n = len(net)
            cut = n // 20
            self_cost, called = collections.Counter(), collections.Counter()
            for path in p["dumps"]:
                one_self, one_called = parse_callgrind(path)
                self_cost.update(one_self)
                called.update(one_called)
            emit(f"{part}_inputs", n)
            emit(f"{part}_not_lit", p["missed"])
            emit(f"{part}_ir_median", round(statistics.median(net)))
            emit(f"{part}_ir_trim5", round(statistics.mean(net[cut:n - cut])))
            emit(f"{part}_ir_min_max", f"{round(net[0])},{round(net[-1])}")
            emit(f"{part}_ir_batch_per_input", round(sum(self_cost.values()) / n))
            acc = {k: v for k, v in self_cost.items() if k[1] and ACCESSIBILITY.search(k[1])}
            emit(f"{part}_accessibility_self_ir_per_input", round(sum(acc.values()) / n, 2))
            for name, prefix in STAGES:
                emit(f"{part}_incl_{name}", round(sum(v for f, v in called.items()
                                                      if f and f.startswith(prefix)) / n))
            profile.append(f"{part}: self Ir per input, top functions")
            for (obj, f), v in self_cost.most_common(30):
                profile.append(f"  {v / n:10.0f}  {f} [{obj}]")
            profile.append(f"{part}: accessibility functions (self Ir per input)")
            for (obj, f), v in sorted(acc.items(), key=lambda kv: -kv[1]):
                profile.append(f"  {v / n:10.2f}  {f} [{obj}]")
            profile.append("")
        emit("keys_over_pointer_median", round(results["keys_ir_median"] / results["pointer_ir_median"], 3))
        emit("loadavg_end", " ".join(open("/proc/loadavg").read().split()[:3]))
        with open(os.path.join(out, "profile.txt"), "w") as f:
            f.write("\n".join(profile) + "\n")
        for part, p in parts.items():
            with open(os.path.join(out, f"{part}.tsv"), "w") as f:
                f.write("ir\tspan_s\n" + "".join(f"{ir}\t{dt:.3f}\n" for ir, dt in p["irs"]))
    finally:
        if game:
            try:
                os.killpg(game.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            game.proc.wait()
            game.log.close()
            for pipe in glob.glob(f"/tmp/vgdb-pipe-*-{game.pid}-*"):
                os.unlink(pipe)
        server.kill()
        server.wait()
        for path in glob.glob(os.path.join(scratch, "cg.out.*")):
            shutil.copy(path, out)
        shutil.rmtree(scratch, ignore_errors=True)
        with open(os.path.join(out, "results.txt"), "w") as f:
            f.writelines(f"{k}={v}\n" for k, v in results.items())
        print(f"# results in {out}")


if __name__ == "__main__":
    main()
