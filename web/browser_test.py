#!/usr/bin/env python3
"""Plays the web build in headless Chromium through its DevTools protocol.

    browser_test.py SITE_DIR SCORES_BINARY [--measure FRAMES] [--shot FILE]

Serves SITE_DIR with the score server behind it, checks that frames are drawn and change, plays a run
with key presses, reloads and finds the saved best score, and opens the high-score table against the
server. --measure plays FRAMES frames with the bot flying instead and prints the frame-time summary.
Exits 77 with one line when Chromium or the build is missing."""
import argparse, base64, json, os, shutil, socket, struct, subprocess, sys, tempfile, time, urllib.request, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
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


def png_pixels(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit PNG, enough for Chromium's screenshots."""
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, channels


def colours(shot):
    width, height, rows, channels = png_pixels(shot)
    seen = set()
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 4):
            seen.add(row[x:x + 3])
    return seen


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
                 "--autoplay-policy=user-gesture-required"]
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

        # Frames are drawn, and they change.
        load("")
        time.sleep(3)
        first = shot()
        time.sleep(1.5)
        second = shot()
        if args.shot:
            open(args.shot, "wb").write(second)
        assert len(colours(second)) >= 3, "the page shows a blank canvas"
        assert first != second, "the canvas does not change between frames"

        # A run: into the level, take off, a few turns, then let the bird sink to its crash.
        load("?scene=Level&seed=7")
        time.sleep(2)
        key("ArrowRight", 39)
        for _ in range(3):
            key("ArrowLeft", 37, 0.3)
        wait_for("the end of the run", lambda: page.js(
            "(() => { try { return JSON.parse(FS.readFile('/saves/prefs.json', {encoding: 'utf8'})).crashCount >= 1 }"
            " catch (e) { return false } })()"), seconds=60)
        saved = page.js("JSON.parse(FS.readFile('/saves/prefs.json', {encoding: 'utf8'}))")
        wait_for("the save to reach the browser's storage", lambda: "stored" in page.js(
            "new Promise(r => FS.syncfs(false, e => r(e ? 'failed' : 'stored')))"))

        # The high-score table from the end panel: the focus starts on play; the next button is the table.
        time.sleep(2)
        key("ArrowRight", 39)
        key("Enter", 13)
        try:
            wait_for("the high-score table's answer", lambda: page.js(
                "Module.log.some(l => l.startsWith('raw data') || l.startsWith('High-score'))"), seconds=20)
        except AssertionError:
            if args.shot:
                open(args.shot, "wb").write(shot())
            print("the game's log ends:\n" + "\n".join(log().splitlines()[-12:]))
            raise
        errors = [l for l in log().splitlines() if "High-score" in l]
        assert not errors, "the high-score table failed: %s" % errors

        # After a reload the best score comes back from the browser's storage.
        load("")
        again = page.js("JSON.parse(FS.readFile('/saves/prefs.json', {encoding: 'utf8'}))")
        for name in ("bestScore", "crashCount"):
            assert again.get(name) == saved.get(name), "%s after a reload: %r, before: %r" % (
                name, again.get(name), saved.get(name))
        print("ok: frames drawn (%d colours), a run saved bestScore %s and crashCount %s across a reload, "
              "the high-score table answered" % (len(colours(second)), saved.get("bestScore"), saved.get("crashCount")))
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
