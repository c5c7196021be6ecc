#include "platform/System.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
// Hands the address to the page's openExternalURL (web/library.js): 0 when the page has none.
extern "C" int soarloop_open_external_url(const char* url);
#endif

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace soar {

namespace {

// The clipboard lives in SDL's video subsystem, which a bare process (a tool, a test) has not started.
bool VideoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    Log::Write("clipboard: no video subsystem");
    return false;
}

bool IsWebAddress(const std::string& url) {
    auto starts = [&](const char* prefix) { return SDL_strncasecmp(url.c_str(), prefix, SDL_strlen(prefix)) == 0; };
    return (starts("http://") || starts("https://")) && url.find_first_of(" \t\r\n\"'") == std::string::npos;
}

}  // namespace

bool System::SetClipboardText(const std::string& text) {
    if (!VideoReady()) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Write(std::string("clipboard: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string System::GetClipboardText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool System::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Write("open: refused an address that is not http or https");
        Log::Write(url);
        return false;
    }
#ifdef __EMSCRIPTEN__
    // The hosting page decides how an address opens (a new tab, a frame of its own).
    const int opened = soarloop_open_external_url(url.c_str());
    if (!opened) Log::Write("open: the page has no openExternalURL for " + url);
    return opened != 0;
#endif
    if (!Runtime::Exists() || !Runtime::Get().hasWindow()) {
        Log::Write("open: " + url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Write("open: could not open " + url);
        Log::Write(SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace soar
