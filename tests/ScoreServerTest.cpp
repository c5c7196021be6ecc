/*
 * Runs the score server over HTTP against both storage backends, as a fixture in the test process
 * and as the built programs. Fixture tests scramble a plain text with a codec set up from the
 * shared settings, post it as a form, then read the table back through the list page, so what was
 * stored is judged by what a client would see. The decode cases skip HTTP and call the decoder
 * directly. The program tests start the server binary, drive it with the game's commands, and read
 * its log only after it has stopped.
 */
#include "ScoreServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>

#include "ScoreTestSupport.h"

namespace soar {
namespace {

using test::Backend;

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores.
// Every value other than Sqlite is called Postgres, so a third backend needs its own branch here
// or two names will collide.
std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Each test gets its own server and store from SetUp, which is why the tests can compare whole
// tables. Helpers return the HTTP status and leave the judging to the test.
class ScoreServerTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // Must be set before the next line, which hands the limits to the server as it is built.
        limits.readTimeoutSeconds = 1;
        server = std::make_unique<test::ServerUnderTest>(GetParam(), limits);
        // The skip reason is looked at before ready(), so a backend that can't run on this machine
        // is reported as skipped and not as failed. Skipping in SetUp also keeps the test body
        // from running.
        if (!server->skipReason.empty()) GTEST_SKIP() << server->skipReason;
        ASSERT_TRUE(server->ready());
        Settings s = test::SharedSettings();
        std::string error;
        ASSERT_TRUE(codec.Configure(s, error)) << error;
    }
    // The from address is the one the request is sent from, which lets a test act as several
    // clients. The body is wanted only by tests that read the answer; with null, just the status
    // comes back.
    int Post(const std::string& path, const std::string& form, const char* from = "127.0.0.1",
             std::string* body = nullptr) {
        return test::RawRequest(server->port(), test::FormPost(path, form), from, body);
    }
    // Scrambles the text as given, without going through SendScore, so tests can send payloads
    // with a wrong game, number or name.
    int SubmitPayload(const std::string& plain) {
        return Post("/php/submit_score.php",
                    "data_string=" + codec.encryptString(codec.arKey, plain) + "&time_based=0");
    }
    // Returns the raw answer, such as "result=1_60_ok|2_50_safe", with rank, score and name in
    // each entry. A wrong status is recorded as a failure, but the body is still returned.
    std::string Table(int minRank = 1) {
        std::string body;
        EXPECT_EQ(Post("/php/retrieve_scores.php",
                       "game_name=soarloop&min_rank=" + std::to_string(minRank) + "&time_based=0", "127.0.0.1", &body),
                  200);
        return body;
    }

    // Declared before the server so that it is destroyed after it, members being destroyed in
    // reverse order.
    scores::ServerLimits limits;
    std::unique_ptr<test::ServerUnderTest> server;
    HighScore codec;
};

// Robin and robin share one entry, kept in lower case. It goes from 120 to 250, ignoring the 90 in
// between, but reaches 250 after wren and kite and so ranks fourth. The empty name holds an entry
// of its own.
TEST_P(ScoreServerTest, KeepsTheBestPerNameThroughTheRealClient) {
    test::ClientGame game(server->address());
    HighScore& hs = game.client();
    // Equal scores rank by who reached them first; a lower score later changes nothing.
    const std::vector<std::pair<std::string, int>> sent{{"Robin", 120}, {"wren", 250}, {"kite", 250}, {"robin", 90},
                                                        {"robin", 250}, {"", 5},       {"swift", 300}};
    for (auto& [name, score] : sent) {
        hs.SendScore(name, score, 0);
        game.FramesUntil([&] { return hs.isSubmitted; });
        ASSERT_TRUE(hs.isSubmitted);
        EXPECT_EQ(hs.lastError, "");
        EXPECT_EQ(hs.lastAnswer, "ok");
    }
    hs.Retrieve(1);
    game.FramesUntil([&] { return hs.isLoaded; });
    ASSERT_TRUE(hs.isLoaded);
    EXPECT_EQ(hs.highScores,
              (std::vector<HighScore::Score>{
                  {"swift", 300, 1}, {"wren", 250, 2}, {"kite", 250, 3}, {"robin", 250, 4}, {"", 5, 5}}));

    // Through the game's own gate: the save's last submitted score decides what goes out.
    hs.isSubmitted = false;
    // The flag is cleared first because the loop left it true, and the wait below could otherwise
    // end before this submission is done.
    hs.Submit("jay", 400, 0);
    game.FramesUntil([&] { return hs.isSubmitted; });
    hs.Retrieve(1);
    // isLoaded was already true for the first list, so the wait also asks that no request is
    // pending before highScores is read again.
    game.FramesUntil([&] { return hs.isLoaded && hs.pendingRequests() == 0; });
    ASSERT_FALSE(hs.highScores.empty());
    EXPECT_EQ(hs.highScores[0], (HighScore::Score{"jay", 400, 1}));
}

