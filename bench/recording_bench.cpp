// The size of a recorded run per minute of play, against a bare baseline of one byte per physics
// step measured on the same runs; and the ghost path kept beside a daily best, per minute.
// Bot runs of the real level at the pace of real play, each to its first end panel.
//   recording_bench [RUNS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "core/GameController.h"
#include "core/Launch.h"
#include "level/LevelController.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "player/RunRecorder.h"
#include "screens/EndingController.h"

namespace {

// Byte counts are those of the encoded form, not of the structures in memory.
struct Measured {
    long long steps = 0;
    std::size_t recordingBytes = 0, ghostBytes = 0, spans = 0;
    int score = 0;
};

// Plays one bot run in its own runtime and fills m on the first frame that finds the end panel
// shown. Bad options, a failed Prepare or 30 minutes of frames without a panel return false and
// leave m as it was.
bool FlyOnce(unsigned seed, const std::filesystem::path& prefs, Measured& m) {
    using namespace soar;
    LaunchOptions launch;
    std::string error;
    if (!App::ParseOptions({"--headless", "--autoplay", "--prefs", prefs.string()}, launch, error)) return false;
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.dataDir = SOARLOOP_DATA_DIR;
    o.prefsDir = prefs;
    // Seeded before the runtime is built, so that any numbers drawn during construction or scene
    // loading already come from this run's sequence.
    Random::Seed(seed);
    Runtime runtime(o);
    if (!App::Prepare(runtime, launch, error)) return false;
    runtime.LoadScene("Level");
    runtime.ApplySceneChange();
    // At 1/60 s a frame, 30 minutes of play is 108,000 frames.
    for (long f = 0; f < 60L * 60 * 30; ++f) {
        runtime.Frame(1.0 / 60);
        LevelController* level = LevelController::instance;
        if (!level || !level->endingController || !level->endingController->shown || !level->recorder) continue;
        // Only sizes and counts are copied out, because the recorder goes away with this
        // function's runtime.
        const Recording run = level->recorder->Finish(GameController::instance->doveCollectedInLevel);
        m = {run.steps(), run.Encode().size(), level->recorder->path.Encode().size(), run.spans.size(), run.score};
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    soar::Log::SetQuiet(true);
    long long steps = 0;
    std::size_t bytes = 0, ghost = 0;
    std::printf("%6s %8s %7s %6s %10s %12s\n", "seed", "steps", "spans", "score", "bytes", "bytes/min");
    for (int i = 0; i < runs; ++i) {
        const unsigned seed = 1000u + static_cast<unsigned>(i) * 7u;
        const std::filesystem::path prefs =
            std::filesystem::temp_directory_path() / ("soarloop-recording-bench-" + std::to_string(seed));
        std::filesystem::create_directories(prefs);
        Measured m;
        const bool ok = FlyOnce(seed, prefs, m);
        std::filesystem::remove_all(prefs);
        // FlyOnce has destroyed its runtime by now. The statics are cleared so that the next run's
        // loop cannot take a dead level for a live one.
        soar::GameController::instance = nullptr;
        soar::LevelController::instance = nullptr;
        if (!ok) {
            std::printf("%6u   no end panel in 30 minutes\n", seed);
            continue;
        }
        steps += m.steps;
        bytes += m.recordingBytes;
        ghost += m.ghostBytes;
        std::printf("%6u %8lld %7zu %6d %10zu %12.0f\n", seed, m.steps, m.spans, m.score, m.recordingBytes,
                    m.recordingBytes * 3000.0 / static_cast<double>(m.steps));
    }
    // No run reached its end panel, and the rates below would divide by zero.
    if (steps == 0) return 1;
    // 50 physics steps a second: 3,000 a minute.
    const double minutes = static_cast<double>(steps) / 3000.0;
    // Totals are divided, not the rows averaged, so a long run weighs more than a short one. 9,000
    // steps and 1,200 bytes make 3 minutes and 400 bytes per minute, printed as 0.133 x.
    const double perMinute = static_cast<double>(bytes) / minutes;
    std::printf("\nplay: %.1f minutes in %d runs\n", minutes, runs);
    std::printf("recording: %.0f bytes per minute of play, %.3f x one byte per step (3000 bytes per minute)\n",
                perMinute, perMinute / 3000.0);
    std::printf("ghost path beside a daily best: %.0f bytes per minute, %.1f x the recording\n",
                static_cast<double>(ghost) / minutes, static_cast<double>(ghost) / static_cast<double>(bytes));
    return 0;
}
