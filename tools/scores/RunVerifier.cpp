/*
 * Decides whether a recorded run counts by running the game binary on it in a child process: once
 * with --info to read what the recording claims, then with --verify to fly it. Check compares the
 * score sent, the score claimed and the score flown, and turns each outcome into a RunVerdict.
 * ReplayQueue supplies the threads: TryPush hands back a future, Work runs the jobs, and Shutdown
 * raises the cancel flag that running jobs were given and drops the waiting ones.
 */
#include "RunVerifier.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"

namespace soar::scores {

namespace {

// The prefix is nine characters long, and ScoreServer::SubmitRun cuts off that many for its log
// line, so the two must change together.
RunVerdict Refuse(int status, const std::string& why, std::string detail = "") {
    RunVerdict v;
    v.status = status;
    v.answer = "refused: " + why;
    v.detail = std::move(detail);
    return v;
}

// What a child printed, made safe for one line of an answer or the log.
std::string OneLine(const std::string& text, std::size_t most = 200) {
    std::string out;
    for (char c : text) {
        if (out.size() >= most) break;
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u >= 0x7f) ? '?' : c;
    }
    return out;
}

std::string LastLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    // Searches back from before the trailing line ends: for "a\nb\n" end is 3, the break is found
    // at 1, and "b" is returned.
    std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start);
}

std::string Decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool ParseScore(std::string_view text, std::int32_t& out) {
    // from_chars takes no leading space or plus sign and reports overflow; the end check refuses
    // trailing text such as "12x".
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && p == text.data() + text.size() && out >= 0;
}

}  // namespace

bool RunVerifier::IsDay(const std::string& day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (day[i] < '0' || day[i] > '9') return false;
    // The checks above leave only digits in these places, so stoi cannot throw.
    const int year = std::stoi(day.substr(0, 4)), month = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes lengths. 2024-02-29 passes and 2023-02-29 does not.
    return month >= 1 && month <= 12 && d >= 1 && d <= lengths[month - 1];
}

