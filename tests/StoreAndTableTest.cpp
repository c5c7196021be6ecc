// The bird store and the high-score table through the real scenes, at real window sizes, with frames
// of 1/60 s and scripted input; the table against the real score server on loopback.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "ScoreTestSupport.h"
#include "TestSupport.h"
#include "core/GameController.h"
#include "core/NumberLabel.h"
#include "core/TextLabel.h"
#include "level/LevelController.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "player/BirdController.h"
#include "screens/BirdStore.h"
#include "screens/HighScoreTable.h"
#include "screens/Scenes.h"
#include "services/GameServices.h"
#include "services/HighScore.h"

namespace soar {
namespace {

/// The game's scenes on a fresh save seeded with `prefs`, opened on `first`.
class Screens {
public:
    // The order matters. The save is written before the runtime that is pointed at its folder
    // exists, and the settings, sprites and scene registrations are in place before the first
    // scene is opened. The 40 frames at the end, two thirds of a second of game time, let the
    // scene settle before a test sends input.
    Screens(const std::string& first, const nlohmann::json& prefs, int width = 1280, int height = 720,
            const std::string& server = "") {
        Log::SetQuiet(true);
        // These static pointers outlast a single Screens, and many are built in one process;
        // clearing them keeps a new runtime from meeting the instances of the last one.
        GameController::instance = nullptr;
        HighScore::instance = nullptr;
        std::ofstream(dir.path() / "prefs.json") << prefs.dump();
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = width;
        o.height = height;
        runtime = std::make_unique<Runtime>(o);
        EXPECT_TRUE(runtime->settings().LoadFile(std::filesystem::path(SOARLOOP_DATA_DIR) / "settings.json", true));
        // A test that names no server is sent to a loopback port instead of the address in the
        // shipped settings, so it never posts scores to the public table.
        runtime->settings().Set("highscore.server", server.empty() ? "http://127.0.0.1:9/" : server);
        // Shorter than the ten seconds FramesUntil waits by default, so a request without an
        // answer can time out within the wait.
        runtime->settings().Set("highscore.timeoutSeconds", "3");
        std::string error;
        EXPECT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
        runtime->LoadScene(first);
        runtime->ApplySceneChange();
        Frames(40);
    }
    // The runtime goes first, while Http is still up for anything it closes; the temporary folder
    // follows when the members are destroyed.
    ~Screens() {
        runtime.reset();
        Http::Shutdown();
    }
    // Game time advances by a fixed 1/60 s a frame however fast the loop runs, which makes
    // scripted input land on the same frame each time.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0);
    }
    /// Frames until `done` or `seconds` of real time (the network answers in its own time).
    template <class F>
    bool FramesUntil(F done, double seconds = 10) {
        // Measured on the steady clock, so a change of the system time cannot cut the wait short
        // or stretch it.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            Frames();
            // Gives the network threads real time to work; without it thousands of frames could
            // pass before an answer arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a condition that came true on the very last frame still counts.
        return done();
    }
    /// Script lines whose frames count from the next frame; runs them and a few frames more.
    void Play(const std::string& lines, int extra = 4) {
        int last = test::ScriptFromNextFrame(*runtime, lines);
        // A negative result means that the script was not accepted. ASSERT returns from Play only;
        // the calling test carries on with the failure recorded.
        ASSERT_GE(last, 0);
        // Script frames count from 0, so a script whose last line is on frame 6 needs 7 frames,
        // and the extra ones let the game react.
        Frames(last + 1 + extra);
    }
    /// A click (press and release) on the middle of `o`, in window pixels.
    std::string Click(const Object& o, int at = 0) {
        // The position is worked out now, not when the script runs, so the object must have a
        // renderer and already be where it will be clicked. The lines are returned as text so that
        // callers can join more input to them.
        Vec2 lo, hi;
        o.renderer()->Bounds(lo, hi);
        return std::to_string(at) + " mouse down " + test::WindowPixels(*runtime, (lo + hi) * 0.5f) + "\n" +
               std::to_string(at + 1) + " mouse up\n";
    }
    nlohmann::json Saved() {
        runtime->preferences().Flush();  // the game writes its saves on a thread of their own
        std::ifstream f(dir.path() / "prefs.json");
        // The last argument turns parse exceptions off; a malformed file gives a discarded value.
        return nlohmann::json::parse(f, nullptr, false);
    }
    template <class T>
    T& Find() {
        // The reference belongs to the current scene and is good only until that scene is
        // replaced.
        T* t = runtime->scene().FindBehaviour<T>();
        EXPECT_NE(t, nullptr);
        return *t;
    }

