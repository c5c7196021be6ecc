#include "platform/Http.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <thread>

namespace soar {
namespace {

// A loopback socket on a free port; it listens but never accepts, so the
// kernel completes connections and nobody ever answers.
int ListenSilently(int& port) {
    // Returns the listening descriptor, which the caller must close, or -1 on failure with port
    // left as it was.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to pick a free port, so parallel test runs do not collide. The choice
    // is known only after bind, which is why getsockname reads it back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    // The socket address holds the port in network byte order.
    port = ntohs(address.sin_port);
    return fd;
}

// Answers each connection with fixed bytes by path (GET /NAME), then closes it:
// what a broken server or something that is no web server sends.
class RawServer {
public:
    // If the socket cannot be set up, no thread starts and the port stays 0, which SetUpTestSuite
    // checks for.
    RawServer() {
        fd = ListenSilently(port);
        if (fd >= 0) thread = std::thread([this] { Serve(); });
    }
    // The order matters: shutdown makes the blocked accept fail, so Serve returns and the join can
    // end. The descriptor is closed last, so that its number cannot be reused while the thread
    // still calls accept on it.
    ~RawServer() {
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);  // wakes the accept
            thread.join();
            ::close(fd);
        }
    }
    int Port() const { return port; }

private:
    // Handles one connection at a time on the server's own thread, until accept fails.
    void Serve() {
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client < 0) return;
            // A client that connects and sends nothing would otherwise hold the only serving
            // thread; after 5 seconds recv fails and the loop below ends.
            timeval wait{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string request;
            char buffer[1024];
            // A request can arrive in several pieces, so read up to the blank line that ends the
            // headers. The size check bounds a request that never has one.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
                const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
                if (count <= 0) break;
                request.append(buffer, std::size_t(count));
            }
            // Cuts the name out of the request line. In "GET /garbage HTTP/1.1" start is 3 and end
            // is 12, so the name is the 7 characters from index 5. Without both marks the name is
            // empty.
            const std::size_t start = request.find(" /");
            const std::size_t end = request.find(' ', start + 1);
            const std::string name = start == std::string::npos || end == std::string::npos
                                         ? ""
                                         : request.substr(start + 2, end - start - 2);
            const std::string reply = Reply(name);
            // An empty reply means closing without sending a byte. MSG_NOSIGNAL makes a send to a
            // client that has already gone return an error instead of raising SIGPIPE, which would
            // end the test program.
            if (!reply.empty()) ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    static std::string Reply(const std::string& name) {
        if (name == "garbage") return "Welcome! Type HELP for a list of commands.\r\n";
        if (name == "bad-version") return "HTTP/7.3 200 OK\r\nContent-Length: 2\r\n\r\nhi";
        if (name == "bad-status") return "HTTP/1.1 2000 Fine\r\nContent-Length: 2\r\n\r\nhi";
        return "";  // "nothing"
    }

    int fd = -1;
    int port = 0;
    std::thread thread;
};

// HttpFailure derives from this fixture but is a suite of its own, so set-up and teardown run
// again for it. Each set-up therefore assigns all the endpoint members anew.
class HttpTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new httplib::Server;
        server->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hi there", "text/plain");
        });
        // Echoes the decoded fields as JSON, so that a test can compare them with what it posted.
        server->Post("/form", [](const httplib::Request& request, httplib::Response& response) {
            nlohmann::json received = nlohmann::json::object();
            for (const auto& [name, value] : request.params) received[name] = value;
            // Written after the fields, so a posted field with this name would be replaced by the
            // header's value.
            received["content-type"] = request.get_header_value("Content-Type");
            response.set_content(received.dump(), "application/json");
        });
        server->Get("/big", [](const httplib::Request&, httplib::Response& response) {
            // 1001 bytes, one more than the limit the failure cases set.
            response.set_content(std::string(smallLimit + 1, 'x'), "text/plain");
        });
        server->Get("/big-chunked", [](const httplib::Request&, httplib::Response& response) {
            // No length up front: the cap must hold while the body streams in.
            response.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called again and again, with offset counting the bytes sent so
                // far. Pieces of 300 bytes pass the limit of 1000 with the fourth; a client that
                // kept reading would get 10500 bytes, as the first offset above 10000 is 10200.
                const std::string piece(300, 'y');
                sink.write(piece.data(), piece.size());
                if (offset > 10 * smallLimit) sink.done();
                return true;
            });
        });
        // The first hop is plain http, so only a check on the redirect's target can refuse this
        // one.
        server->Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        // Binding happens here and not on the thread, so the port is known before any test builds
        // a URL.
        serverPort = server->bind_to_any_port("127.0.0.1");
        ASSERT_GT(serverPort, 0);
        serverThread = std::thread([] { server->listen_after_bind(); });
        // A stop before the server runs is lost and leaves the listen running for good.
        for (int i = 0; i < 3000 && !server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server->is_running());

        silentFd = ListenSilently(silentPort);
        ASSERT_GE(silentFd, 0);

        // A port that was free a moment ago: nothing listens there.
        int port = 0;
        // Opening and closing a socket yields a port number that was just free, so a connection to
        // it is refused rather than left waiting.
        const int closed = ListenSilently(port);
        ASSERT_GE(closed, 0);
        ::close(closed);
        refusedPort = port;

        raw = new RawServer;
        ASSERT_GT(raw->Port(), 0);
    }

    // The client is shut down first, while its servers still exist. The listening thread must be
    // joined before the server it runs in is deleted.
    static void TearDownTestSuite() {
        Http::Shutdown();
        server->stop();
        serverThread.join();
        delete server;
        delete raw;
        ::close(silentFd);
    }

    static std::string ServerUrl(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(serverPort) + path;
    }

    // Bounded so that a hung request fails the test instead of stalling it.
    static bool WaitDone(const HttpRequest& request) {
        // 3000 polls of 10 ms give about 30 seconds, well above the 2 second total limit of the
        // failure cases.
        for (int i = 0; i < 3000 && !request.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return request.IsDone();
    }

    // The "response larger than 1000 bytes" texts in the failure cases spell this number out, so
    // change them together.
    static constexpr std::size_t smallLimit = 1000;
    static inline httplib::Server* server = nullptr;
    static inline std::thread serverThread;
    static inline int serverPort = 0;
    static inline int silentFd = -1;
    static inline int silentPort = 0;
    static inline int refusedPort = 0;
    static inline RawServer* raw = nullptr;
};

