// The latency pass: how many workers run and how far apart they start, that every
// index is measured once, the 80 ms batches, the generations that drop a late
// pass's results, and the core mode's nodes whose document does not build.

#include "LatencyPass.h"
#include "LatencyServers.h"
#include "LatencyTest.h"
#include "NodeConfigDocument.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using namespace std::chrono_literals;

namespace {

QString linkOf(int i) {
    return QStringLiteral("socks://127.0.0.1:%1#node-%2").arg(20000 + i).arg(i);
}

QList<ServerEntry> nodes(int count) {
    QList<ServerEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(
            {QStringLiteral("SG"), QStringLiteral("Node %1").arg(i), linkOf(i), std::nullopt, std::nullopt});
    return entries;
}

// toInt() gives 0 for a tail that is not a number, so a link not made by linkOf() would be counted
// as index 0.
int indexOf(const QString& link) {
    return link.section(QLatin1Char('-'), -1).toInt();
}

// A stand-in measurement that takes delayMs and records what ran when.
struct FakeMeasure {
    int delayMs = 60;
    int value = 42;
    // Plain integers and hashes without a lock: the counts hold only while run() is called and
    // resumed on one thread.
    int active = 0;
    int maxActive = 0;
    QHash<int, int> calls;     // index -> times measured
    QHash<int, qint64> starts; // index -> ms since the clock started
    QElapsedTimer clock;

    FakeMeasure() { clock.start(); }

    // A static coroutine, so that self and link are copied into its frame and outlive the lambda
    // from function() that started it. The FakeMeasure itself must outlive the frame, which writes
    // to it again after the sleep.
    static QCoro::Task<int> run(FakeMeasure* self, QString link) {
        const int index = indexOf(link);
        ++self->calls[index];
        self->starts.insert(index, self->clock.elapsed());
        self->maxActive = std::max(self->maxActive, ++self->active);
        // Read before the sleep, so changing value later does not alter a measurement already
        // under way.
        const int value = self->value;
        co_await QCoro::sleepFor(std::chrono::milliseconds(self->delayMs));
        --self->active;
        co_return value;
    }

    LatencyPass::Measure function() {
        return [this](QString link, std::optional<QString>) { return run(this, std::move(link)); };
    }
};

// A failing QVERIFY returns from this helper alone: the test is marked as failed, but the caller
// runs on.
void setPingMode(int mode) {
    QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kPingUsedConnect), mode)));
}

} // namespace

class LatencyPassTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        // The store must be open before a test sets the ping mode in it; the temporary folder
        // keeps it apart from real preferences.
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("preferences.json")))));
    }

    void cleanup() { setCoreDelayCalls({}); }

    // Rows below, at and above the cap: 8 servers get 8 workers, and 20 servers still get 8.
    void workersShareTheList_data() {
        QTest::addColumn<int>("servers");
        QTest::addColumn<int>("workers");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("eight") << 8 << 8;
        QTest::newRow("twenty") << 20 << 8;
    }

    void workersShareTheList() {
        QFETCH(int, servers);
        QFETCH(int, workers);
        LatencyPass pass;
        // The callback fixes mode 0 for this pass, so the result does not hang on what another
        // test left in the preference store.
        pass.setPingMode([] { return 0; });
        FakeMeasure fake;
        // Well beyond the last worker's stagger, so all of them overlap.
        fake.delayMs = 600;
        // Worker 7 starts about 7 * 40 = 280 ms in, while worker 0 is busy until 600 ms, so
        // maxActive can reach 8.
        pass.setMeasure(fake.function());
        QSignalSpy flushed(&pass, &LatencyPass::resultsFlushed);
        // Taken from the fake's own clock, because the recorded starts are counted on it too.
        const qint64 began = fake.clock.elapsed();

        QCoro::waitFor(pass.run(nodes(servers)));
        // The last batch can be shown after the workers are done, so this polls while the event
        // loop runs instead of comparing once.
        QTRY_COMPARE(pass.results().size(), servers);

        QCOMPARE(pass.lastWorkerCount(), workers);
        QCOMPARE(fake.maxActive, workers);
        // Counts distinct indexes; with the check below that each was called once, it rules out
        // both skipped and repeated ones.
        QCOMPARE(fake.calls.size(), servers);
        for (int i = 0; i < servers; ++i) {
            QCOMPARE(fake.calls.value(i), 1);
            QCOMPARE(pass.resultAt(i), std::optional<int>(42));
        }
        QVERIFY(pass.loading().isEmpty());
        QCOMPARE(pass.pendingCount(), 0);
        QVERIFY(!pass.isRunning());
        // Worker j starts 40 ms after worker j - 1; each takes the next index.
        for (int j = 0; j < workers; ++j) {
            // Index j stands for worker j here, since no worker is free for a second index before
            // the last one starts. Worker 3 must begin from 118 ms to just under 620 ms; the 2 ms
            // below 120 allow for timer rounding.
            const qint64 offset = fake.starts.value(j) - began;
            QVERIFY2(offset >= j * 40 - 2 && offset < j * 40 + 500,
                     qPrintable(QStringLiteral("worker %1 began after %2 ms").arg(j).arg(offset)));
        }
        if (servers == 0)
            QCOMPARE(flushed.size(), 0);
    }

    void resultsArriveInBatches() {
        LatencyPass pass;
        pass.setPingMode([] { return 0; });
        FakeMeasure fake;
        fake.delayMs = 15;
        pass.setMeasure(fake.function());
        QElapsedTimer clock;
        clock.start();
        QList<qint64> flushTimes;
        QList<int> shown;
        connect(&pass, &LatencyPass::resultsFlushed, &pass, [&](const QList<int>& indexes) {
            flushTimes.append(clock.elapsed());
            for (int i : indexes) {
                // The view sees the result and no longer the spinner.
                QCOMPARE(pass.resultAt(i), std::optional<int>(42));
                QVERIFY(!pass.isLoading(i));
            }
            shown += indexes;
        });
        QSet<int> everLoading;
        connect(&pass, &LatencyPass::changed, &pass, [&](const QList<int>& indexes) {
            for (int i : indexes) {
                if (pass.isLoading(i))
                    everLoading.insert(i);
            }
        });

        // With exact timers the list lasts about 200 ms: workers that start at 0, 40, 80, 120 and
        // 160 ms have by then measured for 200 + 160 + 120 + 80 + 40 = 600 ms, which is 40 times
        // 15 ms.
        QCoro::waitFor(pass.run(nodes(40)));
        QTRY_COMPARE(shown.size(), 40);

        // Indexes are kept with repeats, so after sorting, a doubled or missing one puts a wrong
        // number at some position.
        std::sort(shown.begin(), shown.end());
        for (int i = 0; i < 40; ++i)
            QCOMPARE(shown.at(i), i);
        QCOMPARE(everLoading.size(), 40);
        // 40 results in 15 ms steps over 8 workers: several batches, each 80 ms or more apart.
        QVERIFY2(flushTimes.size() >= 2 && flushTimes.size() < 40,
                 qPrintable(QString::number(flushTimes.size())));
        for (int k = 1; k < flushTimes.size(); ++k)
            QVERIFY2(flushTimes.at(k) - flushTimes.at(k - 1) >= 79,
                     qPrintable(QStringLiteral("batch %1 after %2 ms")
                                    .arg(k)
                                    .arg(flushTimes.at(k) - flushTimes.at(k - 1))));
    }

    void aNewPassDropsTheOldPassesResults() {
        LatencyPass pass;
        pass.setPingMode([] { return 0; });
        FakeMeasure first;
        first.value = 111;
        first.delayMs = 30;
        pass.setMeasure(first.function());
        QCoro::waitFor(pass.run(nodes(3)));
        QTRY_COMPARE(pass.results().size(), 3);

        // The second pass is slow; a third starts while it measures.
        FakeMeasure second;
        second.value = 222;
        second.delayMs = 300;
        pass.setMeasure(second.function());
        QList<int> flushedValues;
        // Connected after the first pass has been flushed, so its 111s are not in the list.
        connect(&pass, &LatencyPass::resultsFlushed, &pass, [&](const QList<int>& indexes) {
            for (int i : indexes)
                flushedValues.append(*pass.resultAt(i));
        });
        auto slow = pass.run(nodes(3));
        // The number has already gone up when run() returns, before the task is waited for.
        QCOMPARE(pass.generation(), 2);
        // Shown results stay until a new one replaces them.
        QTRY_VERIFY(pass.isLoading(0));
        QCOMPARE(pass.resultAt(0), std::optional<int>(111));

        // At 50 ms the second pass is in the middle of its 300 ms measurements, so it still has
        // results to deliver after the third pass takes over.
        QTest::qWait(50);
        FakeMeasure third;
        third.value = 333;
        third.delayMs = 10;
        pass.setMeasure(third.function());
        QCoro::waitFor(pass.run(nodes(3)));
        QTRY_COMPARE(flushedValues.size(), 3);
        QCoro::waitFor(slow); // the second pass's workers have seen the new generation
        QTest::qWait(200);    // and their late results had time to arrive
        // Exactly three values: a late 222 would make the list longer or replace a 333.
        QCOMPARE(flushedValues, (QList<int>{333, 333, 333}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pass.resultAt(i), std::optional<int>(333));
        // The second pass started its workers and then stopped: none took a second index.
        for (int i = 0; i < 3; ++i)
            QVERIFY(second.calls.value(i) <= 1);
        QVERIFY(!pass.isRunning());
        QCOMPARE(pass.pendingCount(), 0);
    }

    void closingStopsThePass() {
        LatencyPass pass;
        pass.setPingMode([] { return 0; });
        FakeMeasure fake;
        fake.delayMs = 100;
        pass.setMeasure(fake.function());
        QSignalSpy changed(&pass, &LatencyPass::changed);
        auto running = pass.run(nodes(20));
        // Two nodes are loading about 40 ms in, before the first 100 ms measurement ends, so no
        // result is there yet when the pass is closed.
        QTRY_VERIFY(pass.loading().size() >= 2);
        pass.setShown(false);
        const int measuredAtClose = int(fake.calls.size());
        // Counted after setShown(), so a change signalled by the closing itself is not held
        // against the pass.
        const int changesAtClose = int(changed.size());
        QCoro::waitFor(running);
        // Longer than one measurement and one 80 ms batch, so a late result would have shown up by
        // now.
        QTest::qWait(150);
        // The measurements under way finish, nothing new starts, nothing is shown.
        QVERIFY2(fake.calls.size() <= measuredAtClose, qPrintable(QString::number(fake.calls.size())));
        QCOMPARE(changed.size(), changesAtClose);
        QVERIFY(pass.results().isEmpty());
        QVERIFY(!pass.flushArmed());
    }

    void aPassThatIsDeletedMidwayLeavesQuietly() {
        FakeMeasure fake;
        fake.delayMs = 80;
        auto* pass = new LatencyPass;
        pass->setPingMode([] { return 0; });
        pass->setMeasure(fake.function());
        // The task is dropped, not awaited; the coroutine goes on by itself and is still suspended
        // when the pass is deleted.
        pass->run(nodes(12));
        QTRY_VERIFY(fake.active >= 2);
        delete pass;
        // Measurements under way finish without the pass. Waiting for them also keeps them from
        // writing to fake after it has gone out of scope.
        QTRY_COMPARE(fake.active, 0);
        QTest::qWait(100);
        QVERIFY(fake.calls.size() < 12);
    }

    // Core mode with the real document builder and measurement; only the native call
    // is a stand-in that counts.
    void coreModeMeasuresOnlyNodesThatBuild() {
        setPingMode(1);
        QMutex lock; // the native calls run in workers, side by side
        QStringList measured;
        setCoreDelayCalls({[&](const QString& config) {
                               const QMutexLocker locked(&lock);
                               measured.append(config);
                               // A fifth of 523 is 104.6, which is shown as 105 below; a node that
                               // never reaches this call shows -1.
                               return qint64(523);
                           },
                           {}});
        QList<ServerEntry> entries = nodes(5);
        entries[1].data = QStringLiteral("vmess://%%%"); // does not build
        entries[2].data = std::nullopt;                  // no link
        entries[3].data = QString();                     // empty link
        LatencyPass pass;
        QCoro::waitFor(pass.run(entries));
        QTRY_COMPARE(pass.results().size(), 5);

        QCOMPARE(pass.resultAt(0), std::optional<int>(105));
        QCOMPARE(pass.resultAt(1), std::optional<int>(-1));
        QCOMPARE(pass.resultAt(2), std::optional<int>(-1));
        QCOMPARE(pass.resultAt(3), std::optional<int>(-1));
        QCOMPARE(pass.resultAt(4), std::optional<int>(105));
        QCOMPARE(measured.size(), 2);
        const QStringList expected{buildNodeConfig(linkOf(0), dnsSectionForPreset()),
                                   buildNodeConfig(linkOf(4), dnsSectionForPreset())};
        // Compared as sets because workers finish in no fixed order. The size check above catches
        // a repeated document, which a set would hide.
        QCOMPARE(QSet<QString>(measured.begin(), measured.end()),
                 QSet<QString>(expected.begin(), expected.end()));
    }

    void tcpModeRecordsFailuresAndAnswers() {
        setPingMode(0);
        // Atomic because native calls can come from worker threads.
        std::atomic<int> nativeCalls{0};
        setCoreDelayCalls({[&](const QString&) {
                               ++nativeCalls;
                               return qint64(500);
                           },
                           [&] {
                               ++nativeCalls;
                               return qint64(500);
                           }});
        LatencyServers servers;
        QList<ServerEntry> entries = nodes(4);
        entries[0].data = QStringLiteral("socks://127.0.0.1:%1#up").arg(servers.httpPort);
        entries[1].data = QStringLiteral("nonsense"); // does not parse
        entries[2].data = QStringLiteral("socks://127.0.0.1:%1#down").arg(closedLoopbackPort());
        entries[3].data = std::nullopt;
        LatencyPass pass;
        QCoro::waitFor(pass.run(entries));
        QTRY_COMPARE(pass.results().size(), 4);
        QVERIFY(pass.resultAt(0).value() >= 1);
        QCOMPARE(pass.resultAt(1), std::optional<int>(-1));
        QCOMPARE(pass.resultAt(2), std::optional<int>(-1));
        QCOMPARE(pass.resultAt(3), std::optional<int>(-1));
        QCOMPARE(nativeCalls.load(), 0);
    }
};

// Gives the tests an event loop without a GUI; the timers and coroutines here need one.
QTEST_GUILESS_MAIN(LatencyPassTest)
#include "tst_latency_pass.moc"
