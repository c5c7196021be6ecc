/*
 * Writes recorded runs and ghost paths through the preferences and reads a day's ghost back.
 * Saving a daily best also clears out older daily files, with the age counted from the run's own
 * date rather than from the clock. LoadGhost treats a missing file as ordinary and stays silent,
 * while an unreadable or damaged one is logged; in each case the caller gets nothing.
 */
#include "core/RunArchive.h"

#include <filesystem>
#include <vector>

#include "core/DailyFlight.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/ReadFile.h"

namespace soar::RunArchive {

bool SaveBestRun(Preferences& prefs, const Recording& run) { return prefs.SaveFile(kBestRunFile, run.Encode()); }

bool SaveDailyBest(Preferences& prefs, const Recording& run, const GhostPath& path) {
    const std::string& date = run.dailyDate;
    // The file names are built from the date, so a run without a proper day is not saved.
    if (!DailyFlight::IsDate(date)) return false;
    // The path first: a recording is only ever beside the path it flew, or beside none.
    bool ok = prefs.SaveFile(DailyFlight::GhostFile(date), path.Encode());
    ok = ok && prefs.SaveFile(DailyFlight::RecordingFile(date), run.Encode());
    // The run's own day counts as one of those kept, hence the minus 1: keeping 3 days on the 10th
    // would make the 8th the oldest.
    const std::string oldest = DailyFlight::DaysBefore(date, DailyFlight::kDaysKept - 1);
    // Names are gathered first and removed after the loop, so the folder does not change while it
    // is being listed.
    std::vector<std::string> stale;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(prefs.File().parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // daily-YYYY-MM-DD.rec or .ghost
        if (name.rfind("daily-", 0) != 0 || name.size() < 16) continue;
        const std::string day = name.substr(6, 10);
        const std::string rest = name.substr(16);
        // Dates written YYYY-MM-DD sort as text in calendar order, so a string comparison finds
        // the older ones.
        if (DailyFlight::IsDate(day) && (rest == ".rec" || rest == ".ghost") && day < oldest) stale.push_back(name);
    }
    for (const std::string& name : stale) prefs.RemoveFile(name);
    return ok;
}

std::optional<GhostPath> LoadGhost(Preferences& prefs, const std::string& date) {
    prefs.Flush();  // a ghost saved a moment ago may still be on its way to the disk
    const std::filesystem::path file = prefs.File().parent_path() / DailyFlight::GhostFile(date);
    std::string bytes, problem;
    const std::size_t cap = 32 + GhostPath::kMaxPoses * 15;
    switch (ReadRegularFile(file, cap, bytes, problem)) {
        case FileRead::Ok: break;
        case FileRead::Missing: return std::nullopt;
        default: Log::Write("Ghost: cannot read " + file.string() + " (" + problem + "); no ghost today"); return std::nullopt;
    }
    std::string error;
    auto path = GhostPath::Decode(bytes, error);
    if (!path) Log::Write("Ghost: " + file.string() + " is damaged (" + error + "); no ghost today");
    return path;
}

}  // namespace soar::RunArchive
