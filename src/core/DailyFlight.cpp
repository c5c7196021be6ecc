/*
 * Turns a UTC day into what a daily flight needs: a level seed, two file names and a preference
 * key. Days travel as YYYY-MM-DD text, whose fixed width makes text order equal date order;
 * shifting a day goes through a count of days since the epoch and back. DaysBefore slices its text
 * without checking it, so text from outside must pass IsDate first.
 */
#include "core/DailyFlight.h"

#include <cstdio>

namespace soar::DailyFlight {

namespace {

bool Digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits only, as Digits confirms for IsDate; the callers pass at most four, so the int
// cannot overflow.
int ToInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 March gives 2 / 5 + 1 - 1 = 0, 1 April gives 155 / 5
    // = 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string CivilFromDays(long long z) {
    z += 719468;
    // Division truncates toward zero, so negative counts are shifted first to land in the earlier
    // 400-year era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
    char out[64];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld", y, m, d);
    return out;
}

}  // namespace

bool IsDate(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    if (!Digits(t.substr(0, 4)) || !Digits(t.substr(5, 2)) || !Digits(t.substr(8, 2))) return false;
    // The month is tested before DaysIn runs, because DaysIn indexes its table with m - 1.
    const int y = ToInt(t.substr(0, 4)), m = ToInt(t.substr(5, 2)), d = ToInt(t.substr(8, 2));
    return y >= 1970 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m);
}

std::string Today(std::time_t when) {
    // Whole days since the epoch in UTC, whatever the machine's time zone.
    const long long seconds = static_cast<long long>(when);
    // Rounds down before the epoch too: second -1 gives -86400 / 86400 = day -1, where plain
    // division would give day 0.
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    return CivilFromDays(days);
}

std::uint64_t Seed(std::string_view date) {
    // FNV-1a over the text, then a SplitMix64 finish so that neighbouring days spread apart.
    std::uint64_t h = 14695981039346656037ull;
    // Unsigned bytes keep the hash independent of whether char is signed on the platform.
    for (unsigned char c : date) {
        h ^= c;
        h *= 1099511628211ull;
    }
    h += 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

std::string DaysBefore(std::string_view date, int days) {
    const int y = ToInt(date.substr(0, 4)), m = ToInt(date.substr(5, 2)), d = ToInt(date.substr(8, 2));
    return CivilFromDays(DaysFromCivil(y, m, d) - days);
}

std::string RecordingFile(std::string_view date) { return "daily-" + std::string(date) + ".rec"; }

std::string GhostFile(std::string_view date) { return "daily-" + std::string(date) + ".ghost"; }

std::string BestKey(std::string_view date) { return "dailyBest" + std::string(date); }

}  // namespace soar::DailyFlight
