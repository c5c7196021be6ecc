// The services facade, the ad network's events, the games-service adapter and the local stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "core/GameController.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "services/LocalServices.h"
#include "services/ServicesOverlay.h"

namespace soar::test {
namespace {

// Drives the services through the static GameServices, IronSourceImplementation and
// GameCenterSingleton calls and judges them by flags, log lines, overlay panels and saved files.
// Each test starts with a ServicesGame, which resets the services; a test that needs a fake
// installs it next, and only then starts the ads or signs in. The fakes leave a reference or a
// listener behind, so the test can raise ad events or read what was sent after ownership has moved
// to Services. Tests without a fake run the local ad network and games service, whose panels open
// and close as frames are run. Input scripts therefore have to be followed by enough frames to
// play them out.
bool Logged(const Log::Capture& log, const std::string& line) {
    return std::count(log.Lines().begin(), log.Lines().end(), line) > 0;
}

// Compares whole lines, not parts of them, so a wording that merely contains the text is not
// counted. Tests use it where a second identical line would be as wrong as a missing one.
long Count(const Log::Capture& log, const std::string& line) {
    return std::count(log.Lines().begin(), log.Lines().end(), line);
}

// Rewarded videos and interstitials, event by event ------------------------------------------------

struct EventCase {
    const char* name;
    std::vector<AdEvent> events;
    std::vector<std::string> lines;  // in this order, each once
    std::vector<std::string> absent;
    // The last two fields are the expected static flags once the whole event list has been played.
    // A video that is still open keeps the first one true.
    bool rewardedDisplayedAfter;
    bool rewardPendingAfter = false;
};

class AdEvents : public testing::TestWithParam<EventCase> {};

// Plays one case through the listener that the fake network received at Init, so the events take
// the same path as those of a real network.
TEST_P(AdEvents, EndAsTheVideoEnded) {
    const EventCase& c = GetParam();
    ServicesGame game;
    FakeAdNetwork::Calls calls;
    Services::Install(std::make_unique<FakeAdNetwork>(calls));
    IronSourceImplementation::Init("5e1f0c9a3");
    // Every event below goes through this listener, so without one the test has to stop here.
    ASSERT_TRUE(calls.listener);
    GameServices::ShowRewardedAd();
    EXPECT_TRUE(GameServices::RewardedAdIsDisplayed);
    EXPECT_EQ(calls.showRewarded, 1);

    // Capturing starts after the show call, so the counts cover only what the events themselves
    // log.
    Log::Capture log;
    for (AdEvent e : c.events) calls.listener(e);
    // The search for each expected line starts where the previous one was found. With
    // "RewardedVideoOnAdClosedEvent: false" found first, "Video not watched" must come after it. A
    // line logged too early still passes the count but fails the search. When a line is not found,
    // the position stays put, so one failure does not spoil the checks that follow.
    auto at = log.Lines().begin();
    for (const auto& line : c.lines) {
        EXPECT_EQ(Count(log, line), 1) << line;
        auto found = std::find(at, log.Lines().end(), line);
        EXPECT_NE(found, log.Lines().end()) << line << " out of order";
        if (found != log.Lines().end()) at = found;
    }
    for (const auto& line : c.absent) EXPECT_FALSE(Logged(log, line)) << line;
    EXPECT_EQ(GameServices::RewardedAdIsDisplayed, c.rewardedDisplayedAfter);
    EXPECT_EQ(VideoAdReward::RewardWillBeGiven, c.rewardPendingAfter);
}

// The verdict falls when the video closes or fails to show, not when the reward event arrives. The
// last case stops between the two: neither verdict is logged, the video still counts as displayed
// and the reward is pending.
INSTANTIATE_TEST_SUITE_P(Rewarded, AdEvents,
                         testing::Values(EventCase{"closed without the reward",
                                                   {AdEvent::RewardedOpened, AdEvent::RewardedClosed},
                                                   {"RewardedVideoOnAdClosedEvent: false", "Video not watched"},
                                                   {"Video watched"},
                                                   false},
                                         EventCase{"rewarded, then closed",
                                                   {AdEvent::RewardedOpened, AdEvent::RewardedRewarded,
                                                    AdEvent::RewardedClosed},
                                                   {"RewardedVideoOnAdClosedEvent: true", "Video watched"},
                                                   {"Video not watched"},
                                                   false},
                                         EventCase{"failed to show",
                                                   {AdEvent::RewardedShowFailed},
                                                   {"RewardedVideoOnAdShowFailedEvent", "Video not watched"},
                                                   {"Video watched"},
                                                   false},
                                         EventCase{"rewarded but still open",
                                                   {AdEvent::RewardedOpened, AdEvent::RewardedRewarded},
                                                   {},
                                                   {"Video watched", "Video not watched"},
                                                   true,
                                                   true}));

TEST(AdEventsOnce, ARewardCountsForOneVideoOnly) {
    ServicesGame game;
    FakeAdNetwork::Calls calls;
    Services::Install(std::make_unique<FakeAdNetwork>(calls));
    IronSourceImplementation::Init("5e1f0c9a3");
    Log::Capture log;
    GameServices::ShowRewardedAd();
    calls.listener(AdEvent::RewardedRewarded);
    calls.listener(AdEvent::RewardedClosed);
    // A reward left over from an earlier video must not pay for the next one.
    VideoAdReward::RewardWillBeGiven = true;
    // No reward event follows this show, so the second verdict depends on the show call clearing
    // the flag set just above.
    GameServices::ShowRewardedAd();
    calls.listener(AdEvent::RewardedClosed);
    // One verdict per video: the first was rewarded and the second was not. If the stale flag
    // survived, the counts would be 2 and 0 instead of 1 and 1.
    EXPECT_EQ(Count(log, "Video watched"), 1);
    EXPECT_EQ(Count(log, "Video not watched"), 1);
}

TEST(AdNetworkStart, InitOnceThenValidatesAndLoads) {
    ServicesGame game;
    FakeAdNetwork::Calls calls;
    Services::Install(std::make_unique<FakeAdNetwork>(calls));
    IronSourceImplementation::Init("5e1f0c9a3");
    // The different key makes a repeated start visible: were this call passed on, init would be 2
    // and the stored key would change.
    IronSourceImplementation::Init("000000000");
    EXPECT_EQ(calls.init, 1);
    EXPECT_EQ(calls.appKey, "5e1f0c9a3");
    // The fake does not finish starting by itself, so the test raises the event. The integration
    // check and the first interstitial load hang on it.
    calls.listener(AdEvent::InitCompleted);
    EXPECT_EQ(calls.validate, 1);
    EXPECT_EQ(calls.load, 1);
}

TEST(AdNetworkStart, InterstitialShowFailureClearsTheFlag) {
    ServicesGame game;
    FakeAdNetwork::Calls calls;
    Services::Install(std::make_unique<FakeAdNetwork>(calls));
    IronSourceImplementation::Init("5e1f0c9a3");
    Log::Capture log;
    GameServices::ShowAd();
    // The flag goes up with the show call, before any event from the network. The failure event
    // therefore has to take it down again, as no close event follows.
    EXPECT_TRUE(GameServices::InterstitialAdIsDisplayed);
    calls.listener(AdEvent::InterstitialShowFailed);
    EXPECT_FALSE(GameServices::InterstitialAdIsDisplayed);
    EXPECT_TRUE(Logged(log, "InterstitialOnAdShowFailedEvent"));
}

// The local ad network, seen and heard -----------------------------------------------------------

class LocalAds : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<ServicesGame>([](Scene& s) { GameController::Create(s); });
        // No fake is installed here, so this starts the local network, using the key from the
        // shipped settings. The two frames after it give the network time to finish starting and
        // load its first interstitial.
        IronSourceImplementation::Init(game->runtime->settings().GetString("ads.appKey"));
        game->Frames(2);
    }
    // Fetches the overlay on each call, so the tests see its present panel and hold no pointer to
    // it.
    ServicesOverlay::Panel Panel() { return ServicesOverlay::Get()->panel(); }
    std::unique_ptr<ServicesGame> game;
};

