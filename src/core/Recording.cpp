/*
 * Turns a run into text and back, digests the game data it flew on, and hands its steps out again
 * one at a time. Steps are held as spans of equal input, with steps_ as their running total; Add
 * and Decode both keep the two in agreement. Encode writes the fields in the fixed order in which
 * Decode demands them, so a change to one needs the same change in the other. Decode gives back a
 * recording only when the whole text has passed its checks.
 */
#include "core/Recording.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/Birds.h"
#include "core/DailyFlight.h"

#ifndef SOARLOOP_VERSION
#define SOARLOOP_VERSION "dev"
#endif

namespace soar {

namespace {

// The trailing space parts the mark from the format number, as in "soarloop-run 1".
constexpr std::string_view kMagic = "soarloop-run ";
// Spans per input line, so that a long run stays a readable file.
constexpr int kSpansPerLine = 24;

// The whole text must be digits: "12x" fails because parsing stops before the end, and a number
// too large for the type fails through the error code.
bool ToWhole(std::string_view s, unsigned long long& out) {
    if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool IsInput(char c) { return c == 'N' || c == 'L' || c == 'R'; }

// FNV-1a, 64 bits: the same digest on every machine and every build.
struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void Add(std::string_view bytes) {
        // Taken as unsigned char, since a signed one would extend its sign into the upper bits for
        // bytes from 0x80 and change the digest between platforms.
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ull;
        }
    }
};

}  // namespace

// Lengthens the last span or opens a new one, so neighbouring spans always differ in input: N, N,
// L becomes N for 2 steps and L for 1.
void Recording::Add(StepInput input) {
    if (!spans.empty() && spans.back().input == input) ++spans.back().steps;
    else spans.push_back({input, 1});
    ++steps_;
}

std::string Recording::Encode() const {
    std::string out = std::string(kMagic) + std::to_string(kFormat) + "\n";
    out += "version " + version + "\n";
    out += "data " + data + "\n";
    out += "seed " + std::to_string(seed) + "\n";
    out += dailyDate.empty() ? std::string("mode normal\n") : "mode daily " + dailyDate + "\n";
    out += "bird " + bird + "\n";
    out += "score " + std::to_string(score) + "\n";
    out += "steps " + std::to_string(steps_) + "\n";
    for (std::size_t i = 0; i < spans.size(); i += kSpansPerLine) {
        out += "input";
        for (std::size_t j = i; j < spans.size() && j < i + kSpansPerLine; ++j) {
            out += ' ';
            out += static_cast<char>(spans[j].input);
            // A count of 1 is left out and Decode puts it back: spans of 120, 1 and 3 steps read
            // "N120 L R3".
            if (spans[j].steps != 1) out += std::to_string(spans[j].steps);
        }
        out += '\n';
    }
    return out;
}

bool Recording::LooksLikeRecording(std::string_view text) { return text.substr(0, kMagic.size()) == kMagic; }

