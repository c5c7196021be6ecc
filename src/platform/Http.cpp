#include "platform/Http.h"

#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <mutex>
#include <thread>

namespace soar {

namespace {

const std::string emptyText;

// Enough for a title screen and a score upload at once, without a thread per request.
constexpr std::size_t maxWorkers = 4;

struct Job {
    std::shared_ptr<HttpRequest> request;
    std::string url;
    bool post = false;
    std::vector<std::pair<std::string, std::string>> fields;
    HttpOptions options;
};

struct Transfer {
    const std::atomic<bool>* cancelled;
    const std::atomic<bool>* abortAll;
    std::size_t maxBytes;
    std::string body;
    bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// curl calls this about once a second even while no data flows, so a cancel lands promptly.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.cancelled->load(std::memory_order_relaxed) || transfer.abortAll->load(std::memory_order_relaxed);
}

std::string EncodeForm(CURL* curl, const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        for (const std::string* part : {&name, &value}) {
            char* escaped = curl_easy_escape(curl, part->data(), int(part->size()));
            if (escaped) {
                body += escaped;
                curl_free(escaped);
            }
            if (part == &name)
                body += '=';
        }
    }
    return body;
}

} // namespace

class HttpPool {
public:
    HttpPool() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~HttpPool() { Shutdown(); }

    std::shared_ptr<HttpRequest> Submit(Job job)
    {
        job.request = std::shared_ptr<HttpRequest>(new HttpRequest);
        std::shared_ptr<HttpRequest> request = job.request;
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(job));
            if (queue.size() > idle && workers.size() < maxWorkers) {
                try {
                    workers.emplace_back([this] { Run(); });
                } catch (const std::exception&) {
                    if (workers.empty()) {
                        Job failed = std::move(queue.back());
                        queue.pop_back();
                        Finish(failed, 0, {}, "could not start a worker thread");
                        return request;
                    }
                }
            }
        }
        wake.notify_one();
        return request;
    }

    void Shutdown()
    {
        std::deque<Job> dropped;
        std::vector<std::thread> stopping;
        {
            std::lock_guard lock(mutex);
            if (workers.empty() && queue.empty())
                return;
            stop = true;
            abortAll.store(true);
            dropped.swap(queue);
            stopping.swap(workers);
        }
        wake.notify_all();
        for (Job& job : dropped)
            Finish(job, 0, {}, "cancelled");
        for (std::thread& worker : stopping)
            worker.join();
        std::lock_guard lock(mutex);
        stop = false;
        abortAll.store(false);
    }

private:
    static void Finish(Job& job, long status, std::string text, const std::string& problem)
    {
        HttpRequest& request = *job.request;
        request.status = status;
        request.text = std::move(text);
        if (!problem.empty())
            request.error = (job.post ? "POST " : "GET ") + job.url + ": " + problem;
        request.done.store(true, std::memory_order_release);
    }

    void Run()
    {
        CURL* curl = curl_easy_init();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                ++idle;
                wake.wait(lock, [this] { return stop || !queue.empty(); });
                --idle;
                if (stop)
                    break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            Perform(curl, job);
        }
        if (curl)
            curl_easy_cleanup(curl);
    }

    void Perform(CURL* curl, Job& job)
    {
        if (job.request->cancelled.load())
            return Finish(job, 0, {}, "cancelled");
        if (!curl)
            return Finish(job, 0, {}, "could not start curl");
        curl_easy_reset(curl); // keeps the connection cache between requests

        Transfer transfer{&job.request->cancelled, &abortAll, job.options.maxBytes, {}};
        char detail[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // timeouts must not raise signals in a worker
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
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
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, job.options.connectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, job.options.lowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, job.options.totalTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.options.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Soarloop");
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        if (job.post) {
            const std::string body = EncodeForm(curl, job.fields);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }

        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const std::string why = detail[0] ? detail : curl_easy_strerror(code);

        std::string problem;
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            problem = "response larger than " + std::to_string(job.options.maxBytes) + " bytes";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            problem = "cancelled";
        else if (code == CURLE_OPERATION_TIMEDOUT)
            problem = "timed out (" + why + ")";
        else if (code == CURLE_COULDNT_CONNECT)
            problem = "could not connect (" + why + ")";
        else if (code == CURLE_COULDNT_RESOLVE_HOST)
            problem = "could not find the host (" + why + ")";
        else if (code == CURLE_UNSUPPORTED_PROTOCOL)
            problem = "only http and https addresses are allowed (" + why + ")";
        else if (code != CURLE_OK)
            problem = why;
        else if (status < 200 || status > 299)
            problem = "HTTP status " + std::to_string(status);
        if (code != CURLE_OK)
            transfer.body.clear(); // a cut-off body is no answer
        Finish(job, status, std::move(transfer.body), problem);
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::vector<std::thread> workers;
    std::size_t idle = 0;
    bool stop = false;
    std::atomic<bool> abortAll{false};
};

namespace {

HttpPool& Pool()
{
    static HttpPool pool;
    return pool;
}

} // namespace

const std::string& HttpRequest::Text() const { return IsDone() ? text : emptyText; }

const std::string& HttpRequest::Error() const { return IsDone() ? error : emptyText; }

std::shared_ptr<HttpRequest> Http::Get(const std::string& url, HttpOptions options)
{
    Job job;
    job.url = url;
    job.options = options;
    return Pool().Submit(std::move(job));
}

std::shared_ptr<HttpRequest> Http::PostForm(const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& fields, HttpOptions options)
{
    Job job;
    job.url = url;
    job.post = true;
    job.fields = fields;
    job.options = options;
    return Pool().Submit(std::move(job));
}

void Http::Shutdown() { Pool().Shutdown(); }

} // namespace soar
