/*
 * Flies a recording through the game, either to watch it or, with --verify, to confirm the score
 * it claims. Main keeps its own options and passes the rest to App::ParseOptions, then reads and
 * decodes the recording and compares version, data digest and length before any flight. The Replay
 * object carries the run into App::Play through Launch::instance and brings the outcome back. Bad
 * command lines and unreadable input exit with 2, refusals with 1. --info stops after decoding and
 * needs no game data.
 */
#include "app/ReplayTool.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/App.h"
#include "core/Launch.h"
#include "core/Recording.h"
#include "platform/ReadFile.h"

namespace soar {

namespace {

const char* kUsage =
    "usage: soarloop replay FILE [--verify] [--info] [--max-steps N] [--headless] [--trace F] [--screenshot F[@N]]\n"
    "                            [--data DIR] [--settings F] [--set K=V]\n"
    "FILE - reads the recording from standard input.\n";

// A folder of its own for the replay's progress, so that a replay never touches the player's.
class ScratchFolder {
public:
    // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer. On
    // failure path_ stays empty, which is what Main tests for.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "soarloop-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        // With an error_code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The recording's bytes, or an exit status 2 with its line said.
std::optional<std::string> ReadRecording(const std::string& file) {
    std::string text, problem;
    if (file == "-") {
        char buffer[8192];
        // The last, short read sets the fail state but still delivers bytes, so gcount has to be
        // tested as well. An input of 10000 bytes arrives as 8192, then 1808, then 0, which ends
        // the loop.
        while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
            text.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
            // Checked after each block, so an endless input is dropped at most one buffer past the
            // limit.
            if (text.size() > Recording::kMaxBytes) {
                std::cerr << "soarloop: the recording on standard input is larger than 1 MiB\n";
                return std::nullopt;
            }
        }
    } else {
        switch (ReadRegularFile(file, Recording::kMaxBytes, text, problem)) {
            case FileRead::Ok: break;
            case FileRead::Missing: std::cerr << "soarloop: " << file << ": no such file\n"; return std::nullopt;
            case FileRead::TooLarge:
                std::cerr << "soarloop: " << file << " is larger than 1 MiB, more than any recording\n";
                return std::nullopt;
            default: std::cerr << "soarloop: cannot read " << file << " (" << problem << ")\n"; return std::nullopt;
        }
    }
    // Told apart here from a damaged recording: input of another kind exits with 2, while a
    // recording that fails to decode for a flight is refused with 1.
    if (!Recording::LooksLikeRecording(text)) {
        std::cerr << "soarloop: " << (file == "-" ? std::string("standard input") : file) << " is not a recording\n";
        return std::nullopt;
    }
    return text;
}

// The verdict goes to stdout, where "verified" also goes; the details of a failure go to stderr.
int Refuse(const std::string& reason) {
    std::cout << "refused: " << reason << std::endl;
    return 1;
}

}  // namespace

int ReplayTool::Main(const std::vector<std::string>& args, const char* argv0) {
    std::string file;
    bool verify = false, info = false, fileGiven = false;
    long long maxSteps = kDefaultMaxSteps;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--verify") verify = true;
        else if (a == "--info") info = true;
        else if (a == "--max-steps") {
            // A missing value becomes an empty string and gets the same message as a bad one. "0",
            // "-3" and "10x" are refused too.
            const std::string v = i + 1 < args.size() ? args[++i] : "";
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), maxSteps);
            if (v.empty() || ec != std::errc() || p != v.data() + v.size() || maxSteps <= 0) {
                std::cerr << "soarloop: --max-steps needs a whole number above 0, not '" << v << "'\n";
                return 2;
            }
        } else if ((a == "-" || a.rfind("-", 0) != 0) && !fileGiven) {
            // The first word without a dash, or a lone "-", is the recording. A second one falls
            // through to rest for App::ParseOptions to judge.
            file = a;
            fileGiven = true;
        } else {
            rest.push_back(a);
            // An option's value is never the recording.
            static const char* withValue[] = {"--trace", "--screenshot", "--data", "--settings", "--set", "--size",
                                              "--platform"};
            // The value moves along with its option: in "--trace out.txt run", out.txt goes to
            // rest and run is the recording. An option with a value that is not in this list would
            // have that value taken for FILE.
            for (const char* w : withValue)
                if (a == w && i + 1 < args.size()) rest.push_back(args[++i]);
        }
    }
    if (!fileGiven) {
        std::cerr << "soarloop: replay needs a recording (FILE, or - for standard input)\n" << kUsage;
        return 2;
    }
    LaunchOptions o;
    std::string error;
    if (!App::ParseOptions(rest, o, error)) {
        std::cerr << "soarloop: " << error << "\n";
        return 2;
    }
    // The scene, save folder and daily date are filled in further down, so values given for them
    // would be overwritten.
    if (o.frames || o.seed || !o.inputScript.empty() || !o.scene.empty() || !o.prefsDir.empty() || o.autoplay ||
        !o.dailyDate.empty()) {
        std::cerr << "soarloop: a replay flies its recording alone (no --frames, --seed, --input, --scene, --prefs, "
                     "--autoplay or --daily)\n";
        return 2;
    }

    std::optional<std::string> text = ReadRecording(file);
    if (!text) return 2;
    // A failed decode is not reported yet, because --info exits with 2 for it and a flight refuses
    // it with 1.
    std::optional<Recording> run = Recording::Decode(*text, error);
    if (info) {
        if (!run) {
            std::cerr << "soarloop: " << file << ": damaged recording: " << error << "\n";
            return 2;
        }
        // Version, data and length are not compared here, so a recording made by another version
        // can still be described. The date is JSON null for a normal run.
        nlohmann::json j = {{"version", run->version},
                            {"data", run->data},
                            {"seed", run->seed},
                            {"mode", run->dailyDate.empty() ? "normal" : "daily"},
                            {"date", run->dailyDate.empty() ? nlohmann::json(nullptr) : nlohmann::json(run->dailyDate)},
                            {"bird", run->bird},
                            {"steps", run->steps()},
                            {"score", run->score}};
        std::cout << j.dump() << "\n";
        return 0;
    }
    if (!run) return Refuse("damaged recording: " + error);
    if (run->version != Recording::GameVersion()) return Refuse("made by version " + run->version);

    auto data = App::FindDataDir(o.dataDir, argv0, error);
    // Either way the status is 1; --verify adds a verdict line on stdout to the detail on stderr.
    if (!data) {
        std::cerr << "soarloop: " << error << "\n";
        return verify ? Refuse("the game's data is missing here") : 1;
    }
    const std::string digest = Recording::DataDigest(*data, error);
    // An empty digest means the data could not be read. It has to be caught before the comparison
    // below, which would call it other data.
    if (digest.empty()) {
        std::cerr << "soarloop: " << error << "\n";
        return verify ? Refuse("the game's data cannot be read here") : 1;
    }
    if (run->data != digest) return Refuse("other data");
    // A recording of exactly maxSteps steps still passes.
    if (run->steps() > maxSteps) return Refuse("longer than the step cap");

    // Lives until Main returns, so the folder outlasts the flight and is removed on each return
    // below.
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        std::cerr << "soarloop: cannot make a folder for the replay's progress in "
                  << std::filesystem::temp_directory_path().string() << "\n";
        return verify ? Refuse("no room to fly it here") : 1;
    }
    // The run's own bird leads, without touching the player's choice.
    std::ofstream(scratch.path() / "prefs.json") << nlohmann::json{{"birdType", run->bird}}.dump() << "\n";

    // The flight uses the very folder whose digest was just matched.
    o.dataDir = *data;
    o.prefsDir = scratch.path();
    o.scene = "Level";
    o.dailyDate = run->dailyDate;
    // A replay asks nothing of the network.
    o.settings.emplace_back("ads.configURL", "");
    if (verify) {
        o.headless = true;
        o.audio = false;
    }
    Replay replay;
    // Only a pointer is stored, so run must stay alive and unchanged until Play has returned.
    replay.recording = &*run;
    replay.maxSteps = maxSteps;
    replay.quitAtEnd = verify;
    // Must be set before Play and cleared after it, since replay is a local and the pointer would
    // otherwise outlive it.
    Launch::instance.replay = &replay;
    const int status = App::Play(o, argv0);
    Launch::instance.replay = nullptr;

    // The cap holds during the flight as well, and passing it is a refusal with or without
    // --verify.
    if (replay.end == Replay::End::OverCap) return Refuse("longer than the step cap");
    if (verify) {
        if (replay.crashedEarly) return Refuse("input after the crash");
        // Both are needed: a clean exit status from the game and a run that reached its own end.
        if (status != 0 || replay.end != Replay::End::Ended) return Refuse("the flight could not be flown here");
        // Only a claim above the flown score is refused. Claiming 12 and flying 10 fails; claiming
        // 10 and flying 12 prints "verified 10".
        if (replay.score < run->score)
            return Refuse("claims " + std::to_string(run->score) + ", flies " + std::to_string(replay.score));
        std::cout << "verified " << run->score << std::endl;
        return 0;
    }
    // When watching, late input is only a warning, where --verify refuses it.
    if (replay.crashedEarly) std::cerr << "soarloop: the recording holds input after the crash\n";
    if (replay.end != Replay::End::Ended) {
        std::cerr << "soarloop: the replay ended before its run did\n";
        // The game's own failure status is kept; a game that exited with 0 before the run was over
        // still gives 1.
        return status != 0 ? status : 1;
    }
    // This is the score just flown, not the one the recording claims.
    std::cout << "score " << replay.score << std::endl;
    return status;
}

}  // namespace soar
