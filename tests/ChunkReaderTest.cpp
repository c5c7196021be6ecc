// The chunk document and its cell-word language, read through the level's own chunk builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TileMap.h"
#include "platform/Log.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"

namespace soar {
namespace {

// Feeds small XML chunk documents to BuildChunkDocument and checks the objects, cell grids, log
// lines and error messages that come out. The fixture first registers named templates in its
// level, and a word in a layer's text is then looked up among them. Build runs a whole document,
// BuildOne narrows it to a single chunk, and chunkMapFor narrows it further to the active layer of
// a 4 x 3 chunk. Maps and Cells turn the result into plain values to compare. The parameterised
// suites share this path and differ in their table of cases, while the last tests cover the size
// caps and the release of the grids.
std::shared_ptr<Object> Template(const std::string& name, int layer = 0, const std::string& tag = "Untagged") {
    auto o = std::make_shared<Object>(name);
    o->layer = layer;
    o->tag = tag;
    return o;
}

/// A chunk document of `n` copies of one `level` element.
std::string Repeat(const std::string& level, int n) {
    std::string s = "<c>";
    for (int i = 0; i < n; ++i) s += level;
    return s + "</c>";
}

// Each test gets a fresh level with the same templates. Members are destroyed in reverse order, so
// a chunk held in `kept` goes before the level it was built from.
class ChunkReader : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // Layer texts in the tests can use these names. "zz" is left out on purpose, as the cases
        // use it for a failed lookup; adding it here would break them.
        for (const char* n : {"a", "b", "c", "entrance", "exit", "start", "start_right", "start_left"})
            level.tilePrefabs.push_back(Template(n));
        // The one template with a tag other than "Untagged"; the test of dropped cells expects its
        // copies in the map's `birds`.
        level.tilePrefabs.push_back(Template("bird", 0, "Bird"));
    }

    /// Builds every chunk of `xml`; on failure returns nothing and keeps the message.
    std::vector<std::unique_ptr<Object>> Build(const std::string& xml) {
        std::vector<std::unique_ptr<Object>> out;
        // Emptied first, so that a message seen after the call belongs to this build and not to an
        // earlier one in the same test.
        error.clear();
        // Kept so that the tests can read each cell.
        if (!BuildChunkDocument(level, xml, "levels/chunks/test", false, out, error, ChunkGrids::Keep)) out.clear();
        return out;
    }
    // The size check does not stop the test, it only records a failure with the build's message. A
    // failed build therefore comes back as null, and callers must assert on the pointer before
    // they dereference it.
    std::unique_ptr<Object> BuildOne(const std::string& xml) {
        auto all = Build(xml);
        EXPECT_EQ(all.size(), 1u) << error;
        return all.empty() ? nullptr : std::move(all.front());
    }
    // Keeps the order of the chunk's behaviours, which the tests index by layer: 0 is active, 1
    // bg, 2 bg2 and 3 fg. The pointers are borrowed and last as long as the chunk.
    static std::vector<TileMap*> Maps(const Object& chunk) {
        std::vector<TileMap*> maps;
        for (auto& b : chunk.behaviours())
            if (auto* m = dynamic_cast<TileMap*>(b.get())) maps.push_back(m);
        return maps;
    }
    /// The template name in each cell ("" for an empty one), up to the map's next cell.
    static std::vector<std::string> Cells(const TileMap& m) {
        std::vector<std::string> out;
        // Stops at the next cell to be written, not at the end of the grid, so "a," in a 12-cell
        // map gives one name rather than twelve. Cells skipped with "-" lie before that point and
        // show as "".
        for (int k = 0; k < m.currentTileIndex; ++k) out.push_back(m.tileList2[k] ? m.tileList2[k]->name : "");
        return out;
    }

