#pragma once
// Routines: coroutines that the scene resumes once a frame, on the main thread.
//   Routine LoadLevel() { auto op = runtime.LoadSceneAsync("Level"); co_await WaitUntil{[op] { return op->isDone; }}; }
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace soar {

class Routine {
public:
    struct promise_type {
        /// Scene time before which the routine stays suspended.
        double wakeTime = 0;
        std::function<bool()> until;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    /// Resumes when its wait is over; returns whether it is still running.
    bool Step(double now) {
        if (done()) return false;
        auto& p = handle_.promise();
        if (now < p.wakeTime) return true;
        if (p.until && !p.until()) return true;
        p.until = nullptr;
        handle_.resume();
        return !done();
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

/// Suspends for a number of seconds of scene time.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return seconds <= 0; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Suspends until the predicate holds (checked once a frame).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) { h.promise().until = std::move(predicate); }
    void await_resume() const noexcept {}
};

/// Suspends until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle) const noexcept {}
    void await_resume() const noexcept {}
};

}  // namespace soar
