// `soarloop chunks`: the level designer's view of a chunk file, run as the real binary.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "TestSupport.h"

namespace soar {
namespace {

struct Result {
    int status;
    std::string out;
};

Result RunTool(const std::string& args, bool withStderr) {
    std::string cmd = std::string(SOARLOOP_BINARY) + " chunks " + args + " --data " + SOARLOOP_DATA_DIR +
                      (withStderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    int rc = pclose(pipe);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

class ChunksCommand : public testing::Test {
protected:
    std::string File(const std::string& text) {
        auto p = dir.path() / "chunks.xml";
        std::ofstream(p) << text;
        return p.string();
    }
    test::TempDir dir;
};

// A 5 x 4 chunk: a 3 x 3 block of rock, a dove slot, markers and a word with no template.
const char* kChunk = R"(<chunks>
<level w="5" h="4" name="block"><active>entrance,-:3,exit,-,rock_0:3,bird,-,rock_0:3,zz,-,rock_0:3,-,-:5</active>
<bg>-:6,grass</bg><bg2>moon</bg2><difficulty>4</difficulty></level>
<level w="2" h="2" name="tiny"><difficulty>9</difficulty></level>
</chunks>)";

TEST_F(ChunksCommand, JsonDescribesEveryChunkAndPlacedObject) {
    Result r = RunTool(File(kChunk) + " --json", false);
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    ASSERT_EQ(doc["chunks"].size(), 2u);
    const auto& c = doc["chunks"][0];
    EXPECT_EQ(c["name"], "block");
    EXPECT_EQ(c["w"], 5);
    EXPECT_EQ(c["h"], 4);
    EXPECT_EQ(c["difficulty"], 4);
    EXPECT_EQ(c["entrance"], nlohmann::json({0.0, 0.64}));
    EXPECT_EQ(c["exit"], nlohmann::json({0.64, 0.64}));
    EXPECT_EQ(c["length"], 0.8);
    EXPECT_EQ(c["doveSlots"], nlohmann::json::parse("[[0.64, 0.48, 0.0]]"));
    const auto& active = c["layers"]["active"];
    ASSERT_EQ(active.size(), 9u + 2u);  // the rock and the two marker templates
    int colliders = 0;
    for (const auto& o : active)
        if (o["template"] == "rock_0") colliders += o["collider"].get<bool>();
    EXPECT_EQ(colliders, 8);  // the centre of the block lost its own
    const auto& centre = active[6];
    EXPECT_EQ(centre["template"], "rock_0");
    EXPECT_EQ(centre["x"], 0.32);
    EXPECT_EQ(centre["y"], 0.32);
    EXPECT_EQ(centre["z"], 1.0);
    EXPECT_EQ(centre["layer"], 9);
    EXPECT_EQ(centre["tag"], "Untagged");
    EXPECT_EQ(centre["rotation"], 0.0);
    EXPECT_FALSE(centre["collider"].get<bool>());
    ASSERT_EQ(c["layers"]["bg"].size(), 1u);
    EXPECT_EQ(c["layers"]["bg"][0]["x"], 0.16 - 0.08);
    EXPECT_EQ(c["layers"]["bg"][0]["z"], 0.1);
    EXPECT_EQ(c["layers"]["bg2"][0]["z"], 4.5);
    EXPECT_TRUE(c["layers"]["fg"].empty());
    bool logged = false;
    for (const auto& l : doc["log"]) logged |= l == "Cannot find: zz";
    EXPECT_TRUE(logged) << doc["log"];
}

TEST_F(ChunksCommand, TextListsChunksTheirMissingTemplatesAndTheBands) {
    Result r = RunTool(File(kChunk), false);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("block  5x4  difficulty 4  entrance (0.00, 0.64)  exit (0.64, 0.64)  L 0.80  doves 1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  dove slots: (0.64, 0.48)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Cannot find: zz\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 chunks; bands:  0-3: 0  3-6: 1  4-7: 1  5-10: 1"), std::string::npos) << r.out;
}

TEST_F(ChunksCommand, PngDrawsEachChunkAtSixteenPixelsACell) {
    auto out = dir.path() / "png";
    Result r = RunTool(File(kChunk) + " --png " + out.string(), false);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream f(out / "01_block.png", std::ios::binary);
    ASSERT_TRUE(f);
    unsigned char h[24] = {};
    f.read(reinterpret_cast<char*>(h), 24);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h) + 1, 3), "PNG");
    EXPECT_EQ((h[16] << 24 | h[17] << 16 | h[18] << 8 | h[19]), 80);
    EXPECT_EQ((h[20] << 24 | h[21] << 16 | h[22] << 8 | h[23]), 64);
    EXPECT_TRUE(std::filesystem::exists(out / "02_tiny.png"));
}

