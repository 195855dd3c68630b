// The per-node document: byte-exact documents for share links, the DNS presets,
// custom JSON configurations and the null cleaner.

#include "GoldenFiles.h"
#include "NodeConfigDocument.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "ShareLink.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {
// The ordered JSON type keeps members in the order they were read, so comparing two dumps also
// compares member order. Text that is not JSON throws here, which fails the test that passed it.
Json parse(const QString& text) {
    return Json::parse(text.toStdString());
}
} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, which then runs once per
// row. Only dnsPresetFromTheStore opens a preference store; the document tests around it pass a
// DNS section for a fixed preset.
class NodeConfigTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void shareLinkDocumentsMatchTheExpectedFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("link");
        for (const auto& [file, link] : testing::goldenNodeLinks())
            QTest::newRow(qPrintable(file)) << file << link;
    }
    void shareLinkDocumentsMatchTheExpectedFiles() {
        QFETCH(QString, file);
        QFETCH(QString, link);
        // The expected files end with a line feed that buildNodeConfig does not write, so one is
        // added before the bytes are compared.
        const QByteArray text = buildNodeConfig(link, dnsSectionForPreset(0)).toUtf8() + '\n';
        QCOMPARE(text, testing::readGolden(file));
    }

    void dnsPresetFromTheStore_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QStringList>("servers");
        const QStringList google{"8.8.8.8", "8.8.4.4"};
        // The value -100 is a marker, not a preset: the test writes nothing to the store for it,
        // so this row covers a preference that was never set.
        QTest::newRow("missing") << qint64(-100) << google;
        QTest::newRow("0") << qint64(0) << google;
        QTest::newRow("1") << qint64(1) << QStringList{"1.1.1.1", "1.0.0.1"};
        QTest::newRow("2") << qint64(2) << QStringList{"94.140.14.14", "94.140.15.15"};
        QTest::newRow("3") << qint64(3) << QStringList{"9.9.9.9", "149.112.112.112"};
        // Values outside the known presets, above or below, give the same servers as preset 0
        // instead of an error.
        QTest::newRow("5") << qint64(5) << google;
        QTest::newRow("-1") << qint64(-1) << google;
    }
    void dnsPresetFromTheStore() {
        QFETCH(qint64, stored);
        QFETCH(QStringList, servers);
        // All rows share m_dir, so the open store is dropped and its file deleted before opening
        // again. Without both steps a row could read the preset an earlier row stored.
        resetPreferenceStoreForTesting();
        QFile::remove(m_dir.filePath(QStringLiteral("p.json")));
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("p.json")))));
        if (stored != -100)
            QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDnsCustom), stored)));
        Json expected = Json::object();
        // Every row must supply exactly the two servers read here, in the order the document lists
        // them.
        expected["servers"] = Json::array({servers[0].toStdString(), servers[1].toStdString()});
        QCOMPARE(dnsSectionForPreset().dump(), expected.dump());

        // The asynchronous form reads the same preset.
        const Json doc = parse(QCoro::waitFor(buildNodeConfigAsync(QStringLiteral("socks://10.0.0.1:1080"))));
        // The asynchronous call is given only a link and no DNS section, so these servers can only
        // come from the stored preset.
        QCOMPARE(doc["dns"].dump(), expected.dump());
    }

    void customJsonKeepsItsMembersAndNulls_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("expected");
        // The log section is the app's own in every document: no log file a configuration names.
        const QString log =
            QStringLiteral(R"("log":{"access":"","error":"","loglevel":"none","dnsLog":false})");
        // Sections the configuration already has are overwritten where they stand, so log stays
        // first and dns second. The null under mux shows that the user's own nulls are not cleaned
        // away.
        QTest::newRow("dns and log replaced in their place")
            << R"({"log":null,"dns":{"servers":["x"]},"outbounds":[{"protocol":"vmess","mux":null}]})"
            << R"({)" + log +
                   R"(,"dns":{"servers":["1.1.1.1","1.0.0.1"]},"outbounds":[{"protocol":"vmess","mux":null}]})";
        // Here log keeps its place at the front while dns, which the input lacks, goes to the end
        // after inbounds.
        QTest::newRow("log files of its own")
            << R"({"log":{"access":"/home/u/access.log","error":"/etc/x","loglevel":"debug"},"inbounds":[]})"
            << R"({)" + log + R"(,"inbounds":[],"dns":{"servers":["1.1.1.1","1.0.0.1"]}})";
        // With both sections absent, log is appended before dns. The null inside the rules list
        // survives as well.
        QTest::newRow("log and dns appended last") << R"({"routing":{"rules":[null]},"inbounds":[]})"
                                                   << R"({"routing":{"rules":[null]},"inbounds":[],)" + log +
                                                          R"(,"dns":{"servers":["1.1.1.1","1.0.0.1"]}})";
        // Blanks before and after the object do not stop it from being taken as JSON, and an empty
        // object gains just the two sections.
        QTest::newRow("surrounding blanks") << "  {}\n"
                                            << R"({)" + log + R"(,"dns":{"servers":["1.1.1.1","1.0.0.1"]}})";
    }
    void customJsonKeepsItsMembersAndNulls() {
        QFETCH(QString, config);
        QFETCH(QString, expected);
        const QString text = buildNodeConfig(config, dnsSectionForPreset(1));
        // Parsing both sides removes differences in spacing but still compares order and nulls;
        // the next check covers the spacing.
        QCOMPARE(parse(text).dump(), parse(expected).dump());
        QCOMPARE(text, QString::fromStdString(parse(text).dump(2))); // two-space form
    }

    void jsonThatIsNotAnObjectIsRefused_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("number") << "42";
        QTest::newRow("empty list") << "[]";
        // A share link inside quotes is a JSON string, so it is refused as a bad configuration and
        // not read as a link.
        QTest::newRow("quoted text") << "\"vmess://abc\"";
        QTest::newRow("null") << "null";
        // The text is well formed, with 300 opening braces matched by 300 closing ones, so it is
        // the depth that gets it refused.
        QTest::newRow("nested too deep") << QString(QStringLiteral("{\"a\":").repeated(300) +
                                                    QStringLiteral("1") + QString(300, QLatin1Char('}')));
    }
    void jsonThatIsNotAnObjectIsRefused() {
        QFETCH(QString, link);
        try {
            buildNodeConfig(link, dnsSectionForPreset(0));
            // Reached only if the build returned normally; an exception of another type is not
            // caught below and fails the test too.
            QFAIL("no error");
        } catch (const ConfigFormatError& e) {
            QCOMPARE(e.message(), QStringLiteral("JSON cấu hình Xray không hợp lệ"));
        }
    }

    void shareLinkErrorsPassThrough() {
        // Text that is not JSON is handled as a link, and the link parser's own exception type
        // must reach the caller, not ConfigFormatError.
        QVERIFY_THROWS_EXCEPTION(InvalidShareLink,
                                 buildNodeConfig(QStringLiteral("vless://@"), dnsSectionForPreset(0)));
        try {
            buildNodeConfig(QStringLiteral("Not A Link"), dnsSectionForPreset(0));
            QFAIL("no error");
        } catch (const InvalidShareLink& e) {
            QCOMPARE(e.message(), QStringLiteral("url is invalid - not a link"));
        }
    }

    // Any single complete JSON value counts, including kinds that buildNodeConfig refuses, such as
    // a number or null. Empty text, a cut-off object and two values in a row do not.
    void isJsonText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("json");
        QTest::newRow("object") << "{\"a\":1}" << true;
        QTest::newRow("list") << "[1, null]" << true;
        QTest::newRow("number") << " -1.5e3 " << true;
        QTest::newRow("string") << "\"x\"" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("null") << "null" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("share link") << "ss://YWVzLTI1Ni1nY206cA@h:1" << false;
        QTest::newRow("truncated") << "{\"a\":" << false;
        QTest::newRow("two values") << "1 2" << false;
    }
    void isJsonText() {
        QFETCH(QString, text);
        QFETCH(bool, json);
        // The namespace is spelled out because this slot has the same name and would hide the
        // function under test.
        QCOMPARE(quolva::isJsonText(text), json);
    }

    void dropNullValues_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("members in order") << R"({"b":1,"a":null,"c":{"d":null,"e":[]}})"
                                          << R"({"b":1,"c":{"e":[]}})";
        // Nulls go at every depth, but a container emptied by that stays: the object holding only
        // x becomes {}, and [null,[null,2]] becomes [[2]].
        QTest::newRow("list items") << R"([null,1,null,{"x":null},[null,[null,2]]])"
                                    << R"([1,{},[[2]]])";
        QTest::newRow("empty containers stay") << R"({"stats":{},"l":[]})"
                                               << R"({"stats":{},"l":[]})";
        QTest::newRow("scalar") << R"("text")"
                                << R"("text")";
        // A null at the top has no container to be dropped from, so it comes back unchanged.
        QTest::newRow("null") << "null"
                              << "null";
    }
    void dropNullValues() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(quolva::dropNullValues(parse(input)).dump(), parse(expected).dump());
    }

    void textOutsideAsciiIsWrittenAsIs() {
        const QString text =
            buildNodeConfig(QStringLiteral(R"({"remarks":"Việt Nam 🇻🇳"})"), dnsSectionForPreset(0));
        QVERIFY(text.contains(QStringLiteral("\"Việt Nam 🇻🇳\"")));
    }
};

// No window is needed, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(NodeConfigTest)
#include "tst_node_config.moc"
