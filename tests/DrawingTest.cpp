// What a player sees: even scrolling between physics steps, no jump smeared, tiles that join, and a
// window filled around the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TestSupport.h"
#include "app/App.h"
#include "core/GameController.h"
#include "core/Layers.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/Parallax.h"
#include "level/TileMap.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Settings.h"
#include "player/PlayerController.h"
#include "services/GameServices.h"

namespace soar {
namespace {

constexpr std::uint32_t kWhite = 0xffffffffu;

const Sprite& Square(const std::string& name, int size, int pivot) {
    Sprite s;
    s.name = name;
    s.width = s.height = size;
    s.pivotX = s.pivotY = pivot;
    s.pixels.assign(static_cast<std::size_t>(size) * size, kWhite);
    return *Runtime::Get().resources().AddSprite(std::move(s));
}

RuntimeOptions Options(const std::filesystem::path& prefs, int w, int h) {
    RuntimeOptions o = test::HeadlessOptions(prefs);
    o.width = w;
    o.height = h;
    return o;
}

// The leftmost view column of the first white pixel on a row, or -1.
int FirstWhite(const std::vector<std::uint32_t>& view, int width, int row) {
    for (int x = 0; x < width; ++x)
        if (view[static_cast<std::size_t>(row) * width + x] == kWhite) return x;
    return -1;
}

// A body flying at a steady speed, the view fixed: frames of 1/60 s move its sprite evenly, although
// only five of every six frames run a physics step.
TEST(SmoothDrawing, ABodyAtSteadySpeedMovesEvenlyEveryFrame) {
    test::TempDir prefs;
    Log::SetQuiet(true);
    Runtime rt(Options(prefs.path(), 1280, 720));
    const Sprite& dot = Square("test_dot", 2, 1);
    Object* mover = nullptr;
    rt.RegisterScene("T", [&](Scene& s) {
        s.camera().position = {1, 0, -10};
        mover = &s.CreateObject("mover");
        mover->AddSpriteRenderer(&dot);
        mover->AddBody().setGravityScale(0);
    });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    mover->body()->setVelocity({1.2f, 0});  // 2 view pixels a frame
    std::vector<std::uint32_t> view;
    int w = 0, h = 0, last = -1;
    std::vector<int> moves;
    for (int f = 0; f < 60; ++f) {
        rt.Frame(1.0 / 60);
        ASSERT_TRUE(rt.ReadFrame(false, view, w, h));
        int x = FirstWhite(view, w, h / 2);
        ASSERT_GE(x, 0) << "frame " << f;
        if (f > 2) moves.push_back(x - last);
        last = x;
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_GE(moves[i], 1) << "the sprite stood still at frame " << i + 3;
        EXPECT_LE(moves[i], 3) << "the sprite leapt at frame " << i + 3;
    }
}

// Moved by code (a respawn) rather than by its step: drawn at once where it now is, never on the way.
TEST(SmoothDrawing, AJumpByCodeIsNotSmeared) {
    test::TempDir prefs;
    Log::SetQuiet(true);
    Runtime rt(Options(prefs.path(), 1280, 720));
    const Sprite& dot = Square("test_dot", 2, 1);
    Object* mover = nullptr;
    rt.RegisterScene("T", [&](Scene& s) {
        s.camera().position = {0, 0, -10};
        mover = &s.CreateObject("mover");
        mover->AddSpriteRenderer(&dot);
        mover->AddBody().setGravityScale(0);
    });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    mover->body()->setVelocity({0.6f, 0});
    for (int f = 0; f < 10; ++f) rt.Frame(1.0 / 60);
    for (float to : {-1.f, -0.9f}) {
        mover->setPosition({to, 0, 0});
        for (int f = 0; f < 3; ++f) {
            std::vector<std::uint32_t> view;
            int w = 0, h = 0;
            ASSERT_TRUE(rt.ReadFrame(false, view, w, h));
            // The view's centre is a whole pixel, also when the view is an odd number of pixels wide.
            int expected = static_cast<int>(std::lround(mover->position().x * 100)) + w / 2 - 1;
            // Right after the jump the sprite is where the object is; a step later it blends again, from there.
            EXPECT_NEAR(FirstWhite(view, w, h / 2), expected, f == 0 ? 0 : 2) << "to " << to << ", frame " << f;
            rt.Frame(1.0 / 60);
        }
    }
}

// The real game: after take-off the view scrolls in every frame, none repeats the one before.
struct ScanCase {
    int width, height;
};
class FrameScan : public testing::TestWithParam<ScanCase> {};

TEST_P(FrameScan, NoFrameRepeatsWhileTheViewScrolls) {
    test::TempDir prefs;
    Log::SetQuiet(true);
    GameController::instance = nullptr;
    LevelController::instance = nullptr;
    ChunksManager::instance = nullptr;
    GameServices::ResetForTests();
    Runtime rt(Options(prefs.path(), GetParam().width, GetParam().height));
    LaunchOptions launch;
    launch.headless = true;
    launch.scene = "Level";
    std::string error;
    ASSERT_TRUE(App::Prepare(rt, launch, error)) << error;
    Random::Seed(7);
    rt.LoadScene("Level");
    rt.ApplySceneChange();
    std::vector<std::uint32_t> previous, view;
    int w = 0, h = 0, repeats = 0, scanned = 0;
    for (int f = 1; f <= 150; ++f) {
        // A take-off and a few taps that keep the bird in the air.
        bool held = (f >= 30 && f < 34) || (f >= 70 && f < 72) || (f >= 100 && f < 102);
        rt.input().SetKey(Key::Right, held, InputSource::Script);
        rt.Frame(1.0 / 60);
        if (f < 45) continue;
        // After a crash the view stops, and so may the frames.
        PlayerController* player = LevelController::instance ? LevelController::instance->player : nullptr;
        if (!player || player->getState() != PlayerController::PlayerState::Flying) break;
        ASSERT_TRUE(rt.ReadFrame(false, view, w, h));
        if (view == previous) ++repeats;
        previous = view;
        ++scanned;
    }
    EXPECT_GE(scanned, 30);
    EXPECT_EQ(repeats, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameScan,
                         testing::Values(ScanCase{1280, 720}, ScanCase{1920, 1080}, ScanCase{2400, 1080}));

// The window around the view shows the scene's sky, edge to edge, at every window shape.
struct WindowCase {
    int width, height;
    bool fill;
};
class WindowFill : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowFill, TheMarginShowsTheScenesBackground) {
    test::TempDir prefs;
    Log::SetQuiet(true);
    Runtime rt(Options(prefs.path(), GetParam().width, GetParam().height));
    if (GetParam().fill) rt.settings().Set("video.scale", "fill");
    rt.RegisterScene("T", [](Scene& s) { s.camera().backgroundColor = Color::FromBytes(139, 149, 109); });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    rt.Run(1);
    std::vector<std::uint32_t> window;
    int w = 0, h = 0;
    ASSERT_TRUE(rt.ReadFrame(true, window, w, h));
    ASSERT_EQ(w, GetParam().width);
    ASSERT_EQ(h, GetParam().height);
    const std::uint32_t sky = 0xff000000u | (109u << 16) | (149u << 8) | 139u;
    int other = 0;
    for (std::uint32_t p : window) other += p != sky;
    EXPECT_EQ(other, 0) << "pixels that are not the sky (black bars or undrawn edges)";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFill,
                         testing::Values(WindowCase{1920, 1080, false}, WindowCase{1280, 720, false},
                                         WindowCase{2400, 1080, false}, WindowCase{1920, 1080, true},
                                         WindowCase{1366, 768, true}));

// Tiles of a map turned by quarters, with their shadows behind: a row of them is solid, with no
// one-pixel gap of sky between neighbours, wherever the view stands, in a view of even or odd width.
struct SeamCase {
    float turn;
    float cameraX;
    int width = 1920, height = 1080;
};
class TileSeams : public testing::TestWithParam<SeamCase> {};

TEST_P(TileSeams, NeighbouringTilesAndShadowsJoin) {
    test::TempDir prefs;
    Log::SetQuiet(true);
    Runtime rt(Options(prefs.path(), GetParam().width, GetParam().height));
    const Sprite& tile = Square("test_tile", 16, 8);
    rt.RegisterScene("T", [&](Scene& s) {
        s.camera().position = {GetParam().cameraX, 0, -10};
        Object& chunk = s.CreateObject("chunk");
        chunk.setPosition({-1.37f, 0.013f, 0});
        for (int i = 0; i < 12; ++i) {
            Object& t = chunk.CreateChild("tile");
            t.setLocalPosition({i * 0.16f, 0, 0});
            t.setLocalRotation(GetParam().turn);
            t.AddSpriteRenderer(&tile);
            Object& shadow = t.CreateChild("shadow");
            shadow.setLocalPosition({0.08f, -0.08f, 2});
            shadow.AddSpriteRenderer(&tile).color = Color::FromBytes(77, 83, 59);
        }
    });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    std::vector<std::uint32_t> view;
    int w = 0, h = 0;
    ASSERT_TRUE(rt.ReadFrame(false, view, w, h));
    const std::uint32_t sky = 0xff000000u | (109u << 16) | (149u << 8) | 139u;
    int rows = 0;
    for (int y = 0; y < h; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (view[static_cast<std::size_t>(y) * w + x] != sky) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        ++rows;
        for (int x = first; x <= last; ++x)
            ASSERT_NE(view[static_cast<std::size_t>(y) * w + x], sky) << "a gap at column " << x << ", row " << y;
    }
    EXPECT_GE(rows, 16);
}

INSTANTIATE_TEST_SUITE_P(Turns, TileSeams,
                         testing::Values(SeamCase{0, 0}, SeamCase{90, 0.003f}, SeamCase{180, 0.517f},
                                         SeamCase{270, -0.2049f}, SeamCase{-90, 0.1234f},
                                         // 1280 / 3 and 854 / 2 round up to a view 427 pixels wide
                                         SeamCase{0, 0, 1280, 720}, SeamCase{90, 0.003f, 1280, 720},
                                         SeamCase{0, 0.517f, 854, 480}, SeamCase{270, -0.2049f, 854, 480}));

// Far scenery of a chunk lags behind the rock: for the same move of the view, a moon moves less on
// the screen than a rock beside it, and both stand where they were made when the view is on them.
TEST(Parallax, AFarObjectMovesLessOnScreenThanARock) {
    test::TempDir prefs;
    Log::SetQuiet(true);
    Runtime rt(Options(prefs.path(), 1280, 720));
    const Sprite& dot = Square("test_dot", 2, 1);
    Object* chunk = nullptr;
    Object* rock = nullptr;
    Object* moon = nullptr;
    rt.RegisterScene("T", [&](Scene& s) {
        s.camera().position = {3.2f, 0, -10};
        chunk = &s.CreateObject("chunk");
        TileMap& map = chunk->AddBehaviour<TileMap>();
        map.exitPosition = {6.24f, 0};
        rock = &chunk->CreateChild("rock");
        rock->layer = Layers::Solid;
        rock->setLocalPosition({3.2f, 0, 1});
        rock->AddSpriteRenderer(&dot);
        moon = &chunk->CreateChild("moon");
        moon->layer = Layers::FarBackground;
        moon->setLocalPosition({3.2f, 0.5f, 4});
        moon->AddSpriteRenderer(&dot);
        Parallax::Apply(*chunk, map);
    });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    rt.Frame(1.0 / 60.0);  // a scene is drawn once it has run a frame
    auto columns = [&](float cameraX) {
        rt.scene().camera().position = {cameraX, 0, -10};
        std::vector<std::uint32_t> view;
        int w = 0, h = 0;
        EXPECT_TRUE(rt.ReadFrame(false, view, w, h));
        // The moon sits higher, and lags in height too: the first white column of any row above the rock's.
        int moonColumn = -1;
        for (int row = 0; row < h / 2 - 10; ++row)
            if (int x = FirstWhite(view, w, row); x >= 0) moonColumn = x;
        return std::pair{FirstWhite(view, w, h / 2), moonColumn};
    };
    const auto [rockAt, moonAt] = columns(3.2f);
    ASSERT_GE(rockAt, 0);
    EXPECT_EQ(moonAt, rockAt) << "seen from straight in front, the moon stands where it was placed";
    const auto [rockThen, moonThen] = columns(3.7f);
    ASSERT_GE(rockThen, 0);
    ASSERT_GE(moonThen, 0);
    EXPECT_EQ(rockAt - rockThen, 50) << "the rock moves with the view: half a unit, 50 pixels";
    EXPECT_EQ(moonAt - moonThen, static_cast<int>(std::lround(50 * Parallax::kFar.x)));
    EXPECT_LT(moonAt - moonThen, rockAt - rockThen);
    // The play plane is untouched: drawing moved nothing.
    EXPECT_NEAR(moon->position().x, 3.2f, 1e-6f);
    EXPECT_NEAR(rock->position().x, 3.2f, 1e-6f);
}

}  // namespace
}  // namespace soar