TEST_F(ChunksCommand, ABrokenFileFailsWithItsMessage) {
    std::string file = File(R"(<chunks><level w="2" h="2" name="k"><active>rock_0:x</active></level></chunks>)");
    Result r = RunTool(file, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find(file + ": chunk 1 (\"k\"): <active> entry 1"), std::string::npos) << r.out;
    Result missing = RunTool((dir.path() / "none.xml").string(), true);
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("none.xml"), std::string::npos) << missing.out;
}

// An 18 x 8 chunk: a key at [1,3] tied to its lock at [14,3] and three gates below it, and a following
// tile at [3,7] whose route runs along the bottom row to [10,7].
const char* kRecordsChunk = R"(<chunks><level w="18" h="8" name="keyed">
  <active>-:55,key,-:12,lock,-:17,gate,-:17,gate,-:17,gate,-:6,following_tile,-:14</active>
  <tiles><tile cell="[1,3]" connection="[14,6]&gt;[14,3]&gt;[14,4]&gt;[14,5]"/>
    <tile cell="[3,7]" path="[3,7]&gt;[10,7]" speed="0.4"/></tiles>
</level></chunks>)";

TEST_F(ChunksCommand, JsonListsTheTileRecords) {
    Result r = RunTool(File(kRecordsChunk) + " --json", false);
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const auto& tiles = doc["chunks"][0]["tiles"];
    ASSERT_EQ(tiles.size(), 2u) << tiles;
    EXPECT_EQ(tiles[0]["cell"], nlohmann::json::parse("[1,3]"));
    EXPECT_EQ(tiles[0]["connection"], nlohmann::json::parse("[[14,6],[14,3],[14,4],[14,5]]"));
    EXPECT_TRUE(tiles[0]["path"].empty());
    EXPECT_TRUE(tiles[0]["speed"].is_null());
    EXPECT_EQ(tiles[1]["cell"], nlohmann::json::parse("[3,7]"));
    EXPECT_EQ(tiles[1]["path"], nlohmann::json::parse("[[3,7],[10,7]]"));
    EXPECT_NEAR(tiles[1]["speed"].get<double>(), 0.4, 1e-6);
    EXPECT_TRUE(tiles[1]["connection"].empty());
    // A chunk without records says so with an empty list.
    Result plain = RunTool(File(kChunk) + " --json", false);
    auto other = nlohmann::json::parse(plain.out, nullptr, false);
    ASSERT_FALSE(other.is_discarded()) << plain.out;
    EXPECT_TRUE(other["chunks"][0]["tiles"].empty());
}

// The pixels of a PNG as (r, g, b) rows; empty when it does not read.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    explicit Picture(const std::filesystem::path& file) {
        int n = 0;
        if (unsigned char* p = stbi_load(file.string().c_str(), &w, &h, &n, 3)) {
            rgb.assign(p, p + static_cast<std::size_t>(w) * h * 3);
            stbi_image_free(p);
        }
    }
    bool Is(int x, int y, int r, int g, int b) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return p[0] == r && p[1] == g && p[2] == b;
    }
    int Count(int r, int g, int b) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += Is(x, y, r, g, b);
        return n;
    }
};

