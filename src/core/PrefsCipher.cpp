/*
 * Enciphers text with AES-256-GCM and stores it as Base64 in one of two layouts: ciphertext and
 * tag under an all-zero vector, or a random vector followed by ciphertext and tag. seal() and
 * open() work on bytes; the other methods add the Base64 and the choice of layout. prefsCipher()
 * and secondaryCipher() build their object at first use, after the check given to
 * setFirstCipherUseCheck() has run, so that check must be registered before either is called.
 */
#include "PrefsCipher.h"

#include "CryptoLibrary.h"
#include "DeploymentSettings.h"
#include "StrictBase64.h"

#include <QStringDecoder>
#include <utility>

namespace quolva {

namespace {
// GCM assumes 12 bytes unless told otherwise, so seal() and open() set this length before they
// pass the vector.
constexpr int kIvLength = 16;
constexpr int kTagLength = 16;

// The same for each call, so equal text gives equal output. Stored key names depend on that.
const QByteArray& zeroIv() {
    static const QByteArray iv(kIvLength, '\0');
    return iv;
}

QByteArray keyBytes(const QString& key) {
    // The key is exactly 32 UTF-8 bytes by contract; pad or cut so a bad setting
    // cannot read past the buffer. checkDeploymentSettings reports it at start.
    QByteArray bytes = key.toUtf8();
    bytes.resize(32, '\0');
    return bytes;
}
} // namespace

AesGcmCipher::AesGcmCipher(const QString& key, const QString& associatedData)
    : m_key(keyBytes(key)), m_associatedData(associatedData.toUtf8()) {}

// The cipher is chosen first, then the vector length, and only then are key and vector passed,
// because the length decides how many bytes of the vector are read. A failure gives an empty
// array, which cannot be confused with success: even empty input yields a 16-byte tag.
QByteArray AesGcmCipher::seal(const QByteArray& iv, const QByteArray& input) const {
    const CryptoLibrary* crypto = cryptoLibrary();
    if (!crypto)
        return {};
    const CryptoLibrary::Context ctx = crypto->newContext();
    QByteArray out(input.size() + kTagLength, '\0');
    int len = 0;
    int total = 0;
    auto* outData = reinterpret_cast<unsigned char*>(out.data());
    if (!ctx || crypto->encryptInit(ctx.get(), crypto->aes256Gcm(), nullptr, nullptr, nullptr) != 1 ||
        crypto->cipherContextControl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kIvLength, nullptr) != 1 ||
        crypto->encryptInit(ctx.get(), nullptr, nullptr,
                            reinterpret_cast<const unsigned char*>(m_key.constData()),
                            reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return {};
    // A null output buffer marks this as associated data: the tag covers it, but it is not part of
    // the result. open() must feed the same bytes or the tag will not match.
    if (!m_associatedData.isEmpty() &&
        crypto->encryptUpdate(ctx.get(), nullptr, &len,
                              reinterpret_cast<const unsigned char*>(m_associatedData.constData()),
                              int(m_associatedData.size())) != 1)
        return {};
    if (crypto->encryptUpdate(ctx.get(), outData, &len,
                              reinterpret_cast<const unsigned char*>(input.constData()),
                              int(input.size())) != 1)
        return {};
    total = len;
    if (crypto->encryptFinal(ctx.get(), outData + total, &len) != 1)
        return {};
    total += len;
    if (crypto->cipherContextControl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, outData + total) != 1)
        return {};
    // Five input bytes give 5 + 16 = 21 bytes.
    out.resize(total + kTagLength);
    return out;
}

std::optional<QByteArray> AesGcmCipher::open(const QByteArray& iv, QByteArrayView sealed) const {
    const CryptoLibrary* crypto = cryptoLibrary();
    // Anything shorter than the tag cannot be a sealed text; exactly 16 bytes is a sealed empty
    // one.
    if (sealed.size() < kTagLength || !crypto)
        return std::nullopt;
    const int cipherLength = int(sealed.size()) - kTagLength;
    const CryptoLibrary::Context ctx = crypto->newContext();
    QByteArray plain(cipherLength + 16, '\0');
    auto* plainData = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    if (!ctx || crypto->decryptInit(ctx.get(), crypto->aes256Gcm(), nullptr, nullptr, nullptr) != 1 ||
        crypto->cipherContextControl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kIvLength, nullptr) != 1 ||
        crypto->decryptInit(ctx.get(), nullptr, nullptr,
                            reinterpret_cast<const unsigned char*>(m_key.constData()),
                            reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return std::nullopt;
    if (!m_associatedData.isEmpty() &&
        crypto->decryptUpdate(ctx.get(), nullptr, &len,
                              reinterpret_cast<const unsigned char*>(m_associatedData.constData()),
                              int(m_associatedData.size())) != 1)
        return std::nullopt;
    // The bytes written here are not yet verified, so they must not be returned before
    // decryptFinal() has succeeded.
    if (crypto->decryptUpdate(ctx.get(), plainData, &len,
                              reinterpret_cast<const unsigned char*>(sealed.data()), cipherLength) != 1)
        return std::nullopt;
    int total = len;
    // The control call takes a writable pointer, so the tag gets a buffer of its own.
    QByteArray tag = sealed.last(kTagLength).toByteArray();
    if (crypto->cipherContextControl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1)
        return std::nullopt;
    // Compares the tag. Another key, vector or associated data, or one changed byte, fails here,
    // and openStored() relies on that to tell the layouts apart.
    if (crypto->decryptFinal(ctx.get(), plainData + total, &len) != 1)
        return std::nullopt;
    total += len;
    plain.resize(total);
    return plain;
}

QString AesGcmCipher::encrypt(const QString& plain) const {
    const QByteArray sealed = seal(zeroIv(), plain.toUtf8());
    return sealed.isEmpty() ? QString() : QString::fromLatin1(sealed.toBase64());
}

// The vector is not secret but is needed for opening, so it goes in front. "hello" gives 16 + 5 +
// 16 = 37 bytes, or 52 Base64 characters; encrypt() gives 21 bytes, or 28.
QString AesGcmCipher::encryptWithFreshIv(const QString& plain) const {
    const CryptoLibrary* crypto = cryptoLibrary();
    QByteArray iv(kIvLength, '\0');
    if (!crypto || crypto->randomBytes(reinterpret_cast<unsigned char*>(iv.data()), kIvLength) != 1)
        return {};
    const QByteArray sealed = seal(iv, plain.toUtf8());
    return sealed.isEmpty() ? QString() : QString::fromLatin1((iv + sealed).toBase64());
}

// The stored text carries no mark of its layout, so both are tried and the tag decides. The
// expected form only sets the order and saves an attempt when it is right. Data under 32 bytes has
// no room for vector and tag and is tried in the fixed form alone.
std::optional<OpenedText> AesGcmCipher::openStored(const QString& stored, CipherForm expected) const {
    const auto decoded = decodeStrictBase64(stored.toLatin1());
    if (!decoded)
        return std::nullopt;
    const QByteArray& data = *decoded;
    const auto openAs = [&](CipherForm form) -> std::optional<OpenedText> {
        std::optional<QByteArray> plain;
        if (form == CipherForm::fixedIv)
            plain = open(zeroIv(), data);
        else if (data.size() >= kIvLength + kTagLength)
            plain = open(data.left(kIvLength), QByteArrayView(data).sliced(kIvLength));
        if (!plain)
            return std::nullopt;
        return OpenedText{std::move(*plain), form};
    };
    if (auto opened = openAs(expected))
        return opened;
    return openAs(expected == CipherForm::freshIv ? CipherForm::fixedIv : CipherForm::freshIv);
}

std::optional<QByteArray> AesGcmCipher::decryptBytes(const QString& stored) const {
    auto opened = openStored(stored);
    if (!opened)
        return std::nullopt;
    return std::move(opened->plain);
}

// Gives the stored text back when it cannot be opened; a caller that must notice the failure uses
// decryptBytes().
QString AesGcmCipher::decrypt(const QString& stored) const {
    const auto bytes = decryptBytes(stored);
    if (!bytes)
        return stored;
    return QString::fromUtf8(*bytes);
}

namespace {
// A static inside the function is built at the first call, so a check can be registered however
// early that happens.
std::function<void()>& firstCipherUseCheck() {
    static std::function<void()> check;
    return check;
}

void beforeFirstCipherUse() {
    // The initialiser of a local static runs once, and other threads wait for it. The check must
    // not use either cipher itself, since that would enter this initialisation again.
    static const bool checked = [] {
        if (const std::function<void()> check = std::exchange(firstCipherUseCheck(), {}))
            check();
        return true;
    }();
    Q_UNUSED(checked);
}
} // namespace

void setFirstCipherUseCheck(std::function<void()> check) {
    firstCipherUseCheck() = std::move(check);
}

const AesGcmCipher& prefsCipher() {
    beforeFirstCipherUse();
    // The settings are read once, at this first call; later changes to them do not reach the
    // cipher.
    static const AesGcmCipher cipher(deployment().storeKey, deployment().storeAssociatedData);
    return cipher;
}

const AesGcmCipher& secondaryCipher() {
    beforeFirstCipherUse();
    static const AesGcmCipher cipher(deployment().secondaryKey, deployment().secondaryAssociatedData);
    return cipher;
}

QString encryptPrefText(const QString& text) {
    return prefsCipher().encrypt(text);
}

QString encryptPrefValue(const QString& text) {
    return prefsCipher().encryptWithFreshIv(text);
}

std::optional<QString> decryptPrefText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return prefsCipher().decrypt(*text);
}

// Returns the text unchanged whenever a step fails: "aGk=" gives "hi", while "/w==" decodes to the
// byte FF, which is not UTF-8, and comes back as it was.
QString decodeBase64UrlText(const QString& text) {
    QByteArray input = text.trimmed().toLatin1();
    if (text.isEmpty())
        return text;
    for (QChar c : text) {
        // Looks at the original text, because toLatin1() has already replaced characters it cannot
        // hold.
        if (c.unicode() > 0x7f)
            return text;
    }
    // Either character occurs only in the URL alphabet, so one is enough to choose it.
    const bool urlSafe = input.contains('-') || input.contains('_');
    const auto decoded = decodeStrictBase64(input, urlSafe);
    if (!decoded)
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(*decoded);
    if (utf8.hasError())
        return text;
    return result;
}

QString decryptBuiltInValue() {
    const QString& constant = deployment().builtInCipherText;
    const auto bytes = secondaryCipher().decryptBytes(constant);
    // A constant that does not open is used as it stands.
    if (!bytes)
        return constant;
    return QString::fromUtf8(*bytes);
}

} // namespace quolva
