#pragma once
// Start-up: the command line, the data folder, the settings, the runtime and the first scene.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace soar {

class Runtime;

struct LaunchOptions {
    bool headless = false;
    long frames = 0;
    std::optional<std::uint64_t> seed;
    std::filesystem::path inputScript;
    struct Shot {
        std::filesystem::path file;
        long frame = -1;  // -1: the last frame
    };
    std::vector<Shot> screenshots;
    std::string scene;
    std::filesystem::path dataDir;
    std::filesystem::path settingsFile;
    std::filesystem::path prefsDir;
    bool fullscreen = false;
    std::string platform;
    int width = 1280;
    int height = 720;
    std::optional<bool> audio;
    std::vector<std::pair<std::string, std::string>> settings;
    std::filesystem::path traceFile;
    bool autoplay = false;
    bool frameTimes = false;
    /// The day of a daily flight to open (--daily); empty for none.
    std::string dailyDate;
};

class App {
public:
    /// The whole program: returns the process's exit status.
    static int Main(int argc, char** argv);
    /// Parses the game's options (not the subcommands); false with `error` on a bad one.
    static bool ParseOptions(const std::vector<std::string>& args, LaunchOptions& out, std::string& error);
    /// The data folder: the option, $SOARLOOP_DATA, beside the binary, or the source tree's.
    static std::optional<std::filesystem::path> FindDataDir(const std::filesystem::path& given, const char* argv0,
                                                            std::string& error);
    /// Runs the game with parsed and checked options; returns the exit status.
    static int Play(const LaunchOptions& options, const char* argv0);
    /// Sets up everything a scene needs on `runtime` (what the behaviours read of the options, settings,
    /// sprites, scenes); false with `error`.
    static bool Prepare(Runtime& runtime, const LaunchOptions& options, std::string& error);
};

}  // namespace soar
