// Recorded runs through the real binary: a run flown again gives its trace line for line, and
// `soarloop replay` keeps the contract a score server relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace soar {
namespace {

using test::ReadAll;
using test::Lines;

const std::string kData = std::string(" --data ") + SOARLOOP_DATA_DIR;
// A take-off and three nudges: the bird wakes a dove of the opening room and comes down on its floor.
const std::string kNudges = "40 key tap Right\n64 key down Right\n70 key up Right\n88 key down Right\n94 key up Right\n112 key down Right\n118 key up Right\n";

// The binary's standard output and error kept apart, and its exit status.
struct Ran {
    int status = -1;
    std::vector<std::string> out, err;
};

Ran Game(const test::TempDir& dir, const std::string& args) {
    const auto err = dir.path() / "stderr.txt";
    test::CommandResult r = test::RunCommand("(" + std::string(SOARLOOP_BINARY) + " " + args + " 2>" + err.string() + ")");
    return {r.status, Lines(r.output), Lines(ReadAll(err))};
}

// The runs of a trace, each from its own step 0, with the score it ended on.
struct TracedRun {
    std::vector<std::string> lines;
    int score = 0;
    /// Steps after the crash: the end panel comes with the 30th.
    int awake = 0;
};
std::vector<TracedRun> Runs(const std::filesystem::path& trace) {
    std::vector<TracedRun> runs;
    for (const std::string& line : Lines(ReadAll(trace))) {
        auto j = nlohmann::json::parse(line);
        if (j["step"] == 0 || runs.empty()) runs.emplace_back();
        runs.back().lines.push_back(line);
        runs.back().score = j["score"];
        if (j["state"] == "Awaking") ++runs.back().awake;
    }
    return runs;
}

// A recorded run of the game as the player's save folder keeps it.
class RecordedRun : public testing::Test {
protected:
    // Plays with the script (or the bot for none) and returns the kept best run.
    std::string Play(const std::string& how, long frames, int seed) {
        Ran r = Game(dir, "--headless --scene Level --frames " + std::to_string(frames) + " --seed " +
                              std::to_string(seed) + " " + how + " --prefs " + (dir.path() / "prefs").string() +
                              " --trace " + original.string() + kData);
        EXPECT_EQ(r.status, 0);
        return ReadAll(dir.path() / "prefs" / "best-run.rec");
    }
    std::filesystem::path Keep(const std::string& name, const std::string& text) {
        auto p = dir.path() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Flies `recording` again and checks that its trace is the original run's, line for line.
    void ExpectSameTrace(const std::filesystem::path& recording, const TracedRun& run) {
        const auto again = dir.path() / "again.jsonl";
        Ran r = Game(dir, "replay " + recording.string() + " --headless --trace " + again.string() + kData);
        ASSERT_EQ(r.status, 0);
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), "score " + std::to_string(run.score));
        std::vector<std::string> replayed = Lines(ReadAll(again));
        // Both run at least to the end panel, the 30th step after the crash; what follows it is the
        // panel's time, which the bot and the replay spend differently.
        const std::size_t panel = run.lines.size() - static_cast<std::size_t>(run.awake) + 30;
        ASSERT_GE(replayed.size(), panel);
        const std::size_t n = std::min(replayed.size(), run.lines.size());
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(replayed[i], run.lines[i]) << "step " << i;
    }

    test::TempDir dir;
    std::filesystem::path original = dir.path() / "original.jsonl";
};

TEST_F(RecordedRun, ABotRunFlownAgainGivesTheSameTraceLineForLine) {
    const std::string text = Play("--autoplay", 8000, 9);
    ASSERT_FALSE(text.empty()) << "no best run was kept";
    std::vector<TracedRun> runs = Runs(original);
    // The kept run is the first to reach the best score among those that came to their end panel.
    std::size_t best = runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].awake >= 30 && (best == runs.size() || runs[i].score > runs[best].score)) best = i;
    ASSERT_LT(best, runs.size()) << "no run of the bot came to its end panel";
    ASSERT_GT(runs[best].lines.size(), 500u);
    EXPECT_NE(text.find("\nscore " + std::to_string(runs[best].score) + "\n"), std::string::npos) << text;
    ExpectSameTrace(Keep("bot.rec", text), runs[best]);
}

