// The page's side of the game's platform layer: the browser's fetch for HTTP, its persistent storage for
// the saves, the links handed to the hosting page and the sound started by the player's first input.
mergeInto(LibraryManager.library, {
  // Starts a fetch; its end comes back through soarloop_http_done with the same id. A request that is
  // cancelled, outlasts its time or grows past maxBytes is aborted.
  soarloop_fetch: function(id, method, url, body, maxBytes, totalSeconds) {
    const controller = new AbortController();
    let why = "";
    const stop = (reason) => { if (!why) { why = reason; controller.abort(); } };
    const timer = setTimeout(() => stop("timed out"), totalSeconds * 1000);
    const watch = setInterval(() => { if (Module._soarloop_http_cancelled(id)) stop("cancelled"); }, 100);
    const init = { method: UTF8ToString(method), signal: controller.signal, cache: "no-store" };
    if (body) {
      init.body = UTF8ToString(body);
      init.headers = { "Content-Type": "application/x-www-form-urlencoded" };
    }
    const finish = (status, text, problem) => {
      clearTimeout(timer);
      clearInterval(watch);
      const textPtr = allocateUTF8(text);
      const problemPtr = allocateUTF8(problem);
      Module._soarloop_http_done(id, status, textPtr, problemPtr);
      _free(textPtr);
      _free(problemPtr);
    };
    fetch(UTF8ToString(url), init)
      .then(async (response) => {
        const text = await response.text();
        if (text.length > maxBytes) finish(response.status, "", "the answer is larger than " + maxBytes + " bytes");
        else finish(response.status, text, response.ok ? "" : "HTTP status " + response.status);
      })
      .catch((error) => finish(0, "", why || ("the transfer failed: " + error)));
  },

  // 1 once the address is handed to the page's openExternalURL, 0 when the page has none.
  soarloop_open_external_url: function(url) {
    if (typeof openExternalURL !== "function") return 0;
    openExternalURL(UTF8ToString(url));
    return 1;
  },

  // One copy to the browser's storage at a time. A save made while a copy runs asks for one more copy
  // after it, which carries every save made meanwhile; two copies at once could finish out of order.
  $soarloopStore: { copying: false, again: false },
  soarloop_store_saves__deps: ["$soarloopStore"],
  soarloop_store_saves: function() {
    if (soarloopStore.copying) {
      soarloopStore.again = true;
      return;
    }
    soarloopStore.copying = true;
    const copy = () => FS.syncfs(false, (error) => {
      if (error) err("prefs: could not store the save in the browser: " + error);
      if (soarloopStore.again) {
        soarloopStore.again = false;
        copy();
        return;
      }
      soarloopStore.copying = false;
      if (!error && Module.onSaved) Module.onSaved();
    });
    copy();
  },

  // Browsers start sound only from an input that counts as the player's gesture, and not every key does
  // (Escape does not). Every key, click and touch tries again until the sound runs.
  soarloop_start_audio_on_input__deps: ["$AL"],
  soarloop_start_audio_on_input: function() {
    const events = ["keydown", "mousedown", "pointerup", "touchend"];
    const resume = () => {
      const context = AL.currentCtx && AL.currentCtx.audioCtx;
      if (!context || context.state === "running") {
        events.forEach((name) => document.removeEventListener(name, resume, true));
        return;
      }
      context.resume().then(() => {
        if (context.state === "running") events.forEach((name) => document.removeEventListener(name, resume, true));
      }, () => {});
    };
    events.forEach((name) => document.addEventListener(name, resume, true));
  },
});
