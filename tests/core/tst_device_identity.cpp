#include "DeviceIdentity.h"
#include "support/TestFiles.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

class DeviceIdentityTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& content) {
        return test::writeTestFile(m_dir, name, content);
    }

    QString missing(const QString& name) const { return m_dir.filePath(QStringLiteral("missing-") + name); }

private Q_SLOTS:
    void parsesReleaseFileValues_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("pretty");
        QTest::newRow("double quotes") << QByteArray("NAME=\"Debian GNU/Linux\"\nID=debian\n"
                                                     "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                       << "Debian GNU/Linux"
                                       << "debian"
                                       << "Debian GNU/Linux 12 (bookworm)";
        QTest::newRow("single quotes, comments, blank lines")
            << QByteArray("# comment\n\nNAME='Fedora Linux'\nID=fedora\nPRETTY_NAME='Fedora 40'\n")
            << "Fedora Linux"
            << "fedora"
            << "Fedora 40";
        QTest::newRow("escapes inside double quotes")
            << QByteArray("NAME=\"Say \\\"hi\\\" \\$HOME\"\nID=x\nPRETTY_NAME=\"a\\\\b\"\n")
            << "Say \"hi\" $HOME"
            << "x"
            << "a\\b";
        QTest::newRow("CRLF, spaces around, a line without =")
            << QByteArray("NAME=Arch\r\n  ID=arch  \r\nGARBAGE\r\nPRETTY_NAME=\"Arch Linux\"\r\n") << "Arch"
            << "arch"
            << "Arch Linux";
        QTest::newRow("the last of repeated keys wins")
            << QByteArray("ID=a\nID=b\n") << QString() << "b" << QString();
    }
    void parsesReleaseFileValues() {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, pretty);
        const OsRelease release = parseOsRelease(QString::fromUtf8(text));
        QCOMPARE(release.name.value_or(QString()), name);
        QCOMPARE(release.id.value_or(QString()), id);
        QCOMPARE(release.prettyName.value_or(QString()), pretty);
        QCOMPARE(release.name.has_value(), !name.isNull());
    }

    void identityJoinsNameIdAndMachineId_data() {
        QTest::addColumn<bool>("firstRelease");
        QTest::addColumn<bool>("secondRelease");
        QTest::addColumn<QByteArray>("machineId"); // empty: no file
        QTest::addColumn<QString>("identity");
        QTest::newRow("first release file")
            << true << true << QByteArray("0123abcd\n") << "Test OS:testos:0123abcd";
        QTest::newRow("falls back to the second file")
            << false << true << QByteArray("0123abcd") << "Fallback OS:fallback:0123abcd";
        QTest::newRow("no release file") << false << false << QByteArray("0123abcd") << "null:null:0123abcd";
        QTest::newRow("no machine id") << true << false << QByteArray() << "Test OS:testos:null";
    }
    void identityJoinsNameIdAndMachineId() {
        QFETCH(bool, firstRelease);
        QFETCH(bool, secondRelease);
        QFETCH(QByteArray, machineId);
        QFETCH(QString, identity);
        DeviceIdentitySources sources;
        sources.osReleasePaths = {
            firstRelease ? write(QStringLiteral("os-release"), "NAME=\"Test OS\"\nID=testos\n")
                         : missing(QStringLiteral("os-release")),
            secondRelease ? write(QStringLiteral("usr-os-release"), "NAME=\"Fallback OS\"\nID=fallback\n")
                          : missing(QStringLiteral("usr-os-release")),
        };
        sources.machineIdPath = machineId.isEmpty() ? missing(QStringLiteral("machine-id"))
                                                    : write(QStringLiteral("machine-id"), machineId);
        QCOMPARE(readDeviceIdentity(sources), identity);
    }

    void md5HexIsLowerCaseHexOfUtf8() {
        QCOMPARE(md5Hex(QStringLiteral("hello")), QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
        QCOMPARE(md5Hex(QStringLiteral("Tiếng Việt")),
                 QString::fromLatin1(
                     QCryptographicHash::hash(QStringLiteral("Tiếng Việt").toUtf8(), QCryptographicHash::Md5)
                         .toHex()));
    }

    void labelKeepsTheBulletButTheHeaderDropsNonAscii() {
        DeviceIdentitySources sources;
        sources.osReleasePaths = {write(QStringLiteral("label-os-release"),
                                        "NAME=x\nID=x\nPRETTY_NAME=\"Đèn Lồng OS 1.0 \u00e9t\u00e9\"\n")};
        sources.machineIdPath = missing(QStringLiteral("machine-id"));
        const QString label = composeDeviceLabel(sources);
        QCOMPARE(label,
                 QStringLiteral("Đèn Lồng OS 1.0 \u00e9t\u00e9 \u2022 Linux (") + readAppVersion() + u')');
        QCOMPARE(printableAsciiOnly(label),
                 QStringLiteral("n Lng OS 1.0 t  Linux (") + readAppVersion() + u')');
        QCOMPARE(printableAsciiOnly(QStringLiteral("a\r\nb\tc\x7f~")), QStringLiteral("abc~"));

        sources.osReleasePaths = {missing(QStringLiteral("os-release"))};
        QCOMPARE(composeDeviceLabel(sources),
                 QStringLiteral("Linux \u2022 Linux (") + readAppVersion() + u')');
    }

    void headersAreComputedOnceAndShared() {
        DeviceIdentitySources sources;
        sources.osReleasePaths = {
            write(QStringLiteral("shared-os-release"), "NAME=N\nID=i\nPRETTY_NAME=P\n")};
        sources.machineIdPath = write(QStringLiteral("shared-machine-id"), "m\n");
        setDeviceIdentitySources(sources);
        const int before = hardwareIdComputationCount();

        auto first = hardwareIdHeader();
        auto second = hardwareIdHeader();
        QCOMPARE(QCoro::waitFor(std::move(first)), std::optional<QString>(md5Hex(QStringLiteral("N:i:m"))));
        QCOMPARE(QCoro::waitFor(std::move(second)), std::optional<QString>(md5Hex(QStringLiteral("N:i:m"))));
        QCOMPARE(QCoro::waitFor(hardwareIdHeader()), std::optional<QString>(md5Hex(QStringLiteral("N:i:m"))));
        QCOMPARE(hardwareIdComputationCount(), before + 1);
        QCOMPARE(QCoro::waitFor(deviceLabelHeader()),
                 std::optional<QString>(QStringLiteral("P  Linux (") + readAppVersion() + u')'));

        // New sources drop the cached values.
        write(QStringLiteral("shared-machine-id"), "other");
        setDeviceIdentitySources(sources);
        QCOMPARE(QCoro::waitFor(hardwareIdHeader()),
                 std::optional<QString>(md5Hex(QStringLiteral("N:i:other"))));
        QCOMPARE(hardwareIdComputationCount(), before + 2);
    }
};

QTEST_GUILESS_MAIN(DeviceIdentityTest)
#include "tst_device_identity.moc"
