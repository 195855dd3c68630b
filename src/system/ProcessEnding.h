#pragma once

// Waiting for a child process to end, and ending one that is driven through its standard input:
// a closed input asks it to leave, SIGTERM follows when it does not. (A program running as root
// cannot be signalled by this process; its closed input still reaches it.)

#include <QCoroTask>
#include <QPointer>
#include <QProcess>
#include <chrono>

namespace quolva {

// Its exit code once it has ended normally; -1 while it runs, after a crash or with no process.
int exitCodeOf(const QProcess* process);

// Waits for the process to end, at most `limit` (negative: no limit); true when it has ended
// (or is gone).
QCoro::Task<bool> waitForExit(QPointer<QProcess> process, std::chrono::milliseconds limit);

// Closes its standard input and waits at most `wait` for it to end; then sends SIGTERM, and a
// kill after `termWait` more. Completes once it has ended or been signalled.
QCoro::Task<> stopByClosingInput(QPointer<QProcess> process, std::chrono::milliseconds wait,
                                 std::chrono::milliseconds termWait);
// The same, blocking, for a destructor: 2 s after the close, 1 s after SIGTERM.
void stopByClosingInputNow(QProcess* process);

} // namespace quolva
