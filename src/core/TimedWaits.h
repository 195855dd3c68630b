#pragma once

// Waits bounded by time, built on SignalWait.

#include <QCoroTask>
#include <chrono>

namespace quolva {

// A pause of at least `duration`, even where a coarse timer fires a little early.
QCoro::Task<> pauseAtLeast(std::chrono::milliseconds duration);

// Awaits `task` for at most `limit`; true when it ended in time (a task that throws has ended
// too). A task still running then goes on by itself.
QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit);

} // namespace quolva
