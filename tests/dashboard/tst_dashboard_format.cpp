// The dashboard's pure helpers: byte counts, the connection time, percent texts
// and the shortened hardware id.

#include "DashboardFormat.h"
#include "DashboardState.h"

#include <QTest>

using namespace quolva;
// Pins the exact strings the formatting helpers return, and the step that turns a core status
// report into the status the dashboard shows. Qt Test runs formatBytes once for each row of
// formatBytes_data; the other slots hold their cases inline, and no state passes between slots.
// Nothing here draws, so the test runs without a GUI application.
class TestDashboardFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatBytes_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.00 B";
        // A unit is left only above 1024, not at it: 1024 stays in bytes, while 1025 / 1024 =
        // 1.0009 shows as 1.00 KB.
        QTest::newRow("1024 stays in bytes") << 1024.0 << "1024.00 B";
        QTest::newRow("1025") << 1025.0 << "1.00 KB";
        QTest::newRow("1536") << 1536.0 << "1.50 KB";
        QTest::newRow("1 MiB stays in KB") << 1048576.0 << "1024.00 KB";
        QTest::newRow("100 GiB") << 107374182400.0 << "100.00 GB";
        QTest::newRow("a PiB and a half") << 1.5 * 1125899906842624.0 << "1.50 PB";
        // PB is the last unit, so larger counts go on growing in it.
        QTest::newRow("past the last unit") << 2048.0 * 1125899906842624.0 << "2048.00 PB";
        QTest::newRow("negative") << -5.0 << "-5.00 B";
    }
    void formatBytes() {
        QFETCH(double, count);
        QFETCH(QString, text);
        QCOMPARE(quolva::formatBytes(count), text);
    }

    void durationAndPercent() {
        using std::chrono::microseconds;
        QCOMPARE(durationText(microseconds(0)), QStringLiteral("00:00:00"));
        // Part seconds are dropped, not rounded: 3723.999999 s gives 3600 + 2 * 60 + 3, although
        // the next second is almost reached.
        QCOMPARE(durationText(microseconds(3'723'999'999LL)), QStringLiteral("01:02:03"));
        QCOMPARE(durationText(microseconds(100LL * 3600 * 1000000)), QStringLiteral("100:00:00"));
        QCOMPARE(percentText(0.0), QStringLiteral("0.0%"));
        // The number of decimals is chosen before rounding: 9.96 still gets one decimal, so it
        // reads 10.0% and not 10%.
        QCOMPARE(percentText(0.0996), QStringLiteral("10.0%"));
        QCOMPARE(percentText(0.095), QStringLiteral("9.5%"));
        QCOMPARE(percentText(0.42), QStringLiteral("42%"));
        QCOMPARE(percentText(0.9995), QStringLiteral("100%"));
        QCOMPARE(percentText(1.0), QStringLiteral("100%"));
        // Ratios above 1 are capped, so overuse never reads as 300%.
        QCOMPARE(percentText(3.0), QStringLiteral("100%"));
    }

    void statusFromReport() {
        V2rayStatus report;
        report.duration = std::chrono::microseconds(61'500'000);
        report.state = ConnectionState::connected;
        report.totalDownload = 2048;
        report.totalUpload = 10;
        const DashboardStatus status = toDashboardStatus(report);
        QCOMPARE(status.durationText, QStringLiteral("00:01:01"));
        QCOMPARE(status.stateName(), QStringLiteral("CONNECTED"));
        QCOMPARE(status.totalDownload, qint64(2048));
        QCOMPARE(status.totalUpload, qint64(10));
        report.state = ConnectionState::disconnected;
        QCOMPARE(toDashboardStatus(report).stateName(), QStringLiteral("DISCONNECTED"));
    }

    void hardwareIdText() {
        QCOMPARE(quolva::hardwareIdText(std::nullopt), QStringLiteral("..."));
        QCOMPARE(quolva::hardwareIdText(QStringLiteral("0123456789abcdef")),
                 QStringLiteral("0123456789abcdef"));
        const QString shown = quolva::hardwareIdText(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(shown, QStringLiteral("01234567\u2026abcdef"));
        // 8 leading characters, the ellipsis as one character and 6 trailing ones.
        QCOMPARE(shown.size(), 15);
    }
};

QTEST_GUILESS_MAIN(TestDashboardFormat)
#include "tst_dashboard_format.moc"
