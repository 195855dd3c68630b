// Subscription content through the three layers and the line parser. The first
// byte picks how the rest is wrapped before decoding (low two bits): as it is,
// in invisible characters, enciphered and then invisible, or in base64; so the
// fuzzer reaches every layer with content of its own.

#include "ServerList.h"
#include "SubscriptionDecoding.h"

#include <DeploymentSettings.h>
#include <PrefsCipher.h>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>

using namespace quolva;

namespace {

QString invisible(const QByteArray& bytes) {
    static const QList<uint> alphabet =
        QString::fromUtf8(QByteArray::fromBase64(deployment().invisibleAlphabet.toLatin1())).toUcs4();
    if (alphabet.size() < 16)
        return QString::fromLatin1(bytes);
    QList<char32_t> out;
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        out.append(alphabet[b >> 4]);
        out.append(alphabet[b & 15]);
    }
    return QString::fromUcs4(out.constData(), out.size());
}

QByteArray encipher(const QByteArray& plain) {
    static const QByteArray key = [] {
        const QByteArray passphrase = decryptBuiltInValue().toUtf8();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(passphrase.constData(), std::size_t(passphrase.size()), digest, &length, EVP_sha256(),
                   nullptr);
        return QByteArray(reinterpret_cast<const char*>(digest), int(length));
    }();
    const QByteArray iv(16, '\x5a');
    QByteArray out(plain.size() + 16, '\0');
    int length = 0;
    int total = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    total = length;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &length);
    total += length;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(total);
    return (iv + out).toBase64();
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
