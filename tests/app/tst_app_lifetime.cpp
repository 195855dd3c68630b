// What ends a run or keeps a second one from starting: the lock that allows one running
// app per preference store (a later start asks the running one for its window), and the
// termination signals that end the app through its quit path.

#include "InstanceLock.h"
#include "TerminationSignals.h"
#include "support/ReadOnlyFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace quolva;

namespace {
using Outcome = InstanceLock::Outcome;

// A run that took the lock and was then killed: nothing of it was cleaned up.
bool lockInAKilledRun(const QString& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceLock lock(folder);
        ::_exit(lock.acquire() == Outcome::held ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
} // namespace

class AppLifetimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laterStartAsksTheRunningAppForItsWindow_data() {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::newRow("socket in the runtime folder") << true;
        QTest::newRow("socket beside the store") << false;
    }
    void laterStartAsksTheRunningAppForItsWindow() {
        QFETCH(bool, runtimeFolder);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("config/quolva"));
        const QString runtime = home.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        if (runtimeFolder)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(InstanceLock::wakeSocketPath(folder).startsWith(runtimeFolder ? runtime : folder));

        auto first = std::make_unique<InstanceLock>(folder);
        QCOMPARE(first->acquire(), Outcome::held);
        first->listenForLaterStarts();
        QSignalSpy shown(first.get(), &InstanceLock::showRequested);
        for (int start = 1; start <= 2; ++start) {
            InstanceLock later(folder);
            QCOMPARE(later.acquire(), Outcome::heldElsewhere);
            QTRY_COMPARE(shown.count(), start);
        }
        // An hour-old lock of a running app still holds.
        const QString lockFile = QDir(folder).filePath(QStringLiteral("instance.lock"));
        QFile file(lockFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(InstanceLock(folder).acquire(), Outcome::heldElsewhere);

        first.reset();
        InstanceLock next(folder);
        QCOMPARE(next.acquire(), Outcome::held);
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void lockOfAKilledRunIsTakenOver() {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("quolva"));
        QVERIFY(lockInAKilledRun(folder));
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("instance.lock"))));

        InstanceLock next(folder);
        QCOMPARE(next.acquire(), Outcome::held);
        next.listenForLaterStarts();
        // Its socket, left behind too, is this run's now.
        QSignalSpy shown(&next, &InstanceLock::showRequested);
        QCOMPARE(InstanceLock(folder).acquire(), Outcome::heldElsewhere);
        QTRY_COMPARE(shown.count(), 1);
    }

    void readOnlyDiskRunsUnguarded() {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("quolva"));
        QVERIFY(QDir().mkpath(folder));
        test::ReadOnlyFolder readOnly(folder);
        if (!readOnly.mounted())
            QSKIP("needs the right to mount");
        QCOMPARE(InstanceLock(folder).acquire(), Outcome::unguarded);
    }

    void terminationSignalsEndThroughQuit() {
        int quits = 0;
        quitOnTerminationSignals([&quits] { ++quits; });
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            const int before = quits;
            QVERIFY(::raise(signal) == 0);
            QTRY_COMPARE(quits, before + 1);
        }
    }
};

QTEST_GUILESS_MAIN(AppLifetimeTest)
#include "tst_app_lifetime.moc"
