#pragma once
// The daily flight: one level a day, the same for every player, seeded by the UTC date.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace soar::DailyFlight {

/// A day written YYYY-MM-DD that the calendar has (years 1970 to 9999).
bool IsDate(std::string_view text);
/// The UTC day of `when` (now by default), as YYYY-MM-DD.
std::string Today(std::time_t when = std::time(nullptr));
/// The level seed of a day: a hash of its text, the same on every machine and every build.
std::uint64_t Seed(std::string_view date);
/// The day `days` before `date` (a valid day), as YYYY-MM-DD.
std::string DaysBefore(std::string_view date, int days);

/// How many days of daily flights are kept in the save folder, today's included.
inline constexpr int kDaysKept = 7;
/// In the save folder: the day's best flight, and the path its bird flew (for its ghost).
std::string RecordingFile(std::string_view date);
std::string GhostFile(std::string_view date);
/// Preference key of the day's best score (integer).
std::string BestKey(std::string_view date);

}  // namespace soar::DailyFlight
