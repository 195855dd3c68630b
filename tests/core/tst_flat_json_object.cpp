// The preference file's fast reader against the general parser: wherever it gives
// a document, it is the parser's document, member types included; the store's own
// files take the fast road.
#include "FlatJsonObject.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {

// Members are walked in step, and ordered_json keeps insertion order, so a different key order
// counts as a difference. The dumps are compared first: equal text means equally many members, so
// `other` can't run past its end. The types need their own check because a signed 3 and an
// unsigned 3 dump alike. Only the document and its direct members are compared by type.
bool sameDocument(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.dump() != b.dump())
        return false;
    if (!a.is_object())
        return true;
    for (auto it = a.begin(), other = b.begin(); it != a.end(); ++it, ++other) {
        if (it.key() != other.key() || it.value().type() != other.value().type())
            return false;
    }
    return true;
}

// Fails the test when the fast reader gives a document other than the parser's.
void checkAgainstParser(const std::string& text) {
    const auto flat = parseFlatJsonObject(text);
    if (!flat)
        return;
    // With exceptions off, text the parser refuses becomes a discarded value. Its type is not that
    // of an object, so accepting malformed text fails in sameDocument.
    const Json parsed = Json::parse(text, nullptr, false);
    QVERIFY2(sameDocument(*flat, parsed), text.c_str());
}

} // namespace

class FlatJsonObjectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storeFilesTakeTheFastRoad() {
        Json store = Json::object();
        store["a2V5"] = std::string(100000, 'Q') + "==";
        store["aW5kZXg="] = 3;
        store["bmVn"] = -12;
        store["Ym9vbA=="] = true;
        store["b2Zm"] = false;
        store["bnVsbA=="] = nullptr;
        // Indent -1 writes one compact line; 1 and 2 add line breaks and blanks between the
        // tokens.
        for (int indent : {-1, 1, 2}) {
            const std::string text = store.dump(indent);
            const auto flat = parseFlatJsonObject(text);
            QVERIFY(flat);
            // Comparing with `store` itself would fail: the int 3 assigned above is held as
            // signed, while the parser reads 3 as unsigned.
            QVERIFY(sameDocument(*flat, Json::parse(text)));
        }
        QVERIFY(parseFlatJsonObject(" {}\n"));
    }

    void otherTextsGoToTheParser_data() {
        QTest::addColumn<QString>("text");
        // Malformed texts stand beside valid JSON such as {"a":1.5} or a nested object, and for
        // both the reader must give nothing. 12345678901234567890 is above the signed 64-bit limit
        // but still fits unsigned; the longer number fits neither.
        for (const char* text : {"",
                                 "[]",
                                 "{",
                                 "{\"a\":1",
                                 "{\"a\":1}x",
                                 "{\"a\":\"\\u0041\"}",
                                 "{\"a\":{}}",
                                 "{\"a\":[1]}",
                                 "{\"a\":1.5}",
                                 "{\"a\":1e3}",
                                 "{\"a\":01}",
                                 "{\"a\":-0}",
                                 "{\"a\":-}",
                                 "{\"a\":1,\"a\":2}",
                                 "{\"a\":tru}",
                                 "{\"a\":truex}",
                                 "{\"a\":\"\xc3\xa9\"}",
                                 "{\"a\":\"\t\"}",
                                 "{\"a\":1,}",
                                 "{,}",
                                 "{\"a\" 1}",
                                 "{\"a\":12345678901234567890}",
                                 "{\"a\":99999999999999999999999999}",
                                 "{\"a\":\"x}"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void otherTextsGoToTheParser() {
        QFETCH(QString, text);
        QVERIFY(!parseFlatJsonObject(text.toStdString()));
    }

    // Random texts from the pieces of such files: any document the reader gives is
    // the parser's.
    void randomTextsAgreeWithTheParser() {
        const char* pieces[] = {"{",    "}",  "\"k\"", "\"k2\"", ":",    ",",     " ",    "\n",
                                "1",    "-2", "0",     "00",     "true", "false", "null", "\"v\"",
                                "\"\"", "[",  "]",     "\\",     "1.0",  "x"};
        // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
        QRandomGenerator random(7);
        for (int round = 0; round < 20000; ++round) {
            std::string text = "{";
            const int count = int(random.bounded(12));
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            if (random.bounded(2) == 0)
                text += "}";
            checkAgainstParser(text);
            // QVERIFY2 returns only from checkAgainstParser, so the loop has to look for the
            // failure itself.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_APPLESS_MAIN(FlatJsonObjectTest)
#include "tst_flat_json_object.moc"
