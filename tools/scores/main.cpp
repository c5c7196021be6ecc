// soarloop-scores: the online high-score server the game's table talks to.
#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "ScoreServer.h"
#include "app/App.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace {

// The defaults printed here are plain text that repeats the initial values in main, so a default
// changed there has to be changed here too.
const char* kHelp = R"(usage: soarloop-scores [--listen HOST:PORT] [--db FILE | --postgres CONNINFO] [--settings FILE]
                       [--data DIR] [--rate N] [--game PATH] [--replay-workers N]

The online high-score table of Soarloop. It unscrambles submissions with the same settings as the game
(highscore.key, highscore.plainAlphabet, highscore.scrambledAlphabet, highscore.driftSeed and
highscore.feedbackAddend from data/settings.json, then --settings FILE), keeps the best score per
name and answers the table ten ranks at a time.

  --listen HOST:PORT   where to listen (default 127.0.0.1:8642, loopback only; port 0 picks a free one)
  --db FILE            the SQLite database file (default soarloop-scores.db in the current folder)
  --postgres CONNINFO  a PostgreSQL connection string instead, e.g. "host=db dbname=scores user=scores";
                       several servers behind a load balancer can share one database
  --settings FILE      a settings file over the game's data/settings.json
  --data DIR           the game's data folder (default: found as the game finds it)
  --rate N             requests a second allowed from one address (default 20; 0 = no limit)
  --game PATH          the game's binary that flies recorded runs (default: soarloop beside this server,
                       then the installed game, then the one of the build tree)
  --replay-workers N   recorded runs flown at once (default 1; 0 = php/submit_run.php refuses them all)

Recorded runs: a recording of at most 1 MiB, flown for at most scores.maxReplaySteps physics steps
(default 90000) and scores.replayCpuSeconds of CPU time (default 10), with scores.replayQueue runs
waiting (default 8); the caps are settings of the --settings file.

Point the game at it:  soarloop --set highscore.server=http://127.0.0.1:8642/
Stop it with SIGTERM or Ctrl+C. One line per request goes to standard error.
)";

// Compares whole path components, so a tree of /src/build holds /src/build/tools/scores but not
// /src/build2/scores. The caller passes a canonical path and the tree is resolved likewise;
// otherwise a symlink could make them differ.
bool InsideBuildTree(const std::filesystem::path& exe) {
    std::error_code ec;
    const auto tree = std::filesystem::weakly_canonical(SOARLOOP_BUILD_TREE, ec);
    if (ec || exe.empty()) return false;
    auto [treeEnd, exeEnd] = std::mismatch(tree.begin(), tree.end(), exe.begin(), exe.end());
    return treeEnd == tree.end();
}

// The game beside the server, then where the package installs it, then the build tree's for a server
// still in its build tree (an installed server never flies runs with a checkout's game).
std::filesystem::path FindGame() {
    std::error_code ec;
    // The link names the running binary itself, so the search does not depend on argv[0], the
    // current folder or a symlink used to start the server.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    std::vector<std::filesystem::path> tries;
    if (!ec) {
        tries.push_back(exe.parent_path() / "soarloop");
        // A server in /usr/bin gives /usr/games/soarloop here.
        tries.push_back(exe.parent_path().parent_path() / "games" / "soarloop");
        if (InsideBuildTree(exe)) tries.emplace_back(SOARLOOP_BUILT_GAME);
    }
    for (auto& t : tries)
        if (std::filesystem::is_regular_file(t, ec) && ::access(t.c_str(), X_OK) == 0) return t;
    // An empty path is not an error: main logs it and starts without verifying runs.
    return {};
}

