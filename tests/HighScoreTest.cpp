/*
 * Checks the score client from its text scrambling up to its behaviour against servers that fail.
 * The first tests call the codec, the range helper and the response parser directly, with no
 * network; the settings tests then try values that Configure must refuse. The client tests run an
 * HTTP server on a loopback port in its own thread, start a request, and step game frames until a
 * flag or the count of pending requests shows that it has ended. Only then do they compare the
 * flags, the list and the stored preference with what the server received or sent.
 */
#include "services/HighScore.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "ScoreTestSupport.h"

namespace soar {
namespace {

// Gives each test a newly configured codec. A failed assertion in SetUp makes GoogleTest skip the
// test body, so no test runs on a codec without its key and tables.
class Scrambling : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Settings s = test::SharedSettings();
        std::string error;
        ASSERT_TRUE(codec.Configure(s, error)) << error;
    }
    HighScore codec;
};

// Takes the parameter through WithParamInterface because Scrambling already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class ScrambleRoundTrip : public Scrambling, public testing::WithParamInterface<std::string> {};

// Decrypting must undo encrypting under the same key, one output character for each input
// character.
TEST_P(ScrambleRoundTrip, RestoresThePayloadAndKeepsItsLength) {
    const std::string& plain = GetParam();
    const std::string scrambled = codec.encryptString(codec.arKey, plain);
    EXPECT_EQ(scrambled.size(), plain.size());
    EXPECT_EQ(codec.decryptString(codec.arKey, scrambled), plain);
    // The same text always gives the same scramble, also from a fresh client.
    HighScore other;
    Settings s = test::SharedSettings();
    std::string error;
    ASSERT_TRUE(other.Configure(s, error));
    EXPECT_EQ(other.encryptString(other.arKey, plain), scrambled);
    // The codec has already encrypted and decrypted by now, so an equal result shows that its
    // running state starts afresh with each call.
    EXPECT_EQ(codec.encryptString(codec.arKey, plain), scrambled);
    // Each output character must come from the scrambled table, or decryption could not look it up
    // there.
    for (char c : scrambled) EXPECT_NE(std::find(codec.ar_2.begin(), codec.ar_2.end(), c), codec.ar_2.end());
}

// The payloads keep to characters of the plain table, since any other would come back as the
// table's first character. The empty string checks that nothing goes in and nothing comes out.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ScrambleRoundTrip,
    testing::Values("250_soarloop_abc", "", "0_soarloop_", "2147483647_soarloop_abcdefghijkl",
                    "-1lojx_ks~e.64vf5g9uyd78npziacwq32m!0hbrt", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                    // Long enough for the running sum to pass every integer type and then overflow.
                    std::string(5000, 'z'), std::string(300, '_') + "9"));

// The two payloads differ first at index 2, '0' against '1'. The two characters before it must
// scramble alike, and the rest must differ. Another key must change the result for the same text.
TEST_F(Scrambling, DiffersFromThePayloadAndDependsOnEveryEarlierCharacter) {
    const std::string a = codec.encryptString(codec.arKey, "250_soarloop_abc");
    const std::string b = codec.encryptString(codec.arKey, "251_soarloop_abc");
    EXPECT_NE(a, "250_soarloop_abc");
    EXPECT_EQ(a.substr(0, 2), b.substr(0, 2));
    EXPECT_NE(a.substr(2), b.substr(2));
    EXPECT_NE(codec.encryptString("another key", "250_soarloop_abc"), a);
}

// A space, an upper-case letter and a byte above ASCII all stand outside the table. They count as
// position 0, so the round trip is lossy for them: "a b" comes back with the table's first
// character in the middle.
TEST_F(Scrambling, ACharacterOutsideTheTableScramblesAsTheFirst) {
    const std::string first(1, codec.ar_1[0]);
    EXPECT_EQ(codec.encryptString(codec.arKey, "a b"), codec.encryptString(codec.arKey, "a" + first + "b"));
    EXPECT_EQ(codec.encryptString(codec.arKey, "A\xff"), codec.encryptString(codec.arKey, first + first));
    // So the server reads it back as that character.
    EXPECT_EQ(codec.decryptString(codec.arKey, codec.encryptString(codec.arKey, "a b")), "a" + first + "b");
}

// GetScoreData lower-cases the name before scrambling, which matters because upper-case letters
// are outside the table. An empty name still leaves the second underscore, so the payload keeps
// its three fields.
TEST_F(Scrambling, PayloadIsScoreGameAndLowerCaseName) {
    EXPECT_EQ(codec.decryptString(codec.arKey, codec.GetScoreData("ABC", 250)), "250_soarloop_abc");
    EXPECT_EQ(codec.decryptString(codec.arKey, codec.GetScoreData("", 7)), "7_soarloop_");
}

