// The ad scheduler: its decision in both modes, its configuration, its download and the ads-policy command.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ServicesTestSupport.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "services/AdsManager.h"

namespace soar::test {
namespace {

// Each test gets a new game, a fake network that counts requests in `calls`, and a scheduler whose
// clock reads `now`, so scheduler time moves only when the test changes that field.
class AdsDecision : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<ServicesGame>();
        // Installed before the scheduler is created, because creating the scheduler starts the ad
        // network.
        Services::Install(std::make_unique<FakeAdNetwork>(calls));
        ads = &AdsManager::Create(game->scene());
        // The clock is replaced after creation, so the start time is set again from the same
        // source; otherwise the gaps would be measured from a real clock reading.
        ads->clock = [this] { return now; };
        ads->startTime = now;
    }
    void TearDown() override { game.reset(); }

    /// Finishes a game, lets the scheduled show run, and says whether an ad was asked for.
    bool FinishGame() {
        // The counter only grows, so comparing it before and after isolates this game. One frame
        // is enough for a show without delay; tests with a delay run their own frames.
        const int before = calls.showInterstitial;
        AdsManager::EndOfGame();
        game->Frames(1);
        return calls.showInterstitial > before;
    }

    // Declared before the game so that it is destroyed after it, since the fake network reports
    // into it.
    FakeAdNetwork::Calls calls;
    std::unique_ptr<ServicesGame> game;
    AdsManager* ads = nullptr;
    double now = 1.0e9;
};

// The defaults are a start of 2 and a frequency of 4: the first show comes in the game after the
// start, at 3, and the next ones at 3 + 4 = 7 and 7 + 4 = 11.
TEST_F(AdsDecision, DefaultsShowAtTheThirdSeventhAndEleventhGame) {
    ASSERT_EQ(ads->mode, AdsManager::AdsMode::GameBased);
    std::vector<int> shown;
    for (int g = 1; g <= 12; ++g)
        if (FinishGame()) shown.push_back(g);
    EXPECT_EQ(shown, (std::vector<int>{3, 7, 11}));
    EXPECT_TRUE(GameServices::InterstitialAdIsDisplayed);
}

// Only game 3 finds no ad ready. The show then happens at 4, and the next is counted from there, 4
// + 4 = 8 rather than 7.
TEST_F(AdsDecision, ADueGameWithoutAnAdMovesTheDuePoint) {
    std::vector<int> shown;
    for (int g = 1; g <= 9; ++g) {
        calls.ready = g != 3;
        if (FinishGame()) shown.push_back(g);
    }
    EXPECT_EQ(shown, (std::vector<int>{4, 8}));
}

// Zero means no repeat, not a show after each game: the start of 2 still gives game 3, and games 4
// to 8 stay quiet.
TEST_F(AdsDecision, AFrequencyOfZeroShowsOnceAtTheThreshold) {
    ads->frequency = 0;
    std::vector<int> shown;
    for (int g = 1; g <= 8; ++g)
        if (FinishGame()) shown.push_back(g);
    EXPECT_EQ(shown, (std::vector<int>{3}));
}

TEST_F(AdsDecision, ShouldLoadAdFollowsTheDueGameWithoutChangingIt) {
    std::vector<bool> due;
    for (int g = 1; g <= 4; ++g) {
        // Asked before the game ends, so the answer concerns the game about to finish. Asking must
        // not use up the due point, or FinishGame would no longer show at 3.
        due.push_back(ads->ShouldLoadAd());
        FinishGame();
    }
    EXPECT_EQ(due, (std::vector<bool>{false, false, true, false}));
    const int loads = calls.load;
    Log::Capture log;
    AdsManager::LoadAd();  // game 5 is not due
    EXPECT_EQ(calls.load, loads);
    // Six finished games make the next one the seventh, which is due.
    ads->endOfGameCount = 6;
    AdsManager::LoadAd();
    EXPECT_EQ(calls.load, loads + 1);
    // The line is logged on both calls, although only the second one loads.
    EXPECT_EQ(std::count(log.Lines().begin(), log.Lines().end(), "LoadAd"), 2);
}

