#!/usr/bin/env python3
"""Plays the web build in headless Chromium through its DevTools protocol.

    browser_test.py SITE_DIR SCORES_BINARY [--measure FRAMES] [--shot FILE] [--shots DIR]

Serves SITE_DIR with the score server behind it, checks that frames are drawn and change and that the
sound starts at the first key, that the canvas follows the page's size at a whole-number scale, plays a
run with key presses, opens the high-score table against the server and sends a typed name, reloads and
finds the saved best score, and makes two saves in quick succession against a slow storage. --measure
plays FRAMES frames with the bot flying instead and prints the frame-time summary. --shots keeps a
screenshot of the title, a run, the end panel and the table. Exits 77 with one line when Chromium or the
build is missing."""
import argparse, base64, json, math, os, shutil, socket, struct, subprocess, sys, tempfile, time, urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import png  # noqa: E402  the tests' PNG reader
SKIP = 77


class DevTools:
    """A minimal websocket client (RFC 6455, text frames) speaking the DevTools protocol."""

    def __init__(self, url):
        host, _, path = url[len("ws://"):].partition("/")
        name, _, port = host.rpartition(":")
        self.sock = socket.create_connection((name, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host, key)).encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            answer += self.sock.recv(4096)
        head, _, self.buffer = answer.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("DevTools refused the websocket: %r" % head[:80])
        self.next_id = 0
        self.events = []

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _message(self):
        parts = b""
        while True:
            first, second = self._read(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self._read(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(size)
            if first & 0x0F in (0x1, 0x0):
                parts += payload
                if first & 0x80:
                    return json.loads(parts)

    def call(self, method, **params):
        self.next_id += 1
        body = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        head = bytes([0x81])
        if len(body) < 126:
            head += bytes([0x80 | len(body)])
        elif len(body) < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(body))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(body))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(body)))
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"].get("text"))
        return result["result"].get("value")


def colours(shot):
    width, height, channels, rows = png.decode(shot)
    seen = set()
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 4):
            seen.add(bytes(row[x:x + 3]))
    return seen