TEST_F(LocalAds, TheHouseInterstitialSilencesTheMusicAndClosesByItself) {
    GameController& gc = *GameController::instance;
    // Half a second lets the music reach its full volume of 0.3, the level it must return to after
    // the ad.
    game->Frames(30);
    ASSERT_FLOAT_EQ(gc.music->volume, 0.3f);
    ASSERT_TRUE(GameServices::IsAdLoaded());  // loaded when the network finished starting
    GameServices::ShowAd();
    game->Frames(1);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::Interstitial);
    // Showing uses up the loaded interstitial; another has to be loaded before the next show.
    EXPECT_FALSE(GameServices::IsAdLoaded());
    // Game time stands still during the ad, yet the ad must still run out, so its countdown cannot
    // depend on scaled time.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    const float seconds = game->runtime->settings().GetFloat("ads.local.interstitialSeconds");
    const int frames = static_cast<int>(seconds * 60);
    // One frame has already run since the show call. With a setting of 2 seconds, frames is 120:
    // the loop makes 118 more, ending at frame 119 with the ad still up. The four frames after it
    // reach 123, past the end, which leaves room for rounding at the boundary.
    for (int i = 0; i < frames - 2; ++i) {
        game->Frames(1);
        ASSERT_TRUE(GameServices::InterstitialAdIsDisplayed) << "frame " << i;
        ASSERT_FLOAT_EQ(gc.music->volume, 0) << "frame " << i;
    }
    game->Frames(4);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::None);
    EXPECT_FALSE(GameServices::InterstitialAdIsDisplayed);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    // The music fades back in rather than jumping: ten frames later it must lie strictly between
    // silence and 0.3, and twenty more complete the fade.
    game->Frames(10);
    EXPECT_GT(gc.music->volume, 0);
    EXPECT_LT(gc.music->volume, 0.3f);
    game->Frames(20);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.3f);
}

