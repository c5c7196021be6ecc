#pragma once
// Verified runs: the game's own binary flies a recording headless, and only a flight that reaches the
// score it claims counts. Recordings wait in a bounded queue for a few worker threads, so that replays
// never hold up the other endpoints.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace soar::scores {

struct ReplayOptions {
    /// The game's binary; empty: runs are not verified.
    std::filesystem::path game;
    /// Handed to the game as --data and --settings when set, so it flies on the server's own data.
    std::filesystem::path dataDir;
    std::filesystem::path settingsFile;
    /// Replays at once; 0 turns the endpoint off.
    int workers = 1;
    /// Recordings waiting for a worker; one more is refused as busy.
    int queueLength = 8;
    /// The longest flight taken, in physics steps (50 a second): 90,000 is half an hour.
    long maxSteps = 90000;
    /// CPU seconds one replay may take.
    double cpuSeconds = 10;
    /// Real seconds one replay may take; 0: twice the CPU cap and five more.
    double wallSeconds = 0;
    /// The game reads at most this much from standard input.
    static constexpr std::size_t kMaxRecordingBytes = 1 << 20;

    double wallLimit() const { return wallSeconds > 0 ? wallSeconds : 2 * cpuSeconds + 5; }
    /// How long after midnight (UTC) yesterday's daily run is still taken: a run begun before midnight
    /// ends after it, so the longest flight the step cap allows, and five minutes to send it.
    std::chrono::seconds dailyGrace() const { return std::chrono::seconds(maxSteps / 50 + 300); }
};

/// What became of one recording.
struct RunVerdict {
    bool accepted = false;
    /// The HTTP status of the answer.
    int status = 422;
    /// One line for the player or the operator: "verified N" or "refused: ...".
    std::string answer;
    std::int32_t score = 0;
    /// The day of a daily run (YYYY-MM-DD); empty for a normal run.
    std::string day;
    /// Detail for the server's log only (what the game printed on its error stream).
    std::string detail;
};

class RunVerifier {
public:
    explicit RunVerifier(ReplayOptions options) : options_(std::move(options)) {}

    /// Flies `recording` (at most kMaxRecordingBytes) and checks it against the score sent with it.
    RunVerdict Check(const std::string& recording, std::int32_t claimedScore, std::chrono::system_clock::time_point now,
                     const std::atomic<bool>* cancel = nullptr) const;

    /// Empty when a daily run of `day` is taken at `now`; otherwise the refusal.
    static std::string CheckDay(const std::string& day, std::chrono::system_clock::time_point now,
                                std::chrono::seconds grace);
    /// A date of the calendar written YYYY-MM-DD.
    static bool IsDay(const std::string& day);
    /// The UTC date of `t` as YYYY-MM-DD.
    static std::string UtcDay(std::chrono::system_clock::time_point t);

    const ReplayOptions& options() const { return options_; }

private:
    ReplayOptions options_;
};

/// A fixed set of worker threads over a bounded queue of jobs.
class ReplayQueue {
public:
    ReplayQueue(int workers, int capacity);
    ~ReplayQueue();
    ReplayQueue(const ReplayQueue&) = delete;
    ReplayQueue& operator=(const ReplayQueue&) = delete;

    /// Queues `job`; none when the queue is full or shut down. A job still waiting at Shutdown is
    /// dropped, and its future reports a broken promise.
    std::optional<std::future<RunVerdict>> TryPush(std::function<RunVerdict(const std::atomic<bool>& cancel)> job);
    /// Drops the waiting jobs and tells the running ones to stop; joins the workers.
    void Shutdown();
    /// Jobs waiting plus jobs running.
    std::size_t load() const;

private:
    void Work();

    int capacity_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<RunVerdict()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::once_flag shutdown_;
    std::vector<std::thread> workers_;
};

}  // namespace soar::scores