TEST_F(HttpTest, GetReturnsTheBody) {
    const auto request = Http::Get(ServerUrl("/hello"));
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_TRUE(request->Ok()) << request->Error();
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Text(), "hi there");
    EXPECT_EQ(request->Error(), "");
}

TEST_F(HttpTest, PostedFormFieldsArriveDecoded) {
    // The values hold characters with a meaning in form encoding (&, =, +, % and space) as well as
    // the two UTF-8 bytes of an accented letter. If one went out unescaped, the field would arrive
    // split or altered.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"name", "Ann & Bo=1+2 100% \xc3\xa9"}, {"score", "42"}, {"empty", ""}, {"key with space", "a/b?c#d"}};
    const auto request = Http::PostForm(ServerUrl("/form"), fields);
    ASSERT_TRUE(WaitDone(*request));
    ASSERT_TRUE(request->Ok()) << request->Error();

    const auto received = nlohmann::json::parse(request->Text());
    // The fallback text tells a field that never arrived from one that arrived empty, such as
    // "empty".
    for (const auto& [name, value] : fields) EXPECT_EQ(received.value(name, "<missing>"), value) << name;
    EXPECT_EQ(received.value("content-type", ""), "application/x-www-form-urlencoded");
}

TEST_F(HttpTest, ManyRequestsAtOnceAllFinish) {
    std::vector<std::shared_ptr<HttpRequest>> requests;
    // All twelve are started before the first wait, so they overlap.
    for (int i = 0; i < 12; ++i) requests.push_back(Http::Get(ServerUrl("/hello")));
    for (const auto& request : requests) {
        ASSERT_TRUE(WaitDone(*request));
        EXPECT_TRUE(request->Ok()) << request->Error();
        EXPECT_EQ(request->Text(), "hi there");
    }
}

// Selects the host and port put before a case's path. With Literal the path is the whole URL.
enum class Target { Server, Silent, Refused, Raw, Literal };

// One failing request and what it must report. The error is a part of the expected message, not
// all of it, and a status of 0 means that no valid status line came.
struct FailureCase {
    const char* name;
    Target target;
    const char* path;
    long status;  // -1: whatever the server sent before the failure
    const char* error;
};

class HttpFailure : public HttpTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailure, IsNotOkAndSaysWhy) {
    const FailureCase& failure = GetParam();
    std::string url = failure.path;
    if (failure.target == Target::Server) url = ServerUrl(failure.path);
    else if (failure.target == Target::Silent) url = "http://127.0.0.1:" + std::to_string(silentPort) + failure.path;
    else if (failure.target == Target::Refused) url = "http://127.0.0.1:" + std::to_string(refusedPort) + failure.path;
    else if (failure.target == Target::Raw) url = "http://127.0.0.1:" + std::to_string(raw->Port()) + failure.path;

    // Short limits keep the mute server's case to a few seconds.
    HttpOptions options;
    options.connectTimeoutSeconds = 1;
    options.lowSpeedSeconds = 1;
    options.totalTimeoutSeconds = 2;
    options.maxBytes = smallLimit;
    const auto request = Http::Get(url, options);
    ASSERT_TRUE(WaitDone(*request));

