#pragma once
// What the high-score tests share: a headless game with the real client, the real server on a free
// loopback port, a throw-away PostgreSQL cluster, and raw requests from a chosen loopback address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ScoreServer.h"
#include "TestSupport.h"
#include "platform/Http.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "services/HighScore.h"

namespace soar::test {

inline Settings SharedSettings() {
    Settings s;
    EXPECT_TRUE(s.LoadFile(std::filesystem::path(SOARLOOP_DATA_DIR) / "settings.json", true)) << s.LastError();
    return s;
}

/// A headless game whose one scene holds the HighScore singleton, configured from the shipped settings
/// with `server` as the high-score server.
class ClientGame {
public:
    explicit ClientGame(const std::string& server, int timeoutSeconds = 10) {
        Log::SetQuiet(true);
        HighScore::instance = nullptr;
        runtime = std::make_unique<Runtime>(HeadlessOptions(dir.path()));
        EXPECT_TRUE(runtime->settings().LoadFile(std::filesystem::path(SOARLOOP_DATA_DIR) / "settings.json", true));
        runtime->settings().Set("highscore.server", server);
        runtime->settings().Set("highscore.timeoutSeconds", std::to_string(timeoutSeconds));
        runtime->RegisterScene("Table", [](Scene& s) { s.CreateObject("HighScore").AddBehaviour<HighScore>(); });
        runtime->RegisterScene("Other", [](Scene&) {});
        runtime->LoadScene("Table");
        runtime->ApplySceneChange();
        runtime->Frame(0.02);
    }
    ~ClientGame() {
        runtime.reset();
        Http::Shutdown();
    }
    HighScore& client() { return *HighScore::instance; }
    /// Runs frames until `done` holds or `seconds` of real time pass; the longest frame's seconds.
    template <class F>
    double FramesUntil(F done, double seconds = 15) {
        double longest = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            auto start = std::chrono::steady_clock::now();
            runtime->Frame(0.02);
            longest =
                std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return longest;
    }

    TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

/// A port nothing listens on (it was free a moment ago).
inline int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

/// Sends `raw` to 127.0.0.1:port from the loopback address `from`; the answer's HTTP status, 0 for none
/// (or when nothing comes for `waitSeconds`).
inline int RawRequest(int port, const std::string& raw, const char* from = "127.0.0.1", std::string* body = nullptr,
                      int waitSeconds = 5) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{waitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return 0;
    }
    for (std::size_t sent = 0; sent < raw.size();) {
        ssize_t n = ::send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // Read the head, then as much body as it announces (the server may keep the connection open).
    std::string answer;
    std::array<char, 4096> buf{};
    std::size_t want = std::string::npos;
    for (ssize_t n; answer.size() < want && (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) {
        answer.append(buf.data(), static_cast<std::size_t>(n));
        auto head = answer.find("\r\n\r\n");
        if (want == std::string::npos && head != std::string::npos) {
            auto at = answer.find("Content-Length: ");
            want = head + 4 +
                   (at != std::string::npos && at < head ? std::strtoul(answer.c_str() + at + 16, nullptr, 10) : 0);
        }
    }
    ::close(fd);
    if (body) {
        auto at = answer.find("\r\n\r\n");
        *body = at == std::string::npos ? "" : answer.substr(at + 4);
    }
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::atoi(answer.c_str() + 9);
}

inline std::string FormPost(const std::string& path, const std::string& form) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

/// A throw-away PostgreSQL cluster on a private Unix socket, run as an unprivileged user when the
/// tests run as root (initdb refuses root). Stopped and removed at the end.
class PostgresCluster {
public:
    /// False with `why` when the server binaries are missing or the cluster does not start.
    bool Start(std::string& why) {
        std::string bin;
        for (const char* v : {"17", "16", "15", "14", "13"}) {
            std::string b = std::string("/usr/lib/postgresql/") + v + "/bin";
            if (std::filesystem::exists(b + "/initdb") && std::filesystem::exists(b + "/pg_ctl")) {
                bin = b;
                break;
            }
        }
        if (bin.empty()) {
            why = "PostgreSQL server binaries (initdb, pg_ctl) not found; PostgreSQL runs skipped";
            return false;
        }
        char pattern[] = "/tmp/soarloop-pg-XXXXXX";
        if (!::mkdtemp(pattern)) return why = "cannot make a folder for the cluster", false;
        dir_ = pattern;
        std::string as;
        if (::geteuid() == 0) {
            passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return why = "no unprivileged user to run PostgreSQL as", false;
            as = "runuser -u nobody -- ";
        }
        ctl_ = as + bin + "/pg_ctl -D " + dir_ + "/data";
        int port = FreePort();
        std::string init =
            as + bin + "/initdb -D " + dir_ + "/data -U soarloop --auth=trust --no-sync >" + dir_ + "/initdb.log 2>&1";
        if (std::system(init.c_str()) != 0) return why = "initdb failed (see " + dir_ + "/initdb.log)", false;
        std::string start = ctl_ + " -l " + dir_ + "/server.log -w -t 60 -o \"-c listen_addresses='' -k " + dir_ +
                            " -p " + std::to_string(port) + " -c fsync=off\" start >/dev/null 2>&1";
        if (std::system(start.c_str()) != 0) return why = "pg_ctl start failed", false;
        started_ = true;
        conninfo = "host=" + dir_ + " port=" + std::to_string(port) + " dbname=postgres user=soarloop";
        return true;
    }
    ~PostgresCluster() {
        if (started_) std::system((ctl_ + " -m immediate -w stop >/dev/null 2>&1").c_str());
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string conninfo;

private:
    std::string dir_, ctl_;
    bool started_ = false;
};

enum class Backend { Sqlite, Postgres };

/// The real server in this process, on a free loopback port, over a fresh database of `backend`.
class ServerUnderTest {
public:
    ServerUnderTest(Backend backend, scores::ServerLimits limits = {}) {
        std::string error;
        if (backend == Backend::Postgres) {
            if (!cluster.Start(skipReason)) return;
            store = scores::OpenPostgresStore(cluster.conninfo, error);
        } else {
            store = scores::OpenSqliteStore((dir.path() / "scores.db").string(), error);
        }
        EXPECT_TRUE(store) << error;
        if (!store) return;
        Settings settings = SharedSettings();
        HighScore codec;
        EXPECT_TRUE(codec.Configure(settings, error)) << error;
        limits.logRequests = false;
        server = std::make_unique<scores::ScoreServer>(codec, *store, limits);
        EXPECT_TRUE(server->Bind("127.0.0.1", 0));
        thread = std::thread([this] { server->Run(); });
        for (int i = 0; i < 500 && !server->running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~ServerUnderTest() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
    }
    bool ready() const { return server && server->running(); }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server->port()) + "/"; }
    int port() const { return server->port(); }

    std::string skipReason;
    TempDir dir;
    PostgresCluster cluster;
    std::unique_ptr<scores::ScoreStore> store;
    std::unique_ptr<scores::ScoreServer> server;
    std::thread thread;
};

/// The real server binary in a process of its own; its standard error goes to `log`, where it finds the
/// port the server picked.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& log) {
        pid = fork();
        if (pid == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            std::vector<char*> argv{const_cast<char*>(SOARLOOP_SCORES_BINARY)};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(SOARLOOP_SCORES_BINARY, argv.data());
            _exit(127);
        }
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(log);
            std::string line;
            while (std::getline(in, line)) {
                auto at = line.find("listening on 127.0.0.1:");
                if (at != std::string::npos) port = std::atoi(line.c_str() + at + 23);
            }
        }
    }
    /// SIGTERM, then the exit status (-1 when it did not stop within five seconds).
    int Stop() {
        if (pid <= 0) return -1;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            int rc = 0;
            if (::waitpid(pid, &rc, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    ~ServerProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    int port = 0;
};

}  // namespace soar::test
