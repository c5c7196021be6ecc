/*
 * Checks that InputScript turns text lines of the form "frame verb arguments" into a list of
 * InputEvents, and that bad input is refused with an exact message. Small builders make the
 * expected events and ExpectSame compares them field by field. Two tables feed single good and bad
 * scripts to Parse, while further tests cover sorting by frame, the quit query and LoadFile. The
 * LoadFile tests create their files in temporary folders and include things that are not regular
 * files and sizes on both sides of the cap.
 */
#include "platform/InputScript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "TestSupport.h"

namespace soar {
namespace {

using Kind = InputEvent::Kind;

// This builder and the two below set only the fields their kind uses. The rest keep InputEvent's
// defaults, and ExpectSame compares those too, so a parser that fills in a stray field is caught.
InputEvent Key(int frame, Kind kind, const char* key) {
    InputEvent event;
    event.frame = frame;
    event.kind = kind;
    event.key = key;
    return event;
}

// Mouse events leave touchId at 0. With percent set, x and y are the numbers as written, so 25% is
// 25 and not 0.25.
InputEvent Pointer(int frame, Kind kind, float x, float y, bool percent, int touchId = 0) {
    InputEvent event;
    event.frame = frame;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.percent = percent;
    event.touchId = touchId;
    return event;
}

InputEvent Plain(int frame, Kind kind, int touchId = 0, const char* text = "") {
    InputEvent event;
    event.frame = frame;
    event.kind = kind;
    event.touchId = touchId;
    event.text = text;
    return event;
}

// A failed ASSERT leaves only this helper, not the test that called it. It keeps the loop from
// indexing past the shorter list, and both callers call it as their last step.
void ExpectSame(const std::vector<InputEvent>& actual, const std::vector<InputEvent>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Adds the event's index to any failure message from this round of the loop.
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(actual[i].frame, expected[i].frame);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].key, expected[i].key);
        EXPECT_EQ(actual[i].touchId, expected[i].touchId);
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y);
        EXPECT_EQ(actual[i].percent, expected[i].percent);
        EXPECT_EQ(actual[i].text, expected[i].text);
    }
}

// A script and the events it must give, in order. An empty list means that the script is valid but
// does nothing.
struct GoodLine {
    const char* line;
    std::vector<InputEvent> events;
};

class GoodInputLine : public testing::TestWithParam<GoodLine> {};

TEST_P(GoodInputLine, GivesItsEvents) {
    std::string error;
    const auto script = InputScript::Parse(GetParam().line, error);
    ASSERT_TRUE(script) << error;
    // Success must leave the error text empty, not just return a script.
    EXPECT_TRUE(error.empty());
    ExpectSame(script->events, GetParam().events);
}

// Verbs and key names match in any case and come out in one spelling. A tap becomes two events, so
// "7 key tap SPACE" gives a down at frame 7 and an up at frame 8. Tabs and a trailing carriage
// return count as blanks, and a # starts a comment except inside quotes, where "Ann # 1" stays
// whole.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodInputLine,
    testing::Values(GoodLine{"10 key down Left", {Key(10, Kind::KeyDown, "Left")}},
                    GoodLine{"0 KEY UP right", {Key(0, Kind::KeyUp, "Right")}},
                    GoodLine{"7 key tap SPACE", {Key(7, Kind::KeyDown, "Space"), Key(8, Kind::KeyUp, "Space")}},
                    GoodLine{"3 key down backspace", {Key(3, Kind::KeyDown, "Backspace")}},
                    GoodLine{"3 key down Back  # escape", {Key(3, Kind::KeyDown, "Back")}},
                    GoodLine{"4 key up enter\r", {Key(4, Kind::KeyUp, "Enter")}},
                    GoodLine{"12 touch down 1 25% 50%", {Pointer(12, Kind::TouchDown, 25, 50, true, 1)}},
                    GoodLine{"13 touch move 1 120.5 -8", {Pointer(13, Kind::TouchMove, 120.5f, -8, false, 1)}},
                    GoodLine{"14 touch up 1", {Plain(14, Kind::TouchUp, 1)}},
                    GoodLine{"\t20\tmouse down 300 200", {Pointer(20, Kind::MouseDown, 300, 200, false)}},
                    GoodLine{"21 mouse move 0% 100%", {Pointer(21, Kind::MouseMove, 0, 100, true)}},
                    GoodLine{"22 mouse up", {Plain(22, Kind::MouseUp)}},
                    GoodLine{"30 text \"Ann # 1\"", {Plain(30, Kind::Text, 0, "Ann # 1")}},
                    GoodLine{R"(31 text "say \"hi\" \\o/")", {Plain(31, Kind::Text, 0, R"(say "hi" \o/)")}},
                    GoodLine{"99 quit", {Plain(99, Kind::Quit)}}, GoodLine{"# only a comment", {}},
                    GoodLine{"   ", {}}));

