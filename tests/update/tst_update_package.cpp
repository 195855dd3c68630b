// The Debian package: scripts/build-deb.sh builds it from this build, dpkg-deb finds the app,
// its lib/ and share/ under /opt/quolva with a desktop entry and the icon, and the unpacked
// tree's program starts and keeps running offscreen.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Builds the package once in initTestCase, then reads it with dpkg-deb and runs what it unpacks.
// The slots depend on their order: m_deb comes from initTestCase, and
// desktopEntryStartsTheInstalledApp fills the root folder that unpackedTreeStarts launches from.
// The archive is unpacked, not installed, so the system's own /opt stays untouched, and m_dir
// holds all results until the test object goes.
class TestUpdatePackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_deb;

    // Returns standard output followed by standard error. When the wait fails, exitCode keeps the
    // caller's value, which is why callers start it at -1: a run that never finished then cannot
    // pass for exit code 0.
    static QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(120000))
            return QStringLiteral("<timed out>");
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Has to name the source tree, since the path of the build script is formed from it.
        const QString source = qEnvironmentVariable("QUOLVA_SOURCE_DIR");
        // The parent of the folder that holds the test program: for a program in /b/tests this
        // gives /b.
        const QString build = QFileInfo(QCoreApplication::applicationDirPath()).absolutePath();
        int code = -1;
        const QString output =
            run(QStringLiteral("bash"),
                {source + QStringLiteral("/scripts/build-deb.sh"), build, m_dir.path()}, &code);
        QVERIFY2(code == 0, qPrintable(output));
        // The version and architecture are part of the file name, so a change of either has to be
        // made here as well as in the field checks below.
        m_deb = m_dir.filePath(QStringLiteral("quolva_1.0.0_amd64.deb"));
        QVERIFY2(QFileInfo::exists(m_deb), qPrintable(output));
    }

    void holdsTheAppUnderOptQuolva() {
        int code = -1;
        // Each line opens with a mode such as -rw-r--r--, where index 5 is the group's write flag
        // and index 8 that of others; the second loop below relies on these positions.
        const QString listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb}, &code);
        QCOMPARE(code, 0);
        for (const char* entry :
             {"root/root", "./opt/quolva/quolva", "./opt/quolva/lib/libcore.so",
              "./opt/quolva/lib/Hollrig/quolva-tun.sh", "./opt/quolva/lib/Hollrig/quolva-tun-forward",
              "./opt/quolva/share/deployment.json", "./opt/quolva/share/geoip.dat",
              "./opt/quolva/share/fonts/", "./opt/quolva/share/flags/vn.svg",
              "./usr/share/applications/quolva.desktop",
              "./usr/share/icons/hicolor/scalable/apps/quolva.svg"})
            QVERIFY2(listing.contains(QLatin1String(entry)), entry);
        // Nothing the package installs is writable by others.
        for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(line.at(5) != u'w' && line.at(8) != u'w', qPrintable(line));

        // The -f option prints the value of one control field with a line end, hence the trimming.
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Package")})
                     .trimmed(),
                 QStringLiteral("quolva"));
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Version")})
                     .trimmed(),
                 QStringLiteral("1.0.0"));
        QCOMPARE(
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Architecture")})
                .trimmed(),
            QStringLiteral("amd64"));
        const QString depends =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")});
        // Depends is a list, so single names are searched for and the rest of the list stays free
        // to change.
        QVERIFY(depends.contains(QStringLiteral("libqt6quick6")));
        QVERIFY(depends.contains(QStringLiteral("pkexec")));
    }

    void desktopEntryStartsTheInstalledApp() {
        const QString root = m_dir.filePath(QStringLiteral("root"));
        int code = -1;
        // Extracts the files only; the package's maintainer scripts do not run and no root rights
        // are needed.
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root}, &code);
        QCOMPARE(code, 0);
        QFile entry(root + QStringLiteral("/usr/share/applications/quolva.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The line end is part of the match, so an Exec line with further arguments would not
        // pass.
        QVERIFY(text.contains("Exec=/opt/quolva/quolva\n"));
        QVERIFY(text.contains("Icon=quolva\n"));
    }

    // The unpacked tree's program finds its deployment file, core library and data beside
    // itself and keeps running.
    void unpackedTreeStarts() {
        const QString root = m_dir.filePath(QStringLiteral("root"));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/opt/quolva/quolva")));
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets the program create its window on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // Keeps the run away from the configuration of the user who runs the tests.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QUOLVA_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        // A value inherited from the test run would point the program elsewhere, and the lookup
        // beside itself would go untested.
        environment.remove(QStringLiteral("QUOLVA_DEPLOYMENT_FILE"));
        app.setProcessEnvironment(environment);
        // Error output joins standard output, so readAll below collects both and the failure
        // messages show them.
        app.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&app, &QProcess::readyRead, this, [&] { output += app.readAll(); });
        app.start(root + QStringLiteral("/opt/quolva/quolva"), {});
        QVERIFY(app.waitForStarted());
        // Also ends when the program stops, so a crash at the start is reported at once instead of
        // after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(output.contains("quolva: first frame") || app.state() != QProcess::Running,
                                 20000);
        // Three more seconds catch a program that draws its first frame and then quits.
        QTest::qWait(3000);
        QVERIFY2(app.state() == QProcess::Running, output.constData());
        QVERIFY2(output.contains("quolva: first frame"), output.constData());
        app.terminate();
        // terminate only asks the program to end; one that does not follow within 10 seconds is
        // killed.
        if (!app.waitForFinished(10000))
            app.kill();
    }
};

QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "tst_update_package.moc"
