// Verified runs: the score server flies a recording with a game binary and takes only what the flight
// reaches. These tests fly with a stand-in fixture (tests/fixtures/ReplayStandIn.cpp) that answers the
// game's replay command line from the recording's own bytes, so every kind of forgery can be made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <iomanip>
#include <sstream>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "RunVerifier.h"
#include "ScoreTestSupport.h"

namespace soar {
namespace {

using nlohmann::json;
using test::Backend;

// Each byte is XORed in before the multiplication, which wraps modulo 2^64 as unsigned arithmetic
// does. Reading the text as `unsigned char` keeps bytes above 127 from being sign-extended, which
// would change the hash.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The day comes from the verifier's own `UtcDay`, so the test names the same day as the server
// whatever the machine's time zone.
std::string Today() { return scores::RunVerifier::UtcDay(std::chrono::system_clock::now()); }

/// A stand-in recording of a normal run of `score` whose flight reaches it; `extra` changes fields.
std::string Recording(std::int32_t score, const json& extra = json::object()) {
    json r = {{"version", 1},    {"data", "d0"}, {"seed", 7},      {"mode", "normal"}, {"date", nullptr},
              {"bird", "doves"}, {"steps", 600}, {"score", score}, {"flies", score}};
    // The fields are merged before the text is dumped and hashed, so a forged field still comes
    // with a matching hash and gets as far as the check it is meant for. `update` replaces keys
    // that are there and adds new ones such as `behave`.
    r.update(extra);
    const std::string text = r.dump();
    std::ostringstream hash;
    hash << std::hex << Fnv1a(text);
    return "STANDIN " + hash.str() + "\n" + text;
}

// A part is its boundary line, its headers, an empty line and the value, with CRLF line ends
// throughout, and the closing boundary has two more dashes. Only the part named `recording` is
// sent as a file of raw bytes. Values are not escaped, so none may contain the boundary.
std::string Multipart(const std::vector<std::pair<std::string, std::string>>& parts, const std::string& boundary) {
    std::string body;
    for (auto& [name, value] : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
        if (name == "recording") body += "; filename=\"run\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + value + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

// The status stays 0 until a response has been read, so it cannot be taken for one of the statuses
// the tests expect.
struct Answer {
    int status = 0;
    std::string body;
};

/// A recorded run sent as the game would: a multipart form with the scrambled name and score and the recording.
Answer PostRun(int port, const std::vector<std::pair<std::string, std::string>>& parts) {
    const std::string boundary = "----soarloop-run-7d1f3a9b2c";
    // The body is built before the header because Content-Length needs its size in bytes.
    const std::string body = Multipart(parts, boundary);
    const std::string raw =
        "POST /php/submit_run.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: multipart/form-data; boundary=" +
        boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    Answer a;
    a.status = test::RawRequest(port, raw, "127.0.0.1", &a.body, 60);
    return a;
}

/// An unverified submission, through php/submit_score.php.
int SubmitScore(int port, HighScore& codec, const std::string& name, std::int32_t score) {
    // Only the status comes back; whether the score was taken has to be read from the table
    // afterwards.
    return test::RawRequest(port,
                            test::FormPost("/php/submit_score.php", "data_string=" + codec.GetScoreData(name, score)));
}

// A test changes `limits` first, then calls `Start`, then asserts `ready()`. `Start` hands the
// limits to the server when it creates it, so they have to be complete by then.
class VerifiedRuns : public testing::Test {
protected:
    void Start(Backend backend = Backend::Sqlite) {
        Log::SetQuiet(true);
        limits.replay.game = SOARLOOP_REPLAY_STANDIN;
        limits.replay.dataDir = SOARLOOP_DATA_DIR;
        server = std::make_unique<test::ServerUnderTest>(backend, limits);
        Settings s = test::SharedSettings();
        std::string error;
        ASSERT_TRUE(codec.Configure(s, error)) << error;
    }
    // The score goes out twice, once scrambled together with the name and once inside the
    // recording, so a test can make the two disagree.
    Answer Run(const std::string& name, std::int32_t score, const std::string& recording) {
        return RunParts({{"data_string", codec.GetScoreData(name, score)}, {"recording", recording}});
    }
    Answer RunParts(const std::vector<std::pair<std::string, std::string>>& parts) {
        return PostRun(server->port(), parts);
    }
    // The request is a form POST in spite of the method's name. A status other than 200 fails the
    // test but still returns the body, so the comparison that follows shows what was answered.
    std::string Get(const std::string& path, const std::string& form) {
        std::string body;
        EXPECT_EQ(test::RawRequest(server->port(), test::FormPost(path, form), "127.0.0.1", &body), 200) << path;
        return body;
    }
    // Entries come back as rank_score_name joined by '|', with _v after a verified one:
    // `1_250_true_v` is a verified 250 in first place.
    std::string Table() { return Get("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1&time_based=0"); }
    std::string Daily(const std::string& day) { return Get("/php/daily.php", "date=" + day); }

    scores::ServerLimits limits;
    std::unique_ptr<test::ServerUnderTest> server;
    HighScore codec;
    test::TempDir dir;
};

// Each kind of recording and the answer it gets.
struct RunCase {
    // The kind is also sent as the player's name, so an accepted case can be found by it in the
    // table.
    const char* kind;
    std::int32_t sent;
    // The recording is made when its case is sent, not when the list is built. The daily case
    // therefore reads the date after the slow replays before it have run.
    std::function<std::string()> recording;
    int status;
    std::string answer;
};

TEST_F(VerifiedRuns, TakesATrueFlightAndRefusesEachForgeryWithItsReason) {
    // 1000 steps leave room for the 600 a recording states by default and shut out the 5000 of the
    // two long cases.
    limits.replay.maxSteps = 1000;
    // The two time caps are kept well apart so that each case meets its own. A spinning replay
    // uses up 1 s of CPU long before 6 s have passed, while a sleeping one uses hardly any CPU and
    // can only run into the wall-clock cap.
    limits.replay.cpuSeconds = 1;
    limits.replay.wallSeconds = 6;
    Start();
    ASSERT_TRUE(server->ready());
    std::string flipped = Recording(250);
    // The text ends in `"version":1}`, as the keys are dumped in sorted order, so the fifth byte
    // from the end is the 'n' of `version` and the flip makes it an 'o'. The result is still
    // well-formed JSON, but it no longer fits the hash in the first line.
    flipped[flipped.size() - 5] ^= 0x01;
    const std::vector<RunCase> cases{
        {"true", 250, [] { return Recording(250); }, 200, "verified 250"},
        {"flipped", 250, [&] { return flipped; }, 422, "refused: not a readable recording"},
        {"claimshigher", 300,
         [] {
             // Both the form and the recording say 300, so the comparison of the two passes and
             // only flying the run shows 120.
             return Recording(300, {{"flies", 120}});
         },
         422, "refused: the flight reaches 120, not 300"},
        {"sentother", 400, [] { return Recording(250); }, 422,
         "refused: the score sent (400) is not the recording's (250)"},
        {"otherday", 90,
         [] {
             // The date is so far back that no allowance for a run sent after midnight can cover
             // it.
             return Recording(90, {{"mode", "daily"}, {"date", "2001-01-01"}});
         },
         422, "refused: a daily run of another day (2001-01-01)"},
        {"nodate", 90,
         [] {
             // The default `date` is null, so this daily run names no day at all.
             return Recording(90, {{"mode", "daily"}});
         },
         422, "refused: a daily run of another day (no date)"},
        {"long", 80,
         [] {
             // `steps` is the length the recording states for itself, which is enough to refuse
             // it. The next case leaves `steps` at 600 and makes only the flight longer.
             return Recording(80, {{"steps", 5000}});
         },
         422, "refused: the flight is longer than 1000 steps"},
        // The recording's head lies about its length: the step cap goes to the game itself.
        {"longflight", 80,
         [] {
             return Recording(80, {{"flightSteps", 5000}});
         },
         422, "refused: the flight is longer than 1000 steps"},
        {"spins", 70,
         [] {
             return Recording(70, {{"behave", "spin"}});
         },
         422, "refused: the replay ran past its CPU-time cap (1 s)"},
        {"waits", 60,
         [] {
             return Recording(60, {{"behave", "sleep"}});
         },
         422, "refused: the replay ran past its time cap (6 s)"},
        {"toolarge", 50,
         [] {
             // The padding alone is 1 << 20 = 1048576 characters, exactly the cap, so the hash
             // line and the other fields push the recording over it.
             return Recording(50, {{"pad", std::string(1 << 20, 'x')}});
         },
         413, "refused: the recording is larger than 1048576 bytes"},
        {"daily", 40,
         [] {
             return Recording(40, {{"mode", "daily"}, {"date", Today()}});
         },
         200, "verified 40"},
    };
    // The cases run one after another against one server, so the table checked below is the sum of
    // them all and shows any refused run that slipped in.
    for (const RunCase& c : cases) {
        Answer a = Run(c.kind, c.sent, c.recording());
        EXPECT_EQ(a.status, c.status) << c.kind << ": " << a.body;
        EXPECT_EQ(a.body, c.answer + "\n") << c.kind;
    }
    // Only the true flights are in the table, marked verified; the daily one is in its day's table too.
    EXPECT_EQ(Table(), "result=1_250_true_v|2_40_daily_v");
    // The daily run ranks first here but second in the overall table, as each table counts its own
    // ranks.
    EXPECT_EQ(Daily(Today()), "result=1_40_daily_v");
    EXPECT_EQ(Daily("2001-01-01"), "result=");
}

TEST_F(VerifiedRuns, RefusesARequestThatIsNotANameScoreAndRecording) {
    Start();
    ASSERT_TRUE(server->ready());
    // The recording is a good one in each case that carries it, so a refusal can only come from
    // the rest of the form.
    const std::string rec = Recording(10);
    struct Bad {
        std::vector<std::pair<std::string, std::string>> parts;
        int status;
        const char* answer;
    };
    // The third case is scrambled with the right key and has the usual score_game_name layout, but
    // its name contains a space, which is refused like text that does not unscramble. The last two
    // separate a missing recording, a malformed request with status 400, from an empty one, which
    // is present but unreadable and gives 422.
    const std::vector<Bad> bad{
        {{{"recording", rec}}, 400, "refused: the name and score do not unscramble"},
        {{{"data_string", "plain text"}, {"recording", rec}}, 400, "refused: the name and score do not unscramble"},
        {{{"data_string", codec.encryptString(codec.arKey, "10_soarloop_a b")}, {"recording", rec}},
         400,
         "refused: the name and score do not unscramble"},
        {{{"data_string", codec.GetScoreData("robin", 10)}}, 400, "refused: no recording"},
        {{{"data_string", codec.GetScoreData("robin", 10)}, {"recording", ""}},
         422,
         "refused: not a readable recording"},
    };
    for (const Bad& b : bad) {
        Answer a = RunParts(b.parts);
        EXPECT_EQ(a.status, b.status) << a.body;
        EXPECT_EQ(a.body, std::string(b.answer) + "\n");
    }
    // A body far over the cap is refused before it is read.
    std::string body;
    // The header announces 99999999 bytes and only three follow. An answer of 413 means the server
    // judged by the header, since waiting for the announced body would never end in one.
    EXPECT_EQ(test::RawRequest(
                  server->port(),
                  "POST /php/submit_run.php HTTP/1.1\r\nConnection: close\r\nContent-Length: 99999999\r\n\r\nabc",
                  "127.0.0.1", &body),
              413);
    EXPECT_EQ(Table(), "result=");
}

TEST_F(VerifiedRuns, ALongReplayIsCutAtItsCapWhileTheOtherEndpointsAnswer) {
    // Three seconds of CPU leave time for the requests made meanwhile, and the wall-clock cap is
    // set far away so that the CPU cap is the one that ends the replay.
    limits.replay.cpuSeconds = 3;
    limits.replay.wallSeconds = 60;
    Start();
    ASSERT_TRUE(server->ready());
    const auto marker = dir.path() / "started";
    // `std::launch::async` is needed: a deferred call would not send anything until `get()`, and
    // the marker would never appear.
    auto pending = std::async(std::launch::async, [&] {
        return Run("spinner", 70, Recording(70, {{"behave", "spin"}, {"marker", marker.string()}}));
    });
    // The marker file tells that the game is running. It is polled for at least 1000 x 5 ms = 5 s
    // before the test gives up; going on without it could find the replay not yet started and
    // prove nothing.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(marker));
    // The replay burns its CPU; submissions and lists are answered meanwhile.
    EXPECT_EQ(test::RawRequest(server->port(), test::FormPost("/php/submit_score.php",
                                                              "data_string=" + codec.GetScoreData("kite", 30))),
              200);
    EXPECT_EQ(Table(), "result=1_30_kite");
    EXPECT_EQ(Daily(Today()), "result=");
    // A wait of zero only asks for the state. If the replay had already ended, the answers above
    // would not show that the server can serve them while one is running.
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the replay ended before the other requests were answered";
    Answer cut = pending.get();
    EXPECT_EQ(cut.status, 422);
    EXPECT_EQ(cut.body, "refused: the replay ran past its CPU-time cap (3 s)\n");
    // The server passed the caps and its data to the game as arguments, one per item.
    std::ifstream in(marker);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // 90000 is the default step cap, as this test sets none.
    EXPECT_EQ(args, (std::vector<std::string>{"replay", "-", "--verify", "--max-steps", "90000", "--data",
                                              SOARLOOP_DATA_DIR}));
    // The refused run leaves the table as it was, with kite's unverified score alone.
    EXPECT_EQ(Table(), "result=1_30_kite");
}

TEST_F(VerifiedRuns, AFullQueueSaysBusyAtOnceAndTheWaitingRunIsStillFlown) {
    // With one worker and no places in the queue, a single running replay is enough to fill the
    // server.
    limits.replay.workers = 1;
    limits.replay.queueLength = 0;
    Start();
    ASSERT_TRUE(server->ready());
    // `marker` appears when the held game has started, and `release` is the file it waits for
    // before it finishes. The test thus decides how long the worker is taken, without relying on
    // timing.
    const auto marker = dir.path() / "started", release = dir.path() / "release";
    auto held = std::async(std::launch::async, [&] {
        return Run("held", 55,
                   Recording(55, {{"behave", "hold"}, {"marker", marker.string()}, {"release", release.string()}}));
    });
    // The second run may only be sent once the worker is known to be taken; sent earlier, it could
    // be the one that gets flown.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(marker));
    Answer busy = Run("second", 20, Recording(20));
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, "busy, try later\n");
    // The held run is still unanswered here, so the busy reply was given at once and not after
    // waiting for the worker.
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // The temporary stream is closed at the end of this statement, so the file is written out
    // before the test waits for the answer.
    std::ofstream(release) << "go";
    Answer flown = held.get();
    EXPECT_EQ(flown.status, 200);
    EXPECT_EQ(flown.body, "verified 55\n");
    // The run that was turned away is accepted unchanged once the worker is free: busy is no
    // verdict on the recording.
    EXPECT_EQ(Run("second", 20, Recording(20)).body, "verified 20\n");
    EXPECT_EQ(Table(), "result=1_55_held_v|2_20_second_v");
}

TEST_F(VerifiedRuns, NoWorkersTurnsTheEndpointOffAndLeavesTheOthers) {
    // Zero workers is a valid setting that switches verification off. The reply shares status 503
    // with a full queue but has another text, since trying again later would not help.
    limits.replay.workers = 0;
    Start();
    ASSERT_TRUE(server->ready());
    Answer off = Run("robin", 10, Recording(10));
    EXPECT_EQ(off.status, 503);
    EXPECT_EQ(off.body, "refused: this server does not verify runs\n");
    EXPECT_EQ(test::RawRequest(server->port(), test::FormPost("/php/submit_score.php",
                                                              "data_string=" + codec.GetScoreData("robin", 10))),
              200);
    // The same name and score sent without a recording are taken, and the entry carries no _v.
    EXPECT_EQ(Table(), "result=1_10_robin");
}

// The server's program ----------------------------------------------------------------------------

TEST(VerifyingServerProgram, FliesRunsWithTheGameItIsGivenAndLogsOneLineEach) {
    test::TempDir dir;
    const auto log = dir.path() / "server.log";
    // Port 0 lets the system choose a free port, so test runs do not collide; the port actually
    // taken is then read from `server.port`.
    test::ServerProcess server({"--listen", "127.0.0.1:0", "--db", (dir.path() / "scores.db").string(), "--data",
                                SOARLOOP_DATA_DIR, "--game", SOARLOOP_REPLAY_STANDIN, "--replay-workers", "2"},
                               log);
    // If the server did not come up, its log is printed with the failure, as it holds the reason.
    ASSERT_GT(server.port, 0) << test::RunCommand("cat " + log.string()).output;
    Settings s = test::SharedSettings();
    HighScore codec;
    std::string error;
    ASSERT_TRUE(codec.Configure(s, error)) << error;
    // The forged run claims 300 and reaches 120, so its refusal has to show both in the reply and
    // in the log.
    const std::string forged = Recording(300, {{"flies", 120}});
    Answer good =
        PostRun(server.port, {{"data_string", codec.GetScoreData("Robin", 250)}, {"recording", Recording(250)}});
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, "verified 250\n");
    Answer bad = PostRun(server.port, {{"data_string", codec.GetScoreData("kite", 300)}, {"recording", forged}});
    EXPECT_EQ(bad.status, 422);
    EXPECT_EQ(bad.body, "refused: the flight reaches 120, not 300\n");
    std::string table;
    EXPECT_EQ(test::RawRequest(server.port, test::FormPost("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1"),
                               "127.0.0.1", &table),
              200);
    // The name was sent as `Robin` and is listed as `robin`: names are kept in lower case.
    EXPECT_EQ(table, "result=1_250_robin_v");
    // The operator's list through the game's client names the verified entry.
    ASSERT_EQ(SubmitScore(server.port, codec, "wren", 90), 200);
    // The list is fetched by the game's own program, which gets the server's address as a setting
    // and shows the mark as the word `verified`.
    auto list = test::RunCommand(std::string(SOARLOOP_BINARY) + " highscore list --data " + SOARLOOP_DATA_DIR +
                                 " --prefs " + dir.path().string() +
                                 " --set highscore.server=http://127.0.0.1:" + std::to_string(server.port) + "/");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output, "1 robin 250 verified\n2 wren 90\n");

