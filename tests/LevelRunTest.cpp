// A whole level scene on a small chunk library of its own: the start sequence, the exits behind
// the cover, the library kept across reloads, and damaged chunk files.
#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "core/TextLabel.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/LevelErrorNotice.h"
#include "level/TileMap.h"
#include "platform/Random.h"
#include "player/BirdController.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "screens/DovesCounterController.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"
#include "services/GameServices.h"

namespace soar {
namespace {

// Every library chunk: entrance at (0, 0.48), exit at (0.8, 0.48), one dove slot, a floor.
std::string LibraryChunk(const std::string& name, int difficulty) {
    // The runs fill the 6 by 3 grid exactly: 1 + 4 + 1 + 1 + 5 + 6 = 18 cells. Entrance and exit
    // are five cells of 0.16 apart, and the chain adds one more cell, so a chunk takes 0.8 + 0.16
    // = 0.96 units of the run. Changing the layout shifts the positions the tests expect.
    return "<level w=\"6\" h=\"3\" name=\"" + name + "\"><active>entrance,-:4,exit,bird,-:5,r:6</active><difficulty>" +
           std::to_string(difficulty) + "</difficulty></level>";
}

// Chunks keep the order of the list and are named after their difficulty, so {0, 3} gives "d0" and
// then "d3".
std::string Library(std::initializer_list<int> difficulties) {
    std::string s = "<chunks>";
    for (int d : difficulties) s += LibraryChunk("d" + std::to_string(d), d);
    return s + "</chunks>";
}

// The bed in cell 7, at (0.16, 0.32); the exit in cell 11, at (0.8, 0.32).
const char* kFirst =
    R"(<chunks><level w="6" h="3" name="first"><active>-:7,start_right,-:3,exit,r:6</active></level></chunks>)";

// Writes chunk files to a temporary directory and runs a real level scene on them. Open loads the
// scene, Frames advances it, and the raw pointers give the tests access to what Build made. Each
// load of "Level" runs Build again and points them at the new scene.
class LevelRun : public testing::Test {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // text is on disk before a runtime reads it.
    void Write(const std::string& name, const std::string& text) {
        auto dir = data.path() / "levels" / "chunks";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name) << text;
    }

    // The default library has candidates for every band: 0 and 3 for 0 to 3; 3, 4 and 5 for 3 to
    // 6; 4, 5 and 7 for 4 to 7; 5, 7 and 10 for 5 to 10. A null first leaves first.xml unwritten.
    void Open(const std::string& library = Library({0, 3, 4, 5, 7, 10}), const char* first = kFirst) {
        Log::SetQuiet(true);
        test::ResetSingletons();
        Write("chunks.xml", library);
        if (first) Write("first.xml", first);
        RuntimeOptions o = test::HeadlessOptions(prefs.path());
        o.dataDir = data.path();
        runtime = std::make_unique<Runtime>(o);
        coverIn = test::MakeFrames("cover_in", 10);
        coverOut = test::MakeFrames("cover_out", 10);
        // Runs on the first load and again on each Restart or Finish that reloads the level, so it
        // must not rely on being called once.
        runtime->RegisterScene("Level", [this](Scene& s) { Build(s); });
        // Destinations of the exits. They stay empty because the tests look only at the name of
        // the scene reached.
        for (const char* n : {"TitleScreen", "BirdStore", "EndScreen"}) runtime->RegisterScene(n, [](Scene&) {});
        runtime->LoadScene("Level");
        // Applies the requested load at once, so level, transition and notice are set when Open
        // returns.
        runtime->ApplySceneChange();
    }

