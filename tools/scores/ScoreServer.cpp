/*
 * Serves the score tables over HTTP and takes new scores. The constructor sets up the rate
 * limiter, replay queue and connection pool and registers the routes; the owner then calls Bind,
 * Run and, from another thread, Stop. A request passes the limiter and a size check before its
 * handler validates the fields and calls the store. A plain submission is stored unverified at
 * once, while SubmitRun holds its connection thread until the queue delivers a verdict and stores
 * accepted runs as verified. Handlers run on several threads and share the limiter, store and
 * queue.
 */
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

// Used where a handler set a status but wrote no body, and for exceptions. 5xx codes without a
// case of their own share one text.
const char* StatusText(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "not found";
        case 413: return "too large";
        case 429: return "too many requests";
        case 503: return ScoreServer::kBusyText;
        default: return status >= 500 ? "server error" : "error";
    }
}

// Accepts a number only in the form std::to_string would write, so each value has one spelling:
// "7" passes, while "007", "+7" and "7 " do not. Overflow and empty text fail too. A minus sign
// passes for signed types, so callers check the range themselves. On failure out may already have
// been changed.
template <class Int>
bool ParseCanonical(const std::string& text, Int& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && p == text.data() + text.size() && std::to_string(out) == text;
}

// Names what came in without letting a request write its own log lines.
std::string LogWord(const std::string& text) {
    static const std::string methods[] = {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "PATCH"};
    if (std::find(std::begin(methods), std::end(methods), text) != std::end(methods)) return text;
    // Anything else that is not a path is logged as a bare question mark.
    if (text.empty() || text[0] != '/') return "?";
    // Cut to 100 bytes, with spaces, control characters and non-ASCII bytes replaced: "/a b" is
    // logged as "/a?b", so a request keeps to one line.
    std::string out = text.substr(0, 100);
    for (char& c : out)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return out;
}

}  // namespace

// A token bucket for each address: a request costs one token, and tokens flow back at perSecond_
// up to burst_. With 2 a second and a burst of 10, a new address may send 10 requests at once and
// then one each half second. A rate of zero or less turns the limit off.
bool RateLimiter::Allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    if (perSecond_ <= 0) return true;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMaxBuckets) {
        // Forget the buckets that have filled up again: they would allow a burst anyway.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double seconds = std::chrono::duration<double>(now - it->second.last).count();
            it = it->second.tokens + seconds * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        // This bounds the map: it never holds more than kMaxBuckets addresses.
        if (buckets_.size() >= kMaxBuckets) return false;
    }
    // An address already known keeps its bucket, as try_emplace then changes nothing. A new one
    // starts full, with no time to its credit.
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    double seconds = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    // Moved forward even when the request is refused: the time up to now has just been paid out as
    // tokens and must not count twice.
    b.last = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

ScoreServer::ScoreServer(const HighScore& codec, ScoreStore& store, ServerLimits limits)
    : codec_(codec), store_(store), limits_(limits), limiter_(limits.requestsPerSecond, limits.burst),
      verifier_(limits.replay), http_(std::make_unique<httplib::Server>()) {
    // Without workers or a game binary replays_ stays null, which SubmitRun answers with 503.
    if (limits_.replay.workers > 0 && !limits_.replay.game.empty())
        replays_ = std::make_unique<ReplayQueue>(limits_.replay.workers, limits_.replay.queueLength);
    // Every request that waits for a replay holds a connection thread: the pool has one more thread for
    // each, so the other endpoints always keep the usual number.
    const std::size_t waiting =
        replays_ ? static_cast<std::size_t>(limits_.replay.workers + std::max(0, limits_.replay.queueLength)) : 0;
    // With the default 1 worker and 8 places that is 9 extra threads, matching the most jobs
    // TryPush lets wait or run together. httplib calls this when it starts listening and owns the
    // pool it gets.
    http_->new_task_queue = [waiting] { return new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT + waiting); };
    Routes();
}

// Defaulted here, after httplib.h, because destroying http_ needs the complete httplib::Server
// type.
ScoreServer::~ScoreServer() = default;

