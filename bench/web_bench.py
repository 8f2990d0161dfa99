#!/usr/bin/python3
"""The page in Debian's headless Chromium on 127.0.0.1: what a first visit
loads, file by file; the cold load to a Start that answers, side by side with
a bare page (bench/bare/: one module script setting the same mark), each
from a fresh profile, taken in turn; script and main-thread time per
group-switching pointer move (at least 300 moves); and what runs while
nothing happens (10 s).
Usage: bench/web_bench.py BUILD_DIR [OTHER_BUILD_DIR ...] [--loads N] [--cold-only]
(as made by scripts/web.sh --build-only). Other builds join the cold loads
only, in turn with the first: an A/B in one run."""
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

# Times each pointer move from the first listener to the last one, around the page's own.
TIME_MOVES = """(() => {
  window.__moves = [];
  let t0 = 0;
  window.addEventListener('pointermove', () => { t0 = performance.now(); }, true);
  document.addEventListener('pointermove', () => { window.__moves.push(performance.now() - t0); });
})()"""


def metrics(page):
    return {m["name"]: m["value"] for m in page.send("Performance.getMetrics")["metrics"]}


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
    build = builds[0]
    # One server, one origin: the builds and the bare page side by side.
    root = tempfile.mkdtemp(prefix="zumu-bench-")
    for i, folder in enumerate(builds):
        os.symlink(os.path.abspath(folder), os.path.join(root, f"game{i}"))
    os.symlink(os.path.join(ROOT, "bench", "bare"), os.path.join(root, "bare"))
    server = serve.make_server(root)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = f"http://127.0.0.1:{server.server_address[1]}/"
    url = host + "game0/"
    browser = cdp.Browser()
    try:
        if cold_only:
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

        # Pointer moves over a dealt board, cell to cell along a row and back:
        # each move lands on another group (or another tile of none).
        page.eval(TIME_MOVES)
        page.send("Performance.enable")
        left, top, _, _ = page.box("#Image5")
        # Batches in turn with a game and without one (after Quit the handler
        # returns at once): the second is what the browser and the protocol
        # cost per move anyway, so the machine's drift hits both alike.
        cost = {True: ([], []), False: ([], [])}
        for batch in range(40):
            playing = batch % 2 == 0
            if playing:
                page.eval("zumuGame.play(null)", await_promise=True)
            else:
                page.eval("document.getElementById('Button2').click()")
            row = 1 + (batch // 2) % 12
            before = metrics(page)
            for i in range(16):
                c = i if (batch // 2) % 2 == 0 else 24 - i
                page.move(left + 33 * c + 16, top + 33 * row + 16)
            page.eval("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))", await_promise=True)
            after = metrics(page)
            cost[playing][0].append((after["ScriptDuration"] - before["ScriptDuration"]) * 1e6 / 16)
            cost[playing][1].append((after["TaskDuration"] - before["TaskDuration"]) * 1e6 / 16)
        moves = page.eval("window.__moves")
        (script, task), (script0, task0) = cost[True], cost[False]
        print(f"Pointer moves: {len(moves)} in 40 batches of 16, every other batch without a game. "
              f"Per move, median of the batches, with a game / without: script {statistics.median(script):.0f} / "
              f"{statistics.median(script0):.0f} µs; all main-thread work {statistics.median(task):.0f} / "
              f"{statistics.median(task0):.0f} µs (script, style, layout, paint, and two frames per batch). "
              f"The page's handlers alone (performance.now, 100 µs steps here): median "
              f"{statistics.median(moves[i] for i in range(len(moves))) * 1000:.0f} µs")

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
