/*
 * Drives the enciphered preference store through real files and checks what survives reopening,
 * outside writes, damage, a full disk and a killed writer. Most tests write through the free
 * preference functions, which act on one shared store, then call open() to drop that store and
 * load the file again, so that the later reads prove what reached the disk. Others put a
 * PlatformStore of their own on a path to plant raw entries or to look at them without the
 * deciphering layer. The asynchronous calls are run to their end with QCoro::waitFor, so each step
 * is finished before the next one begins.
 */
#include "DeploymentSettings.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "PrefsCipher.h"

#include "support/TestFiles.h"
#include "support/TinyFileSystem.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using quolva::test::TinyFileSystem;

namespace {

// Fills the file system that holds dir up to its last free byte, then gives back `spare` bytes.
void fillFileSystem(const QString& dir, qint64 spare) {
    QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
    // Unbuffered, so that a full disk shows in the result of write() instead of at a later flush;
    // the loop below ends on that result.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    const QByteArray block(512, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    // Cutting the tail off the filler is what frees the room. The lower bound of 0 covers a
    // `spare` larger than the filler itself.
    QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - spare)));
}

} // namespace

class PreferenceStoreTest : public QObject {
    Q_OBJECT

private:
    // One folder serves all tests and data rows of the run. init() clears only the store file, so
    // a test that leaves other files here has to remove them itself if they could disturb a later
    // one.
    QTemporaryDir m_dir;
    QString storePath() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

    // The reset has to come first: the shared store would otherwise still be there, and a read
    // could be answered from memory instead of the file.
    PreferenceStore* open() {
        resetPreferenceStoreForTesting();
        return QCoro::waitFor(openPreferenceStore(storePath()));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The file goes before the
    // opening, so the shared store starts without entries.
    void init() {
        QFile::remove(storePath());
        open();
    }

    void knownVectorMatchesAnIndependentImplementation() {
        // Computed once with python3-cryptography's AESGCM (16 zero bytes of nonce).
        const AesGcmCipher cipher(QStringLiteral("0123456789abcdef0123456789abcdef"),
                                  QStringLiteral("test-ad"));
        // The result can be compared with a literal because encrypt() gives the same output for
        // the same input. The 9 bytes of AUTH_DATA and the 16-byte tag make 25 bytes, which are 36
        // base64 characters, so the text has no room for a nonce.
        QCOMPARE(cipher.encrypt(QStringLiteral("AUTH_DATA")),
                 QStringLiteral("gvhIrqvqecXSa45aiVkpWA/0SEB7UAtgVA=="));
        QCOMPARE(cipher.encrypt(QStringLiteral("Xin chào 你好")),
                 QStringLiteral("m8RyxpfG+zH8vdWJ5I2aLkrgLY9LBE+wAuH4TVFF0mM="));
        QCOMPARE(cipher.decrypt(QStringLiteral("m8RyxpfG+zH8vdWJ5I2aLkrgLY9LBE+wAuH4TVFF0mM=")),
                 QStringLiteral("Xin chào 你好"));
    }

    void decipherFailuresGiveTheInputBack_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not base64") << QStringLiteral("plain text!");
        // Four characters decode to three bytes, fewer than the 16 bytes of the tag alone.
        QTest::newRow("too short") << QStringLiteral("AAAA");
        QTest::newRow("tag mismatch") << QStringLiteral("gvhIrqvqecXSa45aiVkpWA/0SEB7UAtgVB==");
        QTest::newRow("empty") << QString();
    }
    // A failed deciphering is not reported as an error: the caller gets the stored text itself. A
    // missing value stays missing, so it can still be told apart from an unreadable one.
    void decipherFailuresGiveTheInputBack() {
        QFETCH(QString, stored);
        QCOMPARE(prefsCipher().decrypt(stored), stored);
        QCOMPARE(decryptPrefText(stored), std::optional<QString>(stored));
        QCOMPARE(decryptPrefText(std::nullopt), std::nullopt);
    }