// Unscrambles a payload and takes it apart as score, game and name joined by underscores; any
// deviation gives nullopt. For a game called "abc", "120_abc_bob" has its first underscore at 3,
// "abc_" is matched from 4, and the name starts at 3 + 1 + 4 = 8.
std::optional<Submission> ScoreServer::Decode(const std::string& dataString) const {
    if (dataString.empty() || dataString.size() > kMaxPayload) return std::nullopt;
    // The client only ever writes characters of the scrambled alphabet.
    for (char c : dataString)
        if (std::find(codec_.ar_2.begin(), codec_.ar_2.end(), c) == codec_.ar_2.end()) return std::nullopt;
    // A local copy gives each call its own codec object, while codec_ is shared by the connection
    // threads.
    HighScore codec = codec_;
    const std::string plain = codec.decryptString(codec.arKey, dataString);
    const auto first = plain.find('_');
    if (first == std::string::npos) return std::nullopt;
    const std::string game = codec.gameIdentifier + "_";
    // first + 1 is at most the length of plain, so compare cannot throw; a text that ends too
    // early simply does not match.
    if (plain.compare(first + 1, game.size(), game) != 0) return std::nullopt;
    Submission s;
    if (!ParseCanonical(plain.substr(0, first), s.score) || s.score < 0) return std::nullopt;
    s.name = plain.substr(first + 1 + game.size());
    if (s.name.size() > limits_.maxNameLength) return std::nullopt;
    // With only lower-case letters and digits, a name cannot contain the '_' and '|' that
    // FormatPage uses as separators.
    for (char c : s.name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    // The table reads a name "n" as an empty row.
    if (s.name == "n") return std::nullopt;
    return s;
}

// Ranks are counted up from minRank, so entries must be the page that starts there. From rank 11,
// a verified 500 by bob and a plain 400 by ann give "result=11_500_bob_v|12_400_ann"; no entries
// give just "result=".
std::string ScoreServer::FormatPage(std::int64_t minRank, const std::vector<Entry>& entries) {
    std::string out = "result=";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += '|';
        out += std::to_string(minRank + static_cast<std::int64_t>(i)) + "_" + std::to_string(entries[i].score) + "_" +
               entries[i].name;
        if (entries[i].verified) out += "_v";
    }
    return out;
}

void ScoreServer::Routes() {
    httplib::Server& s = *http_;
    // The one large body is a recording; every other endpoint keeps its small cap.
    s.set_payload_max_length(std::max(limits_.maxBodyBytes, limits_.maxRunBodyBytes));
    // Small answers: waiting to fill a packet would add a delayed ACK to every request.
    s.set_tcp_nodelay(true);
    s.set_read_timeout(limits_.readTimeoutSeconds, 0);
    s.set_write_timeout(limits_.readTimeoutSeconds, 0);
    s.set_keep_alive_timeout(limits_.readTimeoutSeconds);
    // Runs ahead of routing, so requests for unknown paths use up tokens as well.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!limiter_.Allow(req.remote_addr, std::chrono::steady_clock::now())) {
            res.status = 429;
            return httplib::Server::HandlerResponse::Handled;
        }
        // Decided before the body is read.
        std::size_t announced = 0;
        const std::string length = req.get_header_value("Content-Length");
        const std::size_t most =
            req.path == std::string("/") + kSubmitRunPath ? limits_.maxRunBodyBytes : limits_.maxBodyBytes;
        // A missing or oddly written length is let through here; the handlers measure the body
        // again once it has been read.
        if (ParseCanonical(length, announced) && announced > most) {
            res.status = 413;
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A refusal that gives its reason keeps it; the rest get their status in words.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(StatusText(res.status), "text/plain");
    });
    // Sends the fixed text only, so what the exception said does not reach the client.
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
        // Needed besides the early check because the server-wide cap is raised for recordings and
        // a chunked request announces no length.
        if (req.body.size() > limits_.maxBodyBytes) {
            res.status = 413;
            return;
        }
        auto submission = Decode(req.get_param_value("data_string"));
        if (!submission) {
            res.status = 400;
            return;
        }
        std::string error;
        // Stored as unverified, since nothing has been flown. The answer is "ok" even if the
        // player's best stays higher: PostgresStore reports success when no row changes.
        if (!store_.Submit(codec_.gameIdentifier, submission->name, submission->score, false, error)) {
            Log::Write("soarloop-scores: " + error);
            res.status = 500;
            return;
        }
        res.set_content("ok", "text/plain");
    });
    s.Post(std::string("/") + HighScore::kRetrievePath, [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > limits_.maxBodyBytes) {
            res.status = 413;
            return;
        }
        std::int64_t minRank = 0;
        // Both fields are required here, as a missing one reads as empty text and fails. The
        // bounds keep the store's offset from going negative and leave room for FormatPage to
        // count up.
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
    s.Post(std::string("/") + kSubmitRunPath,
           [this](const httplib::Request& req, httplib::Response& res) { SubmitRun(req, res); });
    // The day's table of verified runs, for a GET from a page as well as the game's form POST.
    auto daily = [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > limits_.maxBodyBytes) {
            res.status = 413;
            return;
        }
        // Stays 1 when no min_rank is sent; ParseCanonical below overwrites it otherwise.
        std::int64_t minRank = 1;
        const std::string day =
            req.has_param("date") ? req.get_param_value("date") : RunVerifier::UtcDay(std::chrono::system_clock::now());
        // Each field is optional, but one that is sent must be right. The day is checked even when
        // it came from UtcDay, which always passes.
        if ((req.has_param("game_name") && req.get_param_value("game_name") != codec_.gameIdentifier) ||
            (req.has_param("min_rank") &&
             (!ParseCanonical(req.get_param_value("min_rank"), minRank) || minRank < 1 || minRank > INT32_MAX)) ||
            !RunVerifier::IsDay(day)) {
            res.status = 400;
            return;
        }
        std::string error;
        auto entries = store_.DailyPage(codec_.gameIdentifier, day, minRank, kPageSize, error);
        if (!entries) {
            Log::Write("soarloop-scores: " + error);
            res.status = 500;
            return;
        }
        res.set_content(FormatPage(minRank, *entries), "text/plain");
    };
    // One handler serves both methods because httplib puts query and form fields into the same
    // parameters.
    s.Get(std::string("/") + kDailyPath, daily);
    s.Post(std::string("/") + kDailyPath, daily);
}

