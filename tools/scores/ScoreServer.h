#pragma once
// soarloop-scores: the online high-score table over HTTP, unscrambling submissions with the game's own
// HighScore code and settings.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "RunVerifier.h"
#include "ScoreStore.h"
#include "services/HighScore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace soar::scores {

struct ServerLimits {
    /// Requests a second allowed from one address; 0 = no limit.
    double requestsPerSecond = 20;
    /// How many requests one address may send at once before the rate applies.
    double burst = 40;
    std::size_t maxBodyBytes = 4096;
    /// The table screen takes names of up to 12 letters.
    std::size_t maxNameLength = 12;
    int readTimeoutSeconds = 5;
    bool logRequests = true;
    /// Verified runs: the game to fly them, the workers, the queue and the caps.
    ReplayOptions replay;
    /// A recording and the form around it.
    std::size_t maxRunBodyBytes = ReplayOptions::kMaxRecordingBytes + 16 * 1024;
};

/// One token bucket per address; addresses that go quiet are forgotten.
class RateLimiter {
public:
    RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
    bool Allow(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

/// What a submission's payload holds once unscrambled.
struct Submission {
    std::int32_t score = 0;
    std::string name;
};

class ScoreServer {
public:
    /// `codec` is a HighScore configured from the shared settings; the server keeps its own copy.
    ScoreServer(const HighScore& codec, ScoreStore& store, ServerLimits limits = {});
    ~ScoreServer();

    /// Binds to host:port (port 0 picks a free one); false when it cannot.
    bool Bind(const std::string& host, int port);
    int port() const { return port_; }
    /// Serves until Stop.
    void Run();
    /// Safe from any thread.
    void Stop();
    /// Listening and answering (Stop before this holds would be missed).
    bool running() const;

    /// The unscrambled submission, or none when the payload is not a score, this game's name and an
    /// allowed name.
    std::optional<Submission> Decode(const std::string& dataString) const;
    /// The answer to a retrieval in the client's text format; a verified entry carries a fourth field,
    /// "v", which readers that take three fields skip.
    static std::string FormatPage(std::int64_t minRank, const std::vector<Entry>& entries);

    static constexpr int kPageSize = 10;
    static constexpr const char* kSubmitRunPath = "php/submit_run.php";
    static constexpr const char* kDailyPath = "php/daily.php";
    static constexpr const char* kBusyText = "busy, try later";

private:
    void Routes();
    void SubmitRun(const httplib::Request& req, httplib::Response& res);

    HighScore codec_;
    ScoreStore& store_;
    ServerLimits limits_;
    RateLimiter limiter_;
    RunVerifier verifier_;
    // Declared before the HTTP server, so that it outlives every handler waiting on it.
    std::unique_ptr<ReplayQueue> replays_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = -1;
};

}  // namespace soar::scores
