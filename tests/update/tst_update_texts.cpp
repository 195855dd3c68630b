// The update screen's text forms and the reading of one update entry, each as a table.

#include "ApiErrorMessages.h"
#include "AppUpdateInfo.h"
#include "UpdateTexts.h"

#include <QTest>
#include <limits>

using namespace quolva;

class TestUpdateTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void byteSizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << QStringLiteral("0 B");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("one") << qint64(1) << QStringLiteral("1 B");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.00 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.50 KB");
        QTest::newRow("100 KiB") << qint64(102400) << QStringLiteral("100.00 KB");
        QTest::newRow("just under 1 MiB") << qint64(1048575) << QStringLiteral("1024.00 KB");
        QTest::newRow("5.25 MiB") << qint64(5505024) << QStringLiteral("5.25 MB");
        QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << QStringLiteral("3.00 GB");
        QTest::newRow("1 TiB") << (qint64(1) << 40) << QStringLiteral("1.00 TB");
        QTest::newRow("2048 TiB stays in TB") << (qint64(2048) << 40) << QStringLiteral("2048.00 TB");
    }
    void byteSizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteSize(bytes), text);
    }

    void speeds_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QString();
        QTest::newRow("negative") << -3.0 << QString();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
        QTest::newRow("fraction of a byte") << 0.5 << QStringLiteral("0 B/s");
        QTest::newRow("whole part") << 1535.9 << QStringLiteral("1.50 KB/s");
        QTest::newRow("megabytes") << 2.5 * 1024 * 1024 << QStringLiteral("2.50 MB/s");
    }
    void speeds() {
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(formatSpeed(speed), text);
    }

    void remainingTimes_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("--");
        QTest::newRow("negative") << -1.0 << QStringLiteral("--");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("--");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("--");
        QTest::newRow("a fraction rounds to 0s") << 0.2 << QStringLiteral("0s");
        QTest::newRow("45 s") << 45.0 << QStringLiteral("45s");
        QTest::newRow("59.6 s") << 59.6 << QStringLiteral("1m 0s");
        QTest::newRow("187 s") << 187.0 << QStringLiteral("3m 7s");
        QTest::newRow("3599 s") << 3599.0 << QStringLiteral("59m 59s");
        QTest::newRow("3600 s") << 3600.0 << QStringLiteral("1h 0m");
        QTest::newRow("3900 s") << 3900.0 << QStringLiteral("1h 5m");
        QTest::newRow("26 h") << 93600.0 << QStringLiteral("26h 0m");
    }
    void remainingTimes() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatEta(seconds), text);
    }

    void installerExtensions_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("extension");
        QTest::newRow("deb") << QStringLiteral("https://h/q_1.0_amd64.deb") << QStringLiteral(".deb");
        QTest::newRow("upper-case DEB") << QStringLiteral("https://h/Q.DEB") << QStringLiteral(".deb");
        QTest::newRow("query after .deb")
            << QStringLiteral("https://h/q.deb?sig=1.exe") << QStringLiteral(".deb");
        QTest::newRow("apk") << QStringLiteral("https://h/q.apk") << QStringLiteral(".apk");
        QTest::newRow("dmg") << QStringLiteral("https://h/q.Dmg") << QStringLiteral(".dmg");
        QTest::newRow("exe") << QStringLiteral("https://h/setup.exe#x.apk") << QStringLiteral(".exe");
        QTest::newRow("no known ending") << QStringLiteral("https://h/download") << QStringLiteral(".deb");
        QTest::newRow("tar.gz") << QStringLiteral("https://h/q.tar.gz") << QStringLiteral(".deb");
        QTest::newRow("empty") << QString() << QStringLiteral(".deb");
        QTest::newRow("does not parse") << QStringLiteral("http://[::1/q.apk") << QStringLiteral(".deb");
    }
    void installerExtensions() {
        QFETCH(QString, link);
        QFETCH(QString, extension);
        QCOMPARE(installerExtension(link), extension);
    }

    void failureTexts() {
        // An own failure: the unknown-error sentence with its text.
        QCOMPARE(updateErrorMessage(updateFailure(QStringLiteral("Cancelled"))),
                 QStringLiteral("An unknown error occurred. Please try again. \u2014 Cancelled"));
        // A failed transfer: the backend client's words.
        const ApiError refused = transportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("x"));
        QCOMPARE(updateErrorMessage(refused), apiErrorMessage(refused));
        QVERIFY(!updateErrorMessage(refused).contains(u'x'));
    }

    void entryRoundTripsThroughTheScreensProperties() {
        AppUpdateInfo info;
        info.versionCode = 12;
        info.versionName = QStringLiteral("2.0");
        info.sha256 = QStringLiteral("AB ");
        const AppUpdateInfo back = AppUpdateInfo::fromVariantMap(info.toVariantMap());
        QCOMPARE(back.versionCode, 12);
        QCOMPARE(back.versionName, info.versionName);
        QCOMPARE(back.sha256, info.sha256);
        QVERIFY(!back.link && !back.page);
    }
};

QTEST_GUILESS_MAIN(TestUpdateTexts)
#include "tst_update_texts.moc"
