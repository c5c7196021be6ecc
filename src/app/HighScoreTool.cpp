/*
 * Runs the highscore commands in one pass. Main sorts the arguments into words and options and
 * checks the verb, its word count and its numbers before any game data is looked for, so a bad
 * command line costs nothing and exits with 2. It then builds a headless, silent Runtime, loads
 * the settings, configures the client from them and carries out one verb. SendScore and Retrieve
 * only start a request: WaitForRequests must pump the client until nothing is pending before
 * lastError, lastAnswer or highScores are read. Failures after parsing exit with 1.
 */
#include "app/HighScoreTool.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "services/HighScore.h"

namespace soar {

namespace {

const char* kHelp = R"(usage: soarloop highscore submit NAME SCORE [options]
       soarloop highscore list [MINRANK] [options]
       soarloop highscore scramble TEXT [options]
       soarloop highscore unscramble TEXT [options]

The online high-score table, through the game's own client and settings.
  submit      sends SCORE under NAME to highscore.server (whatever was sent before)
  list        prints up to ten entries from rank MINRANK (default 1): RANK NAME SCORE, and "verified"
              after an entry the server flew from a recording
  scramble    prints TEXT scrambled as a submission's payload is
  unscramble  prints the plain text of a scrambled TEXT

options:
  --data DIR         the game's data folder
  --settings FILE    a settings file over data/settings.json
  --set KEY=VALUE    one setting over the files (e.g. highscore.server=http://127.0.0.1:8642/); may repeat
  --prefs DIR        the save folder whose settings.json is read

Exit status: 0 on success, 1 when the server is down or its answer is not ours (one line says why)
or the settings cannot be read, 2 for a bad command line.
)";

// The whole string must be the number. from_chars stops at the first character it cannot use, so
// "12x" parses 12 but fails the end check, and "3000000000" fails as out of range. A leading minus
// is accepted, a leading plus or space is not.
bool ToInt32(const std::string& s, std::int32_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Errors go to stderr, so stdout carries only results. The status is handed back so that a caller
// can report and return in one statement.
int Fail(const std::string& line, int status) {
    std::cerr << "soarloop highscore: " << line << "\n";
    return status;
}

// The same files and order as a game launch: data/settings.json, the save folder's settings.json
// (or --settings), then --set.
bool LoadSettings(Runtime& runtime, const std::filesystem::path& userFile,
                  const std::vector<std::pair<std::string, std::string>>& sets, std::string& error) {
    Settings& settings = runtime.settings();
    if (!settings.LoadFile(runtime.resources().dataDir() / "settings.json", true)) {
        error = settings.LastError();
        return false;
    }
    // A file named with --settings must load, and the existence test is skipped for it so that a
    // missing one is reported as an error. The save folder's own file is optional: if it is absent
    // or fails to load, the run goes on.
    bool required = !userFile.empty();
    std::filesystem::path user = required ? userFile : runtime.preferences().File().parent_path() / "settings.json";
    // The error_code form of exists reports a failed lookup as false instead of throwing.
    std::error_code ec;
    if ((required || std::filesystem::exists(user, ec)) && !settings.LoadFile(user, required) && required) {
        error = settings.LastError();
        return false;
    }
    // Applied last and in command-line order, after both files have been read.
    for (auto& [k, v] : sets) settings.Set(k, v);
    return true;
}

// Polls like the frame loop does; each request ends by its own timeout.
void WaitForRequests(HighScore& client) {
    // With nothing pending this returns at once, without calling Update.
    while (client.pendingRequests() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client.Update();
    }
}

}  // namespace

int HighScoreTool::Main(const std::vector<std::string>& args, const char* argv0, DataFinder findData) {
    std::vector<std::string> words;
    std::filesystem::path dataDir, settingsFile, prefsDir;
    std::vector<std::pair<std::string, std::string>> sets;
    bool optionsEnd = false;
    // A word such as "-5" is kept as a word, not refused as an option, so "list -5" gets the
    // MINRANK message. A lone "-" is a word too.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A scrambled text may well start with "-": the word after scramble or unscramble is always TEXT.
        bool literal = optionsEnd || (words.size() == 1 && (words[0] == "scramble" || words[0] == "unscramble"));
        // Tested before the options, so "scramble --help" scrambles "--help". Once TEXT is taken
        // there are two words, and options are recognised again.
        if (literal) {
            words.push_back(a);
            continue;
        }
        // The marker itself is dropped and what follows is taken as words, which lets NAME begin
        // with a dash.
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        }
        bool takesValue = a == "--data" || a == "--settings" || a == "--set" || a == "--prefs";
        // This check is what keeps each args[++i] below inside the vector.
        if (takesValue && i + 1 >= args.size()) return Fail(a + " needs a value", 2);
        if (a == "--data") dataDir = args[++i];
        else if (a == "--settings") settingsFile = args[++i];
        else if (a == "--prefs") prefsDir = args[++i];
        else if (a == "--set") {
            const std::string& v = args[++i];
            // Splits at the first equals sign: "a=b=c" sets a to "b=c". An empty value is allowed,
            // an empty key is not.
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return Fail("--set needs KEY=VALUE, not '" + v + "'", 2);
            sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a.size() > 1 && a[0] == '-' && !(a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1]))))
            return Fail("unknown option '" + a + "' (see --help)", 2);
        else words.push_back(a);
    }
    if (words.empty()) {
        std::cerr << kHelp;
        return 2;
    }
    const std::string& verb = words[0];
    // The count includes the verb, so submit NAME SCORE is 3. The 0 for list is never compared,
    // since list takes one or two words and is checked apart; 99 marks an unknown verb.
    std::size_t wanted = verb == "submit"                               ? 3
                         : (verb == "scramble" || verb == "unscramble") ? 2
                         : verb == "list"                               ? 0
                                                                        : 99;
    if (wanted == 99) return Fail("unknown command '" + verb + "' (submit, list, scramble, unscramble)", 2);
    if (verb == "list" ? words.size() > 2 : words.size() != wanted)
        return Fail("wrong number of arguments for '" + verb + "' (see --help)", 2);
    std::int32_t score = 0, minRank = 1;
    if (verb == "submit" && !ToInt32(words[2], score))
        return Fail("SCORE needs a whole number, not '" + words[2] + "'", 2);
    if (verb == "list" && words.size() == 2 && (!ToInt32(words[1], minRank) || minRank < 1))
        return Fail("MINRANK needs a whole number from 1, not '" + words[1] + "'", 2);

    std::string error;
    auto data = findData(dataDir, argv0, error);
    if (!data) return Fail(error, 1);

    Log::SetQuiet(true);
    RuntimeOptions ro;
    ro.headless = true;
    ro.audio = false;
    ro.dataDir = *data;
    ro.prefsDir = prefsDir;
    // The branches below set status instead of returning, so that each of them reaches the
    // shutdown after the block.
    int status = 0;
    {
        // The client is declared after the Runtime and so is destroyed first. Both are gone when
        // the block closes, before Http::Shutdown runs.
        Runtime runtime(ro);
        HighScore client;
        // Configure runs only once the settings have loaded, and both leave their reason in error.
        // The scramble verbs pass through here too, so settings the client refuses stop them as
        // well.
        if (!LoadSettings(runtime, settingsFile, sets, error) || !client.Configure(runtime.settings(), error)) {
            status = Fail(error, 1);
        } else if (verb == "scramble") {
            std::cout << client.encryptString(client.arKey, words[1]) << "\n";
        } else if (verb == "unscramble") {
            std::cout << client.decryptString(client.arKey, words[1]) << "\n";
        } else if (verb == "submit") {
            client.SendScore(words[1], score, 0);
            WaitForRequests(client);
            // The client's own error comes first. Without one, the answer must be exactly "ok" to
            // count as submitted.
            if (!client.lastError.empty()) status = Fail(client.lastError, 1);
            else if (client.lastAnswer != "ok") status = Fail("the server's answer is not ours", 1);
            else std::cout << "submitted " << score << " for " << words[1] << "\n";
        } else {
            client.Retrieve(minRank);
            WaitForRequests(client);
            // rfind from position 0 matches only at the start of the answer. A table with no
            // entries prints nothing and still exits with 0.
            if (!client.lastError.empty()) status = Fail(client.lastError, 1);
            else if (client.lastAnswer.rfind("result=", 0) != 0)
                status = Fail("the server's answer is not a score table", 1);
            else
                for (auto& s : client.highScores)
                    std::cout << s.rank << " " << s.userName << " " << s.value << (s.verified ? " verified" : "")
                              << "\n";
        }
    }
    Http::Shutdown();
    return status;
}

}  // namespace soar
