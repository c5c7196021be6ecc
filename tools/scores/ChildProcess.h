#pragma once
// Runs one program with an argument vector (never a shell), feeds it a text on standard input and
// collects what it prints, under a CPU-time cap and a wall-clock cap.
#include <atomic>
#include <string>
#include <vector>

namespace soar::scores {

struct ChildLimits {
    /// CPU seconds the program may use (setrlimit in the child, so the kernel enforces it); rounded up.
    double cpuSeconds = 10;
    /// Real seconds before it is killed, for a program that waits instead of working.
    double wallSeconds = 30;
    /// What is kept of each output stream: its last bytes.
    std::size_t keepBytes = 64 * 1024;
};

struct ChildResult {
    enum class End {
        Exited,
        /// Killed by the kernel at its CPU cap.
        CpuCap,
        /// Killed here at the wall-clock cap.
        WallCap,
        /// Killed by another signal.
        Signalled,
        /// Stopped here because the caller cancelled.
        Cancelled,
        /// It could not be started; `error` says why.
        NotStarted,
    };
    End end = End::NotStarted;
    /// The exit status when it exited; 127 when the program could not be executed.
    int exitCode = -1;
    std::string out, err;
    double cpuSeconds = 0;
    std::string error;
};

/// `argv[0]` is the program's path. `cancel`, when given, is checked several times a second.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input, const ChildLimits& limits,
                     const std::atomic<bool>* cancel = nullptr);

}  // namespace soar::scores
