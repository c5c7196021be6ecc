/*
 * Turns a command line into a game run, or hands it to one of the command-line tools. Main chooses
 * by the first argument; for a game, ParseOptions fills a LaunchOptions and Play carries it out.
 * Play settles the data folder, input script and trace before it builds the Runtime, then has
 * Prepare load settings and sprites and register the scenes, which must happen before the first
 * scene is looked up. Launch::instance carries the run's choices to the rest of the game. Helpers
 * report failure through an error text, which Main and Play print before returning a non-zero
 * status.
 */
#include "app/App.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/AdsPolicyTool.h"
#include "app/ChunksTool.h"
#include "app/HighScoreTool.h"
#include "app/ReplayTool.h"
#include "core/DailyFlight.h"
#include "core/Launch.h"
#include "core/Recording.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "screens/SceneNames.h"
#include "screens/Scenes.h"

#ifndef SOARLOOP_VERSION
#define SOARLOOP_VERSION "dev"
#endif
#ifndef SOARLOOP_SOURCE_DATA
#define SOARLOOP_SOURCE_DATA ""
#endif
#ifndef SOARLOOP_BUILD_TREE
#define SOARLOOP_BUILD_TREE ""
#endif

namespace soar {

namespace {

// Owns the trace file during a run. Launch::instance.trace is only a plain pointer to it and must
// be cleared before this is reset.
std::unique_ptr<std::ofstream> g_trace;

const char* kUsage = R"(usage: soarloop [options]
       soarloop chunks FILE [--png DIR] [--json] [--data DIR]
       soarloop chunks FILE --survival N [--seed S] [--chunk NAME] [--jobs J] [--json] [--data DIR]
       soarloop ads-policy FILE [--session N] [--platform NAME] [--json]
       soarloop highscore submit NAME SCORE | list [MINRANK] | scramble TEXT | unscramble TEXT
       soarloop replay FILE [--verify] [--info] [--max-steps N] [--headless] [--trace F] [--screenshot F[@N]]

Soarloop: a bird flies in its sleep; guide it with left and right.

options:
  --help                 show this text and exit
  --version              show the version and exit
  --headless             no window and no sound; fixed 1/60 s frames (needs --frames or a quit in --input)
  --frames N             stop after N frames
  --seed S               seed the shared random generator, so that a run can be replayed
  --input FILE           read input events from a script (see the README)
  --screenshot FILE[@N]  write frame N (default: the last frame) to a PNG; may repeat
  --scene NAME           open this scene instead of the intro (Intro, Splash, TitleScreen, Level,
                         BirdStore, Credits, HighScoreTable, EndScreen)
  --data DIR             the game's data folder
  --settings FILE        a settings file read over the built-in data/settings.json
  --set KEY=VALUE        one setting, over the files; may repeat
  --prefs DIR            where progress is saved (default: the system's save-data folder)
  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles)
  --size WxH             window size in pixels (default 1280x720)
  --platform NAME        platform string: android, ios or web (default from the settings)
  --audio / --no-audio   force sound on or off (headless runs are silent unless --audio)
  --trace FILE           one JSON line per physics step of the level
  --autoplay             a bot flies the bird
  --frame-times          print frame time percentiles at exit
  --daily [YYYY-MM-DD]   fly the daily flight of a UTC day (default: today)
)";

// Accepts only a text that is a number from end to end: "12x", "+5", " 5", an empty text and an
// overflow all give false. "12x" still leaves 12 in out, so check the result before using it.
bool ToLong(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

void PrintFrameTimes(const Runtime& runtime) {
    // With no recorded frames the percentiles below would index an empty list.
    if (runtime.frameTimes().empty()) return;
    // Takes its list by value because sorting must not reorder the runtime's own record.
    auto summary = [](std::vector<float> v) {
        std::sort(v.begin(), v.end());
        // The position is cut down to a whole index: with 100 values, 0.5 gives 49 and 0.99 gives
        // 98 (from 98.01), while the worst is index 99.
        auto pct = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
        char line[128];
        std::snprintf(line, sizeof line, "p50 %.2f  p99 %.2f  worst %.2f", pct(0.5), pct(0.99), v.back());
        return std::string(line);
    };
    long steps = 0;
    for (int s : runtime.stepsPerFrame()) steps += s;
    std::cerr << "frames " << runtime.frameTimes().size() << "\n"
              << "frame interval (ms): " << summary(runtime.frameIntervals()) << "\n"
              << "work per frame (ms): " << summary(runtime.frameTimes()) << "\n"
              << "physics steps per frame: " << static_cast<double>(steps) / runtime.stepsPerFrame().size() << "\n";
}

}  // namespace

// Stops at the first bad argument with its reason in error; o then holds whatever was read before
// it. A repeated option overwrites the earlier one, except --screenshot and --set, which add up in
// order. Only the form of a value is checked here; whether a file or scene exists is found out in
// Play.
bool App::ParseOptions(const std::vector<std::string>& args, LaunchOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the current option's value and moves i, captured by reference, past it so that
        // the loop does not read it as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // "--screenshot --seed 3" would otherwise write a file named --seed; a file of that name is
            // still reachable as ./--seed.
            if (args[i + 1].rfind("--", 0) == 0) {
                error = a + " needs a value, not the option '" + args[i + 1] + "'";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--audio") o.audio = true;
        else if (a == "--no-audio") o.audio = false;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--frame-times") o.frameTimes = true;
        else if (a == "--daily") {
            o.dailyDate = DailyFlight::Today();
            // The day is optional: in "--daily --seed 3" the next argument is an option, so today
            // stays. Anything else that follows is taken as the day and must be valid.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                v = args[++i];
                // The assignment binds tighter than the comma, so this form sets error and returns
                // false.
                if (!DailyFlight::IsDate(v))
                    return error = "--daily needs a day written YYYY-MM-DD, not '" + v + "'", false;
                o.dailyDate = v;
            }
        }
        else if (a == "--frames") {
            if (!value(v)) return false;
            if (!ToLong(v, o.frames) || o.frames <= 0)
                return error = "--frames needs a whole number above 0, not '" + v + "'", false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // Parsed apart from ToLong because a seed may use the full unsigned 64-bit range,
            // beyond what a long holds. A minus sign is refused.
            std::uint64_t seed = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc() || p != v.data() + v.size())
                return error = "--seed needs a whole number, not '" + v + "'", false;
            o.seed = seed;
        } else if (a == "--input") {
            if (!value(v)) return false;
            o.inputScript = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            // Frame -1 stands for the last frame and stays unless a number follows the @.
            LaunchOptions::Shot shot{v, -1};
            auto at = v.rfind('@');
            bool numbered = at != std::string::npos && at + 1 < v.size() &&
                            std::all_of(v.begin() + static_cast<long>(at) + 1, v.end(),
                                        [](unsigned char c) { return std::isdigit(c); });
            if (numbered) {
                long frame = 0;
                // Digits alone can still be 0 or overflow a long, and both are refused.
                if (!ToLong(v.substr(at + 1), frame) || frame <= 0)
                    return error = "--screenshot FILE@N needs a frame number above 0, not '" + v.substr(at + 1) + "'",
                           false;
                shot = {v.substr(0, at), frame};
            }
            o.screenshots.push_back(shot);
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--data") {
            if (!value(v)) return false;
            o.dataDir = v;
        } else if (a == "--settings") {
            if (!value(v)) return false;
            o.settingsFile = v;
        } else if (a == "--set") {
            if (!value(v)) return false;
            // Splitting at the first = lets the value contain more of them: "a=b=c" sets a to
            // "b=c". "a=" gives an empty value, "=b" has no key and is refused.
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return error = "--set needs KEY=VALUE, not '" + v + "'", false;
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--prefs") {
            if (!value(v)) return false;
            o.prefsDir = v;
        } else if (a == "--platform") {
            if (!value(v)) return false;
            if (v != "android" && v != "ios" && v != "web")
                return error = "--platform needs android, ios or web, not '" + v + "'", false;
            o.platform = v;
        } else if (a == "--trace") {
            if (!value(v)) return false;
            o.traceFile = v;
        } else if (a == "--size") {
            if (!value(v)) return false;
            // "1280x720" splits at the first x; in "1280x720x2" the second part is "720x2", which
            // ToLong refuses. The upper bounds also make the casts to int below lossless.
            auto x = v.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !ToLong(v.substr(0, x), w) || !ToLong(v.substr(x + 1), h) || w < 160 ||
                h < 120 || w > 16384 || h > 16384)
                return error = "--size needs WIDTHxHEIGHT (at least 160x120), not '" + v + "'", false;
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return false;
        }
    }
    return true;
}

