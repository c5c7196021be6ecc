/*
 * Runs GET requests and form posts on a background thread through libcurl while the calling thread
 * polls a shared HttpRequest. A call becomes a Job, which Submit checks and queues; Run gives it a
 * curl handle of its own inside an Active, drives it and passes the outcome to Finish. Finish
 * writes the results and then publishes them by storing done. The mutex lifecycle covers starting
 * and stopping the worker, the other one covers the queue and the stop flag, and where both are
 * needed lifecycle is taken first.
 */
#include "platform/Http.h"

// The browser build talks through the page's fetch instead (HttpWeb.cpp).
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace soar {

namespace {

const std::string emptyText;

struct Job {
    std::shared_ptr<HttpRequest> request;
    std::string url;
    bool post = false;
    std::vector<std::pair<std::string, std::string>> fields;
    HttpOptions options;
};

struct Transfer {
    std::size_t maxBytes = 0;
    std::string body;
    bool tooLarge = false;
};

// The limit is inclusive: with maxBytes 10 and 8 bytes held, a chunk of 2 is kept and a chunk of 3
// is refused whole. tooLarge lets Complete tell this stop from other write errors.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Names and values are escaped before the separators go in, so a & inside a value cannot split the
// field: name a with value 1&2 becomes a=1%262.
std::string EncodeForm(CURL* curl, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        for (const std::string* part : {&name, &value}) {
            char* escaped = curl_easy_escape(curl, part->data(), int(part->size()));
            if (escaped) {
                body += escaped;
                curl_free(escaped);
            }
            if (part == &name) body += '=';
        }
    }
    return body;
}

}  // namespace

// One thread drives every transfer through curl's multi handle, so a stalled
// server holds up only its own requests.
class HttpPool {
public:
    HttpPool() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    // The worker uses multi until it is joined, so it has to stop before the cleanup.
    ~HttpPool() {
        Shutdown();
        if (multi) curl_multi_cleanup(multi);
    }

    // A bad address or a failed start still gives the caller a request, one that is already done
    // with its error set.
    std::shared_ptr<HttpRequest> Submit(Job job) {
        std::lock_guard lifetime(lifecycle);  // never two threads on one multi handle
        job.request = std::shared_ptr<HttpRequest>(new HttpRequest);
        std::shared_ptr<HttpRequest> request = job.request;
        if (const std::string problem = CheckAddress(job.url); !problem.empty()) {
            Finish(job, 0, {}, problem);
            return request;
        }
        if (!multi) {
            Finish(job, 0, {}, "could not start curl");
            return request;
        }
        {
            // A new worker blocks on this mutex at its first look at the queue, so it finds the
            // job pushed below. A thread is made for the first valid request and again after a
            // Shutdown.
            std::lock_guard lock(mutex);
            if (!worker.joinable()) {
                try {
                    worker = std::thread([this] { Run(); });
                } catch (const std::exception&) {
                    Finish(job, 0, {}, "could not start a worker thread");
                    return request;
                }
            }
            incoming.push_back(std::move(job));
        }
        // Cuts short the worker's wait, which could otherwise delay the start by up to 200 ms.
        curl_multi_wakeup(multi);
        return request;
    }

    // lifecycle stays held through the join, so a Submit from another thread waits and then starts
    // a fresh worker.
    void Shutdown() {
        std::lock_guard lifetime(lifecycle);
        std::thread stopping;
        {
            std::lock_guard lock(mutex);
            if (!worker.joinable()) return;
            stop = true;
            // The swap leaves worker empty, which Submit reads as no thread running. The queue's
            // mutex is released before the join because Run needs it to see stop; holding it would
            // deadlock.
            stopping.swap(worker);
        }
        curl_multi_wakeup(multi);
        stopping.join();
        std::lock_guard lock(mutex);
        // Cleared once the old thread is gone, or the next worker would quit on its first pass.
        stop = false;
    }

private:
    // curl keeps pointers to transfer, detail and body. The unique_ptr around each Active keeps
    // those addresses fixed while the vector grows or erases, and an Active must outlive its curl
    // handle.
    struct Active {
        Job job;
        CURL* curl = nullptr;
        Transfer transfer;
        char detail[CURL_ERROR_SIZE] = {};
        std::string body;  // the form, alive while curl sends it
    };