TEST_F(LocalAds, ATapClosesTheInterstitial) {
    GameServices::ShowAd();
    game->Frames(2);
    // The +N frames count from the moment Script is called. At frame 100 these lines become frames
    // 101 and 102, so the four frames below cover the press, the release and the closing.
    game->Script("+1 mouse down 50% 50%\n+2 mouse up\n");
    game->Frames(4);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::None);
    EXPECT_FALSE(GameServices::InterstitialAdIsDisplayed);
}

TEST_F(LocalAds, SwitchedOffTheInterstitialFailsAndTheMusicComesBack) {
    game->runtime->settings().Set("ads.local.interstitial", "false");
    // SetUp has already loaded an interstitial under the old setting. Loading again makes the
    // network apply the new one, after which no ad is ready.
    GameServices::LoadAd();
    game->Frames(1);
    EXPECT_FALSE(GameServices::IsAdLoaded());
    Log::Capture log;
    GameServices::ShowAd();
    // The failure arrives through the network's event while frames run, and that event clears the
    // displayed flag.
    game->Frames(2);
    EXPECT_TRUE(Logged(log, "InterstitialOnAdShowFailedEvent"));
    EXPECT_FALSE(GameServices::InterstitialAdIsDisplayed);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::None);
}

TEST_F(LocalAds, AVideoWatchedToItsEndIsRewarded) {
    Log::Capture log;
    GameServices::ShowRewardedAd();
    game->Frames(1);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::RewardedVideo);
    // Runs the video's full length plus four frames. A setting of 5 seconds gives 304 frames on
    // top of the one above, enough for the video to end and its events to be handled.
    game->Frames(static_cast<int>(game->runtime->settings().GetFloat("ads.local.videoSeconds") * 60) + 4);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::None);
    EXPECT_FALSE(GameServices::RewardedAdIsDisplayed);
    EXPECT_EQ(Count(log, "Video watched"), 1);
    EXPECT_FALSE(Logged(log, "Video not watched"));
}

TEST_F(LocalAds, AVideoSkippedIsNotRewarded) {
    Log::Capture log;
    GameServices::ShowRewardedAd();
    // Half a second into the video, Back is pressed. This counts as a skip as long as
    // ads.local.videoSeconds is clearly longer than that.
    game->Frames(30);
    game->Script("+1 key tap Back\n");
    game->Frames(4);
    EXPECT_EQ(Panel(), ServicesOverlay::Panel::None);
    EXPECT_FALSE(GameServices::RewardedAdIsDisplayed);
    EXPECT_EQ(Count(log, "Video not watched"), 1);
    EXPECT_FALSE(Logged(log, "Video watched"));
}

