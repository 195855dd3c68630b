// The deployment settings of the support contacts and the purchase check: the
// development file the build installs carries them all, and a file with a broken
// hotline list keeps the good numbers and drops the rest. The start-up check in
// its two parts, and the cipher library it needs, taken only when it is whole.

#include "CryptoLibrary.h"
#include "DeploymentSettings.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace quolva;

class TestDeploymentSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theInstalledDevelopmentFileCarriesTheContacts() {
        QString error;
        const DeploymentSettings settings = loadDeploymentSettings(defaultDeploymentPath(), &error);
        QVERIFY2(settings.loaded, qPrintable(error));
        QVERIFY(checkDeploymentSettings(settings).isEmpty());
        for (const QString& link :
             {settings.contactZaloUrl, settings.contactTelegramUrl, settings.contactWhatsAppUrl})
            QCOMPARE(QUrl(link).scheme(), QStringLiteral("https"));
        QVERIFY(settings.contactTelegramHandle.startsWith(u'@'));
        QCOMPARE(QUrl(settings.purchaseVerificationUrl).scheme(), QStringLiteral("https"));
        QCOMPARE(settings.hotlines.size(), 3);
        QCOMPARE(settings.hotlines.at(0).flag, QStringLiteral("RU"));
        QCOMPARE(settings.hotlines.at(1).flag, QStringLiteral("VN"));
        QCOMPARE(settings.hotlines.at(2).flag, QStringLiteral("VN"));
        for (const HotlineNumber& number : settings.hotlines) {
            // Dial forms are digits, an international one with its leading "+".
            QVERIFY2(QRegularExpression(QStringLiteral("^\\+?[0-9]+$")).match(number.dial).hasMatch(),
                     qPrintable(number.dial));
            QString digits = number.display;
            digits.remove(u'.');
            QCOMPARE(digits, number.dial);
        }
    }

    void hotlineEntriesThatAreNoNumberAreLeftOut_data() {
        QTest::addColumn<QByteArray>("hotlines");
        QTest::addColumn<QStringList>("dials");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("not a list") << QByteArray(R"("0901234567")") << QStringList{} << QStringList{};
        QTest::newRow("entries of other kinds and without a dial form")
            << QByteArray(R"([7, "x", {"display": "0901.234.567"}, {"dial": 5},
                           {"display": "0901.234.567", "dial": "0901234567", "flag": "VN"}])")
            << QStringList{QStringLiteral("0901234567")} << QStringList{QStringLiteral("0901.234.567")};
        QTest::newRow("a number without its shown form shows its dial form")
            << QByteArray(R"([{"dial": "+79151234567", "flag": "RU"}])")
            << QStringList{QStringLiteral("+79151234567")} << QStringList{QStringLiteral("+79151234567")};
    }
    void hotlineEntriesThatAreNoNumberAreLeftOut() {
        QFETCH(QByteArray, hotlines);
        QFETCH(QStringList, dials);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        const QString path =
            test::writeTestFile(dir, QStringLiteral("deployment.json"), "{\"hotlines\": " + hotlines + "}");
        const DeploymentSettings settings = loadDeploymentSettings(path);
        QVERIFY(settings.loaded);
        QStringList gotDials;
        QStringList gotShown;
        for (const HotlineNumber& number : settings.hotlines) {
            gotDials << number.dial;
            gotShown << number.display;
        }
        QCOMPARE(gotDials, dials);
        QCOMPARE(gotShown, shown);
    }

    // The app checks the shape before anything is shown and the deciphering after its
    // first frame: each part finds its own faults, and the whole check finds both.
    void theStartCheckInItsTwoParts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shapeGood");
        QTest::addColumn<bool>("cipherGood");
        QTest::newRow("as installed") << QString() << QString() << true << true;
        QTest::newRow("a short store key")
            << QStringLiteral("storeKey") << QStringLiteral("short") << false << true;
        QTest::newRow("a constant of another plain value")
            << QStringLiteral("builtInPlainValue") << QStringLiteral("something else") << true << false;
    }
    void theStartCheckInItsTwoParts() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, shapeGood);
        QFETCH(bool, cipherGood);
        DeploymentSettings settings = loadDeploymentSettings(defaultDeploymentPath());
        QVERIFY(settings.loaded);
        if (key == QLatin1String("storeKey"))
            settings.storeKey = value;
        else if (key == QLatin1String("builtInPlainValue"))
            settings.builtInPlainValue = value;
        QCOMPARE(checkDeploymentShape(settings).isEmpty(), shapeGood);
        QCOMPARE(checkBuiltInCipherText(settings).isEmpty(), cipherGood);
        QCOMPARE(checkDeploymentSettings(settings).isEmpty(), shapeGood && cipherGood);
    }

    void theCipherLibraryIsTakenOnlyWithAllItsFunctions_data() {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the system's") << QByteArray(cryptoLibraryFileName()) << true;
        QTest::newRow("no such file") << QByteArrayLiteral("libquolva-no-such-crypto.so.3") << false;
        QTest::newRow("another library") << QByteArrayLiteral("libz.so.1") << false;
    }
    void theCipherLibraryIsTakenOnlyWithAllItsFunctions() {
        QFETCH(QByteArray, fileName);
        QFETCH(bool, taken);
        const std::optional<CryptoLibrary> library = loadCryptoLibrary(fileName.constData());
        QCOMPARE(library.has_value(), taken);
        if (library)
            QVERIFY(library->newContext() != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDeploymentSettings)
#include "tst_deployment_settings.moc"