// Scores run from 1000 for p0 down to 976 for p24, so rank r belongs to p(r-1) with 1001-r points.
// Rank 11 is therefore p10 with 990. All requests come from one address, so many more rounds could
// meet the limit that answers 429.
TEST_P(ScoreServerTest, AnswersTenRanksFromMinRank) {
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(SubmitPayload(std::to_string(1000 - i) + "_soarloop_p" + std::to_string(i)), 200);
    auto page = HighScore::ParseScoreData(Table(11));
    ASSERT_TRUE(page);
    // Fatal on purpose: the loop below indexes ten entries.
    ASSERT_EQ(page->size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ((*page)[i], (HighScore::Score{"p" + std::to_string(10 + i), 990 - i, 11 + i}));
    auto last = HighScore::ParseScoreData(Table(21));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size(), 5u);
    // Past the last rank the answer is an empty list with status 200, not an error. The next line
    // asks the same at the largest 32-bit int, where adding a page length to the rank would
    // overflow.
    EXPECT_EQ(Table(26), "result=");
    EXPECT_EQ(Table(2147483647), "result=");
}

TEST_P(ScoreServerTest, RefusesWhatIsNotAScoreAndSurvivesSqlInEveryField) {
    ASSERT_EQ(SubmitPayload("50_soarloop_safe"), 200);
    const std::string sql = "'); DROP TABLE scores; --";
    std::string escaped;
    // Form-encodes just the two characters that need it here, giving
    // "')%3B+DROP+TABLE+scores%3B+--", so that the server sees the SQL text again after decoding
    // the form.
    for (char c : sql) escaped += (c == ' ' ? std::string("+") : c == ';' ? std::string("%3B") : std::string(1, c));
    // Payloads that do not unscramble into a score, this game's name and an allowed name.
    for (const std::string& plain : std::vector<std::string>{
             "50_soarloop_a b", "50_other_abc", "-5_soarloop_abc", "050_soarloop_abc", "99999999999_soarloop_abc",
             "50_soarloop_abcdefghijklm", "50_soarloop_n", "50_soarloopabc", "soarloop_abc", "50_soarloop_" + sql})
        EXPECT_EQ(SubmitPayload(plain), 400) << plain;
    EXPECT_EQ(Post("/php/submit_score.php", "data_string=" + escaped), 400);
    // An unusable time_based is no ground for refusal: the score is stored, and shows up as
    // "60_ok" in the last check.
    EXPECT_EQ(Post("/php/submit_score.php",
                   "data_string=" + codec.encryptString(codec.arKey, "60_soarloop_ok") + "&time_based=" + escaped),
              200);
    EXPECT_EQ(Post("/php/submit_score.php", "nothing=here"), 400);
    EXPECT_EQ(Post("/php/retrieve_scores.php", "game_name=" + escaped + "&min_rank=1"), 400);
    // A valid rank followed by other text must be refused, not read as 1.
    EXPECT_EQ(Post("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1" + escaped), 400);
    for (const char* rank : {"0", "-1", "abc", "", "1.5", "99999999999"})
        EXPECT_EQ(Post("/php/retrieve_scores.php", std::string("game_name=soarloop&min_rank=") + rank), 400) << rank;
    std::string body;
    EXPECT_EQ(Post("/php/retrieve_scores.php", "game_name=soarloop&min_rank=x", "127.0.0.1", &body), 400);
    EXPECT_EQ(body, "bad request");
    // The two accepted scores are the whole table, which shows that the refused payloads left
    // nothing behind and that the table still exists.
    EXPECT_EQ(Table(), "result=1_60_ok|2_50_safe");
}