// For "ab?" the queue is the length 3, the positions of 'a' and 'b', 0 for the unknown '?', and
// the sum of the positions. An empty key leaves just length and sum, both 0. The configured key
// has 41 characters, hence 41 + 2 = 43 entries.
TEST_F(Scrambling, FudgeQueueHoldsLengthPositionsAndTheirSum) {
    auto pos = [&](char c) {
        return static_cast<float>(std::find(codec.ar_1.begin(), codec.ar_1.end(), c) - codec.ar_1.begin());
    };
    EXPECT_EQ(codec.convertKey("ab?"), (std::deque<float>{3, pos('a'), pos('b'), 0, pos('a') + pos('b')}));
    EXPECT_EQ(codec.convertKey(""), (std::deque<float>{0, 0}));
    EXPECT_EQ(codec.convertKey(codec.arKey).size(), 43u);

    // One step takes the front value 1, adds the adjustment 0.5, returns 1.5 and puts it at the
    // back. The queue goes from {1, 2} to {2, 1.5}, so its length never changes and later steps
    // feed on earlier results.
    codec.ff = {1, 2};
    codec.adj = 0.5f;
    float v = codec.applyFudgeFactor();
    EXPECT_FLOAT_EQ(v, 1.5f);
    EXPECT_EQ(codec.ff, (std::deque<float>{2, 1.5f}));
}

// A number and the table index from 0 to 40 that it must wrap to.
struct RangeCase {
    long long num;
    int expected;
};
class CheckRange : public testing::TestWithParam<RangeCase> {};
TEST_P(CheckRange, BringsIntoTheAlphabet) { EXPECT_EQ(HighScore::checkRange(GetParam().num), GetParam().expected); }
// The wrap is a modulo that never goes negative, unlike the % operator: -1 gives 40, and -83 gives
// -83 + 3 * 41 = 40. The last case does not fit in 32 bits, so it fails if the number is narrowed
// before the wrap.
INSTANTIATE_TEST_SUITE_P(Numbers, CheckRange,
                         testing::Values(RangeCase{0, 0}, RangeCase{40, 40}, RangeCase{41, 0}, RangeCase{-1, 40},
                                         RangeCase{-41, 0}, RangeCase{83, 1}, RangeCase{-83, 40},
                                         RangeCase{1LL << 40, static_cast<int>((1LL << 40) % 41)}));

// A response text and what it must give. When parses is false the parser returns no value and
// expected is not looked at; an empty expected list with parses true means a valid response
// without entries.
struct ParseCase {
    std::string data;
    bool parses;
    std::vector<HighScore::Score> expected;
};
class ParseScores : public testing::TestWithParam<ParseCase> {};

// The raw text must be logged for refused responses too, so the log checks stand outside the
// branch on the result.
TEST_P(ParseScores, ReadsEntriesInResponseOrder) {
    Log::Capture capture;
    auto parsed = HighScore::ParseScoreData(GetParam().data);
    ASSERT_EQ(parsed.has_value(), GetParam().parses);
    if (parsed) EXPECT_EQ(*parsed, GetParam().expected);
    ASSERT_GE(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0], "raw data = ");
}

// Entries are rank_score_name, while Score lists name, score, rank. An entry named "n" is dropped
// whatever its score, and one with fewer than three fields is skipped. A rank or score that is not
// a whole number within int range, even for a leading space, refuses the entire response,
// including the good entries before it.
INSTANTIATE_TEST_SUITE_P(
    Responses, ParseScores,
    testing::Values(ParseCase{"result=1_250_abc|2_180_xyz|3_0_n", true, {{"abc", 250, 1}, {"xyz", 180, 2}}},
                    ParseCase{"result=", true, {}}, ParseCase{"", true, {}}, ParseCase{"4_90_n", true, {}},
                    ParseCase{"5_80_abc_x", true, {{"abc", 80, 5}}}, ParseCase{"||1_2_a||", true, {{"a", 2, 1}}},
                    ParseCase{"result=1_5_a|result=2_4_b", true, {{"a", 5, 1}, {"b", 4, 2}}},
                    ParseCase{"1_2|3", true, {}}, ParseCase{"11_-3_", true, {{"", -3, 11}}},
                    ParseCase{"1_250_abc|x_180_xyz", false, {}}, ParseCase{"1_2.5_abc", false, {}},
                    ParseCase{"1_99999999999_abc", false, {}}, ParseCase{"1_ 2_abc", false, {}},
                    ParseCase{"<html>_oops_</html>", false, {}},
                    // The server marks a verified entry with a fourth field "v"; any other fourth field is not it.
                    ParseCase{"result=1_250_abc_v|2_180_xyz|3_90_jay_vv",
                              true,
                              {{"abc", 250, 1, true}, {"xyz", 180, 2}, {"jay", 90, 3}}},
                    ParseCase{"1_250_abc_v_x", true, {{"abc", 250, 1, true}}}, ParseCase{"4_90_n_v", true, {}}));