// Twelve games pass all three default show points, so a switch that merely delayed the ads would
// be noticed.
TEST_F(AdsDecision, SwitchedOffNothingIsLoadedOrShown) {
    ASSERT_EQ(ads->SetAdsParameters("<ads><config><enabled>false</enabled></config></ads>"), "");
    EXPECT_TRUE(ads->AreAdsRemoved());
    for (int g = 1; g <= 12; ++g) {
        EXPECT_FALSE(ads->ShouldLoadAd());
        EXPECT_FALSE(FinishGame());
    }
}

TEST_F(AdsDecision, OnRestartWaitsForThePlayButton) {
    ads->displayMode = AdsManager::AdsDisplayMode::OnRestart;
    int shows = 0;
    for (int g = 1; g <= 3; ++g) {
        EXPECT_FALSE(FinishGame());
        AdsManager::RestartPressed();
        game->Frames(1);
        // This is the running total, so the final value of 1 covers all three restarts together,
        // while FinishGame confirms that the end of a game alone shows nothing.
        shows = calls.showInterstitial;
    }
    EXPECT_EQ(shows, 1);
}

TEST_F(AdsDecision, TheShowWaitsForTheDelay) {
    ASSERT_EQ(ads->SetAdsParameters(R"(<ads><config><display delay="2">onEndScreen</display></config></ads>)"), "");
    // Makes the next finished game the third, which is due, so that only the delay can hold the
    // show back.
    ads->endOfGameCount = 2;
    AdsManager::EndOfGame();
    // The checks after 118 and 122 frames enclose 120, which is two seconds at 60 frames a second,
    // with a small margin for rounding.
    game->Frames(118);
    EXPECT_EQ(calls.showInterstitial, 0);
    game->Frames(4);
    EXPECT_EQ(calls.showInterstitial, 1);
}

TEST_F(AdsDecision, TimeBasedWaitsForTheStartAndTheGap) {
    ads->mode = AdsManager::AdsMode::TimeBased;
    ads->startThreshold = 10;
    ads->frequency = 30;
    struct Step {
        double at;
        bool shows;
    };
    // The start is inclusive and the gap is not: +10 shows at a start of 10, but +40 is exactly 30
    // seconds after it and does not, while +41 does. The steps share one scheduler, so their order
    // matters.
    for (Step s : {Step{5, false}, Step{10, true}, Step{25, false}, Step{40, false}, Step{41, true}, Step{50, false}}) {
        now = 1.0e9 + s.at;
        // Must be asked before FinishGame, because a show moves the time from which the next gap
        // is measured.
        EXPECT_EQ(ads->ShouldLoadAd(), s.shows) << "at +" << s.at;
        EXPECT_EQ(FinishGame(), s.shows) << "at +" << s.at;
    }
    // A time-based ad that is not loaded is not counted as shown.
    calls.ready = false;
    // By now the gap has long passed, so only the missing ad prevents a show, and the last display
    // time must stay at +41.
    now = 1.0e9 + 200;
    EXPECT_FALSE(FinishGame());
    EXPECT_EQ(ads->lastAdDisplayedTime, 1.0e9 + 41);
}

TEST(AdsClock, TheEpochIsTheEighthHourAndReadingsAre32Bits) {
    const double unix = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // The scheduler's zero lies 8 hours, or 28800 seconds, after the Unix epoch. The tolerance of
    // 5 covers the time between the two clock readings.
    EXPECT_NEAR(AdsManager::EpochNow(), unix - 28800, 5);
    // Fractions are cut towards zero, so -12.9 gives -12 and not -13.
    EXPECT_EQ(AdsManager::WholeSeconds(12.9), 12);
    EXPECT_EQ(AdsManager::WholeSeconds(-12.9), -12);
    // Both infinities must give the lowest 32-bit value, whatever their sign.
    EXPECT_EQ(AdsManager::WholeSeconds(std::numeric_limits<double>::infinity()), INT32_MIN);
    EXPECT_EQ(AdsManager::WholeSeconds(-std::numeric_limits<double>::infinity()), INT32_MIN);
}

