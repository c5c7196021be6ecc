// Every frame of a scripted run, read back from the drawn view: the intro, the splash, the title, a
// level that takes off and crashes, the end panel, and a second level started from it. No frame shows
// a colour outside the four shades, and no frame shows a scene before it is whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "level/LevelController.h"
#include "player/BirdController.h"
#include "player/PlayerController.h"
#include "player/StartController.h"
#include "screens/EndingController.h"
#include "screens/Scenes.h"
#include "screens/TransitionController.h"

namespace soar {
namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb kShades[] = {{196, 207, 161}, {139, 149, 109}, {77, 83, 59}, {31, 31, 31}};

Rgb RgbOf(std::uint32_t abgr) { return {int(abgr & 255), int((abgr >> 8) & 255), int((abgr >> 16) & 255)}; }

// One of the four shades, or one of them under the end panel's black overlay of alpha `dim`.
bool InPalette(Rgb c, float dim) {
    for (const Rgb& s : kShades) {
        if (c.r == s.r && c.g == s.g && c.b == s.b) return true;
        if (dim > 0) {
            auto near = [dim](int got, int shade) { return std::abs(got - shade * (1 - dim)) <= 2; };
            if (near(c.r, s.r) && near(c.g, s.g) && near(c.b, s.b)) return true;
        }
    }
    return false;
}

template <class T>
void ForEach(const Object& o, const std::function<void(T&)>& fn) {
    if (o.destroyed()) return;
    if (T* t = o.GetBehaviour<T>()) fn(*t);
    for (auto& c : o.children()) ForEach<T>(*c, fn);
}

bool Drawn(const Object* o) {
    return o && !o->destroyed() && o->activeInHierarchy() && o->renderer() && o->renderer()->enabled &&
           o->renderer()->sprite;
}

class RunFrames : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = 1280;
        o.height = 720;
        runtime = std::make_unique<Runtime>(o);
        std::string error;
        ASSERT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
        runtime->LoadScene("Intro");
        runtime->ApplySceneChange();
    }
    void TearDown() override {
        runtime.reset();
        test::ResetSingletons();
    }

    // Input whose frames count from the next frame.
    void Script(const std::string& lines) { test::ScriptFromNextFrame(*runtime, lines); }

    // One frame of 1/60 s, read back and checked; false once a fault was found.
    bool Frame() {
        const Scene* before = &runtime->scene();
        runtime->Frame(1.0 / 60);
        std::vector<std::uint32_t> view;
        int w = 0, h = 0;
        EXPECT_TRUE(runtime->ReadFrame(false, view, w, h));
        const std::string where = "frame " + std::to_string(runtime->frameCount()) + " of " + runtime->scene().name();
        float dim = 0;
        if (auto* ending = runtime->scene().FindBehaviour<EndingController>(); ending && Drawn(ending->overlay))
            dim = ending->overlay->renderer()->color.a;
        for (std::uint32_t p : view) {
            Rgb c = RgbOf(p);
            if (!InPalette(c, dim)) {
                ADD_FAILURE() << where << " shows (" << c.r << ", " << c.g << ", " << c.b << ")";
                return false;
            }
        }
        // A scene that has just taken over has run nothing yet: the last picture stays until it has.
        if (&runtime->scene() != before) {
            ++sceneChanges;
            if (view != last) {
                ADD_FAILURE() << where << ": the scene shows before it has run a frame";
                return false;
            }
        }
        last = std::move(view);
        return LevelIsWhole(where);
    }

    // While the bird waits, it sleeps on its pad; every dove that shows has its shadow.
    bool LevelIsWhole(const std::string& where) {
        LevelController* level = LevelController::instance;
        if (runtime->scene().name() != "Level" || !level || !level->player) return true;
        PlayerController& player = *level->player;
        if (player.state == PlayerController::PlayerState::WaitingForStart) {
            ++waitingFrames;
            if (Drawn(&player.object())) {
                ADD_FAILURE() << where << ": the sleeping bird floats on its own";
                return false;
            }
            bool pad = false;
            for (auto& r : runtime->scene().roots())
                ForEach<StartController>(*r, [&](StartController& s) { pad = pad || Drawn(&s.object()); });
            if (!pad) {
                ADD_FAILURE() << where << ": the bird waits with no bed or chair";
                return false;
            }
        }
        bool shadows = true;
        for (auto& r : runtime->scene().roots())
            ForEach<BirdController>(*r, [&](BirdController& b) {
                if (Drawn(&b.object()) && !Drawn(b.shadow.get())) shadows = false;
            });
        if (!shadows) ADD_FAILURE() << where << ": a dove shows without its shadow";
        return shadows;
    }

    // Runs checked frames until `done` holds; false on a fault or after `limit` frames.
    bool Until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (!Frame()) return false;
            if (done()) return true;
        }
        ADD_FAILURE() << "frame " << runtime->frameCount() << " of " << runtime->scene().name() << ": waited in vain";
        return false;
    }
    bool Frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!Frame()) return false;
        return true;
    }
    bool In(const char* scene) const { return runtime->scene().name() == scene; }
    PlayerController::PlayerState State() const {
        LevelController* l = LevelController::instance;
        return l && l->player ? l->player->state : PlayerController::PlayerState::WaitingForStart;
    }
    bool TransitionIdle() const {
        LevelController* l = LevelController::instance;
        return l && l->transition && l->transition->state == TransitionController::State::None;
    }

    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
    std::vector<std::uint32_t> last;
    int sceneChanges = 0;
    int waitingFrames = 0;
};

TEST_F(RunFrames, FromTheIntroThroughACrashAndARestartEveryFrameIsWholeAndInTheFourShades) {
    using PS = PlayerController::PlayerState;
    ASSERT_TRUE(Frames(30));
    Script("0 key tap Right\n");  // skips the intro
    ASSERT_TRUE(Until([&] { return In("TitleScreen"); }, 900));
    ASSERT_TRUE(Frames(60));
    Script("0 key tap Enter\n");  // play
    ASSERT_TRUE(Until([&] { return In("Level") && TransitionIdle(); }, 600));
    ASSERT_TRUE(Frames(20));

    for (int run = 0; run < 2; ++run) {
        // Take off, let the bird sink into the rock, and watch it wake and the panel come.
        Script("0 key down Right\n4 key up Right\n");
        ASSERT_TRUE(Until([&] { return State() == PS::Awaking; }, 900)) << "run " << run;
        auto* ending = runtime->scene().FindBehaviour<EndingController>();
        ASSERT_NE(ending, nullptr);
        ASSERT_TRUE(Until([&] { return ending->overlay && ending->overlay->renderer()->color.a > 0.7f; }, 300));
        if (run == 1) break;
        Script("0 key tap Space\n60 key tap Space\n120 key tap Space\n");  // plays again once the panel is in
        const Scene* old = &runtime->scene();
        ASSERT_TRUE(Until([&] { return &runtime->scene() != old; }, 600));
        ASSERT_TRUE(Until([&] { return TransitionIdle(); }, 600));
        ASSERT_TRUE(Frames(20));
    }
    // Intro to splash to title to level, and the restart: each change was looked at.
    EXPECT_GE(sceneChanges, 4);
    EXPECT_GT(waitingFrames, 0);
}

}  // namespace
}  // namespace soar