    /// Reads `text` as the active layer of a 4 x 3 chunk; what it logs lands in `lines`.
    TileMap& chunkMapFor(const std::string& text) {
        // Must exist before the build, or the lines logged while reading the text would be missed.
        Log::Capture capture;
        // Held in the fixture because the returned map belongs to this chunk; a local would be
        // destroyed on return and leave the reference dangling.
        kept = BuildOne("<c><level w=\"4\" h=\"3\"><active>" + text + "</active></level></c>");
        lines = capture.Lines();
        // After a failed build an empty object stands in, so that Maps has something to read; the
        // failure itself is already recorded by BuildOne.
        if (!kept) kept = std::make_unique<Object>();
        // Static because it is returned by reference and has to outlive the call.
        static TileMap none;
        auto maps = Maps(*kept);
        return maps.empty() ? none : *maps[0];
    }

    LevelController level;
    std::string error;
    std::unique_ptr<Object> kept;
    std::vector<std::string> lines;
};

// The entries cover 1 + 3 + 2 + 1 = 7 cells, so c lands at index 6, which in a map 4 wide is row
// 1, column 2.
TEST_F(ChunkReader, EntriesFillRowMajorCellsWithCountsEmptiesAndAngles) {
    auto chunk = BuildOne(R"(<c><level w="4" h="3"><active>a,b:3,-:2,c@90</active></level></c>)");
    ASSERT_TRUE(chunk);
    TileMap& m = *Maps(*chunk)[0];
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"a", "b", "b", "b", "", "", "c"}));
    const Object& c = *m.tileList2[6];
    // Column 2 of row 1 of a 3-row map; a clockwise quarter turn is 270 counter-clockwise.
    EXPECT_FLOAT_EQ(c.localPosition().x, 0.32f);
    // Row 0 is at the top and y grows upwards, so a cell's y is 0.16 times (height - row): here
    // 0.16 * (3 - 1) = 0.32.
    EXPECT_FLOAT_EQ(c.localPosition().y, 0.16f * 3 - 0.16f);
    EXPECT_FLOAT_EQ(c.localRotation(), 270);
    EXPECT_EQ(c.parent(), chunk.get());
}

// The cells expected for one layer text, and the complete list of lines it logs.
struct LayerCase {
    const char* text;
    std::vector<std::string> cells;
    std::vector<std::string> log;
};

class LayerText : public ChunkReader, public testing::WithParamInterface<LayerCase> {};

TEST_P(LayerText, GivesTheseCellsAndLogLines) {
    const LayerCase& c = GetParam();
    TileMap& m = chunkMapFor(c.text);
    EXPECT_EQ(Cells(m), c.cells);
    // Compares the whole list, so an extra line fails too. "zz:2" leaves two empty cells but logs
    // once: the lookup is made per entry, not per cell.
    EXPECT_EQ(lines, c.log);
}

// An empty piece before a comma is an entry with an empty name, which logs and takes a cell, but
// nothing after the last comma is no entry: "a,," would differ from "a,". Spaces, tabs and
// newlines are accepted around a count, yet they count as part of a name, so "a ,b" fails to find
// "a ". A zero or negative count covers no cells and does not move back: "a:0,b:-3,c" puts c in
// the first cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerText,
    testing::Values(LayerCase{"a,,b", {"a", "", "b"}, {"Cannot find: "}}, LayerCase{"a,", {"a"}, {}},
                    LayerCase{"\na,b", {"", "b"}, {"Cannot find: \na"}},
                    LayerCase{"zz:2,a", {"", "", "a"}, {"Cannot find: zz"}},
                    LayerCase{":2,a", {"", "", "a"}, {"Cannot find: "}}, LayerCase{"a: 2 ,b", {"a", "a", "b"}, {}},
                    LayerCase{"a:+2,b", {"a", "a", "b"}, {}}, LayerCase{"a:0,b:-3,c", {"c"}, {}},
                    // The lookup happens even when the entry covers no cell.
                    LayerCase{"zz:0,a", {"a"}, {"Cannot find: zz"}}, LayerCase{",", {""}, {"Cannot find: "}},
                    LayerCase{"a:\t2\n,b: 1 ", {"a", "a", "b"}, {}}, LayerCase{"a ,b", {"", "b"}, {"Cannot find: a "}},
                    LayerCase{"zz@90,a", {"", "a"}, {"Cannot find: zz"}}, LayerCase{"-,-:2,a", {"", "", "", "a"}, {}},
                    LayerCase{"", {}, {}}));

