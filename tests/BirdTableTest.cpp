// The bird roster is one table; every place that shows, sounds, places or sells a bird reads it.
// Build the real level scene on the shipped data and ask each place about each bird.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Birds.h"
#include "core/GameController.h"
#include "level/LevelController.h"
#include "player/BirdController.h"
#include "screens/LevelScene.h"

namespace soar {
namespace {

class BirdTable : public testing::TestWithParam<std::size_t> {
protected:
    test::HeadlessGame game{[](Scene& s) { BuildLevelScene(s); }, true};
    LevelController* level =
        game.scene().Find("Level") ? game.scene().Find("Level")->GetBehaviour<LevelController>() : nullptr;
};

TEST_P(BirdTable, ServesTheGameStateTheLevelTheFollowersAndTheirCall) {
    // Prices of the store, written out on their own so that a slip in the table shows.
    constexpr int kPrices[] = {0, 20, 50, 100, 200, 300, 400, 1000, 2000, 5000, 10000, 20000, 100000};
    const std::size_t i = GetParam();
    const BirdInfo& bird = Birds::kRoster[i];
    ASSERT_TRUE(level);
    ASSERT_TRUE(GameController::instance);

    EXPECT_EQ(GameController::instance->birdNames[i], bird.name);
    EXPECT_EQ(GameController::instance->birdThresholds[i], kPrices[i]);
    EXPECT_EQ(Birds::IndexOf(bird.name), static_cast<int>(i));

    // The level's follower template of this bird, made from the table's sprite prefix.
    const std::shared_ptr<Object>& prefab = level->GetBirdPrefab(bird.name);
    ASSERT_TRUE(prefab);
    EXPECT_EQ(prefab->name, bird.name);
    EXPECT_EQ(prefab.get(), level->FollowerPrefab(i).get());
    const auto* follower = prefab->GetBehaviour<BirdController>();
    ASSERT_TRUE(follower);
    Resources& res = game.runtime->resources();
    for (const char* part : {"_idle", "_flying", "_idle_shadow", "_flying_shadow"}) {
        const SpriteArray frames = res.GetSprites(std::string(bird.spritePrefix) + part);
        EXPECT_FALSE(frames.empty()) << bird.spritePrefix << part;
    }
    EXPECT_EQ(follower->idleAnimSprites, res.GetSprites(std::string(bird.spritePrefix) + "_idle"));
    EXPECT_EQ(follower->flyingAnimSprites, res.GetSprites(std::string(bird.spritePrefix) + "_flying"));

    EXPECT_EQ(LevelController::GetBirdOffset(bird.name), (Vec2{0, bird.lift}));
    EXPECT_EQ(BirdController::ChirpClipPath(bird.name), bird.chirp);
    EXPECT_NE(res.LoadClip(bird.chirp), nullptr) << bird.chirp;
    EXPECT_NE(std::string(bird.displayName), "");
}

INSTANTIATE_TEST_SUITE_P(Roster, BirdTable, testing::Range<std::size_t>(0, Birds::kCount),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(Birds::kRoster[info.param].name);
                         });

TEST(BirdTableNames, ANameOutsideTheRosterGetsThePlainDove) {
    for (const char* name : {"Owl", "", "eagle"}) {
        EXPECT_EQ(Birds::Find(name), nullptr) << name;
        EXPECT_EQ(&Birds::FindOrDefault(name), &Birds::kDefault) << name;
        EXPECT_EQ(BirdController::ChirpClipPath(name), "sfx/bird") << name;
        EXPECT_EQ(LevelController::GetBirdOffset(name), (Vec2{})) << name;
    }
}

}  // namespace
}  // namespace soar