namespace {

// True if the program lies under the build folder. Both paths are resolved first, so links and
// ".." do not mislead the comparison, and any error counts as no.
bool InsideBuildTree(const std::filesystem::path& exe) {
    if (!*SOARLOOP_BUILD_TREE || exe.empty()) return false;
    std::error_code ec;
    std::filesystem::path tree = std::filesystem::weakly_canonical(SOARLOOP_BUILD_TREE, ec);
    if (ec) return false;
    std::filesystem::path at = std::filesystem::weakly_canonical(exe, ec);
    if (ec) return false;
    // Compares whole path components: the program is inside if the tree's path runs out first. For
    // a tree /b/out, /b/out/bin/soarloop is inside and /b/out2/soarloop is not, which a plain text
    // prefix test would get wrong.
    auto [treeEnd, atEnd] = std::mismatch(tree.begin(), tree.end(), at.begin(), at.end());
    return treeEnd == tree.end();
}

}  // namespace

// Returns the first candidate that has a sprites folder. A folder given by the caller is the only
// candidate, so a mistyped --data fails instead of falling back to other data. Otherwise the order
// is the environment variable, the folders around the program, the source tree and the working
// folder.
std::optional<std::filesystem::path> App::FindDataDir(const std::filesystem::path& given, const char* argv0,
                                                      std::string& error) {
    std::vector<std::filesystem::path> tries;
    if (!given.empty()) {
        tries.push_back(given);
    } else {
        // A wrong folder here is passed over, and the search goes on with the next candidate.
        if (const char* env = std::getenv("SOARLOOP_DATA")) tries.emplace_back(env);
        std::error_code ec;
        // Asking the system works even when the program was found through PATH, where argv0 may be
        // a bare name. Where that link cannot be read, argv0 is used against the working folder.
        std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
        if (ec && argv0) exe = std::filesystem::absolute(argv0, ec);
        if (!exe.empty()) {
            // For /opt/game/bin/soarloop the two candidates are /opt/game/bin/data and
            // /opt/game/share/soarloop/data.
            tries.push_back(exe.parent_path() / "data");
            tries.push_back(exe.parent_path().parent_path() / "share" / "soarloop" / "data");
        }
        // The source tree serves only binaries still in their build tree: an installed copy must
        // never quietly run on the data of the checkout it was built from.
        if (*SOARLOOP_SOURCE_DATA && InsideBuildTree(exe)) tries.emplace_back(SOARLOOP_SOURCE_DATA);
        tries.emplace_back("data");
    }
    for (auto& t : tries) {
        // With an error code, a candidate that cannot be examined counts as not found instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_directory(t / "sprites", ec)) return t;
    }
    error = "data folder not found (tried";
    for (auto& t : tries) error += " " + t.string();
    error += "); pass --data DIR";
    return std::nullopt;
}