// Configuration --------------------------------------------------------------------------------------

struct ConfigCase {
    const char* name;
    const char* xml;
    // Session and platform go in before the text is read; the fields after them are the values
    // expected afterwards.
    int session;
    const char* platform;
    AdsManager::AdsMode mode;
    AdsManager::AdsDisplayMode display;
    float delay;
    bool enabled;
    int frequency;
    int start;
    const char* error;  // part of the problem; empty when none
};

class AdsConfig : public testing::TestWithParam<ConfigCase> {};

TEST_P(AdsConfig, LeavesThePolicy) {
    const ConfigCase& c = GetParam();
    // A new manager for each case, so settings the text does not touch are expected at their
    // defaults: game mode, end screen, no delay, enabled, frequency 4 and start 2.
    AdsManager ads;
    // Set before the call, because they decide which entries of the text apply.
    ads.currentSession = c.session;
    ads.platformFilter = c.platform;
    Log::Capture log;
    const std::string error = ads.SetAdsParameters(c.xml);
    EXPECT_EQ(ads.mode, c.mode);
    EXPECT_EQ(ads.displayMode, c.display);
    EXPECT_FLOAT_EQ(ads.delayBeforeDisplayingAd, c.delay);
    EXPECT_EQ(ads.isEnabled, c.enabled);
    EXPECT_EQ(ads.frequency, c.frequency);
    EXPECT_EQ(ads.startThreshold, c.start);
    // A problem is both returned and logged, in exactly one line, and a good text logs nothing.
    // The values above are checked in either case, since a failure can leave earlier settings
    // applied.
    if (*c.error) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(log.Lines().size(), 1u);
    } else {
        EXPECT_EQ(error, "");
        EXPECT_TRUE(log.Lines().empty());
    }
}

using M = AdsManager::AdsMode;
using D = AdsManager::AdsDisplayMode;
// The entry with the highest session not above the current one wins, and one without a session
// counts as session 0. Session 3 therefore gets frequency 3 and start 1, and session 7 gets 9 and
// 6.
constexpr const char* kSessions =
    "<ads><config><frequency session=\"0\">3</frequency><frequency session=\"5\">9</frequency>"
    "<start>1</start><start session=\"5\">6</start></config></ads>";
// A config without a platform applies to all, so both platforms take its display and delay. Only
// ios gets the time mode and the 60; only android is switched off. The unknown elements must not
// cause an error.
constexpr const char* kPlatforms =
    "<root><ads><config platform=\"ios\"><mode>time</mode><frequency>60</frequency></config>"
    "<config><display delay=\"1.5\">onRestart</display></config><other/>"
    "<config platform=\"android\"><enabled>false</enabled><useAppleAds>true</useAppleAds></config></ads></root>";