    // The server is stopped before its log is read, so that the log is complete; an exit status of
    // 0 means it ended in an orderly way.
    EXPECT_EQ(server.Stop(), 0);
    const std::string served = test::RunCommand("cat " + log.string()).output;
    EXPECT_NE(served.find(std::string("verifying runs with ") + SOARLOOP_REPLAY_STANDIN + " (2 workers)"),
              std::string::npos)
        << served;
    EXPECT_NE(served.find("soarloop-scores: run accepted: robin 250\n"), std::string::npos) << served;
    EXPECT_NE(served.find("soarloop-scores: run refused: kite 300: the flight reaches 120, not 300\n"),
              std::string::npos)
        << served;
    // Never the recording itself.
    EXPECT_EQ(served.find("flies"), std::string::npos) << served;
    EXPECT_EQ(served.find("STANDIN"), std::string::npos) << served;
}

// `args` are added to an otherwise valid command line, and `status` is the exit status expected
// for them.
struct OptionCase {
    std::vector<std::string> args;
    int status;
};
class VerifyingServerOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(VerifyingServerOptions, RefuseAWrongWorkerCountOrGameWithOneLine) {
    test::TempDir dir;
    // A server that starts anyway is stopped by the timeout and fails the case.
    std::string cmd = "timeout 20 " + std::string(SOARLOOP_SCORES_BINARY) + " --listen 127.0.0.1:0 --db " +
                      (dir.path() / "scores.db").string() + " --data " + SOARLOOP_DATA_DIR;
    // Arguments are wrapped in single quotes for the shell, so a case must not contain one itself.
    for (const auto& a : GetParam().args) cmd += " '" + a + "'";
    // Standard error is merged in, so the line count below covers what the program writes to
    // either stream. When `timeout` has to stop the server it exits with 124, which matches no
    // case.
    auto r = test::RunCommand(cmd + " 2>&1");
    EXPECT_EQ(r.status, GetParam().status) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

// A worker count that is no whole number from 0 up, or has no value, is a usage error with status
// 2. A game that does not exist, or is a directory, is a well-formed option that cannot be used,
// with status 1.
INSTANTIATE_TEST_SUITE_P(
    Options, VerifyingServerOptions,
    testing::Values(OptionCase{{"--replay-workers", "x"}, 2}, OptionCase{{"--replay-workers", "-1"}, 2},
                    OptionCase{{"--replay-workers", "2.5"}, 2}, OptionCase{{"--replay-workers"}, 2},
                    OptionCase{{"--game", "/nonexistent/soarloop"}, 1}, OptionCase{{"--game", SOARLOOP_DATA_DIR}, 1}));

// The game's process ------------------------------------------------------------------------------

TEST(ReplayProcess, FeedsAndReadsAtOnceSoALargeRecordingNeverDeadlocks) {
    // cat writes back while it reads: written first and read after, the pipes would fill both ways.
    std::string big(1 << 20, 'r');
    // Newlines at every 97th byte make the data uneven, so a piece lost or moved on the way would
    // change the comparison.
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = '\n';
    scores::ChildLimits limits;
    // Only the last `keepBytes` of the output are kept, so the limit has to be as large as the
    // input for a full comparison.
    limits.keepBytes = big.size();
    auto echoed = scores::RunChild({"/bin/cat"}, big, limits);
    EXPECT_EQ(echoed.end, scores::ChildResult::End::Exited);
    // The comparison is done first and only its result is checked, so a failure prints the size
    // and not two megabytes of text.
    EXPECT_EQ(echoed.out == big, true) << echoed.out.size();
    // One that never reads its input still ends, with its answer.
    auto deaf = scores::RunChild({"/bin/echo", "verified 3"}, big, limits);
    // `echo` exits without reading the megabyte offered to it, so the write into its pipe breaks
    // off. That must count neither as an error of the child nor end the parent.
    EXPECT_EQ(deaf.end, scores::ChildResult::End::Exited);
    EXPECT_EQ(deaf.out, "verified 3\n");
    // A long output keeps its end, where the verdict is.
    limits.keepBytes = 64;
    // 100000 lines of five bytes are 500000 bytes, far over the 64 kept.
    auto chatty = scores::RunChild({"/bin/sh", "-c", "yes line | head -n 100000; echo verified 9"}, "", limits);
    EXPECT_EQ(chatty.out.size(), 64u);
    // `verified 9` and its newline are 11 characters.
    EXPECT_EQ(chatty.out.substr(chatty.out.size() - 11), "verified 9\n");
    // A missing program is exit status 127, as a shell would say.
    auto missing = scores::RunChild({"/nonexistent/soarloop", "replay"}, "", limits);
    // The child is reported as having exited normally, so a caller has to look at the exit code to
    // tell a game that could not be started.
    EXPECT_EQ(missing.end, scores::ChildResult::End::Exited);
    EXPECT_EQ(missing.exitCode, 127);
}

TEST(ReplayProcess, KeepsTheServersFilesAndSignalsOutOfTheGame) {
    test::TempDir dir;
    // A descriptor left open without close-on-exec, as a socket of the server might be.
    const int fd = ::open((dir.path() / "held").c_str(), O_WRONLY | O_CREAT, 0600);
    // Descriptors 0 to 2 are the standard streams, which a child has in any case; the check below
    // means something only for a higher one.
    ASSERT_GE(fd, 3);
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A blocked signal stays blocked across fork and exec, so a child would start with SIGTERM
    // blocked unless `RunChild` resets the mask. The old mask is saved and put back before the
    // checks.
    pthread_sigmask(SIG_BLOCK, &term, &old);
    // `test` is built into the shell, so /proc/self is the shell that `RunChild` started, and the
    // entry exists only if the descriptor was inherited.
    const std::string check = "test -e /proc/self/fd/" + std::to_string(fd) + " && echo open || echo closed";
    auto files = scores::RunChild({"/bin/sh", "-c", check}, "", {});
    // grep itself, not a shell, which would set its own mask.
    auto signals = scores::RunChild({"/bin/grep", "SigBlk", "/proc/self/status"}, "", {});
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(fd);
    EXPECT_EQ(files.out, "closed\n");
    // The mask is printed as 16 hexadecimal digits, one bit per signal; all zeros means that none
    // is blocked.
    EXPECT_EQ(signals.out, "SigBlk:\t0000000000000000\n");
}

// The day a daily run may carry --------------------------------------------------------------------

struct DayCase {
    // `day` is the text a recording carries, so it may also be malformed or empty.
    const char* day;
    const char* now;  // UTC
    bool taken;
};
class DailyDay : public testing::TestWithParam<DayCase> {};

// `timegm` reads the fields as UTC, where `mktime` would take them as local time and make the
// cases depend on the machine's time zone.
std::chrono::system_clock::time_point Utc(const char* text) {
    std::tm t{};
    std::istringstream(text) >> std::get_time(&t, "%Y-%m-%d %H:%M:%S");
    return std::chrono::system_clock::from_time_t(timegm(&t));
}

TEST_P(DailyDay, TodayAndYesterdayJustAfterMidnight) {
    scores::ReplayOptions o;  // 90,000 steps: half an hour of flight, and five minutes to send it
    // `CheckDay` returns the reason for a refusal, and an empty string means the day is taken. The
    // time is passed in, so the cases near midnight do not depend on the clock.
    const std::string why = scores::RunVerifier::CheckDay(GetParam().day, Utc(GetParam().now), o.dailyGrace());
    EXPECT_EQ(why.empty(), GetParam().taken) << why;
}

// The grace is 30 + 5 = 35 minutes, so yesterday's run is still taken at 00:34 and refused at
// 00:36. It reaches back one day only and never forward: the day before yesterday is refused at
// 00:01, and tomorrow at 23:59. A date must also exist and be written with two-digit months and
// days, which rules out 2026-02-30 and 2026-3-1.
INSTANTIATE_TEST_SUITE_P(Days, DailyDay,
                         testing::Values(DayCase{"2026-03-01", "2026-03-01 12:00:00", true},
                                         DayCase{"2026-02-28", "2026-03-01 00:34:00", true},
                                         DayCase{"2026-02-28", "2026-03-01 00:36:00", false},
                                         DayCase{"2026-03-02", "2026-03-01 23:59:00", false},
                                         DayCase{"2026-02-27", "2026-03-01 00:01:00", false},
                                         DayCase{"2025-12-31", "2026-01-01 00:10:00", true},
                                         DayCase{"2026-3-1", "2026-03-01 12:00:00", false},
                                         DayCase{"", "2026-03-01 12:00:00", false},
                                         DayCase{"2026-02-30", "2026-03-01 00:10:00", false}));

// The tables ---------------------------------------------------------------------------------------

class VerifiedTables : public testing::TestWithParam<Backend> {};

// The name becomes part of the test's name, so a failure tells which store it came from.
std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The steps go straight to the store, which fixes the rules for both backends apart from any
// replay; the HTTP layer is tried at the end.
TEST_P(VerifiedTables, AVerifiedRunMarksItsBestAndTheDailyTableKeepsTheBestPerDay) {
    Log::SetQuiet(true);
    test::ServerUnderTest server(GetParam());
    // A backend that is not available on this machine skips the test instead of failing it.
    if (!server.skipReason.empty()) GTEST_SKIP() << server.skipReason;
    ASSERT_TRUE(server.store);
    scores::ScoreStore& store = *server.store;
    std::string error;
    struct Step {
        const char* name;
        int score;
        bool verified;
    };
    // wren: unverified 200, then a verified 200 marks it (and keeps its place ahead of kite);
    // kite: verified 200, then an unverified 300 replaces it unmarked; jay: verified 150, then an
    // unverified 100 changes nothing.
    for (const Step& s :
         {Step{"wren", 200, false}, Step{"kite", 200, true}, Step{"wren", 200, true}, Step{"jay", 150, true},
          Step{"jay", 100, false}, Step{"kite", 300, false}, Step{"wren", 150, false}})
        ASSERT_TRUE(store.Submit("soarloop", s.name, s.score, s.verified, error)) << error;
    auto page = store.Page("soarloop", 1, 10, error);
    ASSERT_TRUE(page) << error;
    // The mark belongs to the best score and not to the player: kite's verified 200 is replaced by
    // an unverified 300 and the mark goes with it. Later lower scores, wren's 150 and jay's 100,
    // change neither score nor mark.
    EXPECT_EQ(*page, (std::vector<scores::Entry>{{"kite", 300, false}, {"wren", 200, true}, {"jay", 150, true}}));
    EXPECT_EQ(scores::ScoreServer::FormatPage(1, *page), "result=1_300_kite|2_200_wren_v|3_150_jay_v");

    // wren's 40 comes after a 50 on the same day and must not lower it, while the 10 on the next
    // day stands in a table of its own. `SubmitDaily` takes no flag, and its entries read back as
    // verified.
    for (auto [day, name, score] : {std::tuple{"2026-03-01", "wren", 50}, std::tuple{"2026-03-01", "kite", 70},
                                    std::tuple{"2026-03-01", "wren", 40}, std::tuple{"2026-03-02", "wren", 10}})
        ASSERT_TRUE(store.SubmitDaily("soarloop", day, name, score, error)) << error;
    auto first = store.DailyPage("soarloop", "2026-03-01", 1, 10, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(*first, (std::vector<scores::Entry>{{"kite", 70, true}, {"wren", 50, true}}));
    auto second = store.DailyPage("soarloop", "2026-03-02", 1, 10, error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(*second, (std::vector<scores::Entry>{{"wren", 10, true}}));
    // The daily list over HTTP, as a page's GET and as the game's form.
    std::string body;
    ASSERT_EQ(test::RawRequest(server.port(),
                               "GET /php/daily.php?date=2026-03-01&min_rank=2 HTTP/1.1\r\nConnection: close\r\n\r\n",
                               "127.0.0.1", &body),
              200);
    // `min_rank=2` starts the list at the second place, and the entry keeps rank 2 instead of
    // being counted from 1 again.
    EXPECT_EQ(body, "result=2_50_wren_v");
    // In turn: a month that does not exist, a rank below 1, a date with a quote in it, and another
    // game's name. Each is refused with 400 rather than answered with an empty list.
    for (const char* form :
         {"date=2026-13-01", "date=2026-03-01&min_rank=0", "date=x'--", "date=2026-03-01&game_name=other"})
        EXPECT_EQ(test::RawRequest(server.port(), test::FormPost("/php/daily.php", form)), 400) << form;
}

INSTANTIATE_TEST_SUITE_P(Backends, VerifiedTables, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// A table from before verified runs keeps every row, unmarked, and takes verified ones.
TEST(VerifiedTablesUpgrade, AnOlderSqliteFileKeepsItsRows) {
    test::TempDir dir;
    const std::string file = (dir.path() / "old.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // This table has no `verified` column. robin and kite share the score 250 and differ in
    // `reached`, 1 against 2, which is what puts robin first.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE scores (game TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
                           " reached INTEGER NOT NULL, PRIMARY KEY (game, name));"
                           "INSERT INTO scores VALUES ('soarloop', 'robin', 250, 1), ('soarloop', 'kite', 250, 2),"
                           " ('soarloop', 'jay', 90, 3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The handle is closed before the store opens the same file, so that no second connection is
    // in its way.
    sqlite3_close(db);
    std::string error;
    for (int open = 0; open < 2; ++open) {  // the second opening finds the column already there
        auto store = scores::OpenSqliteStore(file, error);
        ASSERT_TRUE(store) << error;
        // The run is submitted in the first pass only, so the second pass reads the mark back from
        // the file.
        if (open == 0) ASSERT_TRUE(store->Submit("soarloop", "kite", 250, true, error)) << error;
        auto page = store->Page("soarloop", 1, 10, error);
        ASSERT_TRUE(page) << error;
        // Marking kite does not move it ahead of robin, because an equal score keeps its earlier
        // place.
        EXPECT_EQ(*page, (std::vector<scores::Entry>{{"robin", 250, false}, {"kite", 250, true}, {"jay", 90, false}}));
    }
}

TEST(VerifiedTablesUpgrade, AnOlderPostgresTableKeepsItsRows) {
    test::PostgresCluster cluster;
    std::string why;
    // Without a PostgreSQL that can be started here, the test is skipped and the reason shown.
    if (!cluster.Start(why)) GTEST_SKIP() << why;
    std::string error;
    {
        // The tables as the server made them before runs were verified.
        auto first = scores::OpenPostgresStore(cluster.conninfo, error);
        // The block ends right after this check so that the first store is destroyed before the
        // tables are changed underneath it.
        ASSERT_TRUE(first) << error;
    }
    // `ON_ERROR_STOP` makes psql exit with an error when a statement fails, which the status check
    // after the command relies on.
    const std::string psql = "psql -q -v ON_ERROR_STOP=1 '" + cluster.conninfo + "' -c ";
    auto r = test::RunCommand(
        psql +
        "\"DROP TABLE daily; ALTER TABLE scores DROP COLUMN verified;"
        " INSERT INTO scores VALUES ('soarloop', 'robin', 250, 1), ('soarloop', 'jay', 90, 2);\" 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    // The second opening has to create the `daily` table again and add the `verified` column to a
    // `scores` table that already holds rows. The two submissions below need one each.
    auto store = scores::OpenPostgresStore(cluster.conninfo, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Submit("soarloop", "jay", 90, true, error)) << error;
    ASSERT_TRUE(store->SubmitDaily("soarloop", "2026-03-01", "jay", 90, error)) << error;
    auto page = store->Page("soarloop", 1, 10, error);
    ASSERT_TRUE(page) << error;
    // robin's row was there before the column and reads as unverified, while jay's 90 is marked by
    // a verified run of the same score.
    EXPECT_EQ(*page, (std::vector<scores::Entry>{{"robin", 250, false}, {"jay", 90, true}}));
}

}  // namespace
}  // namespace soar

namespace soar {
namespace {

// The game's own binary ---------------------------------------------------------------------------

const char* const kGame = SOARLOOP_BINARY;

/// A headless bot run of the real game, kept as the game keeps every run: the recording `file` in its
/// save folder.
std::string RecordedBotRun(const test::TempDir& dir, const std::string& name, const std::string& launch,
                           const std::string& file) {
    // Each run gets a folder of its own, so a recording from one cannot be taken for that of
    // another.
    const auto prefs = dir.path() / name;
    std::filesystem::create_directories(prefs);
    // `launch` goes into the command unquoted because it holds several options, such as a scene
    // and a seed.
    auto r = test::RunCommand(std::string(kGame) + " --headless --autoplay --frames 9000 --data " + SOARLOOP_DATA_DIR +
                              " --prefs " + prefs.string() + " " + launch + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream in(prefs / file, std::ios::binary);
    // A missing file is recorded as a failure and an empty string returned. ASSERT cannot be used
    // in a function that returns a value, so the caller has to check for empty.
    EXPECT_TRUE(in) << "no " << file << " after the run: " << r.output;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The value of the recording's line `key VALUE`.
std::string Field(const std::string& recording, const std::string& key) {
    // The space after the key is part of the match, so `score` does not match a longer key that
    // starts the same way. An absent key gives an empty string, on which the `std::stoi` of the
    // callers would throw.
    std::istringstream in(recording);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

std::string WithField(std::string recording, const std::string& key, const std::string& value) {
    // The match starts at the newline before the key, so the key is found only at the start of a
    // line and never in the first one. For `score 250` the replaced span runs from the 's' up to
    // the next newline, and both newlines stay. A recording without the key comes back unchanged.
    const auto at = recording.find("\n" + key + " ");
    if (at == std::string::npos) return recording;
    const auto end = recording.find('\n', at + 1);
    return recording.replace(at + 1, end - at - 1, key + " " + value);
}

// `sent` is the score in the form, kept apart from the one in the recording; `kind` is again the
// player's name.
struct GameRunCase {
    const char* kind;
    std::string recording;
    std::int32_t sent;
    int status;
    std::string answer;  // a refusal's text may go on after it
};

TEST(VerifiedRunsWithTheGame, TakesTrueBotRunsAndRefusesEachForgery) {
    Log::SetQuiet(true);
    test::TempDir dir;
    // The clock is read once, so the two days are taken from the same moment.
    const auto now = std::chrono::system_clock::now();
    const std::string today = scores::RunVerifier::UtcDay(now);
    // 72 hours are three days back, well outside the grace for yesterday's run.
    const std::string earlier = scores::RunVerifier::UtcDay(now - std::chrono::hours(72));
    const std::string run = RecordedBotRun(dir, "normal", "--scene Level --seed 7", "best-run.rec");
    const std::string daily = RecordedBotRun(dir, "today", "--daily " + today, "daily-" + today + ".rec");
    const std::string old = RecordedBotRun(dir, "earlier", "--daily " + earlier, "daily-" + earlier + ".rec");
    // The fields are read and converted to numbers next, which needs all three recordings to be
    // there.
    ASSERT_FALSE(run.empty() || daily.empty() || old.empty());
    const int score = std::stoi(Field(run, "score")), dailyScore = std::stoi(Field(daily, "score"));
    const long steps = std::stol(Field(run, "steps"));
    // A score of 0 would leave the bot's run with nothing for the verifier to confirm.
    ASSERT_GT(score, 0);
    ASSERT_EQ(Field(daily, "mode"), "daily " + today);

    scores::ServerLimits limits;
    limits.replay.game = kGame;
    limits.replay.dataDir = SOARLOOP_DATA_DIR;
    // The cap is the longer of the two runs expected to pass, so one of them is exactly as long as
    // the cap allows and must still be accepted.
    limits.replay.maxSteps = std::max(steps, std::stol(Field(daily, "steps")));
    test::ServerUnderTest server(Backend::Sqlite, limits);
    ASSERT_TRUE(server.ready());
    HighScore codec;
    Settings settings = test::SharedSettings();
    std::string error;
    ASSERT_TRUE(codec.Configure(settings, error)) << error;

    std::string flipped = run;
    // The search string is 7 characters long, so the flipped byte lies 33 characters into the
    // value of the `input` line, in the recorded input and not in a header field.
    flipped[flipped.find("\ninput ") + 40] ^= 0x01;
    std::string digest = Field(run, "data");
    // The last digit is swapped for one that is sure to differ and is still a digit, so the digest
    // stays well formed and simply names other data.
    digest.back() = digest.back() == '0' ? '1' : '0';
    // The `higher` case raises the score by 5 in the form and in the recording alike. The two
    // agree, so only the flight itself can give it away.
    const std::vector<GameRunCase> cases{
        {"bot", run, score, 200, "verified " + std::to_string(score)},
        {"flipped", flipped, score, 422, "refused: not a readable recording"},
        {"otherdata", WithField(run, "data", digest), score, 422, "refused: other data"},
        {"higher", WithField(run, "score", std::to_string(score + 5)), score + 5, 422,
         "refused: claims " + std::to_string(score + 5) + ", flies " + std::to_string(score)},
        {"earlier", old, std::stoi(Field(old, "score")), 422, "refused: a daily run of another day (" + earlier + ")"},
        {"daily", daily, dailyScore, 200, "verified " + std::to_string(dailyScore)},
    };
    for (const GameRunCase& c : cases) {
        Answer a =
            PostRun(server.port(), {{"data_string", codec.GetScoreData(c.kind, c.sent)}, {"recording", c.recording}});
        EXPECT_EQ(a.status, c.status) << c.kind << ": " << a.body;
        // `rfind` with position 0 matches only at the very start, so the answer has to begin with
        // the expected text and may go on after it.
        EXPECT_EQ(a.body.rfind(c.answer, 0), 0u) << c.kind << ": " << a.body;
        EXPECT_EQ(std::count(a.body.begin(), a.body.end(), '\n'), 1) << c.kind << ": " << a.body;
    }
    std::string table;
    ASSERT_EQ(
        test::RawRequest(server.port(), test::FormPost("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1"),
                         "127.0.0.1", &table),
        200);
    auto entries = HighScore::ParseScoreData(table);
    ASSERT_TRUE(entries) << table;
    // Only names and marks are compared, sorted by name, because the order in the table depends on
    // what the bot happened to score.
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& e : *entries) names.push_back({e.userName, e.verified});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::pair<std::string, bool>>{{"bot", true}, {"daily", true}})) << table;
    std::string day;
    ASSERT_EQ(test::RawRequest(server.port(), test::FormPost("/php/daily.php", "date=" + today), "127.0.0.1", &day),
              200);
    // Today's table holds the one accepted daily run; the earlier day's run has not been entered
    // under today's date.
    EXPECT_EQ(day, "result=1_" + std::to_string(dailyScore) + "_daily_v");

    // One step over the cap: refused before it is flown.
    limits.replay.maxSteps = steps - 1;
    // A second server is needed because the limits are handed over when a server is created.
    test::ServerUnderTest capped(Backend::Sqlite, limits);
    ASSERT_TRUE(capped.ready());
    Answer longer = PostRun(capped.port(), {{"data_string", codec.GetScoreData("long", score)}, {"recording", run}});
    EXPECT_EQ(longer.status, 422);
    // This is the recording the first server verified, so the only thing against it here is the
    // lower cap.
    EXPECT_EQ(longer.body, "refused: the flight is longer than " + std::to_string(steps - 1) + " steps\n");
}

}  // namespace
}  // namespace soar
