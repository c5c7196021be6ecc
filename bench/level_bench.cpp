// The level world's costs against bare baselines measured in the same run: building the chunk
// library against a bare pugixml parse of the same file, and one streaming frame over a short
// run's 81 chunks against a long run's 2,000. Prints the ratios after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"

namespace {

using namespace soar;

struct World {
    std::unique_ptr<Runtime> runtime;
    TemplateLibrary templates;
    std::string library;
    std::filesystem::path prefs;
};

World& Shared() {
    static World w;
    return w;
}

void BM_BareParse(benchmark::State& state) {
    const std::string& text = Shared().library;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments));
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

void BM_BuildLibrary(benchmark::State& state) {
    LevelController level;
    level.tilePrefabs = Shared().templates.templates;
    const std::string& text = Shared().library;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Object>> chunks;
        std::string error;
        if (!BuildChunkDocument(level, text, ChunksManager::kLibraryPath, false, chunks, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(chunks.data());
        // The game keeps its templates for good; tearing them down is not part of the build.
        state.PauseTiming();
        chunks.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildLibrary)->Unit(benchmark::kMicrosecond);

// A run of `n` chunks of the library's mean length with the player in the middle of the line,
// so the frame toggles nothing and adds nothing: the loop over the chunks is the whole cost.
void BM_StreamingFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Runtime& rt = *Shared().runtime;
    LevelController* level = nullptr;
    Object* playerObject = nullptr;
    rt.RegisterScene("Stream", [&](Scene& s) {
        Object& lo = s.CreateObject("Level");
        level = &lo.AddBehaviour<LevelController>();
        level->enabled = false;
        playerObject = &s.CreateObject("Player");
        level->player = &playerObject->AddBehaviour<PlayerController>();
        level->player->enabled = false;
        for (int i = 0; i < n; ++i) {
            Object& c = s.CreateObject("Chunk");
            auto& m = c.AddBehaviour<TileMap>();
            m.entrancePosition = {0, 1.44f};
            m.exitPosition = {5.6f, 1.44f};
            for (int k = 0; k < 3; ++k) c.AddBehaviour<TileMap>();
            for (int k = 0; k < 40; ++k) c.CreateChild("tile");
            level->PlaceChunk(c);
            level->chunks.push_back(&c);
        }
    });
    rt.LoadScene("Stream");
    rt.ApplySceneChange();
    playerObject->setPosition({static_cast<float>(level->chunkPosition / 2), 0, 0});
    level->maxChunkListIndex = n;  // the doves were placed long ago
    level->UpdateLevelChunks();
    for (auto _ : state) level->UpdateLevelChunks();
    if (level->chunks.size() != static_cast<std::size_t>(n)) state.SkipWithError("the line grew");
}
BENCHMARK(BM_StreamingFrame)->Arg(81)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's real time: the median when repeated, the single run otherwise.
class Collecting : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> single, median;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration) single[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.aggregate_name == "median") median[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        if (auto m = median.find(name); m != median.end()) return m->second;
        auto s = single.find(name);
        return s == single.end() ? 0 : s->second;
    }
};

void Ratio(const Collecting& c, const char* what, const std::string& a, const std::string& b) {
    double x = c.Time(a), y = c.Time(b);
    if (x <= 0 || y <= 0) return;
    std::printf("%-52s %8.2f\n", what, x / y);
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    World& w = Shared();
    std::random_device rd;
    w.prefs = std::filesystem::temp_directory_path() / ("soarloop-level-bench-" + std::to_string(rd()));
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.dataDir = SOARLOOP_DATA_DIR;
    o.prefsDir = w.prefs;
    w.runtime = std::make_unique<Runtime>(o);
    std::string error;
    auto text = w.runtime->resources().LoadText(ChunksManager::kLibraryPath);
    if (!w.runtime->resources().LoadSprites(error) ||
        !w.templates.Load(w.runtime->resources(), TemplateLibrary::kPath, error) || !text) {
        std::fprintf(stderr, "level_bench: %s\n", text ? error.c_str() : "no chunk library");
        return 1;
    }
    w.library = *text;

    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios (real time)\n");
    Ratio(reporter, "library build / bare pugixml parse of the same file", "BM_BuildLibrary", "BM_BareParse");
    Ratio(reporter, "streaming frame, 2000 chunks / 81 chunks", "BM_StreamingFrame/2000", "BM_StreamingFrame/81");
    benchmark::Shutdown();
    w.runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(w.prefs, ec);
    return 0;
}
