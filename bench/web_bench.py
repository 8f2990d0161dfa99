#!/usr/bin/python3
"""The page in Debian's headless Chromium on 127.0.0.1: what a first visit
loads, file by file; the cold load to a Start that answers (median of 10
fresh profiles); script and main-thread time per group-switching pointer
move (at least 300 moves); and what runs while nothing happens (10 s).
Usage: bench/web_bench.py BUILD_DIR (as made by scripts/web.sh --build-only)."""
import os
import statistics
import sys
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


def main():
    build = sys.argv[1]
    server = serve.make_server(build)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    browser = cdp.Browser()
    try:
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

        # Cold loads: a fresh profile (browser context) each, no cache, no worker.
        loads = []
        for _ in range(10):
            context = browser.send("Target.createBrowserContext")["browserContextId"]
            cold = browser.new_page(900, 560, context=context)
            cold.navigate(url)
            loads.append(cold.eval("performance.getEntriesByName('zumu-ready')[0].startTime"))
            browser.send("Target.disposeBrowserContext", {"browserContextId": context})
        print(f"Cold load to a Start that answers: median {statistics.median(loads):.1f} ms "
              f"(min {min(loads):.1f}, max {max(loads):.1f}, n={len(loads)})")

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


if __name__ == "__main__":
    main()
