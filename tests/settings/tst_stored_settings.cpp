// The stored settings' readers: each default, range and parse, and the freshness
// of the server list.

#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "StoredSettings.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

// Qt Test runs all the cases on one object, so m_dir is shared between them and lives until the
// last one is done. What keeps the cases independent is init(), which gives each of them an empty
// store.
class StoredSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one. With
    // the old file removed the store opens with nothing in it, which the checks of defaults rely
    // on.
    void init() {
        resetPreferenceStoreForTesting();
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("preferences.json")))));
    }

    void readersApplyTheirDefaultsAndRanges() {
        QCOMPARE(readLoadBalanceProfile(), 0);
        QCOMPARE(readDnsPreset(), 0);
        QCOMPARE(readPingMode(), 1);
        QCOMPARE(readAutoUpdateMinutes(), qint64(660));
        QVERIFY(readOptimizeRouting());
        QVERIFY(readAutoUpdateServer());
        QVERIFY(!readAutoConnect());
        QVERIFY(!readLoadBalanced());

        // A value outside the range falls back to the default and is not clamped: 5 reads as 0,
        // not as the highest allowed profile.
        QVERIFY(QCoro::waitFor(setIntPref(prefs::kLoadBalancingProfileIndex, 5)));
        QVERIFY(QCoro::waitFor(setIntPref(prefs::kDnsCustom, -1)));
        QCOMPARE(readLoadBalanceProfile(), 0);
        QCOMPARE(readDnsPreset(), 0);
        QVERIFY(QCoro::waitFor(setIntPref(prefs::kLoadBalancingProfileIndex, 2)));
        QVERIFY(QCoro::waitFor(setIntPref(prefs::kDnsCustom, 3)));
        QCOMPARE(readLoadBalanceProfile(), 2);
        QCOMPARE(readDnsPreset(), 3);
    }

    void serverListFreshnessFollowsAutoUpdateMinutes() {
        QVERIFY(!isServerListFresh());
        // 659 minutes is one below the default limit of 660, which leaves a minute of slack for
        // the time between saving and checking.
        QVERIFY(QCoro::waitFor(saveServerUpdateTime(nowMs() - 659 * 60000LL)));
        QVERIFY(isServerListFresh());
        // At 660 minutes the age has reached the limit and the list counts as stale. Time that
        // passes before the check can only make it older, so this side needs no slack.
        QVERIFY(QCoro::waitFor(saveServerUpdateTime(nowMs() - 660 * 60000LL)));
        QVERIFY(!isServerListFresh());
        // The stored time stays the same and only the limit moves. An age of 660 is below 700, so
        // the list is fresh again, which shows that the limit is read at the check.
        QVERIFY(QCoro::waitFor(setIntPref(prefs::kAutoUpdateMinutes, 700)));
        QVERIFY(isServerListFresh());
        // Stored before the clock was set back: how old the list is cannot be told.
        QVERIFY(QCoro::waitFor(saveServerUpdateTime(nowMs() + 60000LL)));
        QVERIFY(!isServerListFresh());
    }

    // The "present" column separates a setting that was never stored from one with a text in it.
    // Names must match exactly: a different case or a leading blank already gives systemProxy.
    void connectionTypeFromItsStoredName_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<ConnectionType>("expected");
        QTest::newRow("proxy") << "proxy" << true << ConnectionType::proxy;
        QTest::newRow("systemProxy") << "systemProxy" << true << ConnectionType::systemProxy;
        QTest::newRow("vpn") << "vpn" << true << ConnectionType::vpn;
        QTest::newRow("case differs") << "VPN" << true << ConnectionType::systemProxy;
        QTest::newRow("blank around") << " vpn" << true << ConnectionType::systemProxy;
        QTest::newRow("unknown") << "RoruZed" << true << ConnectionType::systemProxy;
        QTest::newRow("missing") << "" << false << ConnectionType::systemProxy;
    }
    void connectionTypeFromItsStoredName() {
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(ConnectionType, expected);
        QTemporaryDir dir;
        resetPreferenceStoreForTesting();
        QVERIFY(QCoro::waitFor(openPreferenceStore(dir.filePath(QStringLiteral("preferences.json")))));
        if (present)
            QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kConnectionType, stored)));
        QCOMPARE(readConnectionType(), expected);
        // The name written for a type must parse back to that type. The rows expect each of the
        // three types at least once, so this covers them all.
        QCOMPARE(parseConnectionType(connectionTypeName(expected)), expected);
        resetPreferenceStoreForTesting();
    }

    // The values written here differ from the defaults checked above, such as 30 against 660
    // minutes, so a writer that stored nothing would be noticed.
    void writersStoreWhatTheReadersRead() {
        QVERIFY(QCoro::waitFor(saveConnectionType(ConnectionType::vpn)));
        QVERIFY(QCoro::waitFor(saveDnsPreset(2)));
        QVERIFY(QCoro::waitFor(savePingMode(0)));
        QVERIFY(QCoro::waitFor(saveLoadBalanceProfile(1)));
        QVERIFY(QCoro::waitFor(saveAutoConnect(true)));
        QVERIFY(QCoro::waitFor(saveAutoUpdateServer(false)));
        QVERIFY(QCoro::waitFor(saveAutoUpdateMinutes(30)));
        // From the file, not only from memory.
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        // Looks at the stored text itself, because a writer and a reader that agreed on another
        // spelling would still pass the next check.
        QCOMPARE(readEncryptedString(prefs::kConnectionType), std::optional<QString>(QStringLiteral("vpn")));
        QCOMPARE(readConnectionType(), ConnectionType::vpn);
        QCOMPARE(readDnsPreset(), 2);
        QCOMPARE(readPingMode(), 0);
        QCOMPARE(readLoadBalanceProfile(), 1);
        QVERIFY(readAutoConnect());
        QVERIFY(!readAutoUpdateServer());
        QCOMPARE(readAutoUpdateMinutes(), qint64(30));
    }
};

QTEST_GUILESS_MAIN(StoredSettingsTest)
#include "tst_stored_settings.moc"
