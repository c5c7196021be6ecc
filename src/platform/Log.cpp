/*
 * Writes each log line to standard error, unless silenced, and to every live capture, which joins
 * the shared list in its constructor and leaves it in its destructor, all under one mutex so that
 * lines logged from several threads stay whole.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace soar {

namespace {

struct LogState {
    std::mutex mutex;
    // Borrowed pointers: Write appends through them, so a capture must take itself off before it
    // dies.
    std::vector<Log::Capture*> captures;
    bool quiet = false;
};

// Never destroyed: a worker thread may still log while statics are torn down at exit.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

}  // namespace

void Log::Write(std::string_view line) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.quiet) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    for (Capture* capture : state.captures) capture->lines.emplace_back(line);
}

void Log::SetQuiet(bool quiet) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.quiet = quiet;
}

Log::Capture::Capture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.captures.push_back(this);
}

Log::Capture::~Capture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.captures, this);
}

}  // namespace soar