    // Declared first and so destroyed last, after the runtime that keeps its save here.
    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

// Taps are six frames apart, so that each is a separate press: for 2 the script taps on frames 0
// and 6. For 0 it is empty, which leaves the selection where it was.
std::string RightTaps(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(i * 6) + " key tap Right\n";
    return s;
}

// The store ---------------------------------------------------------------------------------------

struct BuyCase {
    // The doves in the save, the bird's place in the roster, and whether the first covers its
    // price.
    int total;
    int index;
    bool affordable;
};

class StoreBuying : public testing::TestWithParam<BuyCase> {};

// Goes to a locked bird, checks what is shown, then clicks and compares the save file with the
// screen. Name and price come from the GameController, so the table holds only totals and
// positions.
TEST_P(StoreBuying, SpendsExactlyThePriceOrShowsThePadlock) {
    const BuyCase c = GetParam();
    Screens game("BirdStore", {{"totalDovesCollected", c.total}});
    BirdStore& store = game.Find<BirdStore>();
    game.Play(RightTaps(c.index));
    ASSERT_EQ(store.birdSelectedIndex, c.index);
    const std::string name = GameController::instance->birdNames[static_cast<std::size_t>(c.index)];
    const int price = GameController::instance->birdThresholds[static_cast<std::size_t>(c.index)];

    // Locked: the silhouette, the unknown plate and the price, whatever the total.
    EXPECT_EQ(store.illustration->renderer()->sprite->name, "store_silhouette_" + name);
    EXPECT_EQ(store.birdLabel->renderer()->sprite, store.unknownLabel);
    EXPECT_TRUE(store.doveCountForUnlocking->object().activeSelf());
    EXPECT_EQ(store.doveCountForUnlocking->number, price);
    // Padlock and select button exclude each other: one is shown when the total is too small, the
    // other when it is enough.
    EXPECT_EQ(store.padlock->activeSelf(), !c.affordable);
    EXPECT_EQ(store.select.object->activeSelf(), c.affordable);

    // Achievements and plays are compared with the counts from before the click, so whatever was
    // reported or played earlier does not matter.
    const int reportsBefore = static_cast<int>(GameServices::ReportedAchievements().size());
    const int unlockPlays = store.audio->playCount();
    // Clicks whichever of the two is showing. In the unaffordable cases that is the padlock, and
    // the click must change nothing.
    game.Play(game.Click(store.select.object->activeSelf() ? *store.select.object : *store.padlock));
    nlohmann::json saved = game.Saved();
    if (c.affordable) {
        // Only the price is taken: 25 doves less 20 leaves 5, and 100000 less 100000 leaves 0.
        EXPECT_EQ(saved["totalDovesCollected"], c.total - price);
        EXPECT_EQ(saved["birdUnlocked" + name], 1);
        EXPECT_EQ(saved["birdType"], name);
        EXPECT_EQ(store.audio->clip, store.unlockingSfx);
        EXPECT_EQ(store.audio->playCount(), unlockPlays + 1);
        EXPECT_EQ(store.illustration->renderer()->sprite->name, "store_bird_" + name);
        EXPECT_EQ(store.total->number, c.total - price);
        EXPECT_FALSE(store.doveCountForUnlocking->object().activeSelf());
        EXPECT_TRUE(store.tick->activeSelf());
        // An ASSERT, because back() on the next line needs a list that is not empty.
        ASSERT_EQ(static_cast<int>(GameServices::ReportedAchievements().size()), reportsBefore + 1);
        EXPECT_EQ(GameServices::ReportedAchievements().back(), BirdStore::kAviaryAchievement);
    } else {
        EXPECT_EQ(saved["totalDovesCollected"], c.total);
        EXPECT_FALSE(saved.contains("birdUnlocked" + name));
        // The save began without a selected bird; the store itself fills in the doves.
        EXPECT_EQ(saved["birdType"], "doves");
        EXPECT_FALSE(store.tick->activeSelf());
    }
}

// The pairs 20 and 19, and 100000 and 99999, stand on either side of a price, so a comparison that
// is off by one fails. The 25 checks that change is kept.
INSTANTIATE_TEST_SUITE_P(RosterEnds, StoreBuying,
                         testing::Values(BuyCase{20, 1, true}, BuyCase{19, 1, false}, BuyCase{25, 1, true},
                                         BuyCase{100000, 12, true}, BuyCase{99999, 12, false}));

struct EdgeCase {
    int start;  // right taps before
    const char* key;
    int expected;
};

class StoreBrowsing : public testing::TestWithParam<EdgeCase> {};

// A tap always gives exactly one sound; which clip it is tells a move from a refusal.
TEST_P(StoreBrowsing, StopsAtEitherEndWithTheLockedSound) {
    const EdgeCase c = GetParam();
    Screens game("BirdStore", {});
    BirdStore& store = game.Find<BirdStore>();
    game.Play(RightTaps(c.start));
    const int plays = store.audio->playCount();
    game.Play(std::string("0 key tap ") + c.key + "\n");
    EXPECT_EQ(store.birdSelectedIndex, c.expected);
    EXPECT_EQ(store.audio->playCount(), plays + 1);
    // The selection did not move, so the tap ran into an end of the roster.
    const bool atEnd = c.expected == c.start;
    EXPECT_EQ(store.audio->clip, atEnd ? store.noSelectSfx : store.selectSfx);
}

// Index 12 is the last bird. Both ends are tried in both directions: outwards the selection stays,
// inwards it moves by one.
INSTANTIATE_TEST_SUITE_P(Ends, StoreBrowsing,
                         testing::Values(EdgeCase{0, "Left", 0}, EdgeCase{12, "Right", 12}, EdgeCase{0, "Right", 1},
                                         EdgeCase{12, "Left", 11}));

TEST(Store, FirstVisitUnlocksTheDovesSilentlyAndOpensOnTheSelectedBird) {
    {
        // The inner block destroys this Screens before the next is built, so the two never share
        // the static instances.
        Screens game("BirdStore", {});
        BirdStore& store = game.Find<BirdStore>();
        // The free unlock of the doves must not sound like a purchase.
        EXPECT_EQ(store.audio->playCount(), 0);
        EXPECT_EQ(game.Saved()["birdUnlockeddoves"], 1);
        EXPECT_EQ(game.Saved()["birdType"], "doves");
        EXPECT_TRUE(store.tick->activeSelf());
    }
    // A returning player: the saved owl, at index 7, is shown at once, with its own picture and
    // name plate instead of the silhouette.
    Screens game("BirdStore", {{"birdUnlockeddoves", 1}, {"birdUnlockedowl", 1}, {"birdType", "owl"}});
    BirdStore& store = game.Find<BirdStore>();
    EXPECT_EQ(store.birdSelectedIndex, 7);
    EXPECT_EQ(store.illustration->renderer()->sprite->name, "store_bird_owl");
    EXPECT_EQ(store.birdLabel->renderer()->sprite->name, "store_plate_owl");
    EXPECT_TRUE(store.tick->activeSelf());
}

// A name that is not in the roster falls back to index 0 for browsing, yet the doves get no tick
// because they are not the saved choice.
TEST(Store, ASavedBirdOutsideTheRosterOpensOnTheDovesWithoutATick) {
    Screens game("BirdStore", {{"birdUnlockeddoves", 1}, {"birdType", "dragon"}});
    BirdStore& store = game.Find<BirdStore>();
    EXPECT_EQ(store.birdSelectedIndex, 0);
    EXPECT_FALSE(store.tick->activeSelf());
}

TEST(Store, TheNextRunsFollowersTakeTheBoughtBirdsLookAndCall) {
    Screens game("BirdStore", {{"totalDovesCollected", 60}}, 2400, 1080);
    BirdStore& store = game.Find<BirdStore>();
    // Two taps on frames 0 and 6 reach the pigeon, and Enter on frame 8 buys it: 60 - 50 leaves
    // 10.
    game.Play(RightTaps(2) + "8 key tap Enter\n");
    ASSERT_EQ(GameController::instance->GetSelectedBird(), "pigeon");
    EXPECT_EQ(game.Saved()["totalDovesCollected"], 10);
    // Back to the title, then a run.
    game.Play("0 key tap Back\n", 40);
    EXPECT_EQ(game.runtime->scene().name(), "TitleScreen");
    // The run is opened directly instead of through the title's menu, so this test does not depend
    // on that menu. The choice of bird has to survive two changes of scene.
    game.runtime->LoadScene("Level");
    game.runtime->ApplySceneChange();
    game.Frames(10);
    ASSERT_NE(LevelController::instance, nullptr);
    const auto& pool = LevelController::instance->birdPool;
    ASSERT_FALSE(pool.empty());
    int calling = 0;
    for (Object* bird : pool) {
        ASSERT_NE(bird->renderer(), nullptr);
        ASSERT_NE(bird->renderer()->sprite, nullptr);
        // rfind with position 0 looks only at the start of the string, so this asks whether the
        // sprite's name begins with the prefix.
        EXPECT_EQ(bird->renderer()->sprite->name.rfind("pigeon_", 0), 0u) << bird->renderer()->sprite->name;
        auto* follower = bird->GetBehaviour<BirdController>();
        ASSERT_NE(follower, nullptr);
        // A follower takes its call when it first roosts on a slot in view.
        if (!follower->audio) continue;
        ++calling;
        ASSERT_NE(follower->audio->clip, nullptr);
        EXPECT_NE(follower->audio->clip->path.find("birds/pigeon"), std::string::npos) << follower->audio->clip->path;
    }
    // Followers without a call are skipped above; without this check the test would pass even if
    // none of them ever had one.
    EXPECT_GT(calling, 0);
    (void)store;
}

// The name entry ----------------------------------------------------------------------------------

struct FormatCase {
    const char* typed;
    const char* entered;
};
class NameFormat : public testing::TestWithParam<FormatCase> {};
TEST_P(NameFormat, KeepsOnlyLettersUpperCased) {
    EXPECT_EQ(HighScoreTable::GetFormatedStringFromInput(GetParam().typed), GetParam().entered);
}
// The fourth case holds a two-byte UTF-8 letter: neither byte is an ASCII letter, so both are
// dropped and only the z remains. Input with no letters at all gives an empty name.
INSTANTIATE_TEST_SUITE_P(Typed, NameFormat,
                         testing::Values(FormatCase{"ab1 c", "ABC"}, FormatCase{"Robin", "ROBIN"}, FormatCase{"", ""},
                                         FormatCase{"_-'!\xc3\xa9z", "Z"}, FormatCase{"A\nB\tC", "ABC"},
                                         FormatCase{"1234", ""}));

// One screen is kept through the whole test, so each step starts from the name the previous one
// left.
TEST(NameEntry, OpensOnATapTypesLettersCutsAtTwelveAndDeletesOnePerPress) {
    Screens game("HighScoreTable", {});
    HighScoreTable& t = game.Find<HighScoreTable>();
    // Closed: typing does nothing until the field is tapped.
    game.Play("0 text \"abc\"\n");
    EXPECT_EQ(t.playerName, "");
    EXPECT_FALSE(t.keyboard->activeSelf());
    // The click takes frames 0 and 1, and the text follows on frame 4, when the field is already
    // open. The digit and the space are dropped.
    game.Play(game.Click(*t.inputFrame) + "4 text \"ab1 c\"\n");
    EXPECT_TRUE(t.isFieldActive);
    EXPECT_TRUE(t.keyboard->activeSelf());
    EXPECT_EQ(t.playerName, "ABC");
    game.Play("0 text \"defghijklmnopq\"\n");
    // ABC leaves room for nine more letters, so D to L are taken and the rest are dropped: twelve
    // in all.
    EXPECT_EQ(t.playerName, "ABCDEFGHIJKL");
    // Backspace held for many frames removes one letter.
    game.Play("0 key down Backspace\n20 key up Backspace\n");
    // Held for 20 frames, yet only the L goes; the key has to be released and pressed again to
    // delete more.
    EXPECT_EQ(t.playerName, "ABCDEFGHIJK");
    game.Play("0 key tap Backspace\n3 key tap Backspace\n");
    EXPECT_EQ(t.playerName, "ABCDEFGHI");
    // The on-screen keys: a letter, then delete.
    game.Play(game.Click(*t.keys[25].object));
    // Key 25 types Z, the last letter, and key 26 deletes.
    EXPECT_EQ(t.playerName, "ABCDEFGHIZ");
    game.Play(game.Click(*t.keys[26].object));
    EXPECT_EQ(t.playerName, "ABCDEFGHI");
    // Only the beginning is compared, since the label may show something after the name.
    EXPECT_EQ(t.namePromptLabel->text.rfind("ABCDEFGHI", 0), 0u);
}

TEST(NameEntry, ASavedNameOpensTheEntryAtOnceAndPadFocusTypes) {
    Screens game("HighScoreTable", {{"HighscorePlayerName", "robin"}});
    HighScoreTable& t = game.Find<HighScoreTable>();
    EXPECT_TRUE(t.isFieldActive);
    // The name is stored in lower case here and still comes out in capitals.
    EXPECT_EQ(t.playerName, "ROBIN");
    // The pad: d-pad right twice, A (Space without text) types the focused key.
    game.Play("0 key tap Right\n3 key tap Right\n6 key tap Space\n");
    // Two steps to the right end on C, which is added to the saved name instead of replacing it.
    EXPECT_EQ(t.playerName, "ROBINC");
}

// The texts the table shows now, in the order of its objects.
void ShownTexts(const Object& o, std::vector<std::string>& out) {
    // A hidden object hides everything below it, so the walk stops here and leaves out texts whose
    // own flag is still on.
    if (!o.activeInHierarchy()) return;
    if (const TextLabel* label = o.GetBehaviour<TextLabel>()) out.push_back(label->text);
    for (auto& c : o.children()) ShownTexts(*c, out);
}
// Compares whole labels, not parts of them: a text with one character more does not match.
bool Shows(const HighScoreTable& t, const std::string& text) {
    std::vector<std::string> texts;
    ShownTexts(*t.table, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Once sent, the name entry goes whole, its caption and hint too, and the table opened again keeps it
// away: nothing asks for a name that has been sent.
TEST(NameEntry, ASentNameTakesTheWholeEntryAwayForAsLongAsTheScreenLives) {
    // No score server is given, so the entry has to go away on sending, without help from a
    // successful answer.
    Screens game("HighScoreTable", {{"bestScore", 5}});
    HighScoreTable& t = game.Find<HighScoreTable>();
    EXPECT_TRUE(Shows(t, "YOUR NAME"));
    EXPECT_TRUE(Shows(t, HighScoreTable::kPromptText));
    game.Play(game.Click(*t.inputFrame) + "4 text \"Robin\"\n");
    EXPECT_TRUE(Shows(t, "letters only, up to 12"));
    game.Play(game.Click(*t.submitButton.object));
    // The name is kept in the form that was typed after filtering, all capitals.
    EXPECT_EQ(game.Saved()["HighscorePlayerName"], "ROBIN");
    // Keys typed now reach no hidden field.
    game.Play("0 key tap Backspace\n3 text \"X\"\n");
    // Neither the Backspace nor the X may arrive: the field is closed as well as hidden.
    EXPECT_EQ(t.playerName, "ROBIN");
    // The first pass looks at the screen as sending left it, the second after the table has been
    // hidden and shown again.
    for (int again = 0; again < 2; ++again) {
        for (const char* text : {"YOUR NAME", "letters only, up to 12", "ROBIN", "ROBINl"})
            EXPECT_FALSE(Shows(t, text)) << text << (again ? ", opened again" : "");
        // Asks the hierarchy and not the object's own flag, because hiding a parent is enough to
        // take the button away.
        EXPECT_FALSE(t.submitButton.object->activeInHierarchy());
        EXPECT_FALSE(t.inputFrame->activeInHierarchy());
        EXPECT_FALSE(t.keyboard->activeInHierarchy());
        t.HideHighScore();
        t.ShowHighScore();
        game.Frames(4);
    }
}

// Sent with Enter, the submit button goes from under the focus: the button drawn nearest to it takes the
// focus (the way back, just under it), not one across the screen.
TEST(NameEntry, SentByKeyboardTheFocusGoesToTheNearestButton) {
    Screens game("HighScoreTable", {{"HighscorePlayerName", "robin"}, {"bestScore", 5}});
    HighScoreTable& t = game.Find<HighScoreTable>();
    // A reference, so after the Enter it shows the list as it is then. The iterator found in it is
    // used only before that point, since a changed list could invalidate it.
    const auto& buttons = t.focus.buttons;
    const auto submit = std::find(buttons.begin(), buttons.end(), &t.submitButton);
    ASSERT_NE(submit, buttons.end());
    // Puts the focus on the submit button directly, so the test does not depend on the route there
    // by arrow keys.
    t.focus.focused = static_cast<int>(submit - buttons.begin());
    // Taken before sending, while the button is still drawn.
    const Vec2 was = t.submitButton.DrawnCentre();
    game.Play("0 key tap Enter\n");
    ASSERT_FALSE(t.submitButton.object->activeInHierarchy());
    ASSERT_GE(t.focus.focused, 0);
    const Button* now = buttons[static_cast<std::size_t>(t.focus.focused)];
    // No button in the list may be nearer to the old place than the focused one. Squared lengths
    // give the same order as real distances and need no square root.
    for (const Button* b : buttons)
        EXPECT_LE((now->DrawnCentre() - was).SqrLength(), (b->DrawnCentre() - was).SqrLength()) << b->object->name;
    EXPECT_EQ(now, &t.goBackButton);
}

// Paging and the server ---------------------------------------------------------------------------

TEST(Paging, PreviousOnTheFirstPageStaysAndClicksNextShowsTheNextRanks) {
    Screens game("HighScoreTable", {});
    HighScoreTable& t = game.Find<HighScoreTable>();
    const int plays = t.audio->playCount();
    // There is no page before 0: the number stays, but the click still plays its sound.
    game.Play(game.Click(*t.previousButton.object));
    EXPECT_EQ(t.scorePage, 0);
    EXPECT_EQ(t.audio->playCount(), plays + 1);
    // Two clicks in one script, on frames 0 and 1 and on frames 4 and 5; the gap makes them
    // separate presses.
    game.Play(game.Click(*t.nextButton.object) + game.Click(*t.nextButton.object, 4));
    EXPECT_EQ(t.scorePage, 2);
    // Pages count from 0 and hold ten rows, so page 2 starts at rank 2 * 10 + 1 = 21 and ends at
    // 30. Ranks without an entry show dots.
    EXPECT_EQ(t.players[0]->text, "21. ...");
    EXPECT_EQ(t.players[9]->text, "30. ...");
    EXPECT_EQ(t.pageLabel->text, "21-30");
}

TEST(Server, DownShowsAClearLineAndThePlaceholders) {
    // The port was found free and nothing is started on it, so the connection fails on this
    // machine without touching a real server.
    const int port = test::FreePort();
    Screens game("HighScoreTable", {}, 1280, 720, "http://127.0.0.1:" + std::to_string(port) + "/");
    HighScoreTable& t = game.Find<HighScoreTable>();
    ASSERT_TRUE(game.FramesUntil([&] { return HighScore::instance->pendingRequests() == 0; }));
    // The last answer may have come in on the final frame of the wait; two more let the table show
    // it.
    game.Frames(2);
    EXPECT_EQ(t.status->text, HighScoreTable::kUnreachableText);
    EXPECT_EQ(t.players[0]->text, "1. ...");
    EXPECT_EQ(t.scores[0]->text, "...");
}

TEST(Server, SubmitFromTheTableAndPageThroughIt) {
    // Built before the screens, which need its address, and destroyed after them, so it is still
    // there while the game shuts down.
    test::ServerUnderTest server(test::Backend::Sqlite);
    ASSERT_TRUE(server.ready());
    Screens game("HighScoreTable", {{"bestScore", 500}}, 2400, 1080, server.address());
    HighScoreTable& t = game.Find<HighScoreTable>();
    HighScore& hs = *HighScore::instance;
    // Eleven other players, 10 to 110.
    for (int i = 1; i <= 11; ++i) hs.SendScore(std::string("player") + static_cast<char>('a' + i), i * 10, 0);
    // The names run from playerb with 10 to playerl with 110, as 'a' + 1 is b and 'a' + 11 is l.
    // They must all be stored before the table is read, or the ranks below would shift.
    ASSERT_TRUE(game.FramesUntil([&] { return hs.pendingRequests() == 0; }));

    game.Play(game.Click(*t.inputFrame) + "4 text \"Robin\"\n");
    EXPECT_EQ(t.playerName, "ROBIN");
    game.Play(game.Click(*t.submitButton.object));
    EXPECT_FALSE(t.submitButton.object->activeSelf());
    EXPECT_EQ(game.Saved()["HighscorePlayerName"], "ROBIN");
    // What gets sent is the saved best score, and it is noted in the save as the last one
    // submitted.
    EXPECT_EQ(game.Saved()["lastScoreSubmitted"], 500);
    // Rows are filled when the server answers, so this waits in real time instead of counting
    // frames.
    ASSERT_TRUE(game.FramesUntil([&] { return t.players[0]->text == "1. ROBIN"; }));
    EXPECT_EQ(t.scores[0]->text, "500");
    EXPECT_EQ(t.players[1]->text, "2. PLAYERL");
    // Robin is first with 500 and the others follow from 110 down in tens, so rank 10 has 110 - 8
    // * 10 = 30.
    EXPECT_EQ(t.scores[9]->text, "30");
    EXPECT_EQ(t.status->text, HighScoreTable::kSentText);
    // The last request to finish leaves its rows: page on once the first page's are all in.
    ASSERT_TRUE(game.FramesUntil([&] { return hs.pendingRequests() == 0; }));

    game.Play(game.Click(*t.nextButton.object));
    // Twelve entries leave two for the second page: rank 11 with 20 and rank 12 with 10. The rows
    // after them stay placeholders.
    ASSERT_TRUE(game.FramesUntil([&] { return t.players[0]->text == "11. PLAYERC"; }))
        << t.scorePage << " " << t.players[0]->text << " " << t.players[1]->text;
    EXPECT_EQ(t.players[1]->text, "12. PLAYERB");
    EXPECT_EQ(t.players[2]->text, "13. ...");
    EXPECT_EQ(t.scores[2]->text, "...");
    game.Play(game.Click(*t.previousButton.object));
    ASSERT_TRUE(game.FramesUntil([&] { return t.players[0]->text == "1. ROBIN"; }));
}

TEST(Server, AVerifiedEntryGetsItsTickAfterTheNameAndOthersNone) {
    test::ServerUnderTest server(test::Backend::Sqlite);
    ASSERT_TRUE(server.ready());
    std::string error;
    // Entries go straight into the server's store, because the verified mark is what is tested and
    // the order of scores fixes the rows: 300, 200, 100. The third name has the full twelve
    // letters, which leaves the least room for a tick.
    for (auto [name, score, verified] :
         {std::tuple{"robin", 300, true}, std::tuple{"kite", 200, false}, std::tuple{"abcdefghijkl", 100, true}})
        ASSERT_TRUE(server.store->Submit("soarloop", name, score, verified, error)) << error;
    Screens game("HighScoreTable", {}, 1280, 720, server.address());
    HighScoreTable& t = game.Find<HighScoreTable>();
    ASSERT_TRUE(game.FramesUntil([&] { return t.players[2]->text == "3. ABCDEFGHIJKL"; }));
    // Rows 0 and 2 hold the verified entries; row 1 is checked for having no tick further down.
    for (int row : {0, 2}) {
        const Object& tick = *t.ticks[static_cast<std::size_t>(row)];
        ASSERT_TRUE(tick.activeInHierarchy()) << row;
        ASSERT_NE(tick.renderer(), nullptr);
        ASSERT_NE(tick.renderer()->sprite, nullptr);
        Vec2 lo, hi;
        tick.renderer()->Bounds(lo, hi);
        // Between the end of the name and the start of the score, on the name's line.
        const float nameEnd = t.players[static_cast<std::size_t>(row)]->object().position().x +
                              t.players[static_cast<std::size_t>(row)]->Width();
        // A score ends at its object's position, so its left edge is the position minus the width;
        // a name starts at its position, so its right edge is the position plus the width.
        const float scoreStart = t.scores[static_cast<std::size_t>(row)]->object().position().x -
                                 t.scores[static_cast<std::size_t>(row)]->Width();
        EXPECT_GT(lo.x, nameEnd) << row;
        EXPECT_LT(hi.x, scoreStart) << row;
        const float lineTop = t.players[static_cast<std::size_t>(row)]->object().position().y;
        // y grows upwards and the label's position is the top of its line: the tick may rise 0.005
        // above it and must stay within 0.1 below.
        EXPECT_LT(hi.y, lineTop + 0.005f) << row;
        EXPECT_GT(lo.y, lineTop - 0.1f) << row;
    }
    EXPECT_FALSE(t.ticks[1]->activeSelf());
    for (std::size_t row = 3; row < HighScoreTable::kRows; ++row) EXPECT_FALSE(t.ticks[row]->activeSelf()) << row;
    // The next page has no entries: no ticks on its placeholders.
    game.Play(game.Click(*t.nextButton.object));
    // Placeholder text alone could already be there while the request is still running, so the
    // wait asks for both.
    ASSERT_TRUE(game.FramesUntil(
        [&] { return t.players[0]->text == "11. ..." && HighScore::instance->pendingRequests() == 0; }));
    game.Frames(2);
    EXPECT_FALSE(t.ticks[0]->activeSelf());
    EXPECT_FALSE(t.ticks[2]->activeSelf());
}

// The real binary ---------------------------------------------------------------------------------

std::string RunCommand(const std::string& cmd) { return test::RunCommand(cmd).output; }

// Runs the server and the game as separate processes and judges them only by what they leave
// behind: a screenshot, the save file and the server's answer. Both game runs share one save
// folder, so the second starts from the state the first wrote.
TEST(WebEndToEnd, TableWithATypedNameThenTheStoreThroughTheBinary) {
    test::TempDir dir;
    const int port = test::FreePort();
    const std::string server = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string db = (dir.path() / "scores.db").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The list is variadic, so its end must be passed as a real null pointer of type char*; a
        // bare 0 might be passed as an int.
        execl(SOARLOOP_SCORES_BINARY, SOARLOOP_SCORES_BINARY, "--listen", ("127.0.0.1:" + std::to_string(port)).c_str(),
              "--db", db.c_str(), "--data", SOARLOOP_DATA_DIR, static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit leaves at once, so the child does not run the test
        // program's exit handlers or go on as a second copy of the tests.
        _exit(127);
    }
    // Stops the server from a destructor, so that an ASSERT that returns early cannot leave it
    // running; waitpid then collects the finished process.
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    // Wait (bounded) for the server to answer.
    bool up = false;
    // At most 250 tries with 20 ms between them, about 5 seconds plus the requests. A server that
    // never starts fails the test instead of hanging it.
    for (int i = 0; i < 250 && !up; ++i) {
        up = test::RawRequest(
                 port, test::FormPost("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1&time_based=0")) == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up);

    const auto prefs = dir.path() / "prefs";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "prefs.json") << R"({"totalDovesCollected": 120, "bestScore": 77})";
    const std::string game = std::string(SOARLOOP_BINARY) + " --headless --platform web --data " + SOARLOOP_DATA_DIR +
                             " --prefs " + prefs.string() + " --set highscore.server=" + server;
    // The table: tap the name field, type, submit; plenty of frames for the loopback answer.
    std::ofstream(dir.path() / "table.txt") << "40 mouse down 952 186\n41 mouse up\n45 text \"Robin 2\"\n"
                                               "60 mouse down 952 468\n61 mouse up\n900 quit\n";
    // The picture is taken on frame 899, one before the script quits on frame 900, so it shows the
    // table after the submission.
    std::string out = RunCommand(game + " --scene HighScoreTable --input " + (dir.path() / "table.txt").string() +
                                 " --screenshot " + (dir.path() / "table.png").string() + "@899");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "table.png")) << out;
    // The store: to the reindeer (100), buy it.
    std::ofstream(dir.path() / "store.txt") << "40 key tap Right\n46 key tap Right\n52 key tap Right\n"
                                               "70 mouse down 640 606\n71 mouse up\n120 quit\n";
    // Three taps to the right reach the reindeer and the click buys it. The command returns only
    // when the game has ended, so its save can be read directly afterwards.
    out = RunCommand(game + " --scene BirdStore --input " + (dir.path() / "store.txt").string());

    std::ifstream f(prefs / "prefs.json");
    nlohmann::json saved = nlohmann::json::parse(f, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << out;
    // Typed as "Robin 2"; the space and the digit are dropped on the way.
    EXPECT_EQ(saved["HighscorePlayerName"], "ROBIN");
    EXPECT_EQ(saved["lastScoreSubmitted"], 77);
    EXPECT_EQ(saved["birdType"], "reindeer");
    EXPECT_EQ(saved["birdUnlockedreindeer"], 1);
    // 120 doves less the 100 for the reindeer.
    EXPECT_EQ(saved["totalDovesCollected"], 20);

    std::string body;
    // Asks the server directly, to prove that the score arrived there and was not merely noted in
    // the local save.
    EXPECT_EQ(
        test::RawRequest(port, test::FormPost("/php/retrieve_scores.php", "game_name=soarloop&min_rank=1&time_based=0"),
                         "127.0.0.1", &body),
        200);
    // The answer carries the score of 77 next to the name, which the server gives in lower case.
    EXPECT_NE(body.find("1_77_robin"), std::string::npos) << body;
}

}  // namespace
}  // namespace soar
