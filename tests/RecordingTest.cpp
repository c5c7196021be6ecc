// A recorded run's text form, read back and refused when damaged; the data digest it names; the days
// of the daily flight and their seeds.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/DailyFlight.h"
#include "core/GhostPath.h"
#include "core/Recording.h"

namespace soar {
namespace {

// Builds the good recording that the round trip and damage tests start from. The damage cases
// search for its literal text, such as "score 42" or "input N37 R", so changing a value here means
// changing them too.
Recording Sample(const std::string& dailyDate) {
    Recording r;
    r.version = "1.2.3";
    r.data = "0123456789abcdef";
    // The largest 64-bit unsigned value, which a reader going through a signed integer or a double
    // would not give back intact.
    r.seed = 18446744073709551615ull;
    r.dailyDate = dailyDate;
    r.bird = "pelican";
    r.score = 42;
    // A sleep on the pad, a take-off, taps both ways, a long glide: more spans than one input line holds.
    for (int i = 0; i < 37; ++i) r.Add(StepInput::None);
    r.Add(StepInput::Right);
    // Odd k taps left and even k right, for 1 to 4 steps, with three idle steps after each tap.
    // The first tap joins the Right added above into one run of 2, and the last idle steps join
    // the glide into a run of 503. The whole sample comes to 37 + 1 + 100 + 120 + 500 = 758 steps.
    for (int k = 0; k < 40; ++k) {
        for (int i = 0; i < 1 + k % 4; ++i) r.Add(k % 2 ? StepInput::Left : StepInput::Right);
        for (int i = 0; i < 3; ++i) r.Add(StepInput::None);
    }
    for (int i = 0; i < 500; ++i) r.Add(StepInput::None);
    return r;
}

// Expands the runs into one entry per step, so two recordings can be compared by what they play
// and not by how their spans are cut.
std::vector<StepInput> Steps(const Recording& r) {
    std::vector<StepInput> out;
    RecordingCursor c(r);
    while (!c.ended()) out.push_back(c.Next());
    return out;
}

class RecordingRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(RecordingRoundTrip, ReadsBackEveryFieldAndEveryStep) {
    const Recording r = Sample(GetParam());
    const std::string text = r.Encode();
    std::string error;
    auto back = Recording::Decode(text, error);
    ASSERT_TRUE(back) << error << "\n" << text;
    EXPECT_EQ(back->version, r.version);
    EXPECT_EQ(back->data, r.data);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->dailyDate, r.dailyDate);
    EXPECT_EQ(back->bird, r.bird);
    EXPECT_EQ(back->score, r.score);
    EXPECT_EQ(back->steps(), r.steps());
    EXPECT_EQ(Steps(*back), Steps(r));
    // Read by steps, the recording is what was added, then nothing once it has ended.
    RecordingCursor c(*back);
    for (long long i = 0; i < back->steps(); ++i) c.Next();
    EXPECT_TRUE(c.ended());
    EXPECT_EQ(c.Next(), StepInput::None);
    // Encoding the decoded recording must give the same text, so reading loses nothing that the
    // writer puts out.
    EXPECT_EQ(back->Encode(), text);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordingRoundTrip, testing::Values(std::string(), std::string("2026-02-28")));

TEST(RecordingText, StepsAreKeptAsRunsOfEqualInput) {
    Recording r;
    for (int i = 0; i < 3000; ++i) r.Add(StepInput::None);
    for (int i = 0; i < 2; ++i) r.Add(StepInput::Left);
    r.Add(StepInput::None);
    ASSERT_EQ(r.spans.size(), 3u);
    EXPECT_EQ(r.spans[0].steps, 3000);
    // A run of one step is written as its bare letter, without a count, which is why the last idle
    // step is "N" and not "N1".
    EXPECT_EQ(r.Encode().substr(r.Encode().find("input ")), "input N3000 L2 N\n");
}

struct Damage {
    const char* name;
    std::string from, to;  // the first `from` of a good recording becomes `to`
    std::string error;     // part of the message
};

class DamagedRecording : public testing::TestWithParam<Damage> {};

// Makes one edit to a good text and expects both a refusal and a message that contains the given
// fragment. Matching only a fragment leaves the rest of the wording free to change.
TEST_P(DamagedRecording, IsRefusedWithWhatIsWrong) {
    std::string text = Sample("2026-12-23").Encode();
    const Damage& d = GetParam();
    auto at = text.find(d.from);
    // Stops a case whose pattern no longer occurs in the encoded text; replace would throw on
    // npos.
    ASSERT_NE(at, std::string::npos) << d.from;
    text.replace(at, d.from.size(), d.to);
    std::string error;
    EXPECT_FALSE(Recording::Decode(text, error)) << text;
    EXPECT_NE(error.find(d.error), std::string::npos) << error;
}

// Each case breaks one rule and leaves the other lines alone. SeedTooLarge is one above the 64-bit
// maximum, StepsDoNotAddUp turns 758 into 1758 while the runs still hold 758, and NoVersion leaves
// the data line standing where the version line belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecording,
    testing::Values(Damage{"NewerFormat", "soarloop-run 1", "soarloop-run 2", "format 2"},
                    Damage{"NoVersion", "version 1.2.3\n", "", "should be \"version"},
                    Damage{"ShortDigest", "data 0123456789abcdef", "data 0123", "16 hexadecimal"},
                    Damage{"SeedWithSign", "seed 1", "seed -1", "seed"},
                    Damage{"SeedTooLarge", "seed 18446744073709551615", "seed 18446744073709551616", "seed"},
                    Damage{"OtherMode", "mode daily 2026-12-23", "mode sprint", "neither normal nor daily"},
                    Damage{"NoSuchDay", "mode daily 2026-12-23", "mode daily 2026-02-30", "YYYY-MM-DD"},
                    Damage{"UnknownBird", "bird pelican", "bird dragon", "no bird"},
                    Damage{"NegativeScore", "score 42", "score -42", "score"},
                    Damage{"StepsDoNotAddUp", "steps ", "steps 1", "holds"},
                    Damage{"UnknownInput", "input N37 R", "input N37 X", "N, L or R"},
                    Damage{"EmptyRun", "input N37 R", "input N0 R", "no count"},
                    Damage{"HugeRun", "input N37 R", "input N9999999999999 R", "no count"},
                    Damage{"DoubleSpace", "input N37 R", "input N37  R", "N, L or R"},
                    Damage{"StrayLine", "input N37 R", "stray\ninput N37 R", "should be \"input"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingText, OnlyTextThatStartsAsOneIsARecording) {
    EXPECT_TRUE(Recording::LooksLikeRecording(Sample("").Encode()));
    // The bare word without a format number and the word in capitals are both turned away, so the
    // check is exact about case and needs more than the name.
    for (const char* text : {"", "soarloop-run", "SOARLOOP-RUN 1\n", "{\"bestScore\": 3}", "\x89PNG\r\n"})
        EXPECT_FALSE(Recording::LooksLikeRecording(text)) << text;
}

// The digest names the data a run flies on: any change to a chunk, a template or the settings changes
// it; what no run reads (sprites, sounds) does not.
TEST(DataDigest, ChangesWithTheDataARunReadsAndNothingElse) {
    // Works on a copy of the real data, since the test appends to files and deletes a folder. The
    // parent folders are created first because copy_file does not make them.
    test::TempDir dir;
    const std::filesystem::path data = dir.path();
    for (const char* f : {"settings.json", "levels/chunks/chunks.xml", "levels/chunks/first.xml", "templates/tiles.json"}) {
        std::filesystem::create_directories((data / f).parent_path());
        std::filesystem::copy_file(std::filesystem::path(SOARLOOP_DATA_DIR) / f, data / f);
    }
    std::string error;
    const std::string first = Recording::DataDigest(data, error);
    ASSERT_EQ(first.size(), 16u) << error;
    EXPECT_EQ(Recording::DataDigest(data, error), first);

    std::filesystem::create_directories(data / "sprites");
    std::ofstream(data / "sprites" / "extra.txt") << "sprite x 1 1\n0\n";
    // This file lies in a folder whose templates do count, so the digest must choose among the
    // files there and not take in the whole folder.
    std::ofstream(data / "templates" / "README.md") << "notes\n";
    EXPECT_EQ(Recording::DataDigest(data, error), first);

    for (const char* f : {"levels/chunks/chunks.xml", "templates/tiles.json", "settings.json"}) {
        // A trailing space leaves the meaning of the JSON or XML as it was, so the digest has to
        // follow the file's text and not its parsed content. The temporary stream closes at the
        // end of the statement, which puts the space on disk before the digest reads it. The edits
        // pile up, and each result is compared with the untouched digest.
        std::ofstream(data / f, std::ios::app) << " ";
        const std::string changed = Recording::DataDigest(data, error);
        EXPECT_NE(changed, first) << f;
        EXPECT_EQ(changed.size(), 16u);
    }
    // With a needed folder gone the digest is empty, and the error has to name what could not be
    // found.
    std::filesystem::remove_all(data / "levels");
    EXPECT_EQ(Recording::DataDigest(data, error), "");
    EXPECT_NE(error.find("levels"), std::string::npos) << error;
}

struct DayCase {
    std::string text;
    bool valid;
};
class Days : public testing::TestWithParam<DayCase> {};

TEST_P(Days, AreCalendarDays) { EXPECT_EQ(DailyFlight::IsDate(GetParam().text), GetParam().valid) << GetParam().text; }

// 2000 is a leap year because 400 divides it, while 2100 is not. 1900-02-28 is a real day and is
// still refused, so being in the calendar is not enough. "+026-12-23" has the right length and
// would pass a number parser that accepts a sign.
INSTANTIATE_TEST_SUITE_P(Cases, Days,
                         testing::Values(DayCase{"2026-12-23", true}, DayCase{"2024-02-29", true},
                                         DayCase{"2000-02-29", true}, DayCase{"1900-02-28", false},
                                         DayCase{"2026-02-29", false}, DayCase{"2100-02-29", false},
                                         DayCase{"2026-04-31", false}, DayCase{"2026-13-01", false},
                                         DayCase{"2026-00-10", false}, DayCase{"2026-1-05", false},
                                         DayCase{"26-12-23", false}, DayCase{"2026/12/23", false},
                                         DayCase{"2026-12-23 ", false}, DayCase{"", false},
                                         DayCase{"+026-12-23", false}));

// Today takes seconds since 1970 and drops the part of a day: 86399 is still the first day and
// 86400 starts the second. 1709164800 is exactly 19782 days of 86400 seconds.
TEST(DailyFlightDays, TodayIsTheUtcDayAndDaysCountBackAcrossMonthsAndYears) {
    EXPECT_EQ(DailyFlight::Today(0), "1970-01-01");
    EXPECT_EQ(DailyFlight::Today(86399), "1970-01-01");
    EXPECT_EQ(DailyFlight::Today(86400), "1970-01-02");
    // 2024-02-29 00:00:00 UTC, one second before, and its last second.
    EXPECT_EQ(DailyFlight::Today(1709164800), "2024-02-29");
    EXPECT_EQ(DailyFlight::Today(1709164799), "2024-02-28");
    EXPECT_EQ(DailyFlight::Today(1709164800 + 86399), "2024-02-29");
    EXPECT_EQ(DailyFlight::DaysBefore("2024-03-01", 1), "2024-02-29");
    EXPECT_EQ(DailyFlight::DaysBefore("2026-03-01", 1), "2026-02-28");
    // Three days back from 3 January is 31 December, and three more give the 28th, so month and
    // year change together.
    EXPECT_EQ(DailyFlight::DaysBefore("2026-01-03", 6), "2025-12-28");
    EXPECT_EQ(DailyFlight::DaysBefore("2026-12-23", 0), "2026-12-23");
}

// Every day of several years has a seed of its own, and a day's seed never changes within a run.
TEST(DailyFlightDays, EveryDayHasASeedOfItsOwn) {
    std::set<std::uint64_t> seeds;
    std::string day = "2030-12-31";
    // Four years with one leap day, 1461 in all. Counting back from 2030-12-31 covers 2027 to
    // 2030, with 29 February 2028 among them, and leaves day at 2026-12-31, as checked at the end.
    const int days = 4 * 365 + 1;
    for (int i = 0; i < days; ++i, day = DailyFlight::DaysBefore(day, 1)) {
        ASSERT_TRUE(DailyFlight::IsDate(day)) << day;
        EXPECT_EQ(DailyFlight::Seed(day), DailyFlight::Seed(std::string(day)));
        seeds.insert(DailyFlight::Seed(day));
    }
    // The set drops duplicates, so a size equal to the number of days means that no two of them
    // share a seed.
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(days));
    EXPECT_EQ(day, "2026-12-31");
}

TEST(GhostPathFile, ReadsBackAndRefusesWhatIsCut) {
    GhostPath p;
    // The small fields repeat every 8, 5 and 7 poses, out of step with each other, so mixed-up
    // fields or poses would show in the comparison.
    for (int i = 0; i < 300; ++i)
        p.poses.push_back({0.1f * i, 2 - 0.01f * i, 3.f * i, static_cast<std::uint8_t>(i % 8),
                           static_cast<std::uint8_t>(i % 5), i % 7 == 0});
    const std::string bytes = p.Encode();
    std::string error;
    auto back = GhostPath::Decode(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->poses, p.poses);
    // The cuts drop only the last byte, keep just the 20 bytes in front of the first pose, and end
    // inside those bytes.
    for (std::size_t cut : {bytes.size() - 1, std::size_t(20), std::size_t(3)}) {
        EXPECT_FALSE(GhostPath::Decode(bytes.substr(0, cut), error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    // The four bytes are a little-endian float NaN. Their length is passed explicitly because the
    // literal starts with a zero byte and would otherwise be taken as an empty string.
    std::string nan = bytes;
    // The first pose's x: a NaN is no place to draw a bird.
    nan.replace(20, 4, std::string("\x00\x00\xc0\x7f", 4));
    EXPECT_FALSE(GhostPath::Decode(nan, error));
}

}  // namespace
}  // namespace soar