    // The results are written before done is stored with release order, so a reader that sees done
    // through IsDone also sees them complete. They must not be touched after that store. An empty
    // problem leaves error empty, which is what Ok tests.
    static void Finish(Job& job, long status, std::string text, const std::string& problem) {
        HttpRequest& request = *job.request;
        request.status = status;
        request.text = std::move(text);
        if (!problem.empty()) request.error = (job.post ? "POST " : "GET ") + job.url + ": " + problem;
        request.done.store(true, std::memory_order_release);
    }

    // Said before any transfer, so that curl's own "unsupported protocol" can
    // only mean a redirect elsewhere or an answer that is not HTTP.
    static std::string CheckAddress(const std::string& url) {
        // curl's own parser judges the address. A missing scheme is guessed, so somehost/a counts
        // as http.
        CURLU* parsed = curl_url();
        if (!parsed) return "could not start curl";
        std::string problem;
        char* scheme = nullptr;
        const CURLUcode code = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME);
        if (code != CURLUE_OK) problem = std::string("not a valid address (") + curl_url_strerror(code) + ")";
        else if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
                 (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0))
            problem = "only http and https addresses are allowed";
        curl_free(scheme);
        curl_url_cleanup(parsed);
        return problem;
    }

    void Run() {
        std::vector<std::unique_ptr<Active>> active;
        for (;;) {
            std::deque<Job> starting;
            bool stopping = false;
            {
                // The lock is held just for the swap, so running transfers do not hold up Submit.
                // Jobs queued before a Shutdown are taken together with the stop flag, started on
                // that pass and then cancelled below.
                std::lock_guard lock(mutex);
                starting.swap(incoming);
                stopping = stop;
            }
            for (Job& job : starting) Start(std::move(job), active);
            if (stopping) break;

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                const auto found = std::find_if(active.begin(), active.end(), [message](const auto& transfer) {
                    return transfer->curl == message->easy_handle;
                });
                if (found == active.end()) continue;
                // The result is read before End, because removing the handle invalidates message.
                Complete(**found, message->data.result);
                End(found, active);
            }
            // Cancel lands here: at the latest one wait below after it was asked for.
            for (auto it = active.begin(); it != active.end();) {
                if ((*it)->job.request->cancelled.load(std::memory_order_relaxed)) {
                    Finish((*it)->job, 0, {}, "cancelled");
                    it = End(it, active);
                } else {
                    ++it;
                }
            }
            // Sleeps until a socket has work, a wakeup comes or 200 ms pass. Cancel sets its flag
            // without a wakeup, so this limit bounds its delay.
            curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }
        // Unfinished requests are completed here too, or a caller polling IsDone after a Shutdown
        // would wait for ever.
        for (auto& transfer : active) {
            Finish(transfer->job, 0, {}, "cancelled");
            curl_multi_remove_handle(multi, transfer->curl);
            curl_easy_cleanup(transfer->curl);
        }
        std::lock_guard lock(mutex);
        for (Job& job : incoming) Finish(job, 0, {}, "cancelled");
        incoming.clear();
    }

    using ActiveList = std::vector<std::unique_ptr<Active>>;

    // The handle leaves multi before it is freed, and both happen before the erase frees the
    // buffers curl points to. The returned iterator lets the loop in Run go on after the erase.
    ActiveList::iterator End(ActiveList::iterator it, ActiveList& active) {
        curl_multi_remove_handle(multi, (*it)->curl);
        curl_easy_cleanup((*it)->curl);
        return active.erase(it);
    }

    void Start(Job job, ActiveList& active) {
        if (job.request->cancelled.load()) return Finish(job, 0, {}, "cancelled");
        CURL* curl = curl_easy_init();
        if (!curl) return Finish(job, 0, {}, "could not start curl");
        auto transfer = std::make_unique<Active>();
        transfer->job = std::move(job);
        transfer->curl = curl;
        transfer->transfer.maxBytes = transfer->job.options.maxBytes;
        // job has been moved from, so the settings below are read from its new place in transfer.
        const Job& j = transfer->job;

        curl_easy_setopt(curl, CURLOPT_URL, j.url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts must not raise signals in a worker
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->detail);
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, j.options.connectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, j.options.lowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, j.options.totalTimeoutSeconds);
        // Lets curl refuse early when the server announces a larger size; OnBody catches bodies
        // whose size was not announced.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(j.options.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer->transfer);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Soarloop");
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        if (j.post) {
            transfer->body = EncodeForm(curl, j.fields);
            // curl does not copy the form data, so body must stay unchanged until the transfer
            // ends.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer->body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, transfer->body.c_str());
        }
        // On failure the handle did not join multi, so End's removal step is not needed.
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
            curl_easy_cleanup(curl);
            return Finish(transfer->job, 0, {}, "could not start curl");
        }
        active.push_back(std::move(transfer));
    }

    static void Complete(Active& active, CURLcode code) {
        Job& job = active.job;
        long status = 0;
        curl_easy_getinfo(active.curl, CURLINFO_RESPONSE_CODE, &status);
        const std::string why = active.detail[0] ? active.detail : curl_easy_strerror(code);

        std::string problem;
        // The order matters: a stop in OnBody surfaces as a write error, so size is tested before
        // the other codes. An unsupported protocol with status 302 means the redirect's target was
        // refused. The status is judged last, once the transfer itself worked: 204 passes, while
        // 404 becomes an error and keeps its body.
        if (active.transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            problem = "response larger than " + std::to_string(job.options.maxBytes) + " bytes";
        else if (code == CURLE_OPERATION_TIMEDOUT) problem = "timed out (" + why + ")";
        else if (code == CURLE_COULDNT_CONNECT) problem = "could not connect (" + why + ")";
        else if (code == CURLE_COULDNT_RESOLVE_HOST) problem = "could not find the host (" + why + ")";
        else if (code == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status <= 399)
            problem = "redirected, but only http and https addresses are allowed (" + why + ")";
        else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY)
            problem = "the server's answer is not HTTP (" + why + ")";
        else if (code == CURLE_GOT_NOTHING) problem = "the server closed the connection without an answer";
        else if (code != CURLE_OK) problem = why;
        else if (status < 200 || status > 299) problem = "HTTP status " + std::to_string(status);
        if (code != CURLE_OK) active.transfer.body.clear();  // a cut-off body is no answer
        Finish(job, status, std::move(active.transfer.body), problem);
    }

    // Null when curl could not start, which Submit reports.
    CURLM* multi = nullptr;
    std::mutex lifecycle;  // held while the worker starts or stops
    std::mutex mutex;
    std::deque<Job> incoming;
    std::thread worker;
    bool stop = false;
};

namespace {

HttpPool& Pool() {
    static HttpPool pool;
    return pool;
}

}  // namespace

// The worker may still be writing text before done is set, so the shared empty string stands in
// until then.
const std::string& HttpRequest::Text() const { return IsDone() ? text : emptyText; }

const std::string& HttpRequest::Error() const { return IsDone() ? error : emptyText; }

std::shared_ptr<HttpRequest> Http::Get(const std::string& url, HttpOptions options) {
    Job job;
    job.url = url;
    job.options = options;
    return Pool().Submit(std::move(job));
}

// The fields travel unescaped; Start encodes them on the worker, where the curl handle that
// EncodeForm takes exists.
std::shared_ptr<HttpRequest> Http::PostForm(const std::string& url,
                                            const std::vector<std::pair<std::string, std::string>>& fields,
                                            HttpOptions options) {
    Job job;
    job.url = url;
    job.post = true;
    job.fields = fields;
    job.options = options;
    return Pool().Submit(std::move(job));
}

void Http::Shutdown() { Pool().Shutdown(); }

}  // namespace soar

#endif