TEST_P(ScoreServerTest, SurvivesGarbageOversizedAndMalformedRequests) {
    const int port = server->port();
    std::string junk;
    // 7919 is odd, so each run of 256 steps yields every byte value once, zero included, starting
    // 0, 239, 222. The junk is the same on each run, which keeps a failure repeatable.
    for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 7919) % 256);
    EXPECT_EQ(test::RawRequest(port, junk), 400);
    // Only three bytes of the announced body are sent, so the refusal has to rest on the declared
    // length. The next request really sends a megabyte.
    EXPECT_EQ(test::RawRequest(port, "POST /php/submit_score.php HTTP/1.1\r\nContent-Length: 99999999\r\n\r\nabc"),
              413);
    EXPECT_EQ(
        test::RawRequest(port, test::FormPost("/php/submit_score.php", "data_string=" + std::string(1 << 20, 'a'))),
        413);
    // Either status will do, as a negative length can be seen as malformed or as too large.
    int negative = test::RawRequest(port, "POST /php/submit_score.php HTTP/1.1\r\nContent-Length: -4\r\n\r\n");
    EXPECT_TRUE(negative == 400 || negative == 413) << negative;
    // The path exists for POST alone, so a GET is answered as not found.
    EXPECT_EQ(test::RawRequest(port, "GET /php/retrieve_scores.php HTTP/1.1\r\nConnection: close\r\n\r\n"), 404);
    EXPECT_EQ(test::RawRequest(port, test::FormPost("/php/submit_score.php", "data_string=%ZZ%00&&&==")), 400);
    EXPECT_EQ(test::RawRequest(port, std::string("POST /php/submit_score.php HTTP/1.1\r\nHost: x\r\n") +
                                         std::string(20000, 'h') + ": y\r\n\r\n"),
              400);
    // Still serving.
    ASSERT_EQ(SubmitPayload("7_soarloop_after"), 200);
    EXPECT_EQ(Table(), "result=1_7_after");
}

TEST_P(ScoreServerTest, RefusesAFloodFromOneAddressAndServesOthers) {
    int refused = 0, served = 0;
    for (int i = 0; i < 120; ++i) {
        int status = Post("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1");
        (status == 429 ? refused : served) += 1;
        EXPECT_TRUE(status == 200 || status == 429) << status;
    }
    EXPECT_GT(refused, 0);
    // A lower bound and not an exact count, so the check doesn't depend on how long the loop
    // takes.
    EXPECT_GE(served, static_cast<int>(limits.burst));
    EXPECT_EQ(Post("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1", "127.0.0.2"), 200);
    EXPECT_EQ(Post("/php/submit_score.php", "data_string=" + codec.encryptString(codec.arKey, "3_soarloop_other"),
                   "127.0.0.3"),
              200);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScoreServerTest, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// For a refused payload the score and name are not compared, so those cases just carry 0 and an
// empty name.
struct DecodeCase {
    std::string plain;
    bool accepted;
    int score;
    std::string name;
};
class DecodePayload : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePayload, AcceptsOnlyScoreGameAndName) {
    Settings s = test::SharedSettings();
    HighScore codec;
    std::string error;
    ASSERT_TRUE(codec.Configure(s, error));
    test::TempDir dir;
    // The server's constructor takes a store, though these cases only decode. The directory is
    // declared earlier so that it outlives the database opened in it.
    auto store = scores::OpenSqliteStore((dir.path() / "db").string(), error);
    ASSERT_TRUE(store) << error;
    scores::ScoreServer server(codec, *store);
    auto decoded = server.Decode(codec.encryptString(codec.arKey, GetParam().plain));
    ASSERT_EQ(decoded.has_value(), GetParam().accepted);
    if (decoded) {
        EXPECT_EQ(decoded->score, GetParam().score);
        EXPECT_EQ(decoded->name, GetParam().name);
    }
}

// The limits are tried from both sides: 2147483647 passes and 2147483648 does not, and a
// twelve-letter name passes here while the thirteen-letter one above is refused. A score of 0 with
// an empty name is valid, but a missing score is not.
INSTANTIATE_TEST_SUITE_P(
    Payloads, DecodePayload,
    testing::Values(DecodeCase{"250_soarloop_abc", true, 250, "abc"}, DecodeCase{"0_soarloop_", true, 0, ""},
                    DecodeCase{"2147483647_soarloop_abcdefghijkl", true, 2147483647, "abcdefghijkl"},
                    DecodeCase{"5_soarloop_r2d2", true, 5, "r2d2"}, DecodeCase{"5_soarloop_a_b", false, 0, ""},
                    DecodeCase{"5_soarloop_a.b", false, 0, ""}, DecodeCase{"2147483648_soarloop_a", false, 0, ""},
                    DecodeCase{"+5_soarloop_a", false, 0, ""}, DecodeCase{"5_soarloo_abc", false, 0, ""},
                    DecodeCase{"_soarloop_abc", false, 0, ""}, DecodeCase{"", false, 0, ""}));

// The real programs: the server binary and the game's operator commands.
struct Program {
    int status;
    std::string out;
};

