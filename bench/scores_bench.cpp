// soarloop-scores on one core: submissions and retrievals a second through HTTP, against a bare
// cpp-httplib handler answering a fixed text and against bare SQLite inserts of the same rows.
#include <sched.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include <httplib.h>
#include <sqlite3.h>

#include "ScoreServer.h"
#include "platform/Log.h"
#include "platform/Settings.h"

using namespace soar;
using Clock = std::chrono::steady_clock;

namespace {

// Calls one(0) to one(n - 1) in order on the calling thread, then divides n by the elapsed
// seconds: 3000 calls in 1.5 s give 2000. The duration is held as a double, so the division keeps
// fractions of a second.
template <class F>
double PerSecond(int n, F&& one) {
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) one(i);
    return n / std::chrono::duration<double>(Clock::now() - start).count();
}

// A server on a free loopback port, served from a thread of this process.
template <class S>
int Serve(S& server, std::thread& thread) {
    // Small requests and replies must leave at once; held back to be merged, they would make the
    // rate measure waiting instead of work.
    server.set_tcp_nodelay(true);
    // Binding on the calling thread makes the port known before the serving thread starts.
    int port = server.bind_to_any_port("127.0.0.1");
    // The thread holds the server by reference, so the caller must stop the server and join the
    // thread before the server goes out of scope.
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 and so 100 rows. The floor also keeps n / 2, a divisor
    // in the retrieval loop, at 50 or more.
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    Log::SetQuiet(true);
    // One core for client, server and database alike.
    cpu_set_t one;
    // The mask is set before any thread starts because new threads inherit it from their creator.
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    Settings settings;
    if (!settings.LoadFile(std::filesystem::path(SOARLOOP_DATA_DIR) / "settings.json", true)) {
        std::fprintf(stderr, "%s\n", settings.LastError().c_str());
        return 1;
    }
    HighScore codec;
    std::string error;
    if (!codec.Configure(settings, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> names, payloads;
    // The fixed seed gives every run the same scores, and building the payloads here keeps the
    // encoding time out of the measured loops.
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) {
        names.push_back("p" + std::to_string(i));
        payloads.push_back(codec.GetScoreData(names.back(), static_cast<int>(rng() % 100000)));
    }
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("soarloop-scores-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);

    // Bare handler: the same form, a fixed answer.
    httplib::Server bare;
    // Same path and form fields as the real submissions, so the ratio shows what decoding and
    // storing add.
    bare.Post("/php/submit_score.php",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    std::thread bareThread;
    int barePort = Serve(bare, bareThread);
    httplib::Client bareClient("127.0.0.1", barePort);
    bareClient.set_keep_alive(true);
    bareClient.set_tcp_nodelay(true);
    double bareRate = PerSecond(n, [&](int i) {
        bareClient.Post("/php/submit_score.php", httplib::Params{{"data_string", payloads[i]}, {"time_based", "0"}});
    });
    // Stopping makes the listen call return so that the join can end, and leaves the shared core
    // free for the next measurement.
    bare.stop();
    bareThread.join();

    // Bare SQLite: the same rows, one prepared insert each, the same journal settings as the server.
    sqlite3* db = nullptr;
    sqlite3_open((dir / "bare.db").c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE scores (game TEXT, name TEXT, score INTEGER, reached INTEGER, PRIMARY KEY (game, name));",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO scores VALUES ('soarloop', ?1, ?2, ?3)", -1, &insert, nullptr);
    double sqliteRate = PerSecond(n, [&](int i) {
        // The names p0, p1 and so on are unique, so the primary key never refuses a row. With no
        // BEGIN, each step is a transaction of its own.
        sqlite3_bind_text(insert, 1, names[i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, i);
        sqlite3_bind_int(insert, 3, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    });
    // SQLite refuses to close a connection that still has an open statement, so this comes first.
    sqlite3_finalize(insert);
    sqlite3_close(db);

    // The real server.
    auto store = scores::OpenSqliteStore((dir / "scores.db").string(), error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    scores::ServerLimits limits;
    limits.requestsPerSecond = 0;
    limits.logRequests = false;
    scores::ScoreServer server(codec, *store, limits);
    // Port 0 lets the system choose a free port, which the client reads back once the server runs.
    server.Bind("127.0.0.1", 0);
    std::thread serverThread([&] { server.Run(); });
    while (!server.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    int failures = 0;
    double submitRate = PerSecond(n, [&](int i) {
        auto r =
            client.Post("/php/submit_score.php", httplib::Params{{"data_string", payloads[i]}, {"time_based", "0"}});
        // No reply at all and any status but 200 each count as one failure; the first test guards
        // the dereference. Failed requests still count in the rate.
        failures += !r || r->status != 200;
    });
    double retrieveRate = PerSecond(n, [&](int i) {
        // First ranks run through 1 to n / 2 and start over: with 3000 rows, i = 1499 asks from
        // rank 1500 and i = 1500 from rank 1 again. The rows come from the submissions above, so
        // this loop must follow them.
        auto r = client.Post("/php/retrieve_scores.php", httplib::Params{{"game_name", "soarloop"},
                                                                         {"min_rank", std::to_string(1 + i % (n / 2))},
                                                                         {"time_based", "0"}});
        failures += !r || r->status != 200;
    });
    server.Stop();
    serverThread.join();
    std::filesystem::remove_all(dir);

    std::printf("rows: %d on one core (failed requests: %d)\n", n, failures);
    std::printf("bare httplib fixed answer   %9.0f /s\n", bareRate);
    std::printf("bare sqlite insert          %9.0f /s\n", sqliteRate);
    std::printf("server submission           %9.0f /s  = %.2f x bare httplib, %.3f x bare sqlite\n", submitRate,
                submitRate / bareRate, submitRate / sqliteRate);
    std::printf("server retrieval (10 rows)  %9.0f /s  = %.2f x bare httplib\n", retrieveRate, retrieveRate / bareRate);
    return failures ? 1 : 0;
}