TEST_F(LocalAds, NoVideoWhenSwitchedOff) {
    game->runtime->settings().Set("ads.local.rewarded", "false");
    Log::Capture log;
    GameServices::ShowRewardedAd();
    game->Frames(2);
    // A refused video still has to report its failure: the show call raised the displayed flag,
    // and this event lowers it.
    EXPECT_TRUE(Logged(log, "RewardedVideoOnAdShowFailedEvent"));
    EXPECT_FALSE(GameServices::RewardedAdIsDisplayed);
}

// The games service ------------------------------------------------------------------------------

class CountingGames : public GamesService {
public:
    // Handed out by LoadAchievements as what the service already knows: an identifier and whether
    // it is complete.
    std::vector<AchievementState> stored;
    // Identifiers in the order they were sent. Refused reports are recorded too, so repeated
    // attempts can be counted.
    std::vector<std::string> progressSent;
    bool signedIn = false;
    // The result each progress report gets: true when the service takes it, false when it refuses.
    bool answer = true;
    bool IsSignedIn() const override { return signedIn; }
    // Answers before returning, so a test can rely on being signed in right after Initialize
    // without running frames.
    void SignIn(Done done) override {
        signedIn = true;
        done(true);
    }
    std::vector<AchievementState> LoadAchievements() override { return stored; }
    void ReportProgress(const std::string& id, double, Done done) override {
        progressSent.push_back(id);
        done(answer);
    }
    void ReportScore(const std::string&, long, Done done) override { done(true); }
    void ShowLeaderboard() override {}
    void ShowAchievements() override {}
};

TEST(GamesAdapter, AnAchievementAlreadyCompleteIsNotSentAgain) {
    ServicesGame game;
    auto owned = std::make_unique<CountingGames>();
    // Taken before the pointer is moved into Services. Moving the pointer leaves the object in
    // place, so the reference holds for as long as that service stays installed.
    CountingGames& games = *owned;
    // Filled in before Initialize, so the list is there whenever the adapter loads it. The first
    // entry is complete and must block a report; the second is known but incomplete and must let
    // one through.
    games.stored = {{"local.i_dove_it_20", true}, {"local.i_dove_it_100", false}};
    Services::Install(std::move(owned));
    GameCenterSingleton::Initialize();
    ASSERT_TRUE(GameCenterSingleton::Instance().IsUserAuthenticated());

    GameServices::ReportAchievement("achievement_i_dove_it_20");
    EXPECT_TRUE(games.progressSent.empty());
    GameServices::ReportAchievement("achievement_i_dove_it_100");
    // The service took the first report, so this repeat must be held back, although the stored
    // list still says incomplete.
    GameServices::ReportAchievement("achievement_i_dove_it_100");
    EXPECT_EQ(games.progressSent, std::vector<std::string>{"local.i_dove_it_100"});
}

// The in-a-row reports come again every run; one the service took is not sent again in this launch, one it
// refused is.
class RepeatedReports : public testing::TestWithParam<bool> {};

TEST_P(RepeatedReports, AreSentUntilTheServiceTakesOne) {
    const bool serviceTakesIt = GetParam();
    ServicesGame game;
    auto owned = std::make_unique<CountingGames>();
    CountingGames& games = *owned;
    games.answer = serviceTakesIt;
    Services::Install(std::move(owned));
    GameCenterSingleton::Initialize();

    for (int run = 0; run < 3; ++run) GameServices::ReportAchievement("achievement_getting_your_doves_in_a_row_10");
    // Three runs report the same key. Once taken, the first report is the last one sent; while
    // refused, each run tries again, giving three.
    EXPECT_EQ(games.progressSent.size(), serviceTakesIt ? 1u : 3u);
    // This list holds the game's keys, not the service's identifiers. It names the key once,
    // whether the reports were taken or refused and however often they were repeated.
    EXPECT_EQ(GameServices::ReportedAchievements(),
              std::vector<std::string>{"achievement_getting_your_doves_in_a_row_10"});

    // A new launch knows nothing of this one's reports.
    Services::Reset();
    // The first fake goes with the reset, so its reference must not be used from here on. The new
    // one must receive the report again, even when the earlier service had taken it.
    auto next = std::make_unique<CountingGames>();
    CountingGames& nextGames = *next;
    Services::Install(std::move(next));
    GameCenterSingleton::Initialize();
    GameServices::ReportAchievement("achievement_getting_your_doves_in_a_row_10");
    // The identifier is not the key with a new prefix: the key says
    // getting_your_doves_in_a_row_10, the identifier doves_in_a_row_10. It has to come from the
    // settings.
    EXPECT_EQ(nextGames.progressSent, std::vector<std::string>{"local.doves_in_a_row_10"});
}