struct AngleCase {
    const char* word;
    float rotation;
};

class WordAngle : public ChunkReader, public testing::WithParamInterface<AngleCase> {};

// The expected values follow (360 - angle) % 360 with C++'s remainder, which keeps the sign of the
// dividend. So 90 gives 270, while 450 gives 360 - 450 = -90 and 1000 gives -640 % 360 = -280. The
// test pins the stored number, not just the direction: -90 and 270 look alike but are not equal
// here.
TEST_P(WordAngle, TurnsTheTileCounterClockwiseByTheRemainder) {
    TileMap& m = chunkMapFor(GetParam().word);
    ASSERT_TRUE(m.tileList2[0]);
    EXPECT_FLOAT_EQ(m.tileList2[0]->localRotation(), GetParam().rotation);
}

// Spaces around the angle are accepted, and a second "@" with what follows it has no effect, as
// "c@90@7" shows.
INSTANTIATE_TEST_SUITE_P(Cases, WordAngle,
                         testing::Values(AngleCase{"c", 0}, AngleCase{"c@0", 0}, AngleCase{"c@90", 270},
                                         AngleCase{"c@180", 180}, AngleCase{"c@270", 90}, AngleCase{"c@360", 0},
                                         AngleCase{"c@450", -90}, AngleCase{"c@-90", 90}, AngleCase{"c@ 90 ", 270},
                                         AngleCase{"c@90@7", 270}, AngleCase{"c@1000", -280}, AngleCase{"c@-400", 40}));

// In a map 5 wide, the six empties put entrance at index 6, row 1, column 1. Three more empties
// put exit:2 at indices 10 and 11, and the first of these, row 2, column 0, sets the exit
// position.
TEST_F(ChunkReader, EntranceAndExitAreTheFirstCellOfTheirEntryInTheirOwnLayer) {
    auto chunk = BuildOne(R"(<c><level w="5" h="4">
        <active>-:6,entrance,-:3,exit:2,a</active><bg>exit</bg></level></c>)");
    ASSERT_TRUE(chunk);
    auto maps = Maps(*chunk);
    EXPECT_EQ(maps[0]->entrancePosition, (Vec2{0.16f, 0.16f * 4 - 0.16f}));
    EXPECT_EQ(maps[0]->exitPosition, (Vec2{0, 0.16f * 4 - 0.32f}));
    EXPECT_EQ(maps[1]->exitPosition, (Vec2{0, 0.64f}));
    // The active layer's entrance does not carry over to bg; a layer without the marker keeps a
    // zero position, as the plain chunk below also shows.
    EXPECT_EQ(maps[1]->entrancePosition, (Vec2{}));
    // The marker words are also ordinary words: their cells get the template of their name.
    EXPECT_EQ(Cells(*maps[0])[10], "exit");
    EXPECT_EQ(Cells(*maps[0])[11], "exit");

    auto plain = BuildOne(R"(<c><level w="2" h="2"><active>a,b</active></level></c>)");
    ASSERT_TRUE(plain);
    EXPECT_EQ(Maps(*plain)[0]->entrancePosition, (Vec2{}));
    EXPECT_EQ(Maps(*plain)[0]->exitPosition, (Vec2{}));
}

struct StartCase {
    const char* word;
    Vec2 player;
    float angle;
    Vec2 camera;
};

class StartMarker : public ChunkReader, public testing::WithParamInterface<StartCase> {};