TEST_F(ChunksCommand, PngDrawsRoutesAndKeyLinksInToolColours) {
    auto out = dir.path() / "png";
    ASSERT_EQ(RunTool(File(kRecordsChunk) + " --png " + out.string(), false).status, 0);
    Picture pic(out / "01_keyed.png");
    ASSERT_EQ(pic.w, 18 * 16);
    ASSERT_EQ(pic.h, 8 * 16);
    // Cell [c,r] has its centre at pixel (16c + 8, 16r + 8); the lines are two pixels wide over it.
    const int route[3] = {255, 0, 255}, link[3] = {255, 128, 0};
    auto covered = [&](int x, int y, const int(&c)[3]) {
        return pic.Is(x, y, c[0], c[1], c[2]) || pic.Is(x, y - 1, c[0], c[1], c[2]);
    };
    for (int x : {16 * 5, 16 * 6 + 8, 16 * 8}) EXPECT_TRUE(covered(x, 16 * 7 + 8, route)) << "the route at x " << x;
    EXPECT_FALSE(covered(16 * 12, 16 * 7 + 8, route)) << "the route stops at its last cell";
    // The key's arrow to its lock runs along row 3; the one to the lowest gate ends at [14,6].
    for (int x : {16 * 4, 16 * 8, 16 * 12}) EXPECT_TRUE(covered(x, 16 * 3 + 8, link)) << "the link at x " << x;
    EXPECT_TRUE(covered(16 * 14 + 6, 16 * 6 + 8, link) || covered(16 * 14 + 8, 16 * 6 + 8, link));
    // An arrowhead is more than the line: it spreads across rows near the route's ends.
    int head = 0;
    for (int y = 16 * 7; y < 16 * 8; ++y) head += pic.Is(16 * 10 + 8 - 5, y, 255, 0, 255);
    EXPECT_GE(head, 3) << "no arrowhead at the route's end";
    // The art itself never uses these colours.
    ASSERT_EQ(RunTool(File(kChunk) + " --png " + out.string(), false).status, 0);
    Picture plain(out / "01_block.png");
    EXPECT_EQ(plain.Count(255, 0, 255) + plain.Count(255, 128, 0), 0);
}

// A lane whose squash block, at [24,8], slams left along the bird's own row to [8,8].
const char* kSquashLane =
    R"(<chunks><level w="30" h="17" name="squash_lane"><active>rock_0:60,-:180,entrance,-:23,squash_block,-:4,exit,-:180,rock_0:60</active>
<difficulty>4</difficulty><tiles><tile cell="[24,8]" path="[24,8]&gt;[8,8]"/></tiles></level></chunks>)";

TEST_F(ChunksCommand, TheBotKeepsClearOfASquashBlocksTrack) {
    Result r = RunTool(File(kSquashLane) + " --survival 10 --seed 2 --json", false);
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const auto& c = doc["chunks"][0];
    EXPECT_EQ(c["flights"], 10);
    EXPECT_EQ(c["survived"], 10) << "crashes: " << c["crashes"];
}

// A lane of 30 x 17 cells, rock on the two rows above and below, shut at column 20 by gates from
// row 2 to row 14. Their lock hangs from row 2 of column 3; their key lies off the bird's line, low
// at [4,12].
std::string KeyLane() {
    constexpr int w = 30, h = 17;
    std::vector<std::string> cells(w * h, "-");
    auto at = [&](int c, int r) -> std::string& { return cells[static_cast<std::size_t>(r * w + c)]; };
    for (int c = 0; c < w; ++c)
        for (int r : {0, 1, h - 2, h - 1}) at(c, r) = "rock_0";
    at(0, 8) = "entrance";
    at(w - 1, 8) = "exit";
    at(3, 2) = "lock";
    at(4, 12) = "key";
    std::string links = "[3,2]";
    for (int r = 2; r < h - 2; ++r) {
        at(20, r) = "gate";
        links += "&gt;[20," + std::to_string(r) + "]";
    }
    std::string layer;
    for (const auto& word : cells) layer += word + ",";
    return R"(<chunks><level w="30" h="17" name="key_lane"><active>)" + layer +
           R"(</active><tiles><tile cell="[4,12]" connection=")" + links + R"("/></tiles></level></chunks>)";
}

