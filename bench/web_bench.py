#!/usr/bin/python3
"""The page in Debian's headless Chromium on 127.0.0.1: what a first visit
loads, file by file; the cold load to a Start that answers, side by side with
a bare page (bench/bare/: one module script setting the same mark), each
from a fresh profile, taken in turn; script and main-thread time per
group-switching pointer move (at least 300 moves); a cursor key against a
pointer move between the same cells, on a laid board of two-cell groups; the
module's own time per call; and what runs while nothing happens (10 s).

Usage: bench/web_bench.py BUILD_DIR [--loads N] [--cold-only]
       bench/web_bench.py BUILD_DIR OTHER_BUILD_DIR [--loads N] [--cold-only]
           (A/B: the per-move, per-key and module figures of the two builds'
           pages in one browser, interleaved batch by batch, then their cold
           loads in turn with the bare page's)
BUILD_DIR as made by scripts/web.sh --build-only."""
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "web"))
import cdp  # noqa: E402
import serve  # noqa: E402

# Counts timers and animation frames the page asks for (before its scripts run).
COUNT_TIMERS = """(() => {
  window.__asked = {timeout: 0, interval: 0, frame: 0, idle: 0};
  for (const [name, key] of [['setTimeout', 'timeout'], ['setInterval', 'interval'],
                             ['requestAnimationFrame', 'frame'], ['requestIdleCallback', 'idle']]) {
    const real = window[name];
    if (real) window[name] = function (...args) { window.__asked[key]++; return real.apply(this, args); };
  }
})();"""

# Times each pointer move and key from the first listener to the last one,
# around the page's own.
TIME_INPUT = """(() => {
  window.__moves = [];
  window.__keys = [];
  let t0 = 0;
  for (const [type, list] of [['pointermove', window.__moves], ['keydown', window.__keys]]) {
    window.addEventListener(type, () => { t0 = performance.now(); }, true);
    document.addEventListener(type, () => { list.push(performance.now() - t0); });
  }
})()"""

# A board of two-cell groups only (upright pairs, [column][row]): side by
# side or one above the other, two cells are always of two groups, and no
# Z is followed by a U, so nothing forms a ZUMU.
DOMINOES = "Array.from({length: 350}, (_, i) => 1 + (2 * Math.floor(i / 14) + ((i % 14) >> 1)) % 4)"

FRAMES = "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))"

KEYS = {"ArrowLeft": 37, "ArrowRight": 39}


def metrics(page):
    return {m["name"]: m["value"] for m in page.send("Performance.getMetrics")["metrics"]}


def key(page, name):
    """A key pressed and let go, as the keyboard sends it."""
    for kind in ("keyDown", "keyUp"):
        page.send("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": name,
                                             "windowsVirtualKeyCode": KEYS[name]})


def open_page(browser, url):
    page = browser.new_page(900, 560)
    page.navigate(url)
    page.eval(TIME_INPUT)
    page.send("Performance.enable")
    return page


def batch(page, inputs):
    """Script and main-thread µs per input over one batch (sent by inputs(),
    which returns how many it sent), two frames after it included."""
    before = metrics(page)
    n = inputs()
    page.eval(FRAMES, await_promise=True)
    after = metrics(page)
    return ((after["ScriptDuration"] - before["ScriptDuration"]) * 1e6 / n,
            (after["TaskDuration"] - before["TaskDuration"]) * 1e6 / n)


