#pragma once

// Headless input script: the input a headless run plays back, by frame.
//
// One event per line: FRAME VERB ARGS. FRAME is the frame number, counted from
// 1 like --frames and --screenshot (0 lands on the first frame too; at most
// 1000000000). Blank lines and everything after a # are
// ignored (a # inside quotes is text). Lines need not be in frame order; events
// of the same frame keep the order of their lines.
//
//   FRAME key down NAME        key pressed
//   FRAME key up NAME          key released
//   FRAME key tap NAME         pressed at FRAME, released at FRAME + 1
//   FRAME touch down ID X Y    finger ID (0 or more) touches at X Y
//   FRAME touch move ID X Y
//   FRAME touch up ID
//   FRAME mouse down X Y       left button
//   FRAME mouse move X Y
//   FRAME mouse up
//   FRAME text "some text"     typed text; \" and \\ stand for " and \ .
//   FRAME quit                 ends the run
//
// Key names, in any case: Left, Right, Up, Down, Space, Back, Backspace, Enter.
// X and Y are window pixels (fractions allowed), or both percentages of the
// window with a % suffix: "touch down 0 25% 50%". Verbs are in any case too.
//
// Example:
//   # hold right for a second, then tap space
//   10 key down Right
//   70 key up Right
//   80 key tap Space
//   90 touch down 0 75% 50%
//   120 touch up 0
//   200 quit

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soar {

struct InputEvent {
    enum class Kind { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, MouseDown, MouseMove, MouseUp, Text, Quit };

    int frame = 0;
    Kind kind = Kind::Quit;
    /// Canonical name: "Left", "Right", "Up", "Down", "Space", "Back", "Backspace" or "Enter".
    std::string key;
    int touchId = 0;
    /// Window pixels, or percent of the window (0 to 100) when `percent` is set.
    float x = 0, y = 0;
    bool percent = false;
    std::string text;
};

struct InputScript {
    /// Sorted by frame; events of one frame in the order of their lines.
    std::vector<InputEvent> events;

    /// On a bad line returns nothing and sets `error` to "NAME:LINE: what is wrong".
    static std::optional<InputScript> Parse(std::string_view text, std::string& error,
                                            std::string_view sourceName = "input");
    /// Only a regular file of at most `maxFileBytes` is read.
    static std::optional<InputScript> LoadFile(const std::filesystem::path& file, std::string& error);
    static constexpr std::size_t maxFileBytes = 16 * 1024 * 1024;

    /// Some event ends the run.
    bool quits() const;
};

}  // namespace soar
