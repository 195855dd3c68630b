// Subscription content through the three layers and the line parser. The first
// byte picks how the rest is wrapped before decoding (low two bits): as it is,
// in invisible characters, enciphered and then invisible, or in base64; so the
// fuzzer reaches every layer with content of its own.

#include "ServerList.h"
#include "SubscriptionDecoding.h"
#include "support/SubscriptionContent.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using namespace quolva;

namespace {

QString invisible(const QByteArray& bytes) {
    static const QList<char32_t> alphabet = test::alphabetOf();
    if (alphabet.size() < 16)
        return QString::fromLatin1(bytes);
    return test::invisibleBytes(bytes, alphabet);
}

QByteArray encipher(const QByteArray& plain) {
    static const QByteArray key = test::builtInCipherKey();
    return test::encipherBytes(plain, key, QByteArray(16, '\x5a'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QString content;
    switch (data[0] & 3) {
    case 0:
        content = QString::fromUtf8(rest);
        break;
    case 1:
        content = invisible(rest);
        break;
    case 2:
        content = invisible(encipher(rest));
        break;
    default:
        content = QString::fromLatin1(rest.toBase64());
        break;
    }
    for (const ServerEntry& entry : decodeSubscriptionEntries(content)) {
        const auto back = serverEntryFromJson(serverEntryToJson(entry));
        if (!(back == entry))
            __builtin_trap();
    }
    try {
        (void)decodeInvisibleText(QString::fromUtf8(rest));
    } catch (const SubscriptionFormatError&) {
    }
    try {
        (void)decryptWithPassphrase(QString::fromUtf8(rest), QStringLiteral("fuzz"));
    } catch (const SubscriptionFormatError&) {
    }
    (void)countryCodeFromName(QString::fromUtf8(rest));
    return 0;
}
