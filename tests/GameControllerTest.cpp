/*
 * Runs a GameController through whole launches of the game and checks what it stores, what it
 * forgets and how it drives the music. Launch builds a headless runtime on a folder that lasts for
 * the whole test, so a second Launch acts as a restart that sees only what reached the
 * preferences. Seed fills that store before a controller exists, and Frames moves the game on when
 * a test depends on per-frame work such as the volume ramp. The controller is reached through a
 * static instance, so the singletons are reset around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "core/GameController.h"
#include "platform/Audio.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "services/GameServices.h"

namespace soar {
namespace {

// Each Launch is one run of the game: a fresh runtime on the same save folder whose first
// scene holds a GameController, as the title screen's does.
class GameControllerTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        test::ResetSingletons();
    }
    // The runtime goes first, so that nothing its objects do while they are destroyed can change
    // the singletons after the reset.
    void TearDown() override {
        runtime.reset();
        test::ResetSingletons();
    }

    // Starts the game anew and returns its controller. The reference lives only as long as this
    // runtime: the next Launch or Seed destroys it, so a test must go on with the new one.
    GameController& Launch(bool audio = false) {
        // The old runtime must be gone before the next opens the same folder, or two of them would
        // share one store.
        runtime.reset();
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.audio = audio;
        runtime = std::make_unique<Runtime>(o);
        runtime->RegisterScene("Title", [](Scene& s) { GameController::Create(s); });
        runtime->LoadScene("Title");
        // The scene changes here without a call to Frame, so the controller exists on return and
        // the tests can count its frames from zero.
        runtime->ApplySceneChange();
        EXPECT_NE(GameController::instance, nullptr);
        return *GameController::instance;
    }

    /// Writes to the store as an earlier version of the game would have, before any launch.
    void Seed(const std::function<void(Preferences&)>& write) {
        // Ends any running game first, so that only the seeder uses the store.
        runtime.reset();
        Runtime seeder(test::HeadlessOptions(dir.path()));
        write(seeder.preferences());
        // ASSERT_TRUE returns from the function it stands in, which is why Seed has to be void.
        // The save must succeed before the next Launch can read the values.
        ASSERT_TRUE(seeder.preferences().Save());
    }

    // The tests count frames, not seconds: the ramp and the ad counter move by one step per frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60);
    }

    // Belongs to the current runtime, so it may be called only after a Launch.
    Preferences& prefs() { return runtime->preferences(); }

    // Outlives each runtime of the test, being declared before it; this is what carries saved
    // values from one Launch to the next.
    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

TEST_F(GameControllerTest, FreshInstallStartsWithDefaults) {
    // The folder is still empty, so each stored value below has to come from its default.
    GameController& gc = Launch();
    EXPECT_TRUE(gc.IsMusicEnabled());
    EXPECT_TRUE(gc.IsSfxEnabled());
    EXPECT_EQ(gc.GetSelectedBird(), "doves");
    EXPECT_EQ(gc.GetTotalDovesCollected(), 0);
    EXPECT_EQ(gc.GetBestScore(), 0);
    for (const std::string& bird : gc.birdNames) EXPECT_FALSE(gc.IsBirdUnlocked(bird)) << bird;
    EXPECT_EQ(gc.currentPack, 1);
    EXPECT_EQ(gc.currentLevel, 0);
    EXPECT_EQ(gc.doveCollectedInLevel, 0);
    EXPECT_FALSE(gc.shouldStartEndScreen);
    EXPECT_EQ(gc.getPlatform(), "android");
    EXPECT_TRUE(GameCenterSingleton::initialized);

    // The music player waits on the object for the title screen to start it.
    ASSERT_NE(gc.music, nullptr);
    EXPECT_EQ(&gc.music->object(), &gc.object());
    ASSERT_NE(gc.music->clip, nullptr);
    EXPECT_EQ(gc.music->clip->path, "music/background");
    EXPECT_TRUE(gc.music->loop);
    // Full volume, because no frame has run yet; the first one lowers it to the start of the ramp.
    EXPECT_FLOAT_EQ(gc.music->volume, 0.3f);
}

TEST_F(GameControllerTest, StartUpAsksThePlatformForSixtyFramesASecond) {
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    // Any rate other than 60 would do: it makes the change by the controller visible. Launch
    // cannot set it, so the runtime is built by hand.
    o.targetFrameRate = 30;
    runtime = std::make_unique<Runtime>(o);
    runtime->RegisterScene("Title", [](Scene& s) { GameController::Create(s); });
    // Registering a scene builds nothing yet; the rate may change only once the controller is
    // created.
    ASSERT_EQ(runtime->targetFrameRate(), 30);
    runtime->LoadScene("Title");
    runtime->ApplySceneChange();
    EXPECT_EQ(runtime->targetFrameRate(), 60);
}

struct SwitchCase {
    std::optional<std::string> stored;  // nullopt: the key is absent
    // When true, stored must hold digits: they are parsed and written with SetInt, giving a key of
    // the wrong type.
    bool storedAsInt;
    bool expectedOn;
};

class GameControllerSwitch : public GameControllerTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(GameControllerSwitch, OnlyTheExactWordsChangeTheSwitch) {
    const SwitchCase c = GetParam();
    // Both keys get the same value, so one row checks both switches. With nullopt neither is
    // written.
    Seed([&](Preferences& p) {
        for (const char* key : {"musicEnabled", "sfxEnabled"}) {
            if (!c.stored) continue;
            if (c.storedAsInt) p.SetInt(key, std::stoi(*c.stored));
            else p.SetString(key, *c.stored);
        }
    });
    GameController& gc = Launch();
    EXPECT_EQ(gc.IsMusicEnabled(), c.expectedOn);
    EXPECT_EQ(gc.IsSfxEnabled(), c.expectedOn);
}

INSTANTIATE_TEST_SUITE_P(Values, GameControllerSwitch,
                         testing::Values(SwitchCase{"true", false, true}, SwitchCase{"false", false, false},
                                         // Anything else keeps the initial value, on.
                                         SwitchCase{"TRUE", false, true}, SwitchCase{"FALSE", false, true},
                                         SwitchCase{"", false, true}, SwitchCase{std::nullopt, false, true},
                                         SwitchCase{"0", true, true}));

TEST_F(GameControllerTest, SwitchesAreStoredAsWordsAndSurviveARestart) {
    GameController& gc = Launch();
    gc.EnableMusic(false);
    gc.EnableSfx(false);
    EXPECT_FALSE(gc.IsMusicEnabled());
    EXPECT_FALSE(gc.IsSfxEnabled());
    EXPECT_EQ(prefs().GetString("musicEnabled"), "false");
    EXPECT_EQ(prefs().GetString("sfxEnabled"), "false");

    // A new process as far as the controller can tell: the two words in the store are all it has
    // to go by.
    GameController& again = Launch();
    EXPECT_FALSE(again.IsMusicEnabled());
    EXPECT_FALSE(again.IsSfxEnabled());
    // Changes one switch only, so the third launch shows that they are stored apart: music stays
    // off while effects come back on.
    again.EnableSfx(true);

    GameController& third = Launch();
    EXPECT_FALSE(third.IsMusicEnabled());
    EXPECT_TRUE(third.IsSfxEnabled());
    EXPECT_EQ(prefs().GetString("sfxEnabled"), "true");
}

TEST_F(GameControllerTest, ProgressSurvivesARestart) {
    GameController& gc = Launch();
    gc.SelectBird("owl");
    gc.UnlockBird("owl");
    gc.UnlockBird("chicken");
    // 120 added and 20 removed leave the 100 expected after the restart.
    gc.AddDovesCollected(120);
    gc.RemoveDovesCollected(20);
    gc.SetBestScore(42);
    // Run counters are not progress: they start over with the process.
    gc.doveCollectedInLevel = 7;
    // Moves currentLevel from 0 to 1, so the 0 after the restart shows that it was not saved.
    gc.NextLevel();

    GameController& again = Launch();
    EXPECT_EQ(again.GetSelectedBird(), "owl");
    EXPECT_TRUE(again.IsBirdUnlocked("owl"));
    EXPECT_TRUE(again.IsBirdUnlocked("chicken"));
    EXPECT_FALSE(again.IsBirdUnlocked("bat"));
    EXPECT_EQ(again.GetTotalDovesCollected(), 100);
    EXPECT_EQ(again.GetBestScore(), 42);
    EXPECT_EQ(again.currentLevel, 0);
    EXPECT_EQ(again.doveCollectedInLevel, 0);
}

TEST_F(GameControllerTest, BirdKeysUseTheNamesAsTheyStand) {
    GameController& gc = Launch();
    gc.UnlockBird("owl");
    // The key is the prefix with the name joined on, with no separator or capital letter. Changing
    // that form would lose the birds players have already unlocked.
    EXPECT_EQ(prefs().GetInt("birdUnlockedowl"), 1);
    gc.SelectBird("dragon");
    EXPECT_EQ(prefs().GetString("birdType"), "dragon");
    // A name outside the roster comes back as stored; the level decides what to do with it.
    EXPECT_EQ(gc.GetSelectedBird(), "dragon");
    // Only the value 1 means unlocked.
    prefs().SetInt("birdUnlockedbat", 2);
    EXPECT_FALSE(gc.IsBirdUnlocked("bat"));
}

// Totals may go below zero and start there, as in 20 - 30 = -10 and -10 + 3 = -7.
struct DoveCase {
    int startTotal;
    int add;  // added with AddDovesCollected when positive
    int remove;  // removed with RemoveDovesCollected when positive
    int expected;
};

class GameControllerDoveTotal : public GameControllerTest, public testing::WithParamInterface<DoveCase> {};

TEST_P(GameControllerDoveTotal, AddsAndRemovesWithoutClamping) {
    const DoveCase c = GetParam();
    Seed([&](Preferences& p) { p.SetInt("totalDovesCollected", c.startTotal); });
    GameController& gc = Launch();
    // A zero in the table means that the call is left out. Where both amounts are given the
    // addition comes first: 50 + 25 - 20 = 55.
    if (c.add > 0) gc.AddDovesCollected(c.add);
    if (c.remove > 0) gc.RemoveDovesCollected(c.remove);
    EXPECT_EQ(gc.GetTotalDovesCollected(), c.expected);
    // Read from the store as well, since the new total must be there as soon as the call returns.
    EXPECT_EQ(prefs().GetInt("totalDovesCollected"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Totals, GameControllerDoveTotal,
                         testing::Values(DoveCase{20, 0, 30, -10}, DoveCase{0, 5, 0, 5}, DoveCase{-10, 3, 0, -7},
                                         DoveCase{100, 0, 100, 0}, DoveCase{50, 25, 20, 55}));

TEST_F(GameControllerTest, BestScoreIsStoredUnchangedEvenWhenLower) {
    GameController& gc = Launch();
    gc.SetBestScore(50);
    // The setter does not compare, so a caller that wants to keep the highest score must check
    // before calling it.
    gc.SetBestScore(10);
    EXPECT_EQ(gc.GetBestScore(), 10);
    EXPECT_EQ(prefs().GetInt("bestScore"), 10);
}

TEST_F(GameControllerTest, TenFinishesOpenTheEndScreenAndAnEleventhChangesNothing) {
    GameController& gc = Launch();
    // Levels count from 0, so nine finishes lead to index 9, the last one. The tenth has no level
    // to move to and raises the flag.
    for (int finish = 1; finish <= 9; ++finish) {
        // Set to a value above zero so that the reset inside NextLevel can be seen.
        gc.doveCollectedInLevel = finish;
        gc.NextLevel();
        EXPECT_EQ(gc.currentLevel, finish);
        EXPECT_FALSE(gc.shouldStartEndScreen) << finish;
        EXPECT_EQ(gc.doveCollectedInLevel, 0);
    }
    gc.doveCollectedInLevel = 3;
    gc.NextLevel();
    EXPECT_EQ(gc.currentLevel, 9);
    EXPECT_TRUE(gc.shouldStartEndScreen);
    EXPECT_EQ(gc.doveCollectedInLevel, 0);

    // The index must stay at 9 here, however often NextLevel is called again.
    gc.NextLevel();
    EXPECT_EQ(gc.currentLevel, 9);
    EXPECT_TRUE(gc.shouldStartEndScreen);
}

TEST_F(GameControllerTest, MusicRampsUpOverTheFirstTwentyFramesAfterLaunch) {
    GameController& gc = Launch();
    Frames(1);
    // One step of the ramp is 0.3 / 20 = 0.015.
    EXPECT_FLOAT_EQ(gc.music->volume, 0.015f);
    Frames(19);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.3f);
    // Past the ramp the volume belongs to whoever sets it.
    gc.music->volume = 0.05f;
    Frames(5);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.05f);
    // Far more frames than the counter's limit: 1 + 19 + 5 + 1100 = 1125 have run, yet it stops at
    // 1000.
    Frames(1100);
    EXPECT_EQ(gc.adLastDisplayedTimer, 1000);
}

// The display flags are static members; pointers to them are plain pointers.
class GameControllerDucking : public GameControllerTest, public testing::WithParamInterface<bool*> {};

TEST_P(GameControllerDucking, MusicIsSilentUnderAnAdAndFadesBackInOverTwentyFrames) {
    bool* flag = GetParam();
    GameController& gc = Launch();
    // Past the 20 frames of the opening ramp, so the silence that follows can come only from the
    // flag.
    Frames(30);
    *flag = true;
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        ASSERT_FLOAT_EQ(gc.music->volume, 0.f) << "frame " << i;
        // The counter is held at zero while the ad is up, so the fade starts from its beginning
        // afterwards and not from where it was.
        ASSERT_EQ(gc.adLastDisplayedTimer, 0);
    }
    *flag = false;
    Frames(10);
    // Ten steps of 0.015, half the way.
    EXPECT_FLOAT_EQ(gc.music->volume, 0.15f);
    // Frame 19 of the fade must still be short of full volume, which pins the length at exactly 20
    // frames.
    Frames(9);
    EXPECT_LT(gc.music->volume, 0.3f);
    Frames(1);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.3f);
    Frames(30);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Ads, GameControllerDucking,
                         testing::Values(&GameServices::InterstitialAdIsDisplayed,
                                         &GameServices::RewardedAdIsDisplayed),
                         [](const testing::TestParamInfo<bool*>& info) {
                             // The addresses are compared, since the values of two bools could not
                             // tell the flags apart.
                             return std::string(info.param == &GameServices::InterstitialAdIsDisplayed ? "Interstitial"
                                                                                                       : "Rewarded");
                         });

TEST_F(GameControllerTest, PlayBackgroundMusicRestoresFullVolumeAndTheClip) {
    GameController& gc = Launch();
    gc.music->volume = 0.1f;
    gc.music->clip = nullptr;
    // No frame runs in this test, so the ramp cannot be what brings the volume back.
    gc.PlayBackgroundMusic(GameController::BackgroundMusic::BackgroundMusic1);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.3f);
    ASSERT_NE(gc.music->clip, nullptr);
    EXPECT_EQ(gc.music->clip->path, "music/background");

    // Other tracks keep whatever clip and volume the player holds.
    gc.music->volume = 0.1f;
    gc.PlayBackgroundMusic(GameController::BackgroundMusic::TitleScreen);
    EXPECT_FLOAT_EQ(gc.music->volume, 0.1f);
    EXPECT_EQ(gc.music->clip->path, "music/background");
}

// Playback needs a sound device; OpenAL Soft's null output stands in for one when nothing else is set.
TEST_F(GameControllerTest, MusicPlaysOnlyWhileTheSwitchIsOn) {
    // The last argument, 0, keeps a driver the user has already chosen. The call must come before
    // Launch, which opens the audio.
    setenv("ALSOFT_DRIVERS", "null", 0);
    GameController& gc = Launch(true);
    // Whether a device opened is known only once the runtime exists, so the skip cannot come
    // earlier.
    if (!runtime->audio().available()) GTEST_SKIP() << "no sound device, not even a null one";
    using Track = GameController::BackgroundMusic;

    EXPECT_FALSE(gc.music->IsPlaying()) << "start-up must leave the music to the title screen";
    gc.PlayBackgroundMusic(Track::BackgroundMusic1);
    EXPECT_TRUE(gc.music->IsPlaying());
    // The effects switch must leave the music playing.
    gc.EnableSfx(false);
    EXPECT_TRUE(gc.music->IsPlaying());
    // None is the request that stops the music; it leaves the switch on, so the next track can
    // start.
    gc.PlayBackgroundMusic(Track::None);
    EXPECT_FALSE(gc.music->IsPlaying());
    gc.PlayBackgroundMusic(Track::BackgroundMusic2);
    EXPECT_TRUE(gc.music->IsPlaying());

    gc.EnableMusic(false);
    EXPECT_FALSE(gc.music->IsPlaying());
    // While the switch is off, requests for a track must start nothing.
    gc.PlayBackgroundMusic(Track::BackgroundMusic1);
    gc.PlayBackgroundMusic(Track::TitleScreen);
    EXPECT_FALSE(gc.music->IsPlaying());
    // Turning the switch on starts the music by itself, without another PlayBackgroundMusic call.
    gc.EnableMusic(true);
    EXPECT_TRUE(gc.music->IsPlaying());
}

TEST_F(GameControllerTest, ASecondCopyDestroysItselfAndTheFirstStaysInCharge) {
    // Launch makes a single controller per scene, so this runtime is set up by hand.
    runtime = std::make_unique<Runtime>(test::HeadlessOptions(dir.path()));
    GameController* first = nullptr;
    GameController* second = nullptr;
    runtime->RegisterScene("Title", [&](Scene& s) {
        first = &GameController::Create(s);
        second = &GameController::Create(s);
    });
    runtime->RegisterScene("Level", [&](Scene& s) { second = &GameController::Create(s); });
    runtime->LoadScene("Title");
    runtime->ApplySceneChange();
    EXPECT_EQ(GameController::instance, first);
    // Destroyed objects are only marked at this point and can still be read. After the next Frame
    // second must not be used, and the test does not touch it again.
    EXPECT_TRUE(second->object().destroyed());
    EXPECT_EQ(second->music, nullptr) << "a copy that destroys itself does nothing else";

    // The next scene brings its own copy; the first one moves over with its state.
    first->currentLevel = 4;
    runtime->LoadScene("Level");
    runtime->ApplySceneChange();
    EXPECT_EQ(GameController::instance, first);
    // The survivor has to be moved into the new scene, or it would go down with the old one.
    EXPECT_EQ(first->object().scene(), &runtime->scene());
    EXPECT_EQ(first->currentLevel, 4);
    EXPECT_TRUE(second->object().destroyed());
    // The frame removes the marked copy, which is why the roots are counted after it.
    Frames(1);
    int copies = 0;
    for (auto& root : runtime->scene().roots()) copies += root->name == "GameController" ? 1 : 0;
    EXPECT_EQ(copies, 1);
    // This was the first frame of the whole test, so exactly one step has been counted; scene
    // changes add none.
    EXPECT_EQ(first->adLastDisplayedTimer, 1) << "the survivor keeps running its frame work";

    // The instance must be cleared once its object is gone, or later code would reach a dead
    // controller.
    runtime->scene().Destroy(first->object());
    Frames(1);
    EXPECT_EQ(GameController::instance, nullptr);
}

struct PlatformCase {
    // With nullopt nothing is set and the default, android, is expected.
    std::optional<std::string> setting;
    std::string expected;
};

class GameControllerPlatform : public GameControllerTest, public testing::WithParamInterface<PlatformCase> {};

TEST_P(GameControllerPlatform, ComesFromTheSettingWithAndroidByDefault) {
    GameController& gc = Launch();
    // Set after the controller has started, so getPlatform cannot rely on a value read at
    // start-up.
    if (GetParam().setting) runtime->settings().Set("platform", *GetParam().setting);
    EXPECT_EQ(gc.getPlatform(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Builds, GameControllerPlatform,
                         testing::Values(PlatformCase{std::nullopt, "android"}, PlatformCase{"ios", "ios"},
                                         PlatformCase{"web", "web"}));

}  // namespace
}  // namespace soar
