#pragma once
// Routines: coroutines that the scene resumes once a frame, on the main thread.
//   Routine LoadLevel() {
//       auto op = runtime.LoadSceneAsync("Level");
//       auto loaded = [op] { return op->isDone; };
//       co_await WaitUntil(loaded);
//   }
// Name a capturing lambda before the co_await, as above: GCC 12 destroys a lambda temporary that
// sits inside a co_await operand twice, which frees what it captured twice.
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
    /// Moves a pending wait for seconds along with a clock that starts over.
    void ShiftClock(double seconds) {
        if (!done()) handle_.promise().wakeTime += seconds;
    }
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
/// The predicate is copied to the heap and the destructor may safely run twice.
class WaitUntil {
public:
    template <class F>
    explicit WaitUntil(const F& f) : predicate_(new std::function<bool()>(f)) {}
    WaitUntil(WaitUntil&& o) noexcept : predicate_(std::exchange(o.predicate_, nullptr)) {}
    WaitUntil(const WaitUntil&) = delete;
    WaitUntil& operator=(const WaitUntil&) = delete;
    ~WaitUntil() {
        delete predicate_;
        predicate_ = nullptr;
    }
    bool await_ready() const { return !predicate_ || (*predicate_)(); }
    void await_suspend(Routine::Handle h) {
        h.promise().until = std::move(*predicate_);
        delete predicate_;
        predicate_ = nullptr;
    }
    void await_resume() const noexcept {}

private:
    std::function<bool()>* predicate_;
};

/// Suspends until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle) const noexcept {}
    void await_resume() const noexcept {}
};

}  // namespace soar