INSTANTIATE_TEST_SUITE_P(Answers, RepeatedReports, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "Taken" : "Refused";
});

TEST(GamesAdapter, ReportsWhileSignedOutAreDropped) {
    ServicesGame game;
    auto owned = std::make_unique<CountingGames>();
    CountingGames& games = *owned;
    Services::Install(std::move(owned));
    // Initialize is not called, so signedIn keeps its initial false and the report must not reach
    // the service.
    GameServices::ReportAchievement("achievement_crash_test");
    EXPECT_TRUE(games.progressSent.empty());
}

struct PlatformCase {
    const char* platform;
    const char* key;
    const char* identifier;  // empty: nothing is reported
};

class PlatformIdentifiers : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformIdentifiers, ComeFromTheSettingsColumnOfThePlatform) {
    ServicesGame game;
    // Set after the settings were loaded, so the platform has to be looked up when the identifier
    // is asked for.
    game.runtime->settings().Set("platform", GetParam().platform);
    EXPECT_EQ(GameServices::IdentifierFor(GetParam().key), GetParam().identifier);
}

// Achievements differ by platform and have no identifier on the web. The leaderboard gives the
// same identifier on ios and web, so a platform without achievements can still have scores.
INSTANTIATE_TEST_SUITE_P(
    Columns, PlatformIdentifiers,
    testing::Values(PlatformCase{"android", "achievement_crash_test", "local.crash_test"},
                    PlatformCase{"ios", "achievement_crash_test", "com.quenlix.crash100"},
                    PlatformCase{"ios", "achievement_getting_your_doves_in_a_row_50", "com.quenlix.50dovesinarow"},
                    PlatformCase{"web", "achievement_crash_test", ""},
                    PlatformCase{"ios", "leaderboard_soarloop_leaderboard", "local.soarloop_leaderboard"},
                    PlatformCase{"web", "leaderboard_soarloop_leaderboard", "local.soarloop_leaderboard"}));

TEST(LocalGames, AchievementsAreSavedAndAnnouncedOnce) {
    ServicesGame game;
    GameCenterSingleton::Initialize();
    GameServices::ReportAchievement("achievement_unlock_the_aviary");
    ServicesOverlay* overlay = ServicesOverlay::Get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->notice(), "Achievement: Unlock the aviary");
    // Runs the notice's full time plus two frames. A noticeSeconds of 3 would give 182 frames.
    game.Frames(static_cast<int>(ServicesOverlay::noticeSeconds * 60) + 2);
    EXPECT_EQ(overlay->notice(), "");

    // The next launch knows it is complete and neither sends nor announces it again.
    const auto file = game.runtime->preferences().File().parent_path() / "games.json";
    // Reads the file on disk through a separate Preferences object, so the value must really have
    // been saved and not just kept in memory.
    Preferences saved(file);
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetInt("achievement.local.unlock_the_aviary"), 100);
    Services::Reset();
    GameCenterSingleton::Initialize();
    GameServices::ReportAchievement("achievement_unlock_the_aviary");
    // The earlier notice had already run out, so an empty text here means that the second report
    // announced nothing.
    EXPECT_EQ(ServicesOverlay::Get()->notice(), "");
}

TEST(LocalGames, TheLeaderboardKeepsTheBestTenBestFirst) {
    ServicesGame game;
    // Twelve scores for ten places: 1 and 0 are the lowest and drop out, while both 7s stay
    // because equal scores are not merged.
    for (long score : {5, 12, 0, 40, 7, 7, 3, 19, 1, 2, 30, 8})
        GameServices::SubmitScore("leaderboard_soarloop_leaderboard", score);
    LocalGamesService fresh;  // reads the saved file
    EXPECT_EQ(fresh.Scores("local.soarloop_leaderboard"), (std::vector<int>{40, 30, 19, 12, 8, 7, 7, 5, 3, 2}));
}

