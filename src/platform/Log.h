#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace soar {

/// Plain lines to standard error; safe to call from any thread.
class Log {
public:
    static void Write(std::string_view line);
    /// Silences standard error; captures still receive every line.
    static void SetQuiet(bool quiet);

    /// Collects every line written while it lives (tests read what was logged).
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        /// Read it once the threads that may log have finished.
        const std::vector<std::string>& Lines() const { return lines; }

    private:
        friend class Log;
        std::vector<std::string> lines;
    };
};

}  // namespace soar