TEST_F(RecordedRun, AScriptedRunFlownAgainGivesTheSameTraceLineForLine) {
    auto script = Keep("nudges.txt", kNudges);
    const std::string text = Play("--input " + script.string(), 900, 4);
    ASSERT_FALSE(text.empty()) << "no best run was kept";
    std::vector<TracedRun> runs = Runs(original);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_GT(runs[0].score, 0);
    // The replay ends a while after its end panel came; the original ran on to its last frame.
    const auto recording = Keep("nudges.rec", text);
    Ran r = Game(dir, "replay " + recording.string() + " --headless --trace " + (dir.path() / "again.jsonl").string() + kData);
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> replayed = Lines(ReadAll(dir.path() / "again.jsonl"));
    ASSERT_GT(replayed.size(), 200u);
    ASSERT_LE(replayed.size(), runs[0].lines.size());
    for (std::size_t i = 0; i < replayed.size(); ++i) ASSERT_EQ(replayed[i], runs[0].lines[i]) << "step " << i;
    EXPECT_EQ(r.out.back(), "score " + std::to_string(runs[0].score));
}

// A line of a recording: the text after "KEY " up to its end.
std::string Field(const std::string& text, const std::string& key) {
    auto at = text.find("\n" + key + " ") + key.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
}
std::string WithField(std::string text, const std::string& key, const std::string& value) {
    auto at = text.find("\n" + key + " ") + key.size() + 2;
    return text.replace(at, text.find('\n', at) - at, value);
}
long long StepsOf(const std::string& text) { return std::stoll(Field(text, "steps")); }

// The run reports its score to the leaderboard when its panel comes; its replay, flown to the same
// panel, reports nothing and gains nothing.
TEST_F(RecordedRun, AReplaysPanelReportsNothing) {
    auto script = Keep("nudges.txt", kNudges);
    const auto prefs = dir.path() / "prefs";
    Ran played = Game(dir, "--headless --scene Level --frames 900 --seed 4 --input " + script.string() + " --prefs " +
                               prefs.string() + kData);
    ASSERT_EQ(played.status, 0);
    auto reports = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("games: score ") != std::string::npos; });
    };
    ASSERT_EQ(reports(played.err), 1) << "the played run's panel reports its score";
    const std::string kept = ReadAll(prefs / "best-run.rec");
    ASSERT_FALSE(kept.empty());
    Ran replayed = Game(dir, "replay " + Keep("kept.rec", kept).string() + " --headless" + kData);
    ASSERT_EQ(replayed.status, 0);
    ASSERT_FALSE(replayed.out.empty());
    EXPECT_EQ(replayed.out.back(), "score " + Field(kept, "score"));
    EXPECT_EQ(reports(replayed.err), 0);
    for (const std::string& line : replayed.err) EXPECT_EQ(line.find("games: achievement"), std::string::npos) << line;
}


// What a server asks of one recording, and what the game answers.
struct Verdict {
    const char* name;
    std::string (*edit)(const std::string& recording);
    std::string args;
    int status;
    /// The last line of standard output, or its start; {score} is the run's score.
    std::string last;
    bool whole = true;
};

class Verify : public RecordedRun, public testing::WithParamInterface<Verdict> {};

TEST_P(Verify, AnswersInOneLastLine) {
    auto script = Keep("nudges.txt", kNudges);
    const std::string text = Play("--input " + script.string(), 900, 4);
    ASSERT_FALSE(text.empty());
    const std::string score = Field(text, "score");
    ASSERT_NE(score, "0");
    const Verdict& v = GetParam();
    const auto file = Keep("claim.rec", v.edit(text));
    std::string args = v.args;
    for (auto [key, steps] : {std::pair{"{steps-1}", StepsOf(text) - 1}, std::pair{"{steps}", StepsOf(text)}})
        for (auto k = args.find(key); k != std::string::npos; k = args.find(key))
            args.replace(k, std::string(key).size(), std::to_string(steps));
    Ran r = Game(dir, "replay " + file.string() + " --verify " + args + kData);
    EXPECT_EQ(r.status, v.status);
    ASSERT_FALSE(r.out.empty()) << "nothing on standard output";
    std::string last = v.last;
    for (auto k = last.find("{score}"); k != std::string::npos; k = last.find("{score}")) last.replace(k, 7, score);
    if (v.whole) EXPECT_EQ(r.out.back(), last) << v.edit(text);
    else EXPECT_EQ(r.out.back().substr(0, last.size()), last) << r.out.back();
}