    void textsRoundTripAndNeverReachTheDiskInPlain() {
        const QString name = QStringLiteral("tên_khóa_键");
        const QString value = QStringLiteral("Kết nối thành công — 连接成功");
        QVERIFY(QCoro::waitFor(setEncryptedString(name, value)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("token-123"))));
        // The second write under the same name has to replace the first one, both in the value
        // read back and in the entry count below.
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
        // Five writes went to four names. This holds only while a name gives the same stored key
        // each time; a key enciphered differently per write would add an entry instead of
        // replacing one.
        QCOMPARE(PreferenceStore::instance()->entryCount(), std::size_t(4)); // one entry per name

        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString onDisk = QString::fromUtf8(file.readAll());
        // Names are looked for as well as values, since the keys of the file are enciphered too.
        for (const QString& plain : {name, value, QStringLiteral("AUTH_DATA"), QStringLiteral("token-456"),
                                     QStringLiteral("DATA_INDEX"), QStringLiteral("isLoginWeb")})
            QVERIFY2(!onDisk.contains(plain), qPrintable(plain));
        // The mask keeps the group and other bits, and none may be set: the file is for its owner
        // alone.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void storedTextThatIsNotCipherTextReadsAsStored() {
        // Writing through platform() goes past the enciphering of values, so the file holds a
        // proper stored key with a raw text behind it. The `-` and `!` are outside the standard
        // base64 alphabet, and the text comes back as it is.
        QVERIFY(PreferenceStore::instance()->platform().write(PreferenceStore::storedKey(prefs::kEmail),
                                                              QStringLiteral("not-base64!")));
        open();
        QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("not-base64!")));
    }

    void removeAuthTokenRemovesFromMemoryAndDisk() {
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("t"))));
        QCoro::waitFor(removeAuthToken());
        // Checked once before and once after reopening: the first read shows that memory forgot
        // the token, the second that the file did.
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::nullopt);
        open();
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::nullopt);
    }

    void selectedServerIndexDefaultsToTheAutomaticChoice() { QCOMPARE(readSelectedServerIndex(), -1); }

    void serverListIsAnArrayOfTexts() {
        QVERIFY(readServerList() == nlohmann::ordered_json::array());
        // Each server is a JSON text kept as one string element, not a nested object, so whoever
        // reads the list has to parse each element again.
        QVERIFY(QCoro::waitFor(saveServerList({R"({"name":"A"})", R"({"name":"B"})"})));
        const auto list = readServerList();
        QCOMPARE(list.size(), std::size_t(2));
        QVERIFY(list[0].is_string());
        QCOMPARE(QString::fromStdString(list[1].get<std::string>()), QStringLiteral(R"({"name":"B"})"));
        // Valid JSON of another shape counts as no list, just like the missing entry at the start.
        QVERIFY(
            QCoro::waitFor(setEncryptedString(prefs::kDataList, QStringLiteral("{\"not\":\"an array\"}"))));
        QVERIFY(readServerList() == nlohmann::ordered_json::array());
    }

    void reloadSeesAnotherWritersValues() {
        // A second PlatformStore on the same path plays the other writer. It stores what it is
        // given, so the test enciphers the value itself.
        PlatformStore other(storePath());
        QVERIFY(
            other.write(PreferenceStore::storedKey(prefs::kEmail), encryptPrefText(QStringLiteral("a@b.c"))));
        // The shared store answers from memory and doesn't notice the change in the file until it
        // is told to reload.
        QCOMPARE(readEncryptedString(prefs::kEmail), std::nullopt);
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("a@b.c")));
    }

    void unwritableStoreReportsFalse() {
        // A store whose folder is a regular file cannot be written by anyone, root included.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // This test has a store of its own, so the failed write leaves the shared one untouched.
        PreferenceStore store(std::make_unique<PlatformStore>(blocker + QStringLiteral("/preferences.json")));
        QVERIFY(!QCoro::waitFor(store.setEncryptedString(prefs::kEmail, QStringLiteral("x"))));
        // Memory keeps the new value until the next reload.
        QCOMPARE(store.readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("x")));
    }

    void concurrentOpeningsShareOneStore() {
        resetPreferenceStoreForTesting();
        // Both openings are started before either is waited for, so the second can't count on the
        // first having finished.
        auto a = openPreferenceStore(storePath());
        auto b = openPreferenceStore(storePath());
        PreferenceStore* first = QCoro::waitFor(std::move(a));
        PreferenceStore* second = QCoro::waitFor(std::move(b));
        QVERIFY(first);
        QCOMPARE(first, second);
    }

    void builtInConstantDeciphersToItsPlainValue() {
        // An empty answer is the passing one; a failed comparison therefore prints the text that
        // the check returned.
        QCOMPARE(checkDeploymentSettings(deployment()), QString());
        QCOMPARE(decryptBuiltInValue(), deployment().builtInPlainValue);
    }

    void base64TextDecoding_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("standard") << QStringLiteral("SGVsbG8gd29ybGQ=") << QStringLiteral("Hello world");
        QTest::newRow("unpadded") << QStringLiteral("SGVsbG8gd29ybGQ") << QStringLiteral("Hello world");
        // The `-` stands where the standard alphabet has `+`, and the padding is left out: four
        // characters give three bytes and the last two give the fourth.
        QTest::newRow("url-safe, unpadded") << QStringLiteral("fn5-Pw") << QStringLiteral("~~~?");
        QTest::newRow("vietnamese") << QString::fromLatin1(QStringLiteral("Tiếng Việt").toUtf8().toBase64())
                                    << QStringLiteral("Tiếng Việt");
        // Well-formed base64 whose bytes are not UTF-8 is handed back undecoded, the same as text
        // that is no base64 at all.
        QTest::newRow("not utf-8") << QStringLiteral("/w==") << QStringLiteral("/w==");
        QTest::newRow("not base64") << QStringLiteral("vmess://abc") << QStringLiteral("vmess://abc");
    }
    void base64TextDecoding() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(decodeBase64UrlText(input), expected);
    }

    void fullDiskNeverCostsAStoredValue() {
        const QString mountPoint = m_dir.filePath(QStringLiteral("tiny"));
        TinyFileSystem tiny(mountPoint, 64);
        // Where the mount is not permitted the test is skipped, since filling the ordinary
        // temporary folder would fill the machine's own disk.
        if (!tiny.mounted())
            QSKIP("a tmpfs cannot be mounted here (needs root)");
        const QString path = mountPoint + QStringLiteral("/quolva/preferences.json");
        PreferenceStore store(std::make_unique<PlatformStore>(path));
        std::map<QString, QString> expected;
        // Twelve entries of 200 to 640 characters are written while there is room, so each of
        // these writes must succeed. They are the values that the later refused writes must not
        // cost.
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("entry-%1").arg(i);
            expected[name] = QString(200 + i * 40, QChar(u'a' + i));
            QVERIFY(QCoro::waitFor(store.setEncryptedString(name, expected[name])));
        }
        auto* rng = QRandomGenerator::global();
        int lost = 0;
        int refused = 0;
        for (int trial = 0; trial < 100; ++trial) {
            // From no room at all to a little more than one copy of the store needs.
            fillFileSystem(mountPoint, trial == 0 ? 0 : rng->bounded(0, 32000));
            // The trials go round the twelve names, so each write replaces an existing value, and
            // a refused one has an old value to lose.
            const QString name = QStringLiteral("entry-%1").arg(trial % 12);
            const QString value = QString(3000 + trial, QChar(u'A' + trial % 26));
            // `expected` moves on only when the write reports success. The check below therefore
            // holds both answers to their word: true means that the new value is in the file,
            // false that the old one still is.
            if (QCoro::waitFor(store.setEncryptedString(name, value)))
                expected[name] = value;
            else
                ++refused;
            QFile::remove(mountPoint + QStringLiteral("/filler"));

            // A fresh store on the same path sees only the file. The writing store would answer
            // from memory, which holds a new value even when its write was refused.
            PreferenceStore reread(std::make_unique<PlatformStore>(path));
            QVERIFY(QCoro::waitFor(reread.reload()));
            // All entries are compared, not just the one written, and a missing entry counts as
            // lost too.
            for (const auto& [key, text] : expected)
                lost += reread.readEncryptedString(key) == text ? 0 : 1;
            if (lost)
                QFAIL(qPrintable(QStringLiteral("trial %1 lost %2 stored values").arg(trial).arg(lost)));
            // After a refusal, memory still holds the refused value. Without this step the next
            // successful write could carry it to the disk, where `expected` knows nothing of it
            // and the trial would count it as lost.
            store.replaceMemory(*reread.platform().readAll());
        }
        // Guards against an empty pass: if each write had found room, the test would have shown
        // nothing about a full disk.
        QVERIFY2(refused > 0, "no trial ran out of room");
        qInfo("full disk: %d trials, %d writes refused, 0 stored values lost", 100, refused);
    }

    void damagedFileIsSetAsideAndTheStoreStartsEmpty_data() {
        QTest::addColumn<QByteArray>("content"); // null: a folder in the file's place
        QTest::newRow("truncated") << QByteArray(R"({"a": "b", "c": )");
        // The length is given because the bytes include a zero, at which a plain C string would
        // end.
        QTest::newRow("random bytes") << QByteArray("\x9f\x03\xfe\xc1\x7a\x00\x55\xaa\x81", 9);
        QTest::newRow("nul bytes") << QByteArray(64, '\0');
        // This row and the next two are valid JSON, but the top level is no object, so they can't
        // hold entries and count as damage.
        QTest::newRow("array") << QByteArray(R"(["a", "b"])");
        QTest::newRow("string") << QByteArray(R"("text")");
        QTest::newRow("null") << QByteArray("null");
        // Well-formed JSON of 600,001 bytes, nested far deeper than a store needs. It has to be
        // set aside like the others, without the nesting exhausting the stack.
        QTest::newRow("100000 deep") << QByteArray(R"({"a":)").repeated(100000) + "1" +
                                            QByteArray("}").repeated(100000);
        QTest::newRow("folder") << QByteArray();
    }
    void damagedFileIsSetAsideAndTheStoreStartsEmpty() {
        QFETCH(QByteArray, content);
        const auto damage = [&] {
            if (content.isNull())
                QVERIFY(QDir().mkpath(storePath()));
            else
                test::writeTestFile(m_dir, QStringLiteral("preferences.json"), content);
        };
        // The rows share one folder, and a copy left by an earlier row would push this row's copy
        // on to the next number. A copy may be a file or a folder, so both ways of removal are
        // tried.
        for (const QString& suffix : {QStringLiteral(".damaged"), QStringLiteral(".damaged.1")}) {
            QFile::remove(storePath() + suffix);
            QDir(storePath() + suffix).removeRecursively();
        }

        damage();
        // Opening must still give a usable store: the damage is told through takeDamagedCopy(),
        // not through a null pointer.
        PreferenceStore* store = open();
        QVERIFY(store);
        QCOMPARE(store->entryCount(), std::size_t(0));
        QCOMPARE(store->takeDamagedCopy(), storePath() + QStringLiteral(".damaged"));
        QCOMPARE(store->takeDamagedCopy(), QString()); // told once
        // Writing again shows that the damaged item no longer stands in the way at the store's own
        // path, which matters most for the folder row.
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kEmail, QStringLiteral("a@b.c"))));
        open();
        QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(QStringLiteral("a@b.c")));
        // The folder row has no bytes to compare; in the others the copy must match the damaged
        // file byte for byte.
        if (!content.isNull()) {
            QFile copy(storePath() + QStringLiteral(".damaged"));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), content);
        }

        // A second damage keeps the first copy and gets a number of its own.
        QFile::remove(storePath());
        // The store file written above had to go first, because mkpath cannot make a folder where
        // a regular file stands.
        damage();
        QCOMPARE(open()->takeDamagedCopy(), storePath() + QStringLiteral(".damaged.1"));
        QVERIFY(QFileInfo::exists(storePath() + QStringLiteral(".damaged")));
    }

    void staleTemporaryCopiesAreRemovedAtOpening() {
        // Sets the file's modification time back by an hour, since the cleanup must spare a recent
        // copy even if its name fits. A failure gives an empty text, which the check before open()
        // catches; otherwise a file that was never aged could pass for one that was rightly kept.
        const auto writeOld = [this](const QString& name) {
            const QString path = test::writeTestFile(m_dir, name, "{");
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite) ||
                !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime))
                return QString();
            return path;
        };
        const QString stale = writeOld(QStringLiteral("preferences.json.Ab3xQ9"));
        const QString fresh = test::writeTestFile(m_dir, QStringLiteral("preferences.json.Zz0yW1"), "{");
        // Old files that are no temporary copy of the store stay.
        QStringList others;
        // Each name misses the pattern in one way: seven characters at the end, a `-` among them,
        // only five of them, a different start, and no dot before them. All are an hour old, so
        // only the name can save them.
        for (const char* name :
             {"preferences.json.Ab3xQ9z", "preferences.json.Ab3-Q9", "preferences.json.Ab3xQ",
              "old-preferences.json.Ab3xQ9", "preferences.jsonxAb3xQ9"})
            others << writeOld(QString::fromLatin1(name));
        QVERIFY(!stale.isEmpty() && !others.contains(QString()));
        open();
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(fresh)); // a writer may still be at work on it
        for (const QString& other : others) {
            QVERIFY2(QFileInfo::exists(other), qPrintable(other));
            QFile::remove(other);
        }
        QFile::remove(fresh);
    }

    void valuesDoNotShareAKeystream() {
        // With one vector for all, the known name AUTH_DATA and its stored key give the
        // keystream, and the keystream gives the start of every stored value.
        const QString password = QStringLiteral("correct horse battery");
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kPassword, password)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kEmail, password)));
        const auto stored = PreferenceStore::instance()->platform().readAll();
        QVERIFY(stored);
        const QString passwordKey = PreferenceStore::storedKey(prefs::kPassword);
        const QByteArray knownPlain = QByteArrayLiteral("AUTH_DATA");
        const QByteArray knownCipher =
            QByteArray::fromBase64(PreferenceStore::storedKey(prefs::kAuthData).toLatin1());
        const QByteArray value = QByteArray::fromBase64(stored->at(passwordKey).toString().toLatin1());
        QByteArray guessed;
        // Counter mode XORs the text with a keystream, so known cipher text XOR known text gives
        // that keystream, and XOR with the stored value gives a guess at its start. With a shared
        // vector the guess would be the first 9 bytes, "correct h".
        for (qsizetype i = 0; i < knownPlain.size(); ++i)
            guessed.append(char(knownCipher[i] ^ knownPlain[i] ^ value[i]));
        QVERIFY(!password.toUtf8().startsWith(guessed));
        // The same text stored twice looks different.
        QVERIFY(stored->at(passwordKey) != stored->at(PreferenceStore::storedKey(prefs::kEmail)));
        QCOMPARE(readEncryptedString(prefs::kPassword), std::optional<QString>(password));
    }

    // Whichever form is tried first, a value opens in its own form and no other.
    void storedTextOpensInItsOwnForm_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("form");
        const QString plain = QStringLiteral("a value longer than one block — 值");
        const QString fixed = prefsCipher().encrypt(plain);
        const QString fresh = prefsCipher().encryptWithFreshIv(plain);
        const auto fixedIv = int(CipherForm::fixedIv);
        const auto freshIv = int(CipherForm::freshIv);
        // The second column is only the form to try first; the third is the form that the text was
        // made in and that the result must report.
        QTest::newRow("fixed, fresh tried first") << fixed << freshIv << fixedIv;
        QTest::newRow("fixed, fixed tried first") << fixed << fixedIv << fixedIv;
        QTest::newRow("fresh, fresh tried first") << fresh << freshIv << freshIv;
        QTest::newRow("fresh, fixed tried first") << fresh << fixedIv << freshIv;
    }
    void storedTextOpensInItsOwnForm() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QFETCH(int, form);
        const auto opened = prefsCipher().openStored(stored, CipherForm(expected));
        QVERIFY(opened);
        QCOMPARE(int(opened->form), form);
        QCOMPARE(QString::fromUtf8(opened->plain), QStringLiteral("a value longer than one block — 值"));
        QString tampered = stored;
        // Swaps one base64 letter for another. All six bits at index 4 count towards the fourth
        // byte, so the decoded bytes really change, and the authentication tag has to refuse them
        // whichever form is tried first.
        tampered[4] = tampered[4] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY(!prefsCipher().openStored(tampered, CipherForm(expected)));
    }

    // A file of an older version holds its values in the fixed form; one that a newer
    // version wrote to since may mix both. Every value reads in any order, and the
    // next write leaves none in the fixed form.
    void fixedVectorValuesAreReadAndEncipheredAnewAtTheNextWrite() {
        const QString token = QStringLiteral("old-token");
        const QString email = QStringLiteral("someone@example.test");
        const QString password = QStringLiteral("an old password of some length");
        // This belongs to the current shared store, so it is used only before open() puts another
        // in its place; the later look at the file makes its own PlatformStore.
        PlatformStore& platform = PreferenceStore::instance()->platform();
        QVERIFY(platform.write(PreferenceStore::storedKey(prefs::kAuthData), encryptPrefText(token)));
        QVERIFY(platform.write(PreferenceStore::storedKey(prefs::kEmail), encryptPrefValue(email)));
        QVERIFY(platform.write(PreferenceStore::storedKey(prefs::kPassword), encryptPrefText(password)));
        open();
        // The second round starts in whatever state the first one left the reader, so a read that
        // spoiled later reads would show.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(readEncryptedString(prefs::kAuthData), std::optional<QString>(token));
            QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(email));
            QCOMPARE(readEncryptedString(prefs::kPassword), std::optional<QString>(password));
        }
        // The write concerns an unrelated entry on purpose: the three old values must be
        // enciphered anew although nobody set them.
        QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsLoginWeb, true)));
        const auto stored = PlatformStore(storePath()).readAll();
        const QString now = stored->at(PreferenceStore::storedKey(prefs::kAuthData)).toString();
        // encryptPrefText gives the same result for the same text, so an unequal stored value
        // shows that the entry was rewritten.
        QVERIFY(now != encryptPrefText(token));
        for (const char* name : {prefs::kAuthData, prefs::kEmail, prefs::kPassword}) {
            const auto opened =
                prefsCipher().openStored(stored->at(PreferenceStore::storedKey(name)).toString());
            QVERIFY(opened);
            QCOMPARE(int(opened->form), int(CipherForm::freshIv));
        }
        open();
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::optional<QString>(token));
        QCOMPARE(readEncryptedString(prefs::kEmail), std::optional<QString>(email));
        QCOMPARE(readEncryptedString(prefs::kPassword), std::optional<QString>(password));
    }

    void killedWriterNeverLeavesATornStore() {
        // The writer is a separate program that must lie beside the test executable. It has to be
        // a process of its own, since killing it must not end the test.
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/store_writer");
        QVERIFY(QFile::exists(writer));
        const QString path = m_dir.filePath(QStringLiteral("crash/preferences.json"));
        // A long value makes each write take longer, which gives the kill a better chance of
        // landing in the middle of one.
        const QString big = QString(20000, QLatin1Char('x'));
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 25; ++round) {
            QProcess child;
            child.start(writer, {path, big});
            QVERIFY(child.waitForStarted());
            // A random wait of 5 to 59 ms spreads the kills over start-up and different stages of
            // writing.
            QTest::qWait(int(rng->bounded(5, 60)));
            child.kill();
            // The child must be gone before the file is read; otherwise it could still change
            // under the checks.
            child.waitForFinished();
            // All rounds share one path, so each new child also starts from whatever the killed
            // one left behind.
            PlatformStore store(path);
            const auto map = store.readAll();
            // A missing file has to give an empty map, not a missing one, because the first child
            // may die before it has written at all.
            QVERIFY2(map.has_value(), "the store no longer parses");
            if (map->empty())
                continue; // killed before the first write
            const auto it = map->find(PreferenceStore::storedKey(QStringLiteral("COUNTER")));
            QVERIFY(it != map->end());
            const QString value = prefsCipher().decrypt(it->second.toString());
            // decrypt() hands back text it can't decipher, so a damaged cipher text fails this
            // check just as a shortened value does. What follows the long run of x is not
            // compared.
            QVERIFY2(value.startsWith(big), "a value was torn");
        }
    }
};

// waitFor, qWait and applicationDirPath need an application object, but no test here needs a
// window.
QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "tst_preference_store.moc"
