#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace quolva {

// The two forms of an enciphered text: a random vector in front of the ciphertext,
// or none (the zero vector).
enum class CipherForm { freshIv, fixedIv };

struct OpenedText {
    QByteArray plain;
    CipherForm form;
};

// AES-256-GCM with fixed associated data and the 128-bit tag after the ciphertext,
// in padded standard base64.
//
// encrypt uses a 16-byte zero vector on purpose: one key name always enciphers to the
// same stored key, so entries can be found again. Names are public, so their shared
// keystream gives nothing away. Values must never share it: encryptWithFreshIv puts a
// random 16-byte vector in front of each ciphertext. Reading takes both forms.
class AesGcmCipher {
public:
    AesGcmCipher(const QString& key, const QString& associatedData);

    QString encrypt(const QString& plain) const;
    QString encryptWithFreshIv(const QString& plain) const;
    // The deciphered text, or the input unchanged when it is not base64, too short
    // or fails the tag check. Malformed UTF-8 becomes the replacement character.
    QString decrypt(const QString& stored) const;
    // Same, but none on any failure.
    std::optional<QByteArray> decryptBytes(const QString& stored) const;
    // The plain bytes and the form they were found in; the `expected` form is tried
    // first, the other only when it fails. None when neither opens.
    std::optional<OpenedText> openStored(const QString& stored,
                                         CipherForm expected = CipherForm::freshIv) const;

private:
    QByteArray seal(const QByteArray& iv, const QByteArray& input) const;
    std::optional<QByteArray> open(const QByteArray& iv, QByteArrayView sealed) const;

    QByteArray m_key;
    QByteArray m_associatedData;
};

// Runs `check` once, just before the store's cipher or the second one is first used.
// The app checks its deployment's built-in constant there: a first start, with
// nothing stored, uses neither until its first write, and its start never sets up
// the cipher library.
void setFirstCipherUseCheck(std::function<void()> check);

// The store's cipher, from the deployment's store key and word.
const AesGcmCipher& prefsCipher();
// The cipher of the built-in constant, from the deployment's second key and word.
const AesGcmCipher& secondaryCipher();

// The stored form of a key name (always the same for one name).
QString encryptPrefText(const QString& text);
// The stored form of a text value (a fresh vector every time).
QString encryptPrefValue(const QString& text);
std::optional<QString> decryptPrefText(const std::optional<QString>& text);

// Base64 (standard or URL-safe) of strict UTF-8 text; the input unchanged on any failure.
QString decodeBase64UrlText(const QString& text);

// The built-in constant deciphered with the second cipher; the constant itself on failure.
QString decryptBuiltInValue();

} // namespace quolva
