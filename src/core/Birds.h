#pragma once
// The bird roster: every bird that can lead the flock, in store order, with what each place that
// shows, sounds or sells a bird needs of it.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace soar {

struct BirdInfo {
    /// As stored in the preferences ("birdType", "birdUnlocked" + name) and compared everywhere.
    const char* name;
    /// Follower sprites are PREFIX_idle, PREFIX_flying and their _shadow frames.
    const char* spritePrefix;
    /// Resource path of the follower's chirp, and its volume (0-1).
    const char* chirp;
    float chirpVolume;
    /// Units the follower sits above its dove slot.
    float lift;
    /// Price in collected doves.
    int price;
    /// The name the store shows.
    const char* displayName;
};

namespace Birds {
inline constexpr std::array<BirdInfo, 13> kRoster{{
    {"doves", "dove", "sfx/bird", 0.67f, 0, 0, "Doves"},
    {"chicken", "chicken", "sfx/birds/chicken", 1, 0.03f, 20, "Chicken"},
    {"pigeon", "pigeon", "sfx/birds/pigeon", 1, 0, 50, "Pigeon"},
    {"reindeer", "reindeer", "sfx/birds/reindeer", 1, 0.03f, 100, "Reindeer"},
    {"bee", "bee", "sfx/birds/bee", 1, 0.03f, 200, "Bee"},
    {"penguin", "penguin", "sfx/birds/penguin", 1, 0.05f, 300, "Penguin"},
    {"parrot", "parrot", "sfx/birds/parrot", 1, 0.03f, 400, "Parrot"},
    {"owl", "owl", "sfx/birds/owl", 1, 0.04f, 1000, "Owl"},
    {"bat", "bat", "sfx/birds/bat", 1, 0.03f, 2000, "Bat"},
    {"pelican", "pelican", "sfx/birds/pelican", 1, 0.1f, 5000, "Pelican"},
    {"pterodactyl", "pterodactyl", "sfx/birds/dinosaur", 1, 0.03f, 10000, "Pterodactyl"},
    {"helicopter", "helicopter", "sfx/birds/helicopter", 1, 0.02f, 20000, "Helicopter"},
    {"horse", "horse", "sfx/birds/horse", 1, 0.03f, 100000, "Horse"},
}};
inline constexpr std::size_t kCount = kRoster.size();
/// The bird the game starts with, and the stand-in for any name outside the roster.
inline constexpr const BirdInfo& kDefault = kRoster[0];

/// The roster entry of `name` (exact spelling); nullptr outside the roster.
constexpr const BirdInfo* Find(std::string_view name) {
    for (const BirdInfo& b : kRoster)
        if (name == b.name) return &b;
    return nullptr;
}
/// The roster entry of `name`, or the plain dove.
constexpr const BirdInfo& FindOrDefault(std::string_view name) {
    const BirdInfo* b = Find(name);
    return b ? *b : kDefault;
}
/// Roster index of `name`; -1 outside the roster.
constexpr int IndexOf(std::string_view name) {
    const BirdInfo* b = Find(name);
    return b ? static_cast<int>(b - kRoster.data()) : -1;
}

inline std::array<std::string, kCount> Names() {
    std::array<std::string, kCount> out;
    for (std::size_t i = 0; i < kCount; ++i) out[i] = kRoster[i].name;
    return out;
}
constexpr std::array<int, kCount> Prices() {
    std::array<int, kCount> out{};
    for (std::size_t i = 0; i < kCount; ++i) out[i] = kRoster[i].price;
    return out;
}
}  // namespace Birds

}  // namespace soar
