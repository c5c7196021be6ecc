#pragma once
// The names scenes are registered and loaded by; the command line's --scene takes the same.

namespace soar::SceneNames {

inline constexpr const char* Intro = "Intro";
inline constexpr const char* Splash = "Splash";
inline constexpr const char* TitleScreen = "TitleScreen";
inline constexpr const char* Level = "Level";
inline constexpr const char* BirdStore = "BirdStore";
inline constexpr const char* Credits = "Credits";
inline constexpr const char* EndScreen = "EndScreen";
inline constexpr const char* PackSelection = "PackSelection";
inline constexpr const char* HighScoreTable = "HighScoreTable";

}  // namespace soar::SceneNames