Program RunProgram(const std::string& cmd) {
    auto r = test::RunCommand(cmd);
    return {r.status, r.output};
}

class OperatorCommands : public testing::TestWithParam<Backend> {};

TEST_P(OperatorCommands, SubmitAndListThroughTheRealServer) {
    test::TempDir dir;
    test::PostgresCluster cluster;
    // Port 0 lets the system pick a free port, so runs don't clash; the chosen one is read back
    // from server.port.
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--data", SOARLOOP_DATA_DIR};
    if (GetParam() == Backend::Postgres) {
        std::string why;
        if (!cluster.Start(why)) GTEST_SKIP() << why;
        args.insert(args.end(), {"--postgres", cluster.conninfo});
    } else {
        args.insert(args.end(), {"--db", (dir.path() / "scores.db").string()});
    }
    const auto log = dir.path() / "server.log";
    test::ServerProcess server(args, log);
    ASSERT_GT(server.port, 0) << RunProgram("cat " + log.string()).out;
    const std::string game = std::string(SOARLOOP_BINARY) + " highscore ";
    // Preferences go to the temporary directory, which keeps the test away from the user's own,
    // and the server address is overridden to reach the port just opened.
    const std::string opts = " --data " + std::string(SOARLOOP_DATA_DIR) + " --prefs " + dir.path().string() +
                             " --set highscore.server=http://127.0.0.1:" + std::to_string(server.port) + "/";

    EXPECT_EQ(RunProgram(game + "submit Robin 250" + opts).out, "submitted 250 for Robin\n");
    EXPECT_EQ(RunProgram(game + "submit kite 300" + opts).status, 0);
    EXPECT_EQ(RunProgram(game + "submit robin 100" + opts).status, 0);
    Program bad = RunProgram(game + "submit 'a b' 5" + opts);
    // Exit status 1 means the score was refused, while 2, further down, means the arguments
    // themselves were unusable, such as rank 0 or a score of "lots".
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 1) << bad.out;
    Program list = RunProgram(game + "list" + opts);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "1 kite 300\n2 robin 250\n");
    EXPECT_EQ(RunProgram(game + "list 2" + opts).out, "2 robin 250\n");
    EXPECT_EQ(RunProgram(game + "list 0" + opts).status, 2);
    EXPECT_EQ(RunProgram(game + "submit robin lots" + opts).status, 2);

    // The scrambled text is the client's payload, and unscrambles back.
    Program scrambled = RunProgram(game + "scramble 250_soarloop_robin" + opts);
    EXPECT_EQ(scrambled.status, 0);
    Settings s = test::SharedSettings();
    HighScore codec;
    std::string error;
    ASSERT_TRUE(codec.Configure(s, error));
    // The program and the codec built here must agree on the payload; the newline added by the
    // program is cut off before the text is passed back.
    EXPECT_EQ(scrambled.out, codec.GetScoreData("robin", 250) + "\n");
    std::string text = scrambled.out.substr(0, scrambled.out.size() - 1);
    EXPECT_EQ(RunProgram(game + "unscramble '" + text + "'" + opts).out, "250_soarloop_robin\n");

    // One line per request, never the payload.
    EXPECT_EQ(server.Stop(), 0);
    std::string served = RunProgram("cat " + log.string()).out;
    EXPECT_NE(served.find("127.0.0.1 POST /php/submit_score.php 200"), std::string::npos) << served;
    // This entry comes from the 'a b' submission, which shows that the name was refused by the
    // server and not held back by the game.
    EXPECT_NE(served.find("127.0.0.1 POST /php/submit_score.php 400"), std::string::npos) << served;
    EXPECT_EQ(served.find(text), std::string::npos);
    EXPECT_NE(served.find("stopping"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorCommands, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// Exit statuses follow the game's commands: 0 for help, 2 with a single line of output for a bad
// argument, and 1 when the arguments are fine but the database can't be opened.
TEST(ScoresServerProgram, HelpTellsHowToStartAndPointTheGame) {
    Program help = RunProgram(std::string(SOARLOOP_SCORES_BINARY) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
    EXPECT_NE(help.out.find("--set highscore.server=http://127.0.0.1:8642/"), std::string::npos);
    Program bad = RunProgram(std::string(SOARLOOP_SCORES_BINARY) + " --listen nowhere");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 1);
    Program badDb =
        RunProgram(std::string(SOARLOOP_SCORES_BINARY) + " --listen 127.0.0.1:0 --db /nonexistent/dir/x.db");
    EXPECT_EQ(badDb.status, 1);
}

}  // namespace
}  // namespace soar