    // Only creates and wires the objects. The level's start sequence runs in the first frame,
    // which is why fields can still be filled in after AddBehaviour and why tests can plant values
    // between Open and Frames.
    void Build(Scene& s) {
        GameController::Create(s);
        // Created on every load, yet after a reload the manager of the first load is expected to
        // remain the instance, with its templates.
        s.CreateObject("ChunksManager").AddBehaviour<ChunksManager>();
        transition = &s.CreateObject("Transition").AddBehaviour<TransitionController>();
        transition->inSprites = coverIn;
        transition->outSprites = coverOut;
        auto& doves = s.CreateObject("Doves").AddBehaviour<DovesCounterController>();
        level = &s.CreateObject("Level").AddBehaviour<LevelController>();
        level->transition = transition;
        level->dovesCounter = &doves;
        // The template names are the tokens used in LibraryChunk and kFirst; "-" has no template.
        // The collider is one 0.16 cell wide and high.
        auto solid = std::make_shared<Object>("r");
        solid->layer = 9;
        solid->AddBoxCollider({0.16f, 0.16f});
        auto bird = std::make_shared<Object>("bird");
        bird->tag = "Bird";
        // Reported before the first frame, so the start sequence finds the error already there.
        if (!templateError.empty()) level->Fail(templateError);
        level->tilePrefabs = {solid, bird, std::make_shared<Object>("entrance"), std::make_shared<Object>("exit"),
                              std::make_shared<Object>("start_right")};
        auto dove = std::make_shared<Object>("dove");
        // Doves on layer 10 and the player on layer 8 are the pair whose collisions the start
        // sequence has to switch off.
        dove->layer = 10;
        dove->AddBody().setGravityScale(0);
        dove->AddBehaviour<BirdController>().enabled = false;
        level->birdPrefab = dove;
        Object& loading = s.CreateObject("Loading");
        loading.SetActive(false);
        level->loadingIndicator = &loading;
        Object& p = s.CreateObject("Player");
        p.layer = 8;
        level->player = &p.AddBehaviour<PlayerController>();
        // Off by default so that input and flight don't move the player while a test measures the
        // start; LevelTakeOff turns it on.
        level->player->enabled = false;
        level->player->level = level;
        Object& cam = s.CreateObject("Camera");
        // Well away from the bed, so the test can tell that the level moved the camera in x and y
        // and left z at -10.
        cam.setPosition({3, 3, -10});
        level->camera = &cam.AddBehaviour<CameraController>();
        level->camera->enabled = false;
        notice = &s.CreateObject("LevelError").AddBehaviour<LevelErrorNotice>();
        notice->level = level;
    }

