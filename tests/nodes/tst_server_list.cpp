// The stored server list, its cache, the selection entries and the
// load-balancing profiles.

#include "ServerList.h"

#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <StoredSettings.h>

using namespace quolva;

namespace {

ServerEntry node(const char* name, const char* flag = "VN") {
    ServerEntry e;
    e.name = QString::fromUtf8(name);
    e.flag = QString::fromLatin1(flag);
    e.data = QStringLiteral("trojan://pw@%1.example.com").arg(QString::fromUtf8(name));
    return e;
}

QList<ServerEntry> threeNodes() {
    return {node("one"), node("two", "SG"), node("three", "HK")};
}

bool storeRaw(const QString& text) {
    const bool ok = QCoro::waitFor(setEncryptedString(QString::fromLatin1(prefs::kDataList), text));
    clearServerListCache();
    return ok;
}

} // namespace

class ServerListTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("preferences.json")))));
    }

    void init() { QVERIFY(storeRaw(QStringLiteral("[]"))); }

    void entryJsonForms() {
        ServerEntry sparse;
        sparse.name = QStringLiteral("Tokyo \"1\"");
        sparse.data = QStringLiteral("ss://h");
        sparse.flag = QStringLiteral("JP");
        QCOMPARE(
            serverEntryToJsonText(sparse),
            QStringLiteral("{\"name\":\"Tokyo "
                           "\\\"1\\\"\",\"info\":null,\"data\":\"ss://h\",\"flag\":\"JP\",\"ping\":null}"));
        const ServerEntry back = serverEntryFromJson(serverEntryToJson(sparse));
        QCOMPARE(back, sparse);
        QVERIFY(!back.info && !back.ping);

        ServerEntry full = sparse;
        full.info = QStringLiteral("second line");
        full.ping = 42;
        QCOMPARE(serverEntryFromJson(serverEntryToJson(full)), full);

        // Missing keys and values of the wrong type read as none.
        const auto odd = serverEntryFromJson(
            nlohmann::ordered_json::parse("{\"name\":7,\"flag\":\"SG\",\"ping\":\"12\",\"data\":[\"x\"]}"));
        QCOMPARE(odd.flag, std::optional<QString>(QStringLiteral("SG")));
        QVERIFY(!odd.name && !odd.data && !odd.info && !odd.ping);
        QVERIFY(!serverEntryFromJson(nlohmann::ordered_json::parse("{\"ping\":1e3}")).ping);
        QVERIFY(!serverEntryFromJson(nlohmann::ordered_json::parse("{\"ping\":99999999999}")).ping);
    }

    void storedAsAnArrayOfEntryTexts() {
        QVERIFY(QCoro::waitFor(saveServerList(threeNodes())));
        const auto stored = readServerList();
        QCOMPARE(stored.size(), std::size_t(3));
        for (std::size_t i = 0; i < stored.size(); ++i) {
            QVERIFY(stored[i].is_string());
            QCOMPARE(QString::fromStdString(stored[i].get<std::string>()),
                     serverEntryToJsonText(threeNodes()[qsizetype(i)]));
        }
    }

    void saveEmptiesTheCache() {
        QVERIFY(QCoro::waitFor(saveServerList(threeNodes())));
        QCOMPARE(loadServerList(), threeNodes());
        QVERIFY(QCoro::waitFor(saveServerList({node("fresh")})));
        QCOMPARE(loadServerList(), QList<ServerEntry>({node("fresh")}));

        // The cache is what later loads see, until the next save.
        QVERIFY(
            QCoro::waitFor(setEncryptedString(QString::fromLatin1(prefs::kDataList), QStringLiteral("[]"))));
        QCOMPARE(loadServerList().size(), 1);
        clearServerListCache();
        QVERIFY(loadServerList().isEmpty());
    }

    void malformedStoredListLoadsEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("{{{");
        QTest::newRow("an object") << QStringLiteral("{\"name\":\"x\"}");
        QTest::newRow("array of objects") << QStringLiteral("[{\"name\":\"x\"}]");
        QTest::newRow("item text not JSON") << QStringLiteral("[\"{\\\"name\\\":\\\"ok\\\"}\",\"nope\"]");
        QTest::newRow("item text a list") << QStringLiteral("[\"[1,2]\"]");
        QTest::newRow("item a number") << QStringLiteral("[1]");
    }
    void malformedStoredListLoadsEmpty() {
        QFETCH(QString, stored);
        QVERIFY(storeRaw(stored));
        QVERIFY(loadServerList().isEmpty());
        QCOMPARE(currentServerEntry(0, loadServerList()).flag,
                 std::optional<QString>(QStringLiteral("NO_SERVER")));
    }

    void currentEntry_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("indexMissing");
        QTest::addColumn<int>("listSize"); // -1: no list at all
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("flag");
        const QString noServer = QStringLiteral("No Server Available, Login Account First !!");
        QTest::newRow("index inside") << 1 << false << 3 << QStringLiteral("two") << QStringLiteral("SG");
        QTest::newRow("index past the end")
            << 5 << false << 3 << QStringLiteral("one") << QStringLiteral("VN");
        QTest::newRow("index at the end") << 3 << false << 3 << QStringLiteral("one") << QStringLiteral("VN");
        QTest::newRow("negative: automatic")
            << -1 << false << 3 << QStringLiteral("Auto Server") << QStringLiteral("AUTO");
        QTest::newRow("missing index counts as 0")
            << 0 << true << 3 << QStringLiteral("one") << QStringLiteral("VN");
        QTest::newRow("empty list") << -1 << false << 0 << noServer << QStringLiteral("NO_SERVER");
        QTest::newRow("empty list, any index") << 2 << false << 0 << noServer << QStringLiteral("NO_SERVER");
        QTest::newRow("no list") << 0 << true << -1 << noServer << QStringLiteral("NO_SERVER");
    }
    void currentEntry() {
        QFETCH(int, index);
        QFETCH(bool, indexMissing);
        QFETCH(int, listSize);
        QFETCH(QString, name);
        QFETCH(QString, flag);
        std::optional<QList<ServerEntry>> list;
        if (listSize >= 0)
            list = threeNodes().mid(0, listSize);
        const ServerEntry e =
            currentServerEntry(indexMissing ? std::nullopt : std::optional<int>(index), list);
        QCOMPARE(e.name, std::optional<QString>(name));
        QCOMPARE(e.flag, std::optional<QString>(flag));
    }

    void automaticEntry() {
        const ServerEntry e = autoServerEntry();
        QCOMPARE(e.info, std::optional<QString>(QStringLiteral("Auto-selects the best or random server")));
        QVERIFY(!e.data && !e.ping);
    }

    void loadBalancingProfilesAndEntries() {
        const auto profiles = loadBalancingProfiles();
        QCOMPARE(profiles.size(), 3);
        QCOMPARE(profiles[0].title, QStringLiteral("Load Balancing · Lowest ping"));
        QCOMPARE(profiles[1].description,
                 QStringLiteral("Auto-selects from stable server group and switches on failure"));
        QCOMPARE(profiles[2].strategy, LoadBalancingStrategy::roundRobin);
        QCOMPARE(loadBalancingProfileAt(9).strategy, LoadBalancingStrategy::leastPing);
        QCOMPARE(loadBalancingProfileAt(-1).index, 0);
        QCOMPARE(loadBalancingProfileAt(1).strategy, LoadBalancingStrategy::leastLoad);

        const auto entries = balanceProfileEntries();
        QCOMPARE(entries.size(), 3);
        const QStringList data{QStringLiteral("lb://leastPing"), QStringLiteral("lb://leastLoad"),
                               QStringLiteral("lb://roundRobin")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i].flag, std::optional<QString>(QStringLiteral("AUTO")));
            QCOMPARE(entries[i].name, std::optional<QString>(profiles[i].title));
            QCOMPARE(entries[i].info, std::optional<QString>(profiles[i].description));
            QCOMPARE(entries[i].data, std::optional<QString>(data[i]));
            QCOMPARE(loadBalancingStrategyByName(data[i].mid(5)), std::optional(profiles[i].strategy));
        }
        QCOMPARE(loadBalancingStrategyByName(QStringLiteral("LeastPing")), std::nullopt);
    }

    void storedProfileIndex() {
        const QString key = QString::fromLatin1(prefs::kLoadBalancingProfileIndex);
        QCOMPARE(readLoadBalanceProfile(), 0);
        QVERIFY(QCoro::waitFor(setIntPref(key, 2)));
        QCOMPARE(readLoadBalanceProfile(), 2);
        QVERIFY(QCoro::waitFor(setIntPref(key, 7)));
        QCOMPARE(readLoadBalanceProfile(), 0);
    }
};

QTEST_GUILESS_MAIN(ServerListTest)
#include "tst_server_list.moc"