std::optional<Recording> Recording::Decode(std::string_view text, std::string& error) {
    std::vector<std::string_view> lines;
    // Stepping past each line break means a final one adds no empty line. A carriage return before
    // the break is dropped, so files with Windows line ends read the same.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();

    std::size_t next = 0;
    // The value of the line that must come next, named `key`.
    auto field = [&](std::string_view key, std::string_view& value) {
        if (next >= lines.size()) {
            error = "no \"" + std::string(key) + "\" line";
            return false;
        }
        std::string_view line = lines[next];
        // The length is tested before the character after the key is read. That character must be
        // a space, so "steps" does not accept a line starting with "stepsize". The value itself
        // may still be empty, which is left to the checks of each field.
        if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ' ') {
            error = "line " + std::to_string(next + 1) + " should be \"" + std::string(key) + " ...\"";
            return false;
        }
        value = line.substr(key.size() + 1);
        ++next;
        return true;
    };
    // By now field has moved past the line, so next equals that line's number counted from 1;
    // field's own message adds 1 because it has not moved yet.
    auto bad = [&](std::string_view what) {
        error = "line " + std::to_string(next) + ": " + std::string(what);
        return std::nullopt;
    };

    Recording r;
    std::string_view v;
    if (!LooksLikeRecording(text) || lines.empty()) {
        error = "not a recording";
        return std::nullopt;
    }
    unsigned long long n = 0;
    // The mark holds no line break, so a text that starts with it has a first line at least that
    // long and this cut stays in range.
    std::string_view format = lines[next++].substr(kMagic.size());
    if (!ToWhole(format, n)) return bad("the format is not a number");
    if (n != kFormat) return bad("format " + std::string(format) + ", this game reads " + std::to_string(kFormat));

    if (!field("version", v)) return std::nullopt;
    // Encode writes the version as it stands, so a version with a space in it would be saved but
    // refused here.
    if (v.empty() || v.size() > 64 || v.find(' ') != std::string_view::npos) return bad("the version is not one");
    r.version = v;
    if (!field("data", v)) return std::nullopt;
    // Lower case only, the form in which DataDigest prints.
    if (v.size() != 16 || !std::all_of(v.begin(), v.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return bad("the data digest is not 16 hexadecimal digits");
    r.data = v;
    if (!field("seed", v)) return std::nullopt;
    if (!ToWhole(v, n)) return bad("the seed is not a whole number");
    r.seed = n;
    if (!field("mode", v)) return std::nullopt;
    if (v.substr(0, 6) == "daily ") {
        if (!DailyFlight::IsDate(v.substr(6))) return bad("the daily flight's date is not a YYYY-MM-DD day");
        r.dailyDate = v.substr(6);
    } else if (v != "normal") {
        return bad("the mode is neither normal nor daily");
    }
    if (!field("bird", v)) return std::nullopt;
    if (!Birds::Find(v)) return bad("no bird is called \"" + std::string(v.substr(0, 20)) + "\"");
    r.bird = v;
    if (!field("score", v)) return std::nullopt;
    if (!ToWhole(v, n) || n > INT_MAX) return bad("the score is not a whole number");
    r.score = static_cast<int>(n);
    if (!field("steps", v)) return std::nullopt;
    // The cap is applied while the number is still unsigned, so the conversion below cannot change
    // its value.
    if (!ToWhole(v, n) || n > static_cast<unsigned long long>(kMaxSteps)) return bad("the steps are not a count");
    const long long claimed = static_cast<long long>(n);

    for (; next < lines.size();) {
        if (!field("input", v)) return std::nullopt;
        // Running up to and including the size makes a trailing space, or a line with no inputs,
        // produce an empty token, which is refused. After a proper last token, at is already one
        // past the size and the loop ends.
        for (std::size_t at = 0; at <= v.size();) {
            std::size_t end = v.find(' ', at);
            if (end == std::string_view::npos) end = v.size();
            std::string_view token = v.substr(at, end - at);
            at = end + 1;
            if (token.empty() || !IsInput(token[0])) return bad("an input is N, L or R and its count");
            long long count = 1;
            if (token.size() > 1) {
                // A zero count is refused, so no span is ever empty.
                if (!ToWhole(token.substr(1), n) || n == 0 || n > static_cast<unsigned long long>(kMaxSteps))
                    return bad("\"" + std::string(token.substr(0, 20)) + "\" is no count of steps");
                count = static_cast<long long>(n);
            }
            // Compared with the room left: steps_ never exceeds kMaxSteps, so the right side is
            // never negative and the total stays within the cap.
            if (count > kMaxSteps - r.steps_) return bad("more steps than any run has");
            StepInput input = static_cast<StepInput>(token[0]);
            // Merges equal neighbours as Add does, across line breaks too: "N2 N3" becomes one
            // span of 5.
            if (!r.spans.empty() && r.spans.back().input == input) r.spans.back().steps += count;
            else r.spans.push_back({input, count});
            r.steps_ += count;
        }
    }
    // Catches a text that lost or gained input lines but is otherwise well formed.
    if (r.steps_ != claimed) {
        error = "it says " + std::to_string(claimed) + " steps but holds " + std::to_string(r.steps_);
        return std::nullopt;
    }
    return r;
}

std::string Recording::GameVersion() { return SOARLOOP_VERSION; }

// Collects the file names, sorts them, then feeds each name, size and content into one running
// hash. A file added, removed, renamed or edited therefore changes the input to the digest.
std::string Recording::DataDigest(const std::filesystem::path& dataDir, std::string& error) {
    std::vector<std::filesystem::path> files{"settings.json"};
    for (auto [folder, ext] : {std::pair{"levels", ".xml"}, std::pair{"templates", ".json"}}) {
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(dataDir / folder, ec), end;
        if (ec) {
            error = (dataDir / folder).string() + ": " + ec.message();
            return {};
        }
        for (; it != end; it.increment(ec)) {
            if (ec) break;
            // Kept relative to the data folder, so the digest does not depend on where the game is
            // installed.
            if (it->is_regular_file(ec) && it->path().extension() == ext)
                files.push_back(std::filesystem::relative(it->path(), dataDir, ec));
        }
        if (ec) {
            error = (dataDir / folder).string() + ": " + ec.message();
            return {};
        }
    }
    // By path, so that the digest does not hang on the order a folder lists its files in.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.generic_string() < b.generic_string(); });
    Fnv fnv;
    for (const auto& rel : files) {
        std::ifstream in(dataDir / rel, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "cannot read " + (dataDir / rel).string();
            return {};
        }
        if (!in.is_open()) {
            error = "cannot read " + (dataDir / rel).string();
            return {};
        }
        const std::string name = rel.generic_string();
        fnv.Add(name);
        // The length is given because a plain "\0" would be taken as an empty string. The zero
        // bytes and the size mark where name and content end, so bytes moved from one file to the
        // next cannot give the same input.
        fnv.Add(std::string_view("\0", 1));
        fnv.Add(std::to_string(content.size()));
        fnv.Add(std::string_view("\0", 1));
        fnv.Add(content);
    }
    char hex[17];
    // Padded with zeros to the 16 digits Decode insists on; the array has one more place for the
    // terminator.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv.h));
    return hex;
}

// Steps over used-up spans before reading, so with N for 2 steps and L for 1 the calls give N, N,
// L and then None. read_ stands still after the end, where it equals the recording's step count,
// which is what ended compares.
StepInput RecordingCursor::Next() {
    while (span_ < recording_->spans.size() && within_ >= recording_->spans[span_].steps) {
        ++span_;
        within_ = 0;
    }
    if (span_ >= recording_->spans.size()) return StepInput::None;
    ++within_;
    ++read_;
    return recording_->spans[span_].input;
}

}  // namespace soar
