/*
 * Checks the sprite sheet parser on short texts held in memory, then that the shipped sheets load
 * and that resource names cannot lead out of the data folder. The parser tests call
 * Resources::ParseSheet directly; the others go through the resources of a headless game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestSupport.h"

namespace soar {
namespace {

using test::HeadlessGame;

struct SheetCase {
    std::string text;
    std::string error;
};

class SpriteSheets : public testing::TestWithParam<SheetCase> {};

// The whole message is compared, so its wording and line number are both fixed.
TEST_P(SpriteSheets, DamagedSheetsNameTheLine) {
    std::vector<Sprite> out;
    std::string error;
    EXPECT_FALSE(Resources::ParseSheet(GetParam().text, "s.txt", out, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SpriteSheets,
    testing::Values(SheetCase{"sprite a 2\n..\n", "s.txt:1: expected 'sprite NAME WIDTH HEIGHT [PIVOTX PIVOTY]'"},
                    SheetCase{"# ok\nsprite a 2 2\n..\n.", "s.txt:4: row 1 of 'a' has 1 pixels, not 2"},
                    SheetCase{"sprite a 2 1\n.x\n", "s.txt:2: 'x' is not a palette character"},
                    SheetCase{"sprite a 2 3\n..\n..", "s.txt:1: sprite 'a' ends after 2 rows"},
                    SheetCase{"sprite a 0 1\n\n", "s.txt:1: sprite 'a' needs a size from 1 to 1024"},
                    SheetCase{"sprite a 1 1 x 0\n.\n", "s.txt:1: sprite 'a' has a pivot that is not a whole number"}));

TEST(SpriteSheetsOk, PivotDefaultsToTheCentreAndColoursMapToThePalette) {
    std::vector<Sprite> out;
    std::string error;
    ASSERT_TRUE(Resources::ParseSheet("sprite a 3 2\n.01\n23W\nsprite b 2 2 0 1\n..\n..\n", "s.txt", out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    // Half of the size, rounded down: 3 / 2 = 1 across and 2 / 2 = 1 down.
    EXPECT_EQ(out[0].pivotX, 1);
    EXPECT_EQ(out[0].pivotY, 1);
    EXPECT_EQ(out[1].pivotY, 1);
    EXPECT_EQ(out[0].pixels[0], 0u);
    // Red is in the lowest byte and alpha in the highest.
    EXPECT_EQ(out[0].pixels[1], 196u | 207u << 8 | 161u << 16 | 0xffu << 24);
    // Pixels run row by row from the top: row 1, column 2 of a sprite 3 wide is 1 * 3 + 2 = 5, the
    // W.
    EXPECT_EQ(out[0].pixels[5], 0xffffffffu);
}

TEST(SpriteSheetsOk, ShippedSheetsLoad) {
    HeadlessGame game;
    std::string error;
    EXPECT_TRUE(game.runtime->resources().LoadSprites(error)) << error;
}

TEST(ResourcesPaths, StayInsideTheDataFolder) {
    HeadlessGame game;
    auto& r = game.runtime->resources();
    EXPECT_TRUE(r.LoadText("settings").has_value());
    EXPECT_FALSE(r.LoadText("../CMakeLists").has_value());
    EXPECT_FALSE(r.LoadText("/etc/passwd").has_value());
}

}  // namespace
}  // namespace soar
