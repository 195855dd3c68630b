// Subscription content in every layer combination, line handling, the layer
// primitives and the country codes.

#include "ServerList.h"
#include "SubscriptionDecoding.h"
#include "support/ServerEntries.h"
#include "support/SubscriptionContent.h"

#include <DeploymentSettings.h>
#include <PreferenceStore.h>
#include <PrefsCipher.h>
#include <QCoroTask>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <openssl/evp.h>

using namespace quolva;
using namespace quolva::test;

namespace {

QString invisible(const QString& text, const QString& alphabetBase64 = deployment().invisibleAlphabet) {
    return invisibleBytes(text.toUtf8(), alphabetOf(alphabetBase64));
}

QString encipher(const QString& text) {
    QByteArray iv(16, '\0');
    for (char& c : iv)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(encipherBytes(text.toUtf8(), builtInCipherKey(), iv));
}

// Whether the bytes pass an AES-256-CBC decryption with the built-in passphrase.
bool decipherable(const QByteArray& data) {
    if (data.size() < 32 || data.size() % 16 != 0)
        return false;
    const QByteArray key = builtInCipherKey();
    QByteArray out(data.size(), '\0');
    int length = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(data.constData()));
    bool ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                                reinterpret_cast<const unsigned char*>(data.constData()) + 16,
                                int(data.size() - 16)) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

QString vmessLink() {
    const QByteArray json =
        R"({"v":"2","ps":"🇭🇰 Hong Kong VMess","add":"hk.example.com","port":"443",)"
        R"("id":"a3482e88-686a-4a58-8126-99c9df64b7bf","aid":"0","net":"ws","host":"hk.example.com",)"
        R"("path":"/v","tls":"tls"})";
    return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64());
}

QStringList sampleLinks() {
    return {
        QStringLiteral(
            "vless://b831381d-6324-4d53-ad4f-8cda48b30811@203.0.113.10:443?security=reality&sni=www."
            "microsoft.com&pbk=KEY&sid=01&type=tcp#%F0%9F%87%AF%F0%9F%87%B5+Tokyo"),
        vmessLink(),
        QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzc3dvcmQ@198.51.100.7:8388#Singapore+SS"),
        QStringLiteral("trojan://secret@vn1.example.com:443?sni=vn1.example.com#Ha+Noi+Trojan"),
        QStringLiteral("hysteria2://auth@hy2.example.com:8443?obfs=salamander#Plain+Name"),
    };
}

// One link that never parses and an empty line between the good ones.
QString sampleList(const QString& lineEnd = QStringLiteral("\n")) {
    QStringList lines = sampleLinks();
    lines.insert(2, QStringLiteral("not a share link"));
    lines.insert(4, QString());
    return lines.join(lineEnd);
}

QList<ServerEntry> expectedEntries() {
    const QStringList links = sampleLinks();
    return {
        serverEntry("JP", QStringLiteral("🇯🇵 Tokyo"), links[0]),
        serverEntry("HK", QStringLiteral("🇭🇰 Hong Kong VMess"), links[1]),
        serverEntry("SG", QStringLiteral("Singapore SS"), links[2]),
        serverEntry("VN", QStringLiteral("Ha Noi Trojan"), links[3]),
        serverEntry(nullptr, QStringLiteral("Plain Name"), links[4]),
    };
}

} // namespace

class SubscriptionDecodingTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(deployment().loaded);
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("preferences.json")))));
    }

    void everyLayerCombinationGivesTheSameEntries_data() {
        QTest::addColumn<QString>("content");
        const QString list = sampleList();
        const QString crlf = sampleList(QStringLiteral("\r\n"));
        QTest::newRow("plain links") << list;
        QTest::newRow("base64") << base64(list);
        QTest::newRow("base64 url-safe") << base64(list, true);
        QTest::newRow("invisible") << invisible(list);
        QTest::newRow("invisible, base64") << invisible(base64(list));
        QTest::newRow("invisible, cipher") << invisible(encipher(list));
        QTest::newRow("invisible, cipher, base64") << invisible(encipher(base64(list)));
        QTest::newRow("invisible, cipher, url-safe base64") << invisible(encipher(base64(list, true)));
        QTest::newRow("plain links, CRLF") << crlf;
        QTest::newRow("base64 of CRLF") << base64(crlf);
        QTest::newRow("all layers of CRLF") << invisible(encipher(base64(crlf)));
        QTest::newRow("CRLF, last line ends in CRLF") << crlf + QStringLiteral("\r\n");
        QTest::newRow("invisible body with a trailing newline") << invisible(encipher(base64(list))) + u'\n';
        QString wrapped = base64(list);
        for (qsizetype at = 76; at < wrapped.size(); at += 77)
            wrapped.insert(at, u'\n');
        QTest::newRow("base64 wrapped at 76 columns") << wrapped + u'\n';
    }
    void everyLayerCombinationGivesTheSameEntries() {
        QFETCH(QString, content);
        QCOMPARE(entriesText(decodeSubscriptionEntries(content)), entriesText(expectedEntries()));
    }

    void carriageReturnsLeaveNoTrace() {
        const auto entries = decodeSubscriptionEntries(base64(sampleList(QStringLiteral("\r\n"))));
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[1].data, std::optional<QString>(vmessLink()));
        for (const auto& e : entries) {
            QVERIFY(!e.name->contains(u'\r'));
            QVERIFY(!e.data->contains(u'\r'));
        }
        QCOMPARE(subscriptionLines(QStringLiteral("a\r\r\nb\rc\n")),
                 QStringList({QStringLiteral("a\r"), QStringLiteral("b\rc"), QString()}));
        QCOMPARE(subscriptionLines(QStringLiteral("single\r")), QStringList({QStringLiteral("single")}));
    }

    // A base64 list inside invisible text can pass the cipher's padding check by
    // chance (about one list in 256 of the right length); it must still decode.
    void base64ListThatLooksEnciphered() {
        QString list;
        for (int i = 0; i < 20000; ++i) {
            QString candidate = sampleLinks().join(u'\n') + QStringLiteral("\n#") + QString::number(i);
            while ((candidate.toUtf8().size()) % 16 != 0)
                candidate.append(u'x');
            if (decipherable(candidate.toUtf8())) {
                list = candidate;
                break;
            }
        }
        QVERIFY(!list.isEmpty());
        const QString inner = base64(list);
        QVERIFY(decryptWithPassphrase(inner, decryptBuiltInValue()).contains(QChar::ReplacementCharacter));
        const auto entries = decodeSubscriptionEntries(invisible(inner));
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.last().name, std::optional<QString>(QStringLiteral("Plain Name")));
    }

    void invisibleTextErrors() {
        const QString alphabet = deployment().invisibleAlphabet;
        QCOMPARE(decodeInvisibleText(invisible(QStringLiteral("Xin chào")), alphabet),
                 QStringLiteral("Xin chào"));
        QCOMPARE(decodeInvisibleText(QString(), alphabet), QString());

        const auto messageOf = [&](const QString& text, const QString& alpha) {
            try {
                decodeInvisibleText(text, alpha);
            } catch (const SubscriptionFormatError& e) {
                return QString::fromUtf8(e.what());
            }
            return QStringLiteral("(decoded)");
        };
        const QString ab = invisible(QStringLiteral("ab"));
        QCOMPARE(messageOf(ab + ab.left(1), alphabet),
                 QStringLiteral("Chuỗi mã hoá không hợp lệ (độ dài rune lẻ)."));
        QString foreign = ab;
        foreign[3] = u'x';
        QCOMPARE(messageOf(foreign, alphabet),
                 QStringLiteral("Gặp ký tự không thuộc bảng visible tại vị trí 2."));
        const QString fifteen = base64(QStringLiteral("abcdefghijklmno"));
        QCOMPARE(messageOf(ab, fifteen), QStringLiteral("Bảng visible không đủ 16 ký tự (len=15)."));
        QCOMPARE(messageOf(ab, QString()), QStringLiteral("Bảng visible không đủ 16 ký tự (len=0)."));
        // 0xC3 0x28 is not UTF-8.
        const auto letters = alphabetOf(alphabet);
        const char32_t bad[] = {letters[0xC], letters[0x3], letters[0x2], letters[0x8]};
        QVERIFY_THROWS_EXCEPTION(SubscriptionFormatError,
                                 decodeInvisibleText(QString::fromUcs4(bad, 4), alphabet));
    }

    void alphabetCountsCodePoints() {
        // Sixteen characters outside the BMP: 32 UTF-16 units, still 16 letters.
        QString emoji;
        for (char32_t cp = 0x1F600; cp < 0x1F610; ++cp)
            emoji.append(QString::fromUcs4(&cp, 1));
        const QString alphabet = base64(emoji);
        const QString encoded = invisible(QStringLiteral("ss://host"), alphabet);
        QCOMPARE(encoded.size(), 9 * 2 * 2);
        QCOMPARE(decodeInvisibleText(encoded, alphabet), QStringLiteral("ss://host"));
    }

    void cipherLayer() {
        QCOMPARE(decryptBuiltInValue(), deployment().builtInPlainValue);
        // Made with python3-cryptography: SHA-256 of the passphrase as key, IV 00..0f.
        const QString known =
            QStringLiteral("AAECAwQFBgcICQoLDA0OD2ZBRHJ3GscSvLyvehs3OwugwWNQgfb/jLkOafBneGjJtAR0dOI9"
                           "0H4itj5vVsGF6pZqJhzx7zc4JLhh0QjrhVk=");
        QCOMPARE(decryptWithPassphrase(known, QStringLiteral("QvSubPass26")),
                 QStringLiteral("trojan://pw@known.example.com:443#Known Vector ✓"));
        QVERIFY_THROWS_EXCEPTION(SubscriptionFormatError,
                                 decryptWithPassphrase(known, QStringLiteral("wrong")));
        QVERIFY_THROWS_EXCEPTION(SubscriptionFormatError,
                                 decryptWithPassphrase(known.left(20), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(SubscriptionFormatError,
                                 decryptWithPassphrase(QStringLiteral("%%%"), QString()));
        QVERIFY_THROWS_EXCEPTION(SubscriptionFormatError, decryptWithPassphrase(QString(), QString()));
    }

    void countryCodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("flag of Japan first") << QStringLiteral("🇯🇵 Tokyo 01") << QStringLiteral("JP");
        QTest::newRow("flag wins over words") << QStringLiteral("Singapore 🇺🇸") << QStringLiteral("US");
        QTest::newRow("lone indicator then a pair") << QStringLiteral("🇦 x 🇩🇪") << QStringLiteral("DE");
        QTest::newRow("Singapore") << QStringLiteral("Premium SINGAPORE") << QStringLiteral("SG");
        QTest::newRow("capital of Cambodia holds hn")
            << QStringLiteral("Phnom Penh 1") << QStringLiteral("VN");
        QTest::newRow("Viet Nam") << QStringLiteral("Viet Nam VIP") << QStringLiteral("VN");
        QTest::newRow("Vietnam words come before sg")
            << QStringLiteral("sg-hcm link") << QStringLiteral("VN");
        QTest::newRow("Hong Kong") << QStringLiteral("Hong Kong 3") << QStringLiteral("HK");
        QTest::newRow("Taiwan in Vietnamese") << QStringLiteral("Đài Loan") << QStringLiteral("TW");
        QTest::newRow("Taiwan") << QStringLiteral("TAIWAN") << QStringLiteral("TW");
        QTest::newRow("nothing") << QStringLiteral("Frankfurt") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void countryCodes() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(countryCodeFromName(name).value_or(QString()), code);
    }

    void decodedListIsStoredAndReplacesTheCache() {
        int stamps = 0;
        QVERIFY(QCoro::waitFor(decodeSubscriptionNodes(base64(sampleList()), [&] { ++stamps; })));
        QCOMPARE(stamps, 1);
        QCOMPARE(entriesText(loadServerList()), entriesText(expectedEntries()));

        // Content without a single node leaves the list and skips the stamp.
        QVERIFY(!QCoro::waitFor(
            decodeSubscriptionNodes(QStringLiteral("nothing here\nstill nothing"), [&] { ++stamps; })));
        QVERIFY(!QCoro::waitFor(decodeSubscriptionNodes(QString())));
        QCOMPARE(stamps, 1);
        QCOMPARE(loadServerList().size(), 5);

        QVERIFY(QCoro::waitFor(decodeSubscriptionNodes(sampleLinks().constFirst())));
        QCOMPARE(loadServerList().size(), 1);
        clearServerListCache();
        QCOMPARE(loadServerList().size(), 1);
    }
};

QTEST_GUILESS_MAIN(SubscriptionDecodingTest)
#include "tst_subscription_decoding.moc"
