/*
 * Hands requests to the page's fetch and matches its answers to them by id. Submit refuses other
 * schemes at once, otherwise records the request and calls soarloop_fetch; the page later reports
 * through soarloop_http_done, which completes the request and forgets the id. Cancelling just
 * raises a flag that the page reads through soarloop_http_cancelled, so a cancelled request too is
 * done when the page reports it.
 */
#include "platform/Http.h"

// In the browser the page's fetch does the transfer: no threads, and the page's origin rules apply.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cctype>
#include <cstdint>
#include <map>

// The page's fetch (web/library.js); its end comes back through soarloop_http_done with the same id.
extern "C" void soarloop_fetch(int id, const char* method, const char* url, const char* body, int maxBytes,
                               int totalSeconds);

namespace soar {

namespace {

const std::string emptyText;

bool IsWebAddress(const std::string& url) {
    auto starts = [&](const std::string& prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// Works on bytes: a space becomes %20, and a two-byte UTF-8 letter such as C3 A9 becomes %C3%A9.
// The unsigned type keeps the table index c >> 4 within 0 to 15.
std::string Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

// The requests still waiting for their answer, by the id the page was given.
class HttpPool {
public:
    std::shared_ptr<HttpRequest> Submit(const std::string& url, const char* method, const std::string* body,
                                        const HttpOptions& options) {
        auto request = std::shared_ptr<HttpRequest>(new HttpRequest);
        const std::string what = std::string(method) + " " + url + ": ";
        if (!IsWebAddress(url)) {
            Finish(*request, 0, {}, what + "only http and https addresses are allowed");
            return request;
        }
        const int id = nextId++;
        // Recorded before the fetch starts, so an answer that came during the call would still
        // find its entry.
        inFlight[id] = {request, what};
        // The body pointer is good for this call alone, as PostForm's string is gone soon after.
        // Of the options, the page gets the size limit and the total time.
        soarloop_fetch(id, method, url.c_str(), body ? body->c_str() : nullptr, static_cast<int>(options.maxBytes),
                       static_cast<int>(options.totalTimeoutSeconds));
        return request;
    }

    // An id that is not in flight, such as one reported twice, is ignored. Whether the request is
    // Ok rests on problem alone; status is passed on untested.
    void Done(int id, long status, const char* text, const char* problem) {
        auto found = inFlight.find(id);
        if (found == inFlight.end()) return;
        // Copied out, because the erase destroys the entry.
        auto [request, what] = found->second;
        inFlight.erase(found);
        const std::string why = problem ? problem : "";
        Finish(*request, status, text ? text : "", why.empty() ? "" : what + why);
    }

    // An unknown id counts as cancelled, so the page has no reason to go on with it.
    bool Cancelled(int id) const {
        auto found = inFlight.find(id);
        return found == inFlight.end() || found->second.request->cancelled.load(std::memory_order_relaxed);
    }

    // Entries stay in the map until the page reports them through Done.
    void Shutdown() {
        for (auto& [id, pending] : inFlight) pending.request->Cancel();
    }

private:
    static void Finish(HttpRequest& request, long status, std::string text, std::string problem) {
        request.status = status;
        request.text = std::move(text);
        request.error = std::move(problem);
        request.done.store(true, std::memory_order_release);
    }

    struct Pending {
        std::shared_ptr<HttpRequest> request;
        std::string what;
    };
    std::map<int, Pending> inFlight;
    int nextId = 1;
};

namespace {

HttpPool& Pool() {
    static HttpPool pool;
    return pool;
}

}  // namespace

extern "C" {
// Exported for the page to call; without the macro the linker could drop it as unused.
EMSCRIPTEN_KEEPALIVE void soarloop_http_done(int id, int status, const char* text, const char* problem) {
    Pool().Done(id, status, text, problem);
}
EMSCRIPTEN_KEEPALIVE int soarloop_http_cancelled(int id) { return Pool().Cancelled(id) ? 1 : 0; }
}

const std::string& HttpRequest::Text() const { return IsDone() ? text : emptyText; }

const std::string& HttpRequest::Error() const { return IsDone() ? error : emptyText; }

std::shared_ptr<HttpRequest> Http::Get(const std::string& url, HttpOptions options) {
    return Pool().Submit(url, "GET", nullptr, options);
}

std::shared_ptr<HttpRequest> Http::PostForm(const std::string& url,
                                            const std::vector<std::pair<std::string, std::string>>& fields,
                                            HttpOptions options) {
    // Fields a = 1 and b = x y give a=1&b=x%20y. An empty list still passes a non-null body,
    // unlike Get.
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += Escape(name) + "=" + Escape(value);
    }
    return Pool().Submit(url, "POST", &body, options);
}

void Http::Shutdown() { Pool().Shutdown(); }

}  // namespace soar

#endif