// Makes a fresh runtime ready for its first scene. Settings are layered from weakest to strongest:
// the built-in file, the user's file, each --set, then --platform; changing the order changes
// which one wins. On false, error has the reason and no scene has been registered.
bool App::Prepare(Runtime& runtime, const LaunchOptions& o, std::string& error) {
    Launch::instance.autoplay = o.autoplay;
    Settings& settings = runtime.settings();
    std::filesystem::path defaults = runtime.resources().dataDir() / "settings.json";
    if (!settings.LoadFile(defaults, true)) {
        error = settings.LastError();
        return false;
    }
    std::filesystem::path user = o.settingsFile;
    bool required = !user.empty();
    // With no --settings, a settings.json beside the preferences file is used if there is one.
    // That file is optional: if it is damaged the game logs it and goes on, while a file named on
    // the command line must load.
    if (user.empty()) user = runtime.preferences().File().parent_path() / "settings.json";
    std::error_code ec;
    if (required || std::filesystem::exists(user, ec)) {
        if (!settings.LoadFile(user, required)) {
            if (required) {
                error = settings.LastError();
                return false;
            }
            Log::Write(settings.LastError() + "; going on without it");
        }
    }
    for (auto& [k, v] : o.settings) settings.Set(k, v);
    // Written last, so --platform also beats a platform given through --set.
    if (!o.platform.empty()) settings.Set("platform", o.platform);
    if (!runtime.resources().LoadSprites(error, {"effects", "flow", "followers", "font", "hud", "pads", "player",
                                                 "services", "store", "tiles", "title"}))
        return false;
    RegisterScenes(runtime);
    return true;
}