    EXPECT_FALSE(request->Ok());
    if (failure.status >= 0) {
        EXPECT_EQ(request->Status(), failure.status);
    }
    const std::string& error = request->Error();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The message must name the URL that was asked for, even when a redirect led elsewhere.
    EXPECT_EQ(error.rfind("GET " + url + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(failure.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // An http address that fails for another reason must not be blamed on its scheme. Literal
    // cases and those with "Redirect" in their name are exempt, so a new redirect case needs that
    // word in its name.
    if (failure.target != Target::Literal && std::string(failure.name).find("Redirect") == std::string::npos)
        EXPECT_EQ(error.find("only http and https"), std::string::npos) << "blames the address: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFailure,
    testing::Values(
        FailureCase{"NotFound", Target::Server, "/missing", 404, "HTTP status 404"},
        FailureCase{"TooLarge", Target::Server, "/big", -1, "response larger than 1000 bytes"},
        FailureCase{"TooLargeStreamed", Target::Server, "/big-chunked", -1, "response larger than 1000 bytes"},
        FailureCase{"NeverAnswers", Target::Silent, "/", 0, "timed out"},
        FailureCase{"Refused", Target::Refused, "/", 0, "could not connect"},
        FailureCase{"FileScheme", Target::Literal, "file:///etc/hostname", 0, "only http and https"},
        FailureCase{"RedirectToFile", Target::Server, "/to-file", -1, "only http and https"},
        FailureCase{"GarbageReply", Target::Raw, "/garbage", 0, "the server's answer is not HTTP (Received HTTP/0.9"},
        FailureCase{"BadVersionInStatusLine", Target::Raw, "/bad-version", 0, "the server's answer is not HTTP"},
        FailureCase{"BadStatusCode", Target::Raw, "/bad-status", 0, "the server's answer is not HTTP"},
        FailureCase{"EmptyReply", Target::Raw, "/nothing", 0, "closed the connection without an answer"},
        FailureCase{"NotAnAddress", Target::Literal, "http://[::1/", 0, "not a valid address"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Requests do not wait in line behind each other.
TEST_F(HttpTest, StalledServersDoNotDelayAQuickRequest) {
    const std::string stalled = "http://127.0.0.1:" + std::to_string(silentPort) + "/";
    std::vector<std::shared_ptr<HttpRequest>> hanging;
    for (int i = 0; i < 8; ++i) hanging.push_back(Http::Get(stalled));  // each waits 15 s for a first byte
    const auto quick = Http::Get(ServerUrl("/hello"));
    ASSERT_TRUE(WaitDone(*quick));
    EXPECT_TRUE(quick->Ok()) << quick->Error();
    // If the requests were served in turn, the quick one could finish only after a stalled one had
    // ended, and that one would be done by now.
    for (const auto& request : hanging)
        EXPECT_FALSE(request->IsDone()) << "the quick request waited until a stalled one gave up";
    // Cancel them all before waiting for any, so that they wind down together.
    for (const auto& request : hanging) request->Cancel();
    for (const auto& request : hanging) {
        ASSERT_TRUE(WaitDone(*request));
        EXPECT_NE(request->Error().find("cancelled"), std::string::npos) << request->Error();
    }
}

TEST_F(HttpTest, CancelEndsAHangingRequest) {
    const auto request = Http::Get("http://127.0.0.1:" + std::to_string(silentPort) + "/");
    // The cancel follows at once, so it may come before the request has even connected. The
    // outcome must be the same either way.
    request->Cancel();
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_FALSE(request->Ok());
    EXPECT_NE(request->Error().find("cancelled"), std::string::npos) << request->Error();
}

TEST_F(HttpTest, ShutdownFinishesEveryRequestAndCanRunAgain) {
    // More hanging requests than workers, so some are still queued.
    std::vector<std::shared_ptr<HttpRequest>> hanging;
    for (int i = 0; i < 6; ++i) hanging.push_back(Http::Get("http://127.0.0.1:" + std::to_string(silentPort) + "/"));
    Http::Shutdown();
    for (const auto& request : hanging) {
        // There is no WaitDone here on purpose: Shutdown may return only when each request is
        // done, including those that never started.
        EXPECT_TRUE(request->IsDone());
        EXPECT_NE(request->Error().find("cancelled"), std::string::npos) << request->Error();
    }
    // A second Shutdown with nothing left to end must do no harm, and the next Get must bring the
    // client back to work.
    Http::Shutdown();

    const auto request = Http::Get(ServerUrl("/hello"));
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_TRUE(request->Ok()) << request->Error();
}

}  // namespace
}  // namespace soar
