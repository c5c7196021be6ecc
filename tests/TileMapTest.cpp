// One layer of a chunk: where templates land, how deep, which colliders survive the tidy-up,
// and the dove slots it keeps instead of placing anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Layers.h"
#include "level/TileMap.h"
#include "platform/Resources.h"

namespace soar {
namespace {

// Only an object on the `Solid` layer gets the 0.16 box collider here, so a test that wants a
// collider on another layer has to add it itself. The caller owns the template and hands
// `appendTiles` a raw pointer; one template can be appended repeatedly, because what lands in the
// grid is a copy.
std::unique_ptr<Object> Template(const std::string& name, int layer = 0, const std::string& tag = "Untagged") {
    auto o = std::make_unique<Object>(name);
    o->layer = layer;
    o->tag = tag;
    if (layer == Layers::Solid) o->AddBoxCollider({0.16f, 0.16f});
    return o;
}

struct OffsetCase {
    const char* name;
    Vec2 offset;
};

class TileOffset : public testing::TestWithParam<OffsetCase> {};

// The tile is built from a name alone, with no sprite, so the offset checked here can come only
// from the name.
TEST_P(TileOffset, ByName) {
    Object tile(GetParam().name);
    Vec2 o = TileMap::getOffsetForTile(tile);
    EXPECT_FLOAT_EQ(o.x, GetParam().offset.x);
    EXPECT_FLOAT_EQ(o.y, GetParam().offset.y);
}

// Offsets are in world units on a grid of 0.16 per cell, so {-0.08, 0.08} is half a cell left and
// half a cell up. Several cases stand in pairs to pin how a rule matches: `bush` against `Bush`
// shows that case counts, `grass` against `grass_2` that the bare name is meant, and
// `pack1_deco_14` against `pack1_deco_140` that one more digit falls to a different rule. {0, 0}
// is the answer for a name no rule takes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileOffset,
    testing::Values(OffsetCase{"pack1_deco_14", {0, 0.08f}}, OffsetCase{"pack1_deco_3", {-0.08f, 0.08f}},
                    OffsetCase{"old_pack3_wall", {-0.08f, 0.08f}}, OffsetCase{"bush", {-0.08f, 0.08f}},
                    OffsetCase{"big_bush_2", {-0.08f, 0.08f}}, OffsetCase{"Bush", {0, 0}},
                    OffsetCase{"grass", {-0.08f, 0.08f}}, OffsetCase{"grass_2", {0, 0}},
                    OffsetCase{"stars_4", {-0.08f, 0.08f}}, OffsetCase{"tree_4", {-0.08f, 0.08f}},
                    OffsetCase{"rainbow_1", {0.08f, -0.08f}}, OffsetCase{"rainbow_12", {0.08f, 0}},
                    OffsetCase{"rainbow_10", {0, -0.08f}}, OffsetCase{"rainbow_15", {0.48f, -0.32f}},
                    OffsetCase{"background_clouds_8", {-0.08f, 0.08f}},
                    OffsetCase{"foregrounds_clouds_3", {-0.08f, 0.08f}}, OffsetCase{"furniture6", {-0.08f, 0.24f}},
                    OffsetCase{"new_clouds_18", {0.24f, -0.24f}}, OffsetCase{"pillar_2", {-0.08f, 0.24f}},
                    OffsetCase{"pillar_3", {-0.08f, 0.08f}}, OffsetCase{"pillar_5", {-0.24f, 0.08f}},
                    OffsetCase{"pillar_6", {-0.08f, 0.08f}}, OffsetCase{"tile21", {-0.005f, 0}},
                    OffsetCase{"start_right", {-0.08f, 0.08f}}, OffsetCase{"start_left", {-0.08f, 0.08f}},
                    OffsetCase{"start", {0, 0}}, OffsetCase{"rock_5", {0, 0}}, OffsetCase{"Boost", {0, 0}},
                    // Only rules 2 and 11 look inside a name; the first rule that matches wins.
                    OffsetCase{"xpack1_deco_14", {-0.08f, 0.08f}}, OffsetCase{"pack1_deco_140", {-0.08f, 0.08f}},
                    OffsetCase{"p3_main_7", {-0.08f, 0.08f}}, OffsetCase{"wide_pillarshadow", {-0.08f, 0.08f}},
                    OffsetCase{"branch_2", {-0.08f, 0.08f}}, OffsetCase{"pack2_cloud_1", {-0.08f, 0.08f}},
                    OffsetCase{"background_pillar_3", {-0.08f, 0.08f}}, OffsetCase{"new_pillar", {-0.08f, 0.08f}},
                    OffsetCase{"pack2_foreground_tiles_4", {-0.08f, 0.08f}},
                    OffsetCase{"new_pillar_new_clouds_18", {-0.08f, 0.08f}},
                    OffsetCase{"dove_bush_flying", {-0.08f, 0.08f}}, OffsetCase{"start_endless", {-0.08f, 0.08f}},
                    OffsetCase{"furniture8", {-0.08f, 0.08f}}, OffsetCase{"furniture9", {0, 0}},
                    OffsetCase{"stars_5", {0, 0}}, OffsetCase{"rainbow_9", {0.08f, -0.08f}},
                    OffsetCase{"rainbow_13", {0.08f, 0}}, OffsetCase{"rainbow_11", {0, -0.08f}},
                    OffsetCase{"rainbow_14", {0, -0.08f}}, OffsetCase{"rainbow_16", {0, 0}},
                    OffsetCase{"background_clouds_1", {-0.08f, 0.08f}}, OffsetCase{"background_clouds_9", {0, 0}},
                    OffsetCase{"new_clouds_17", {0.24f, -0.24f}}, OffsetCase{"new_clouds_20", {0.24f, -0.24f}},
                    OffsetCase{"pillar_1", {-0.08f, 0.24f}}, OffsetCase{"pillar_4", {-0.24f, 0.08f}},
                    OffsetCase{"pillar_7", {0, 0}}, OffsetCase{"tile21_b", {0, 0}}, OffsetCase{"Start_right", {0, 0}}));

TEST(TileOffset, NewCloudsCentreOnTheirDrawnSize) {
    Sprite sprite;
    sprite.width = 48;
    sprite.height = 32;
    Object cloud("new_clouds_3");
    cloud.AddSpriteRenderer(&sprite);
    Vec2 o = TileMap::getOffsetForTile(cloud);
    EXPECT_FLOAT_EQ(o.x, 0.24f - 0.08f);
    EXPECT_FLOAT_EQ(o.y, 0.08f - 0.16f);
    // Without anything drawn the cloud hangs from its cell's top-left corner.
    Object bare("new_clouds_3");
    EXPECT_EQ(TileMap::getOffsetForTile(bare), (Vec2{-0.08f, 0.08f}));
}

// `z` is the local depth expected for a tile of `layer` in a map whose own `zOffset` is added on
// top.
struct DepthCase {
    int layer;
    float zOffset;
    float z;
};

class TileDepth : public testing::TestWithParam<DepthCase> {};

// `zOffset` is set before the tile is appended, since the depth is checked straight after placing.
// The pointer is asserted first because the next line dereferences it.
TEST_P(TileDepth, FollowsTheCollisionLayerPlusTheMapsOffset) {
    Object chunk("Chunk");
    auto& map = chunk.AddBehaviour<TileMap>();
    map.setSize(2, 2);
    map.zOffset = GetParam().zOffset;
    auto t = Template("t", GetParam().layer);
    map.appendTiles(t.get(), 1);
    ASSERT_TRUE(map.tileList2[0]);
    EXPECT_FLOAT_EQ(map.tileList2[0]->localPosition().z, GetParam().z);
}

// Layers 15, 14, 12 and 11 have depths of their own, while 9, 0 and 13 share the depth 1. The last
// two cases show that the map's offset is added to the layer's depth: 0.1 + 0.5 = 0.6 for layer 12
// and 4 + 0.5 = 4.5 for layer 11.
INSTANTIATE_TEST_SUITE_P(Cases, TileDepth,
                         testing::Values(DepthCase{15, 0, 2}, DepthCase{14, 0, 1.95f}, DepthCase{12, 0, 0.1f},
                                         DepthCase{11, 0, 4}, DepthCase{9, 0, 1}, DepthCase{0, 0, 1},
                                         DepthCase{13, 0, 1}, DepthCase{12, 0.5f, 0.6f}, DepthCase{11, 0.5f, 4.5f}));

// Cells are numbered row by row from the top left, and a null template skips cells without placing
// anything. Four skipped cells, one grass and two rocks bring the index to 7 with three children;
// the counts 0 and -2 change nothing.
TEST(TileMapPlacing, CopiesLandAtTheCellPlusOffsetAsChildrenOfTheChunk) {
    Object chunk("Chunk");
    auto& map = chunk.AddBehaviour<TileMap>();
    map.setSize(3, 4);
    auto grass = Template("grass", 12);
    auto rock = Template("rock_1", 9);
    map.appendTiles(nullptr, 4);
    map.appendTiles(grass.get(), 1);
    map.appendTiles(rock.get(), 2, 90);
    map.appendTiles(rock.get(), 0);
    map.appendTiles(rock.get(), -2);
    EXPECT_EQ(map.currentTileIndex, 7);
    EXPECT_EQ(chunk.children().size(), 3u);
    // Cell 4: column 1, row 1.
    const Object& g = *map.tileList2[4];
    EXPECT_EQ(g.parent(), &chunk);
    // Cell 4 in a map 3 wide is column 4 % 3 = 1, row 4 / 3 = 1. The map is 4 x 0.16 = 0.64 high
    // and y counts down from there, so the cell lies at (0.16, 0.48), and the offset of `grass`
    // moves the copy to (0.08, 0.56).
    EXPECT_FLOAT_EQ(g.localPosition().x, 0.16f - 0.08f);
    EXPECT_FLOAT_EQ(g.localPosition().y, 0.64f - 0.16f + 0.08f);
    // Cell 6 is column 0, row 2, so y is 0.64 - 0.32 = 0.32; the name `rock_1` adds no offset.
    EXPECT_FLOAT_EQ(map.tileList2[6]->localPosition().x, 0);
    EXPECT_FLOAT_EQ(map.tileList2[6]->localPosition().y, 0.32f);
    EXPECT_FLOAT_EQ(map.tileList2[6]->localRotation(), 90);
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(map.tileList2[k], nullptr);
    // The current position is that of the next free cell, number 7: column 1, row 2.
    EXPECT_EQ(map.getCurrentTilePosition(), (Vec2{0.16f, 0.64f - 0.32f}));
    // A template that comes turned is turned further.
    auto leaning = Template("leaning", 0);
    leaning->setLocalRotation(30);
    map.appendTiles(leaning.get(), 1, 90);
    EXPECT_FLOAT_EQ(map.tileList2[7]->localRotation(), 120);
    // Moving the chunk moves its tiles.
    chunk.setPosition({10, 1, 0});
    EXPECT_FLOAT_EQ(map.tileList2[6]->position().x, 10);
}

// The shadow is a child of the tile and would turn with it: after half a turn (0.08, -0.08) would
// point to (-0.08, 0.08). Placing therefore has to undo the turn in the child's local position.
// The difference of the two world positions is compared, which leaves the tile's own place out of
// it, with a small tolerance on x and y for the rounding of the rotation.
TEST(TileMapPlacing, ShadowsFallDownRightWhateverTheTurn) {
    Object chunk("Chunk");
    auto& map = chunk.AddBehaviour<TileMap>();
    map.setSize(2, 2);
    auto slope = Template("rock_slope", 9);
    slope->CreateChild("shadow").setLocalPosition({0.08f, -0.08f, 2});
    for (float turn : {0.f, 90.f, 180.f, 270.f}) map.appendTiles(slope.get(), 1, turn);
    for (int k = 0; k < 4; ++k) {
        const Object& tile = *map.tileList2[k];
        Vec3 d = tile.FindChild("shadow")->position() - tile.position();
        EXPECT_NEAR(d.x, 0.08f, 1e-6) << k;
        EXPECT_NEAR(d.y, -0.08f, 1e-6) << k;
        EXPECT_FLOAT_EQ(d.z, 2) << k;
    }
}

// A slot takes up a cell although nothing is placed, so the three birds stand at cells 2, 3 and 4
// of a map 0.8 high. Cell 2 is at (0.32, 0.8), and the left slope shifts its slot by (-0.04, -0.1)
// to (0.28, 0.7). Cell 3 at (0.48, 0.8) is shifted by (0.04, -0.1), and the plain bird keeps its
// cell's corner, (0, 0.64).
TEST(TileMapDoves, BirdTemplatesRecordSlotsAndPlaceNothing) {
    Object chunk("Chunk");
    auto& map = chunk.AddBehaviour<TileMap>();
    map.setSize(4, 5);
    auto left = Template("bird_slope_left", 0, "Bird");
    auto right = Template("bird_slope_right", 0, "Bird");
    auto plain = Template("bird", 0, "Bird");
    map.appendTiles(nullptr, 2);
    map.appendTiles(left.get(), 1);
    map.appendTiles(right.get(), 1);
    map.appendTiles(plain.get(), 1);
    EXPECT_TRUE(chunk.children().empty());
    EXPECT_EQ(map.tileList2[2], nullptr);
    ASSERT_EQ(map.birds.size(), 3u);
    auto near = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-6f; };
    EXPECT_TRUE(near(map.birds[0].position, {0.28f, 0.7f, 0}));
    EXPECT_TRUE(near(map.birds[1].position, {0.52f, 0.7f, 0}));
    EXPECT_TRUE(near(map.birds[2].position, {0, 0.64f, 0}));
    // `birdsPosition` is filled by `simplify`, not while tiles are appended, so a map that has not
    // been tidied up has slots in `birds` alone.
    EXPECT_TRUE(map.birdsPosition.empty());
    map.simplify();
    ASSERT_EQ(map.birdsPosition.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(map.birdsPosition[i], map.birds[i].position);
}

// Tidy-up: a picture of the map, '#' for a layer-9 block, 'o' for a block of another layer.
struct TidyCase {
    // Both pictures hold w * h characters, row by row from the top left, in the order in which
    // tiles are appended.
    int w, h;
    const char* picture;
    const char* colliders;  // '#' where a collider stays on, 'x' where it went
};

class TileMapTidyUp : public testing::TestWithParam<TidyCase> {};

TEST_P(TileMapTidyUp, DropsCollidersEnclosedOnFourSides) {
    const TidyCase& c = GetParam();
    Object chunk("Chunk");
    auto& map = chunk.AddBehaviour<TileMap>();
    map.setSize(c.w, c.h);
    auto solid = Template("rock_0", 9);
    auto other = Template("cloud", 0);
    // `Template` gives a collider to the solid layer only, so this one is added by hand; without
    // it an 'o' would read back as 'x'.
    other->AddBoxCollider({0.16f, 0.16f});
    // A '.' appends a null template, which still advances the index and keeps the picture and the
    // grid in step.
    for (const char* p = c.picture; *p; ++p)
        map.appendTiles(*p == '#' ? solid.get() : *p == 'o' ? other.get() : nullptr, 1);
    map.simplify();
    std::string got;
    // The grid is read back into the picture's alphabet. A tile that is still there but has lost
    // its collider becomes 'x', so dropping a collider is told apart from dropping the tile, which
    // would give '.'.
    for (int k = 0; k < c.w * c.h; ++k) {
        const Object* o = map.tileList2[k];
        got += !o ? '.' : o->collider() ? (o->layer == 9 ? '#' : 'o') : 'x';
    }
    EXPECT_EQ(got, c.colliders);
}

// In the first case the dropped collider is at cell 12, whose neighbours 7, 11, 13 and 17 are
// layer-9 blocks too. In the case with an 'o', the middle block sits on another layer among four
// layer-9 blocks and keeps its collider.
INSTANTIATE_TEST_SUITE_P(Cases, TileMapTidyUp,
                         testing::Values(
                             // A 3 x 3 block inside a map keeps its rim of 8.
                             TidyCase{5, 5, "......###..###..###......", "......###..#x#..###......"},
                             // A 2 x 2 block keeps all 4.
                             TidyCase{4, 4, ".....##..##.....", ".....##..##....."},
                             // A full map: the outermost rows and columns keep theirs.
                             TidyCase{4, 4, "################", "#####xx##xx#####"},
                             // A neighbour on another layer does not enclose.
                             TidyCase{5, 5, "......###..#o#..###......", "......###..#o#..###......"},
                             // Too narrow for an interior.
                             TidyCase{2, 4, "########", "########"},
                             // Wide and low, then narrow and tall: columns run to width - 2, rows to height - 2.
                             TidyCase{6, 3, "##################", "#######xxxx#######"},
                             TidyCase{3, 6, "##################", "####x##x##x##x####"}));

// The map is tidied up before the clone so that `birdsPosition` has something to carry over. The
// copy has its two placed children but an empty `tileList2` and an index of 0, so its tiles are
// reached as children and not through the grid.
TEST(TileMapCopy, KeepsTheDescriptionAndLeavesTheGridsBehind) {
    Object chunk("Chunk");
    auto& map = chunk.AddBehaviour<TileMap>();
    map.setSize(3, 2);
    map.zOffset = 0.5f;
    map.difficulty = 4;
    map.entrancePosition = {0, 0.32f};
    map.exitPosition = {0.32f, 0.16f};
    auto rock = Template("rock_0", 9);
    auto bird = Template("bird", 0, "Bird");
    map.appendTiles(rock.get(), 2);
    map.appendTiles(bird.get(), 1);
    map.simplify();
    auto copy = chunk.CloneTree();
    auto* m = copy->GetBehaviour<TileMap>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->width, 3);
    EXPECT_EQ(m->height, 2);
    EXPECT_EQ(m->difficulty, 4);
    EXPECT_FLOAT_EQ(m->zOffset, 0.5f);
    EXPECT_EQ(m->entrancePosition, map.entrancePosition);
    EXPECT_EQ(m->exitPosition, map.exitPosition);
    EXPECT_EQ(m->birdsPosition, map.birdsPosition);
    EXPECT_EQ(m->birds.size(), 1u);
    EXPECT_TRUE(m->tileList2.empty());
    EXPECT_EQ(m->currentTileIndex, 0);
    EXPECT_EQ(copy->children().size(), 2u);
    // A chunk's grid never holds a Tile record, and lookups outside it find nothing either.
    EXPECT_EQ(map.getTile(0), nullptr);
    EXPECT_EQ(map.getTile(-1), nullptr);
    EXPECT_EQ(map.getTile(7), nullptr);
    // The map is 2 x 0.16 = 0.32 high, so y = 0.4 lies above its top edge.
    EXPECT_EQ(map.getTile(Vec2{0.08f, 0.4f}), nullptr);
}

}  // namespace
}  // namespace soar