INSTANTIATE_TEST_SUITE_P(
    Claims, Verify,
    testing::Values(
        Verdict{"TheScoreHolds", [](const std::string& t) { return t; }, "", 0, "verified {score}"},
        Verdict{"AClaimAboveTheFlight", [](const std::string& t) { return WithField(t, "score", "40"); }, "", 1,
                "refused: claims 40, flies {score}"},
        Verdict{"AClaimBelowTheFlight", [](const std::string& t) { return WithField(t, "score", "0"); }, "", 0,
                "verified 0"},
        Verdict{"AnotherVersion", [](const std::string& t) { return WithField(t, "version", "9.9.9"); }, "", 1,
                "refused: made by version 9.9.9"},
        Verdict{"OtherData", [](const std::string& t) { return WithField(t, "data", "0000000000000000"); }, "", 1,
                "refused: other data"},
        Verdict{"LongerThanTheCap", [](const std::string& t) { return t; }, "--max-steps {steps-1}", 1,
                "refused: longer than the step cap"},
        Verdict{"JustWithinTheCap", [](const std::string& t) { return t; }, "--max-steps {steps}", 0,
                "verified {score}"},
        Verdict{"InputAfterTheCrash",
                [](const std::string& t) {
                    return WithField(t, "steps", std::to_string(StepsOf(t) + 500)) + "input L500\n";
                },
                "", 1, "refused: input after the crash"},
        Verdict{"StepsThatDoNotAddUp",
                [](const std::string& t) { return WithField(t, "steps", std::to_string(StepsOf(t) + 1)); }, "", 1,
                "refused: damaged recording: it says ", false},
        Verdict{"NoInputAtAll",
                [](const std::string& t) { return WithField(t.substr(0, t.find("input ")), "steps", "0"); }, "", 1,
                "refused: claims {score}, flies 0"},
        // Cut before the glide it ended on, the recording lets go there: the bird glides down the same.
        Verdict{"EndsBeforeItsCrash",
                [](const std::string& t) {
                    auto cut = t.rfind(" N");
                    return WithField(t.substr(0, cut) + "\n", "steps",
                                     std::to_string(StepsOf(t) - std::stoll(t.substr(cut + 2))));
                },
                "", 0, "verified {score}"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the game cannot read as a recording at all: exit status 2, one line on standard error.
struct Unreadable {
    const char* name;
    std::string file;  // under the test's folder
    std::string content;
    std::string message;
};

class UnreadableRecording : public RecordedRun, public testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableRecording, IsOneLineAndExitTwo) {
    const Unreadable& u = GetParam();
    const auto file = dir.path() / u.file;
    if (!u.content.empty()) Keep(u.file, u.content);
    if (u.file == "folder.rec") std::filesystem::create_directories(file);
    for (const char* mode : {"--verify", "--info", ""}) {
        Ran r = Game(dir, "replay " + file.string() + " " + mode + kData);
        EXPECT_EQ(r.status, 2) << mode;
        EXPECT_TRUE(r.out.empty()) << mode << ": " << r.out.front();
        ASSERT_EQ(r.err.size(), 1u) << mode;
        EXPECT_NE(r.err[0].find(u.message), std::string::npos) << r.err[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableRecording,
    testing::Values(Unreadable{"Missing", "missing.rec", "", "no such file"},
                    Unreadable{"TooBig", "big.rec", "soarloop-run 1\n" + std::string(1 << 20, 'N'), "larger than 1 MiB"},
                    Unreadable{"NotARecording", "prefs.json", "{\"bestScore\": 3}\n", "is not a recording"},
                    Unreadable{"Empty", "empty.rec", "", "no such file"},
                    Unreadable{"AFolder", "folder.rec", "", "cannot read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedRun, InfoTellsWhatTheRecordingClaimsAndStandardInputServesAsTheFile) {
    auto script = Keep("nudges.txt", kNudges);
    const std::string text = Play("--input " + script.string(), 900, 4);
    ASSERT_FALSE(text.empty());
    const auto file = Keep("run.rec", text);
    Ran info = Game(dir, "replay - --info < " + file.string());
    ASSERT_EQ(info.status, 0);
    ASSERT_EQ(info.out.size(), 1u);
    auto j = nlohmann::json::parse(info.out[0]);
    EXPECT_EQ(j["version"], Field(text, "version"));
    EXPECT_EQ(j["data"], Field(text, "data"));
    EXPECT_EQ(std::to_string(j["seed"].get<std::uint64_t>()), Field(text, "seed"));
    EXPECT_EQ(j["mode"], "normal");
    EXPECT_TRUE(j["date"].is_null());
    EXPECT_EQ(j["bird"], "doves");
    EXPECT_EQ(std::to_string(j["steps"].get<long long>()), Field(text, "steps"));
    EXPECT_EQ(std::to_string(j["score"].get<int>()), Field(text, "score"));

    Ran verify = Game(dir, "replay - --verify" + kData + " < " + file.string());
    EXPECT_EQ(verify.status, 0);
    ASSERT_FALSE(verify.out.empty());
    EXPECT_EQ(verify.out.back(), "verified " + Field(text, "score"));
    // A replay keeps nothing of its own in the player's save folder.
    EXPECT_EQ(ReadAll(dir.path() / "prefs" / "best-run.rec"), text);
}

}  // namespace
}  // namespace soar
