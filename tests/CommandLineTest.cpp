/*
 * Starts the game as a child process, with a temporary folder for its files, and judges it by its
 * exit status, its printed text and the files it leaves behind. The parameterised suites feed
 * tables of bad command lines, damaged data files and intro inputs through one test body apiece.
 * Trace files written during a run show whether the level was reached and whether two runs went
 * the same way. The option tests near the end call App::ParseOptions in this process and start no
 * game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "TestSupport.h"
#include "app/App.h"

namespace soar {
namespace {

using test::ReadAll;

struct Result {
    int status;
    std::string output;
};

// Runs the real binary with the arguments; the output holds stdout and stderr together.
Result RunGame(const std::string& args) {
    auto r = test::RunCommand(std::string(SOARLOOP_BINARY) + " " + args);
    return {r.status, r.output};
}

// Creates the parent folders first, because an ofstream does not make them. An existing file is
// replaced, which is how a copied data file gets damaged. The stream is a temporary, closed at the
// end of its statement, so the text is on disk before a game starts.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// There is no space at either end, so a caller puts one before it when it follows other arguments.
const std::string kData = std::string("--data ") + SOARLOOP_DATA_DIR;

TEST(CommandLine, HelpAndVersionExitCleanly) {
    Result help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--screenshot FILE[@N]"), std::string::npos);
    Result version = RunGame("--version");
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match at the start only, so this is a prefix test
    // and the version after it is free to change.
    EXPECT_EQ(version.output.rfind("soarloop ", 0), 0u);
}

struct BadStart {
    // May hold {dir}, which the test replaces with the path of its temporary folder.
    std::string args;
    // In the table, 2 goes with options or input the game refuses, and 1 with data, settings or
    // output that fail it, or a run that ends before a requested frame.
    int status;
    // A part of the output is enough, so paths and prefixes around it need not be spelled out.
    std::string message;
};

class BadStarts : public testing::TestWithParam<BadStart> {};

// Each case gets its own folder with all four helper files, whether its arguments name them or
// not.
TEST_P(BadStarts, SayWhatIsWrongInOneLine) {
    test::TempDir dir;
    std::string args = GetParam().args;
    // Replaces one key at a time and searches again from the start, so a case may use {dir} more
    // than once. The path put in must not contain the key, or the loop would not end.
    for (std::string key : {"{dir}"})
        for (auto at = args.find(key); at != std::string::npos; at = args.find(key))
            args.replace(at, key.size(), dir.path().string());
    // Valid JSON up to the point where it stops, so it is the parser that has to report it.
    Write(dir.path() / "broken.json", "{ \"platform\": ");
    // The folder exists but holds only an empty readme, so its case is about a folder without game
    // data, not about a path that is missing.
    Write(dir.path() / "nodata" / "readme", "");
    // Used without --frames, so neither the script nor the options would end the run.
    Write(dir.path() / "noquit.txt", "30 key down Right\n");
    // Ends a run at frame 5, before the screenshot its case asks for at frame 9. With no --frames
    // given, that gap shows only once the run is over.
    Write(dir.path() / "quit5.txt", "5 quit\n");
    Result r = RunGame(args);
    EXPECT_EQ(r.status, GetParam().status) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
}

// Cases refused for their options alone name no data folder. Later ones add kData, so that the
// fault under test is the one reported and not missing data.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStarts,
    testing::Values(
        BadStart{"--frames x", 2, "--frames needs a whole number above 0, not 'x'"},
        BadStart{"--bogus", 2, "unknown option '--bogus'"}, BadStart{"--headless", 2, "--headless needs --frames N"},
        BadStart{"--headless --frames 2 --data {dir}/nodata", 1, "data folder not found"},
        BadStart{"--headless --frames 2 --prefs {dir}/p --settings {dir}/broken.json " + kData, 1, "broken.json"},
        BadStart{"--headless --frames 2 --prefs {dir}/p --input {dir}/missing.txt " + kData, 2, "missing.txt"},
        BadStart{"--headless --frames 2 --prefs {dir}/p --scene Nowhere " + kData, 2, "no scene named 'Nowhere'"},
        // What would run forever, read forever or abort.
        BadStart{"--headless --prefs {dir}/p --input {dir}/noquit.txt " + kData, 2, "noquit.txt has no quit"},
        BadStart{"--headless --frames 2 --prefs {dir}/p --input {dir} " + kData, 2, "not a regular file"},
        BadStart{"--headless --frames 2 --prefs {dir}/p --input /dev/zero " + kData, 2,
                 "/dev/zero: not a regular file"},
        // Output that cannot be written, or a frame the run never reaches.
        BadStart{"--headless --frames 3 --prefs {dir}/p --screenshot /dev/full " + kData, 1, "cannot write /dev/full"},
        BadStart{"--headless --frames 3 --scene Level --prefs {dir}/p --trace /dev/full " + kData, 1,
                 "cannot write the trace to /dev/full"},
        BadStart{"--headless --frames 5 --prefs {dir}/p --screenshot {dir}/s.png@9 " + kData, 2,
                 "s.png@9 is past the last frame (5)"},
        BadStart{"--headless --prefs {dir}/p --input {dir}/quit5.txt --screenshot {dir}/late.png@9 " + kData, 1,
                 "late.png not written: the run ended at frame 5"}));

// A window with nowhere to show it would run unseen until killed.
TEST(CommandLine, WithoutADisplayAWindowedRunSaysSo) {
    test::TempDir dir;
    // Clearing these variables takes away the display and any chosen SDL driver, even on a desktop
    // machine. Should the game hang, timeout stops it after 60 seconds and returns a status other
    // than 1, so the test fails instead of blocking. The 2>&1 is needed because popen reads stdout
    // only.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 " +
                      std::string(SOARLOOP_BINARY) + " --frames 600 --no-audio --prefs " + dir.path().string() + " " +
                      kData + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    // Reads to the end of the output before pclose. A line longer than the buffer arrives in
    // pieces, which the appending joins again.
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    // This is a wait status, not an exit code: WEXITSTATUS means something only once WIFEXITED
    // holds.
    int rc = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1) << out;
    EXPECT_NE(out.find("soarloop: no display"), std::string::npos) << out;
}

// Without @N a screenshot is of the frame the run ends on, also when a script's quit ends it.
TEST(CommandLine, AScreenshotWithoutAFrameIsOfTheLastOne) {
    test::TempDir dir;
    // No --frames is given below, so this quit alone decides that frame 40 is the last.
    Write(dir.path() / "quit.txt", "40 quit\n");
    auto last = dir.path() / "last.png", at40 = dir.path() / "at40.png", at1 = dir.path() / "at1.png";
    // All three pictures come from one run, so the one without a frame and the one at 40 can be
    // compared byte for byte.
    Result r = RunGame("--headless --scene Level --seed 3 --input " + (dir.path() / "quit.txt").string() +
                       " --screenshot " + last.string() + " --screenshot " + at40.string() + "@40 --screenshot " +
                       at1.string() + "@1 --prefs " + dir.path().string() + " " + kData);
    ASSERT_EQ(r.status, 0) << r.output;
    // Equality alone would also hold if the picture never changed; the comparison with frame 1
    // rules that out.
    EXPECT_EQ(ReadAll(last), ReadAll(at40));
    EXPECT_NE(ReadAll(last), ReadAll(at1));  // the level's opening reveal is under way at frame 1
}

// The intro ends at any key, click or touch (and by itself after three seconds, 180 frames).
class IntroSkips : public testing::TestWithParam<const char*> {};

// Success is read from the trace file: it stays empty until the level runs, and the level is
// reached only if the input at frame 10 ended the intro.
TEST_P(IntroSkips, AtAnyKeyClickOrTouch) {
    test::TempDir dir;
    // Then a tap on the splash and a key on the title lead into a run; were the intro not skipped, the
    // tap would end the intro instead and the splash would hold the run off past the last frame.
    Write(dir.path() / "input.txt", std::string(GetParam()) + "40 mouse down 20 20\n41 mouse up\n80 key tap Space\n");
    auto trace = dir.path() / "trace.jsonl";
    // The 150 frames stop short of the 180 after which the intro ends by itself, so waiting it out
    // cannot fill the trace.
    Result r = RunGame("--headless --frames 150 --input " + (dir.path() / "input.txt").string() + " --trace " +
                       trace.string() + " --prefs " + dir.path().string() + " " + kData);
    ASSERT_EQ(r.status, 0) << r.output;
    // The level writes the trace, so a trace means the intro gave way to it.
    EXPECT_FALSE(ReadAll(trace).empty()) << GetParam();
}

// Each string must end in a newline, because the test appends its own script lines directly to it.
// The inputs come at frames 10 and 11, well ahead of the tap at frame 40.
INSTANTIATE_TEST_SUITE_P(Inputs, IntroSkips,
                         testing::Values("10 key tap Left\n", "10 key tap Right\n", "10 key tap Up\n",
                                         "10 key tap Down\n", "10 key tap Space\n", "10 key tap Back\n",
                                         "10 key tap Backspace\n", "10 key tap Enter\n",
                                         "10 touch down 3 50% 50%\n11 touch up 3\n",
                                         "10 mouse down 20 20\n11 mouse up\n"));

// The counterpart of IntroSkips: 120 frames lie within the intro's 180, so without input no level
// may have written a step.
TEST(CommandLine, TheIntroWaitsForItsEndWithoutInput) {
    test::TempDir dir;
    auto trace = dir.path() / "trace.jsonl";
    Result r =
        RunGame("--headless --frames 120 --trace " + trace.string() + " --prefs " + dir.path().string() + " " + kData);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(ReadAll(trace).empty());
}

struct DamagedData {
    // Becomes the test's name suffix through the lambda at the end of the table, so it has to be
    // unique and made of letters and digits.
    const char* name;
    const char* file;  // under the data folder
    const char* text;  // nullptr: the file is removed
    // Text the output must contain: the file and what is wrong with it.
    const char* mention;
};

class DamagedDataFolder : public testing::TestWithParam<DamagedData> {};

// A copy of the shipped data with one file damaged: one line naming it, no flood, and a failed run.
TEST_P(DamagedDataFolder, SaysWhichFileInOneLineAndFails) {
    test::TempDir dir;
    // Works on a full copy, so the shipped data stays whole for the other tests.
    std::filesystem::copy(SOARLOOP_DATA_DIR, dir.path() / "data", std::filesystem::copy_options::recursive);
    auto file = dir.path() / "data" / GetParam().file;
    // Without this check a renamed data file would go unnoticed: the case would write a new file
    // under the old name and damage nothing the game reads.
    ASSERT_TRUE(std::filesystem::exists(file));
    // Tests the pointer, not the length, so a text of no length is still written and leaves an
    // empty file.
    if (GetParam().text) Write(file, GetParam().text);
    else std::filesystem::remove(file);
    Result r = RunGame("--headless --frames 30 --scene Level --prefs " + (dir.path() / "p").string() + " --data " +
                       (dir.path() / "data").string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(GetParam().mention), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Cannot find: "), std::string::npos) << r.output;
    // Besides the file's line: the load time, the ad scheduler's "LoadAd" and the ad network's start.
    EXPECT_LE(std::count(r.output.begin(), r.output.end(), '\n'), 4) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDataFolder,
    testing::Values(DamagedData{"TileTableBroken", "templates/tiles.json", "{ \"templates\": [",
                                "templates/tiles: not valid JSON"},
                    DamagedData{"TileTableMissing", "templates/tiles.json", nullptr, "templates/tiles: not found"},
                    DamagedData{"PlayerSheetMissing", "sprites/player.txt", nullptr, "player.txt: not found"},
                    DamagedData{"EffectsSheetEmpty", "sprites/effects.txt", "", "effects.txt: no sprites"},
                    DamagedData{"FontSheetTruncated", "sprites/font.txt", "sprite a 2 2\n..\n", "font.txt:3"},
                    DamagedData{"LibraryTruncated", "levels/chunks/chunks.xml", "<chunks><level w=\"4\"",
                                "levels/chunks/chunks: not a chunk document"},
                    DamagedData{"LibraryOversized", "levels/chunks/chunks.xml",
                                "<c><level w=\"1000\" h=\"1000\"><active>rock_0:1000000</active></level></c>",
                                "more than the 20000 a chunk may have"},
                    DamagedData{"FlowSheetMissing", "sprites/flow.txt", nullptr, "flow.txt: not found"},
                    DamagedData{"HudSheetMissing", "sprites/hud.txt", nullptr, "hud.txt: not found"},
                    DamagedData{"StoreSheetMissing", "sprites/store.txt", nullptr, "store.txt: not found"},
                    DamagedData{"TitleSheetMissing", "sprites/title.txt", nullptr, "title.txt: not found"},
                    DamagedData{"ServicesSheetEmpty", "sprites/services.txt", "", "services.txt: no sprites"},
                    DamagedData{"FirstMissing", "levels/chunks/first.xml", nullptr, "levels/chunks/first: not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a broken settings file, which ends the start with status 1, broken preferences must not
// keep the player out: the run succeeds, reports the damage and leaves the file under another
// name.
TEST(CommandLine, DamagedPreferencesAreSetAsideAndTheGameStarts) {
    test::TempDir dir;
    Write(dir.path() / "prefs.json", "{\"bestScore\": 12,");
    Result r = RunGame("--headless --frames 3 --prefs " + dir.path().string() + " " + kData);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("prefs.json is damaged"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.json.damaged"));
}

TEST(CommandLine, HeadlessScreenshotIsWritten) {
    test::TempDir dir;
    auto shot = dir.path() / "shot.png";
    Result r = RunGame("--headless --frames 5 --prefs " + dir.path().string() + " --screenshot " + shot.string() +
                       "@3 " + kData);
    EXPECT_EQ(r.status, 0) << r.output;
    // file_size throws when the file is missing, which fails the test too. The lower bound rules
    // out an empty or barely begun file.
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
}

TEST(CommandLine, ASeedAndAScriptReplayARunStepForStep) {
    test::TempDir dir;
    Write(dir.path() / "input.txt", "40 key down Right\n44 key up Right\n60 key tap Right\n75 key tap Right\n");
    // The name gives each run its own trace and preferences folder, so the second run cannot be
    // swayed by what the first one saved.
    auto run = [&](const std::string& name, int seed) {
        auto trace = dir.path() / (name + ".jsonl");
        Result r = RunGame("--headless --frames 400 --scene Level --seed " + std::to_string(seed) + " --input " +
                           (dir.path() / "input.txt").string() + " --trace " + trace.string() + " --prefs " +
                           (dir.path() / name).string() + " " + kData);
        // An ASSERT would not compile here, since it returns without a value and this lambda
        // returns a string.
        EXPECT_EQ(r.status, 0) << r.output;
        return ReadAll(trace);
    };
    std::string a = run("a", 5), b = run("b", 5);
    // Two empty traces would be equal as well, so the comparison counts only after this.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // One line per physics step, each with every field a replay needs.
    std::string first = a.substr(0, a.find('\n'));
    // The values given are those of a run not yet begun: step 0, waiting for the start, no input,
    // in the opening chunk. For the other fields only the key is checked.
    for (const char* key :
         {"\"step\":0", "\"time\"", "\"state\":\"WaitingForStart\"", "\"animation\"", "\"x\"", "\"y\"", "\"heading\"",
          "\"vx\"", "\"vy\"", "\"velocityFactor\"", "\"boostVelocity\"", "\"airFlowAngle\"", "\"airFlowCount\"",
          "\"input\":\"None\"", "\"cameraX\"", "\"cameraY\"", "\"score\"", "\"chunk\":\"first\""})
        EXPECT_NE(first.find(key), std::string::npos) << key << " in " << first;
    // Shows that the script took effect; two runs that stayed at the start would also match each
    // other.
    EXPECT_NE(a.find("\"state\":\"Flying\""), std::string::npos);
    EXPECT_NE(a.find("\"input\":\"Right\""), std::string::npos);
}

// A long headless run with the bot at the controls: runs restart after every crash, and nothing breaks.
TEST(CommandLine, TheBotFliesLongRunsAndWakesDoves) {
    test::TempDir dir;
    auto trace = dir.path() / "soak.jsonl";
    Result r = RunGame("--headless --autoplay --frames 18000 --scene Level --seed 9 --trace " + trace.string() +
                       " --prefs " + dir.path().string() + " " + kData);
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(trace);
    int runs = 0, bestScore = 0;
    // The first counts every line of the trace, the second the flying steps that name no chunk.
    long lines = 0, flyingNowhere = 0;
    std::set<std::string> chunks;
    for (std::string line; std::getline(in, line); ++lines) {
        // Step numbers start again at 0 with each run, so this counts runs.
        if (line.find("\"step\":0,") != std::string::npos) ++runs;
        auto at = line.find("\"score\":");
        // The 8 is the length of the key with its quotes and colon; atoi then stops at the first
        // character that is not a digit.
        if (at != std::string::npos) bestScore = std::max(bestScore, std::atoi(line.c_str() + at + 8));
        // Every step of flight lies in some chunk of the run, which the line names.
        auto name = line.find("\"chunk\":\"");
        // The 9 skips the key, its colon and the opening quote. With the key at 100 and the name
        // first, the value starts at 109, the closing quote is at 114 and the length is 114 - 9 -
        // 100 = 5.
        std::string chunk = name == std::string::npos ? "" : line.substr(name + 9, line.find('"', name + 9) - name - 9);
        if (line.find("\"state\":\"Flying\"") != std::string::npos && chunk.empty()) ++flyingNowhere;
        if (!chunk.empty()) chunks.insert(chunk);
    }
    EXPECT_EQ(flyingNowhere, 0);
    EXPECT_TRUE(chunks.count("first"));
    // The set keeps each name once, so this asks for at least six different chunks, however often
    // runs restart.
    EXPECT_GT(chunks.size(), 5u);
    EXPECT_GT(lines, 10000);  // most of five minutes of play is flight, at 50 steps a second
    EXPECT_GE(runs, 1);
    EXPECT_GT(bestScore, 10);
}

struct OptionCase {
    std::vector<std::string> args;
    bool ok;
    // Compared whole, unlike the messages of BadStart; a successful parse must leave it empty.
    std::string error;
};

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, Parse) {
    LaunchOptions o;
    std::string error;
    EXPECT_EQ(App::ParseOptions(GetParam().args, o, error), GetParam().ok);
    EXPECT_EQ(error, GetParam().error);
}

// A value that begins with two dashes is taken for a forgotten one, while -3 reaches the number
// check and ./--seed passes as a file name. Platform names are matched with their case, so Web is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    testing::Values(
        OptionCase{{"--seed", "12", "--frames", "30", "--screenshot", "a.png@10"}, true, ""},
        OptionCase{{"--screenshot", "a.png@0"}, false, "--screenshot FILE@N needs a frame number above 0, not '0'"},
        OptionCase{{"--seed", "-3"}, false, "--seed needs a whole number, not '-3'"},
        OptionCase{{"--set", "=x"}, false, "--set needs KEY=VALUE, not '=x'"},
        OptionCase{{"--size", "100x50"}, false, "--size needs WIDTHxHEIGHT (at least 160x120), not '100x50'"},
        OptionCase{{"--input"}, false, "--input needs a value"},
        OptionCase{{"--screenshot", "--seed", "3"}, false, "--screenshot needs a value, not the option '--seed'"},
        OptionCase{{"--frames", "--headless"}, false, "--frames needs a value, not the option '--headless'"},
        OptionCase{{"--screenshot", "./--seed"}, true, ""},
        OptionCase{{"--platform", "ios"}, true, ""},
        OptionCase{{"--platform", "xbox"}, false, "--platform needs android, ios or web, not 'xbox'"},
        OptionCase{{"--platform", "Web"}, false, "--platform needs android, ios or web, not 'Web'"}));

TEST(CommandLineValues, ScreenshotFramesAndSettingsAreKept) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(
        App::ParseOptions({"--screenshot", "x@y.png", "--screenshot", "b.png@7", "--set", "keys.left=Q"}, o, error))
        << error;
    // Must stop the test on failure, since the lines below index both entries.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].file, "x@y.png");
    EXPECT_EQ(o.screenshots[0].frame, -1);
    EXPECT_EQ(o.screenshots[1].frame, 7);
    EXPECT_EQ(o.settings.at(0), std::make_pair(std::string("keys.left"), std::string("Q")));
}

}  // namespace
}  // namespace soar
