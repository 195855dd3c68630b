// The deployment check that the app runs at the first use of a cipher: a store with
// nothing in it answers every read without one (a first start sets up no cipher),
// and the check runs once, before the first write enciphers anything. Until then the
// process has not even mapped libcrypto.
// One test in its own process: the first use happens once per process.

#include "PreferenceStore.h"
#include "PrefsCipher.h"
#include "support/ProcessMaps.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

namespace {
bool cryptoLibraryMapped() {
    return test::isMapped("libcrypto", false);
}
} // namespace

class TestFirstCipherUse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anEmptyStoreReadsWithoutACipherAndTheCheckPrecedesTheFirstWrite() {
        int checks = 0;
        QString storedWhenChecked;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        PreferenceStore store(std::make_unique<PlatformStore>(path));
        store.replaceMemory({});
        setFirstCipherUseCheck([&] {
            ++checks;
            storedWhenChecked = QString::number(store.entryCount());
        });

        QCOMPARE(store.readEncryptedString(QStringLiteral("LANGUAGE_CODE")), std::nullopt);
        QCOMPARE(store.readIntPref(QStringLiteral("DATA_INDEX")), std::nullopt);
        QCOMPARE(store.readBoolPref(QStringLiteral("ONBOARDED"), true), true);
        QCOMPARE(checks, 0);
        QVERIFY(!cryptoLibraryMapped());

        QVERIFY(QCoro::waitFor(store.setBoolPref(QStringLiteral("ONBOARDED"), true)));
        QCOMPARE(checks, 1);
        QCOMPARE(storedWhenChecked, QStringLiteral("0"));
        QVERIFY(cryptoLibraryMapped());
        QCOMPARE(store.readBoolPref(QStringLiteral("ONBOARDED")), true);
        QVERIFY(
            QCoro::waitFor(store.setEncryptedString(QStringLiteral("LANGUAGE_CODE"), QStringLiteral("vi"))));
        QCOMPARE(store.readEncryptedString(QStringLiteral("LANGUAGE_CODE")), QStringLiteral("vi"));
        QCOMPARE(decryptBuiltInValue().isEmpty(), false);
        QCOMPARE(checks, 1);
    }
};

QTEST_GUILESS_MAIN(TestFirstCipherUse)
#include "tst_first_cipher_use.moc"