TEST_P(StartMarker, PutsThePlayerItsAngleAndTheCamera) {
    Object playerObject("Player"), cameraObject("Camera");
    auto& player = playerObject.AddBehaviour<PlayerController>();
    auto& camera = cameraObject.AddBehaviour<CameraController>();
    // Starts away from every expected position, so a camera that was not moved fails the test; z
    // has to survive the move unchanged.
    cameraObject.setPosition({5, 5, -10});
    level.player = &player;
    level.camera = &camera;
    // Cell 5 of a 4 x 3 map: column 1, row 1, at (0.16, 0.32).
    auto chunk =
        BuildOne(std::string(R"(<c><level w="4" h="3"><active>-:5,)") + GetParam().word + "</active></level></c>");
    ASSERT_TRUE(chunk);
    const StartCase& c = GetParam();
    // Compared with a tolerance, since adding float offsets to a cell position need not give
    // exactly the literal in the table.
    EXPECT_NEAR(player.startPosition.x, c.player.x, 1e-6);
    EXPECT_NEAR(player.startPosition.y, c.player.y, 1e-6);
    EXPECT_NEAR(playerObject.position().x, c.player.x, 1e-6);
    EXPECT_FLOAT_EQ(player.startAngle, c.angle);
    EXPECT_FLOAT_EQ(playerObject.rotation(), c.angle);
    EXPECT_NEAR(cameraObject.position().x, c.camera.x, 1e-6);
    EXPECT_NEAR(cameraObject.position().y, c.camera.y, 1e-6);
    EXPECT_FLOAT_EQ(cameraObject.position().z, -10);
}

// Relative to the cell at (0.16, 0.32), start shifts the player by (-0.02, 0.04), start_right by
// (-0.08, 0.08) and start_left by (0.08, 0.08). The camera goes to the player's spot except for
// start_left, where it sits 0.34 higher: 0.40 + 0.34 = 0.74.
INSTANTIATE_TEST_SUITE_P(Cases, StartMarker,
                         testing::Values(StartCase{"start", {0.14f, 0.36f}, 0, {0.14f, 0.36f}},
                                         StartCase{"start_right", {0.08f, 0.40f}, 90, {0.08f, 0.40f}},
                                         StartCase{"start_left", {0.24f, 0.40f}, -90, {0.24f, 0.74f}}));

// With "@90" the word no longer acts as a marker, so the player stays put, but the cell still
// receives the template of that name.
TEST_F(ChunkReader, StartMarkerWithAnAngleIsOnlyAWord) {
    Object playerObject("Player");
    auto& player = playerObject.AddBehaviour<PlayerController>();
    level.player = &player;
    auto chunk = BuildOne(R"(<c><level w="4" h="3"><active>-:5,start_right@90</active></level></c>)");
    ASSERT_TRUE(chunk);
    EXPECT_EQ(player.startPosition, (Vec2{}));
    EXPECT_EQ(Maps(*chunk)[0]->tileList2[5]->name, "start_right");
}

// The root may have any name, a level may sit inside another element, and sizes may have spaces
// around them. Layer names are case-sensitive, so <Active> adds nothing. An element's content is
// read when it begins with plain text, and comments further in are skipped; a leading comment
// makes it count as empty, which is why the second chunk's difficulty stays 0.
TEST_F(ChunkReader, DocumentStructure) {
    auto all = Build(R"(<?xml version="1.0"?>
<anything>
  <level w=" 3 " h="2 " name="one">
    <active>a</active>
    <Active>b,b</Active>
    <difficulty> 4 </difficulty>
    <active>c</active>
    <difficulty>6</difficulty>
    <bg2>a</bg2>
    <fg><!-- note -->a</fg>
    <bg><![CDATA[a]]></bg>
    <bg><b/>a</bg>
    <bg></bg>
    <bg><?note?>a</bg>
  </level>
  <group><level w="2" h="2" name="two"><active>a<!-- c -->,b</active><difficulty><!-- later -->9</difficulty></level></group>
  <level w="2" h="2"/>
</anything>)");
    ASSERT_EQ(all.size(), 3u) << error;
    EXPECT_EQ(all[0]->name, "one");
    EXPECT_EQ(all[1]->name, "two");
    auto one = Maps(*all[0]);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(Cells(*one[0]), (std::vector<std::string>{"a", "c"}));  // a second element continues
    EXPECT_EQ(one[0]->difficulty, 6);  // a second difficulty replaces
    EXPECT_FLOAT_EQ(one[2]->zOffset, 0.5f);
    EXPECT_FLOAT_EQ(one[2]->tileList2[0]->localPosition().z, 1.5f);
    EXPECT_EQ(one[3]->currentTileIndex, 0);  // content starting with a comment
    EXPECT_EQ(one[1]->currentTileIndex, 0);  // CDATA, an element, nothing, a processing instruction
    for (TileMap* m : one) {
        EXPECT_EQ(m->width, 3);
        EXPECT_EQ(m->height, 2);
        // One slot more than the map has cells: 3 * 2 + 1. Layers without any tiles get the full
        // grid as well.
        EXPECT_EQ(m->tileList2.size(), 7u);
    }
    auto two = Maps(*all[1]);
    EXPECT_EQ(Cells(*two[0]), (std::vector<std::string>{"a", "b"}));  // the whole text content
    EXPECT_EQ(two[0]->difficulty, 0);
    EXPECT_EQ(all[2]->name, "Chunk");
}

