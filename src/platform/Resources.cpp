/*
 * Turns resource paths into files under the data folder and keeps loaded clips and sprites for the
 * object's lifetime. Text is read afresh on each call, while a clip is looked up on its first
 * request and then served from a map. Sprite sheets are text: LoadSprites reads the folder in name
 * order, ParseSheet turns each sheet into sprites, and AddSprite stores and indexes them. Each
 * sprite or clip sits behind its own unique_ptr, so pointers handed out stay valid as the
 * containers grow.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace soar {

namespace {

// Red sits in the lowest byte, so '0' (196, 207, 161) gives 0xffa1cfc4. The dot is fully
// transparent, and a character outside the table gives nullopt, which ParseSheet reports as an
// error.
std::optional<std::uint32_t> PaletteColour(char c) {
    // ABGR in memory order R, G, B, A.
    auto rgba = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16 | 0xffu << 24; };
    switch (c) {
        case '.': return 0u;
        case '0': return rgba(196, 207, 161);
        case '1': return rgba(139, 149, 109);
        case '2': return rgba(77, 83, 59);
        case '3': return rgba(31, 31, 31);
        case 'W': return rgba(255, 255, 255);
        default: return std::nullopt;
    }
}

// The whole text must be the number: "12" and "-3" pass, while "12x", "+3" and a value too large
// for an int fail.
bool ToInt(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

Resources::Resources(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

Resources::~Resources() {
    // Clips are released through the runtime's audio, so this is skipped once the runtime is gone.
    if (!Runtime::Exists()) return;
    for (auto& [path, clip] : clips_) Runtime::Get().audio().Release(*clip);
}

std::optional<std::filesystem::path> Resources::Find(std::string_view path,
                                                     std::initializer_list<std::string_view> extensions) const {
    // Resource paths are the game's own; anything that climbs out of the data folder is refused.
    std::filesystem::path rel{std::string(path)};
    // Joining an absolute path with operator/ would drop dataDir_ altogether.
    if (rel.is_absolute()) return std::nullopt;
    for (auto& part : rel)
        if (part == "..") return std::nullopt;
    for (std::string_view ext : extensions) {
        // The extension is appended, not swapped: "a.b" with ".wav" looks for "a.b.wav". The first
        // one that names a regular file wins, so callers list extensions in order of preference.
        std::filesystem::path p = dataDir_ / (std::string(path) + std::string(ext));
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
    auto file = Find(path, {".xml", ".txt", ".json", ""});
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const AudioClip* Resources::LoadClip(std::string_view path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second.get();
    auto clip = std::make_unique<AudioClip>();
    clip->path = std::string(path);
    auto file = Find(path, {".wav"});
    if (!file) Log::Write("audio: no clip " + std::string(path));
    else if (Runtime::Exists()) Runtime::Get().audio().Load(*file, *clip);
    // The entry is stored whatever the lookup gave, so asking for the same path again neither
    // searches the disk nor logs a second time.
    return clips_.emplace(std::string(path), std::move(clip)).first->second.get();
}

bool Resources::ParseSheet(std::string_view text, std::string_view sheet, std::vector<Sprite>& out,
                           std::string& error) {
    std::vector<std::string_view> lines;
    // The lines are views into text, so nothing is copied here; text ending in a newline yields
    // one last empty line.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    auto fail = [&](std::size_t lineNo, const std::string& what) {
        error = std::string(sheet) + ":" + std::to_string(lineNo + 1) + ": " + what;
        return false;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::istringstream words{std::string(line)};
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;  // other kinds of blank, such as a form feed
        if (w[0] != "sprite" || (w.size() != 4 && w.size() != 6))
            return fail(i, "expected 'sprite NAME WIDTH HEIGHT [PIVOTX PIVOTY]'");
        Sprite s;
        s.name = w[1];
        if (!ToInt(w[2], s.width) || !ToInt(w[3], s.height) || s.width <= 0 || s.height <= 0 || s.width > 1024 ||
            s.height > 1024)
            return fail(i, "sprite '" + s.name + "' needs a size from 1 to 1024");
        // The default pivot is the centre rounded down, so a width of 5 gives 2. A pivot given in
        // the header may lie outside the sprite.
        s.pivotX = s.width / 2;
        s.pivotY = s.height / 2;
        if (w.size() == 6 && (!ToInt(w[4], s.pivotX) || !ToInt(w[5], s.pivotY)))
            return fail(i, "sprite '" + s.name + "' has a pivot that is not a whole number");
        s.pixels.reserve(static_cast<std::size_t>(s.width) * s.height);
        for (int r = 0; r < s.height; ++r) {
            std::size_t li = i + 1 + static_cast<std::size_t>(r);
            if (li >= lines.size()) return fail(i, "sprite '" + s.name + "' ends after " + std::to_string(r) + " rows");
            std::string_view row = lines[li];
            // Rows are compared untrimmed, so a trailing space counts as a pixel and makes the row
            // too long.
            if (static_cast<int>(row.size()) != s.width)
                return fail(li, "row " + std::to_string(r) + " of '" + s.name + "' has " + std::to_string(row.size()) +
                                    " pixels, not " + std::to_string(s.width));
            for (char c : row) {
                auto colour = PaletteColour(c);
                if (!colour) return fail(li, std::string("'") + c + "' is not a palette character");
                s.pixels.push_back(*colour);
            }
        }
        // Skips the pixel rows: a header at index 0 with height 2 leaves i at 2, and the loop's
        // own step moves it to 3, the next unread line.
        i += static_cast<std::size_t>(s.height);
        out.push_back(std::move(s));
    }
    return true;
}

// Sheets are added one at a time, so a failure leaves the sprites of earlier sheets in place. A
// second call after a success would stop at the first name it already holds.
bool Resources::LoadSprites(std::string& error, std::initializer_list<std::string_view> required) {
    std::filesystem::path dir = dataDir_ / "sprites";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = dir.string() + ": no sprite folder";
        return false;
    }
    for (std::string_view sheet : required) {
        std::filesystem::path f = dir / (std::string(sheet) + ".txt");
        if (!std::filesystem::is_regular_file(f, ec)) {
            error = f.string() + ": not found";
            return false;
        }
    }
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // Directory order is unspecified; sorting fixes the order of sprites_ and which bad sheet is
    // reported first.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            error = f.string() + ": cannot be read";
            return false;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        std::vector<Sprite> parsed;
        if (!ParseSheet(ss.str(), f.string(), parsed, error)) return false;
        // A sheet without sprites is a truncated file; its objects would be drawn as nothing.
        if (parsed.empty()) {
            error = f.string() + ": no sprites";
            return false;
        }
        for (auto& s : parsed) {
            // Each sprite is added before the next is checked, so this catches a repeat within one
            // sheet as well as across sheets.
            if (byName_.count(s.name)) {
                error = f.string() + ": sprite '" + s.name + "' is defined twice";
                return false;
            }
            AddSprite(std::move(s));
        }
    }
    return true;
}

const Sprite* Resources::AddSprite(Sprite sprite) {
    auto owned = std::make_unique<Sprite>(std::move(sprite));
    const Sprite* p = owned.get();
    // A name used again points to the newer sprite, while the older one stays in sprites_ and
    // pointers to it remain valid.
    byName_[owned->name] = p;
    sprites_.push_back(std::move(owned));
    return p;
}

const Sprite* Resources::GetSprite(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

SpriteArray Resources::GetSprites(std::string_view prefix) const {
    SpriteArray out;
    // Counting stops at the first gap: with NAME_0, NAME_1 and NAME_3 present, only the first two
    // are returned.
    for (int i = 0;; ++i) {
        const Sprite* s = GetSprite(std::string(prefix) + "_" + std::to_string(i));
        if (!s) break;
        out.push_back(s);
    }
    return out;
}

}  // namespace soar
