#pragma once

// Runs a desktop tool as a child process with an argument list (never through a shell) and a
// time limit.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

namespace quolva {

struct ToolResult {
    int exitCode = -1; // -1 when the tool crashed or was ended after its time limit
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program with its arguments and waits for it to end, at most `limit` (negative: no
// limit); a tool still running then is killed. Its standard input is empty. Throws
// std::runtime_error when the program cannot be started.
QCoro::Task<ToolResult> runTool(QString program, QStringList arguments,
                                std::chrono::milliseconds limit = std::chrono::seconds(15));

} // namespace quolva
