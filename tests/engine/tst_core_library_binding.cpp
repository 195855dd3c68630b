// The core binding against a fake library: where it looks, the order and retry of
// binding, calls before binding, text conversion and release, and the delay entry
// points. The test runs from a folder of its own, whose lib/libcore.so it swaps.

#include "CoreLibrary.h"
#include "DeploymentSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTest>
#include <QtConcurrent>
#include <functional>
#include <malloc.h>

using namespace quolva;

namespace {

QString libPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/libcore.so");
}

// Puts a library in place the way an installer would: a new file renamed over the old.
void installLibrary(const QString& source) {
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/lib"));
    const QString temp = libPath() + QStringLiteral(".new");
    QFile::remove(temp);
    QVERIFY(QFile::copy(source, temp));
    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(libPath()).constData()) == 0);
}

template <typename Fn> Fn fakeHook(const char* name) {
    QLibrary library(libPath());
    return reinterpret_cast<Fn>(library.resolve(name));
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

QString thrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (const CoreLibraryError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestCoreLibraryBinding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QFile::remove(libPath());
        QCOMPARE(coreLibraryPath(), QFileInfo(libPath()).absoluteFilePath());
    }

    void callsBeforeBindingFail() {
        QVERIFY(!isCoreLibraryBound());
        const QList<std::function<void()>> calls = {
            [] { startCoreNative(QStringLiteral("{}")); },
            [] { stopCoreNative(); },
            [] { readTraffic(); },
            [] { readCoreVersion(); },
            [] { initCoreEnv(QStringLiteral("/tmp")); },
        };
        for (const auto& call : calls)
            QVERIFY(thrownText(call).contains(QStringLiteral("not bound")));
    }

    void bindingFailsUntilTheLibraryIsComplete() {
        // No file: the loader's message, which names the file.
        QString error = thrownText([] { bindCoreLibrary(); });
        QVERIFY2(error.contains(QStringLiteral("libcore.so")), qPrintable(error));
        QVERIFY(!isCoreLibraryBound());
        QVERIFY(!thrownText([] { initCore(); }).isEmpty());

        // MeasureDelay and LibVersion are missing: the first in binding order is named.
        installLibrary(QStringLiteral(FAKE_CORE_PARTIAL));
        error = thrownText([] { bindCoreLibrary(); });
        QVERIFY2(error.contains(QStringLiteral("MeasureDelay")), qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("LibVersion")));
        QVERIFY(!isCoreLibraryBound());
        QVERIFY(
            thrownText([] { startCoreNative(QStringLiteral("{}")); }).contains(QStringLiteral("not bound")));

        // Fixed on disk: the next try binds.
        installLibrary(QStringLiteral(FAKE_CORE_FULL));
        error = thrownText([] { bindCoreLibrary(); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(isCoreLibraryBound());

        // Once bound it stays bound, file or no file.
        QFile::remove(libPath());
        QVERIFY(thrownText([] { bindCoreLibrary(); }).isEmpty());
        installLibrary(QStringLiteral(FAKE_CORE_FULL));
    }

    void initCoreSetsTheLimitThenTheEnvironment() {
        QVERIFY(thrownText([] { initCore(); }).isEmpty());
        const QString calls = QString::fromUtf8(fakeHook<const char* (*)()>("FakeCoreCalls")());
        QVERIFY2(calls.endsWith(QStringLiteral("SetMemoryLimit;InitEnv;")), qPrintable(calls));
        QCOMPARE(QString::fromUtf8(fakeHook<const char* (*)()>("FakeCoreInitFirst")()),
                 QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
        QCOMPARE(QString::fromUtf8(fakeHook<const char* (*)()>("FakeCoreInitSecond")()), QString());
    }

    void textsCrossAsUtf8_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("answer");
        QTest::newRow("started") << QStringLiteral("{}") << QString();
        QTest::newRow("ascii") << QStringLiteral("failed to listen") << QStringLiteral("failed to listen");
        QTest::newRow("non-ascii") << QStringLiteral("máy chủ 中文 🚀 —")
                                   << QStringLiteral("máy chủ 中文 🚀 —");
        QTest::newRow("empty") << QString() << QString();
    }

    void textsCrossAsUtf8() {
        QFETCH(QString, config);
        QFETCH(QString, answer);
        QCOMPARE(startCoreNative(config), answer);
    }

    void readsTrafficAndVersion() {
        QCOMPARE(readTraffic(), QStringLiteral("123,45"));
        QCOMPARE(readCoreVersion(), QStringLiteral("fake core 1.0 ü 中"));
        stopCoreNative();
    }

    void releasesEveryText() {
        const QString big(1 << 20, QLatin1Char('['));
        auto setTrafficSize = fakeHook<void (*)(size_t)>("FakeCoreSetTrafficSize");
        setTrafficSize(1 << 20);
        const size_t before = heapInUse();
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(startCoreNative(big), QString()); // a 1 MiB text handed in
            QCOMPARE(readTraffic().size(), 1 << 20);   // a 1 MiB text handed back
        }
        for (int i = 0; i < 200000; ++i)
            stopCoreNative();
        setTrafficSize(0);
        const size_t after = heapInUse();
        // Kept blocks would add up to some 400 MiB; allow for the allocator's slack.
        QVERIFY2(after < before + (32u << 20), qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    void delayCallsReachTheirFunctions() {
        const QString url = QStringLiteral("http://127.0.0.1:9/generate_204"); // 31 bytes
        QCOMPARE(measureDelayNative(QStringLiteral("abc"), url, false), qint64(1000000 + 3 * 1000 + 31));
        QCOMPARE(measureDelayNative(QStringLiteral("abc"), url, true), qint64(2000000 + 31));

        deployment().probeUrl = url;
        QList<QFuture<qint64>> outbound, active;
        for (int i = 0; i < 16; ++i) {
            outbound << QtConcurrent::run(measureOutboundInWorker, QString(i, QLatin1Char('x')));
            active << QtConcurrent::run(measureActiveInWorker);
        }
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(outbound[i].result(), qint64(1000000 + i * 1000 + 31));
            QCOMPARE(active[i].result(), qint64(2000000 + 31));
        }
    }

    void cleanupTestCase() { QFile::remove(libPath()); }
};

QTEST_GUILESS_MAIN(TestCoreLibraryBinding)
#include "tst_core_library_binding.moc"
