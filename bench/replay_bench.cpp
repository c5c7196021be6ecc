// Verified runs: how many recorded seconds of flight the score server verifies per CPU second, through
// php/submit_run.php (the request, the recording's claims, the flight, the table), against the game's own
// headless replay of the same recordings (`soarloop replay - --verify`), measured in the same run.
//
// usage: replay_bench [RUNS] [GAME]   (default: 6 bot runs, the game of this build tree)
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "ChildProcess.h"
#include "ScoreServer.h"
#include "platform/Log.h"
#include "platform/Settings.h"

using namespace soar;

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// User plus system time so far. RUSAGE_CHILDREN counts a child only once it has ended and been
// waited for, so the differences taken below need the game processes reaped before the second
// reading.
double Cpu(int who) {
    rusage u{};
    getrusage(who, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// Returns what follows the key on the first line that starts with it, or an empty string. The
// space after the key keeps "score" from matching a line such as "scores 5".
std::string Field(const std::string& recording, const std::string& key) {
    std::istringstream in(recording);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

struct Run {
    std::string recording;
    int score = 0;
    double seconds = 0;  // recorded flight: 50 steps a second
};

}  // namespace

// Records the runs first, then times the same recordings through the game and through the server,
// so both rates divide the same flight.
int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const std::string game = argc > 2 ? argv[2] : SOARLOOP_BINARY;
    const std::string data = SOARLOOP_DATA_DIR;
    Log::SetQuiet(true);
    std::random_device rd;
    const auto work = std::filesystem::temp_directory_path() / ("soarloop-replay-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(work);

    // Bot runs of the real game, kept as the game keeps every run.
    std::vector<Run> recorded;
    for (int i = 0; i < runs; ++i) {
        // A directory for each run, so the best-run.rec read back cannot be one left by an earlier
        // seed.
        const auto prefs = work / ("run" + std::to_string(i));
        std::filesystem::create_directories(prefs);
        auto r =
            scores::RunChild({game, "--headless", "--autoplay", "--scene", "Level", "--seed", std::to_string(11 + i),
                              "--frames", "9000", "--data", data, "--prefs", prefs.string()},
                             "", {600, 600});
        std::ifstream in(prefs / "best-run.rec", std::ios::binary);
        Run run;
        run.recording.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A missing file reads as an empty recording and is caught here along with the failed
        // exits.
        if (r.end != scores::ChildResult::End::Exited || r.exitCode != 0 || run.recording.empty()) {
            std::fprintf(stderr, "replay_bench: the bot run of seed %d left no recording (does %s record runs?)\n",
                         11 + i, game.c_str());
            return 1;
        }
        run.score = std::atoi(Field(run.recording, "score").c_str());
        // 4,500 steps make 90 s.
        run.seconds = std::atof(Field(run.recording, "steps").c_str()) / 50.0;
        recorded.push_back(std::move(run));
    }
    double flight = 0;
    for (auto& r : recorded) flight += r.seconds;

    // The game alone.
    const double bareStart = Cpu(RUSAGE_CHILDREN);
    for (auto& r : recorded) {
        auto v = scores::RunChild({game, "replay", "-", "--verify", "--data", data}, r.recording, {60, 120});
        if (v.end != scores::ChildResult::End::Exited || v.exitCode != 0) {
            std::fprintf(stderr, "replay_bench: the game refused its own run: %s\n", v.out.c_str());
            return 1;
        }
    }
    // bareStart already holds the CPU time of the bot runs, so subtracting it leaves the replays
    // alone.
    const double bare = Cpu(RUSAGE_CHILDREN) - bareStart;

    // Through the server, in this process: its threads and the game's processes it starts.
    Settings settings;
    // The server is built on this codec and the forms are encoded with it, so both ends work from
    // the same settings.
    HighScore codec;
    std::string error;
    if (!settings.LoadFile(std::filesystem::path(data) / "settings.json", true) || !codec.Configure(settings, error)) {
        std::fprintf(stderr, "replay_bench: %s%s\n", settings.LastError().c_str(), error.c_str());
        return 1;
    }
    auto store = scores::OpenSqliteStore((work / "scores.db").string(), error);
    if (!store) {
        std::fprintf(stderr, "replay_bench: %s\n", error.c_str());
        return 1;
    }
    scores::ServerLimits limits;
    limits.logRequests = false;
    limits.requestsPerSecond = 0;
    // The same binary and data as the bare replays use, so the two measurements fly alike.
    limits.replay.game = game;
    limits.replay.dataDir = data;
    scores::ScoreServer server(codec, *store, limits);
    if (!server.Bind("127.0.0.1", 0)) return 1;
    // Run occupies its thread until Stop, so it gets one of its own, and the client is held back
    // until running() says the server is up.
    std::thread serving([&] { server.Run(); });
    while (!server.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(120, 0);
    // Read after the setup, which therefore counts for neither figure.
    const double childStart = Cpu(RUSAGE_CHILDREN), selfStart = Cpu(RUSAGE_SELF);
    int n = 0;
    for (auto& r : recorded) {
        // The score sent is read from the recording itself, so the claim and the recording agree.
        httplib::MultipartFormDataItems form{
            {"data_string", codec.GetScoreData("bench" + std::to_string(n++), r.score), "", ""},
            {"recording", r.recording, "run", "application/octet-stream"}};
        auto res = client.Post("/php/submit_run.php", form);
        if (!res || res->status != 200) {
            std::fprintf(stderr, "replay_bench: the server refused a true run: %s\n",
                         res ? res->body.c_str() : "no answer");
            // A std::thread destroyed while still joinable terminates the program, so this exit
            // has to stop and join too.
            server.Stop();
            serving.join();
            return 1;
        }
    }
    // RUSAGE_SELF covers the whole process, so the HTTP client and the encoding of the forms are
    // counted in the server's share.
    const double children = Cpu(RUSAGE_CHILDREN) - childStart, self = Cpu(RUSAGE_SELF) - selfStart;
    server.Stop();
    serving.join();
    // The error_code form does not throw on a failed removal, which would otherwise lose the
    // results before they are printed.
    std::error_code ec;
    std::filesystem::remove_all(work, ec);

    // 540 s of flight at 3 CPU s alone and 3.6 through the server give 180 and 150, a ratio of
    // 0.83.
    const double bareRate = flight / bare, serverRate = flight / (children + self);
    std::printf("%d bot runs, %.1f s of recorded flight\n", runs, flight);
    std::printf("game alone (replay --verify):  %.3f CPU s, %.0f recorded s per CPU s\n", bare, bareRate);
    std::printf("through php/submit_run.php:    %.3f CPU s (game %.3f, server %.3f), %.0f recorded s per CPU s\n",
                children + self, children, self, serverRate);
    std::printf("ratio: %.2f x the game alone\n", serverRate / bareRate);
    return 0;
}