// A tool name counts only as the first argument; anywhere else it reaches ParseOptions and is an
// unknown option.
int App::Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "chunks")
        return ChunksTool::Main(std::vector<std::string>(args.begin() + 1, args.end()), argv[0]);
    if (!args.empty() && args[0] == "ads-policy")
        return AdsPolicyMain(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "highscore")
        return HighScoreTool::Main(std::vector<std::string>(args.begin() + 1, args.end()), argv[0], &App::FindDataDir);
    if (!args.empty() && args[0] == "replay")
        return ReplayTool::Main(std::vector<std::string>(args.begin() + 1, args.end()), argc > 0 ? argv[0] : nullptr);
    // Looked for before any parsing, so --help and --version answer even beside a bad option.
    for (auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "soarloop " << SOARLOOP_VERSION << "\n";
            return 0;
        }
    }
    std::string error;
    LaunchOptions o;
    if (!ParseOptions(args, o, error)) {
        std::cerr << "soarloop: " << error << "\n";
        return 2;
    }
    // Refuses the plain case before any file is read. Whether a script really quits is only known
    // once Play has loaded it.
    if (o.headless && o.frames <= 0 && o.inputScript.empty()) {
        std::cerr << "soarloop: --headless needs --frames N or an --input script that quits\n";
        return 2;
    }
    return Play(o, argc > 0 ? argv[0] : nullptr);
}

