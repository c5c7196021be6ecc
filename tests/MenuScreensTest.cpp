// The title screen and the credits, driven frame by frame at 1/60 s with scripted pointer input on
// real window sizes, and through the real binary.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "core/DailyFlight.h"
#include "core/GameController.h"
#include "core/Utils.h"
#include "level/LevelController.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "screens/CreditsController.h"
#include "screens/Scenes.h"
#include "screens/TitleScreenController.h"
#include "screens/TransitionController.h"
#include "services/GameServices.h"
#include "services/Services.h"
#include "services/ServicesOverlay.h"

namespace soar {
namespace {

using State = TransitionController::State;

// Takes the place of whatever would open a link, noting each address instead. The list is
// borrowed, so it must outlive the opener; Menus sees to that by resetting the services while its
// own list still exists.
class RecordingOpener : public UrlOpener {
public:
    explicit RecordingOpener(std::vector<std::string>& opened) : opened_(opened) {}
    void Open(const std::string& url) override { opened_.push_back(url); }

private:
    std::vector<std::string>& opened_;
};

/// The real scenes and art with the shipped settings, a stand-in bird store, and a window of a real size.
class Menus {
public:
    // Builds a whole game in a fixed order: options, runtime, settings, art, services, saved
    // progress, scenes. The two hooks let a test change settings or preferences before a screen is
    // opened.
    explicit Menus(int width = 1280, int height = 720, std::function<void(Preferences&)> progress = {},
                   std::function<void(Settings&)> settings = {}) {
        Log::SetQuiet(true);
        // The services are shared by the whole process, so anything an earlier test installed is
        // dropped first.
        Services::Reset();
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = width;
        o.height = height;
        runtime = std::make_unique<Runtime>(o);
        EXPECT_TRUE(runtime->settings().LoadFile(std::string(SOARLOOP_DATA_DIR) + "/settings.json", true));
        // Runs after the shipped file is loaded, so a value set here replaces the shipped one, as
        // the web test does with the platform.
        if (settings) settings(runtime->settings());
        std::string error;
        EXPECT_TRUE(runtime->resources().LoadSprites(error)) << error;
        Services::Install(std::make_unique<RecordingOpener>(opened));
        // Saved progress has to be in place before a scene opens, because the title reads the dove
        // total and the unlocked birds for its bubble.
        if (progress) progress(runtime->preferences());
        RegisterScenes(*runtime);
        // The store is another screen's; here it only has to exist.
        runtime->RegisterScene("BirdStore", [](Scene& s) { GameController::Create(s); });
    }
    ~Menus() {
        // The runtime goes first, so its scenes come down while the services are still installed.
        // Both go before the members, among them the list the opener writes to.
        runtime.reset();
        Services::Reset();
    }
    // Skips the fade between screens: the request is applied at once, then one frame runs so that
    // the new screen has been updated before a test looks at it.
    void Open(const std::string& name) {
        runtime->LoadScene(name);
        runtime->ApplySceneChange();
        Frames();
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0);
    }
    /// Runs frames until the screen's opening reveal is over.
    void Revealed(TransitionController* t) {
        // Gives up after 120 frames, two seconds, so a reveal that never ends fails the check
        // below instead of hanging.
        for (int i = 0; i < 120 && t->state != State::None; ++i) Frames();
        // A fatal check inside a helper leaves only the helper; the test that called it goes on.
        ASSERT_EQ(t->state, State::None);
    }
    /// Frames until the scene is `name` (at most `limit`); the frames it took, or -1.
    int FramesToScene(const std::string& name, int limit = 240) {
        // Counts from 1 and looks after each frame, so success is always above zero and callers
        // need only compare with 0.
        for (int i = 1; i <= limit; ++i) {
            Frames();
            if (runtime->scene().name() == name) return i;
        }
        return -1;
    }
    void Script(const std::string& lines) { test::ScriptFromNextFrame(*runtime, lines); }
    /// Window pixels (from the top-left) of a world point, as an input script gives them.
    std::string At(Vec2 world) { return test::WindowPixels(*runtime, world); }
    // The middle of the drawn bounds, which can differ from the object's position when the
    // sprite's pivot is off centre. The object must have a renderer.
    static Vec2 Centre(const Object* o) {
        Vec2 lo, hi;
        o->renderer()->Bounds(lo, hi);
        return (lo + hi) * 0.5f;
    }
    /// A press and release over the middle of what the object draws; `frames` frames pass.
    void Click(const Object* o, int frames = 3) {
        // The press falls on the first frame and the release on the second, so frames must be at
        // least 2 for the click to be complete.
        Script("0 mouse down " + At(Centre(o)) + "\n1 mouse up\n");
        Frames(frames);
    }
    // Searches the scene that is current now, so a test that opens a screen again has to ask
    // again. Null means the scene has no such behaviour.
    template <class T>
    T* Find() {
        return runtime->scene().FindBehaviour<T>();
    }
    /// A corner of the drawn view in world units, read through the camera's own screen-to-world mapping.
    Vec2 ViewCorner(bool right, bool top) {
        // Here y is measured from the bottom, so the top edge is the full height. Script positions
        // from At count from the top instead.
        Vec2 px{right ? static_cast<float>(Screen::width()) : 0.f, top ? static_cast<float>(Screen::height()) : 0.f};
        Vec2 w = runtime->scene().camera().ScreenToWorldPoint(px);
        Vec3 c = runtime->scene().camera().position;
        // Taking off the camera's position leaves the corner relative to the middle of the view.
        return {w.x - c.x, w.y - c.y};
    }