// A script that must fail, with its full message. The texts are compared in full, so rewording a
// parser message means changing it here as well.
struct BadLine {
    const char* script;
    const char* error;
};

class BadInputLine : public testing::TestWithParam<BadLine> {};

TEST_P(BadInputLine, NamesTheLineAndTheProblem) {
    std::string error;
    // The third argument is the name that the messages start with, in place of a file's path.
    EXPECT_FALSE(InputScript::Parse(GetParam().script, error, "input.txt"));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadInputLine,
    testing::Values(
        BadLine{"1 key down Left\n\n3 key down Lfet",
                "input.txt:3: unknown key 'Lfet' (Left, Right, Up, Down, Space, Back, Backspace, Enter)"},
        BadLine{"x key down Left", "input.txt:1: frame 'x' is not a whole number from 0 to 1000000000"},
        BadLine{"-1 quit", "input.txt:1: frame '-1' is not a whole number from 0 to 1000000000"},
        BadLine{"2000000000 quit", "input.txt:1: frame '2000000000' is not a whole number from 0 to 1000000000"},
        BadLine{"5", "input.txt:1: missing a verb after the frame"},
        BadLine{"5 jump", "input.txt:1: unknown verb 'jump' (key, touch, mouse, text, quit)"},
        BadLine{"5 key hold Left", "input.txt:1: 'key' needs down, up or tap, not 'hold'"},
        BadLine{"5 key down", "input.txt:1: 'key down' needs a key name"},
        BadLine{"5 key down Left Right", "input.txt:1: unexpected 'Right' after 'key down'"},
        BadLine{"5 touch down 0 10", "input.txt:1: 'touch down' needs ID X Y"},
        BadLine{"5 touch down a 10 10", "input.txt:1: touch id 'a' is not a whole number of 0 or more"},
        BadLine{"5 touch move 0 10 1o", "input.txt:1: bad coordinate '1o' (pixels like 120 or percent like 25%)"},
        BadLine{"5 touch down 0 50% 10", "input.txt:1: X and Y must both be pixels or both percentages"},
        BadLine{"5 touch press 0", "input.txt:1: 'touch' needs down, move or up, not 'press'"},
        BadLine{"5 mouse up 1 2", "input.txt:1: unexpected '1' after 'mouse up'"},
        BadLine{"5 mouse down %", "input.txt:1: 'mouse down' needs X Y"},
        BadLine{"5 mouse down % 5", "input.txt:1: bad coordinate '%' (pixels like 120 or percent like 25%)"},
        BadLine{"5 text abc", "input.txt:1: 'text' needs one quoted string, as in: text \"abc\""},
        BadLine{"1 quit\n5 text \"abc", "input.txt:2: unterminated quoted text"},
        BadLine{"5 quit now", "input.txt:1: unexpected 'now' after 'quit'"}));

// The lines are out of order on purpose. The tap in the third line yields a down at frame 10 and
// an up at frame 11.
TEST(InputScript, SortsByFrameKeepingTheOrderOfEachFrame) {
    std::string error;
    const auto script = InputScript::Parse(
        "# steering test\n"
        "40 quit\n"
        "10 key tap Space\n"
        "11 key down Left\n"
        "\n"
        "5 touch down 0 10% 90%\n"
        "11 text \"a\"\n"
        "10 touch up 0\n",
        error);
    ASSERT_TRUE(script) << error;
    // Events of one frame keep the order of their lines. At frame 10 the Space press comes before
    // the touch up from the last line; at frame 11 the tap's release comes before the Left press,
    // because the tap's line stands first.
    ExpectSame(script->events, {Pointer(5, Kind::TouchDown, 10, 90, true), Key(10, Kind::KeyDown, "Space"),
                                Plain(10, Kind::TouchUp), Key(11, Kind::KeyUp, "Space"), Key(11, Kind::KeyDown, "Left"),
                                Plain(11, Kind::Text, 0, "a"), Plain(40, Kind::Quit)});
}

