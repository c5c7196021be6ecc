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

#include "ScoreStore.h"
#include "services/HighScore.h"

namespace httplib {
class Server;
}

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
    /// The answer to a retrieval in the client's text format.
    static std::string FormatPage(std::int64_t minRank, const std::vector<Entry>& entries);

    static constexpr int kPageSize = 10;

private:
    void Routes();

    HighScore codec_;
    ScoreStore& store_;
    ServerLimits limits_;
    RateLimiter limiter_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = -1;
};

}  // namespace soar::scores
