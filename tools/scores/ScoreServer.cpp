#include "ScoreServer.h"

#include <algorithm>
#include <charconv>

#include <httplib.h>

#include "platform/Log.h"

namespace soar::scores {

namespace {

// The longest payload a real submission makes: ten digits, the game's name, twelve letters.
constexpr std::size_t kMaxPayload = 64;
// Enough addresses to remember between clean-ups.
constexpr std::size_t kMaxBuckets = 100000;

const char* StatusText(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "not found";
        case 413: return "too large";
        case 429: return "too many requests";
        default: return status >= 500 ? "server error" : "error";
    }
}

template <class Int>
bool ParseCanonical(const std::string& text, Int& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && p == text.data() + text.size() && std::to_string(out) == text;
}

// Names what came in without letting a request write its own log lines.
std::string LogWord(const std::string& text) {
    static const std::string methods[] = {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "PATCH"};
    if (std::find(std::begin(methods), std::end(methods), text) != std::end(methods)) return text;
    if (text.empty() || text[0] != '/') return "?";
    std::string out = text.substr(0, 100);
    for (char& c : out)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return out;
}

}  // namespace

bool RateLimiter::Allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    if (perSecond_ <= 0) return true;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMaxBuckets) {
        // Forget the buckets that have filled up again: they would allow a burst anyway.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double seconds = std::chrono::duration<double>(now - it->second.last).count();
            it = it->second.tokens + seconds * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        if (buckets_.size() >= kMaxBuckets) return false;
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    double seconds = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    b.last = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

ScoreServer::ScoreServer(const HighScore& codec, ScoreStore& store, ServerLimits limits)
    : codec_(codec), store_(store), limits_(limits), limiter_(limits.requestsPerSecond, limits.burst),
      http_(std::make_unique<httplib::Server>()) {
    Routes();
}

ScoreServer::~ScoreServer() = default;

std::optional<Submission> ScoreServer::Decode(const std::string& dataString) const {
    if (dataString.empty() || dataString.size() > kMaxPayload) return std::nullopt;
    // The client only ever writes characters of the scrambled alphabet.
    for (char c : dataString)
        if (std::find(codec_.ar_2.begin(), codec_.ar_2.end(), c) == codec_.ar_2.end()) return std::nullopt;
    HighScore codec = codec_;
    const std::string plain = codec.decryptString(codec.arKey, dataString);
    const auto first = plain.find('_');
    if (first == std::string::npos) return std::nullopt;
    const std::string game = codec.gameIdentifier + "_";
    if (plain.compare(first + 1, game.size(), game) != 0) return std::nullopt;
    Submission s;
    if (!ParseCanonical(plain.substr(0, first), s.score) || s.score < 0) return std::nullopt;
    s.name = plain.substr(first + 1 + game.size());
    if (s.name.size() > limits_.maxNameLength) return std::nullopt;
    for (char c : s.name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    // The table reads a name "n" as an empty row.
    if (s.name == "n") return std::nullopt;
    return s;
}

std::string ScoreServer::FormatPage(std::int64_t minRank, const std::vector<Entry>& entries) {
    std::string out = "result=";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += '|';
        out += std::to_string(minRank + static_cast<std::int64_t>(i)) + "_" + std::to_string(entries[i].score) + "_" +
               entries[i].name;
    }
    return out;
}

void ScoreServer::Routes() {
    httplib::Server& s = *http_;
    s.set_payload_max_length(limits_.maxBodyBytes);
    // Small answers: waiting to fill a packet would add a delayed ACK to every request.
    s.set_tcp_nodelay(true);
    s.set_read_timeout(limits_.readTimeoutSeconds, 0);
    s.set_write_timeout(limits_.readTimeoutSeconds, 0);
    s.set_keep_alive_timeout(limits_.readTimeoutSeconds);
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (limiter_.Allow(req.remote_addr, std::chrono::steady_clock::now()))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 429;
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_error_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_content(StatusText(res.status), "text/plain"); });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(StatusText(500), "text/plain");
    });
    if (limits_.logRequests)
        s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // The path only: the payload and the query stay out of the log, and so does a forged method.
            Log::Write((req.remote_addr.empty() ? "-" : req.remote_addr) + " " + LogWord(req.method) + " " +
                       LogWord(req.path) + " " + std::to_string(res.status));
        });

    s.Post(std::string("/") + HighScore::kSubmitPath, [this](const httplib::Request& req, httplib::Response& res) {
        auto submission = Decode(req.get_param_value("data_string"));
        if (!submission) {
            res.status = 400;
            return;
        }
        std::string error;
        if (!store_.Submit(codec_.gameIdentifier, submission->name, submission->score, error)) {
            Log::Write("soarloop-scores: " + error);
            res.status = 500;
            return;
        }
        res.set_content("ok", "text/plain");
    });
    s.Post(std::string("/") + HighScore::kRetrievePath, [this](const httplib::Request& req, httplib::Response& res) {
        std::int64_t minRank = 0;
        if (req.get_param_value("game_name") != codec_.gameIdentifier ||
            !ParseCanonical(req.get_param_value("min_rank"), minRank) || minRank < 1 || minRank > INT32_MAX) {
            res.status = 400;
            return;
        }
        std::string error;
        auto entries = store_.Page(codec_.gameIdentifier, minRank, kPageSize, error);
        if (!entries) {
            Log::Write("soarloop-scores: " + error);
            res.status = 500;
            return;
        }
        res.set_content(FormatPage(minRank, *entries), "text/plain");
    });
}

bool ScoreServer::Bind(const std::string& host, int port) {
    if (port == 0) {
        port_ = http_->bind_to_any_port(host.c_str());
        return port_ > 0;
    }
    if (!http_->bind_to_port(host.c_str(), port)) return false;
    port_ = port;
    return true;
}

void ScoreServer::Run() { http_->listen_after_bind(); }

void ScoreServer::Stop() { http_->stop(); }

bool ScoreServer::running() const { return http_->is_running(); }

}  // namespace soar::scores