    // Declared first and so destroyed last, after the runtime that keeps its preferences there.
    test::TempDir dir;
    std::vector<std::string> opened;
    std::unique_ptr<Runtime> runtime;
};

// True only if the object exists, it and its parents are active, and its renderer is switched on.
// A null object or one without a renderer counts as not drawn.
bool Drawn(const Object* o) { return o && o->activeInHierarchy() && o->renderer() && o->renderer()->enabled; }

// The title's leaving order --------------------------------------------------------------------------

struct FlagCase {
    std::vector<std::string> presses;  // in order, each during the previous one's cover
    std::string scene;
};

class TitleFlags : public testing::TestWithParam<FlagCase> {};

// Presses several buttons while the screen is being covered, then checks that a fixed priority and
// not the order of the presses picks the next scene.
TEST_P(TitleFlags, PlayBeforeCreditsBeforeStore) {
    const FlagCase c = GetParam();
    Menus m;
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    ASSERT_NE(title, nullptr);
    m.Revealed(title->transition);
    for (const std::string& p : c.presses) {
        // "store" stands for the button the controller calls leaderboardButton. Any word other
        // than "play" and "store" presses the cog, so a misspelt case would not be noticed here.
        Object* o = p == "play" ? title->playButton : p == "store" ? title->leaderboardButton : title->cog;
        // Three frames a click, so even three presses take only nine frames and all fall within
        // the cover.
        m.Click(o, 3);
    }
    EXPECT_EQ(title->transition->state, State::FadeIn) << "the first press covers; the later ones only raise flags";
    EXPECT_GT(m.FramesToScene(c.scene), 0);
    if (c.scene == "Level") EXPECT_TRUE(title->asyncOp) << "play loads the level in the background";
}

// Play beats the cog and the cog beats the store. For example, cog then store and store then cog
// both lead to the credits.
INSTANTIATE_TEST_SUITE_P(Orders, TitleFlags,
                         testing::Values(FlagCase{{"play"}, "Level"}, FlagCase{{"store"}, "BirdStore"},
                                         FlagCase{{"cog"}, "Credits"}, FlagCase{{"store", "play"}, "Level"},
                                         FlagCase{{"store", "cog"}, "Credits"}, FlagCase{{"cog", "store"}, "Credits"},
                                         FlagCase{{"cog", "play"}, "Level"},
                                         FlagCase{{"store", "cog", "play"}, "Level"}));

TEST(TitleScreen, PlayDuringTheRevealLoadsOnceItEndsAndThenTakesNoInput) {
    Menus m;
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    // There is no wait for the reveal here: the press has to arrive while the screen is still
    // fading in.
    m.Click(title->playButton, 2);
    ASSERT_EQ(title->transition->state, State::FadeOut) << "the reveal still runs";
    EXPECT_TRUE(title->starting);
    // The press is remembered by starting, but the load itself waits for the reveal to finish.
    EXPECT_FALSE(title->asyncOp);
    // Play again: one transition, nothing new.
    m.Click(title->playButton, 2);
    // Waits up to a second for the reveal to end and the load to begin, and stops as soon as it
    // has.
    for (int i = 0; i < 60 && !title->asyncOp; ++i) m.Frames();
    ASSERT_TRUE(title->asyncOp);
    // With no cover over the screen, the indicator is what shows that the press was taken.
    EXPECT_TRUE(title->loadingIndicator->activeSelf());
    EXPECT_NE(title->transition->state, State::FadeIn) << "the dropped cover is not asked for again";
    EXPECT_GT(m.FramesToScene("Level"), 0);
}

TEST(TitleScreen, AStoreNotInTheGameIsNoButton) {
    Log::SetQuiet(true);
    test::TempDir dir;
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    // Built by hand because Menus registers a BirdStore scene, and this test needs a game without
    // one.
    Runtime rt(o);
    std::string error;
    ASSERT_TRUE(rt.resources().LoadSprites(error)) << error;
    // 500 doves are well above the 20 that bring up the bubble in the cases further down, so here
    // it can be hidden only for want of a store.
    rt.preferences().SetInt("totalDovesCollected", 500);
    // The title alone, as in a build that ships no store.
    rt.RegisterScene("TitleScreen", TitleScreenController::BuildScene);
    rt.LoadScene("TitleScreen");
    rt.ApplySceneChange();
    rt.Frame(1.0 / 60.0);
    auto* title = rt.scene().FindBehaviour<TitleScreenController>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->leaderboardButton->activeInHierarchy());
    EXPECT_FALSE(title->notificationBubble->activeInHierarchy());
}

