#include "SubscriptionDecoding.h"

#include "ShareLink.h"

#include <CryptoLibrary.h>
#include <DeploymentSettings.h>
#include <PrefsCipher.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <StrictBase64.h>
#include <array>
#include <memory>
#include <vector>

namespace quolva {

namespace {

constexpr int kIvLength = 16;

// The alphabet's values by code point: a table for the BMP, a list for the rest.
struct InvisibleAlphabet {
    QString base64;
    int count = 0;
    std::vector<qint8> bmp = std::vector<qint8>(0x10000, -1);
    std::vector<std::pair<char32_t, int>> astral;

    int valueOf(char32_t codePoint) const {
        if (codePoint < 0x10000)
            return bmp[codePoint];
        for (const auto& [cp, value] : astral) {
            if (cp == codePoint)
                return value;
        }
        return -1;
    }
};

std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> points;
    points.reserve(std::size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.push_back(c.unicode());
        }
    }
    return points;
}

qsizetype codePointCount(const QString& text) {
    qsizetype count = text.size();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

const InvisibleAlphabet& alphabetFor(const QString& alphabetBase64) {
    // Decoded once per alphabet text; the deployment's alphabet never changes in a run.
    thread_local std::unique_ptr<InvisibleAlphabet> cached;
    if (cached && cached->base64 == alphabetBase64)
        return *cached;
    auto alphabet = std::make_unique<InvisibleAlphabet>();
    alphabet->base64 = alphabetBase64;
    const QString characters = QString::fromUtf8(QByteArray::fromBase64(alphabetBase64.toLatin1()));
    const auto points = codePoints(characters);
    alphabet->count = int(points.size());
    for (int value = 0; value < 16 && value < alphabet->count; ++value) {
        const char32_t cp = points[std::size_t(value)];
        if (alphabet->valueOf(cp) >= 0)
            continue; // a repeated character keeps its first value
        if (cp < 0x10000)
            alphabet->bmp[cp] = qint8(value);
        else
            alphabet->astral.emplace_back(cp, value);
    }
    cached = std::move(alphabet);
    return *cached;
}

std::optional<QByteArray> decryptBytes(const QString& text, const QString& passphrase) {
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const auto decoded = decodeStrictBase64(text.toLatin1());
    if (!decoded)
        return std::nullopt;
    const QByteArray& data = *decoded;
    const qsizetype cipherLength = data.size() - kIvLength;
    if (cipherLength <= 0 || cipherLength % 16 != 0)
        return std::nullopt;
    const CryptoLibrary* crypto = cryptoLibrary();
    if (!crypto)
        return std::nullopt;
    const QByteArray key = QCryptographicHash::hash(passphrase.toUtf8(), QCryptographicHash::Sha256);
    const CryptoLibrary::Context ctx = crypto->newContext();
    QByteArray plain(cipherLength + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    int length = 0;
    int total = 0;
    if (!ctx ||
        crypto->decryptInit(ctx.get(), crypto->aes256Cbc(), nullptr,
                            reinterpret_cast<const unsigned char*>(key.constData()), in) != 1 ||
        crypto->decryptUpdate(ctx.get(), out, &length, in + kIvLength, int(cipherLength)) != 1)
        return std::nullopt;
    total = length;
    if (crypto->decryptFinal(ctx.get(), out + total, &length) != 1)
        return std::nullopt;
    total += length;
    plain.resize(total);
    return plain;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool isAsciiBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// Only ASCII blanks: several characters of the invisible alphabet count as
// spaces or format characters elsewhere.
QString trimAsciiBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isAsciiBlank(text[start]))
        ++start;
    while (end > start && isAsciiBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Base64 wrapped over several lines reads as one block.
QString decodeBase64Layer(const QString& text) {
    const QString decoded = decodeBase64UrlText(text);
    if (decoded != text || !text.contains(QLatin1Char('\n')))
        return decoded;
    QString joined;
    joined.reserve(text.size());
    for (QChar c : text) {
        if (isAsciiBlank(c))
            continue;
        const char16_t u = c.unicode();
        const bool base64Char = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                u == '+' || u == '/' || u == '-' || u == '_' || u == '=';
        if (!base64Char)
            return text;
    }
    for (QChar c : text) {
        if (!isAsciiBlank(c))
            joined.append(c);
    }
    const QString unwrapped = decodeBase64UrlText(joined);
    return unwrapped == joined ? text : unwrapped;
}

const QLatin1String kVietnam[] = {
    QLatin1String("vnpt"), QLatin1String("ha noi"),      QLatin1String("hanoi"), QLatin1String("hn"),
    QLatin1String("hcm"),  QLatin1String("ho chi minh"), QLatin1String("vn"),    QLatin1String("viet nam")};
const QLatin1String kSingapore[] = {QLatin1String("singapore"), QLatin1String("sg")};
const QLatin1String kHongKong[] = {QLatin1String("hk"), QLatin1String("hongkong"),
                                   QLatin1String("hong kong")};

} // namespace

SubscriptionFormatError::SubscriptionFormatError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString decodeInvisibleText(const QString& text) {
    return decodeInvisibleText(text, deployment().invisibleAlphabet);
}

QString decodeInvisibleText(const QString& text, const QString& alphabetBase64) {
    const InvisibleAlphabet& alphabet = alphabetFor(alphabetBase64);
    if (alphabet.count < 16)
        throw SubscriptionFormatError(
            QStringLiteral("Bảng visible không đủ 16 ký tự (len=%1).").arg(alphabet.count));
    const qsizetype pointCount = codePointCount(text);
    if (pointCount % 2 != 0)
        throw SubscriptionFormatError(QStringLiteral("Chuỗi mã hoá không hợp lệ (độ dài rune lẻ)."));
    // Straight from the UTF-16 text into a buffer of the final size: a list of code
    // points or a growing array would cost more than the decoding itself.
    QByteArray bytes(pointCount / 2, Qt::Uninitialized);
    char* out = bytes.data();
    const QChar* in = text.constData();
    const QChar* const end = in + text.size();
    const auto nextValue = [&alphabet, &in, end] {
        char32_t cp = in->unicode();
        if (in->isHighSurrogate() && in + 1 < end && in[1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(in[0], in[1]);
            ++in;
        }
        ++in;
        return alphabet.valueOf(cp);
    };
    for (qsizetype i = 0; i < pointCount; i += 2) {
        const int high = nextValue();
        const int low = nextValue();
        if (high < 0 || low < 0)
            throw SubscriptionFormatError(
                QStringLiteral("Gặp ký tự không thuộc bảng visible tại vị trí %1.").arg(qulonglong(i)));
        *out++ = char(high * 16 + low);
    }
    const auto decoded = strictUtf8(bytes);
    if (!decoded)
        throw SubscriptionFormatError(QStringLiteral("Chuỗi giải mã không phải UTF-8 hợp lệ."));
    return *decoded;
}

QString decryptWithPassphrase(const QString& text, const QString& passphrase) {
    const auto plain = decryptBytes(text, passphrase);
    if (!plain)
        throw SubscriptionFormatError(QStringLiteral("Không giải mã được nội dung."));
    return QString::fromUtf8(*plain);
}

QString peelSubscriptionLayers(const QString& content) {
    QString text = content;
    try {
        text = decodeInvisibleText(trimAsciiBlanks(content));
        // A plain text that is not valid UTF-8 means the layer was not there: a list
        // in base64 can pass the padding check by chance.
        if (const auto plain = decryptBytes(text, decryptBuiltInValue())) {
            if (const auto decoded = strictUtf8(*plain))
                text = *decoded;
        }
    } catch (const SubscriptionFormatError&) {
    }
    return decodeBase64Layer(text);
}

QStringList subscriptionLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QList<ServerEntry> decodeSubscriptionEntries(const QString& content) {
    QList<ServerEntry> entries;
    for (const QString& line : subscriptionLines(peelSubscriptionLayers(content))) {
        try {
            const auto node = parseShareLink(line, ShareLinkDetail::identity);
            const QString name = node->displayName();
            ServerEntry entry;
            entry.flag = countryCodeFromName(name);
            entry.name = name;
            entry.data = line;
            entries.append(std::move(entry));
        } catch (const std::exception&) {
            // An unusable line is skipped; the rest of the list still counts.
        }
    }
    return entries;
}

QCoro::Task<bool> decodeSubscriptionNodes(const QString& content, std::function<void()> onStored) {
    const QList<ServerEntry> entries = decodeSubscriptionEntries(content);
    if (entries.isEmpty())
        co_return false;
    const bool stored = co_await saveServerList(entries);
    if (!stored)
        co_return false;
    if (onStored) {
        try {
            onStored();
        } catch (...) {
        }
    }
    co_return true;
}

std::optional<QString> countryCodeFromFlag(const QString& text) {
    const auto isIndicator = [](char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; };
    char32_t previous = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isIndicator(previous) && isIndicator(cp)) {
            QString code;
            code.append(QChar(char16_t(previous - 0x1F1A5)));
            code.append(QChar(char16_t(cp - 0x1F1A5)));
            return code;
        }
        previous = cp;
    }
    return std::nullopt;
}

std::optional<QString> countryCodeFromName(const QString& name) {
    const QString lower = name.toLower();
    if (auto code = countryCodeFromFlag(lower))
        return code;
    const auto containsAny = [&lower](const auto& words) {
        for (const QLatin1String& word : words) {
            if (lower.contains(word))
                return true;
        }
        return false;
    };
    if (containsAny(kVietnam))
        return QStringLiteral("VN");
    if (containsAny(kSingapore))
        return QStringLiteral("SG");
    if (containsAny(kHongKong))
        return QStringLiteral("HK");
    if (lower.contains(QLatin1String("tw")) || lower.contains(QStringLiteral("đài")) ||
        lower.contains(QLatin1String("taiwan")))
        return QStringLiteral("TW");
    return std::nullopt;
}

} // namespace quolva