def pixel_scale(shot):
    """The size of the picture's pixels in the screenshot's: the largest step every edge keeps to, across
    the rows and the columns of its middle (a picture scaled by 3 changes colour only every 3 pixels)."""
    width, height, channels, rows = png.decode(shot)
    step = 0
    for y in range(height // 10, height * 9 // 10, 7):
        row, last = rows[y], None
        for x in range(width // 10 + 1, width * 9 // 10):
            if row[x * channels:x * channels + 3] != row[(x - 1) * channels:x * channels]:
                if last is not None:
                    step = math.gcd(step, x - last)
                last = x
    for x in range(width // 10, width * 9 // 10, 7):
        last = None
        for y in range(height // 10 + 1, height * 9 // 10):
            if rows[y][x * channels:x * channels + 3] != rows[y - 1][x * channels:x * channels + 3]:
                if last is not None:
                    step = math.gcd(step, y - last)
                last = y
    return step


def wait_for(what, test, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        value = test()
        if value:
            return value
        time.sleep(0.25)
    raise AssertionError("gave up waiting for " + what)


def start(command, prefix):
    """Starts a server that prints its address on a line beginning with prefix; returns (process, address)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in process.stdout:
        if prefix in line:
            return process, line.split(prefix, 1)[1].split()[0].rstrip("/")
    raise RuntimeError("%s did not start" % command[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("scores")
    parser.add_argument("--measure", type=int, default=0)
    parser.add_argument("--shot")
    parser.add_argument("--shots")
    args = parser.parse_args()

    chromium = shutil.which(os.environ.get("CHROMIUM", "chromium")) or shutil.which("chromium-browser")
    if not chromium:
        print("SKIP: no chromium on PATH (set CHROMIUM or run scripts/test.sh --web)")
        return SKIP
    if not os.path.exists(os.path.join(args.site, "index.wasm")):
        print("SKIP: no web build in %s (scripts/web.sh build)" % args.site)
        return SKIP

    work = tempfile.mkdtemp(prefix="soarloop-browser-")
    children = []
    try:
        scores, scores_at = start([args.scores, "--listen", "127.0.0.1:0", "--db", os.path.join(work, "scores.db")],
                                  "listening on ")
        children.append(scores)
        site, site_at = start([sys.executable, os.path.join(HERE, "serve.py"), args.site, "--scores", scores_at,
                               "--listen", "127.0.0.1:0"], "serving ")
        children.append(site)
        profile = os.path.join(work, "profile")
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic", "--user-data-dir=" + profile,
                 "--remote-debugging-port=0", "--window-size=960,540", "--mute-audio",
                 "--autoplay-policy=document-user-activation-required"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        browser = subprocess.Popen([chromium] + flags + ["about:blank"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        children.append(browser)
        port_file = os.path.join(profile, "DevToolsActivePort")
        port = wait_for("Chromium's DevTools port", lambda: os.path.exists(port_file) and
                        open(port_file).read().split("\n")[0])
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port))
        page = DevTools(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
        page.call("Page.enable")
        # The page's size, whatever room the headless window gives it.
        page_size = dict(width=960, height=540, deviceScaleFactor=1, mobile=False)
        page.call("Emulation.setDeviceMetricsOverride", **page_size)

        def load(query):
            page.call("Page.navigate", url=site_at + "/index.html" + query)
            wait_for("the game to start", lambda: page.js("typeof Module !== 'undefined' && Module.calledRun === true"))

        def shot():
            return base64.b64decode(page.call("Page.captureScreenshot", format="png")["data"])

        def key(name, code, hold=0.08):
            common = dict(key=name, code=name, windowsVirtualKeyCode=code, nativeVirtualKeyCode=code)
            page.call("Input.dispatchKeyEvent", type="rawKeyDown", **common)
            time.sleep(hold)
            page.call("Input.dispatchKeyEvent", type="keyUp", **common)
            time.sleep(0.1)

        def log():
            return page.js("Module.log.join('\\n')") or ""

        if args.measure:
            load("?scene=Level&seed=7&autoplay&frame-times&frames=%d" % args.measure)
            wait_for("the measured frames", lambda: "physics steps per frame" in log(), seconds=300)
            print("\n".join(l for l in log().splitlines() if "frame" in l))
            return 0

        def keep(name, picture):
            if args.shots:
                os.makedirs(args.shots, exist_ok=True)
                open(os.path.join(args.shots, name + ".png"), "wb").write(picture)

        def prefs():
            return page.js("(() => { try { return JSON.parse(FS.readFile('/saves/prefs.json', {encoding: 'utf8'})) }"
                           " catch (e) { return null } })()") or {}

        def audio_state():
            return page.js("(() => { try { return AL.currentCtx.audioCtx.state } catch (e) { return null } })()")

        # Frames are drawn, and they change; the sound waits for the player's first key that counts.
        load("")
        wait_for("the game's sound", audio_state, seconds=20)
        assert audio_state() == "suspended", "the sound runs before any input: %s" % audio_state()
        # Escape is no gesture a browser starts sound for; the sound still starts at the next key.
        key("Escape", 27)
        time.sleep(3)
        first = shot()
        time.sleep(1.5)
        second = shot()
        if args.shot:
            open(args.shot, "wb").write(second)
        assert len(colours(second)) >= 3, "the page shows a blank canvas"
        assert first != second, "the canvas does not change between frames"
        assert audio_state() == "suspended", "the sound runs before a key that counts: %s" % audio_state()
        key("ArrowRight", 39)
        wait_for("the sound to start after a key", lambda: audio_state() == "running", seconds=10)
        time.sleep(1.5)
        keep("title", shot())

        # The canvas follows the page's size in the screen's pixels; the picture in it (240 rows high) is
        # scaled by a whole number.
        for width, height, density in ((1000, 740, 1), (700, 500, 1), (1300, 1000, 1), (640, 400, 2)):
            page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=density,
                      mobile=False)
            pixels = [width * density, height * density]
            size = lambda: page.js("[Module.canvas.width, Module.canvas.height]")
            wait_for("the canvas at %dx%d" % tuple(pixels), lambda: size() == pixels, seconds=10)
            time.sleep(0.5)
            scale = pixel_scale(shot())
            # As tall as the page allows, unless that leaves the picture narrower than 420 of its pixels.
            want = max(1, min(pixels[1] // 240, pixels[0] // 420))
            assert scale == want, "at %dx%d the picture's pixels are %d wide, not %d" % (
                pixels[0], pixels[1], scale, want)
        page.call("Emulation.setDeviceMetricsOverride", **page_size)

        # A run: into the level, take off, a few turns, then let the bird sink to its crash.
        load("?scene=Level&seed=7")
        time.sleep(2)
        key("ArrowRight", 39)
        for _ in range(3):
            key("ArrowLeft", 37, 0.3)
        keep("run", shot())
        wait_for("the end of the run", lambda: prefs().get("crashCount", 0) >= 1, seconds=60)
        saved = prefs()
        # The game itself copies the save to the browser's storage; the reload below reads it back.
        page.js("window.stored = false; Module.onSaved = () => { window.stored = true }; true")

        # The high-score table from the end panel: the focus starts on play; the arrows follow the drawn
        # buttons, and the table's button sits left of play and up.
        time.sleep(2)
        keep("end", shot())
        key("ArrowLeft", 37)
        key("ArrowUp", 38)
        key("Enter", 13)

        def table_step(what, test):
            try:
                wait_for(what, test, seconds=20)
            except AssertionError:
                if args.shot:
                    open(args.shot, "wb").write(shot())
                print("the game's log ends:\n" + "\n".join(log().splitlines()[-12:]))
                raise

        table_step("the high-score table's answer", lambda: page.js(
            "Module.log.some(l => l.startsWith('raw data') || l.startsWith('High-score'))"))
        errors = [l for l in log().splitlines() if "High-score" in l]
        assert not errors, "the high-score table failed: %s" % errors
        # A typed name: Enter opens the field, and the focus goes to the nearest key, E; three rows down
        # lies the submit button.
        key("Enter", 13)
        for letter in "ROBIN":
            common = dict(key=letter.lower(), code="Key" + letter, text=letter.lower(),
                          windowsVirtualKeyCode=ord(letter), nativeVirtualKeyCode=ord(letter))
            page.call("Input.dispatchKeyEvent", type="keyDown", **common)
            page.call("Input.dispatchKeyEvent", type="keyUp", **common)
            time.sleep(0.1)
        mark = len(log().splitlines())
        for _ in range(3):
            key("ArrowDown", 40)
        key("Enter", 13)
        # The submission, then the table fetched again from the server, with the name in it.
        table_step("the table with the typed name",
                   lambda: "robin" in "\n".join(log().splitlines()[mark:]).lower())
        time.sleep(1)
        keep("table", shot())
        errors = [l for l in log().splitlines() if "High-score" in l]
        assert not errors, "the high-score table failed: %s" % errors
        wait_for("the save to reach the browser's storage", lambda: page.js("window.stored"), seconds=20)

        # After a reload the best score comes back from the browser's storage.
        load("")
        again = prefs()
        for name in ("bestScore", "crashCount"):
            assert again.get(name) == saved.get(name), "%s after a reload: %r, before: %r" % (
                name, again.get(name), saved.get(name))
        assert again.get("HighscorePlayerName") == "ROBIN", "the typed name after a reload: %r" % again

        # Two saves in quick succession while the storage is slow: one copy at a time, the last save kept.
        load("?scene=Credits")
        time.sleep(1.5)
        switches = prefs()
        page.js("""(() => {
            const copy = FS.syncfs;
            window.copies = { running: 0, most: 0, stored: false };
            FS.syncfs = (populate, done) => {
                copies.running++;
                copies.most = Math.max(copies.most, copies.running);
                // The copy itself is done at once; its end is told two seconds later.
                copy.call(FS, populate, (error) => setTimeout(() => { copies.running--; done(error) }, 2000));
            };
            Module.onSaved = () => { copies.stored = true };
            return true;
        })()""")
        # The focus starts on the way back; above it are the sound switch, then the music switch.
        key("ArrowUp", 38)
        key("Enter", 13)
        key("ArrowUp", 38)
        key("Enter", 13)
        toggled = prefs()
        for name in ("sfxEnabled", "musicEnabled"):
            assert toggled.get(name) != switches.get(name, "true"), "%s was not switched: %r" % (name, toggled)
        wait_for("the copies to end", lambda: page.js("copies.stored && copies.running === 0"), seconds=20)
        assert page.js("copies.most") == 1, "%d copies to the storage ran at once" % page.js("copies.most")
        load("")
        kept = prefs()
        for name in ("sfxEnabled", "musicEnabled"):
            assert kept.get(name) == toggled.get(name), "%s after a reload: %r, before: %r" % (
                name, kept.get(name), toggled.get(name))

        print("ok: frames drawn (%d colours), the sound started at the first key, the canvas followed the page, "
              "a run saved bestScore %s and crashCount %s across a reload, the high-score table took a typed name, "
              "two quick saves were stored one after the other" % (
                  len(colours(second)), saved.get("bestScore"), saved.get("crashCount")))
        return 0
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