// The unlock bubble ------------------------------------------------------------------------------------

struct BubbleCase {
    int total;
    std::vector<std::string> unlocked;
    bool shown;
};

class UnlockBubble : public testing::TestWithParam<BubbleCase> {};

TEST_P(UnlockBubble, ShowsWhenALockedBirdIsAffordable) {
    const BubbleCase c = GetParam();
    // The hook writes the total and one "birdUnlocked" key for each bird before the title is
    // opened.
    Menus m(1280, 720, [&](Preferences& p) {
        p.SetInt("totalDovesCollected", c.total);
        for (const std::string& b : c.unlocked) p.SetInt("birdUnlocked" + b, 1);
    });
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    ASSERT_NE(title, nullptr);
    // Checks the rule by itself first, then the bubble on screen, so a failure tells which of the
    // two went wrong.
    EXPECT_EQ(TitleScreenController::ShouldShowUnlockBubble(), c.shown);
    EXPECT_EQ(title->notificationBubble->activeInHierarchy(), c.shown);
    // A hidden bubble has no motion to measure.
    if (!c.shown) return;
    // It hops on the store button's corner, never below its resting place.
    float lowest = 1e9f, highest = -1e9f;
    // One second of frames, sampling the height on each to find both ends of the hop.
    for (int i = 0; i < 60; ++i) {
        m.Frames();
        float y = title->notificationBubble->position().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    // The resting height of the bubble: the lowest sample must come within 0.002 of it.
    EXPECT_NEAR(lowest, -0.209211f, 0.002f);
    EXPECT_GT(highest, lowest + 0.02f);
    // The hop may rise 0.04 at most; the last 0.0001 is slack for rounding.
    EXPECT_LE(highest, -0.209211f + 0.0401f);
}

// With these birds unlocked, only the horse is left to buy, so the bubble must wait for 100000
// doves.
const std::vector<std::string> kAllButHorse = {"chicken", "pigeon", "reindeer", "bee",         "penguin",   "parrot",
                                               "owl",     "bat",    "pelican",  "pterodactyl", "helicopter"};

// Pairs on either side of a price: 19 and 20 for the chicken, 49 and 50 for the next bird once the
// chicken is unlocked. With 50 doves and only the pigeon unlocked, the chicken is still locked and
// affordable, so the bubble shows.
INSTANTIATE_TEST_SUITE_P(Edges, UnlockBubble,
                         testing::Values(BubbleCase{0, {}, false}, BubbleCase{19, {}, false}, BubbleCase{20, {}, true},
                                         BubbleCase{-10, {}, false}, BubbleCase{20, {"chicken"}, false},
                                         BubbleCase{49, {"chicken"}, false}, BubbleCase{50, {"chicken"}, true},
                                         BubbleCase{50, {"pigeon"}, true}, BubbleCase{99999, kAllButHorse, false},
                                         BubbleCase{100000, kAllButHorse, true},
                                         // The first bird is never for sale: it does not count, locked or not.
                                         BubbleCase{0, {"doves"}, false}));

// The drop-down -----------------------------------------------------------------------------------------

TEST(TitleDropDown, OpensBelowTheTabActsOnlyWhileOpenAndFoldsAway) {
    Menus m;
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    m.Revealed(title->transition);
    // The rest of the test picks items by index, so their number and order are settled first.
    ASSERT_EQ(title->dropDownItems.size(), 4u);
    EXPECT_EQ(title->dropDownItems[0].type, TitleScreenController::DropDownItemType::GameCenter);
    EXPECT_EQ(title->dropDownItems[1].type, TitleScreenController::DropDownItemType::Achievements);
    EXPECT_EQ(title->dropDownItems[2].type, TitleScreenController::DropDownItemType::MoreQuenlix);
    EXPECT_EQ(title->dropDownItems[3].type, TitleScreenController::DropDownItemType::Daily);
    for (auto& item : title->dropDownItems) EXPECT_FALSE(Drawn(item.gameObject)) << "closed at start";

    // Thirty frames, half a second, give the column time to unfold fully before it is measured.
    m.Click(title->dropdown, 30);
    EXPECT_TRUE(title->dropdownEnabled);
    Vec3 tab = title->dropdown->position();
    for (std::size_t i = 0; i < title->dropDownItems.size(); ++i) {
        Object* o = title->dropDownItems[i].gameObject;
        EXPECT_TRUE(Drawn(o));
        EXPECT_NEAR(o->position().x, tab.x, 1e-3f);
        // Items hang 0.32 apart under the tab: the first 0.32 below it, the fourth 1.28 below it.
        EXPECT_NEAR(o->position().y, tab.y - 0.32f * (i + 1), 1e-3f);
        EXPECT_FLOAT_EQ(o->localScale().x, 1);
    }
    // Noted while the menu is open, because the items move into the tab when it folds and their
    // place could not be read afterwards.
    Vec2 firstSlot = Menus::Centre(title->dropDownItems[0].gameObject);

    // The leaderboard item opens the games service's list, which the next click closes.
    m.Click(title->dropDownItems[0].gameObject, 3);
    ASSERT_NE(ServicesOverlay::instance, nullptr);
    EXPECT_EQ(ServicesOverlay::instance->panel(), ServicesOverlay::Panel::List);
    m.Script("0 key tap Back\n");
    m.Frames(3);
    EXPECT_EQ(ServicesOverlay::instance->panel(), ServicesOverlay::Panel::None);
    EXPECT_TRUE(title->dropdownEnabled) << "closing the list is not a press on the title";
    m.Click(title->dropDownItems[1].gameObject, 3);
    EXPECT_EQ(ServicesOverlay::instance->panel(), ServicesOverlay::Panel::List);
    m.Script("0 key tap Back\n");
    m.Frames(3);
    // The third item leaves the game: its press shows up as one address in the opener's list,
    // taken from the settings.
    m.Click(title->dropDownItems[2].gameObject, 3);
    ASSERT_EQ(m.opened.size(), 1u) << m.opened[0] << " " << m.opened.back();
    EXPECT_EQ(m.opened[0], m.runtime->settings().GetString("services.moreGamesURL"));

    m.Click(title->dropdown, 30);
    EXPECT_FALSE(title->dropdownEnabled);
    for (auto& item : title->dropDownItems) {
        EXPECT_FALSE(Drawn(item.gameObject)) << "folded into the tab";
        // Folding shrinks the items and draws them back to the tab, so the looser tolerance allows
        // for an animation that ends close to it.
        EXPECT_NEAR(item.gameObject->position().y, tab.y, 0.05f);
        EXPECT_LT(item.gameObject->localScale().x, 0.2f);
    }
    // Where the first item was, a closed menu takes no press.
    m.Script("0 mouse down " + m.At(firstSlot) + "\n1 mouse up\n");
    m.Frames(3);
    // A press that still reached the hidden first item would have opened the list again.
    EXPECT_EQ(ServicesOverlay::instance->panel(), ServicesOverlay::Panel::None);
    EXPECT_EQ(m.runtime->scene().name(), "TitleScreen");
}

// The column's last item flies today's daily flight; play, after it, flies a normal run again.
TEST(TitleDropDown, TheDailyItemFliesTodaysFlightAndPlayANormalOneAfterIt) {
    Menus m;
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    m.Revealed(title->transition);
    m.Click(title->dropdown, 30);
    ASSERT_EQ(title->dropDownItems.back().type, TitleScreenController::DropDownItemType::Daily);
    EXPECT_TRUE(Drawn(title->daily));
    // Read before the press, as the date the flight is expected to carry.
    const std::string today = DailyFlight::Today();
    m.Click(title->daily, 3);
    EXPECT_TRUE(title->starting);
    ASSERT_GT(m.FramesToScene("Level"), 0);
    // One more frame lets the new level run before its controller and seed are read.
    m.Frames();
    ASSERT_NE(LevelController::instance, nullptr);
    EXPECT_EQ(GameController::instance->dailyFlightDate, today);
    // The seed comes from the date alone, so everyone flying on that day gets the same level.
    EXPECT_EQ(LevelController::instance->levelSeed, DailyFlight::Seed(today));

    m.Open("TitleScreen");
    // The screen was opened again, so the controller found earlier is not the one on show.
    title = m.Find<TitleScreenController>();
    m.Revealed(title->transition);
    m.Click(title->playButton, 3);
    ASSERT_GT(m.FramesToScene("Level"), 0);
    m.Frames();
    // Play has to clear the date left by the daily flight; otherwise the normal run would still be
    // marked as a daily one.
    EXPECT_EQ(GameController::instance->dailyFlightDate, "");
    EXPECT_NE(LevelController::instance->levelSeed, DailyFlight::Seed(today));
}

TEST(TitleDropDown, TheWebHasNoMenu) {
    // Only the platform setting is changed; it decides both whether there is a menu and which link
    // the other game's button opens.
    Menus m(1280, 720, {}, [](Settings& s) { s.Set("platform", "web"); });
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    EXPECT_FALSE(title->dropdown->activeInHierarchy());
    // The items are not made at all, rather than made and hidden, so code that walks the list must
    // accept an empty one.
    EXPECT_TRUE(title->dropDownItems.empty());
    m.Revealed(title->transition);
    m.Click(title->gameboyButton);
    ASSERT_EQ(m.opened.size(), 1u);
    EXPECT_EQ(m.opened[0], m.runtime->settings().GetString("links.otherGame.web"));
}

TEST(TitleScreen, TheOtherGamesLinkAndTheBackKey) {
    Menus m;
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    m.Revealed(title->transition);
    m.Click(title->gameboyButton);
    ASSERT_EQ(m.opened.size(), 1u);
    // With the shipped settings left as they are, the button uses the android entry.
    EXPECT_EQ(m.opened[0], m.runtime->settings().GetString("links.otherGame.android"));
    EXPECT_EQ(m.runtime->scene().name(), "TitleScreen");

    m.Script("0 key tap Back\n");
    m.Frames(3);
    ASSERT_NE(ServicesOverlay::instance, nullptr);
    EXPECT_EQ(ServicesOverlay::instance->panel(), ServicesOverlay::Panel::ExitConfirm);
    m.Script("0 key tap Back\n");
    // A frame more than the first time, so that a second question raised by the same key press
    // would have time to appear.
    m.Frames(4);
    EXPECT_EQ(ServicesOverlay::instance->panel(), ServicesOverlay::Panel::None)
        << "back answers no, and does not ask again";
    EXPECT_FALSE(m.runtime->quitting());
}

TEST(TitleScreen, TheKeyboardPlays) {
    Menus m;
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    m.Revealed(title->transition);
    // No key moves the focus first, so Enter acts on whatever the screen selected when it opened.
    m.Script("0 key tap Enter\n");
    m.Frames(3);
    EXPECT_TRUE(title->starting) << "the focus starts on play";
    EXPECT_GT(m.FramesToScene("Level"), 0);
}

// Corner layout -------------------------------------------------------------------------------------------

struct SizeCase {
    // The flag says whether the window counts as wide, meaning an aspect above 2.15: 1280 by 720
    // gives 1.78 and 2400 by 1080 gives 2.22.
    int width, height;
    bool wide;
};

class CornerLayout : public testing::TestWithParam<SizeCase> {};

TEST_P(CornerLayout, TitleAndCreditsKeepToTheCorners) {
    const SizeCase c = GetParam();
    Menus m(c.width, c.height);
    m.Open("TitleScreen");
    auto* title = m.Find<TitleScreenController>();
    // Makes sure that the case lands on the side of the limit it claims before any offset is
    // judged by it.
    ASSERT_EQ(m.runtime->scene().camera().aspect() > 2.15f, c.wide);
    Vec2 tl = m.ViewCorner(false, true), tr = m.ViewCorner(true, true), bl = m.ViewCorner(false, false),
         br = m.ViewCorner(true, false);
    // Wide screens push the title's corner buttons a further 0.03 in from both edges.
    float d = c.wide ? 0.03f : 0;
    EXPECT_NEAR(title->cog->position().x, tr.x - 0.18f - d, 1e-3f);
    EXPECT_NEAR(title->cog->position().y, tr.y + 0.02f - d, 1e-3f);
    EXPECT_NEAR(title->dropdown->position().x, tl.x + 0.18f + d, 1e-3f);
    EXPECT_NEAR(title->dropdown->position().y, tl.y + 0.02f - d, 1e-3f);
    // The notice sits 0.3 above the bottom edge, or 0.36 on a wide screen, and stays centred.
    EXPECT_NEAR(title->quenlixCopyright->position().y, bl.y + 0.3f + (c.wide ? 0.06f : 0), 1e-3f);
    EXPECT_FLOAT_EQ(title->quenlixCopyright->position().x, 0);
    // Items wait, hidden, at the menu's home on the left edge at the notice line's height.
    EXPECT_NEAR(title->dropDownItems[0].gameObject->position().x, bl.x, 0.01f);
    // Every button lies wholly on screen.
    for (Object* o : {title->cog, title->dropdown, title->playButton, title->leaderboardButton, title->gameboyButton}) {
        Vec2 lo, hi;
        o->renderer()->Bounds(lo, hi);
        EXPECT_GE(lo.x, bl.x - 1e-3f) << o->name;
        EXPECT_LE(hi.x, br.x + 1e-3f) << o->name;
        EXPECT_GE(lo.y, bl.y - 1e-3f) << o->name;
        // The top buttons are placed 0.02 above the edge on purpose, so the upper limit allows
        // 0.021 where the other sides allow only rounding.
        EXPECT_LE(hi.y, tl.y + 0.021f) << o->name;
    }

    m.Open("Credits");
    auto* credits = m.Find<CreditsController>();
    ASSERT_NE(credits, nullptr);
    // The credits move in by 0.07 on wide screens, and only sideways; the heights below have no
    // such term.
    float dx = c.wide ? 0.07f : 0;
    auto near = [](Vec3 p, Vec2 q) { return std::fabs(p.x - q.x) < 1e-3f && std::fabs(p.y - q.y) < 1e-3f; };
    // The plain and pressed pictures of a button share one position, so swapping them does not
    // make it jump. The switches below add their off picture to the same rule.
    for (Object* o : {credits->exit, credits->exitOver})
        EXPECT_TRUE(near(o->position(), {br.x - 0.01f - dx, br.y + 0.02f})) << o->name;
    for (Object* o : {credits->musicOn, credits->musicOff, credits->musicOver})
        EXPECT_TRUE(near(o->position(), {tr.x - 0.01f - dx, tr.y - 0.52f})) << o->name;
    for (Object* o : {credits->sfxOn, credits->sfxOff, credits->sfxOver})
        EXPECT_TRUE(near(o->position(), {tr.x - 0.01f - dx, tr.y - 1.0f})) << o->name;
    for (Object* o : {credits->quenlixOn, credits->quenlixOver})
        EXPECT_TRUE(near(o->position(), {tl.x + 0.01f + dx, tl.y - 0.82f})) << o->name;
}

INSTANTIATE_TEST_SUITE_P(Screens, CornerLayout,
                         testing::Values(SizeCase{1280, 720, false}, SizeCase{2400, 1080, true}));

// Credits -------------------------------------------------------------------------------------------------

TEST(Credits, SwitchesToggleOncePerReleaseAndOnlyTheSoundComingOnClicks) {
    Menus m;
    m.Open("Credits");
    auto* credits = m.Find<CreditsController>();
    m.Revealed(credits->transition);
    EXPECT_TRUE(Drawn(credits->musicOn));
    EXPECT_FALSE(Drawn(credits->musicOff));

    // Held over the switch: only the pressed sprite.
    m.Script("0 mouse down " + m.At(Menus::Centre(credits->musicOn)) + "\n8 mouse up\n");
    // Four frames in, the button is still held, since the release is scripted for frame 8.
    m.Frames(4);
    EXPECT_TRUE(Drawn(credits->musicOver));
    EXPECT_FALSE(Drawn(credits->musicOn));
    EXPECT_FALSE(Drawn(credits->musicOff));
    EXPECT_TRUE(GameController::instance->musicEnabled) << "nothing changes before the release";
    // The count so far is the baseline; what follows checks only how far it rises.
    int clicks = credits->audio->playCount();
    // Eight more frames carry the script past the release, and one release must toggle the switch
    // exactly once.
    m.Frames(8);
    EXPECT_FALSE(GameController::instance->musicEnabled);
    EXPECT_TRUE(Drawn(credits->musicOff));
    EXPECT_FALSE(Drawn(credits->musicOver));
    // Turning the music off still clicks, because the sound effects are on at that point.
    EXPECT_EQ(credits->audio->playCount(), clicks + 1);

    m.Click(credits->sfxOn);
    EXPECT_FALSE(GameController::instance->sfxEnabled);
    EXPECT_EQ(credits->audio->playCount(), clicks + 1) << "switching the sound off is not heard";
    // The on picture is hidden by now, but it shares its place with the off picture, so its centre
    // still hits the switch.
    m.Click(credits->sfxOn);
    EXPECT_TRUE(GameController::instance->sfxEnabled);
    EXPECT_EQ(credits->audio->playCount(), clicks + 2) << "switching it on is";
    // The switches are saved as the words "true" and "false", not as numbers, and the tests of the
    // binary read the same words.
    EXPECT_EQ(m.runtime->preferences().GetString("musicEnabled"), "false");
    EXPECT_EQ(m.runtime->preferences().GetString("sfxEnabled"), "true");

    m.Click(credits->quenlixOn);
    ASSERT_EQ(m.opened.size(), 1u);
    EXPECT_EQ(m.opened[0], m.runtime->settings().GetString("links.makerSite"));
}

// The parameter picks the way out: true for the exit button, false for the Back key.
class CreditsExit : public testing::TestWithParam<bool> {};

TEST_P(CreditsExit, BackKeyAndExitButtonLeaveAlike) {
    Menus m;
    m.Open("Credits");
    auto* credits = m.Find<CreditsController>();
    m.Revealed(credits->transition);
    // Both ways run the same two frames, so the checks after it hold for either.
    auto leave = [&] {
        if (GetParam()) m.Click(credits->exit, 2);
        else {
            m.Script("0 key tap Back\n");
            m.Frames(2);
        }
    };
    leave();
    EXPECT_TRUE(credits->starting);
    EXPECT_EQ(credits->transition->state, State::FadeIn);
    // Remembered before the extra presses, to be compared once they have had their chance to do
    // harm.
    bool music = GameController::instance->musicEnabled;
    // A second press, and a press on the music switch, during the cover change nothing.
    leave();
    m.Click(credits->musicOn, 2);
    EXPECT_EQ(GameController::instance->musicEnabled, music);
    // One second is enough for the cover to finish; a second press that restarted it could overrun
    // the limit.
    EXPECT_GT(m.FramesToScene("TitleScreen", 60), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, CreditsExit, testing::Values(true, false));

// The real binary ---------------------------------------------------------------------------------------

/// Window pixels of the centres of the named objects of a scene at 1280x720, as the binary will lay them out.
std::map<std::string, std::string> ControlPoints(const std::string& scene, std::vector<std::string> names) {
    // A game inside the test, in the default window, finds where the controls lie. The binary then
    // gets those pixels in its input script, so the two must use the same size.
    Menus m;
    m.Open(scene);
    std::map<std::string, std::string> out;
    // Looks only at the top objects of the scene. A name that is not found there, or has nothing
    // to draw, is left out of the map, which is why callers check its size.
    for (auto& r : m.runtime->scene().roots())
        for (const std::string& n : names)
            if (r->name == n && r->renderer()) out[n] = m.At(Menus::Centre(r.get()));
    return out;
}

std::string RunGame(const std::filesystem::path& prefs, const std::string& args, int& status) {
    // Fixed options come first and the test's own arguments last. The exit status goes out through
    // the parameter, the printed text through the return value.
    auto r = test::RunCommand(std::string(SOARLOOP_BINARY) + " --headless --no-audio --data " + SOARLOOP_DATA_DIR +
                              " --prefs " + prefs.string() + " " + args);
    status = r.status;
    return r.output;
}

nlohmann::json ReadPrefs(const std::filesystem::path& dir) {
    std::ifstream in(dir / "prefs.json");
    // Exceptions are switched off, so a missing or broken file gives a discarded value here
    // instead of throwing.
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(MenusThroughTheBinary, CreditsSwitchesSurviveARestart) {
    auto at = ControlPoints("Credits", {"MusicOn", "SfxOn"});
    ASSERT_EQ(at.size(), 2u);
    test::TempDir dir;
    // Both runs are given this folder; it is the only thing that carries the switches from one
    // process to the next.
    std::filesystem::path prefs = dir.path() / "prefs";
    // First run: both off.
    std::ofstream(dir.path() / "off.txt") << "40 mouse down " << at["MusicOn"] << "\n41 mouse up\n"
                                          << "60 mouse down " << at["SfxOn"] << "\n61 mouse up\n90 quit\n";
    int status = 0;
    // The stream above is a temporary that closes at the end of its statement, so the script is on
    // disk before the game starts.
    std::string out = RunGame(prefs, "--scene Credits --input " + (dir.path() / "off.txt").string(), status);
    ASSERT_EQ(status, 0) << out;
    auto p = ReadPrefs(prefs);
    EXPECT_EQ(p.value("musicEnabled", ""), "false") << p.dump();
    EXPECT_EQ(p.value("sfxEnabled", ""), "false") << p.dump();

    // Second run on the same folder: the music switch starts off, so one press turns it back on.
    std::ofstream(dir.path() / "on.txt") << "40 mouse down " << at["MusicOn"] << "\n41 mouse up\n90 quit\n";
    // The picture is asked for at 30, before the press at 40, so it shows the switches as the
    // first run left them.
    out = RunGame(prefs,
                  "--scene Credits --input " + (dir.path() / "on.txt").string() + " --screenshot " +
                      (dir.path() / "credits.png").string() + "@30",
                  status);
    ASSERT_EQ(status, 0) << out;
    p = ReadPrefs(prefs);
    EXPECT_EQ(p.value("musicEnabled", ""), "true") << p.dump();
    EXPECT_EQ(p.value("sfxEnabled", ""), "false") << "untouched, as saved by the first run: " << p.dump();
}

TEST(MenusThroughTheBinary, TitleCreditsBackTitlePlayARunStarts) {
    auto title = ControlPoints("TitleScreen", {"Cog", "Play"});
    auto credits = ControlPoints("Credits", {"MusicOn", "Exit"});
    ASSERT_EQ(title.size(), 2u);
    ASSERT_EQ(credits.size(), 2u);
    test::TempDir dir;
    std::filesystem::path prefs = dir.path() / "prefs";
    // Each screen reveals for a third of a second and covers for another before the next one loads.
    std::ofstream(dir.path() / "menus.txt") << "40 mouse down " << title["Cog"] << "\n41 mouse up\n"
                                            << "120 mouse down " << credits["MusicOn"] << "\n121 mouse up\n"
                                            << "150 mouse down " << credits["Exit"] << "\n151 mouse up\n"
                                            << "230 mouse down " << title["Play"] << "\n231 mouse up\n"
                                            << "330 key tap Right\n"
                                            << "420 quit\n";
    // A third of a second is 20 frames at 60 a second. The cog is released at 41, so the credits
    // open near 61 and are revealed near 81, well before the press at 120. The exit is released at
    // 151, which leaves the title ready near 191 for the press at 230.
    int status = 0;
    std::filesystem::path trace = dir.path() / "trace.jsonl";
    std::string out =
        RunGame(prefs,
                "--scene TitleScreen --seed 3 --input " + (dir.path() / "menus.txt").string() + " --trace " +
                    trace.string() + " --screenshot " + (dir.path() / "credits.png").string() + "@130",
                status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Loading complete"), std::string::npos) << out;
    std::ifstream in(trace);
    std::string line;
    bool flew = false;
    int steps = 0;
    // The trace holds one JSON object to a line, and each line counts as a step of the level.
    while (std::getline(in, line)) {
        ++steps;
        auto j = nlohmann::json::parse(line);
        // The state may be written as a word or as another JSON value; the second is turned into
        // text, so a number 1 becomes "1" and both forms can be compared.
        std::string s = j["state"].is_string() ? j["state"].get<std::string>() : j["state"].dump();
        flew = flew || s.find("Flying") != std::string::npos || s == "1";
    }
    EXPECT_GT(steps, 0) << "the level ran";
    EXPECT_TRUE(flew) << "the bird took off in the run the title started";
    auto p = ReadPrefs(prefs);
    EXPECT_EQ(p.value("musicEnabled", ""), "false") << p.dump();
    // A run that never touched the sound switch need not have saved it, so a missing key passes
    // and only a saved "false" fails. Asking contains first also keeps the lookup from adding an
    // empty entry.
    EXPECT_FALSE(p.contains("sfxEnabled") && p["sfxEnabled"] == "false") << p.dump();
}

}  // namespace
}  // namespace soar