TEST(InputScript, LoadFileNamesTheFileInErrors) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path good = folder / "soarloop-input-good.txt";
    const std::filesystem::path bad = folder / "soarloop-input-bad.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadFile opens it.
    std::ofstream(good) << "1 key down Up\n2 quit\n";
    std::ofstream(bad) << "1 key down Up\n2 qiut\n";

    std::string error;
    const auto script = InputScript::LoadFile(good, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events.size(), 2u);

    EXPECT_FALSE(InputScript::LoadFile(bad, error));
    // The file's path takes the place of the name passed to Parse, and the line number follows it.
    EXPECT_EQ(error, bad.string() + ":2: unknown verb 'qiut' (key, touch, mouse, text, quit)");

    EXPECT_FALSE(InputScript::LoadFile(folder / "soarloop-input-absent.txt", error));
    // Only the start is compared, which leaves open what may follow "cannot open". The match at
    // position 0 also shows that the new message replaced the previous one instead of being added
    // to it.
    EXPECT_EQ(error.rfind((folder / "soarloop-input-absent.txt").string() + ": cannot open", 0), 0u) << error;

    std::filesystem::remove(good);
    std::filesystem::remove(bad);
}

// What would read forever, block or abort is refused with one message naming the file.
struct Unreadable {
    // The maker is a function because the temporary folder exists only once the test runs, after
    // the table has been built. It returns the path to load, which need not lie inside that
    // folder.
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
    const char* problem;
};

class UnreadableScripts : public testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableScripts, AreRefusedWithTheirName) {
    test::TempDir dir;
    const std::filesystem::path file = GetParam().make(dir.path());
    std::string error;
    EXPECT_FALSE(InputScript::LoadFile(file, error));
    // These messages carry no line number, since the file is refused as a whole.
    EXPECT_EQ(error, file.string() + ": " + GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableScripts,
    testing::Values(Unreadable{"Folder", [](const auto& dir) { return dir; }, "not a regular file"},
                    Unreadable{"EndlessDevice", [](const auto&) { return std::filesystem::path("/dev/zero"); },
                               "not a regular file"},
                    Unreadable{"PipeWithNoWriter",
                               [](const auto& dir) {
                                   const auto fifo = dir / "pipe";
                                   // Opening a pipe for reading normally blocks until a writer
                                   // appears, so a loader that opened it without checking first
                                   // would hang here. EXPECT is used because ASSERT does not
                                   // compile in a function that returns a value.
                                   EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                                   return fifo;
                               },
                               "not a regular file"},
                    Unreadable{"OneBytePastTheCap",
                               [](const auto& dir) {
                                   const auto big = dir / "big.txt";
                                   std::ofstream(big) << "1 quit\n";
                                   // Extends the short file to one byte over the cap. It still
                                   // starts with a valid line, so its size is the only reason to
                                   // refuse it.
                                   std::filesystem::resize_file(big, InputScript::maxFileBytes + 1);
                                   return big;
                               },
                               "larger than 16 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputScript, AScriptAtTheCapLoads) {
    test::TempDir dir;
    const auto file = dir.path() / "full.txt";
    std::string text = "1 quit\n";
    // The padding turns the second line into one long comment, so the file is exactly as large as
    // the cap and still valid. Together with the case one byte larger, this pins the limit as
    // inclusive.
    text.resize(InputScript::maxFileBytes, '#');
    std::ofstream(file) << text;
    std::string error;
    const auto script = InputScript::LoadFile(file, error);
    ASSERT_TRUE(script) << error;
    // Shows that the content was parsed, not merely accepted for its size.
    EXPECT_TRUE(script->quits());
}

TEST(InputScript, QuitsOnlyWithAQuitLine) {
    std::string error;
    // A late last event does not count as quitting. The results are dereferenced unchecked, so
    // both scripts must stay valid.
    EXPECT_FALSE(InputScript::Parse("5 key down Right\n900 key up Right\n", error)->quits());
    EXPECT_TRUE(InputScript::Parse("5 key down Right\n900 QUIT\n", error)->quits());
}

}  // namespace
}  // namespace soar
