#!/usr/bin/env python3
"""CPU per paced pointer movement, several builds or settings side by side.

    python3 bench/hover_ab.py [--batches 8] [--moves 200] LABEL=COMMAND [LABEL=COMMAND ...]

Each COMMAND (a game executable, or an executable wrapper that execs it)
runs under an Xvfb of its own on the fixed board of hover_x11.sh (the deal's
clock is pinned by preloading fixed_time.c). Batches of movements between a
group of 4 and a group of 5, 10 ms apart like a real mouse, go to each game
in turn, so that the machine's drift hits every variant alike; the medians
over the batches are what to compare. A LABEL starting with "idle" leaves
the game before Start: the toolkit's cost of a movement the handler ignores.

Prints, per variant: the game's CPU per movement (all its threads, from
schedstat) and the X server's.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import xsession
from schedstat import cpu_ns

HERE = os.path.dirname(os.path.abspath(__file__))
# Two cells of the fixed board, in pixels from the board's corner.
GROUP_OF_4 = (16, 280)
GROUP_OF_5 = (49, 82)
BOARD = (8, 48)   # the board's corner in the window
START = (50, 24)  # the Start button


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--batches", type=int, default=8)
    ap.add_argument("--moves", type=int, default=200)
    ap.add_argument("variants", nargs="+", metavar="LABEL=COMMAND")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "cc"):
        if not shutil.which(tool):
            sys.exit(f"hover_ab.py: {tool} is missing")

    scratch = tempfile.mkdtemp()
    preload = os.path.join(scratch, "fixed_time.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", preload, os.path.join(HERE, "fixed_time.c")], check=True)
    runs = []
    try:
        for spec in args.variants:
            label, _, command = spec.partition("=")
            if not command:
                sys.exit(f"hover_ab.py: {spec!r} is not LABEL=COMMAND")
            server, display = xsession.start()
            env = dict(os.environ, DISPLAY=display)
            env.pop("QT_QPA_PLATFORM", None)
            game = subprocess.Popen(command.split(), env=dict(env, LD_PRELOAD=preload),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            runs.append({"label": label, "env": env, "server": server, "game": game, "cpu": [], "xcpu": []})
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(game.pid)],
                                    env=env, capture_output=True, text=True, timeout=60).stdout.split()[0]
            shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                   env=env, capture_output=True, text=True).stdout
            x = int(re.search(r"X=(\d+)", shape).group(1))
            y = int(re.search(r"Y=(\d+)", shape).group(1))
            if not label.startswith("idle"):
                subprocess.run(["xdotool", "mousemove", str(x + START[0]), str(y + START[1]), "click", "1"], env=env)
            time.sleep(0.5)
            moves = []
            for _ in range(args.moves // 2):
                for cx, cy in (GROUP_OF_5, GROUP_OF_4):
                    moves += ["mousemove", str(x + BOARD[0] + cx), str(y + BOARD[1] + cy), "sleep", "0.01"]
            runs[-1]["moves"] = moves

        for _ in range(args.batches):
            for run in runs:
                before, xbefore = cpu_ns(run["game"].pid), cpu_ns(run["server"].pid)
                subprocess.run(["xdotool"] + run["moves"], env=run["env"])
                time.sleep(0.2)  # let the last repaint land
                run["cpu"].append((cpu_ns(run["game"].pid) - before) / 1000 / args.moves)
                run["xcpu"].append((cpu_ns(run["server"].pid) - xbefore) / 1000 / args.moves)

        for run in runs:
            print("%-12s game %6.1f µs/move (batches %6.1f–%6.1f)   X server %6.1f µs/move" % (
                run["label"], statistics.median(run["cpu"]), min(run["cpu"]), max(run["cpu"]),
                statistics.median(run["xcpu"])))
    finally:
        for run in runs:
            run["game"].kill()
            run["server"].kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
