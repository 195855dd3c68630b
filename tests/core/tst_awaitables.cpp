// The shared waits: a signal wait that survives its sender, a timer wake-up, a pause of at least
// its time, and a task awaited with a time limit.

#include "SignalWait.h"
#include "TimedWaits.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace quolva;
using namespace std::chrono_literals;

namespace {

class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ping();
    void numbered(int number);
};

// What one wait saw: whether it was signalled, and whether it resumed inside the emission.
struct Seen {
    bool signalled = false;
    bool resumedInsideEmission = false;
};

bool g_emitting = false;

QCoro::Task<Seen> waitForPing(Emitter* emitter, std::chrono::milliseconds limit) {
    SignalWait ping(emitter, &Emitter::ping, limit);
    const bool signalled = co_await ping;
    co_return Seen{signalled, g_emitting};
}

void emitPing(Emitter* emitter) {
    g_emitting = true;
    Q_EMIT emitter->ping();
    g_emitting = false;
}

template <typename T> T run(QCoro::Task<T>&& task) {
    return test::waitForTask(std::move(task), 10000);
}

QCoro::Task<> sleepThenMark(std::chrono::milliseconds duration, std::shared_ptr<bool> ended) {
    SignalWait pause(duration);
    co_await pause;
    *ended = true;
}

QCoro::Task<> throwAfter(std::chrono::milliseconds duration) {
    SignalWait pause(duration);
    co_await pause;
    throw std::runtime_error("failed on the way");
}

} // namespace

class AwaitablesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalResumesOutsideTheEmission() {
        Emitter emitter;
        auto wait = waitForPing(&emitter, SignalWait::noLimit);
        QTimer::singleShot(20, &emitter, [&emitter] { emitPing(&emitter); });
        const Seen seen = run(std::move(wait));
        QVERIFY(seen.signalled);
        QVERIFY(!seen.resumedInsideEmission);
    }

    void senderDestroyedMidWaitResumesUnsignalled() {
        auto* emitter = new Emitter;
        auto wait = waitForPing(emitter, SignalWait::noLimit);
        QTimer::singleShot(20, [emitter] { delete emitter; });
        QElapsedTimer t;
        t.start();
        const Seen seen = run(std::move(wait));
        QVERIFY(!seen.signalled);
        QVERIFY(t.elapsed() < 2000);
    }

    // A wait over before it is awaited still resumes from a fresh event, not inside the call.
    void missingSenderEndsAtOnceButResumesLater() {
        SignalWait wait(static_cast<Emitter*>(nullptr), &Emitter::ping);
        QVERIFY(wait.done());
        QVERIFY(!wait.signalled());
        auto awaitMissing = []() -> QCoro::Task<bool> {
            SignalWait missing(static_cast<Emitter*>(nullptr), &Emitter::ping);
            const bool signalled = co_await missing;
            co_return signalled;
        }();
        QVERIFY(!awaitMissing.isReady());
        QVERIFY(!run(std::move(awaitMissing)));
    }

    void limitEndsTheWaitUnsignalled() {
        Emitter emitter;
        QElapsedTimer t;
        t.start();
        const Seen seen = run(waitForPing(&emitter, 100ms));
        QVERIFY(!seen.signalled);
        QVERIFY(t.elapsed() >= 90 && t.elapsed() < 2000);
        emitPing(&emitter); // too late: nothing left to resume
    }

    void onlyAcceptedArgumentsCount() {
        Emitter emitter;
        auto wait = [](Emitter* sender) -> QCoro::Task<bool> {
            SignalWait seven;
            seven.watch(sender, &Emitter::numbered, [](int number) { return number == 7; });
            const bool signalled = co_await seven;
            co_return signalled;
        }(&emitter);
        Q_EMIT emitter.numbered(3);
        QTest::qWait(20);
        QVERIFY(!wait.isReady());
        Q_EMIT emitter.numbered(7);
        QVERIFY(run(std::move(wait)));
    }

    // A timer wake-up: the limit, or a wake from elsewhere, whichever comes first; a wake that
    // comes after the wait has gone does nothing.
    void wakeUpEndsTheWaitSooner() {
        std::function<void()> lateWake;
        auto wait = [](std::function<void()>* keep) -> QCoro::Task<bool> {
            SignalWait wake(10s);
            *keep = wake.waker();
            QTimer::singleShot(20, *keep);
            const bool woken = co_await wake;
            co_return woken;
        }(&lateWake);
        QElapsedTimer t;
        t.start();
        QVERIFY(run(std::move(wait)));
        QVERIFY(t.elapsed() < 2000);
        lateWake();
    }

    // Coarse timers fire up to 5 % early (often, on this platform); the pause must not. Measured
    // inside the coroutine, right where it resumes.
    void pauseLastsAtLeastItsTime() {
        auto shortest = [](QList<int> durations) -> QCoro::Task<qint64> {
            qint64 shortestMargin = std::numeric_limits<qint64>::max();
            for (const int ms : durations) {
                QElapsedTimer t;
                t.start();
                co_await pauseAtLeast(std::chrono::milliseconds(ms));
                shortestMargin = std::min(shortestMargin, t.nsecsElapsed() - qint64(ms) * 1000000);
            }
            co_return shortestMargin;
        };
        QList<int> durations{0, 1};
        for (int round = 0; round < 4; ++round)
            durations << 20 << 33 << 47 << 61 << 75 << 110;
        const qint64 margin = test::waitForTask(shortest(durations), 10000);
        QVERIFY2(margin >= 0, qPrintable(QStringLiteral("ended %1 ns early").arg(-margin)));
    }

    void awaitWithinTellsWhetherTheTaskEndedInTime() {
        auto endedSoon = std::make_shared<bool>(false);
        QVERIFY(run(awaitWithin(sleepThenMark(20ms, endedSoon), 5s)));
        QVERIFY(*endedSoon);

        // Past the limit the task goes on by itself and still ends.
        auto endedLate = std::make_shared<bool>(false);
        QElapsedTimer t;
        t.start();
        QVERIFY(!run(awaitWithin(sleepThenMark(400ms, endedLate), 50ms)));
        QVERIFY(t.elapsed() < 350);
        QVERIFY(!*endedLate);
        QTRY_VERIFY(*endedLate);

        // A task that throws has ended too.
        t.restart();
        QVERIFY(run(awaitWithin(throwAfter(20ms), 5s)));
        QVERIFY(t.elapsed() < 2000);
    }
};

QTEST_GUILESS_MAIN(AwaitablesTest)
#include "tst_awaitables.moc"
