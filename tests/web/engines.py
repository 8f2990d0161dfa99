"""The three browser engines Debian ships, behind one small page interface
the page tests use: Chromium over its DevTools protocol (cdp.py), Firefox ESR
over its own WebDriver BiDi agent, WebKitGTK's MiniBrowser over WebDriver
(WebKitWebDriver) under Xvfb. What an engine cannot do is named in its `can`;
a test asks before it does that and says it skipped."""
import base64
import importlib.util
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

import cdp

SKIP = cdp.SKIP
Error = cdp.Error


def end(proc, timeout=10):
    """Asks a process to end, and kills it if it has not by timeout s."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Unavailable(Exception):
    """The engine is not installed or cannot start here."""


def start(name):
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name]()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Common:
    """What every page does the same way over its engine's evaluate."""

    wait_for = cdp.Page.wait_for  # over this page's own eval

    def wait_ready(self):
        self.wait_for("window.zumuGame && window.zumuGame.rules !== null && document.fonts.status === 'loaded'")

    def box(self, selector):
        """The element's box in CSS pixels of the page."""
        return self.eval(f"(() => {{ const b = document.querySelector({json.dumps(selector)})"
                         ".getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; })()")

    def move(self, x, y, buttons=0):
        held = "left" if buttons & 1 else "right" if buttons & 2 else "middle" if buttons & 4 else "none"
        self.mouse("mouseMoved", x, y, held, buttons)

    def click(self, x, y, button="left"):
        bit = {"left": 1, "right": 2, "middle": 4}[button]
        self.move(x, y)
        self.mouse("mousePressed", x, y, button, bit)
        self.mouse("mouseReleased", x, y, button, 0)


# ---- Chromium ------------------------------------------------------------------

class ChromiumPage(cdp.Page, Common):
    KEYS = {"Tab": ("Tab", 9), "ArrowLeft": ("ArrowLeft", 37), "ArrowUp": ("ArrowUp", 38),
            "ArrowRight": ("ArrowRight", 39), "ArrowDown": ("ArrowDown", 40), "Home": ("Home", 36),
            "End": ("End", 35), "PageUp": ("PageUp", 33), "PageDown": ("PageDown", 34), " ": ("Space", 32),
            "Enter": ("Enter", 13), "F2": ("F2", 113)}

    def navigate(self, url, wait_ready=True):
        self.send("Page.navigate", {"url": url})
        if wait_ready:
            self.wait_ready()

    def reload(self):
        self.send("Page.reload")
        time.sleep(0.2)
        self.wait_ready()

    def key(self, name, shift=False):
        """A key pressed and let go, as the keyboard sends it."""
        code, number = self.KEYS[name]
        text = {" ": " ", "Enter": "\r"}.get(name)
        for kind in ("keyDown", "keyUp"):
            event = {"type": kind, "key": name, "code": code, "windowsVirtualKeyCode": number,
                     "modifiers": 8 if shift else 0}
            if text and kind == "keyDown":
                event["text"] = text
            self.send("Input.dispatchKeyEvent", event)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})


class Chromium:
    name = "chromium"
    can = {"touch", "phone", "scale", "buttons", "accessibility", "lifecycle", "windows", "devtools", "preload",
           "shift_tab_out"}

    def __init__(self):
        if not cdp.find_chromium():
            raise Unavailable("chromium is not installed")
        try:
            self.browser = cdp.Browser()
            self.version = self.browser.send("Browser.getVersion", timeout=30)["product"]
        except (OSError, Error) as e:
            raise Unavailable(f"chromium cannot start here: {e}")

    def new_page(self, width=900, height=560, scale=1, mobile=False, preload=None):
        page = self.browser.new_page(width, height, scale, mobile=mobile)
        page.__class__ = ChromiumPage
        if preload:
            page.send("Page.addScriptToEvaluateOnNewDocument", {"source": preload})
        return page

    def problems(self):
        return []

    def grant_persistence(self, origin):
        self.browser.send("Browser.grantPermissions", {"origin": origin, "permissions": ["durableStorage"]})

    def close(self):
        self.browser.close()


# ---- Firefox: WebDriver BiDi ------------------------------------------------------