// Server text must not be able to start a log line of its own. The line feed and the carriage
// return each become '?', the "result=" prefix is gone, and more than 10000 characters are cut to
// under 2200.
TEST(ParseScoresLog, KeepsTheDetailOnOneLineOfItsOwn) {
    Log::SetQuiet(true);
    Log::Capture capture;
    HighScore::ParseScoreData("result=1_2_a\nforged line\r" + std::string(10000, 'x'));
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0], "raw data = ");
    EXPECT_EQ(capture.Lines()[1].find('\n'), std::string::npos);
    EXPECT_LT(capture.Lines()[1].size(), 2200u);
    EXPECT_EQ(capture.Lines()[1].rfind("1_2_a?forged line?", 0), 0u);
}

// One setting to spoil in otherwise valid settings, and a piece of text the error must contain.
struct BadSetting {
    std::string key, value, message;
};
class RefusedSettings : public testing::TestWithParam<BadSetting> {};

TEST_P(RefusedSettings, SayWhichSettingIsWrong) {
    Settings s = test::SharedSettings();
    s.Set(GetParam().key, GetParam().value);
    HighScore codec;
    std::string error;
    EXPECT_FALSE(codec.Configure(s, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // A refused configuration must also leave the client marked as not configured.
    EXPECT_FALSE(codec.configured());
}

// The second key has the right length of 41 but repeats its last character, so a check of the
// length alone would miss it. The two alphabets also have 41 characters, but hold a '#' that the
// other table lacks.
INSTANTIATE_TEST_SUITE_P(Values, RefusedSettings,
                         testing::Values(BadSetting{"highscore.key", "short", "highscore.key needs 41 distinct"},
                                         BadSetting{"highscore.key", "q90razfc-.n4du6xgoyk51sbjtvp7mwh8l3e2i!~~",
                                                    "highscore.key needs 41 distinct"},
                                         BadSetting{"highscore.scrambledAlphabet",
                                                    "i9fyk81~xav2qptsu!4c5jrg_0lw6dzme-73o.hn#", "same characters"},
                                         BadSetting{"highscore.plainAlphabet",
                                                    "-1lojx#ks~e.64vf5g9uyd78npziacwq32m!0hbrt", "same characters"},
                                         BadSetting{"highscore.driftSeed", "warm", "highscore.driftSeed"},
                                         BadSetting{"highscore.feedbackAddend", "0", "highscore.feedbackAddend"},
                                         BadSetting{"highscore.server", "ftp://127.0.0.1/", "highscore.server"}));

TEST(RefusedSettingsAlphabet, NeedsEveryCharacterOfThePayload) {
    Settings s = test::SharedSettings();
    // The same 41 characters in all three, but without the underscore.
    const std::string set = "-1lojx#ks~e.64vf5g9uyd78npziacwq32m!0hbrt";
    // Setting all three alike satisfies the checks for 41 distinct and for same characters, so
    // only the check for the payload's own characters can refuse them. The underscore is needed
    // because it separates the payload's fields.
    for (const char* k : {"highscore.key", "highscore.plainAlphabet", "highscore.scrambledAlphabet"}) s.Set(k, set);
    HighScore codec;
    std::string error;
    EXPECT_FALSE(codec.Configure(s, error));
    EXPECT_NE(error.find("lacks '_'"), std::string::npos) << error;
}

// A loopback server that records what the client sends.
class RecordingServer {
public:
    // The handlers run on the server's threads, so they record under the mutex. The retrieval
    // answer repeats the requested min_rank as the rank of its one entry, which lets a test see
    // that its argument made the whole round trip.
    RecordingServer() {
        server.Post("/php/submit_score.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            payloads.push_back(req.get_param_value("data_string"));
            timeBased.push_back(req.get_param_value("time_based"));
            res.set_content("ok", "text/plain");
        });
        server.Post("/php/retrieve_scores.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            retrievals.push_back(req.get_param_value("game_name") + " " + req.get_param_value("min_rank") + " " +
                                 req.get_param_value("time_based"));
            res.set_content("result=" + req.get_param_value("min_rank") + "_250_abc", "text/plain");
        });
        // Binding before the thread starts makes the port known to address() at once. The loop
        // below then holds the constructor until the server is running, so no test can send too
        // early.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread must be joined before the members go: it uses the server, and a std::thread
    // destroyed while joinable ends the program.
    ~RecordingServer() {
        server.stop();
        thread.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::size_t submissions() {
        std::lock_guard lock(mutex);
        return payloads.size();
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> payloads, timeBased, retrievals;
};

// Submit compares with the stored lastScoreSubmitted, and only a strictly higher score starts a
// request: 0 and 120 send nothing, 150 and 151 are sent. The last argument reaches the server as
// time_based.
TEST(HighScoreClient, SubmitsOnlyScoresAboveTheLastSubmitted) {
    RecordingServer recorder;
    test::ClientGame game(recorder.address());
    HighScore& hs = game.client();
    Preferences& prefs = game.runtime->preferences();

    hs.Submit("robin", 0, 0);  // 0 is not above the default 0
    EXPECT_EQ(hs.pendingRequests(), 0u);
    EXPECT_FALSE(hs.isSubmitted);

    hs.Submit("ABC", 150, 0);
    game.FramesUntil([&] { return hs.isSubmitted; });
    ASSERT_TRUE(hs.isSubmitted);
    EXPECT_EQ(prefs.GetInt("lastScoreSubmitted"), 150);
    // Without this the flag would still be up from the score of 150, and the wait for 151 could
    // end before its answer came.
    hs.isSubmitted = false;

    hs.Submit("abc", 120, 0);
    EXPECT_EQ(hs.pendingRequests(), 0u);
    EXPECT_EQ(prefs.GetInt("lastScoreSubmitted"), 150);

    hs.Submit("abc", 151, 1);
    game.FramesUntil([&] { return hs.isSubmitted; });
    EXPECT_EQ(prefs.GetInt("lastScoreSubmitted"), 151);

    ASSERT_EQ(recorder.submissions(), 2u);
    EXPECT_EQ(hs.decryptString(hs.arKey, recorder.payloads[0]), "150_soarloop_abc");
    EXPECT_EQ(hs.decryptString(hs.arKey, recorder.payloads[1]), "151_soarloop_abc");
    EXPECT_EQ(recorder.timeBased, (std::vector<std::string>{"0", "1"}));
}

TEST(HighScoreClient, RetrievesFromARankAndRaisesTheFlag) {
    RecordingServer recorder;
    // The extra slash checks that the configured address may end in one: the URL built from it
    // must still have a single slash before "php".
    test::ClientGame game(recorder.address() + "/");
    HighScore& hs = game.client();
    EXPECT_EQ(hs.retrieveUrl, recorder.address() + "/php/retrieve_scores.php");
    hs.Retrieve(21);
    EXPECT_FALSE(hs.isLoaded);
    game.FramesUntil([&] { return hs.isLoaded; });
    ASSERT_TRUE(hs.isLoaded);
    EXPECT_EQ(hs.highScores, (std::vector<HighScore::Score>{{"abc", 250, 21}}));
    EXPECT_EQ(recorder.retrievals, (std::vector<std::string>{"soarloop 21 0"}));
}

TEST(HighScoreClient, IsOneInstanceThatOutlivesSceneChanges) {
    RecordingServer recorder;
    test::ClientGame game(recorder.address());
    HighScore* first = HighScore::instance;
    ASSERT_NE(first, nullptr);
    // Started before the scene changes and awaited after them, so the request has to survive both.
    first->Retrieve(1);
    // A later scene with its own copy: the copy goes, the first stays and finishes its request.
    game.runtime->LoadScene("Table");
    game.runtime->ApplySceneChange();
    game.runtime->Frame(0.02);
    game.runtime->LoadScene("Other");
    game.runtime->ApplySceneChange();
    game.FramesUntil([&] { return first->isLoaded; });
    EXPECT_EQ(HighScore::instance, first);
    EXPECT_TRUE(first->isLoaded);
    int copies = 0;
    // Objects already marked as destroyed may still be in the list, so they are left out of the
    // count.
    for (auto& root : game.runtime->scene().roots())
        if (!root->destroyed() && root->GetBehaviour<HighScore>()) ++copies;
    EXPECT_EQ(copies, 1);
}

// Servers that fail in each way a player's network can.
enum class Failure { Down, NeverAnswers, Trickles, Garbage, Megabytes };

struct FailureCase {
    Failure failure;
    /// What a retrieval leaves: loaded with an empty list, or not loaded with the old entries kept.
    bool loaded;
};

class FailingServer {
public:
    // Sets up just what the failure needs. Down only picks a port and starts nothing, so the
    // thread stays unjoinable and the socket stays -1, which the destructor relies on.
    explicit FailingServer(Failure f) {
        if (f == Failure::Down) {
            port = test::FreePort();
            return;
        }
        if (f == Failure::NeverAnswers) {
            // Listens but never accepts: the kernel completes the connection and nobody speaks.
            silent = ::socket(AF_INET, SOCK_STREAM, 0);
            // The port is left at 0, so bind takes a free one and getsockname reads back which.
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            ::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a);
            ::listen(silent, 16);
            ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
            port = ntohs(a.sin_port);
            return;
        }
        // Takes the failure by value, because the handler runs long after the constructor's
        // parameter is gone.
        auto handler = [this, f](const httplib::Request&, httplib::Response& res) {
            if (f == Failure::Garbage) res.set_content("\x01\x02<html>_oops_|x_y_z", "text/plain");
            if (f == Failure::Megabytes) res.set_content(std::string(8 << 20, 'x'), "text/plain");
            if (f == Failure::Trickles)
                res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                    // One byte every 1.5 seconds stays below the test's timeout of 2, so a limit
                    // on the silence between bytes would never trigger. The 21 bytes would take
                    // over 30 seconds; only a limit on the whole request ends it in time.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    if (stopping || offset > 20) return false;
                    // The remainder is taken first and then moves the pointer, so this sends one
                    // character of the 12-character text, starting over at offset 12.
                    sink.write("result=1_5_a" + offset % 12, 1);
                    return true;
                });
        };
        server.Post("/php/submit_score.php", handler);
        server.Post("/php/retrieve_scores.php", handler);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FailingServer() {
        // Set before the server is stopped, so a trickling answer gives up at its next wake-up and
        // the join does not wait for the rest of it.
        stopping = true;
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
        if (silent >= 0) ::close(silent);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    httplib::Server server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    int silent = -1;
    int port = 0;
};

class BadServers : public testing::TestWithParam<FailureCase> {};

// Runs a retrieval and a submission at once against each kind of failure. With a timeout of 2 the
// frames run for at most 13 seconds, both requests must end within 9, and no frame may take as
// long as 1.
TEST_P(BadServers, NeverStallAFrameAndEndInTime) {
    FailingServer bad(GetParam().failure);
    constexpr int timeout = 2;
    test::ClientGame game(bad.address(), timeout);
    HighScore& hs = game.client();
    const std::vector<HighScore::Score> before{{"old", 1, 1}};
    hs.highScores = before;

    auto started = std::chrono::steady_clock::now();
    hs.Retrieve(1);
    hs.SendScore("robin", 42, 0);
    // Any wait on the network inside a frame would take the whole timeout.
    double longest = game.FramesUntil([&] { return hs.pendingRequests() == 0; }, 4 * timeout + 5);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(hs.pendingRequests(), 0u);
    EXPECT_LT(took, 3 * timeout + 3);
    EXPECT_LT(longest, timeout / 2.0);

    // Raised even when no server was there to take the score: the flag tells that the submission
    // has ended, not that it was accepted.
    EXPECT_TRUE(hs.isSubmitted);
    EXPECT_EQ(hs.isLoaded, GetParam().loaded);
    EXPECT_EQ(hs.highScores, GetParam().loaded ? std::vector<HighScore::Score>{} : before);

    // The operator's command says what went wrong in one line and fails.
    std::string cmd = std::string(SOARLOOP_BINARY) + " highscore list --data " + SOARLOOP_DATA_DIR + " --prefs " +
                      game.dir.path().string() + " --set highscore.server=" + bad.address() +
                      " --set highscore.timeoutSeconds=" + std::to_string(timeout) + " 2>&1";
    // The command goes to the same failing server, and its error output is merged into the pipe,
    // so the line count below covers both streams.
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    // pclose returns a wait status, not the exit code. A command killed by a signal is turned into
    // -1 and so cannot pass for the expected exit code 1.
    int rc = pclose(pipe);
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("soarloop highscore: ", 0), 0u) << out;
}

// Only Garbage leaves the list unloaded and the old entries in place: its answer arrives in full
// but has a rank that is not a number. The others end as loaded with an empty list.
INSTANTIATE_TEST_SUITE_P(Failures, BadServers,
                         testing::Values(FailureCase{Failure::Down, true}, FailureCase{Failure::NeverAnswers, true},
                                         FailureCase{Failure::Trickles, true}, FailureCase{Failure::Garbage, false},
                                         FailureCase{Failure::Megabytes, true}));

}  // namespace
}  // namespace soar
