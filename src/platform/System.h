#pragma once
// The desktop's clipboard and address opener.
#include <string>

namespace soar {

class System {
public:
    /// False with a log line when the system refuses the text.
    static bool SetClipboardText(const std::string& text);
    /// Empty when the clipboard holds no text.
    static std::string GetClipboardText();
    /// Opens an http or https address in the system's browser; a headless run only logs it.
    /// Any other scheme is refused with a log line, so a setting cannot start a program.
    static bool OpenURL(const std::string& url);
};

}  // namespace soar
