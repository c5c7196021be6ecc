// soarloop-scores: the online high-score server the game's table talks to.
#include <pthread.h>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "ScoreServer.h"
#include "app/App.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace {

const char* kHelp = R"(usage: soarloop-scores [--listen HOST:PORT] [--db FILE | --postgres CONNINFO] [--settings FILE]
                       [--data DIR] [--rate N]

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

Point the game at it:  soarloop --set highscore.server=http://127.0.0.1:8642/
Stop it with SIGTERM or Ctrl+C. One line per request goes to standard error.
)";

int Usage(const std::string& error) {
    std::cerr << "soarloop-scores: " << error << " (see --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace soar;
    std::string listen = "127.0.0.1:8642", db = "soarloop-scores.db", postgres, settingsFile, dataDir;
    double rate = 20;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (a != "--listen" && a != "--db" && a != "--postgres" && a != "--settings" && a != "--data" && a != "--rate")
            return Usage("unknown option '" + a + "'");
        if (i + 1 >= argc) return Usage(a + " needs a value");
        std::string v = argv[++i];
        if (a == "--listen") listen = v;
        else if (a == "--db") db = v;
        else if (a == "--postgres") postgres = v;
        else if (a == "--settings") settingsFile = v;
        else if (a == "--data") dataDir = v;
        else {
            char* end = nullptr;
            rate = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(rate >= 0)) return Usage("--rate needs a number from 0, not '" + v + "'");
        }
    }
    auto colon = listen.rfind(':');
    std::string host = colon == std::string::npos ? "" : listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    long port = colon == std::string::npos ? -1 : std::strtol(listen.c_str() + colon + 1, &end, 10);
    if (host.empty() || port < 0 || port > 65535 || !end || *end || colon + 1 == listen.size())
        return Usage("--listen needs HOST:PORT, not '" + listen + "'");

    Settings settings;
    std::string error;
    auto data = App::FindDataDir(dataDir, argv[0], error);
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
    if (!codec.Configure(settings, error)) {
        std::cerr << "soarloop-scores: " << error << "\n";
        return 1;
    }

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
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    scores::ServerLimits limits;
    limits.requestsPerSecond = rate;
    limits.burst = rate * 2;
    scores::ScoreServer server(codec, *store, limits);
    if (!server.Bind(host, static_cast<int>(port))) {
        std::cerr << "soarloop-scores: cannot listen on " << listen << "\n";
        return 1;
    }
    std::thread([&stopSignals, &server] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        Log::Write("soarloop-scores: stopping");
        server.Stop();
    }).detach();
    Log::Write("soarloop-scores: listening on " + host + ":" + std::to_string(server.port()) +
               (postgres.empty() ? " (sqlite " + db + ")" : std::string(" (postgres)")));
    server.Run();
    return 0;
}
