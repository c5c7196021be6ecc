// The rock of a streamed run, read back from the drawn view while the bot flies across many chunk
// seams: neighbouring tiles and their shadows join without a one-pixel line of sky or shadow
// between them, at every whole-number scale and at odd and even view widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Launch.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "player/PlayerController.h"
#include "screens/Scenes.h"

namespace soar {
namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kRock{31, 31, 31};
constexpr Rgb kSky{139, 149, 109};
constexpr Rgb kShadow{77, 83, 59};

Rgb RgbOf(std::uint32_t abgr) { return {int(abgr & 255), int((abgr >> 8) & 255), int((abgr >> 16) & 255)}; }

// A line of sky or shadow one pixel wide, at least `minRun` long, with rock on both sides all along.
// The rock's own specks are single pixels; with every sprite but the rock hidden nothing else draws
// such a line.
std::string FindSeam(const std::vector<std::uint32_t>& view, int w, int h, int minRun = 3) {
    auto at = [&](int x, int y) { return RgbOf(view[static_cast<std::size_t>(y) * w + x]); };
    auto line = [&](Rgb c) { return c == kSky || c == kShadow; };
    for (int x = 1; x + 1 < w; ++x)
        for (int y = 0, run = 0; y < h; ++y) {
            run = line(at(x, y)) && at(x - 1, y) == kRock && at(x + 1, y) == kRock ? run + 1 : 0;
            if (run == minRun)
                return "a column of " + std::string(at(x, y) == kSky ? "sky" : "shadow") + " at x " +
                       std::to_string(x) + ", from y " + std::to_string(y - run + 1);
        }
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 0, run = 0; x < w; ++x) {
            run = line(at(x, y)) && at(x, y - 1) == kRock && at(x, y + 1) == kRock ? run + 1 : 0;
            if (run == minRun)
                return "a row of " + std::string(at(x, y) == kSky ? "sky" : "shadow") + " at y " + std::to_string(y) +
                       ", from x " + std::to_string(x - run + 1);
        }
    return {};
}

struct RunSeamCase {
    int width, height;
    const char* what;
};

class RunSeams : public testing::TestWithParam<RunSeamCase> {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        wasAutoplay = Launch::instance.autoplay;
        Launch::instance.autoplay = true;
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = GetParam().width;
        o.height = GetParam().height;
        runtime = std::make_unique<Runtime>(o);
        std::string error;
        ASSERT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
        runtime->LoadScene("Level");
        runtime->ApplySceneChange();
    }
    void TearDown() override {
        runtime.reset();
        Launch::instance.autoplay = wasAutoplay;
        test::ResetSingletons();
    }

    // Draws the frame again with only the rock and its shadows, reads it, and puts everything back.
    std::vector<std::uint32_t> RockOnly(int& w, int& h) {
        std::vector<std::pair<SpriteRenderer*, bool>> hidden;
        auto hide = [&](SpriteRenderer* r) {
            if (r && r->enabled) hidden.push_back({r, true}), r->enabled = false;
        };
        for (SpriteRenderer* r : runtime->scene().renderers()) hide(r);
        if (ChunksManager::instance)
            for (auto& t : ChunksManager::instance->tileTemplates)
                if (t->name.rfind("rock", 0) != 0) {
                    hide(t->renderer());
                    for (auto& c : t->children()) hide(c->renderer());
                }
        std::vector<std::uint32_t> view;
        EXPECT_TRUE(runtime->ReadFrame(false, view, w, h));
        for (auto& [r, on] : hidden) r->enabled = on;
        return view;
    }

    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
    bool wasAutoplay = false;
};

TEST_P(RunSeams, RockJoinsWithoutLinesOverALongBotRun) {
    ASSERT_NE(ChunksManager::instance, nullptr);
    int looked = 0;
    float farthest = 0;
    // A minute of play at 1/60 s frames, restarts included.
    for (int frame = 1; frame <= 3600; ++frame) {
        runtime->Frame(1.0 / 60);
        LevelController* level = LevelController::instance;
        if (!level || !level->player) continue;
        farthest = std::max(farthest, level->player->object().position().x);
        if (frame % 3) continue;
        int w = 0, h = 0;
        std::vector<std::uint32_t> view = RockOnly(w, h);
        ASSERT_EQ(view.size(), static_cast<std::size_t>(w) * h);
        ++looked;
        std::string seam = FindSeam(view, w, h);
        ASSERT_TRUE(seam.empty()) << GetParam().what << ", frame " << frame << " (view " << w << "x" << h
                                  << ", camera x " << runtime->scene().camera().position.x << "): " << seam;
    }
    EXPECT_GT(looked, 1000);
    // Past the opening room and a few chunks of the library, so that seams between chunks were seen.
    EXPECT_GT(farthest, 20.f);
}

INSTANTIATE_TEST_SUITE_P(Scales, RunSeams,
                         testing::Values(RunSeamCase{1280, 720, "scale 3, a view 427 pixels wide"},
                                         RunSeamCase{1920, 1080, "scale 4, a view 480 pixels wide"},
                                         RunSeamCase{854, 480, "scale 2, a view 427 pixels wide"},
                                         RunSeamCase{960, 480, "scale 2, a view 480 pixels wide"}));

// The scan itself: it sees a seam one pixel wide and leaves the rock's own specks alone.
TEST(TileSeamScan, FindsALineBetweenRockAndNotASpeck) {
    const int w = 8, h = 8;
    auto pack = [](Rgb c) { return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16; };
    std::vector<std::uint32_t> rock(w * h, pack(kRock));
    rock[3 * w + 4] = pack(kSky);  // a speck
    EXPECT_EQ(FindSeam(rock, w, h), "");
    std::vector<std::uint32_t> column = rock;
    for (int y = 2; y < 6; ++y) column[y * w + 2] = pack(kShadow);
    EXPECT_EQ(FindSeam(column, w, h), "a column of shadow at x 2, from y 2");
    std::vector<std::uint32_t> row = rock;
    for (int x = 1; x < 7; ++x) row[5 * w + x] = pack(kSky);
    EXPECT_EQ(FindSeam(row, w, h), "a row of sky at y 5, from x 1");
}

}  // namespace
}  // namespace soar
