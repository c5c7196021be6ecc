// The chunk build run as the level designer runs it: its warnings about doves (a dove in the air, a
// chunk with more slots than the follower pool can serve over its length), and the tile records it
// writes, read back by the game.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/Tile.h"
#include "level/TileMap.h"

namespace soar {
namespace {

using test::ReadAll;

// A 40-column corridor with the seam's opening at both ends, rock below row 12; `doves` lists
// (row, column) of each dove slot. The opening chunk the build insists on has a bed instead of
// an entrance.
std::string Corridor(const std::vector<std::pair<int, int>>& doves, bool opening = false) {
    std::string out = opening ? "name: first\nopening: yes\n" : "name: corridor\ndifficulty: 2\n";
    out += "idea: a straight run\n\nactive:\n";
    for (int r = 0; r < 17; ++r) {
        std::string row(40, r < 4 || r > 12 ? '#' : '.');
        if (r == 8) row.front() = opening ? '.' : 'E', row.back() = 'X';
        if (r == 12 && opening) row[5] = 'R';
        for (auto [dr, dc] : doves)
            if (dr == r) row[static_cast<std::size_t>(dc)] = 'd';
        out += row + "\n";
    }
    return out;
}

struct BuildCase {
    const char* name;
    std::vector<std::pair<int, int>> doves;
    const char* warning;  // a part of the expected warning; empty: no dove warning
};

class ChunkBuildDoves : public testing::TestWithParam<BuildCase> {};

TEST_P(ChunkBuildDoves, WarnsAboutDovesThePoolOrTheRockCannotHold) {
    const BuildCase& c = GetParam();
    test::TempDir src;
    std::ofstream(src.path() / "corridor.txt") << Corridor(c.doves);
    std::ofstream(src.path() / "first.txt") << Corridor({}, true);
    std::string root = std::string(SOARLOOP_DATA_DIR) + "/..";
    std::string cmd =
        "python3 " + root + "/tools/chunks/build_chunks.py --check --src " + src.path().string() + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    pclose(pipe);
    ASSERT_NE(out.find("corridor"), std::string::npos) << out;
    if (*c.warning) EXPECT_NE(out.find("warning: corridor: " + std::string(c.warning)), std::string::npos) << out;
    else EXPECT_EQ(out.find("warning: corridor: "), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Doves, ChunkBuildDoves,
    testing::Values(BuildCase{"OnTheFloor", {{12, 6}, {12, 14}, {12, 22}, {12, 30}}, ""},
                    BuildCase{"InTheAir", {{12, 6}, {8, 20}}, "the dove at column 20 row 8 roosts in the air"},
                    BuildCase{"MoreThanThePoolServes",
                              {{12, 5}, {12, 12}, {12, 20}, {12, 27}, {12, 34}},
                              "5 dove slots, more than the 4 the pool can serve over a length of 6.40"}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

// The build adds rows of rock above a chunk; the records written as cells of the drawn grid must
// still name the key, its lock and its gate, and the switch, once the game reads the file.
TEST(ChunkBuildRecords, NameTheDrawnCellsInTheGameAfterTheRockIsAdded) {
    std::string source = Corridor({});
    auto at = [&](int c, int r) -> char& {
        std::size_t row = source.find("active:\n") + 8;
        for (int i = 0; i < r; ++i) row = source.find('\n', row) + 1;
        return source[row + static_cast<std::size_t>(c)];
    };
    at(10, 8) = 'k', at(30, 6) = '&', at(30, 7) = '|', at(20, 10) = 's';
    source.insert(source.find("\nactive:"), "\ntile: [10,8] connection=[30,6]>[30,7]\ntile: [20,10]");
    test::TempDir src, out;
    // Every band wants a chunk: this one serves 3 to 10, a plain copy 0 to 3.
    source.replace(source.find("difficulty: 2"), 13, "difficulty: 5");
    std::string plain = Corridor({});
    plain.replace(plain.find("name: corridor"), 14, "name: plain");
    std::ofstream(src.path() / "corridor.txt") << source;
    std::ofstream(src.path() / "plain.txt") << plain;
    std::ofstream(src.path() / "first.txt") << Corridor({}, true);
    const std::string root = std::string(SOARLOOP_DATA_DIR) + "/..";
    test::CommandResult built = test::RunCommand("python3 " + root + "/tools/chunks/build_chunks.py --src " +
                                                 src.path().string() + " --out " + out.path().string() + " 2>&1");
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_NE(built.output.find("corridor"), std::string::npos) << built.output;

    test::HeadlessGame game{{}, true};
    LevelController& level = game.scene().CreateObject("Level").AddBehaviour<LevelController>();
    level.enabled = false;
    TemplateLibrary templates;
    std::string error;
    ASSERT_TRUE(templates.Load(game.runtime->resources(), TemplateLibrary::kPath, error)) << error;
    level.tilePrefabs = templates.templates;
    std::ifstream file(out.path() / "chunks.xml");
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::unique_ptr<Object>> chunks;
    ASSERT_TRUE(BuildChunkDocument(level, xml, "chunks.xml", false, chunks, error)) << error;
    ASSERT_EQ(chunks.size(), 2u);
    const TileMap* map = LevelController::ActiveMap(*chunks[1]);
    ASSERT_NE(map, nullptr);
    ASSERT_GT(map->height, 17) << "no rows were added, so the records were never moved";
    std::vector<std::string> named;
    for (const Handle<Tile>& h : map->records) {
        const Tile* t = h.get();
        ASSERT_NE(t, nullptr);
        std::string line = t->tileObject ? t->tileObject->name : "none";
        for (const Handle<Tile>& c : t->connection)
            line += " " + (c.get() && c->tileObject ? c->tileObject->name : "none");
        named.push_back(line);
    }
    EXPECT_EQ(named, (std::vector<std::string>{"key lock gate", "lock", "gate", "switch"}));
}

// A survival table's suggestion goes into the sources' difficulty lines and the built XML, and nowhere
// else; a table that names a chunk no source has changes nothing at all.
TEST(ChunkBuildRatings, SetOnlyTheDifficultyLinesFromASurvivalTable) {
    test::TempDir src, out;
    const std::string corridor = Corridor({{12, 6}});
    std::ofstream(src.path() / "corridor.txt") << corridor;
    std::ofstream(src.path() / "first.txt") << Corridor({}, true);
    // A second chunk, so that every band has one once the first is rated 3.
    std::string other = Corridor({});
    other.replace(other.find("corridor"), 8, "corridor_b").replace(other.find("difficulty: 2"), 13, "difficulty: 5");
    std::ofstream(src.path() / "other.txt") << other;
    const std::string build = "python3 " + std::string(SOARLOOP_DATA_DIR) + "/../tools/chunks/build_chunks.py --src " +
                              src.path().string() + " --out " + out.path().string() + " --ratings ";
    auto table = [&](const std::string& file, const std::string& rows) {
        auto p = out.path() / file;
        std::ofstream(p) << R"({"chunks": [)" << rows << "]}";
        return p.string();
    };
    auto row = [](const std::string& name, int rating) {
        return R"({"name": ")" + name + R"(", "difficulty": 2, "suggested": )" + std::to_string(rating) + "}";
    };

    // One row the sources do not know: nothing is rated, not even the row they do.
    test::CommandResult bad =
        test::RunCommand(build + table("bad.json", row("corridor", 3) + "," + row("elsewhere", 7)));
    EXPECT_NE(bad.status, 0) << bad.output;
    EXPECT_NE(bad.output.find("elsewhere: rated in"), std::string::npos) << bad.output;
    EXPECT_EQ(ReadAll(src.path() / "corridor.txt"), corridor);
    EXPECT_FALSE(std::filesystem::exists(out.path() / "chunks.xml"));

    test::CommandResult good = test::RunCommand(build + table("good.json", row("corridor", 3)));
    ASSERT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("rated corridor: 2 -> 3"), std::string::npos) << good.output;
    std::string expected = corridor;
    expected.replace(expected.find("difficulty: 2"), 13, "difficulty: 3");
    EXPECT_EQ(ReadAll(src.path() / "corridor.txt"), expected);
    EXPECT_EQ(ReadAll(src.path() / "other.txt"), other) << "a chunk the table does not rate keeps its rating";
    const std::string xml = ReadAll(out.path() / "chunks.xml");
    EXPECT_NE(xml.find(R"(name="corridor">)"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<difficulty>3</difficulty>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace soar
