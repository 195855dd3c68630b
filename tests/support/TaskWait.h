#pragma once

// Waiting for a task from plain test code, where QTRY_* cannot be used: the event
// loop runs until the task is over, and a task that never ends stops the test.

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <optional>
#include <utility>

// Runs the event loop until expr holds; aborts the test when it still fails after timeoutMs.
#define QUOLVA_WAIT_FOR(expr, timeoutMs)                                                                     \
    do {                                                                                                     \
        QElapsedTimer t_;                                                                                    \
        t_.start();                                                                                          \
        while (!(expr) && t_.elapsed() < (timeoutMs))                                                        \
            QTest::qWait(10);                                                                                \
        if (!(expr))                                                                                         \
            qFatal("timed out waiting for %s", #expr);                                                       \
    } while (0)

namespace quolva::test {

template <typename T> T waitForTask(QCoro::Task<T>&& task, int timeoutMs) {
    std::optional<T> result;
    task.then([&](T value) { result = std::move(value); });
    QUOLVA_WAIT_FOR(result.has_value(), timeoutMs);
    return *result;
}

inline void waitForTask(QCoro::Task<void>&& task, int timeoutMs) {
    bool done = false;
    task.then([&] { done = true; });
    QUOLVA_WAIT_FOR(done, timeoutMs);
}

} // namespace quolva::test
