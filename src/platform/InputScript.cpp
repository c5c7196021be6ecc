/*
 * Turns a text of timed input lines into a list of events ordered by frame. LoadFile reads the
 * file under a size limit and hands its text to Parse, which takes one line at a time: Tokenize
 * cuts it into words, and ParseLine checks them and appends one event, or two for a key tap. The
 * first bad line ends the parse, and its message gets the source name and line number in front. A
 * stable sort at the end puts the events in frame order.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace soar {

namespace {

// A tap on the last frame is released one frame later, at 1000000001, which still fits a 32-bit
// int.
constexpr int maxFrame = 1000000000;

struct Token {
    std::string text;
    bool quoted = false;
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower takes only EOF and values an unsigned char can hold, so bytes above 127 must not
    // reach it as negative chars.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// Splits a line at blanks, keeping quoted text whole and dropping a # comment.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token token{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // Only a quote or another backslash can be escaped; before any other character the
                // backslash stays in the text, so \n gives two characters.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    token.text += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    token.text += line[i++];
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            tokens.push_back(std::move(token));
        } else {
            // The branches above took blanks, # and quotes, so a bare word has at least one
            // character and the scan moves on. A quote also ends the word: text"abc" gives two
            // tokens.
            Token token;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
                   line[i] != '"')
                token.text += line[i++];
            tokens.push_back(std::move(token));
        }
    }
    return true;
}

// The number must fill the whole word: 12a, +5 and an empty word fail, and so does a value too
// large for int. `out` may have been written even when the result is false.
bool ParseCount(const std::string& text, int max, int& out) {
    const char* end = text.data() + text.size();
    const auto [last, status] = std::from_chars(text.data(), end, out);
    return status == std::errc() && last == end && out >= 0 && out <= max;
}

// Takes its text by value so it can cut off the percent sign: 25% gives 25 with `percent` set, and
// a lone % fails as empty. from_chars also reads inf and nan, which the last test refuses.
bool ParseCoordinate(std::string text, float& value, bool& percent) {
    percent = !text.empty() && text.back() == '%';
    if (percent) text.pop_back();
    const char* end = text.data() + text.size();
    const auto [last, status] = std::from_chars(text.data(), end, value);
    return !text.empty() && status == std::errc() && last == end && std::isfinite(value);
}

std::optional<std::string> KeyName(const std::string& name) {
    static const char* const names[] = {"Left", "Right", "Up", "Down", "Space", "Back", "Backspace", "Enter"};
    const std::string lower = Lower(name);
    for (const char* known : names)
        if (Lower(known) == lower) return std::string(known);
    return std::nullopt;
}

// One line's events, or an error message without the line prefix.
bool ParseLine(const std::vector<Token>& tokens, std::vector<InputEvent>& out, std::string& error) {
    using Kind = InputEvent::Kind;
    // Filled step by step and appended only after the checks for its verb have passed, so a bad
    // line adds no event. tokens[0] is read unchecked: the caller must not pass an empty list.
    InputEvent event;
    if (!ParseCount(tokens[0].text, maxFrame, event.frame)) {
        error = "frame '" + tokens[0].text + "' is not a whole number from 0 to " + std::to_string(maxFrame);
        return false;
    }
    if (tokens.size() < 2) {
        error = "missing a verb after the frame";
        return false;
    }
    const std::string verb = Lower(tokens[1].text);
    const std::string action = tokens.size() > 2 ? Lower(tokens[2].text) : "";
    const std::string phrase = verb + (action.empty() ? "" : " " + action);

    // Checks the argument count; `usage` names what the verb takes.
    const auto expect = [&](std::size_t count, const char* usage) {
        // The count includes the frame, verb and action, so a key line needs 4. With too many
        // words, tokens[count] is the first one left over.
        if (tokens.size() < count) {
            error = "'" + phrase + "' needs " + usage;
            return false;
        }
        if (tokens.size() > count) {
            error = "unexpected '" + tokens[count].text + "' after '" + phrase + "'";
            return false;
        }
        return true;
    };
    const auto position = [&](std::size_t first) {
        bool xPercent = false, yPercent = false;
        for (std::size_t i = first; i < first + 2; ++i) {
            float& value = i == first ? event.x : event.y;
            bool& percent = i == first ? xPercent : yPercent;
            if (!ParseCoordinate(tokens[i].text, value, percent)) {
                error = "bad coordinate '" + tokens[i].text + "' (pixels like 120 or percent like 25%)";
                return false;
            }
        }
        if (xPercent != yPercent) {
            error = "X and Y must both be pixels or both percentages";
            return false;
        }
        event.percent = xPercent;
        return true;
    };
    const auto touchId = [&]() {
        if (!ParseCount(tokens[3].text, 1000000, event.touchId)) {
            error = "touch id '" + tokens[3].text + "' is not a whole number of 0 or more";
            return false;
        }
        return true;
    };

    if (verb == "key") {
        if (action != "down" && action != "up" && action != "tap") {
            error = "'key' needs down, up or tap" + (action.empty() ? "" : ", not '" + tokens[2].text + "'");
            return false;
        }
        if (!expect(4, "a key name")) return false;
        const auto key = KeyName(tokens[3].text);
        if (!key) {
            error = "unknown key '" + tokens[3].text + "' (Left, Right, Up, Down, Space, Back, Backspace, Enter)";
            return false;
        }
        event.key = *key;
        event.kind = action == "up" ? Kind::KeyUp : Kind::KeyDown;
        out.push_back(event);
        // 80 key tap Space becomes KeyDown at 80 and KeyUp at 81, so the list may be out of frame
        // order until Parse sorts it.
        if (action == "tap") {
            event.kind = Kind::KeyUp;
            ++event.frame;
            out.push_back(event);
        }
        return true;
    }
    if (verb == "touch") {
        if (action == "up") {
            if (!expect(4, "a touch id") || !touchId()) return false;
            event.kind = Kind::TouchUp;
        } else if (action == "down" || action == "move") {
            // The order matters: expect stops a short line before the id in tokens[3] and X and Y
            // in tokens[4] and tokens[5] are read.
            if (!expect(6, "ID X Y") || !touchId() || !position(4)) return false;
            event.kind = action == "down" ? Kind::TouchDown : Kind::TouchMove;
        } else {
            error = "'touch' needs down, move or up" + (action.empty() ? "" : ", not '" + tokens[2].text + "'");
            return false;
        }
        out.push_back(event);
        return true;
    }
    if (verb == "mouse") {
        if (action == "up") {
            // An action is present here, so there are at least 3 words and the empty usage text is
            // never shown.
            if (!expect(3, "")) return false;
            event.kind = Kind::MouseUp;
        } else if (action == "down" || action == "move") {
            if (!expect(5, "X Y") || !position(3)) return false;
            event.kind = action == "down" ? Kind::MouseDown : Kind::MouseMove;
        } else {
            error = "'mouse' needs down, move or up" + (action.empty() ? "" : ", not '" + tokens[2].text + "'");
            return false;
        }
        out.push_back(event);
        return true;
    }
    if (verb == "text") {
        if (tokens.size() != 3 || !tokens[2].quoted) {
            error = "'text' needs one quoted string, as in: text \"abc\"";
            return false;
        }
        event.kind = Kind::Text;
        event.text = tokens[2].text;
        out.push_back(event);
        return true;
    }
    if (verb == "quit") {
        // Checked here and not with expect, whose phrase would already contain the surplus word.
        if (tokens.size() > 2) {
            error = "unexpected '" + tokens[2].text + "' after 'quit'";
            return false;
        }
        event.kind = Kind::Quit;
        out.push_back(event);
        return true;
    }
    error = "unknown verb '" + tokens[1].text + "' (key, touch, mouse, text, quit)";
    return false;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error, std::string_view sourceName) {
    InputScript script;
    int lineNumber = 0;
    std::size_t start = 0;
    // With <= an empty text still passes once, and a text ending in a newline gets one more, empty
    // line. At the last line `end` is the text size, so `start` goes one past it and the loop
    // stops.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        std::vector<Token> tokens;
        std::string problem;
        if (!Tokenize(line, tokens, problem) || (!tokens.empty() && !ParseLine(tokens, script.events, problem))) {
            error = std::string(sourceName) + ":" + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
    }
    // A tap at 80 and then text at 80 arrive as frames 80, 81, 80 and leave as 80, 80, 81, with
    // the press still ahead of the text.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return script;
}

bool InputScript::quits() const {
    return std::any_of(events.begin(), events.end(),
                       [](const InputEvent& e) { return e.kind == InputEvent::Kind::Quit; });
}

std::optional<InputScript> InputScript::LoadFile(const std::filesystem::path& file, std::string& error) {
    // A folder or a device would read as an error or forever, and a pipe could hold the open itself.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!ec && status.type() != std::filesystem::file_type::regular) {
        error = file.string() + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot open (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string text;
    std::array<char, 65536> chunk;
    // Stops within one chunk past the limit, whatever the file's size. A file of exactly 16 MiB
    // ends with an empty read and is accepted.
    while (text.size() <= maxFileBytes) {
        in.read(chunk.data(), chunk.size());
        if (in.gcount() <= 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets failbit too, so only badbit tells a real read error.
    if (in.bad()) {
        error = file.string() + ": cannot read";
        return std::nullopt;
    }
    if (text.size() > maxFileBytes) {
        error = file.string() + ": larger than " + std::to_string(maxFileBytes / (1024 * 1024)) + " MiB";
        return std::nullopt;
    }
    return Parse(text, error, file.string());
}

}  // namespace soar
