#pragma once

// Builders for subscription content in its layer forms: base64, invisible
// characters, and the AES-256-CBC cipher under the built-in passphrase. Header
// only, so the clang fuzz project and the benchmarks use it as the tests do.

#include <DeploymentSettings.h>
#include <PrefsCipher.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <openssl/evp.h>

namespace quolva::test {

inline QString base64(const QString& text, bool urlSafe = false) {
    return QString::fromLatin1(
        text.toUtf8().toBase64(urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding));
}

// The code points of an invisible alphabet given in base64 (the deployment's by default).
inline QList<char32_t> alphabetOf(const QString& alphabetBase64 = deployment().invisibleAlphabet) {
    QList<char32_t> points;
    for (char32_t cp : QString::fromUtf8(QByteArray::fromBase64(alphabetBase64.toLatin1())).toUcs4())
        points.append(cp);
    return points;
}

// Each byte as two characters of the alphabet, high nibble first. The alphabet needs 16 points.
inline QString invisibleBytes(const QByteArray& bytes, const QList<char32_t>& alphabet) {
    QList<char32_t> out;
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        out.append(alphabet[b >> 4]);
        out.append(alphabet[b & 15]);
    }
    return QString::fromUcs4(out.constData(), out.size());
}

inline QByteArray sha256(const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), std::size_t(data.size()), digest, &length, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

// The cipher key: SHA-256 of the built-in passphrase.
inline QByteArray builtInCipherKey() {
    return sha256(decryptBuiltInValue().toUtf8());
}

// AES-256-CBC with the key and 16-byte IV, as base64 of the IV followed by the cipher text.
inline QByteArray encipherBytes(const QByteArray& plain, const QByteArray& key, const QByteArray& iv) {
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

} // namespace quolva::test