std::string RunVerifier::UtcDay(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    // gmtime_r fills a local tm; plain gmtime shares one buffer, and this is called from worker
    // and connection threads.
    gmtime_r(&seconds, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

std::string RunVerifier::CheckDay(const std::string& day, std::chrono::system_clock::time_point now,
                                  std::chrono::seconds grace) {
    if (day == UtcDay(now)) return "";
    // With the default 90,000 steps the grace is 90000 / 50 + 300 = 2100 seconds. At 00:20 UTC
    // that reaches back to 23:45, so yesterday is taken; at 00:36 it is not.
    if (day == UtcDay(now - grace) && IsDay(day)) return "";
    return "a daily run of another day (" + (IsDay(day) ? day : std::string("no date")) + ")";
}

RunVerdict RunVerifier::Check(const std::string& recording, std::int32_t claimedScore,
                              std::chrono::system_clock::time_point now, const std::atomic<bool>* cancel) const {
    if (recording.size() > ReplayOptions::kMaxRecordingBytes)
        return Refuse(413,
                      "the recording is larger than " + std::to_string(ReplayOptions::kMaxRecordingBytes) + " bytes");
    std::vector<std::string> common;
    if (!options_.dataDir.empty()) common.insert(common.end(), {"--data", options_.dataDir.string()});
    if (!options_.settingsFile.empty()) common.insert(common.end(), {"--settings", options_.settingsFile.string()});
    ChildLimits limits;
    limits.cpuSeconds = options_.cpuSeconds;
    limits.wallSeconds = options_.wallLimit();
    auto run = [&](std::vector<std::string> args) {
        // The order becomes the game, "replay", "-", the arguments of this call, then the shared
        // options.
        args.insert(args.begin(), {options_.game.string(), "replay", "-"});
        args.insert(args.end(), common.begin(), common.end());
        return RunChild(args, recording, limits, cancel);
    };
    // Every way a replay can end other than with an answer.
    auto failed = [&](const ChildResult& r) -> std::optional<RunVerdict> {
        switch (r.end) {
            case ChildResult::End::Exited:
                if (r.exitCode == 127) return Refuse(500, "the game cannot be run on this server", OneLine(r.err));
                return std::nullopt;
            // Running past a cap counts against the recording (422); a crash or a failed start
            // counts against the server (500).
            case ChildResult::End::CpuCap:
                return Refuse(422, "the replay ran past its CPU-time cap (" + Decimal(options_.cpuSeconds) + " s)");
            case ChildResult::End::WallCap:
                return Refuse(422, "the replay ran past its time cap (" + Decimal(limits.wallSeconds) + " s)");
            case ChildResult::End::Cancelled: return Refuse(503, "the server is stopping, try later");
            case ChildResult::End::Signalled: return Refuse(500, "the replay failed on this server", OneLine(r.err));
            case ChildResult::End::NotStarted: return Refuse(500, "the game cannot be run on this server", r.error);
        }
        return std::nullopt;
    };

    ChildResult info = run({"--info"});
    if (auto f = failed(info)) return *f;
    if (info.exitCode == 2) return Refuse(422, "not a readable recording", OneLine(LastLine(info.err)));
    // The false makes a parse error yield a discarded value instead of an exception, and is_object
    // then turns it down.
    nlohmann::json head = nlohmann::json::parse(info.out, nullptr, false);
    if (info.exitCode != 0 || !head.is_object())
        return Refuse(500, "the replay failed on this server", OneLine(LastLine(info.err)));
    // A missing key becomes a JSON null, so the type checks below treat absent and mistyped values
    // alike.
    const auto& score = head.contains("score") ? head["score"] : nlohmann::json();
    const auto& steps = head.contains("steps") ? head["steps"] : nlohmann::json();
    const auto& mode = head.contains("mode") ? head["mode"] : nlohmann::json();
    const auto& date = head.contains("date") ? head["date"] : nlohmann::json();
    // The range is checked as long long first: narrowed straight to 32 bits, 4294967301 would pass
    // as 5.
    if (!score.is_number_integer() || !steps.is_number_integer() || !mode.is_string() ||
        (mode != "normal" && mode != "daily") || score.get<long long>() < 0 || score.get<long long>() > INT32_MAX)
        return Refuse(422, "not a readable recording", "its --info is not what the game prints");
    const auto claimed = score.get<std::int32_t>();
    if (claimed != claimedScore)
        return Refuse(422, "the score sent (" + std::to_string(claimedScore) + ") is not the recording's (" +
                               std::to_string(claimed) + ")");
    if (steps.get<long long>() > options_.maxSteps)
        return Refuse(422, "the flight is longer than " + std::to_string(options_.maxSteps) + " steps");
    RunVerdict verdict;
    if (mode == "daily") {
        const std::string day = date.is_string() ? date.get<std::string>() : "";
        std::string why = CheckDay(day, now, options_.dailyGrace());
        if (!why.empty()) return Refuse(422, why);
        verdict.day = day;
    }

    // Only now is the recording flown: a wrong score, length or day has already been refused
    // without it.
    ChildResult flight = run({"--verify", "--max-steps", std::to_string(options_.maxSteps)});
    if (auto f = failed(flight)) return *f;
    const std::string last = LastLine(flight.out);
    // The game's own refusal. Its nine-character prefix is cut because Refuse adds it again.
    if (flight.exitCode == 1 && last.rfind("refused: ", 0) == 0) return Refuse(422, OneLine(last.substr(9)));
    if (flight.exitCode == 2) return Refuse(422, "not a readable recording", OneLine(LastLine(flight.err)));
    std::int32_t flown = -1;
    if (flight.exitCode != 0 || last.rfind("verified ", 0) != 0 || !ParseScore(last.substr(9), flown))
        return Refuse(500, "the replay failed on this server", OneLine(last) + " / " + OneLine(LastLine(flight.err)));
    if (flown != claimed)
        return Refuse(422, "the flight reaches " + std::to_string(flown) + ", not " + std::to_string(claimed));
    verdict.accepted = true;
    verdict.status = 200;
    verdict.score = claimed;
    verdict.answer = "verified " + std::to_string(claimed);
    return verdict;
}

ReplayQueue::ReplayQueue(int workers, int capacity) : capacity_(std::max(0, capacity)) {
    // workers_ is the last member declared, so the mutex, queue and flags exist before the first
    // thread uses them.
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ReplayQueue::~ReplayQueue() { Shutdown(); }

std::optional<std::future<RunVerdict>> ReplayQueue::TryPush(
    std::function<RunVerdict(const std::atomic<bool>& cancel)> job) {
    std::lock_guard lock(mutex_);
    // A job waits only while every worker is busy: the queue's length counts the waiting ones.
    const std::size_t free = workers_.size() > running_ ? workers_.size() - running_ : 0;
    // With 1 worker and capacity 8, an idle queue takes 9 jobs and a busy one lets 8 wait, so at
    // most 9 are waiting or running.
    if (stopping_ || workers_.empty() || jobs_.size() >= free + static_cast<std::size_t>(capacity_))
        return std::nullopt;
    std::packaged_task<RunVerdict()> task([this, job = std::move(job)] { return job(cancel_); });
    // The future has to be taken before the task is moved into the queue, as a moved-from task has
    // none to give.
    auto future = task.get_future();
    jobs_.push_back(std::move(task));
    wake_.notify_one();
    return future;
}

void ReplayQueue::Shutdown() {
    // Both the server's Stop and the destructor get here; the joins must happen once.
    std::call_once(shutdown_, [this] {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cancel_ = true;
            // Destroying a task that never ran breaks its promise, which wakes the handler waiting
            // on its future.
            jobs_.clear();
        }
        wake_.notify_all();
        // Joined without the mutex, because Work needs it to finish. A job must not call Shutdown,
        // or its thread would join itself.
        for (auto& t : workers_) t.join();
    });
}

std::size_t ReplayQueue::load() const {
    std::lock_guard lock(mutex_);
    // Work moves a job from jobs_ to running_ under one lock, so the sum neither misses it nor
    // counts it twice.
    return jobs_.size() + running_;
}

void ReplayQueue::Work() {
    while (true) {
        std::packaged_task<RunVerdict()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            task = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        // Runs unlocked so that TryPush and the other workers can go on. An exception from the job
        // is stored in its future, so running_ is still counted down.
        task();
        std::lock_guard lock(mutex_);
        --running_;
    }
}

}  // namespace soar::scores
