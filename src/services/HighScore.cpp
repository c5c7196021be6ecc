/*
 * Keeps one high-score client alive across scene loads, posting scrambled scores and fetching the
 * ranking table over HTTP. Configure must succeed before anything is sent; until then requests end
 * at once with a reason in lastError. SendScore and Retrieve only start a request and queue it,
 * and Update later hands each finished one to Finish, which fills the result fields and raises the
 * flag that callers poll. Scrambling is a stateful walk: Scramble resets ff and adj, then
 * applyFudgeFactor advances them once per character, so encryption and decryption meet the same
 * sequence.
 */
#include "services/HighScore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"

namespace soar {

// Null until a first Awake and again once that object is destroyed, so callers must test it.
HighScore* HighScore::instance = nullptr;

namespace {

// Ten entries fit in well under a kilobyte; anything much larger is not our server.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// The log gets this much of an answer, so a flood of bytes does not become a flood of log.
constexpr std::size_t kMaxLoggedBytes = 2048;

// The whole text must be one finite number. Empty text, a leading space or plus sign, trailing
// characters, "inf" and "nan" are all refused.
bool ParseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Takes a leading minus but no plus sign or spaces, and refuses values outside 32 bits instead of
// wrapping them.
bool ParseInt32(std::string_view text, std::int32_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && p == end;
}

// Gives at least one piece, and keeps empty ones: "a__b" split at '_' yields "a", "" and "b". The
// pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// r is a whole number held in a float, possibly far beyond any integer type. fmod is exact, so
// both sides agree however large the running sum grows; once it overflows it adds nothing.
int WrapSum(int p, float r, int sign) {
    // With p = 3 and r = 100 the offset is 100 mod 41 = 18, so the forward way gives 21, and 21
    // with sign -1 gives 3 again.
    long long offset = 0;
    if (std::isfinite(r)) offset = static_cast<long long>(std::fmod(static_cast<double>(r), 41.0));
    return HighScore::checkRange(p + sign * offset);
}

// Control characters become '?', so an answer cannot break up or forge log lines. The byte count
// in the suffix is that of the full text.
std::string ForLog(std::string_view text) {
    std::string out(text.substr(0, kMaxLoggedBytes));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (text.size() > kMaxLoggedBytes) out += " ... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

// The first object wins. A later one destroys itself before it reads any settings, so the
// survivor's configuration and pending requests stay untouched.
void HighScore::Awake() {
    if (instance && instance != this) {
        if (Scene* s = object().scene()) s->Destroy(object());
        return;
    }
    instance = this;
    if (Scene* s = object().scene()) s->DontDestroyOnLoad(object());
    if (Runtime::Exists()) {
        std::string error;
        if (!Configure(Runtime::Get().settings(), error)) Log::Write("High scores are off: " + error);
    }
}

// A duplicate removed by Awake also comes through here, hence the test before clearing instance:
// without it the survivor would become unreachable.
void HighScore::OnDestroy() {
    for (auto& p : pending_) p.request->Cancel();
    pending_.clear();
    if (instance == this) instance = nullptr;
}

// Everything is checked into locals first and the members are assigned only after the last check,
// so a refusal leaves an earlier good configuration working. Keep new checks above the
// assignments.
bool HighScore::Configure(const Settings& settings, std::string& error) {
    const std::string key = settings.GetString("highscore.key");
    const std::string plain = settings.GetString("highscore.plainAlphabet");
    const std::string scrambled = settings.GetString("highscore.scrambledAlphabet");
    const std::set<char> plainSet(plain.begin(), plain.end());
    for (auto [name, text] : {std::pair{"highscore.key", &key}, std::pair{"highscore.plainAlphabet", &plain},
                              std::pair{"highscore.scrambledAlphabet", &scrambled}}) {
        // A size of 41 together with 41 distinct characters rules out repeats. A repeated
        // character would have two positions while the lookup finds only the first, and the text
        // could not be turned back.
        const std::set<char> chars(text->begin(), text->end());
        if (text->size() != kAlphabetLength || chars.size() != kAlphabetLength) {
            error = std::string(name) + " needs 41 distinct characters";
            return false;
        }
        if (chars != plainSet) {
            error = std::string(name) + " does not hold the same characters as highscore.plainAlphabet";
            return false;
        }
    }
    // The payload is built of these: a score, the game's name and a lower-case player name, joined by "_".
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789_")) {
        if (!plainSet.count(c)) {
            error = std::string("highscore.plainAlphabet lacks '") + c + "'";
            return false;
        }
    }
    float seed = 0, addend = 0;
    if (!ParseFloat(settings.GetString("highscore.driftSeed"), seed)) {
        error = "highscore.driftSeed needs a number";
        return false;
    }
    if (!ParseFloat(settings.GetString("highscore.feedbackAddend"), addend) || addend <= 0) {
        error = "highscore.feedbackAddend needs a number above 0";
        return false;
    }
    // An empty address is accepted: the client counts as configured and can scramble, but both
    // URLs stay empty and requests are refused when they are made.
    std::string server = settings.GetString("highscore.server");
    if (!server.empty() && server.rfind("http://", 0) != 0 && server.rfind("https://", 0) != 0) {
        error = "highscore.server needs an http:// or https:// address, not '" + server + "'";
        return false;
    }
    if (!server.empty() && server.back() != '/') server += '/';

    arKey = key;
    std::copy(plain.begin(), plain.end(), ar_1.begin());
    std::copy(scrambled.begin(), scrambled.end(), ar_2.begin());
    driftSeed_ = seed;
    feedbackAddend_ = addend;
    adj = seed;
    submitUrl = server.empty() ? "" : server + kSubmitPath;
    retrieveUrl = server.empty() ? "" : server + kRetrievePath;
    timeoutSeconds_ = std::clamp(settings.GetInt("highscore.timeoutSeconds", 10), 1, 120);
    configured_ = true;
    return true;
}

// Only a score strictly above the stored one goes out. The stored value starts at 0, so a score of
// 0 or less is not sent.
void HighScore::Submit(const std::string& playerName, std::int32_t score, std::int32_t time_based) {
    if (!Runtime::Exists()) return;
    Preferences& prefs = Runtime::Get().preferences();
    if (prefs.GetInt("lastScoreSubmitted", 0) >= score) return;
    // Saved by the table screen right after.
    prefs.SetInt("lastScoreSubmitted", score);
    SendScore(playerName, score, time_based);
}

void HighScore::SendScore(const std::string& playerName, std::int32_t score, std::int32_t time_based) {
    isSubmitted = false;
    HttpOptions options;
    options.connectTimeoutSeconds = options.lowSpeedSeconds = options.totalTimeoutSeconds =
        static_cast<long>(timeoutSeconds_);
    options.maxBytes = kMaxAnswerBytes;
    if (!configured_ || submitUrl.empty()) {
        // isSubmitted is raised on this path too, because no request exists that could raise it
        // later and a waiting screen would wait for ever.
        lastError = configured_ ? "highscore.server is not set" : "high scores are not set up";
        Log::Write("High-score submit not sent: " + lastError);
        isSubmitted = true;
        return;
    }
    auto request = Http::PostForm(
        submitUrl, {{"data_string", GetScoreData(playerName, score)}, {"time_based", std::to_string(time_based)}},
        options);
    pending_.push_back({true, std::move(request)});
}

// The result arrives through Update, not on return, except when no request can be made. isLoaded
// drops first so that an older table is not taken for the new one.
void HighScore::Retrieve(std::int32_t minRank) {
    isLoaded = false;
    if (!configured_ || retrieveUrl.empty()) {
        lastError = configured_ ? "highscore.server is not set" : "high scores are not set up";
        Log::Write("High-score table not fetched: " + lastError);
        // As an empty answer would: the table shows its placeholders.
        highScores.clear();
        isLoaded = true;
        return;
    }
    HttpOptions options;
    options.connectTimeoutSeconds = options.lowSpeedSeconds = options.totalTimeoutSeconds =
        static_cast<long>(timeoutSeconds_);
    options.maxBytes = kMaxAnswerBytes;
    auto request = Http::PostForm(
        retrieveUrl, {{"game_name", gameIdentifier}, {"min_rank", std::to_string(minRank)}, {"time_based", "0"}},
        options);
    pending_.push_back({false, std::move(request)});
}

void HighScore::Update() {
    // Finished requests leave in the order they finish, so the last to finish leaves its entries.
    for (std::size_t i = 0; i < pending_.size();) {
        if (!pending_[i].request->IsDone()) {
            ++i;
            continue;
        }
        // Moved out and erased before Finish, so pendingRequests no longer counts it. The index
        // stays put because the next entry slides into this slot.
        Pending done = std::move(pending_[i]);
        pending_.erase(pending_.begin() + static_cast<long>(i));
        Finish(done);
    }
}

// A failed request still has its text parsed. An empty body parses as an empty table, so the
// entries are cleared and isLoaded is raised while lastError keeps the reason.
void HighScore::Finish(const Pending& p) {
    const HttpRequest& r = *p.request;
    lastError = r.Ok() ? "" : r.Error();
    lastAnswer = r.Text();
    if (!r.Ok()) Log::Write("High-score request failed: " + r.Error());
    if (p.submit) {
        isSubmitted = true;
        return;
    }
    auto parsed = ParseScoreData(r.Text());
    if (!parsed) {
        if (lastError.empty()) lastError = "the server's answer is not a score table";
        // highScores and isLoaded are left as they were; only lastError and lastAnswer tell of the
        // bad answer.
        return;
    }
    highScores = std::move(*parsed);
    isLoaded = true;
}

// For "Anna" with 42 the text before scrambling is "42_soarloop_anna". Only A to Z are lowered;
// other bytes pass unchanged.
std::string HighScore::GetScoreData(const std::string& username, std::int32_t score) {
    std::string lower = username;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return encryptString(arKey, std::to_string(score) + "_" + gameIdentifier + "_" + lower);
}

// A character outside the alphabet counts as position 0, so it comes back from decryption as the
// first plain character.
int HighScore::PlainPosition(char c) const {
    auto it = std::find(ar_1.begin(), ar_1.end(), c);
    return it == ar_1.end() ? 0 : static_cast<int>(it - ar_1.begin());
}

int HighScore::ScrambledPosition(char c) const {
    auto it = std::find(ar_2.begin(), ar_2.end(), c);
    return it == ar_2.end() ? 0 : static_cast<int>(it - ar_2.begin());
}

// Queues the key's length, each character's plain position, then the sum of those positions. For a
// configured key that is 43 values: 41, the numbers 0 to 40 in key order, and 820.
std::deque<float> HighScore::convertKey(const std::string& key) const {
    std::deque<float> queue;
    queue.push_back(static_cast<float>(key.size()));
    long long sum = 0;
    for (char c : key) {
        int p = PlainPosition(c);
        queue.push_back(static_cast<float>(p));
        sum += p;
    }
    queue.push_back(static_cast<float>(sum));
    return queue;
}

float HighScore::applyFudgeFactor() {
    // convertKey always leaves at least two values, so the queue never runs dry.
    float h = ff.front();
    ff.pop_front();
    float v = h + adj;
    ff.push_back(v);
    return v;
}

// The remainder takes the sign of num in C++, so negatives need the shift: -16 becomes 25, while
// 82 becomes 0.
int HighScore::checkRange(long long num) {
    long long m = num % kAlphabetLength;
    return static_cast<int>(m < 0 ? m + kAlphabetLength : m);
}

std::string HighScore::encryptString(const std::string& key, const std::string& s) { return Scramble(key, s, true); }

std::string HighScore::decryptString(const std::string& key, const std::string& s) { return Scramble(key, s, false); }

// One walk for both ways: the running sum is fed by the scrambled position on either side, which is
// what keeps the two in step.
std::string HighScore::Scramble(const std::string& key, const std::string& s, bool forward) {
    // Both are rebuilt on every call, so the result depends on the key, the text and the
    // configured numbers, not on earlier calls. The two members are shared, so calls on one object
    // must not overlap.
    adj = driftSeed_;
    ff = convertKey(key);
    std::string out;
    out.reserve(s.size());
    float sum = 0;
    for (char c : s) {
        int p = forward ? PlainPosition(c) : ScrambledPosition(c);
        float v = applyFudgeFactor();
        // The drift takes on the value just produced, so each step builds on all earlier ones.
        // Skipping a character on one side would spoil everything after it.
        adj = v;
        sum += v;
        float r = std::nearbyint(sum);
        // If the first v is 42.25, r is 42 and the offset 1: plain position 3 goes out as 4, and
        // on the way back 4 gives 3.
        int q = WrapSum(p, r, forward ? +1 : -1);
        out += (forward ? ar_2 : ar_1)[static_cast<std::size_t>(q)];
        // Both ways add the scrambled position, 4 in that case. The float additions must keep this
        // order on both sides, since regrouping them could round differently and shift later
        // characters.
        sum = (sum + static_cast<float>(forward ? q : p)) + feedbackAddend_;
    }
    return out;
}

// Drops every "result=" wherever it stands, then reads entries parted by '|' with fields parted by
// '_'. "result=1_250_anna_v|2_90_bob" gives rank 1 with 250, verified, and rank 2 with 90, not
// verified.
std::optional<std::vector<HighScore::Score>> HighScore::ParseScoreData(std::string data) {
    static constexpr std::string_view marker = "result=";
    std::string cleaned;
    cleaned.reserve(data.size());
    for (std::size_t i = 0; i < data.size();) {
        if (data.compare(i, marker.size(), marker) == 0) {
            i += marker.size();
            continue;
        }
        cleaned += data[i++];
    }
    Log::Write("raw data = ");
    Log::Write(ForLog(cleaned));
    std::vector<Score> scores;
    for (std::string_view piece : Split(cleaned, '|')) {
        auto fields = Split(piece, '_');
        // Short pieces, such as the empty one after a trailing '|', and entries named "n" are
        // skipped before their numbers are read. In any other entry one bad number refuses the
        // whole table.
        if (fields.size() < 3 || fields[2] == "n") continue;
        Score s;
        if (!ParseInt32(fields[0], s.rank) || !ParseInt32(fields[1], s.value)) return std::nullopt;
        s.userName = std::string(fields[2]);
        s.verified = fields.size() > 3 && fields[3] == "v";
        scores.push_back(std::move(s));
    }
    return scores;
}

}  // namespace soar
