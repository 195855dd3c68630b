#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quolva {

// AES-256-GCM with a 16-byte zero vector, fixed associated data and the 128-bit tag
// after the ciphertext, in padded standard base64. The vector is fixed on purpose:
// one key name always enciphers to the same stored key, so entries can be found again.
class AesGcmCipher {
public:
    AesGcmCipher(const QString& key, const QString& associatedData);

    QString encrypt(const QString& plain) const;
    // The deciphered text, or the input unchanged when it is not base64, too short
    // or fails the tag check. Malformed UTF-8 becomes the replacement character.
    QString decrypt(const QString& stored) const;
    // Same, but none on any failure.
    std::optional<QByteArray> decryptBytes(const QString& stored) const;

private:
    QByteArray m_key;
    QByteArray m_associatedData;
};

// The store's cipher, from the deployment's store key and word.
const AesGcmCipher& prefsCipher();
// The cipher of the built-in constant, from the deployment's second key and word.
const AesGcmCipher& secondaryCipher();

QString encryptPrefText(const QString& text);
std::optional<QString> decryptPrefText(const std::optional<QString>& text);

// Base64 (standard or URL-safe) of strict UTF-8 text; the input unchanged on any failure.
QString decodeBase64UrlText(const QString& text);

// The built-in constant deciphered with the second cipher; the constant itself on failure.
QString decryptBuiltInValue();

} // namespace quolva