// A document that must fail, with pieces of text that must all occur in its message.
struct BadCase {
    std::string xml;
    std::vector<std::string> mentions;
};

class BadChunk : public ChunkReader, public testing::WithParamInterface<BadCase> {};

TEST_P(BadChunk, FailsWithOneMessageNamingFileChunkAndEntry) {
    auto all = Build(GetParam().xml);
    EXPECT_TRUE(all.empty());
    // Position 0, not merely found: the message has to begin with the file's name.
    EXPECT_EQ(error.find("levels/chunks/test"), 0u) << error;
    for (const std::string& m : GetParam().mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
}

// Chunks and entries are numbered from 1, so in "a,b:x" the bad count is in entry 2. The repeated
// chunks each stay below the 20000-cell cap so that the file-wide caps are what fails. 141 * 141 =
// 19881 cells: 25 chunks make 497025, and the 26th passes 500000. 140 * 140 = 19600 tiles: ten
// chunks make 196000, and the 11th reaches 215600, past the tile cap while still far below the
// cell cap.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadChunk,
    testing::Values(
        BadCase{"level w=3", {"not a chunk document", "line 1"}},
        BadCase{"<c>\n<level w='2' h='2'>\n</c>", {"not a chunk document", "line 3"}},
        BadCase{"<c><other/></c>", {"no <level> element"}},
        BadCase{R"(<c><level h="2" name="k"/></c>)", {"chunk 1 (\"k\")", "\"w\""}},
        BadCase{R"(<c><level w="2"/></c>)", {"chunk 1", "\"h\""}},
        BadCase{R"(<c><level w="2.5" h="2"/></c>)", {"\"w\"", "\"2.5\"", "not an integer"}},
        BadCase{R"(<c><level w="0" h="2"/></c>)", {"chunk 1", "size"}},
        BadCase{R"(<c><level w="2" h="2" name="k"><active>a,b:x</active></level></c>)",
                {"chunk 1 (\"k\")", "<active>", "entry 2", "\"x\"", "not an integer"}},
        BadCase{R"(<c><level w="2" h="2"><active>a,b:</active></level></c>)", {"entry 2", "count"}},
        BadCase{R"(<c><level w="2" h="2"/><level w="2" h="2" name="z"><bg>c@ninety</bg></level></c>)",
                {"chunk 2 (\"z\")", "<bg>", "entry 1", "angle \"ninety\""}},
        BadCase{R"(<c><level w="2" h="2"><fg>c@</fg></level></c>)", {"<fg>", "angle"}},
        BadCase{R"(<c><level w="2" h="2"><active>a:99999999999</active></level></c>)", {"count", "not an integer"}},
        BadCase{R"(<c><level w="2" h="2"><active>a:+-2</active></level></c>)", {"count \"+-2\"", "not an integer"}},
        BadCase{R"(<c><level w="2" h="2"><active>a:2 2</active></level></c>)", {"count \"2 2\"", "not an integer"}},
        BadCase{R"(<c><level w="2" h="2"><active>c@+-90</active></level></c>)", {"angle \"+-90\""}},
        BadCase{R"(<c><level w="2" h="2"><difficulty>hard</difficulty></level></c>)",
                {"<difficulty>", "\"hard\"", "not an integer"}},
        // A few bytes must not ask for gigabytes: far beyond any designed chunk, or a file of many.
        BadCase{R"(<c><level w="2000" h="2000" name="vast"/></c>)", {"chunk 1 (\"vast\")", "4000000 cells", "20000"}},
        BadCase{R"(<c><level w="2" h="2"/><level w="1000" h="1000"><active>a:1000000</active></level></c>)",
                {"chunk 2:", "1000000 cells"}},
        BadCase{Repeat(R"(<level w="141" h="141"/>)", 26), {"chunk 26:", "more than the 500000 a chunk file"}},
        BadCase{Repeat(R"(<level w="140" h="140"><active>a:19600</active></level>)", 11),
                {"chunk 11:", "place 215600 tiles", "more than the 200000"}}));

