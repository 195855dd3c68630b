/*
 * Decodes regular base64 through a 256-entry lookup table and hands the complete input to Qt's
 * decoder as soon as it meets anything irregular. What the fast path has written by then is
 * discarded, so an error is reported by Qt alone.
 */
#include "StrictBase64.h"

#include <array>

namespace quolva {

namespace {

constexpr qint8 kNotInAlphabet = -1;

// Maps a byte to its six-bit value, or to -1 outside the alphabet, so any input byte is a valid
// index.
constexpr std::array<qint8, 256> alphabetTable(bool urlSafe) {
    std::array<qint8, 256> table{};
    for (auto& value : table)
        value = kNotInAlphabet;
    for (int i = 0; i < 26; ++i) {
        table[std::size_t('A' + i)] = qint8(i);
        table[std::size_t('a' + i)] = qint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table[std::size_t('0' + i)] = qint8(52 + i);
    table[std::size_t(urlSafe ? '-' : '+')] = 62;
    table[std::size_t(urlSafe ? '_' : '/')] = 63;
    return table;
}

constexpr auto kStandard = alphabetTable(false);
constexpr auto kUrlSafe = alphabetTable(true);

std::optional<QByteArray> decodeWithQt(QByteArrayView input, bool urlSafe) {
    const auto options = (urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) |
                         QByteArray::AbortOnBase64DecodingErrors;
    auto result = QByteArray::fromBase64Encoding(input.toByteArray(), options);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace

std::optional<QByteArray> decodeStrictBase64(QByteArrayView input, bool urlSafe) {
    // The fast path takes whole groups of four with at most two "=" at the end;
    // anything else (stray characters, odd lengths, misplaced padding) is left to
    // Qt so that its exact verdict stands.
    if (input.size() % 4 != 0)
        return decodeWithQt(input, urlSafe);
    qsizetype body = input.size();
    // Two at most: "A===" keeps "A=", whose "=" is not in the table and so goes to Qt.
    for (int pad = 0; pad < 2 && body > 0 && input[body - 1] == '='; ++pad)
        --body;
    const auto& table = urlSafe ? kUrlSafe : kStandard;
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    // Rounding down gives the exact size: a body of 6 characters makes 4 bytes, 3 from the group
    // and 1 from the tail.
    QByteArray out(body * 3 / 4, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    qsizetype i = 0;
    for (; i + 4 <= body; i += 4) {
        const int a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        // A -1 makes the combined value negative, so one comparison covers all four characters.
        if ((a | b | c | d) < 0)
            return decodeWithQt(input, urlSafe);
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *o++ = (unsigned char)(bits >> 16);
        *o++ = (unsigned char)(bits >> 8);
        *o++ = (unsigned char)bits;
    }
    // A last group of two or three characters before the padding.
    quint32 bits = 0;
    int count = 0;
    for (; i < body; ++i, ++count) {
        const int value = table[in[i]];
        if (value < 0)
            return decodeWithQt(input, urlSafe);
        bits = bits << 6 | quint32(value);
    }
    if (count == 1)
        return decodeWithQt(input, urlSafe);
    // Two characters hold 12 bits, of which the top 8 count: "QQ==" gives 16 and 16, so bits is
    // 1040, and 1040 >> 4 is 65, "A".
    if (count == 2)
        *o++ = (unsigned char)(bits >> 4);
    else if (count == 3) {
        *o++ = (unsigned char)(bits >> 10);
        *o++ = (unsigned char)(bits >> 2);
    }
    out.truncate(qsizetype(o - reinterpret_cast<unsigned char*>(out.data())));
    return out;
}

} // namespace quolva