// Overlays ----------------------------------------------------------------------------------------

enum class Opened { Leaderboard, Achievements };
struct CloseCase {
    Opened opened;
    const char* input;
};

class OverlayCloses : public testing::TestWithParam<CloseCase> {};

TEST_P(OverlayCloses, OnBackClickOrTouch) {
    ServicesGame game;
    // Completes one achievement and submits one score, so either list has a known entry to check.
    GameServices::ReportAchievement("achievement_crash_test");
    GameServices::SubmitScore("leaderboard_soarloop_leaderboard", 17);
    if (GetParam().opened == Opened::Leaderboard) GameServices::ShowLeaderboard("");
    else GameServices::ShowAchievements();
    ServicesOverlay& overlay = *ServicesOverlay::Get();
    ASSERT_EQ(overlay.panel(), ServicesOverlay::Panel::List);
    if (GetParam().opened == Opened::Leaderboard) {
        EXPECT_EQ(overlay.panelTitle(), "Leaderboard");
        ASSERT_FALSE(overlay.panelRows().empty());
        EXPECT_EQ(overlay.panelRows()[0].text, "1.  17 doves");
    } else {
        EXPECT_EQ(overlay.panelTitle(), "Achievements");
        // Each known achievement gets a row, complete or not. Only the one reported above may
        // carry the trophy; the others must show the lock.
        ASSERT_EQ(overlay.panelRows().size(), LocalGamesService::Titles().size());
        for (const auto& row : overlay.panelRows())
            EXPECT_EQ(row.icon, row.text == "Crash test: 100 crashes" ? ServicesOverlay::Icon::Trophy
                                                                      : ServicesOverlay::Icon::Locked)
                << row.text;
    }
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    // The list must stay open without input, so that the closing checked below is due to the
    // script and not to time.
    game.Frames(10);
    EXPECT_EQ(overlay.panel(), ServicesOverlay::Panel::List);
    game.Script(GetParam().input);
    game.Frames(4);
    EXPECT_EQ(overlay.panel(), ServicesOverlay::Panel::None);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// The points differ on purpose: a press anywhere closes a list, unlike the exit question, where
// only the buttons answer.
INSTANTIATE_TEST_SUITE_P(Ways, OverlayCloses,
                         testing::Values(CloseCase{Opened::Leaderboard, "+1 key tap Back\n"},
                                         CloseCase{Opened::Leaderboard, "+1 mouse down 10% 10%\n+2 mouse up\n"},
                                         CloseCase{Opened::Leaderboard, "+1 touch down 1 80% 80%\n+2 touch up 1\n"},
                                         CloseCase{Opened::Achievements, "+1 key tap Back\n"},
                                         CloseCase{Opened::Achievements, "+1 mouse down 50% 50%\n+2 mouse up\n"},
                                         CloseCase{Opened::Achievements, "+1 touch down 1 20% 70%\n+2 touch up 1\n"}));

TEST(OverlayOpen, OnePanelAtATime) {
    ServicesGame game;
    GameServices::ShowAchievements();
    GameServices::ShowExitConfirm();
    // The second request is dropped, neither replacing the open panel nor stacking on it.
    EXPECT_EQ(ServicesOverlay::Get()->panelTitle(), "Achievements");
}

struct ExitCase {
    // YES and NO stand for the button positions, which depend on the view size and are filled in
    // when the test runs.
    const char* input;
    bool quits;
};

class ExitConfirm : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitConfirm, QuitsOnYesOnly) {
    ServicesGame game;
    GameServices::ShowExitConfirm();
    ASSERT_EQ(ServicesOverlay::Get()->panel(), ServicesOverlay::Panel::ExitConfirm);
    game.Frames(2);
    // The buttons sit 45 view pixels either side of the centre, 16 below it.
    const float w = static_cast<float>(game.runtime->viewWidth());
    const float h = static_cast<float>(game.runtime->viewHeight());
    // Turns an offset from the centre in view pixels into the percentages that scripts use. In a
    // view of 360 by 640, YES at -45 gives 50 - 12.5 = 37.5% across, and 16 down gives 50 + 2.5 =
    // 52.5%.
    auto at = [&](float dx) {
        char where[64];
        std::snprintf(where, sizeof where, "%.3f%% %.3f%%", 50 + dx / w * 100, 50 + 16 / h * 100);
        return std::string(where);
    };
    std::string input = GetParam().input;
    // Replaces the first occurrence of each mark, which is enough because a case names at most one
    // button. Cases that use keys contain no mark and pass through unchanged.
    for (const char* mark : {"YES", "NO"}) {
        auto p = input.find(mark);
        if (p != std::string::npos) input.replace(p, std::strlen(mark), at(mark[0] == 'Y' ? -45 : 45));
    }
    game.Script(input);
    // Eight frames cover the longest script, whose last key comes at +5, and leave time for the
    // answer to take effect.
    game.Frames(8);
    EXPECT_EQ(game.runtime->quitting(), GetParam().quits);
    if (!GetParam().quits) EXPECT_EQ(ServicesOverlay::Get()->panel(), ServicesOverlay::Panel::None);
}

