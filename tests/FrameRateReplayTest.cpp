// A run flown in a window at any frame rate, even or uneven, replays exactly from its recording at
// 1/60 s frames: the level objects and the doves decide in the physics step, never per frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/App.h"
#include "core/GameController.h"
#include "core/Launch.h"
#include "core/Recording.h"
#include "level/LevelController.h"
#include "objects/FlightHazards.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "screens/EndingController.h"

namespace soar {
namespace {

using test::ReadAll;
using test::Lines;

// The game's data with a library that gives the easy bands only chunks with level objects (moving
// tiles, keys with locks and gates, switches, squash blocks, following tiles), so that a run meets
// them from its first chunks on; the hard bands stay as they are. Returns the object chunks' names.
std::set<std::string> ObjectChunksData(const std::filesystem::path& to) {
    std::filesystem::copy(SOARLOOP_DATA_DIR, to, std::filesystem::copy_options::recursive);
    const auto file = to / "levels" / "chunks" / "chunks.xml";
    const std::string xml = ReadAll(file);
    std::string kept = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<chunks>\n";
    std::set<std::string> objectChunks;
    const std::regex level(R"re(<level [^>]*name="(\w+)">[\s\S]*?<difficulty>(\d+)</difficulty>[\s\S]*?</level>)re");
    const std::regex objects(R"re(\b(key|switch|squash_block|following_tile)\b|path=)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), level); it != std::sregex_iterator(); ++it) {
        const std::string body = it->str();
        const bool hasObjects = std::regex_search(body, objects);
        if (hasObjects) objectChunks.insert((*it)[1].str());
        if (hasObjects || std::stoi((*it)[2].str()) >= 5) kept += body + "\n";
    }
    std::ofstream(file, std::ios::trunc) << kept << "</chunks>\n";
    return objectChunks;
}

// How long the frames of a window last, in turn or drawn from a seeded mix.
struct FramePattern {
    const char* name;
    std::vector<double> frames;
    bool mixed = false;
};

std::string PatternName(const testing::TestParamInfo<FramePattern>& info) { return info.param.name; }

struct Flown {
    bool ended = false;
    int score = -1;
    std::vector<std::string> trace;
    /// Locks that a key opened on the way (each with its gates).
    int locksOpened = 0;
};

// The bot flies a run at the pattern's frame times until its end panel comes.
Flown FlyWindowed(const std::filesystem::path& data, const std::filesystem::path& prefs, const FramePattern& pattern) {
    Flown flown;
    test::ResetSingletons();
    Log::SetQuiet(true);
    LaunchOptions launch;
    std::string error;
    EXPECT_TRUE(App::ParseOptions({"--headless", "--autoplay"}, launch, error)) << error;
    RuntimeOptions options = test::HeadlessOptions(prefs);
    options.dataDir = data;
    std::ostringstream trace;
    Random::Seed(11);
    {
        Runtime runtime(options);
        EXPECT_TRUE(App::Prepare(runtime, launch, error)) << error;
        Launch::instance.dataDigest = Recording::DataDigest(data, error);
        Launch::instance.trace = &trace;
        runtime.LoadScene("Level");
        runtime.ApplySceneChange();
        std::set<const Object*> opened;
        std::mt19937 mix(5);
        std::uniform_int_distribution<std::size_t> pick(0, pattern.frames.size() - 1);
        for (long f = 0; f < 144L * 60 * 4; ++f) {
            const std::size_t i = pattern.mixed ? pick(mix) : static_cast<std::size_t>(f) % pattern.frames.size();
            runtime.Frame(pattern.frames[i]);
            LevelController* level = LevelController::instance;
            if (level)
                for (Object* chunk : level->chunks)
                    if (chunk && chunk->activeInHierarchy())
                        for (const KeyLink& k : KeysOf(*chunk))
                            if (k.lock && !k.lock->activeSelf()) opened.insert(k.lock);
            if (level && level->endingController && level->endingController->shown) {
                flown.ended = true;
                flown.score = GameController::instance->doveCollectedInLevel;
                break;
            }
        }
        flown.locksOpened = static_cast<int>(opened.size());
        Launch::instance.trace = nullptr;
    }
    Launch::instance = Launch{};
    test::ResetSingletons();
    flown.trace = Lines(trace.str());
    return flown;
}

class WindowedRun : public testing::TestWithParam<FramePattern> {};

TEST_P(WindowedRun, ReplaysAtSixtyFramesLineForLine) {
    test::TempDir dir;
    const auto data = dir.path() / "data";
    const std::set<std::string> objectChunks = ObjectChunksData(data);
    ASSERT_GE(objectChunks.size(), 5u);
    const Flown run = FlyWindowed(data, dir.path() / "prefs", GetParam());
    ASSERT_TRUE(run.ended) << "the bot's run did not end; " << run.trace.size() << " steps traced, the last "
                           << (run.trace.empty() ? std::string() : run.trace.back());
    ASSERT_GT(run.trace.size(), 300u);
    // The run went through object chunks, not just the opening room.
    std::set<std::string> met;
    for (const std::string& line : run.trace) met.insert(nlohmann::json::parse(line).value("chunk", std::string()));
    int metObjects = 0;
    for (const std::string& c : met) metObjects += objectChunks.count(c) ? 1 : 0;
    ASSERT_GE(metObjects, 2) << "the run met too few object chunks to tell";
    EXPECT_GE(run.locksOpened, 1) << "no key opened its lock and gates on the way";

    const auto recording = dir.path() / "prefs" / "best-run.rec";
    ASSERT_TRUE(std::filesystem::exists(recording)) << "no best run was kept";
    const auto again = dir.path() / "again.jsonl";
    test::CommandResult r = test::RunCommand(std::string(SOARLOOP_BINARY) + " replay " + recording.string() +
                                             " --headless --trace " + again.string() + " --data " + data.string() +
                                             " 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> out = Lines(r.output);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "score " + std::to_string(run.score));
    // The replay flies on a while past the end panel, where the window's run was stopped.
    const std::vector<std::string> replayed = Lines(ReadAll(again));
    ASSERT_GE(replayed.size(), run.trace.size());
    for (std::size_t i = 0; i < run.trace.size(); ++i) ASSERT_EQ(replayed[i], run.trace[i]) << "step " << i;
}

INSTANTIATE_TEST_SUITE_P(
    FrameTimes, WindowedRun,
    testing::Values(FramePattern{"Vsync144", {1.0 / 144}}, FramePattern{"Vsync30", {1.0 / 30}},
                    FramePattern{"Steps50", {1.0 / 50}}, FramePattern{"Alternating", {1.0 / 144, 1.0 / 30, 1.0 / 60}},
                    FramePattern{"SeededMix", {1.0 / 144, 1.0 / 60, 1.0 / 30, 1.0 / 50}, true}),
    PatternName);

}  // namespace
}  // namespace soar
