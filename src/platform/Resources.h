#pragma once
// Content loaded by resource path from the data folder ("levels/chunks/chunks", "sfx/hit").
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace soar {

/// A region of a sprite sheet's pixels. Sizes and pivot in pixels, 100 pixels to the unit.
struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
    /// From the top-left pixel; the point that sits on the object's position.
    int pivotX = 0;
    int pivotY = 0;
    /// RGBA, row-major from the top row.
    std::vector<std::uint32_t> pixels;
    // Where the renderer keeps it.
    void* texture = nullptr;
    int atlasX = 0;
    int atlasY = 0;
};

using SpriteArray = std::vector<const Sprite*>;

struct AudioClip {
    std::string path;
    float seconds = 0;
    unsigned buffer = 0;
};

inline constexpr float kPixelsPerUnit = 100.f;

class Resources {
public:
    explicit Resources(std::filesystem::path dataDir);
    ~Resources();

    const std::filesystem::path& dataDir() const { return dataDir_; }
    /// The file behind a resource path, the extension found by trying the known ones.
    std::optional<std::filesystem::path> Find(std::string_view path,
                                              std::initializer_list<std::string_view> extensions) const;
    /// Text by resource path (".xml", ".txt", ".json" or as written); nullopt when missing.
    std::optional<std::string> LoadText(std::string_view path) const;
    /// A WAV clip by resource path; nullptr (with a log line, once) when missing or unreadable.
    const AudioClip* LoadClip(std::string_view path);

    /// Reads every sheet under sprites/. Returns false with `error` on a damaged or empty sheet, or when
    /// one of `required` (sheet names without ".txt") is missing.
    bool LoadSprites(std::string& error, std::initializer_list<std::string_view> required = {});
    /// Parses one sheet's text into `out`; false with a message naming the line.
    static bool ParseSheet(std::string_view text, std::string_view sheetName, std::vector<Sprite>& out,
                           std::string& error);
    const Sprite* GetSprite(std::string_view name) const;
    /// NAME_0, NAME_1, ... in order; empty when there is none.
    SpriteArray GetSprites(std::string_view prefix) const;
    const std::vector<std::unique_ptr<Sprite>>& sprites() const { return sprites_; }
    /// Adds a sprite made in code (tests, generated shapes).
    const Sprite* AddSprite(Sprite sprite);

private:
    std::filesystem::path dataDir_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
    std::map<std::string, const Sprite*, std::less<>> byName_;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
};

}  // namespace soar