int Usage(const std::string& error) {
    std::cerr << "soarloop-scores: " << error << " (see --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace soar;
    std::string listen = "127.0.0.1:8642", db = "soarloop-scores.db", postgres, settingsFile, dataDir, gameBinary;
    double rate = 20;
    long workers = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        }
        // Names are checked before the value is looked for, so an unknown option in last place is
        // reported as unknown. The final else below relies on this too: only --rate can reach it.
        if (a != "--listen" && a != "--db" && a != "--postgres" && a != "--settings" && a != "--data" &&
            a != "--rate" && a != "--game" && a != "--replay-workers")
            return Usage("unknown option '" + a + "'");
        if (i + 1 >= argc) return Usage(a + " needs a value");
        std::string v = argv[++i];
        if (a == "--listen") listen = v;
        else if (a == "--db") db = v;
        else if (a == "--postgres") postgres = v;
        else if (a == "--settings") settingsFile = v;
        else if (a == "--data") dataDir = v;
        else if (a == "--game") gameBinary = v;
        else if (a == "--replay-workers") {
            char* end = nullptr;
            workers = std::strtol(v.c_str(), &end, 10);
            // Empty text is tested on its own, because strtol then leaves end on the terminator
            // and returns 0. Text such as 4x stops at the x and is refused, and an overflow comes
            // back as LONG_MAX or LONG_MIN, outside the range.
            if (v.empty() || *end || workers < 0 || workers > 64)
                return Usage("--replay-workers needs a whole number from 0 to 64, not '" + v + "'");
        } else {
            char* end = nullptr;
            rate = std::strtod(v.c_str(), &end);
            // Written as !(rate >= 0) so that a NaN, which strtod accepts, is refused along with
            // negatives.
            if (v.empty() || *end || !(rate >= 0)) return Usage("--rate needs a number from 0, not '" + v + "'");
        }
    }
    // The last colon splits off the port, so [::1]:8642 gives the host ::1 once its brackets are
    // removed, and port 8642.
    auto colon = listen.rfind(':');
    std::string host = colon == std::string::npos ? "" : listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    long port = colon == std::string::npos ? -1 : std::strtol(listen.c_str() + colon + 1, &end, 10);
    // Without a colon, host is empty and end stays null. With nothing after the colon strtol would
    // yield 0, a valid request for a free port, so that case has its own test.
    if (host.empty() || port < 0 || port > 65535 || !end || *end || colon + 1 == listen.size())
        return Usage("--listen needs HOST:PORT, not '" + listen + "'");

    Settings settings;
    std::string error;
    auto data = App::FindDataDir(dataDir, argv[0], error);
    // A missing data folder is accepted only when --settings is given and --data is not; a --data
    // that cannot be used stops the start even with a settings file.
    if (data) {
        if (!settings.LoadFile(*data / "settings.json", true)) {
            std::cerr << "soarloop-scores: " << settings.LastError() << "\n";
            return 1;
        }
    } else if (settingsFile.empty() || !dataDir.empty()) {
        std::cerr << "soarloop-scores: " << error << " or --settings FILE\n";
        return 1;
    }
    if (!settingsFile.empty() && !settings.LoadFile(settingsFile, true)) {
        std::cerr << "soarloop-scores: " << settings.LastError() << "\n";
        return 1;
    }
    HighScore codec;
    // Done before the database is opened, so settings the codec rejects stop the server before a
    // database file is created.
    if (!codec.Configure(settings, error)) {
        std::cerr << "soarloop-scores: " << error << "\n";
        return 1;
    }

    scores::ServerLimits limits;
    limits.requestsPerSecond = rate;
    limits.burst = rate * 2;
    scores::ReplayOptions& replay = limits.replay;
    replay.workers = static_cast<int>(workers);
    replay.maxSteps = settings.GetInt("scores.maxReplaySteps", static_cast<int>(replay.maxSteps));
    replay.cpuSeconds = settings.GetFloat("scores.replayCpuSeconds", static_cast<float>(replay.cpuSeconds));
    replay.queueLength = settings.GetInt("scores.replayQueue", replay.queueLength);
    if (replay.maxSteps < 1 || !(replay.cpuSeconds > 0) || replay.queueLength < 0) {
        std::cerr << "soarloop-scores: scores.maxReplaySteps and scores.replayCpuSeconds need numbers above 0, "
                     "scores.replayQueue one from 0\n";
        return 1;
    }
    // Made absolute so the paths keep their meaning in a process with another current folder.
    if (data) replay.dataDir = std::filesystem::absolute(*data);
    if (!settingsFile.empty()) replay.settingsFile = std::filesystem::absolute(settingsFile);
    if (!gameBinary.empty()) {
        std::error_code ec;
        // A game named outright must be usable, even with no workers; one that FindGame merely
        // fails to find just turns verification off.
        if (!std::filesystem::is_regular_file(gameBinary, ec) || ::access(gameBinary.c_str(), X_OK) != 0) {
            std::cerr << "soarloop-scores: --game " << gameBinary << " is not a program this server can run\n";
            return 1;
        }
        replay.game = std::filesystem::absolute(gameBinary);
    } else if (workers > 0) {
        replay.game = FindGame();
    }
    if (workers == 0) Log::Write("soarloop-scores: recorded runs are not verified (--replay-workers 0)");
    else if (replay.game.empty())
        Log::Write("soarloop-scores: no game binary found, recorded runs are not verified (--game PATH)");
    // A non-empty --postgres wins over --db. The store is declared before the server, which holds
    // a reference to it, and so is destroyed after it.
    auto store = postgres.empty() ? scores::OpenSqliteStore(db, error) : scores::OpenPostgresStore(postgres, error);
    if (!store) {
        std::cerr << "soarloop-scores: cannot open the database: " << error << "\n";
        return 1;
    }

    // Signals go to one thread that asks the server to stop; the workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // New threads inherit the mask, so this has to come before the server and the threads it
    // starts; an unblocked thread would take the signal with its default action and end the
    // process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up early then makes a write fail with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    scores::ScoreServer server(codec, *store, limits);
    if (!server.Bind(host, static_cast<int>(port))) {
        std::cerr << "soarloop-scores: cannot listen on " << listen << "\n";
        return 1;
    }
    std::thread([&stopSignals, &server] {
        int signal = 0;
        // sigwait takes a blocked signal without a handler, so logging and Stop run as ordinary
        // code, without the limits on signal handlers.
        sigwait(&stopSignals, &signal);
        Log::Write("soarloop-scores: stopping");
        server.Stop();
    }).detach();
    Log::Write("soarloop-scores: listening on " + host + ":" + std::to_string(server.port()) +
               (postgres.empty() ? " (sqlite " + db + ")" : std::string(" (postgres)")));
    if (!replay.game.empty() && workers > 0)
        Log::Write("soarloop-scores: verifying runs with " + replay.game.string() + " (" + std::to_string(workers) +
                   (workers == 1 ? " worker)" : " workers)"));
    // Blocks until the signal thread calls Stop; on return the server is destroyed first, then the
    // store.
    server.Run();
    return 0;
}