// The failing cases fix what survives a bad value. Mode, display and enabled take effect as they
// are read, so those before the error stay and those after it are not reached. Frequency and start
// are settled only at the end: a frequency of 7 read before a bad start still leaves 4. In the
// duplicate case, the start without a session clashes with the one for session 0. The last case
// accepts blanks, a plus sign, and a negative session, which lies below 0 and so applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsConfig,
    testing::Values(
        ConfigCase{"session 3 takes session 0", kSessions, 3, "android", M::GameBased, D::OnEndScreen, 0, true, 3, 1,
                   ""},
        ConfigCase{"session 7 takes session 5", kSessions, 7, "android", M::GameBased, D::OnEndScreen, 0, true, 9, 6,
                   ""},
        ConfigCase{"before every session key", "<ads><config><frequency session=\"2\">9</frequency></config></ads>", 1,
                   "android", M::GameBased, D::OnEndScreen, 0, true, 4, 2, ""},
        ConfigCase{"android skips ios", kPlatforms, 0, "android", M::GameBased, D::OnRestart, 1.5f, false, 4, 2, ""},
        ConfigCase{"ios skips android", kPlatforms, 0, "ios", M::TimeBased, D::OnRestart, 1.5f, true, 60, 2, ""},
        ConfigCase{"a later config overrides",
                   "<ads><config><mode>time</mode></config><config><mode>game</mode></config></ads>", 0, "android",
                   M::GameBased, D::OnEndScreen, 0, true, 4, 2, ""},
        ConfigCase{"enabled is exactly true", "<ads><config><enabled>True</enabled></config></ads>", 0, "android",
                   M::GameBased, D::OnEndScreen, 0, false, 4, 2, ""},
        ConfigCase{"not XML", "mode=time", 0, "android", M::GameBased, D::OnEndScreen, 0, true, 4, 2, "not XML"},
        ConfigCase{"half a document", "<ads><config><mode>time</mode>", 0, "android", M::GameBased, D::OnEndScreen, 0,
                   true, 4, 2, "not XML"},
        ConfigCase{"no ads element", "<adverts><config><mode>time</mode></config></adverts>", 0, "android",
                   M::GameBased, D::OnEndScreen, 0, true, 4, 2, "no ads element"},
        ConfigCase{"a number that does not parse keeps what came before it",
                   "<ads><config><frequency>7</frequency><mode>time</mode><start>soon</start><enabled>false</enabled></"
                   "config></ads>",
                   0, "android", M::TimeBased, D::OnEndScreen, 0, true, 4, 2, "start 'soon'"},
        ConfigCase{"a number beyond 32 bits", "<ads><config><frequency>4294967296</frequency></config></ads>", 0,
                   "android", M::GameBased, D::OnEndScreen, 0, true, 4, 2, "frequency '4294967296'"},
        ConfigCase{"a session that does not parse", "<ads><config><start session=\"x\">1</start></config></ads>", 0,
                   "android", M::GameBased, D::OnEndScreen, 0, true, 4, 2, "session 'x'"},
        ConfigCase{"a delay that does not parse",
                   "<ads><config><display delay=\"later\">onRestart</display></config></ads>", 0, "android",
                   M::GameBased, D::OnRestart, 0, true, 4, 2, "delay 'later'"},
        ConfigCase{"an endless delay", "<ads><config><display delay=\"inf\">onRestart</display></config></ads>", 0,
                   "android", M::GameBased, D::OnRestart, 0, true, 4, 2, "delay 'inf'"},
        ConfigCase{
            "two entries for one session",
            "<ads><config><start>3</start><display>onRestart</display></config><config><start session=\"0\">5</start>"
            "<mode>time</mode></config></ads>",
            0, "android", M::GameBased, D::OnRestart, 0, true, 4, 2, "two start entries for session 0"},
        ConfigCase{"numbers with blanks and signs",
                   "<ads><config><frequency>\n +6 </frequency><start session=\"-1\">-2</start></config></ads>", 0,
                   "android", M::GameBased, D::OnEndScreen, 0, true, 6, -2, ""}));

// Start-up and the download --------------------------------------------------------------------------

