/*
 * Wraps a subscription list in up to three optional layers, in a fixed order: base64 innermost,
 * then AES-256-CBC, then invisible characters. Each step takes text and returns text, so a layer
 * can be left out, and a reader has to peel them in reverse. A short alphabet or a failed
 * encryption ends the process through qFatal instead of returning.
 */
#include "SubscriptionLayers.h"

#include <DeploymentSettings.h>
#include <PrefsCipher.h>
#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <memory>
#include <openssl/evp.h>

namespace quolva::test {

QString invisibleText(const QString& text) {
    return invisibleText(text, deployment().invisibleAlphabet);
}

QString invisibleText(const QString& text, const QString& alphabetBase64) {
    const QList<uint> alphabet =
        QString::fromUtf8(QByteArray::fromBase64(alphabetBase64.toLatin1())).toUcs4();
    if (alphabet.size() < 16)
        qFatal("the invisible alphabet has fewer than 16 characters");
    QList<uint> out;
    for (const char byte : text.toUtf8()) {
        // Where char is signed, a byte from 0x80 up would be negative and so would its index.
        // Example: "A" (0x41) becomes alphabet[4], then alphabet[1].
        const auto b = static_cast<unsigned char>(byte);
        out.append(alphabet[b >> 4]);
        out.append(alphabet[b & 15]);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

QString encipheredText(const QString& text) {
    const QByteArray passphrase = decryptBuiltInValue().toUtf8();
    unsigned char key[EVP_MAX_MD_SIZE];
    unsigned int keyLength = 0;
    EVP_Digest(passphrase.constData(), std::size_t(passphrase.size()), key, &keyLength, EVP_sha256(),
               nullptr);
    // A fresh IV per call, so the same text enciphers differently each time; tests can't compare
    // the output with a fixed string.
    QByteArray iv(16, '\0');
    for (char& c : iv)
        c = char(QRandomGenerator::global()->bounded(256));

    const QByteArray plain = text.toUtf8();
    // Padding adds 1 to 16 bytes: 20 bytes become 32, and 32 become 48. The resize below cuts the
    // unused rest.
    QByteArray cipher(plain.size() + 16, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int length = 0;
    int total = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key,
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &length, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1)
        qFatal("AES-256-CBC encryption failed");
    total = length;
    if (EVP_EncryptFinal_ex(ctx.get(), out + total, &length) != 1)
        qFatal("AES-256-CBC encryption failed");
    cipher.resize(total + length);
    // The IV leads in the clear, since decryption needs it.
    return QString::fromLatin1((iv + cipher).toBase64());
}

QString base64Text(const QString& text, bool urlSafe) {
    // The URL-safe form also drops the padding: "a" gives "YQ", not "YQ==".
    const auto options =
        urlSafe ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals : QByteArray::Base64Encoding;
    return QString::fromLatin1(text.toUtf8().toBase64(options));
}

QString layeredSubscription(const QString& list, const SubscriptionLayers& layers) {
    QString content = list;
    if (layers.base64)
        content = base64Text(content, layers.urlSafe);
    if (layers.cipher)
        content = encipheredText(content);
    if (layers.invisible)
        content = invisibleText(content);
    return content;
}

} // namespace quolva::test
