#include "ProcessEnding.h"

#include "SignalWait.h"

#include <QTimer>

namespace quolva {

int exitCodeOf(const QProcess* process) {
    if (!process || process->state() != QProcess::NotRunning || process->exitStatus() != QProcess::NormalExit)
        return -1;
    return process->exitCode();
}

QCoro::Task<bool> waitForExit(QPointer<QProcess> process, std::chrono::milliseconds limit) {
    if (!process || process->state() == QProcess::NotRunning)
        co_return true;
    SignalWait finished(process.data(), &QProcess::finished, limit);
    co_await finished;
    co_return !process || process->state() == QProcess::NotRunning;
}

QCoro::Task<> stopByClosingInput(QPointer<QProcess> process, std::chrono::milliseconds wait,
                                 std::chrono::milliseconds termWait) {
    if (!process)
        co_return;
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning)
        co_await waitForExit(process, wait);
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        // Signalled is enough for the caller; make sure the process object does not outlive it.
        QTimer::singleShot(termWait, process, [process] {
            if (process && process->state() != QProcess::NotRunning)
                process->kill();
        });
    }
}

void stopByClosingInputNow(QProcess* process) {
    process->closeWriteChannel();
    if (!process->waitForFinished(2000)) {
        process->terminate();
        process->waitForFinished(1000);
    }
}

} // namespace quolva