class AdsDownload : public testing::Test {
protected:
    // The server is shared by the tests of a suite and runs on its own thread, so the game's
    // requests travel over a real connection.
    static void SetUpTestSuite() {
        server = new httplib::Server;
        server->Get("/ads.xml", [](const httplib::Request& request, httplib::Response& response) {
            // Keeps the query's time value, so the test can compare it with the scheduler's clock.
            lastT = request.get_param_value("t");
            response.set_content("<ads><config><mode>time</mode><frequency>45</frequency></config></ads>", "text/xml");
        });
        server->Get("/garbage", [](const httplib::Request&, httplib::Response& response) {
            // The explicit length of 10 keeps the two zero bytes at the end, which a plain C
            // string would lose.
            response.set_content(std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png");
        });
        server->Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            // The body would be a valid configuration, so the test fails if the status is ignored
            // and the text applied.
            response.status = 404;
            response.set_content("<ads><config><mode>time</mode></config></ads>", "text/xml");
        });
        server->Get("/silent", [](const httplib::Request&, httplib::Response& response) {
            // Answers only once the test is over.
            for (int i = 0; i < 200 && !stop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("<ads/>", "text/xml");
        });
        // Binding comes before the thread starts, so the port is known and Url can be used as soon
        // as this set-up returns.
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([] { server->listen_after_bind(); });
    }
    static void TearDownTestSuite() {
        // The order matters: the flag lets a waiting handler leave its loop, stopping the server
        // makes the listening thread return, and only after the join may the server that thread
        // uses be deleted.
        stop = true;
        Http::Shutdown();
        server->stop();
        thread.join();
        delete server;
    }
    std::string Url(const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

    /// Frames until the request is answered (bounded), as the game would run them.
    void RunUntilApplied(ServicesGame& game, const std::function<bool()>& applied) {
        // Ends after at most 3000 frames, and the short sleep gives the other threads time to
        // answer. Running out is no failure here; the expectations after the call report it.
        for (int i = 0; i < 3000 && !applied(); ++i) {
            game.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static inline httplib::Server* server = nullptr;
    static inline std::thread thread;
    static inline int port = 0;
    static inline std::string lastT;
    // Atomic because the test thread sets it while a server thread reads it.
    static inline std::atomic<bool> stop{false};
};

TEST_F(AdsDownload, CountsSessionsAndAppliesTheAnswer) {
    ServicesGame game;
    FakeAdNetwork::Calls calls;
    Services::Install(std::make_unique<FakeAdNetwork>(calls));
    // The stored number is the one this run uses; the scheduler then saves the next, so 4 is
    // current and 5 is on file.
    game.runtime->preferences().SetInt("sessionNumber", 4);
    game.runtime->settings().Set("ads.configURL", Url("/ads.xml"));
    AdsManager& ads = AdsManager::Create(game.scene());
    EXPECT_EQ(ads.currentSession, 4);
    // Reads the file through a second object, which proves that the new number was written out and
    // not just changed in memory.
    Preferences saved(game.runtime->preferences().File());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetInt("sessionNumber"), 5);
    EXPECT_EQ(calls.init, 1);  // the ad network is started with the scheduler
    EXPECT_EQ(calls.appKey, game.runtime->settings().GetString("ads.appKey"));

    // Waits on a value that only the download can bring, since the default frequency is 4.
    RunUntilApplied(game, [&] { return ads.frequency == 45; });
    EXPECT_EQ(ads.mode, AdsManager::AdsMode::TimeBased);
    EXPECT_EQ(ads.frequency, 45);
    ASSERT_FALSE(lastT.empty());
    // The request carries the scheduler's own time. A minute of tolerance allows for a slow run.
    EXPECT_NEAR(std::stod(lastT), AdsManager::EpochNow(), 60);
}

struct BadServer {
    // A path starting with a slash is taken from the test server; other text is used as the whole
    // address.
    const char* path;
    const char* logged;
};

class AdsBadServer : public AdsDownload, public testing::WithParamInterface<BadServer> {};

TEST_P(AdsBadServer, KeepsTheDefaultsAndTheFramesGoingOn) {
    // Stands outside the block so that it is still capturing while the game is torn down.
    Log::Capture log;
    {
        ServicesGame game;
        FakeAdNetwork::Calls calls;
        Services::Install(std::make_unique<FakeAdNetwork>(calls));
        game.runtime->settings().Set("ads.configURL",
                                     std::string(GetParam().path)[0] == '/' ? Url(GetParam().path) : GetParam().path);
        AdsManager& ads = AdsManager::Create(game.scene());
        // Looks for part of a line, so text around the expected message does not matter.
        auto logged = [&] {
            for (const auto& l : log.Lines())
                if (l.find(GetParam().logged) != std::string::npos) return true;
            return false;
        };
        RunUntilApplied(game, logged);
        // Neither a refused body nor a failed request may change the policy, so these are the
        // untouched defaults.
        EXPECT_EQ(ads.mode, AdsManager::AdsMode::GameBased);
        EXPECT_EQ(ads.frequency, 4);
        EXPECT_EQ(ads.startThreshold, 2);
        if (*GetParam().logged) EXPECT_TRUE(logged());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, AdsBadServer,
                         testing::Values(BadServer{"/garbage", "ads: configuration: not XML"},
                                         BadServer{"/missing", "ads: no configuration downloaded"},
                                         BadServer{"http://127.0.0.1:1/ads.xml", "ads: no configuration downloaded"},
                                         // Never answers while the game runs: nothing waits for it.
                                         BadServer{"/silent", ""}));

// The operator's command -----------------------------------------------------------------------------

struct PolicyRun {
    // The command's exit status: 0 for a good file, 1 for a file that is missing or wrong, 2 for a
    // bad command line.
    int status;
    std::string out;
};

// Runs the built program as a separate process, so the tests see what an operator would see. The
// arguments are appended as they stand, without quoting.
PolicyRun RunPolicy(const std::string& args) {
    auto r = test::RunCommand(std::string(SOARLOOP_BINARY) + " ads-policy " + args);
    return {r.status, r.output};
}

class AdsPolicyCommand : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        const auto file = dir.path() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the command opens it. Binary mode keeps the text unchanged.
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    TempDir dir;
};

TEST_F(AdsPolicyCommand, PrintsWhatAGoodFileLeaves) {
    const std::string file = Write("ads.xml", kSessions);
    // Session 7 picks the entries for session 5. The newline in the expected text makes sure that
    // 9 is the whole number.
    PolicyRun text = RunPolicy(file + " --session 7");
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_NE(text.out.find("frequency  9\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("start      6\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("error"), std::string::npos) << text.out;

    const std::string platforms = Write("platforms.xml", kPlatforms);
    PolicyRun json = RunPolicy(platforms + " --platform ios --json");
    // An assertion, because parsing the output of a failed run could throw instead of reporting
    // it.
    ASSERT_EQ(json.status, 0) << json.out;
    const auto doc = nlohmann::json::parse(json.out);
    // Compares the whole object, so a missing or additional field fails too. On success the error
    // is null, not left out.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"mode": "TimeBased", "display": "OnRestart", "delay": 1.5, "enabled": true,
                                            "frequency": 60, "start": 2, "error": null})"));
    // Any platform but ios reads the android entries.
    EXPECT_EQ(nlohmann::json::parse(RunPolicy(platforms + " --platform web --json").out)["enabled"], false);
}

TEST_F(AdsPolicyCommand, ReportsABadFile) {
    const std::string file =
        Write("bad.xml", "<ads><config><mode>time</mode><frequency>often</frequency></config></ads>");
    PolicyRun json = RunPolicy(file + " --json");
    // A bad value fails the command, yet the policy is still printed: the mode read before the
    // error is kept, and the frequency stays at its default.
    EXPECT_EQ(json.status, 1);
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["mode"], "TimeBased");
    EXPECT_EQ(doc["frequency"], 4);
    // Must hold before the next line, where get<std::string>() throws on any other type.
    ASSERT_TRUE(doc["error"].is_string());
    EXPECT_NE(doc["error"].get<std::string>().find("frequency 'often'"), std::string::npos);

    // Without --json the problem appears on a line of its own in the text output.
    PolicyRun text = RunPolicy(Write("not.xml", "{}"));
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("error      not XML"), std::string::npos) << text.out;
}

struct BadLine {
    const char* args;
    int status;
};

class AdsPolicyBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(AdsPolicyBadLine, SaysWhatIsWrong) {
    PolicyRun r = RunPolicy(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    // The message has to name the command, whichever way the call went wrong.
    EXPECT_NE(r.out.find("ads-policy"), std::string::npos) << r.out;
}

// The cases are no file, a file that does not exist, an option without its value, a value that is
// no number, an unknown option, and a second file. No test writes a.xml, so expecting 2 and not 1
// also fixes that arguments are checked before the file is read.
INSTANTIATE_TEST_SUITE_P(Lines, AdsPolicyBadLine,
                         testing::Values(BadLine{"", 2}, BadLine{"/nonexistent/ads.xml", 1},
                                         BadLine{"a.xml --session", 2}, BadLine{"a.xml --session two", 2},
                                         BadLine{"a.xml --colour", 2}, BadLine{"a.xml b.xml", 2}));

}  // namespace
}  // namespace soar::test
