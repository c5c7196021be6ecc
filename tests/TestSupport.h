#pragma once
// Shared fixtures: a headless runtime on the shipped data with a fresh save folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace soar::test {

/// The seed the shared generator starts every test from.
inline constexpr std::uint64_t kTestSeed = 1;

/// Puts every singleton of the game back as at launch: the named instances, the services and their
/// facade's flags, the shared random generator (seeded with kTestSeed). Fixtures call it around a
/// test's runtime; it also runs after every test. Call it with no runtime alive.
void ResetSingletons();

/// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ =
            std::filesystem::temp_directory_path() / ("soarloop-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Adds `n` one-pixel frames named PREFIX_0 … to the live runtime's sprites and returns them.
inline SpriteArray MakeFrames(const std::string& prefix, int n) {
    for (int i = 0; i < n; ++i) {
        Sprite s;
        s.name = prefix + "_" + std::to_string(i);
        s.width = s.height = 1;
        s.pixels = {0xffffffffu};
        Runtime::Get().resources().AddSprite(std::move(s));
    }
    return Runtime::Get().resources().GetSprites(prefix);
}

inline RuntimeOptions HeadlessOptions(const std::filesystem::path& prefs) {
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.dataDir = SOARLOOP_DATA_DIR;
    o.prefsDir = prefs;
    return o;
}

/// A headless runtime with one scene built by `build`; frames of `Step()` run one physics step each.
class HeadlessGame {
public:
    explicit HeadlessGame(std::function<void(Scene&)> build = {}, bool sprites = false) {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(HeadlessOptions(dir.path()));
        if (sprites) {
            std::string error;
            EXPECT_TRUE(runtime->resources().LoadSprites(error)) << error;
        }
        runtime->RegisterScene("Test", [build](Scene& s) {
            if (build) build(s);
        });
        runtime->LoadScene("Test");
        runtime->ApplySceneChange();
    }
    // Cleans up after itself; it does not reset at its start, so a test may seed the generator first.
    ~HeadlessGame() {
        runtime.reset();
        ResetSingletons();
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
    Scene& scene() { return runtime->scene(); }
    /// One frame of 0.02 s: exactly one physics step at time scale 1.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runtime->Frame(0.02);
    }

    TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

/// What a shell command printed, standard output and error together, and its exit status (-1 when
/// it could not be started or did not exit).
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult RunCommand(const std::string& command);

/// The whole file's bytes; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);

/// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

/// Plays input lines whose frames count from the runtime's next frame ("0 key tap Back" acts in the
/// next frame); returns the last frame offset given, or -1 (and a test failure) for a bad script.
int ScriptFromNextFrame(Runtime& runtime, const std::string& lines);

/// Window pixels (from the top-left) of a world point, as an input script gives them: the drawn view
/// sits centred in the window.
std::string WindowPixels(Runtime& runtime, Vec2 world);

}  // namespace soar::test
