// `soarloop chunks`: the level designer's view of a chunk file, run as the real binary.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace soar
