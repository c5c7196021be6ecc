// The arrow keys move the keyboard and pad focus to the button drawn in that direction, on every menu
// screen of the real game: the expected button is read from where the buttons are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "level/LevelController.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "screens/BirdStore.h"
#include "screens/Button.h"
#include "screens/CreditsController.h"
#include "screens/EndingController.h"
#include "screens/HighScoreTable.h"
#include "screens/PauseController.h"
#include "screens/Scenes.h"
#include "screens/TitleScreenController.h"
#include "screens/TransitionController.h"

namespace soar {
namespace {

enum class Screen { Title, TitleMenu, Pause, End, WebEnd, Credits, Store, Table };

const char* ScreenName(Screen s) {
    switch (s) {
        case Screen::Title: return "title";
        case Screen::TitleMenu: return "title, menu open";
        case Screen::Pause: return "pause";
        case Screen::End: return "end panel";
        case Screen::WebEnd: return "web end panel";
        case Screen::Credits: return "credits";
        case Screen::Store: return "store";
        case Screen::Table: return "high-score table";
    }
    return "?";
}

Vec2 DirectionOf(const std::string& key) {
    if (key == "Left") return {-1, 0};
    if (key == "Right") return {1, 0};
    if (key == "Up") return {0, 1};
    return {0, -1};
}

/// The real scenes of the game, opened on one menu screen and left where its focus takes input.
class FocusScreen {
public:
    explicit FocusScreen(Screen screen, int width = 1280, int height = 720) : screen_(screen) {
        Log::SetQuiet(true);
        test::ResetSingletons();
        nlohmann::json prefs = nlohmann::json::object();
        // A saved name opens the table's name entry, keys and all.
        if (screen == Screen::Table) prefs["HighscorePlayerName"] = "robin";
        std::ofstream(dir.path() / "prefs.json") << prefs.dump();
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = width;
        o.height = height;
        runtime = std::make_unique<Runtime>(o);
        EXPECT_TRUE(runtime->settings().LoadFile(std::string(SOARLOOP_DATA_DIR) + "/settings.json", true));
        runtime->settings().Set("platform", screen == Screen::WebEnd ? "web" : "android");
        runtime->settings().Set("highscore.server", "http://127.0.0.1:9/");
        std::string error;
        EXPECT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
        const char* first = screen == Screen::Title || screen == Screen::TitleMenu ? "TitleScreen"
                            : screen == Screen::Credits                            ? "Credits"
                            : screen == Screen::Store                              ? "BirdStore"
                            : screen == Screen::Table                              ? "HighScoreTable"
                                                                                   : "Level";
        runtime->LoadScene(first);
        runtime->ApplySceneChange();
        // The opening reveal, and a little more.
        Frames(90);
        if (screen == Screen::TitleMenu) {
            runtime->scene().FindBehaviour<TitleScreenController>()->ChangeDropDownState();
            // The items fly to their places: half the way a frame.
            Frames(40);
        } else if (screen == Screen::Pause) {
            Tap("Back");
        } else if (screen == Screen::End || screen == Screen::WebEnd) {
            LevelController* level = runtime->scene().FindBehaviour<LevelController>();
            EXPECT_NE(level, nullptr);
            if (level && level->endingController) level->endingController->ShowEnding();
            Frames(60);
        }
    }
    ~FocusScreen() {
        runtime.reset();
        test::ResetSingletons();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0);
    }
    void Tap(const std::string& key) {
        test::ScriptFromNextFrame(*runtime, "0 key tap " + key + "\n");
        Frames(3);
    }
    ButtonFocus& focus() {
        Scene& s = runtime->scene();
        switch (screen_) {
            case Screen::Title:
            case Screen::TitleMenu: return s.FindBehaviour<TitleScreenController>()->focus();
            case Screen::Pause: return s.FindBehaviour<PauseController>()->focus();
            case Screen::End:
            case Screen::WebEnd: return s.FindBehaviour<LevelController>()->endingController->focus;
            case Screen::Credits: return s.FindBehaviour<CreditsController>()->focus();
            case Screen::Store: return s.FindBehaviour<BirdStore>()->focus();
            case Screen::Table: break;
        }
        return s.FindBehaviour<HighScoreTable>()->focus;
    }
    /// The focus's buttons that are on show now.
    std::vector<const Button*> Shown() {
        std::vector<const Button*> shown;
        for (const Button* b : focus().buttons)
            if (b && b->object && b->object->activeInHierarchy() && b->object->renderer() &&
                b->object->renderer()->sprite)
                shown.push_back(b);
        return shown;
    }
    const Button* Focused() {
        ButtonFocus& f = focus();
        return f.focused >= 0 && f.focused < static_cast<int>(f.buttons.size()) ? f.buttons[f.focused] : nullptr;
    }
    const Button* Named(const std::string& name) {
        for (const Button* b : Shown())
            if (b->object->name == name) return b;
        return nullptr;
    }
    bool FocusOn(const Button* b) {
        ButtonFocus& f = focus();
        for (std::size_t i = 0; i < f.buttons.size(); ++i)
            if (f.buttons[i] == b) {
                f.focused = static_cast<int>(i);
                return true;
            }
        return false;
    }

    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;

private:
    Screen screen_;
};

/// Where `to` is drawn from `from`, along `direction` and across it, from the middles of what they draw.
struct Offset {
    float along = 0, across = 0;
};
Offset OffsetOf(const Button& from, const Button& to, Vec2 direction) {
    Vec2 d = to.DrawnCentre() - from.DrawnCentre();
    return {d.x * direction.x + d.y * direction.y, std::abs(d.x * direction.y - d.y * direction.x)};
}

// A pixel is 0.01 units: middles a pixel apart (or half a pixel) stand on one line.
constexpr float kLine = 0.0125f;
bool Straight(Offset o) { return o.along > kLine && o.across <= o.along; }
bool ThatWay(Offset o) { return o.along > kLine && o.across <= 2 * o.along; }
bool Behind(Offset o) { return o.along < -kLine; }

enum class Way { Straight, ThatWay, Behind, Nowhere };

/// Where the focus must go from `from`: to a button more that way than across when there is one, else to
/// one at least half as far that way as across, else round to one behind, else (every button on the
/// focused one's line) nowhere.
Way Expected(const std::vector<const Button*>& shown, const Button& from, Vec2 direction) {
    auto any = [&](bool (*test)(Offset)) {
        for (const Button* b : shown)
            if (b != &from && test(OffsetOf(from, *b, direction))) return true;
        return false;
    };
    if (any(Straight)) return Way::Straight;
    if (any(ThatWay)) return Way::ThatWay;
    return any(Behind) ? Way::Behind : Way::Nowhere;
}

bool Goes(Way way, const Button& from, const Button& to, Vec2 direction) {
    const Offset o = OffsetOf(from, to, direction);
    switch (way) {
        case Way::Straight: return Straight(o);
        case Way::ThatWay: return ThatWay(o);
        case Way::Behind: return Behind(o);
        case Way::Nowhere: break;
    }
    return &from == &to;
}

const char* WayName(Way way) {
    switch (way) {
        case Way::Straight: return "straight that way";
        case Way::ThatWay: return "that way";
        case Way::Behind: return "round on the far side";
        case Way::Nowhere: break;
    }
    return "where it is";
}

// One move, named by the buttons' objects -------------------------------------------------------------

struct MoveCase {
    Screen screen;
    const char* from;
    const char* key;
    const char* to;
};

class FocusMove : public testing::TestWithParam<MoveCase> {};

TEST_P(FocusMove, GoesToTheButtonDrawnThatWay) {
    const MoveCase c = GetParam();
    FocusScreen screen(c.screen);
    const Button* from = screen.Named(c.from);
    const Button* to = screen.Named(c.to);
    ASSERT_NE(from, nullptr) << ScreenName(c.screen) << ": no " << c.from << " on show";
    ASSERT_NE(to, nullptr) << ScreenName(c.screen) << ": no " << c.to << " on show";
    // The case itself must agree with the screen: the button it expects lies that way, or, with none
    // that way, on the far side.
    const Vec2 direction = DirectionOf(c.key);
    const Way way = Expected(screen.Shown(), *from, direction);
    ASSERT_TRUE(Goes(way, *from, *to, direction))
        << c.to << " is not drawn " << WayName(way) << " (" << c.key << ") from " << c.from;

    ASSERT_TRUE(screen.FocusOn(from));
    screen.Tap(c.key);
    ASSERT_NE(screen.Focused(), nullptr);
    EXPECT_EQ(screen.Focused()->object->name, c.to) << ScreenName(c.screen) << ": " << c.key << " from " << c.from;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FocusMove,
    testing::Values(
        // The title's row: the store is drawn left of play, the other game right of it.
        MoveCase{Screen::Title, "Play", "Right", "OtherGame"}, MoveCase{Screen::Title, "Play", "Left", "Store"},
        MoveCase{Screen::Title, "Store", "Right", "Play"}, MoveCase{Screen::Title, "OtherGame", "Left", "Play"},
        MoveCase{Screen::Title, "Store", "Up", "Dropdown"}, MoveCase{Screen::Title, "OtherGame", "Up", "Cog"},
        MoveCase{Screen::Title, "Dropdown", "Right", "Cog"}, MoveCase{Screen::Title, "Cog", "Left", "Dropdown"},
        MoveCase{Screen::Title, "Cog", "Down", "OtherGame"}, MoveCase{Screen::Title, "Dropdown", "Down", "Store"},
        MoveCase{Screen::Title, "Store", "Left", "Dropdown"},
        // The drop-down column, the daily flight last.
        MoveCase{Screen::TitleMenu, "Dropdown", "Down", "Leaderboard"},
        MoveCase{Screen::TitleMenu, "Leaderboard", "Down", "Achievements"},
        MoveCase{Screen::TitleMenu, "MoreGames", "Down", "Daily"},
        MoveCase{Screen::TitleMenu, "Daily", "Up", "MoreGames"},
        MoveCase{Screen::TitleMenu, "Leaderboard", "Up", "Dropdown"},
        MoveCase{Screen::TitleMenu, "Daily", "Right", "Store"}, MoveCase{Screen::TitleMenu, "Store", "Left", "Daily"},
        // The pause strip: exit, restart, play; round from one end to the other.
        MoveCase{Screen::Pause, "PausePlay", "Left", "PauseRestart"},
        MoveCase{Screen::Pause, "PauseRestart", "Left", "PauseExit"},
        MoveCase{Screen::Pause, "PauseExit", "Right", "PauseRestart"},
        MoveCase{Screen::Pause, "PausePlay", "Right", "PauseExit"},
        MoveCase{Screen::Pause, "PauseExit", "Left", "PausePlay"},
        MoveCase{Screen::Pause, "PauseRestart", "Up", "PauseRestart"},
        // The end panel: the bar up on the left, play in the middle, more games down on the right.
        MoveCase{Screen::End, "Play", "Right", "MoreGames"}, MoveCase{Screen::End, "Play", "Left", "Shop"},
        MoveCase{Screen::End, "Shop", "Left", "Leaderboard"}, MoveCase{Screen::End, "Leaderboard", "Left", "Share"},
        MoveCase{Screen::End, "Leaderboard", "Right", "Shop"}, MoveCase{Screen::End, "MoreGames", "Left", "Play"},
        MoveCase{Screen::WebEnd, "LargePlay", "Left", "WebBar"},
        MoveCase{Screen::WebEnd, "LargePlay", "Right", "MoreGames"},
        MoveCase{Screen::WebEnd, "WebBar", "Down", "AppStore"},
        MoveCase{Screen::WebEnd, "PlayStore", "Right", "AppStore"},
        MoveCase{Screen::WebEnd, "Leaderboard", "Right", "Shop"},
        // The credits: the link on the left, the switches and the way back down the right.
        MoveCase{Screen::Credits, "Exit", "Up", "SfxOn"}, MoveCase{Screen::Credits, "SfxOn", "Up", "MusicOn"},
        MoveCase{Screen::Credits, "MusicOn", "Down", "SfxOn"}, MoveCase{Screen::Credits, "SfxOn", "Down", "Exit"},
        MoveCase{Screen::Credits, "MusicOn", "Left", "Maker"}, MoveCase{Screen::Credits, "Exit", "Left", "Maker"},
        // The store: the way back at the top left, the select button under the bird.
        MoveCase{Screen::Store, "Select", "Up", "Exit"}, MoveCase{Screen::Store, "Exit", "Down", "Select"},
        // The table: the on-screen keys in rows of nine, the buttons under them.
        MoveCase{Screen::Table, "KeyA", "Right", "KeyB"}, MoveCase{Screen::Table, "KeyI", "Down", "KeyR"},
        MoveCase{Screen::Table, "KeyI", "Right", "KeyA"}, MoveCase{Screen::Table, "KeyW", "Down", "Submit"},
        MoveCase{Screen::Table, "KeyDEL", "Down", "GoBack"}, MoveCase{Screen::Table, "KeyA", "Left", "Previous"},
        MoveCase{Screen::Table, "Submit", "Down", "GoBack"}, MoveCase{Screen::Table, "GoBack", "Up", "Submit"},
        MoveCase{Screen::Table, "Previous", "Right", "Next"}, MoveCase{Screen::Table, "Next", "Right", "GoBack"},
        MoveCase{Screen::Table, "GoBack", "Left", "Next"}));

// Every button, every arrow -----------------------------------------------------------------------------

struct SweepCase {
    Screen screen;
    int width, height;
};

class FocusSweep : public testing::TestWithParam<SweepCase> {};

// From each button on show, each arrow lands on a button drawn that way when one is, otherwise on one
// on the far side, and stays where every button stands on its line.
TEST_P(FocusSweep, EveryArrowFromEveryButtonGoesThatWay) {
    const Screen which = GetParam().screen;
    FocusScreen screen(which, GetParam().width, GetParam().height);
    const std::vector<const Button*> shown = screen.Shown();
    ASSERT_GE(shown.size(), 2u) << ScreenName(which);
    // Left and right leaf through the store's birds; only up and down move its focus.
    const std::vector<std::string> keys = which == Screen::Store
                                              ? std::vector<std::string>{"Up", "Down"}
                                              : std::vector<std::string>{"Left", "Right", "Up", "Down"};
    for (const Button* from : shown) {
        for (const std::string& key : keys) {
            ASSERT_TRUE(screen.FocusOn(from));
            screen.Tap(key);
            const Button* to = screen.Focused();
            ASSERT_NE(to, nullptr);
            const Vec2 direction = DirectionOf(key);
            const std::string where =
                std::string(ScreenName(which)) + ": " + key + " from " + from->object->name + " to " + to->object->name;
            const Way way = Expected(shown, *from, direction);
            EXPECT_TRUE(Goes(way, *from, *to, direction)) << where << ", not " << WayName(way);
        }
    }
}

// On a 16:9 window every screen; on a wide phone and on a tall one the screens that lay out by the corners.
INSTANTIATE_TEST_SUITE_P(Screens, FocusSweep,
                         testing::Values(SweepCase{Screen::Title, 1280, 720}, SweepCase{Screen::TitleMenu, 1280, 720},
                                         SweepCase{Screen::Pause, 1280, 720}, SweepCase{Screen::End, 1280, 720},
                                         SweepCase{Screen::WebEnd, 1280, 720}, SweepCase{Screen::Credits, 1280, 720},
                                         SweepCase{Screen::Store, 1280, 720}, SweepCase{Screen::Table, 1280, 720},
                                         SweepCase{Screen::TitleMenu, 2400, 1080}, SweepCase{Screen::End, 2400, 1080},
                                         SweepCase{Screen::Credits, 2400, 1080}, SweepCase{Screen::Store, 2400, 1080},
                                         SweepCase{Screen::TitleMenu, 1080, 1920},
                                         SweepCase{Screen::Credits, 1080, 1920}));

// Folding the menu with a click while the focus is on one of its items: the focus goes to the shown
// button drawn nearest to where the item was, not to a button across the screen.
TEST(TitleFocus, AFoldedMenusItemHandsTheFocusToTheNearestButton) {
    FocusScreen screen(Screen::TitleMenu);
    const Button* item = screen.Named("Achievements");
    const Button* dropdown = screen.Named("Dropdown");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(dropdown, nullptr);
    ASSERT_TRUE(screen.FocusOn(item));
    const Vec2 was = item->DrawnCentre();
    test::ScriptFromNextFrame(
        *screen.runtime,
        "0 mouse down " + test::WindowPixels(*screen.runtime, dropdown->DrawnCentre()) + "\n1 mouse up\n");
    screen.Frames(4);
    ASSERT_FALSE(screen.runtime->scene().FindBehaviour<TitleScreenController>()->dropdownEnabled);
    const Button* now = screen.Focused();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now, item);
    for (const Button* b : screen.Shown())
        EXPECT_LE((now->DrawnCentre() - was).SqrLength(), (b->DrawnCentre() - was).SqrLength()) << b->object->name;
}

// The store's left and right are its drawn arrows' keys: they leaf through the birds and leave the focus.
TEST(StoreFocus, LeftAndRightLeafThroughTheBirdsAndEnterPressesTheFocusedButton) {
    FocusScreen screen(Screen::Store);
    BirdStore& store = *screen.runtime->scene().FindBehaviour<BirdStore>();
    ASSERT_EQ(screen.Focused(), &store.select) << "the focus starts on select";
    screen.Tap("Right");
    screen.Tap("Right");
    EXPECT_EQ(store.birdSelectedIndex, 2);
    EXPECT_EQ(screen.Focused(), &store.select);
    screen.Tap("Left");
    EXPECT_EQ(store.birdSelectedIndex, 1);
    screen.Tap("Up");
    ASSERT_EQ(screen.Focused(), &store.exit);
    screen.Tap("Enter");
    EXPECT_TRUE(store.goingBack) << "Enter on the way back leaves the store";
}

}  // namespace
}  // namespace soar
