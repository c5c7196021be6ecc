#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace soar {

/// curl's defaults wait minutes or forever; a game must not.
struct HttpOptions {
    long connectTimeoutSeconds = 10;
    /// Gives up after this long with less than a byte a second arriving.
    long lowSpeedSeconds = 15;
    long totalTimeoutSeconds = 30;
    /// A longer response body fails the request.
    std::size_t maxBytes = 1 << 20;
};

/// One request in flight. Poll IsDone from the frame; the other readers give
/// empty values until then. Its results never change once it is done.
class HttpRequest {
public:
    bool IsDone() const { return done.load(std::memory_order_acquire); }
    /// Done, the transfer worked and the status is 2xx.
    bool Ok() const { return IsDone() && error.empty(); }
    /// The answer's HTTP status; 0 when none came.
    long Status() const { return IsDone() ? status : 0; }
    /// The answer's body, also for statuses other than 2xx.
    const std::string& Text() const;
    /// One line naming the method, the address and what went wrong; empty when Ok.
    const std::string& Error() const;
    /// Ends the request soon (within a fraction of a second) with the error "cancelled".
    void Cancel() { cancelled.store(true, std::memory_order_relaxed); }

private:
    friend class HttpPool;
    HttpRequest() = default;

    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    long status = 0;
    std::string text;
    std::string error;
};

/// Requests run side by side on one worker thread and never block the caller;
/// a stalled server delays only its own requests.
/// Only http and https, with TLS verification on; redirects stay within them.
class Http {
public:
    static std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {});
    /// Sends the fields as an application/x-www-form-urlencoded body.
    static std::shared_ptr<HttpRequest> PostForm(const std::string& url,
                                                 const std::vector<std::pair<std::string, std::string>>& fields,
                                                 HttpOptions options = {});
    /// Cancels every request and joins the workers; later requests start new ones.
    /// Safe to call twice.
    static void Shutdown();
};

}  // namespace soar
