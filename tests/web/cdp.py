"""Debian's headless Chromium, driven through its DevTools protocol over a
pipe (--remote-debugging-pipe): no port, no driver, no library."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

SKIP = 77  # ctest's code for a test that could not run here


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Error(Exception):
    pass


class Browser:
    def __init__(self, extra_args=()):
        binary = find_chromium()
        if not binary:
            raise FileNotFoundError("chromium is not installed")
        self.profile = tempfile.mkdtemp(prefix="zumu-chromium-")
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()
        args = [binary, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-default-apps", "--disable-extensions", "--mute-audio", "--hide-scrollbars",
                "--disable-dev-shm-usage",
                "--remote-debugging-pipe", f"--user-data-dir={self.profile}", *extra_args, "about:blank"]

        # Chromium reads commands from fd 3 and writes answers to fd 4.
        def child_fds():
            read_end, write_end = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self.proc = subprocess.Popen(args, preexec_fn=child_fds,
                                     close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._next = 0
        self._lock = threading.Lock()
        self._cond = threading.Condition(self._lock)
        self._answers = {}
        self.events = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_chrome, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._cond:
                    self._answers[None] = "closed"
                    self._cond.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                data = json.loads(message)
                with self._cond:
                    if "id" in data:
                        self._answers[data["id"]] = data
                    else:
                        self.events.append(data)
                    self._cond.notify_all()

    def post(self, method, params=None, session=None):
        """Sends a command without waiting for its answer (Page.crash has none)."""
        with self._cond:
            self._next += 1
            ident = self._next
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_chrome, json.dumps(message).encode() + b"\0")
        return ident

    def send(self, method, params=None, session=None, timeout=20):
        ident = self.post(method, params, session)
        deadline = time.monotonic() + timeout
        with self._cond:
            while ident not in self._answers:
                if None in self._answers:
                    raise Error(f"{method}: the browser closed")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Error(f"{method}: no answer in {timeout} s")
                self._cond.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise Error(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def wait_event(self, predicate, timeout=10):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for event in self.events:
                    if predicate(event):
                        return event
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)

    def new_page(self, width=1000, height=700, scale=1, context=None, mobile=False):
        # A window of its own: a tab in the background gets no frames, and
        # input sent to it waits for one.
        params = {"url": "about:blank", "newWindow": True}
        if context:
            params["browserContextId"] = context
        target = self.send("Target.createTarget", params)["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, width, height, scale, mobile)

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except Error:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self._to_chrome)
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session, width, height, scale, mobile=False):
        self.browser, self.target, self.session = browser, target, session
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(f"{domain}.enable")
        # mobile: a phone's viewport (the page's viewport tag counts) and a
        # touch screen as its only pointer.
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        if mobile:
            self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def send(self, method, params=None, timeout=20):
        return self.browser.send(method, params, self.session, timeout)

    def events(self, method=None):
        return [e for e in list(self.browser.events)
                if e.get("sessionId") == self.session and (method is None or e["method"] == method)]

    def problems(self):
        """Console errors, exceptions, failed or refused requests seen so far."""
        found = []
        failed_ids = set()
        for e in self.events():
            m, p = e["method"], e.get("params", {})
            if m == "Runtime.exceptionThrown":
                found.append("exception: " + json.dumps(p["exceptionDetails"])[:400])
            elif m == "Runtime.consoleAPICalled" and p["type"] in ("error", "assert", "warning"):
                found.append(f"console.{p['type']}: " + json.dumps(p["args"])[:400])
            elif m == "Log.entryAdded" and (p["entry"]["level"] == "error" or (
                    p["entry"]["level"] == "warning" and p["entry"]["source"] in ("security", "network", "javascript"))):
                # Not the browser's advice (deprecations, interventions, slow
                # handlers on a loaded machine), which changes with its version.
                found.append("log: " + p["entry"]["text"][:400])
            elif m == "Network.loadingFailed" and not p.get("canceled"):
                failed_ids.add(p["requestId"])
                found.append("request failed: " + p.get("errorText", ""))
            elif m == "Network.responseReceived" and p["response"]["status"] >= 400:
                found.append(f"HTTP {p['response']['status']}: {p['response']['url']}")
        return found

    def navigate(self, url, wait_ready=True):
        self.send("Page.navigate", {"url": url})
        if wait_ready:
            self.wait_for("window.zumuGame && window.zumuGame.rules !== null && document.fonts.status === 'loaded'")

    def eval(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise Error(f"{expression[:80]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if self.eval(expression, await_promise=True):
                    return
            except Error:
                pass
            if time.monotonic() > deadline:
                raise Error(f"waited {timeout} s for {expression}")
            time.sleep(0.02)

    # Real input, as the browser's own input pipeline gets it.
    def mouse(self, kind, x, y, button="none", buttons=0):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": buttons, "clickCount": 1 if kind != "mouseMoved" else 0,
                                               "pointerType": "mouse"})

    def move(self, x, y, buttons=0):
        held = "left" if buttons & 1 else "right" if buttons & 2 else "middle" if buttons & 4 else "none"
        self.mouse("mouseMoved", x, y, held, buttons)

    def click(self, x, y, button="left"):
        bit = {"left": 1, "right": 2, "middle": 4}[button]
        self.move(x, y)
        self.mouse("mousePressed", x, y, button, bit)
        self.mouse("mouseReleased", x, y, button, 0)

    def tap(self, x, y):
        point = [{"x": x, "y": y, "id": 1, "radiusX": 1, "radiusY": 1, "force": 1}]
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def box(self, selector):
        """The element's box in CSS pixels of the page."""
        return self.eval(f"(() => {{ const b = document.querySelector({json.dumps(selector)})"
                         ".getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; })()")

    def screenshot(self, clip=None, path=None):
        params = {"format": "png", "captureBeyondViewport": False}
        if clip:
            params["clip"] = {"x": clip[0], "y": clip[1], "width": clip[2], "height": clip[3], "scale": 1}
        data = base64.b64decode(self.send("Page.captureScreenshot", params)["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data
