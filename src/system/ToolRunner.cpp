#include "ToolRunner.h"

#include "ProcessEnding.h"

#include <QProcess>

#include <stdexcept>

namespace quolva {

QCoro::Task<ToolResult> runTool(QString program, QStringList arguments, std::chrono::milliseconds limit) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    // Whether the program could be executed is known as soon as fork and exec
    // have run; waiting for it here takes milliseconds, not a timeout.
    if (!process.waitForStarted(5000)) {
        throw std::runtime_error(
            QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()).toStdString());
    }
    ToolResult result;
    const bool ended = co_await waitForExit(&process, limit);
    if (!ended) {
        process.kill();
        co_await waitForExit(&process, std::chrono::seconds(2));
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}

} // namespace quolva
