// Dove slots against the follower pool: bot runs of the real level, and the share of slots that
// find no free follower when their chunk comes near, over all runs and by chunk.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "DoveSlotAudit.h"

// Plays the bot runs one after another and adds each run's tally to a single total, from which
// every printed figure is taken. Run i is seeded with 1000 + i, so the same arguments ask for the
// same seeds again.
int main(int argc, char** argv) {
    using namespace soar;
    int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    long frames = argc > 2 ? std::atol(argv[2]) : 60L * 120;
    auto prefs = std::filesystem::temp_directory_path() / "soarloop-bench-doves";
    test::SlotAudit total;
    for (int i = 0; i < runs; ++i) {
        // The store is emptied before each run, so nothing saved by one run carries into the next.
        std::filesystem::remove_all(prefs);
        std::filesystem::create_directories(prefs);
        total.Add(test::AuditBotRun(static_cast<unsigned>(1000 + i), frames, SOARLOOP_DATA_DIR, prefs));
    }
    // A tally with nothing offered gives 0 instead of dividing by zero; 3 empty of 40 give 7.5.
    auto share = [](const test::SlotTally& t) { return t.offered ? 100.0 * t.empty() / t.offered : 0.0; };
    std::printf("%d bot runs, %d chunks reached: %d of %d dove slots empty (%.1f %%)\n", runs, total.chunksReached,
                total.all.empty(), total.all.offered, share(total.all));
    // Sorts its own copy, leaving the total's list in order. An even count takes the upper middle:
    // index 2 of 4.
    auto median = [](std::vector<float> v) {
        if (v.empty()) return 0.f;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The index stays below the size: 9 of 10 values, 18 of 20.
    auto p90 = [](std::vector<float> v) {
        if (v.empty()) return 0.f;
        std::sort(v.begin(), v.end());
        return v[v.size() * 9 / 10];
    };
    std::printf(
        "a pool place is held over %.2f units of flight (median; 90 %%: %.2f) by a woken dove, "
        "%.2f (90 %%: %.2f) by one left asleep; %zu woken, %zu asleep\n",
        median(total.heldWoken), p90(total.heldWoken), median(total.heldAsleep), p90(total.heldAsleep),
        total.heldWoken.size(), total.heldAsleep.size());
    std::printf("by place in the run:");
    for (std::size_t k = 0; k < std::min<std::size_t>(6, total.byIndex.size()); ++k)
        std::printf(" %zu: %.1f %%", k, share(total.byIndex[k]));
    std::printf("\n");
    // Chunks that never lacked a follower are left out.
    for (auto& [name, t] : total.byChunk)
        if (t.empty() > 0)
            std::printf("  %-18s %4d of %4d empty (%.1f %%)\n", name.c_str(), t.empty(), t.offered, share(t));
    return 0;
}