def per_move(pages):
    """Pointer moves over a dealt board, cell to cell along a row and back:
    each move lands on another group (or another tile of none). Batches in
    turn with a game and without one (after Quit the handler returns at
    once): the second is what the browser and the protocol cost per move
    anyway, so the machine's drift hits both alike. Several pages (builds)
    take each batch in turn."""
    cost = {(i, playing): ([], []) for i in range(len(pages)) for playing in (True, False)}
    for number in range(40):
        playing = number % 2 == 0
        row = 1 + (number // 2) % 12
        order = list(range(len(pages)))
        if number % 4 >= 2:
            order.reverse()
        for i in order:
            page = pages[i]
            if playing:
                page.eval("zumuGame.play(null)", await_promise=True)
            else:
                page.eval("document.getElementById('Button2').click()")
            left, top, _, _ = page.box("#Image5")

            def moves():
                for step in range(16):
                    c = step if (number // 2) % 2 == 0 else 24 - step
                    page.move(left + 33 * c + 16, top + 33 * row + 16)
                return 16
            script, task = batch(page, moves)
            cost[(i, playing)][0].append(script)
            cost[(i, playing)][1].append(task)
    return cost


def per_key(pages):
    """A cursor step against a pointer move, between the same cells: on the
    laid board of two-cell groups, 15 steps along a row (each to the next
    pair: 2 + 2 cells repainted, the size field stays 2) by the pointer with
    Start focused, by arrow keys with the board focused, and by the pointer
    with the board focused (the cursor frame follows it, and the screen
    reader's cell name is made). Before each batch the pointer (which moves
    the cursor too) goes to the row's first cell, then, for the keys, off
    the board."""
    kinds = ("pointer", "keys", "pointer_focused")
    cost = {(i, kind): ([], []) for i in range(len(pages)) for kind in kinds}
    for page in pages:
        page.eval(f"zumuGame.play({DOMINOES})", await_promise=True)
        page.eval("window.__moves.length = 0; window.__keys.length = 0")
    for number in range(45):
        kind = kinds[number % 3]
        row = 1 + (number // 3) % 12
        rightwards = (number // 3) % 2 == 0
        order = list(range(len(pages)))
        if number % 6 >= 3:
            order.reverse()
        for i in order:
            page = pages[i]
            left, top, _, _ = page.box("#Image5")
            page.eval("document.getElementById('%s').focus()" % ("Button1" if kind == "pointer" else "Image5"))
            first = 0 if rightwards else 24
            page.move(left + 33 * first + 16, top + 33 * row + 16)
            if kind == "keys":
                page.move(880, 545)  # off the board and the window's controls

            def steps():
                for step in range(1, 16):
                    c = step if rightwards else 24 - step
                    if kind == "keys":
                        key(page, "ArrowRight" if rightwards else "ArrowLeft")
                    else:
                        page.move(left + 33 * c + 16, top + 33 * row + 16)
                return 15
            script, task = batch(page, steps)
            if kind != "pointer":
                cursor = page.eval("zumuGame.rules.zumu_cursor()")
                last = 15 if rightwards else 9
                if cursor != last * 14 + row:
                    sys.exit(f"web_bench.py: the cursor is at {cursor}, not at column {last}, row {row}")
            cost[(i, kind)][0].append(script)
            cost[(i, kind)][1].append(task)
    return cost


# The module alone, 20 000 calls each on the laid board: a pointer at two
# cells of two pairs in turn, the cursor stepping between them, the cursor
# cell's name (what a key on the focused board adds).
MODULE_TIME = """(() => {
  const rules = zumuGame.rules, n = 20000, out = {};
  let t = performance.now();
  for (let i = 0; i < n; i++) rules.zumu_point(i & 1 ? 4 : 5, 6);
  out.point = (performance.now() - t) * 1000 / n;
  rules.zumu_focus(1);
  t = performance.now();
  for (let i = 0; i < n; i++) rules.zumu_key(i & 1 ? 0 : 1);
  out.key = (performance.now() - t) * 1000 / n;
  t = performance.now();
  for (let i = 0; i < n; i++) rules.zumu_cursor_name();
  out.name = (performance.now() - t) * 1000 / n;
  rules.zumu_focus(0);
  return out;
})()"""


def module_time(pages):
    times = [{"point": [], "key": [], "name": []} for _ in pages]
    for page in pages:
        page.eval("document.getElementById('Button1').focus()")
        page.eval(f"zumuGame.play({DOMINOES})", await_promise=True)
    for _ in range(5):
        for i, page in enumerate(pages):
            for name, value in page.eval(MODULE_TIME).items():
                times[i][name].append(value)
    return times


def median(values):
    return statistics.median(values) if values else float("nan")


def report(builds, pages, moves, keys, module):
    for i, build in enumerate(builds):
        label = f"{build}: " if len(builds) > 1 else ""
        (script, task), (script0, task0) = moves[(i, True)], moves[(i, False)]
        print(f"{label}Pointer moves: 40 batches of 16, every other batch without a game. "
              f"Per move, median of the batches, with a game / without: script {median(script):.0f} / "
              f"{median(script0):.0f} µs; all main-thread work {median(task):.0f} / "
              f"{median(task0):.0f} µs (script, style, layout, paint, and two frames per batch).")
        print(f"{label}Cursor key against pointer move, laid board of pairs, 15 batches of 15 each, "
              f"per input, median of the batches (min-max):")
        for kind, what in (("pointer", "pointer move, Start focused"), ("keys", "arrow key, board focused"),
                           ("pointer_focused", "pointer move, board focused")):
            script, task = keys[(i, kind)]
            print(f"  {what:28} script {median(script):5.0f} µs ({min(script):.0f}-{max(script):.0f}); "
                  f"all main-thread work {median(task):5.0f} µs")
        t = module[i]
        print(f"{label}Module per call (20 000 calls, median of 5): zumu_point {median(t['point']):.2f} µs, "
              f"zumu_key {median(t['key']):.2f} µs, zumu_cursor_name {median(t['name']):.2f} µs")
        handlers = pages[i].eval("[window.__moves, window.__keys]")
        print(f"{label}The page's handlers alone on the laid board (performance.now, 100 µs steps "
              f"here), median: per pointer move {median(handlers[0]) * 1000:.0f} µs, "
              f"per key {median(handlers[1]) * 1000:.0f} µs")


def cold_loads(browser, urls, count):
    """Navigation to the zumu-ready mark, in ms, for each page in turn (the
    first of each round changing), each from a fresh profile: no cache, no
    service worker, a renderer of its own."""
    times = {name: [] for name in urls}
    names = list(urls)
    for round_ in range(count):
        for name in names[round_ % len(names):] + names[:round_ % len(names)]:
            context = browser.send("Target.createBrowserContext")["browserContextId"]
            page = browser.new_page(900, 560, context=context)
            page.navigate(urls[name], wait_ready=False)
            page.wait_for("performance.getEntriesByName('zumu-ready').length > 0", timeout=30)
            times[name].append(page.eval("performance.getEntriesByName('zumu-ready')[0].startTime"))
            browser.send("Target.disposeBrowserContext", {"browserContextId": context})
    return times


def report_cold_loads(browser, host, builds, count):
    urls = {"bare": host + "bare/"}
    urls.update({folder: host + f"game{i}/" for i, folder in enumerate(builds)})
    loads = cold_loads(browser, urls, count)
    bare = statistics.median(loads["bare"])
    print(f"Cold load to a Start that answers (navigation to the zumu-ready mark), {count} fresh "
          "profiles each, in turn:")
    for name, times in loads.items():
        median = statistics.median(times)
        print(f"  {name:28} median {median:6.1f} ms (min {min(times):.1f}, max {max(times):.1f})"
              + (f"  ratio to bare {median / bare:.2f}" if name != "bare" else ""), flush=True)


def main():
    args = sys.argv[1:]
    count = 10
    if "--loads" in args:
        at = args.index("--loads")
        count = int(args[at + 1])
        del args[at:at + 2]
    cold_only = "--cold-only" in args
    builds = [a for a in args if a != "--cold-only"]
    if len(builds) not in (1, 2):
        sys.exit(__doc__)
    # One server, one origin: the builds and the bare page side by side.
    root = tempfile.mkdtemp(prefix="zumu-bench-")
    for i, folder in enumerate(builds):
        os.symlink(os.path.abspath(folder), os.path.join(root, f"game{i}"))
    os.symlink(os.path.join(ROOT, "bench", "bare"), os.path.join(root, "bare"))
    server = serve.make_server(root)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = f"http://127.0.0.1:{server.server_address[1]}/"
    urls = [host + f"game{i}/" for i in range(len(builds))]
    build, url = builds[0], urls[0]
    browser = cdp.Browser()
    try:
        if cold_only:
            report_cold_loads(browser, host, builds, count)
            return
        if len(builds) == 2:
            pages = [open_page(browser, u) for u in urls]
            print(f"A/B in one browser, batch by batch: {builds[0]} and {builds[1]}")
            report(builds, pages, per_move(pages), per_key(pages), module_time(pages))
            report_cold_loads(browser, host, builds, count)
            return
        # First visit: every response, its size on the wire.
        page = browser.new_page(900, 560)
        page.navigate(url)
        page.eval("navigator.serviceWorker.ready.then(() => true)", await_promise=True)
        time.sleep(0.5)
        sizes = {}
        for e in browser.events:
            if e["method"] == "Network.loadingFinished":
                sizes[e["params"]["requestId"]] = e["params"]["encodedDataLength"]
        files = {}
        for e in browser.events:
            if e["method"] == "Network.responseReceived" and e["params"]["requestId"] in sizes:
                name = e["params"]["response"]["url"].split("/")[-1] or "./"
                files[name] = max(files.get(name, 0), sizes[e["params"]["requestId"]])
        body = {name: os.path.getsize(os.path.join(build, name if name != "./" else "index.html"))
                for name in files}
        print("First visit (bytes on the wire with headers; file size):")
        for name in sorted(files, key=lambda n: -body[n]):
            print(f"  {name:28} {files[name]:7}  {body[name]:7}")
        print(f"  {'total':28} {sum(files.values()):7}  {sum(body.values()):7}")

        report_cold_loads(browser, host, builds, count)

        page.eval(TIME_INPUT)
        page.send("Performance.enable")
        report(builds, [page], per_move([page]), per_key([page]), module_time([page]))

        # Idle: a game running, nothing happening, 10 s.
        idle = browser.new_page(900, 560)
        idle.send("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_TIMERS})
        idle.send("Performance.enable")
        idle.navigate(url)
        idle.eval("zumuGame.play(null)", await_promise=True)
        time.sleep(0.5)
        idle.eval("(() => { for (const k in window.__asked) window.__asked[k] = 0; })()")
        before = metrics(idle)
        time.sleep(10)
        after = metrics(idle)
        print(f"Idle 10 s: asked for {idle.eval('window.__asked')}; main-thread task time "
              f"{(after['TaskDuration'] - before['TaskDuration']) * 1000:.2f} ms, "
              f"script {(after['ScriptDuration'] - before['ScriptDuration']) * 1000:.2f} ms")
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