// Yes is selected at the start, so Enter alone quits. Right moves to No, while Down followed by Up
// ends on Yes again. Back counts as No.
INSTANTIATE_TEST_SUITE_P(Answers, ExitConfirm,
                         testing::Values(ExitCase{"+1 mouse down YES\n+2 mouse up\n", true},
                                         ExitCase{"+1 touch down 1 YES\n+2 touch up 1\n", true},
                                         ExitCase{"+1 key tap Enter\n", true},
                                         ExitCase{"+1 mouse down NO\n+2 mouse up\n", false},
                                         ExitCase{"+1 key tap Back\n", false},
                                         ExitCase{"+1 key tap Right\n+3 key tap Enter\n", false},
                                         ExitCase{"+1 key tap Down\n+3 key tap Up\n+5 key tap Enter\n", true}));

TEST(ExitConfirmElsewhere, AClickBesideTheButtonsAnswersNothing) {
    ServicesGame game;
    GameServices::ShowExitConfirm();
    game.Frames(2);
    // Well above the two buttons, so the press hits neither, and the question must stay open with
    // the game still running.
    game.Script("+1 mouse down 50% 20%\n+2 mouse up\n");
    game.Frames(4);
    EXPECT_FALSE(game.runtime->quitting());
    EXPECT_EQ(ServicesOverlay::Get()->panel(), ServicesOverlay::Panel::ExitConfirm);
}

// Sharing and addresses ----------------------------------------------------------------------------

TEST(Share, CopiesTheMessageAndSaysSo) {
    ServicesGame game;
    // The escaped bytes are the UTF-8 form of an ellipsis. They check that text beyond ASCII
    // reaches the clipboard unchanged.
    const std::string message = "I got 12 doves on Soarloop\xE2\x80\xA6 good score! Really!";
    GameServices::SocialShareWithScreenshot("twitter", message);
    EXPECT_EQ(System::GetClipboardText(), message);
    EXPECT_EQ(ServicesOverlay::Get()->notice(), "Copied to the clipboard");
}

TEST(Addresses, AHeadlessRunLogsTheMakersPage) {
    ServicesGame game;
    Log::Capture log;
    GameServices::OpenMoreQuenlix();
    // The log line stands in for a browser, which lets the test compare the address with the one
    // in the settings.
    EXPECT_TRUE(Logged(log, "open: " + game.runtime->settings().GetString("services.moreGamesURL")));
}

TEST(Addresses, OnlyWebAddressesOpen) {
    ServicesGame game;
    Log::Capture log;
    // The scheme decides: file and javascript are refused with false, https is accepted. A refused
    // address must not leave an "open:" line either, since that line marks an address as opened.
    EXPECT_FALSE(System::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(System::OpenURL("javascript:alert(1)"));
    EXPECT_TRUE(System::OpenURL("https://soarloop.example/"));
    EXPECT_FALSE(Logged(log, "open: file:///etc/passwd"));
}

}  // namespace
}  // namespace soar::test
