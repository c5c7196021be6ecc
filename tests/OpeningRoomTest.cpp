// The first seconds of a first run, played as someone new to the game plays them: taps too seldom or
// too often, a key held down, both keys in turn, taps at random. The opening room gives each of them
// time in the air before the first crash, or lets them out of its exit.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "level/LevelController.h"
#include "level/TileMap.h"
#include "player/PlayerController.h"
#include "screens/Scenes.h"
#include "screens/TransitionController.h"

namespace soar {
namespace {

struct Press {
    int frame;  // from the take-off, at 1/60 s frames
    const char* key;
    int frames;  // held for
};

struct NaiveCase {
    const char* name;
    std::vector<Press> presses;
    /// Seconds in the air the room must give this player, from the take-off.
    float atLeast;
};

// A tap of `hold` frames every `every` seconds, of one key or of both in turn.
std::vector<Press> Taps(float every, bool alternate, const char* key = "Left", int hold = 6) {
    std::vector<Press> p;
    int n = 0;
    for (int f = static_cast<int>(every * 60); f < 60 * 30; f += static_cast<int>(every * 60), ++n)
        p.push_back({f, alternate ? (n % 2 ? "Right" : "Left") : key, hold});
    return p;
}

std::vector<Press> RandomTaps(unsigned seed) {
    std::mt19937 r(seed);
    std::vector<Press> p;
    for (int f = 10; f < 60 * 30;) {
        f += std::uniform_int_distribution<int>(18, 60)(r);
        const int hold = std::uniform_int_distribution<int>(2, 15)(r);
        p.push_back({f, std::uniform_int_distribution<int>(0, 2)(r) == 1 ? "Right" : "Left", hold});
        f += hold;
    }
    return p;
}

class OpeningRoom : public testing::TestWithParam<NaiveCase> {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(dir.path()));
        RegisterScenes(*runtime);
        runtime->LoadScene("Level");
        runtime->ApplySceneChange();
    }
    void TearDown() override {
        runtime.reset();
        test::ResetSingletons();
    }

    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

TEST_P(OpeningRoom, GivesANaivePlayerTimeBeforeTheFirstCrash) {
    using State = PlayerController::PlayerState;
    auto level = [] { return LevelController::instance; };
    for (int i = 0; i < 600 && !(level() && level()->player && level()->transition &&
                                 level()->transition->state == TransitionController::State::None);
         ++i)
        runtime->Frame(1.0 / 60);
    ASSERT_TRUE(level() && level()->player) << "the level never opened";
    PlayerController& player = *level()->player;
    // The opening room is the first chunk laid; its exit is where the library begins.
    const Object* opening = nullptr;
    for (auto& root : runtime->scene().roots())
        if (!opening && root->GetBehaviour<TileMap>() && root->name.find("first") != std::string::npos)
            opening = root.get();
    ASSERT_NE(opening, nullptr);
    const TileMap& room = *opening->GetBehaviour<TileMap>();
    const float exitX = opening->position().x + room.exitPosition.x;

    // The take-off tap, then the player's own presses.
    std::string script = "0 key down Right\n3 key up Right\n";
    for (const Press& p : GetParam().presses) {
        script += std::to_string(3 + p.frame) + " key down " + p.key + "\n";
        script += std::to_string(3 + p.frame + p.frames) + " key up " + p.key + "\n";
    }
    ASSERT_GE(test::ScriptFromNextFrame(*runtime, script), 0);

    const float limit = 25;
    float flown = 0;
    bool tookOff = false;
    for (int f = 0; f < 60 * 30; ++f) {
        runtime->Frame(1.0 / 60);
        if (player.state == State::WaitingForStart) continue;
        tookOff = true;
        if (player.state == State::Awaking || player.object().position().x > exitX) break;
        flown += 1.f / 60;
        if (flown >= limit) break;
    }
    ASSERT_TRUE(tookOff);
    EXPECT_GE(flown, GetParam().atLeast) << GetParam().name << ": crashed at (" << player.object().position().x << ", "
                                         << player.object().position().y << ")";
}

INSTANTIATE_TEST_SUITE_P(NaivePlayers, OpeningRoom,
                         testing::Values(NaiveCase{"no taps", {}, 6},
                                         NaiveCase{"a tap every 0.3 s", Taps(0.3f, false), 6},
                                         NaiveCase{"a tap every 0.5 s", Taps(0.5f, false), 6},
                                         NaiveCase{"a tap every 0.7 s", Taps(0.7f, false), 6},
                                         NaiveCase{"a tap every second", Taps(1.0f, false), 6},
                                         NaiveCase{"the other key every 0.5 s", Taps(0.5f, false, "Right"), 6},
                                         NaiveCase{"the keys in turn every 0.4 s", Taps(0.4f, true), 6},
                                         NaiveCase{"the keys in turn every 0.8 s", Taps(0.8f, true), 6},
                                         NaiveCase{"random taps, 1", RandomTaps(1), 6},
                                         NaiveCase{"random taps, 2", RandomTaps(2), 6},
                                         NaiveCase{"random taps, 3", RandomTaps(3), 6},
                                         // A held key flies loops over the bed, which sink a little each time round.
                                         NaiveCase{"the left key held", {{0, "Left", 60 * 30}}, 5},
                                         NaiveCase{"the right key held", {{0, "Right", 60 * 30}}, 3.5f}));

}  // namespace
}  // namespace soar
