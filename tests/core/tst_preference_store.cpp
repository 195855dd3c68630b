#include "DeploymentSettings.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "PrefsCipher.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

class PreferenceStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString storePath() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

    PreferenceStore* open()
    {
        resetPreferenceStoreForTesting();
        return QCoro::waitFor(openPreferenceStore(storePath()));
    }

private Q_SLOTS:
    void init()
    {
        QFile::remove(storePath());
        open();
    }

    void knownVectorMatchesAnIndependentImplementation()
    {
        // Computed once with python3-cryptography's AESGCM (16 zero bytes of nonce).
        const AesGcmCipher cipher(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("test-ad"));
        QCOMPARE(cipher.encrypt(QStringLiteral("AUTH_DATA")), QStringLiteral("gvhIrqvqecXSa45aiVkpWA/0SEB7UAtgVA=="));
        QCOMPARE(cipher.encrypt(QStringLiteral("Xin chào 你好")),
                 QStringLiteral("m8RyxpfG+zH8vdWJ5I2aLkrgLY9LBE+wAuH4TVFF0mM="));
        QCOMPARE(cipher.decrypt(QStringLiteral("m8RyxpfG+zH8vdWJ5I2aLkrgLY9LBE+wAuH4TVFF0mM=")),
                 QStringLiteral("Xin chào 你好"));
    }

    void decipherFailuresGiveTheInputBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not base64") << QStringLiteral("plain text!");
        QTest::newRow("too short") << QStringLiteral("AAAA");
        QTest::newRow("tag mismatch") << QStringLiteral("gvhIrqvqecXSa45aiVkpWA/0SEB7UAtgVB==");
        QTest::newRow("empty") << QString();
    }
    void decipherFailuresGiveTheInputBack()
    {
        QFETCH(QString, stored);
        QCOMPARE(prefsCipher().decrypt(stored), stored);
        QCOMPARE(decryptPrefText(stored), std::optional<QString>(stored));
        QCOMPARE(decryptPrefText(std::nullopt), std::nullopt);
    }

    void textsRoundTripAndNeverReachTheDiskInPlain()
    {
        const QString name = QStringLiteral("tên_khóa_键");
        const QString value = QStringLiteral("Kết nối thành công — 连接成功");
        QVERIFY(QCoro::waitFor(setEncryptedString(name, value)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("token-123"))));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("token-456"))));
        QVERIFY(QCoro::waitFor(setIntPref(prefs::kDataIndex, 7)));
        QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsLoginWeb, true)));

        QCOMPARE(readEncryptedString(name), std::optional<QString>(value));
        // Read back from disk, not from memory.
        open();
        QCOMPARE(readEncryptedString(name), std::optional<QString>(value));
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::optional<QString>(QStringLiteral("token-456")));
        QCOMPARE(readIntPref(prefs::kDataIndex), std::optional<qint64>(7));
        QVERIFY(readBoolPref(prefs::kIsLoginWeb));
        QCOMPARE(PreferenceStore::instance()->entryCount(), std::size_t(4)); // one entry per name

        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString onDisk = QString::fromUtf8(file.readAll());
        for (const QString& plain : {name, value, QStringLiteral("AUTH_DATA"), QStringLiteral("token-456"),
                                     QStringLiteral("DATA_INDEX"), QStringLiteral("isLoginWeb")})
            QVERIFY2(!onDisk.contains(plain), qPrintable(plain));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                       QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void storedTextThatIsNotCipherTextReadsAsStored()
    {
        QVERIFY(PreferenceStore::instance()->platform().write(PreferenceStore::storedKey(prefs::kEmail),
                                                               QStringLiteral("not-base64!")));
        open();
        QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("not-base64!")));
    }

    void removeAuthTokenRemovesFromMemoryAndDisk()
    {
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("t"))));
        QCoro::waitFor(removeAuthToken());
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::nullopt);
        open();
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::nullopt);
    }

    void selectedServerIndexDefaultsToTheAutomaticChoice() { QCOMPARE(readSelectedServerIndex(), -1); }

    void serverListIsAnArrayOfTexts()
    {
        QVERIFY(readServerList() == nlohmann::ordered_json::array());
        QVERIFY(QCoro::waitFor(saveServerList({R"({"name":"A"})", R"({"name":"B"})"})));
        const auto list = readServerList();
        QCOMPARE(list.size(), std::size_t(2));
        QVERIFY(list[0].is_string());
        QCOMPARE(QString::fromStdString(list[1].get<std::string>()), QStringLiteral(R"({"name":"B"})"));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kDataList, QStringLiteral("{\"not\":\"an array\"}"))));
        QVERIFY(readServerList() == nlohmann::ordered_json::array());
    }

    void reloadSeesAnotherWritersValues()
    {
        PlatformStore other(storePath());
        QVERIFY(other.write(PreferenceStore::storedKey(prefs::kEmail), encryptPrefText(QStringLiteral("a@b.c"))));
        QCOMPARE(readEncryptedString(prefs::kEmail), std::nullopt);
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("a@b.c")));
    }

    void unwritableStoreReportsFalse()
    {
        // A store whose folder is a regular file cannot be written by anyone, root included.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        PreferenceStore store(std::make_unique<PlatformStore>(blocker + QStringLiteral("/preferences.json")));
        QVERIFY(!QCoro::waitFor(store.setEncryptedString(prefs::kEmail, QStringLiteral("x"))));
        // Memory keeps the new value until the next reload.
        QCOMPARE(store.readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("x")));
    }

    void concurrentOpeningsShareOneStore()
    {
        resetPreferenceStoreForTesting();
        auto a = openPreferenceStore(storePath());
        auto b = openPreferenceStore(storePath());
        PreferenceStore* first = QCoro::waitFor(std::move(a));
        PreferenceStore* second = QCoro::waitFor(std::move(b));
        QVERIFY(first);
        QCOMPARE(first, second);
    }

    void builtInConstantDeciphersToItsPlainValue()
    {
        QCOMPARE(checkDeploymentSettings(deployment()), QString());
        QCOMPARE(decryptBuiltInValue(), deployment().builtInPlainValue);
    }

    void base64TextDecoding_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("standard") << QStringLiteral("SGVsbG8gd29ybGQ=") << QStringLiteral("Hello world");
        QTest::newRow("unpadded") << QStringLiteral("SGVsbG8gd29ybGQ") << QStringLiteral("Hello world");
        QTest::newRow("url-safe, unpadded") << QStringLiteral("fn5-Pw") << QStringLiteral("~~~?");
        QTest::newRow("vietnamese") << QString::fromLatin1(QStringLiteral("Tiếng Việt").toUtf8().toBase64())
                                    << QStringLiteral("Tiếng Việt");
        QTest::newRow("not utf-8") << QStringLiteral("/w==") << QStringLiteral("/w==");
        QTest::newRow("not base64") << QStringLiteral("vmess://abc") << QStringLiteral("vmess://abc");
    }
    void base64TextDecoding()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(decodeBase64UrlText(input), expected);
    }

    void killedWriterNeverLeavesATornStore()
    {
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/store_writer");
        QVERIFY(QFile::exists(writer));
        const QString path = m_dir.filePath(QStringLiteral("crash/preferences.json"));
        const QString big = QString(20000, QLatin1Char('x'));
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 25; ++round) {
            QProcess child;
            child.start(writer, {path, big});
            QVERIFY(child.waitForStarted());
            QTest::qWait(int(rng->bounded(5, 60)));
            child.kill();
            child.waitForFinished();
            PlatformStore store(path);
            const auto map = store.readAll();
            QVERIFY2(map.has_value(), "the store no longer parses");
            if (map->empty())
                continue; // killed before the first write
            const auto it = map->find(PreferenceStore::storedKey(QStringLiteral("COUNTER")));
            QVERIFY(it != map->end());
            const QString value = prefsCipher().decrypt(it->second.toString());
            QVERIFY2(value.startsWith(big), "a value was torn");
        }
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "tst_preference_store.moc"