// Checks what it can before queueing, then blocks on the verdict, writes the tables and answers.
// The cheap refusals come first so that a bad request never takes a place in the queue.
void ScoreServer::SubmitRun(const httplib::Request& req, httplib::Response& res) {
    // Also sends the final answer of an accepted run, with status 200.
    auto refuse = [&](int status, const std::string& text) {
        res.status = status;
        res.set_content(text + "\n", "text/plain");
    };
    if (!replays_) return refuse(503, "refused: this server does not verify runs");
    // In a multipart body httplib keeps the fields with the files; otherwise they are ordinary
    // parameters.
    auto field = [&](const char* name) {
        return req.has_file(name) ? req.get_file_value(name).content : req.get_param_value(name);
    };
    auto submission = Decode(field("data_string"));
    if (!submission) return refuse(400, "refused: the name and score do not unscramble");
    if (!req.has_file("recording")) return refuse(400, "refused: no recording");
    const std::string& recording = req.get_file_value("recording").content;
    if (recording.size() > ReplayOptions::kMaxRecordingBytes)
        return refuse(413, "refused: the recording is larger than " +
                               std::to_string(ReplayOptions::kMaxRecordingBytes) + " bytes");
    // Taken on arrival, so time spent waiting in the queue does not use up the grace for
    // yesterday's daily run.
    const auto now = std::chrono::system_clock::now();
    const std::int32_t claimed = submission->score;
    // The values are captured by copy, so the job does not lean on this handler's locals.
    auto queued = replays_->TryPush([this, recording, claimed, now](const std::atomic<bool>& cancel) {
        return verifier_.Check(recording, claimed, now, &cancel);
    });
    const std::string who = submission->name + " " + std::to_string(claimed);
    if (!queued) {
        Log::Write("soarloop-scores: run refused: " + who + ": " + kBusyText);
        return refuse(503, kBusyText);
    }
    RunVerdict verdict;
    try {
        // Blocks until a worker is done. A job dropped by Shutdown surfaces as future_error; an
        // exception of another type thrown by Check passes on to the server's exception handler
        // and becomes a 500.
        verdict = queued->get();
    } catch (const std::future_error&) {
        verdict.status = 503;
        verdict.answer = "refused: the server is stopping, try later";
    }
    if (verdict.accepted) {
        std::string error;
        // The main table is written first, and the daily one only if that worked and the run has a
        // day. If the second write fails the first one stays; with PostgresStore, sending the run
        // again is harmless, since an equal verified score changes no row.
        if (!store_.Submit(codec_.gameIdentifier, submission->name, verdict.score, true, error) ||
            (!verdict.day.empty() &&
             !store_.SubmitDaily(codec_.gameIdentifier, verdict.day, submission->name, verdict.score, error))) {
            Log::Write("soarloop-scores: " + error);
            verdict.status = 500;
            verdict.answer = "refused: the table cannot be written, try later";
            verdict.accepted = false;
        }
    }
    // One line per verification: the verdict, never the recording.
    std::string line = std::string("soarloop-scores: run ") + (verdict.accepted ? "accepted: " : "refused: ") + who +
                       (verdict.day.empty() ? "" : " daily " + verdict.day);
    // Drops the nine characters of "refused: ", which the line already carries; the min keeps
    // substr from throwing on a shorter answer.
    if (!verdict.accepted) line += ": " + verdict.answer.substr(std::min<std::size_t>(9, verdict.answer.size()));
    if (!verdict.detail.empty()) line += " (game: " + verdict.detail + ")";
    Log::Write(line);
    refuse(verdict.status, verdict.answer);
}

bool ScoreServer::Bind(const std::string& host, int port) {
    // Port 0 lets the system choose a free port, and port_ then holds the one chosen. A failed
    // bind yields a negative number and so false.
    if (port == 0) {
        port_ = http_->bind_to_any_port(host.c_str());
        return port_ > 0;
    }
    if (!http_->bind_to_port(host.c_str(), port)) return false;
    port_ = port;
    return true;
}

// Needs a successful Bind first, and blocks its thread until Stop.
void ScoreServer::Run() { http_->listen_after_bind(); }

void ScoreServer::Stop() {
    // Replays in progress end now, so that the handlers waiting on them let the server stop.
    if (replays_) replays_->Shutdown();
    // By now the workers have been joined and TryPush turns down new runs, so no handler is left
    // waiting for a verdict.
    http_->stop();
}

bool ScoreServer::running() const { return http_->is_running(); }

}  // namespace soar::scores
