#pragma once
// Recorded runs kept in the save folder beside the preferences, with the preferences' atomic save:
// the best normal run, and the best flight of each recent day with the path its ghost flies.
#include <optional>
#include <string>

#include "core/GhostPath.h"
#include "core/Recording.h"

namespace soar {

class Preferences;

namespace RunArchive {

inline constexpr const char* kBestRunFile = "best-run.rec";

bool SaveBestRun(Preferences& prefs, const Recording& run);
/// Keeps the day's best flight and its path, and forgets the days before the ones kept.
bool SaveDailyBest(Preferences& prefs, const Recording& run, const GhostPath& path);
/// The path of the day's best flight; nothing when there is none or it is damaged (with a log line).
std::optional<GhostPath> LoadGhost(Preferences& prefs, const std::string& date);

}  // namespace RunArchive
}  // namespace soar
