/*
 * Both coroutines wait on a local SignalWait, one rechecking a steady clock, the other woken by a
 * task's end.
 */
#include "TimedWaits.h"

#include "SignalWait.h"

#include <exception>
#include <functional>

namespace quolva {

QCoro::Task<> pauseAtLeast(std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    for (;;) {
        // Rounded up, so that a remaining 0.4 ms waits another 1 ms instead of counting as over.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            co_return;
        SignalWait pause(left);
        co_await pause;
    }
}

QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit) {
    SignalWait ended(limit);
    const std::function<void()> wake = ended.waker();
    const auto wakeOnError = [wake](const std::exception&) { wake(); };
    // A late end finds the waker inert.
    task.then(wake, wakeOnError);
    const bool inTime = co_await ended;
    co_return inTime;
}

} // namespace quolva