// The caps are inclusive: 200 * 100 is exactly 20000 cells. Six full chunks place 6 * 19600 =
// 117600 tiles, within the 200000 for a file.
TEST_F(ChunkReader, ChunksUpToTheCapsBuild) {
    EXPECT_EQ(Build(R"(<c><level w="200" h="100"/></c>)").size(), 1u) << error;
    EXPECT_EQ(Build(Repeat(R"(<level w="140" h="140"><active>a:19600</active></level>)", 6)).size(), 6u) << error;
}

TEST_F(ChunkReader, BuiltChunksKeepTheirTilesButNotTheirBuildGrids) {
    // Calls BuildChunkDocument directly, because the fixture's Build asks for the grids to be kept
    // and this test is about the default.
    std::vector<std::unique_ptr<Object>> built;
    ASSERT_TRUE(BuildChunkDocument(level, R"(<c><level w="100" h="100"><active>a:3,-,b</active><bg>c</bg></level></c>)",
                                   "levels/chunks/test", false, built, error))
        << error;
    ASSERT_EQ(built.size(), 1u);
    // Plain tiles are kept as records, the rest as objects of their own.
    EXPECT_EQ(built[0]->children().size() + built[0]->placedTiles().size(), 5u);
    for (TileMap* m : Maps(*built[0])) {
        // Capacity rather than size, since a vector that was merely cleared would still hold its
        // memory.
        EXPECT_EQ(m->tileList.capacity(), 0u);
        EXPECT_EQ(m->tileList2.capacity(), 0u);
        EXPECT_EQ(m->tileRecords.capacity(), 0u);
        EXPECT_EQ(m->width, 100);
        // Cell 0 did receive an "a", but once the grid is gone the lookup must answer null instead
        // of reading past the end.
        EXPECT_EQ(m->getTile(0), nullptr);
    }
}

// Slots 0 to 2 take the a tiles and slots 3 and 4 two of the four birds; the other birds, all of b
// and the entrance fall outside. The count of two billion is still a valid integer, unlike the
// 99999999999 among the bad chunks, so it must be cut off rather than refused.
TEST_F(ChunkReader, CellsBeyondTheGridAreDroppedWithOneLine) {
    Log::Capture capture;
    // A 2 x 2 grid has 5 slots; the fifth sits at column 0 of the row below the map.
    auto chunk =
        BuildOne(R"(<c><level w="2" h="2" name="big"><active>a:3,bird:4,b:2000000000,entrance</active></level></c>)");
    ASSERT_TRUE(chunk);
    TileMap& m = *Maps(*chunk)[0];
    EXPECT_EQ(chunk->children().size(), 3u);
    EXPECT_EQ(m.birds.size(), 2u);
    // Three entries run over the grid, yet the chunk logs a single line.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("big"), std::string::npos);
    EXPECT_NE(capture.Lines()[0].find("dropped"), std::string::npos);
}

}  // namespace
}  // namespace soar
