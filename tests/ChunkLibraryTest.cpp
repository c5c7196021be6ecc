// The shipped chunk files against the shipped template table: every word names a template and
// every difficulty band has chunks to draw from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"

namespace soar {
namespace {

class ShippedChunks : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(prefs.path()));
        std::string error;
        ASSERT_TRUE(runtime->resources().LoadSprites(error)) << error;
        ASSERT_TRUE(library.Load(runtime->resources(), TemplateLibrary::kPath, error)) << error;
        level.tilePrefabs = library.templates;
    }

    /// Builds a shipped chunk resource; the log lines it wrote land in `lines`.
    std::vector<std::unique_ptr<Object>> Build(const char* path, bool firstOnly) {
        auto text = runtime->resources().LoadText(path);
        EXPECT_TRUE(text) << path;
        std::vector<std::unique_ptr<Object>> out;
        if (!text) return out;
        Log::Capture capture;
        std::string error;
        EXPECT_TRUE(BuildChunkDocument(level, *text, path, firstOnly, out, error)) << error;
        lines = capture.Lines();
        return out;
    }

    test::TempDir prefs;
    std::unique_ptr<Runtime> runtime;
    TemplateLibrary library;
    LevelController level;
    std::vector<std::string> lines;
};

TEST_F(ShippedChunks, EveryWordOfTheLibraryNamesATemplateAndEveryBandHasChunks) {
    auto chunks = Build(ChunksManager::kLibraryPath, false);
    ASSERT_FALSE(chunks.empty());
    for (const std::string& l : lines) EXPECT_NE(l.rfind("Cannot find: ", 0), 0u) << l;
    for (int index : {0, 6, 10, 13}) {
        int low = 0, high = 0;
        LevelController::GetBandForIndex(index, low, high);
        int candidates = 0;
        for (auto& c : chunks) {
            int d = LevelController::ActiveMap(*c)->difficulty;
            candidates += d >= low && d <= high;
        }
        EXPECT_GT(candidates, 0) << "band " << low << "-" << high;
    }
    for (auto& c : chunks) {
        const TileMap& m = *LevelController::ActiveMap(*c);
        EXPECT_GT(LevelController::ChunkLength(m), 0.16f) << c->name << " has no entrance or exit";
        EXPECT_FALSE(m.birdsPosition.empty()) << c->name << " has no dove slot";
    }
}

TEST_F(ShippedChunks, TheOpeningChunkHasAPadAndEveryWordNamesATemplate) {
    auto first = Build(ChunksManager::kFirstPath, true);
    ASSERT_EQ(first.size(), 1u);
    for (const std::string& l : lines) EXPECT_NE(l.rfind("Cannot find: ", 0), 0u) << l;
    bool pad = false;
    for (auto& child : first[0]->children())
        pad |= child->name == "start" || child->name == "start_right" || child->name == "start_left";
    EXPECT_TRUE(pad);
}

}  // namespace
}  // namespace soar