def unpack(value):
    """A BiDi remote value as Python data."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        v = value["value"]
        return float(v.replace("Infinity", "inf")) if isinstance(v, str) else v
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "bigint":
        return int(value["value"])
    if kind in ("array", "set"):
        return [unpack(v) for v in value.get("value", [])]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else unpack(k)): unpack(v) for k, v in value.get("value", [])}
    return None


class BiDi:
    """One websocket to the remote agent: commands answered by id, events kept."""

    def __init__(self, port):
        import websocket  # python3-websocket
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}/session", suppress_origin=True, timeout=None)
        self._next = 0
        self._cond = threading.Condition()
        self._answers = {}
        self.events = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                data = json.loads(self.ws.recv())
            except Exception:  # the socket closed
                with self._cond:
                    self._answers[None] = "closed"
                    self._cond.notify_all()
                return
            with self._cond:
                if "id" in data and data["id"] is not None:
                    self._answers[data["id"]] = data
                else:
                    self.events.append(data)
                self._cond.notify_all()

    def send(self, method, params=None, timeout=20):
        with self._cond:
            self._next += 1
            ident = self._next
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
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
        if answer.get("type") == "error":
            raise Error(f"{method}: {answer.get('error')}: {answer.get('message')}")
        return answer.get("result", {})

    def close(self):
        self.ws.close()


# WebDriver's key values.
WD_KEYS = {"Tab": "\ue004", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014",
           "ArrowDown": "\ue015", "Home": "\ue011", "End": "\ue010", "PageUp": "\ue00e", "PageDown": "\ue00f",
           " ": " ", "Enter": "\ue007", "F2": "\ue032"}
SHIFT = "\ue008"
BUTTON = {"left": 0, "middle": 1, "right": 2, "none": 0}


def key_actions(name, shift):
    actions = [{"type": "keyDown", "value": SHIFT}] if shift else []
    actions += [{"type": "keyDown", "value": WD_KEYS[name]}, {"type": "keyUp", "value": WD_KEYS[name]}]
    if shift:
        actions.append({"type": "keyUp", "value": SHIFT})
    return [{"type": "key", "id": "keyboard", "actions": actions}]


def mouse_actions(kind, x, y, button, at=None):
    """A movement to (x, y), or a press or release where the pointer is (as
    the DevTools protocol's mouse events do: they send no movement first).
    A movement to where the pointer already is (at) moves it there from a
    pixel aside: WebDriver sends no event for it, where a mouse that the
    player nudges would."""
    if kind == "mousePressed":
        actions = [{"type": "pointerDown", "button": BUTTON[button]}]
    elif kind == "mouseReleased":
        actions = [{"type": "pointerUp", "button": BUTTON[button]}]
    else:
        actions = [{"type": "pointerMove", "x": int(x), "y": int(y), "duration": 0}]
        if at == (int(x), int(y)):
            actions.insert(0, {"type": "pointerMove", "x": int(x) + 1, "y": int(y), "duration": 0})
    return [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]


class FirefoxPage(Common):
    def __init__(self, engine, context):
        self.engine, self.bidi, self.context = engine, engine.bidi, context
        self.target = context
        self.at = None

    def eval(self, expression, await_promise=False):
        answer = self.bidi.send("script.evaluate", {
            "expression": expression, "target": {"context": self.context}, "awaitPromise": await_promise,
            "resultOwnership": "none", "serializationOptions": {"maxObjectDepth": 20}})
        if answer.get("type") == "exception":
            raise Error(f"{expression[:80]}: {answer['exceptionDetails'].get('text')}")
        return unpack(answer["result"])

    def navigate(self, url, wait_ready=True):
        self.bidi.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})
        if wait_ready:
            self.wait_ready()

    def reload(self):
        self.bidi.send("browsingContext.reload", {"context": self.context, "wait": "complete"})
        self.wait_ready()

    def mouse(self, kind, x, y, button="none", buttons=0):
        self.bidi.send("input.performActions", {"context": self.context,
                                                "actions": mouse_actions(kind, x, y, button, self.at)})
        if kind == "mouseMoved":
            self.at = (int(x), int(y))

    def tap(self, x, y):
        actions = [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                   {"type": "pointerUp", "button": 0}]
        self.bidi.send("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": actions}]})

    def key(self, name, shift=False):
        self.bidi.send("input.performActions", {"context": self.context, "actions": key_actions(name, shift)})

    def screenshot(self, clip=None, path=None):
        params = {"context": self.context, "origin": "viewport"}
        if clip:
            params["clip"] = {"type": "box", "x": clip[0], "y": clip[1], "width": clip[2], "height": clip[3]}
        data = base64.b64decode(self.bidi.send("browsingContext.captureScreenshot", params)["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data

    def problems(self):
        found = []
        for e in list(self.bidi.events):
            p = e.get("params", {})
            if e.get("method") == "log.entryAdded" and p.get("source", {}).get("context") == self.context \
                    and p.get("level") in ("error", "warn"):
                found.append(f"console.{p['level']}: {p.get('text', '')[:400]}")
        return found

    def accessible(self, role, name):
        """The ids of the elements the accessibility tree gives role and name."""
        nodes = self.bidi.send("browsingContext.locateNodes", {"context": self.context, "locator": {
            "type": "accessibility", "value": {"role": role, "name": name}}})["nodes"]
        return [n.get("value", {}).get("attributes", {}).get("id") for n in nodes]

    def close(self):
        self.bidi.send("browsingContext.close", {"context": self.context})


# A throwaway profile: no first-run pages, telemetry, updates, or traffic of
# its own (the tests run with no network).
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False, "browser.aboutwelcome.enabled": False,
    "browser.startup.homepage_override.mstone": "ignore", "startup.homepage_welcome_url": "",
    "datareporting.policy.dataSubmissionEnabled": False, "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False, "app.update.enabled": False, "app.update.auto": False,
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False, "extensions.update.enabled": False,
    "browser.newtabpage.enabled": False, "browser.ping-centre.telemetry": False,
    "browser.tabs.warnOnClose": False, "dom.disable_open_during_load": False,
    "browser.sessionstore.resume_from_crash": False, "toolkit.startup.max_resumed_crashes": -1,
}

# The web console's whole list (BiDi's log leaves out the policy's and the
# network's messages) and the tab's permission questions, from the browser's
# own window.
FIREFOX_CONSOLE = r"""(() => Services.console.getMessageArray().map(m => {
  if (m instanceof Ci.nsIScriptError)
    return [m.flags & Ci.nsIScriptError.warningFlag ? 'warning' : m.flags & 1 ? 'info' : 'error',
            m.category, m.errorMessage, m.sourceName];
  return ['info', '', m.message, ''];
}))()"""
FIREFOX_PROMPTS = r"""(() => [...Services.wm.getEnumerator('navigator:browser')].flatMap(w =>
  [...w.gBrowser.browsers].flatMap(b => w.PopupNotifications.getNotificationsForBrowser(b).map(n => n.id))))()"""


class Firefox:
    name = "firefox"
    can = {"touch", "scale", "buttons", "windows", "preload"}

    def __init__(self):
        binary = shutil.which("firefox-esr") or shutil.which("firefox")
        if not binary:
            raise Unavailable("firefox-esr is not installed")
        if importlib.util.find_spec("websocket") is None:
            raise Unavailable("python3-websocket is not installed")
        self.profile = tempfile.mkdtemp(prefix="zumu-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for pref, value in FIREFOX_PREFS.items():
                f.write(f"user_pref({json.dumps(pref)}, {json.dumps(value)});\n")
        self.proc = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port", "0",
             "--remote-allow-system-access", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            env={**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1"})
        port = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            found = re.search(r"WebDriver BiDi listening on ws://127\.0\.0\.1:(\d+)", line)
            if found:
                port = int(found.group(1))
                break
        if port is None:
            self.close_process()
            raise Unavailable("firefox-esr started no WebDriver BiDi agent")
        threading.Thread(target=lambda: [None for _ in self.proc.stderr], daemon=True).start()
        self.bidi = BiDi(port)
        capabilities = self.bidi.send("session.new", {"capabilities": {}}, timeout=60)["capabilities"]
        self.version = f"Firefox {capabilities['browserVersion']}"
        self.bidi.send("session.subscribe", {"events": ["log.entryAdded"]})
        self.first = self.bidi.send("browsingContext.getTree", {})["contexts"][0]["context"]
        self.preloads = set()

    def chrome_eval(self, expression):
        tree = self.bidi.send("browsingContext.getTree", {"moz:scope": "chrome"})["contexts"]
        answer = self.bidi.send("script.evaluate", {"expression": expression,
                                                    "target": {"context": tree[0]["context"]},
                                                    "awaitPromise": False, "resultOwnership": "none"})
        if answer.get("type") == "exception":
            raise Error(f"chrome: {answer['exceptionDetails'].get('text')}")
        return unpack(answer["result"])

    def new_page(self, width=900, height=560, scale=1, mobile=False, preload=None):
        if preload and preload not in self.preloads:
            self.bidi.send("script.addPreloadScript", {"functionDeclaration": f"() => {{ {preload} }}"})
            self.preloads.add(preload)
        context = self.bidi.send("browsingContext.create", {"type": "window"})["context"]
        self.bidi.send("browsingContext.setViewport", {"context": context,
                                                       "viewport": {"width": width, "height": height},
                                                       "devicePixelRatio": scale})
        return FirefoxPage(self, context)

    def grant_persistence(self, origin):
        self.bidi.send("permissions.setPermission", {"descriptor": {"name": "persistent-storage"},
                                                     "state": "granted", "origin": origin})

    def prompts(self):
        return self.chrome_eval(FIREFOX_PROMPTS)

    def problems(self, origin=""):
        found = []
        for level, category, text, source in self.chrome_eval(FIREFOX_CONSOLE):
            # A window closed from outside stops whatever its pagehide
            # handlers still run, with the slow-script message (the page's
            # saves come before, on its hiding; the record tests check them).
            if text.startswith("Script terminated by timeout"):
                continue
            if level in ("error", "warning") and origin in (source or "") + text:
                found.append(f"console {level} ({category}): {text[:400]}")
        found += [f"a question to the player: {p}" for p in self.prompts()]
        return found

    def close_process(self):
        end(self.proc, timeout=20)
        shutil.rmtree(self.profile, ignore_errors=True)

    def close(self):
        try:
            self.bidi.send("browser.close", timeout=10)
        except Error:
            pass
        self.bidi.close()
        self.close_process()


# ---- WebKitGTK: WebDriver over HTTP ---------------------------------------------------

def minibrowser():
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"):
        path = os.path.join(folder, "webkit2gtk-4.1", "MiniBrowser")
        if os.path.exists(path):
            return path
    import glob
    found = glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")
    return found[0] if found else None


def encode_png(width, height, rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px[:3]) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


class WebKitPage(Common):
    def __init__(self, engine, handle):
        self.engine, self.handle = engine, handle
        self.target = handle

    def call(self, method, path, body=None, timeout=30):
        self.engine.switch(self.handle)
        return self.engine.call(method, path, body, timeout)

    def eval(self, expression, await_promise=False):
        script = ("const done = arguments[arguments.length - 1];"
                  f"Promise.resolve().then(() => ({expression}))"
                  ".then(v => done({ok: v === undefined ? null : v}), e => done({error: String(e)}));")
        answer = self.call("POST", "/execute/async", {"script": script, "args": []})
        if not isinstance(answer, dict) or "error" in answer:
            raise Error(f"{expression[:80]}: {answer}")
        return answer["ok"]

    def navigate(self, url, wait_ready=True):
        self.call("POST", "/url", {"url": url})
        if wait_ready:
            self.wait_ready()

    def reload(self):
        self.call("POST", "/refresh", {})
        self.wait_ready()

    def actions(self, actions):
        self.call("POST", "/actions", {"actions": actions})

    def mouse(self, kind, x, y, button="none", buttons=0):
        # One pointer for the whole session, whichever window it is in.
        self.actions(mouse_actions(kind, x, y, button, self.engine.at))
        if kind == "mouseMoved":
            self.engine.at = (int(x), int(y))

    def key(self, name, shift=False):
        self.actions(key_actions(name, shift))

    def screenshot(self, clip=None, path=None):
        # What the page last drew, painted: its driver takes the window as it is.
        self.eval("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))")
        data = base64.b64decode(self.call("GET", "/screenshot"))
        if clip:
            import png
            width, height, rows = png.decode(data)
            x, y, w, h = (int(round(v)) for v in clip)
            data = encode_png(w, h, [row[x:x + w] for row in rows[y:y + h]])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data

    def problems(self):
        return []

    def close(self):
        if self.handle == self.engine.home:
            self.call("POST", "/url", {"url": "about:blank"})
            self.engine.home_free = True
            return
        self.call("DELETE", "/window")
        self.engine.current = None
        self.engine.switch(self.engine.home)


class WebKit:
    name = "webkit"
    # No touch (sent as mouse), buttons other than the first stay held, no
    # device scale and no viewport under 447 px, no preload scripts.
    can = {"windows"}

    def __init__(self):
        driver = shutil.which("WebKitWebDriver")
        self.binary = minibrowser()
        if not driver or not self.binary:
            raise Unavailable("webkit2gtk-driver (WebKitWebDriver, MiniBrowser) is not installed")
        if not shutil.which("Xvfb"):
            raise Unavailable("Xvfb is not installed")
        self.scratch = tempfile.mkdtemp(prefix="zumu-webkit-")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            display += chunk
        os.close(read_end)
        if not display.strip():
            self.stop()
            raise Unavailable("Xvfb did not start")
        self.port = free_port()
        # What the driver says, kept for a look when it fails to start.
        self.log = open(os.path.join(self.scratch, "driver.log"), "w")
        env = {**os.environ, "DISPLAY": ":" + display.decode().strip(),
               "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1",
               "XDG_RUNTIME_DIR": self.scratch, "HOME": self.scratch}
        self.env = env
        self.driver = subprocess.Popen([driver, f"--port={self.port}"], stdout=self.log, stderr=subprocess.STDOUT,
                                       env=env)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 30
        while True:
            try:
                self.raw("GET", "/status", timeout=2)
                break
            except OSError:
                if time.monotonic() > deadline:
                    self.stop()
                    raise Unavailable("WebKitWebDriver did not answer")
                time.sleep(0.1)
        try:
            session = self.raw("POST", "/session", {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"binary": self.binary, "args": ["--automation"]}}}},
                timeout=60)["value"]
        except (OSError, KeyError, Error) as e:
            self.stop()
            raise Unavailable(f"MiniBrowser did not start: {e}")
        self.session = session["sessionId"]
        self.version = f"WebKitGTK {session['capabilities'].get('browserVersion', '?')}"
        self.current = None
        self.at = None
        self.home = self.call("GET", "/window")
        self.home_free = True

    def raw(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                return json.loads(answer.read() or b"{}")
        except urllib.error.HTTPError as e:
            raise Error(f"{method} {path}: {e.read()[:400]!r}")

    def call(self, method, path, body=None, timeout=30):
        return self.raw(method, f"/session/{self.session}{path}", body, timeout).get("value")

    def switch(self, handle):
        if self.current != handle:
            self.call("POST", "/window", {"handle": handle})
            self.current = handle

    def new_page(self, width=900, height=560, scale=1, mobile=False, preload=None):
        # The first page in the browser's own window, which alone prints its
        # console; it stays open when closed (WebDriver ends the session
        # with its last window).
        if self.home_free:
            handle, self.home_free = self.home, False
        else:
            handle = self.call("POST", "/window/new", {"type": "window"})["handle"]
        page = WebKitPage(self, handle)
        # The window's size is set so that its viewport is the one asked for.
        page.call("POST", "/window/rect", {"width": width, "height": height})
        for _ in range(3):
            inner = page.eval("[innerWidth, innerHeight]")
            if inner == [width, height]:
                break
            rect = page.call("GET", "/window/rect")
            page.call("POST", "/window/rect", {"width": rect["width"] + width - inner[0],
                                               "height": rect["height"] + height - inner[1]})
        return page

    def problems(self, origin=""):
        return []

    def console(self, url, seconds=4):
        """The console's messages of a visit to url in MiniBrowser as a player
        opens it (a window the driver makes prints none of its console)."""
        log = os.path.join(self.scratch, "visit.log")
        with open(log, "w") as out:
            browser = subprocess.Popen(["stdbuf", "-oL", self.binary, "--enable-write-console-messages-to-stdout=true",
                                        url], stdout=out, stderr=subprocess.STDOUT, env=self.env)
            time.sleep(seconds)
            end(browser)
        with open(log, errors="replace") as f:
            return [line.strip()[:400] for line in f if line.startswith("CONSOLE")]

    def stop(self):
        for proc in (getattr(self, "driver", None), self.xvfb):
            if proc:
                end(proc)
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def close(self):
        try:
            self.raw("DELETE", f"/session/{self.session}", timeout=20)
        except (OSError, Error):
            pass
        self.stop()
