// The fast strict base64 decoder against Qt's own strict decoding: same verdict and
// same bytes for well-formed text, stray characters, odd lengths and padding anywhere.
#include "StrictBase64.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quolva;

namespace {

// The reference answer. Without the abort option Qt would skip stray characters and still report
// success, and the comparison would say nothing about strictness.
std::optional<QByteArray> qtDecode(const QByteArray& input, bool urlSafe) {
    const auto options = (urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) |
                         QByteArray::AbortOnBase64DecodingErrors;
    auto result = QByteArray::fromBase64Encoding(input, options);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

// The verdicts are compared first, and a mismatch returns at once. If `expected` holds a value
// below, `actual` does too, and both can be dereferenced.
void compareWithQt(const QByteArray& input, bool urlSafe) {
    const auto expected = qtDecode(input, urlSafe);
    const auto actual = decodeStrictBase64(input, urlSafe);
    QVERIFY2(expected.has_value() == actual.has_value(), input.constData());
    if (expected)
        QVERIFY2(*expected == *actual, input.constData());
}

} // namespace

class StrictBase64Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameAsQt_data() {
        QTest::addColumn<QByteArray>("input");
        // Each text is run in both alphabets, so "-_-_" and "+/+/" are each tried in their own and
        // in the foreign one. "QR==" and "QUJ=" have set bits left over in their last character.
        for (const char* text :
             {"",      "QQ==",   "QUI=",    "QUJD",       "QUJDRA==",    "QQ",   "QUI",   "Q",
              "QQ=",   "Q===",   "====",    "QQ=A",       "Q=QA",        "=QQA", "QU JD", "QUJD\n",
              "QUJD=", "QUJD==", "QUJD===", "-_-_",       "+/+/",        "QR==", "QUJ=",  "AAAA",
              "////",  "____",   "QUJD!",   "\xff\xfe==", "QUJDRA==QUJD"})
            QTest::newRow(text) << QByteArray(text);
    }
    void sameAsQt() {
        QFETCH(QByteArray, input);
        compareWithQt(input, false);
        compareWithQt(input, true);
    }

    // Random texts over the alphabet, both URL forms, "=", blanks and a stray byte.
    void sameAsQtOnRandomTexts() {
        // The order matters: the first 64 characters are the standard alphabet, and the six after
        // them are the special ones.
        const QByteArray characters =
            QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/-_= \n\x80");
        QRandomGenerator random(23);
        for (int round = 0; round < 20000; ++round) {
            // Lengths 0 to 13 cover the empty text, up to three whole groups of four, and each
            // possible remainder.
            const int length = int(random.bounded(14));
            QByteArray input;
            // Mostly alphabet characters, so that the fast path is taken often.
            const int pool = random.bounded(4) == 0 ? int(characters.size()) : 64;
            for (int i = 0; i < length; ++i)
                input.append(characters[int(random.bounded(pool))]);
            if (random.bounded(3) == 0 && !input.isEmpty())
                input[input.size() - 1] = '=';
            compareWithQt(input, random.bounded(2) == 0);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void longTextRoundTrip() {
        QByteArray bytes;
        // Multiplying by 7 and keeping the low byte runs through all 256 values. 100003 leaves a
        // remainder of 1 when divided by 3, so the padded text ends in two `=`.
        for (int i = 0; i < 100003; ++i)
            bytes.append(char(i * 7));
        QCOMPARE(*decodeStrictBase64(bytes.toBase64()), bytes);
        QCOMPARE(
            *decodeStrictBase64(
                bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals), true),
            *qtDecode(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals), true));
    }
};

QTEST_APPLESS_MAIN(StrictBase64Test)
#include "tst_strict_base64.moc"