    // Each frame is 0.02 s, so 40 frames are 0.8 s of game time and 60 are 1.2 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(0.02);
    }

    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    long Count(const Log::Capture& c, const std::string& prefix) const {
        return std::count_if(c.Lines().begin(), c.Lines().end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    // Declared before the runtime, so destroyed after it: the directories outlast whatever still
    // uses them.
    test::TempDir data, prefs;
    /// Set before Open: the scene's template table failed to load.
    std::string templateError;
    SpriteArray coverIn, coverOut;
    std::unique_ptr<Runtime> runtime;
    // These three point into the current scene, which owns the objects. Once a scene other than
    // "Level" is loaded, nothing renews them.
    LevelController* level = nullptr;
    TransitionController* transition = nullptr;
    LevelErrorNotice* notice = nullptr;
};

TEST_F(LevelRun, StartSequenceBuildsTheRunAndRevealsIt) {
    Open();
    Log::Capture capture;
    // Planted so that the reset to 0 can be seen; the background colour below is cleared for the
    // same reason.
    GameController::instance->doveCollectedInLevel = 7;
    runtime->scene().camera().backgroundColor = Color{};
    // A static count that other tests may have raised, so only the difference is checked.
    const int adRequests = AdsManager::loadRequests;
    Random::Seed(3);
    Frames(1);

    ASSERT_TRUE(level->loadError.empty()) << level->loadError;
    EXPECT_EQ(Count(capture, "Time to load = "), 1);
    // The number says its unit.
    EXPECT_EQ(
        std::count_if(capture.Lines().begin(), capture.Lines().end(),
                      [](const std::string& l) { return std::regex_match(l, std::regex("Time to load = \\d+ ms")); }),
        1);
    EXPECT_EQ(Count(capture, "Cannot find: "), 0);
    EXPECT_EQ(LevelController::instance, level);
    EXPECT_EQ(LevelController::getPlayer(), level->player);
    EXPECT_EQ(LevelController::getCamera(), level->camera);
    EXPECT_EQ(LevelController::getActiveMap(), nullptr);

    // The opening chunk's bed put the player and the camera.
    EXPECT_NEAR(level->player->startPosition.x, 0.08f, 1e-6);
    // The bed's cell is at (0.16, 0.32); the player starts half a cell to the left and half a cell
    // up, at (0.08, 0.40).
    EXPECT_NEAR(level->player->startPosition.y, 0.40f, 1e-6);
    EXPECT_FLOAT_EQ(level->player->object().rotation(), 90);
    Vec3 cam = level->camera->object().position();
    EXPECT_NEAR(cam.x, 0.08f, 1e-6);
    EXPECT_NEAR(cam.y, 0.40f, 1e-6);
    EXPECT_FLOAT_EQ(cam.z, -10);

    // The opening copy and 80 chunks laid out; those not copied yet read as none.
    ASSERT_EQ(level->chunks.size(), 81u);
    EXPECT_EQ(level->chunkToLoad, 80);
    ASSERT_TRUE(level->firstChunk);
    // The template of the opening chunk stays hidden; what shows is its copy, chunks[0].
    EXPECT_FALSE(level->firstChunk->activeSelf());
    // The first frame showed the chunks within reach, each with its dove.
    EXPECT_EQ(level->maxChunkListIndex, 3);
    // Chunk k starts at 0.96 * k. With the player at 0.08 and a reach of 3 units the limit is
    // 3.08, so chunk 3 at 2.88 shows and chunk 4 at 3.84 doesn't. An entry not copied yet is null
    // and counts as hidden.
    for (int k = 0; k < 81; ++k) EXPECT_EQ(level->chunks[k] && level->chunks[k]->activeSelf(), k <= 3) << k;
    ASSERT_EQ(level->birdPool.size(), 15u);
    int shown = 0;
    for (Object* b : level->birdPool) shown += b->activeSelf();
    // The opening chunk has no dove slot, so the doves are those of chunks 1 to 3.
    EXPECT_EQ(shown, 3);

    EXPECT_FALSE(runtime->LayersCollide(8, 10));
    EXPECT_EQ(GameController::instance->doveCollectedInLevel, 0);
    EXPECT_EQ(runtime->scene().camera().backgroundColor, Color::FromBytes(139, 149, 109));
    EXPECT_EQ(AdsManager::loadRequests, adRequests + 1);
    EXPECT_EQ(transition->state, TransitionController::State::FadeOut);

    // The rest are copied a few a step: then every chunk is there, each from its band, laid end to end.
    for (int i = 0; i < 200 && level->PendingCopies() > 0; ++i) Frames(1);
    // The loop above gives up after 200 frames, so a copy queue that stalls fails here instead of
    // hanging the test.
    EXPECT_EQ(level->PendingCopies(), 0u);
    ASSERT_NE(level->chunks[0], nullptr);
    EXPECT_EQ(level->chunks[0]->name, "first");
    EXPECT_EQ(level->chunks[0]->position(), (Vec3{0, 0, 0}));
    for (int k = 1; k <= 80; ++k) {
        ASSERT_NE(level->chunks[k], nullptr) << k;
        const Object& c = *level->chunks[k];
        int low = 0, high = 0;
        // The opening chunk isn't drawn from the library, so chunk k was selection k - 1.
        LevelController::GetBandForIndex(k - 1, low, high);
        int d = LevelController::ActiveMap(c)->difficulty;
        EXPECT_TRUE(d >= low && d <= high) << k << ": " << d;
        EXPECT_NEAR(c.position().x, 0.96 * k, 1e-4) << k;
        // The opening exit is at 0.32 and a library entrance at 0.48, so the first library chunk
        // is lowered by 0.16. Its exit is as high as its entrance, so the others stay at that
        // height.
        EXPECT_NEAR(c.position().y, 0.32f - 0.48f, 1e-6) << k;
        EXPECT_EQ(c.activeSelf(), k <= 3) << k;
    }
}

// The action is a plain function pointer, so the lambdas in the cases can't capture anything.
struct ExitCase {
    const char* name;
    void (*action)(LevelController&);
    bool lastLevel;
    const char* scene;
};

class LevelExit : public LevelRun, public testing::WithParamInterface<ExitCase> {};

TEST_P(LevelExit, LeavesOnceTheCoverIsDrawn) {
    Open();
    Frames(40);  // the reveal ends
    ASSERT_EQ(transition->state, TransitionController::State::None);
    // With currentLevel at 9, Finish leads to the end screen instead of reloading the level.
    if (GetParam().lastLevel) GameController::instance->currentLevel = 9;
    Scene* before = &runtime->scene();
    GetParam().action(*level);
    EXPECT_EQ(transition->state, TransitionController::State::FadeIn);
    // Two frames are too few to draw the cover, so the old scene must still be running.
    Frames(2);
    EXPECT_EQ(&runtime->scene(), before);
    Frames(60);
    // The old scene is only compared by address from here on, not read.
    EXPECT_NE(&runtime->scene(), before);
    EXPECT_EQ(runtime->scene().name(), GetParam().scene);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelExit,
    testing::Values(ExitCase{"Restart", [](LevelController& l) { l.Restart(); }, false, "Level"},
                    ExitCase{"Finish", [](LevelController& l) { l.Finish(); }, false, "Level"},
                    ExitCase{"FinishLast", [](LevelController& l) { l.Finish(); }, true, "EndScreen"},
                    ExitCase{"Exit", [](LevelController& l) { l.Exit(); }, false, "TitleScreen"},
                    ExitCase{"GoToShop", [](LevelController& l) { l.GoToShop(); }, false, "BirdStore"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelRun, FinishCountsOnceAndReloadsBehindTheLoadingIndicator) {
    Open();
    Frames(40);
    level->Finish();
    // The second call must not count the level again or start another exit.
    level->Finish();
    EXPECT_EQ(GameController::instance->currentLevel, 1);
    EXPECT_TRUE(level->finishing);
    // The load starts only once the cover is drawn; until then there is no operation to look at.
    EXPECT_FALSE(level->asyncOp);
    // Building the next scene re-points the fixture's fields, so hold on to this run's.
    LevelController* run = level;
    TransitionController* cover = transition;
    Scene* before = &runtime->scene();
    int frames = 0;
    // Stops in the frame in which the load starts, while the old scene and the run's fields can
    // still be read. The limit of 60 keeps a missing load from looping forever.
    while (!run->asyncOp && frames < 60) {
        Frames(1);
        ++frames;
    }
    // An ASSERT, because the checks below read objects that belong to the old scene.
    ASSERT_EQ(&runtime->scene(), before);
    ASSERT_TRUE(run->asyncOp);
    EXPECT_TRUE(run->loadingIndicator->activeSelf());
    EXPECT_EQ(cover->state, TransitionController::State::None);
    Frames(5);
    EXPECT_NE(&runtime->scene(), before);
    EXPECT_EQ(runtime->scene().name(), "Level");
    EXPECT_EQ(GameController::instance->currentLevel, 1);
}

TEST_F(LevelRun, ReloadKeepsTheLibraryBuiltOnce) {
    Open();
    // Capturing before the first frame catches the library being built; a second build after the
    // restart would log a second line.
    Log::Capture capture;
    Frames(40);
    ChunksManager* manager = ChunksManager::instance;
    ASSERT_TRUE(manager);
    std::vector<Object*> templates = manager->Templates();
    level->Restart();
    Frames(60);
    Frames(1);
    EXPECT_EQ(ChunksManager::instance, manager);
    EXPECT_EQ(manager->Templates(), templates);
    EXPECT_EQ(Count(capture, "Time to load = "), 1);
    ASSERT_TRUE(LevelController::instance);
    EXPECT_EQ(LevelController::instance->chunks.size(), 81u);
    // The same pointers, not just equal chunks: the new level draws from the templates of the
    // first load.
    EXPECT_EQ(LevelController::instance->chunksDef, templates);
}

// The first of the mentions must also appear in the on-screen message; the others are looked for
// only in loadError. The EmptyBand case has nothing above 4, so it fails at selection 13, the
// first to ask for 5 to 10.
struct BrokenCase {
    const char* name;
    std::string library;
    const char* first;
    std::vector<std::string> mentions;
};

class LevelBroken : public LevelRun, public testing::WithParamInterface<BrokenCase> {};

TEST_P(LevelBroken, LogsOneMessageAndShowsNothing) {
    // Starts before Open, so a message logged while the scene is being built would count too.
    Log::Capture capture;
    Open(GetParam().library, GetParam().first);
    Frames(30);
    const std::string& e = level->loadError;
    for (const std::string& m : GetParam().mentions) EXPECT_NE(e.find(m), std::string::npos) << e;
    EXPECT_EQ(Count(capture, "Level cannot be built: "), 1);
    for (Object* c : level->chunks) EXPECT_FALSE(c && c->activeSelf());
    EXPECT_EQ(transition->state, TransitionController::State::None);  // revealed, with the reason on screen
    Object* message = notice->object().FindChild("message");
    ASSERT_NE(message, nullptr);
    std::string shown = message->GetBehaviour<TextLabel>()->text;
    // The notice breaks its text into lines, so a phrase may be split by a newline; spaces make it
    // searchable again.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    EXPECT_NE(shown.find("The level cannot be built."), std::string::npos) << shown;
    EXPECT_NE(shown.find(GetParam().mentions[0]), std::string::npos) << shown;
    EXPECT_EQ(runtime->exitStatus(), 1);
    runtime->Quit(0);  // closing the window does not turn the failure into success
    EXPECT_EQ(runtime->exitStatus(), 1);
}

struct TakeOffCase {
    const char* name;
    std::string library;
    PlayerController::PlayerState after;
};

class LevelTakeOff : public LevelRun, public testing::WithParamInterface<TakeOffCase> {};

// Both cases get the same key press for the same time; only the library decides whether the player
// leaves WaitingForStart.
TEST_P(LevelTakeOff, OnlyABuiltLevelLetsTheBirdTakeOff) {
    Open(GetParam().library);
    level->player->enabled = true;
    Frames(40);  // the reveal ends
    ASSERT_EQ(transition->state, TransitionController::State::None);
    runtime->input().SetKey(Key::Right, true);
    Frames(30);
    EXPECT_EQ(level->player->state, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTakeOff,
    testing::Values(TakeOffCase{"Built", Library({0, 3, 4, 5, 7, 10}), PlayerController::PlayerState::Flying},
                    TakeOffCase{"NotBuilt", "chunks, not XML", PlayerController::PlayerState::WaitingForStart}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelRun, ATemplateTableThatDidNotLoadBuildsNothingAndFloodsNothing) {
    // Must come before Open, since Build passes it to Fail.
    templateError = "templates/tiles: not valid JSON";
    Log::Capture capture;
    Open();
    Frames(30);
    EXPECT_EQ(level->loadError, templateError);
    EXPECT_EQ(Count(capture, "Level cannot be built: templates/tiles: not valid JSON"), 1);
    EXPECT_EQ(Count(capture, "Cannot find: "), 0);
    EXPECT_TRUE(level->chunks.empty());
    EXPECT_EQ(runtime->exitStatus(), 1);
    ASSERT_NE(notice->object().FindChild("message"), nullptr);
}

TEST(LevelErrorNoticeWrap, BreaksAtSpacesWithinTheWidth) {
    // "one two" has 7 characters and adding " three" would make 13, over the limit of 9. "three
    // four" has 10, so it breaks as well.
    EXPECT_EQ(LevelErrorNotice::Wrap("one two three four", 9), "one two\nthree\nfour");
    // A single word longer than the width is kept whole on its own line, here 21 characters
    // against a limit of 5.
    EXPECT_EQ(LevelErrorNotice::Wrap("averyveryverylongword x", 5), "averyveryverylongword\nx");
    EXPECT_EQ(LevelErrorNotice::Wrap("", 5), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBroken,
    testing::Values(BrokenCase{"NotXml", "chunks, not XML", kFirst, {"levels/chunks/chunks", "not a chunk document"}},
                    BrokenCase{"BadCount",
                               "<chunks>" + LibraryChunk("ok", 0) +
                                   R"(<level w="2" h="2" name="bad"><bg>r:two</bg></level></chunks>)",
                               kFirst,
                               {"levels/chunks/chunks", "chunk 2 (\"bad\")", "<bg>", "entry 1", "\"two\""}},
                    BrokenCase{"NoFirst", Library({0, 3, 4, 5, 7, 10}), nullptr, {"levels/chunks/first", "not found"}},
                    BrokenCase{
                        "EmptyFirst", Library({0, 3, 4, 5, 7, 10}), "<chunks/>", {"levels/chunks/first", "no <level>"}},
                    BrokenCase{"EmptyBand", Library({0, 1, 2, 3, 4}), kFirst, {"from 5 to 10", "chunk 13"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace soar
