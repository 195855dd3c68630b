#pragma once

// Awaits the first of some Qt signals, at most a time limit, and survives its senders: a sender
// destroyed mid-wait ends the wait unsignalled instead of leaving it hanging. Kept as a named
// local of the awaiting coroutine:
//
//     SignalWait finished(process, &QProcess::finished, std::chrono::seconds(5));
//     co_await finished;
//     if (finished.signalled()) ...
//
// With no signal at all it is a timer wake-up: the limit ends it, or wake() ends it sooner. The
// coroutine always resumes from a fresh event, never inside the emission (so it may drop the
// sender at once) and never inside its own call when the wait was over before it was awaited.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <functional>

namespace quolva {

class SignalWait {
public:
    static constexpr std::chrono::milliseconds noLimit{-1};

    // Negative: no limit.
    explicit SignalWait(std::chrono::milliseconds limit = noLimit);
    template <typename Sender, typename Signal>
    SignalWait(Sender* sender, Signal signal, std::chrono::milliseconds limit = noLimit) : SignalWait(limit) {
        watch(sender, signal);
    }
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;

    // The first emission ends the wait signalled; the sender's destruction (or no sender) ends it
    // unsignalled.
    template <typename Sender, typename Signal> void watch(Sender* sender, Signal signal) {
        if (!watchSender(sender))
            return;
        QObject::connect(sender, signal, &m_guard, [this] { fire(true); });
    }
    // The same, counting only the emissions whose arguments `accept` takes.
    template <typename Sender, typename Owner, typename... Args, typename Accept>
    void watch(Sender* sender, void (Owner::*signal)(Args...), Accept accept) {
        if (!watchSender(sender))
            return;
        QObject::connect(sender, signal, &m_guard, [this, accept](Args... args) {
            if (accept(args...))
                fire(true);
        });
    }

    // Ends the wait signalled.
    void wake() { fire(true); }
    // wake() for code that may run after the wait has gone (a task's continuation); then it does
    // nothing.
    std::function<void()> waker();

    bool done() const { return m_done; }
    bool signalled() const { return m_signalled; }

    struct Awaiter {
        SignalWait* wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait->suspend(handle); }
        bool await_resume() const noexcept { return wait->m_signalled; }
    };
    // co_await gives signalled().
    Awaiter operator co_await() noexcept { return Awaiter{this}; }

private:
    bool watchSender(QObject* sender);
    void fire(bool signalled);
    void suspend(std::coroutine_handle<> handle);
    void resumeLater();

    // The context of every connection: none outlives the wait.
    QObject m_guard;
    QTimer m_timer;
    std::coroutine_handle<> m_handle;
    bool m_done = false;
    bool m_signalled = false;
};

} // namespace quolva
