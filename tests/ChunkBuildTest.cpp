// The chunk build's warnings about doves, run as the level designer runs it: a dove in the air and
// a chunk with more slots than the follower pool can serve over its length are both called out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "TestSupport.h"

namespace soar {
namespace {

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

}  // namespace
}  // namespace soar
