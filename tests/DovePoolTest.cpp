// The shipped chunks against the follower pool, in bot runs of the real level at the pace of real
// play: a woken dove trails the bird and holds its pool place for a long while, so a library that
// asks for more slots than the pool frees in time leaves doves missing further on.
#include <gtest/gtest.h>

#include <sstream>

#include "DoveSlotAudit.h"
#include "TestSupport.h"
#include "core/GameController.h"
#include "services/GameServices.h"

namespace soar {
namespace {

// Each run ends at its first crash, so enough seeds to reach well into the library.
TEST(DovePool, BotRunsFindAFollowerForNearlyEverySlot) {
    test::SlotAudit total;
    for (unsigned seed : {2u, 5u, 13u, 34u, 89u, 144u, 233u, 377u, 610u, 987u}) {
        test::TempDir prefs;
        total.Add(test::AuditBotRun(seed, 60L * 60, SOARLOOP_DATA_DIR, prefs.path()));
        test::ResetSingletons();
    }
    ASSERT_GT(total.all.offered, 120) << "the bot runs reached too few chunks to tell";
    std::ostringstream where;
    for (auto& [name, t] : total.byChunk)
        if (t.empty()) where << "  " << name << ": " << t.empty() << " of " << t.offered << "\n";
    // A slot or two may lose to a rare bunching of doves; one in a hundred is a library that asks too much.
    EXPECT_LE(total.all.empty() * 100, total.all.offered)
        << total.all.empty() << " of " << total.all.offered << " dove slots empty:\n"
        << where.str();
    EXPECT_GT(total.heldWoken.size(), 0u) << "no dove woke in the bot runs";
}

}  // namespace
}  // namespace soar