// Runs the game once and returns the exit status: 2 for a request that cannot be met as written, 1
// for trouble with files, display or setup. Checks that need no runtime come first, so a bad
// request fails before a window opens.
int App::Play(const LaunchOptions& o, const char* argv0) {
    std::string error;
    auto data = FindDataDir(o.dataDir, argv0, error);
    if (!data) {
        std::cerr << "soarloop: " << error << "\n";
        return 1;
    }
    std::optional<InputScript> script;
    if (!o.inputScript.empty()) {
        script = InputScript::LoadFile(o.inputScript, error);
        if (!script) {
            std::cerr << "soarloop: " << error << "\n";
            return 2;
        }
        // Without a quit a headless run would never end.
        if (o.headless && o.frames <= 0 && !script->quits()) {
            std::cerr << "soarloop: --headless needs --frames N or an --input script that quits; "
                      << o.inputScript.string() << " has no quit\n";
            return 2;
        }
    }
    for (auto& s : o.screenshots)
        if (o.frames > 0 && s.frame > o.frames) {
            std::cerr << "soarloop: --screenshot " << s.file.string() << "@" << s.frame << " is past the last frame ("
                      << o.frames << ")\n";
            return 2;
        }
    Launch::instance.autoplay = o.autoplay;
    Launch::instance.dailyDate = o.dailyDate;
    // An empty digest is not fatal: the reason is logged and the game still starts.
    Launch::instance.dataDigest = Recording::DataDigest(*data, error);
    if (Launch::instance.dataDigest.empty()) Log::Write("Run recordings: " + error);
    if (!o.traceFile.empty()) {
        g_trace = std::make_unique<std::ofstream>(o.traceFile, std::ios::trunc);
        if (!*g_trace) {
            std::cerr << "soarloop: cannot write the trace to " << o.traceFile.string() << "\n";
            return 1;
        }
        Launch::instance.trace = g_trace.get();
    }
    // Seeded before the runtime is built, so that random draws made while setting up belong to the
    // repeatable sequence too.
    if (o.seed) Random::Seed(*o.seed);

    RuntimeOptions ro;
    ro.headless = o.headless;
    ro.width = o.width;
    ro.height = o.height;
    ro.fullscreen = o.fullscreen;
    ro.dataDir = *data;
    ro.prefsDir = o.prefsDir;
    // An explicit --audio or --no-audio wins; otherwise a windowed run has sound and a headless
    // one is silent.
    ro.audio = o.audio.value_or(!o.headless);
    int status = 0;
    {
        // On the heap: in the browser Run hands the loop to the page and this call's stack is reused by
        // the frames that follow, so a runtime held there would be overwritten under them.
        auto owner = std::make_unique<Runtime>(ro);
        Runtime& runtime = *owner;
        if (!o.headless && !runtime.hasWindow()) {
            if (runtime.graphicsError() == "no display")
                std::cerr << "soarloop: no display (--headless runs without one)\n";
            else std::cerr << "soarloop: " << runtime.graphicsError() << "\n";
            return 1;
        }
        if (!Prepare(runtime, o, error)) {
            std::cerr << "soarloop: " << error << "\n";
            return 1;
        }
        // A daily flight asked for on the command line is flown at once.
        std::string first = !o.scene.empty() ? o.scene : !o.dailyDate.empty() ? SceneNames::Level : SceneNames::Intro;
        // The names are registered by Prepare, so this check cannot move in front of it.
        if (!runtime.HasScene(first)) {
            std::cerr << "soarloop: no scene named '" << first << "'\n";
            return 2;
        }
        // The script is moved out here and must not be used afterwards.
        if (script) runtime.SetInputScript(std::move(*script));
        for (auto& s : o.screenshots) runtime.RequestScreenshot(s.frame, s.file);
        runtime.RecordFrameTimes(o.frameTimes);
        runtime.LoadScene(first);
        runtime.ApplySceneChange();
        // In the browser Run returns before the frames are played; the summary comes when they end.
        if (o.frameTimes) runtime.AtRunEnd([&runtime] { PrintFrameTimes(runtime); });
        status = runtime.Run(o.frames);
        // A positive result makes a run that otherwise succeeded return 1; a status already set by
        // Run is kept.
        if (runtime.FinishScreenshots() > 0 && status == 0) status = 1;
    }
    // The block above has ended, so the runtime is destroyed before HTTP is shut down and the
    // trace is closed.
    Http::Shutdown();
    if (g_trace) {
        // The shared pointer goes first so that nothing can reach the stream once it is closed.
        Launch::instance.trace = nullptr;
        g_trace->close();
        // Checked after close, because buffered lines are written out then and a full disk may
        // show only at that point.
        if (g_trace->fail()) {
            std::cerr << "soarloop: cannot write the trace to " << o.traceFile.string() << "\n";
            if (status == 0) status = 1;
        }
        g_trace.reset();
    }
    return status;
}

}  // namespace soar