TEST_F(ChunksCommand, TheBotFetchesAKeyOffItsLineAndFliesThroughTheGatesItOpens) {
    Result r = RunTool(File(KeyLane()) + " --survival 10 --seed 1 --json", false);
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const auto& c = doc["chunks"][0];
    // A bot that left the key lying came through 2 of these 10 flights, by picking it up in passing.
    EXPECT_GE(c["survived"].get<int>(), 9) << "crashes: " << c["crashes"];
}

TEST_F(ChunksCommand, SurvivalIsTheSameForASeedHoweverTheFlightsAreShared) {
    // Two chunks: the squash lane and a plain one, flown in one process and in two.
    std::string two = kSquashLane;
    two.insert(
        two.rfind("</chunks>"),
        R"(<level w="12" h="11" name="plain"><active>rock_0:12,-:48,entrance,-:10,exit,-:48,rock_0:12</active></level>)");
    const std::string file = File(two);
    Result one = RunTool(file + " --survival 4 --seed 9 --json", false);
    Result shared = RunTool(file + " --survival 4 --seed 9 --json --jobs 2", false);
    Result alone = RunTool(file + " --survival 4 --seed 9 --json --chunk plain", false);
    ASSERT_EQ(one.status, 0) << one.out;
    EXPECT_EQ(one.out, shared.out);
    auto a = nlohmann::json::parse(one.out, nullptr, false), b = nlohmann::json::parse(alone.out, nullptr, false);
    ASSERT_FALSE(a.is_discarded() || b.is_discarded()) << one.out << alone.out;
    ASSERT_EQ(a["chunks"].size(), 2u);
    ASSERT_EQ(b["chunks"].size(), 1u);
    for (const char* k : {"flights", "survived", "lost", "crashes"})
        EXPECT_EQ(a["chunks"][1][k], b["chunks"][0][k]) << k;
}

// The shipped ratings follow the bot's survival: a run draws from 0-3 first and from 5-10 last, so each
// band in that order must be survived less often than the one before.
TEST_F(ChunksCommand, ShippedBandsAreSurvivedLessFromFirstToLast) {
    Result r = RunTool(
        std::string(SOARLOOP_DATA_DIR) + "/levels/chunks/chunks.xml --survival 4 --seed 3 --jobs 2 --json", false);
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const auto& bands = doc["bands"];
    ASSERT_EQ(bands.size(), 4u);
    std::string table;
    for (const auto& b : bands) table += " " + b["low"].dump() + "-" + b["high"].dump() + ": " + b["survival"].dump();
    for (std::size_t i = 0; i < bands.size(); ++i)
        ASSERT_TRUE(bands[i]["survival"].is_number()) << "an empty band:" << table;
    for (std::size_t i = 1; i < bands.size(); ++i)
        EXPECT_LT(bands[i]["survival"].get<double>(), bands[i - 1]["survival"].get<double>()) << table;
    // Nor may a gentle chunk down the bot in most of its flights, whatever its band's average.
    for (const auto& c : doc["chunks"])
        if (c["difficulty"].get<int>() <= 3)
            EXPECT_GE(c["survived"].get<int>() * 2, c["flights"].get<int>())
                << c["name"] << " is rated " << c["difficulty"];
}

struct BadSurvival {
    const char* args;
    const char* says;
};

void PrintTo(const BadSurvival& c, std::ostream* os) { *os << c.args; }

class ChunksSurvivalArguments : public ChunksCommand, public testing::WithParamInterface<BadSurvival> {};

TEST_P(ChunksSurvivalArguments, AreRefusedWithAReason) {
    Result r = RunTool(File(kSquashLane) + " " + GetParam().args, true);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChunksSurvivalArguments,
    testing::Values(BadSurvival{"--survival 0", "--survival takes a whole number from 1"},
                    BadSurvival{"--survival ten", "not 'ten'"}, BadSurvival{"--survival -3", "not '-3'"},
                    BadSurvival{"--survival 2 --jobs 0", "--jobs takes a whole number from 1 to 64"},
                    BadSurvival{"--chunk squash_lane", "go with --survival"},
                    BadSurvival{"--survival 2 --png out", "ask for one at a time"},
                    BadSurvival{"--survival 1 --chunk nowhere", "no chunk named \"nowhere\""}));

}  // namespace
}  // namespace soar
