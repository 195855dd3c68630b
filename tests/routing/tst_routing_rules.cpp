/*
 * Checks how routing rules are read from JSON text, written back and kept in the preference store.
 * A data table feeds broken, odd and valid texts to parseRoutingRuleSet, which is expected to
 * return a usable rule set for every row. The remaining tests compare the written text, take a set
 * through the store and back, and try copyWith. Only the store test opens a store, in the
 * temporary directory that the test object owns.
 */
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "RoutingRules.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

namespace {
RoutingRule rule(RoutingMatcherType m, const char* v) {
    return {m, QString::fromUtf8(v)};
}
} // namespace

class RoutingRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void tolerantParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RoutingRuleList>("direct");
        QTest::addColumn<RoutingRuleList>("block");
        QTest::addColumn<QString>("strategy");
        const RoutingRuleList none;
        const QString fallback = QStringLiteral("IPIfNonMatch");
        // Empty, null, wrongly typed and broken texts all give empty lists and the fallback
        // strategy. The "null" row is the JSON word, not a null QString.
        QTest::newRow("empty") << "" << none << none << fallback;
        QTest::newRow("null") << "null" << none << none << fallback;
        QTest::newRow("array") << "[]" << none << none << fallback;
        QTest::newRow("not json") << "{direct:" << none << none << fallback;
        QTest::newRow("trimmed, case kept")
            << R"({"direct":[{"type":"full","value":"  Example.COM "}]})"
            << RoutingRuleList{rule(RoutingMatcherType::full, "Example.COM")} << none << fallback;
        QTest::newRow("lower-case strategy")
            << R"({"domainStrategy":"iponDemand"})" << none << none << fallback;
        QTest::newRow("AsIs") << R"({"domainStrategy":"AsIs"})" << none << none << "AsIs";
        QTest::newRow("number strategy") << R"({"domainStrategy":5})" << none << none << fallback;
        // Five direct items leave three rules: "GeoSite" is no known type spelling and becomes
        // domain, as does the missing type; the blank value and the bare "cn" are dropped; the
        // number 42 becomes the text "42". A block member that is an object gives an empty list.
        QTest::newRow("screen label, blank, text item, number value")
            << R"({"direct":[{"type":"GeoSite","value":"google"},{"type":"geoIp","value":"  "},"cn",
                  {"type":"keyword","value":42},{"value":"x.org"}],"block":{"type":"geoIp"}})"
            << RoutingRuleList{rule(RoutingMatcherType::domain, "google"),
                               rule(RoutingMatcherType::keyword, "42"),
                               rule(RoutingMatcherType::domain, "x.org")}
            << none << fallback;
        QTest::newRow("duplicates kept on load")
            << R"({"block":[{"type":"geoIp","value":"cn"},{"type":"geoIp","value":"cn"}]})" << none
            << RoutingRuleList{rule(RoutingMatcherType::geoIp, "cn"), rule(RoutingMatcherType::geoIp, "cn")}
            << fallback;
    }
    void tolerantParsing() {
        QFETCH(QString, text);
        QFETCH(RoutingRuleList, direct);
        QFETCH(RoutingRuleList, block);
        QFETCH(QString, strategy);
        const RoutingRuleSet set = parseRoutingRuleSet(text);
        QCOMPARE(set.direct, direct);
        // No row supplies proxy rules, so this list has no column and must stay empty.
        QCOMPARE(set.proxy, RoutingRuleList());
        QCOMPARE(set.block, block);
        QCOMPARE(set.domainStrategy, strategy);
    }

    void storedFormKeepsItsMemberOrder() {
        RoutingRuleSet set;
        set.block = {rule(RoutingMatcherType::geoIp, "private")};
        // Compared as text, so member order counts, and empty lists are written as [] rather than
        // left out.
        QCOMPARE(routingRulesToJsonText(set),
                 QStringLiteral(R"({"direct":[],"proxy":[],"block":[{"type":"geoIp","value":"private"}],)"
                                R"("domainStrategy":"IPIfNonMatch"})"));
        QCOMPARE(parseRoutingRuleSet(routingRulesToJsonText(set)), set);
    }

    void persistAndLoadThroughTheStore() {
        resetPreferenceStoreForTesting();
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("p.json")))));
        // A new store file holds no rules yet, and that must load as the default set.
        QCOMPARE(loadRoutingRules(), RoutingRuleSet());
        RoutingRuleSet set;
        set.proxy = {rule(RoutingMatcherType::keyword, "netflix"),
                     rule(RoutingMatcherType::geoSite, "google")};
        set.domainStrategy = QStringLiteral("AsIs");
        QVERIFY(QCoro::waitFor(persistRoutingRules(set)));
        QCOMPARE(loadRoutingRules(), set);
    }

    void copyWithReplacesOnlyWhatIsGiven() {
        RoutingRuleSet set;
        set.direct = {rule(RoutingMatcherType::domain, "a.com")};
        // std::nullopt means "keep", which differs from passing an empty list; the omitted
        // arguments keep their members as well.
        const RoutingRuleSet changed =
            set.copyWith(std::nullopt, RoutingRuleList{rule(RoutingMatcherType::full, "b")});
        QCOMPARE(changed.direct, set.direct);
        QCOMPARE(changed.proxy, RoutingRuleList{rule(RoutingMatcherType::full, "b")});
        QCOMPARE(changed.domainStrategy, set.domainStrategy);
    }
};

QTEST_GUILESS_MAIN(RoutingRulesTest)
#include "tst_routing_rules.moc"
