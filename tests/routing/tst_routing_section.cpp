// The routing section: rule order, grouped values, targets, the balancer, the
// outbounds that rules need and inbound sniffing.

#include "RoutingSection.h"

#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

// Test columns carry their values through Qt's meta-type system, so both types are declared to it.
// The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(quolva::RoutingRuleSet)
Q_DECLARE_METATYPE(quolva::RoutingTarget)

namespace {

RoutingRule rule(RoutingMatcherType m, const char* v) {
    return {m, QString::fromUtf8(v)};
}

// The shape of a per-node document: socks and http inbounds, proxy, direct and
// blackhole outbounds, the plain routing section.
Json nodeDocument() {
    // ordered_json keeps members in the order written. The tests rely on that when they compare
    // dumps as text and when they check that routing, the last member here, is still last after
    // the call.
    return Json::parse(R"({
      "inbounds": [{"tag":"in_proxy","protocol":"socks","sniffing":{"destOverride":[],"enabled":false,"routeOnly":false}},
                   {"tag":"in_http","protocol":"http"}],
      "outbounds": [{"tag":"proxy","protocol":"vless"},
                    {"tag":"direct","protocol":"freedom","settings":{"domainStrategy":"UseIp"}},
                    {"tag":"blackhole","protocol":"blackhole","settings":{}}],
      "dns": {},
      "routing": {"domainStrategy":"UseIp"}
    })");
}

// Leaves the balancer fields at their defaults, because applyRouting accepts either an outbound or
// a balancer, not both.
RoutingTarget outboundTarget(const char* tag) {
    RoutingTarget target;
    target.outboundTag = QString::fromUtf8(tag);
    return target;
}

// The counterpart of outboundTarget: outboundTag stays empty, and fallbackTag names a node that
// matches the "quolva-node-" selector expected in the balancer.
RoutingTarget balancerTarget(LoadBalancingStrategy strategy) {
    RoutingTarget target;
    target.strategy = strategy;
    target.balancerTag = QString::fromLatin1(kBalancerTag);
    target.fallbackTag = QStringLiteral("quolva-node-0000");
    return target;
}

// Takes the domains from the same function the routing code exposes, so rows using this rule check
// its shape and its place among the rules. The contents of the list are checked in
// optimizeListIsAFixedTableOf52.
Json optimizeRule() {
    Json domains = Json::array();
    for (const QString& d : optimizeRoutingDomains())
        domains.push_back(d.toStdString());
    return Json{{"type", "field"}, {"domain", domains}, {"outboundTag", "direct"}};
}

// The member order differs from the sniffing object in nodeDocument, where destOverride comes
// first. Since dumps are compared, the old object has to be replaced as a whole; setting its
// members one by one would keep the old order and fail.
const char* kSniffing = R"({"enabled":true,"destOverride":["http","tls","quic"],"routeOnly":true})";

} // namespace

// Runs applyRouting on small documents and compares what it leaves behind. The data table covers
// the complete routing section, sniffing and outbound tags for a well-formed node document. The
// other tests cover missing or oddly shaped lists, rejected targets, the optimize list and the
// rule helpers.
class RoutingSectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routingSection_data() {
        QTest::addColumn<bool>("optimize");
        QTest::addColumn<RoutingRuleSet>("ruleSet");
        QTest::addColumn<RoutingTarget>("target");
        QTest::addColumn<QString>("routing");       // the whole expected section
        QTest::addColumn<bool>("sniffing");         // the socks inbound got the sniffing object
        QTest::addColumn<QStringList>("outbounds"); // tags after the call

        const QStringList plain{"proxy", "direct", "blackhole"};
        const QString catchAllProxy = R"({"type":"field","port":"0-65535","outboundTag":"proxy"})";

        // With no rules, no optimize flag and a plain outbound, the section must not even gain a
        // catch-all rule or an empty balancers list.
        QTest::newRow("nothing to route: section kept")
            << false << RoutingRuleSet() << outboundTarget("proxy") << R"({"domainStrategy":"UseIp"})"
            << false << plain;

        // The strategy becomes AsIs here, although a default rule set carries IPIfNonMatch: with
        // no user rules, the set's own strategy is not used. Json::array is spelled out because
        // nlohmann turns a braced list of string-led pairs into an object.
        const Json optimizeOnly{
            {"domainStrategy", "AsIs"},
            {"rules", Json::array({optimizeRule(), Json::parse(catchAllProxy.toStdString())})},
            {"balancers", Json::array()}};
        QTest::newRow("optimize only") << true << RoutingRuleSet() << outboundTarget("proxy")
                                       << QString::fromStdString(optimizeOnly.dump()) << true << plain;

        // Both geoIp values share one rule in list order. Neither needs a host name, so the socks
        // inbound keeps its disabled sniffing object. With user rules present, the strategy comes
        // from the set.
        RoutingRuleSet geoIpBlock;
        geoIpBlock.block = {rule(RoutingMatcherType::geoIp, "ir"),
                            rule(RoutingMatcherType::geoIp, "private")};
        geoIpBlock.domainStrategy = QStringLiteral("IPOnDemand");
        QTest::newRow("geoIp block: ip only, no sniffing")
            << false << geoIpBlock << outboundTarget("proxy")
            << QString(R"({"domainStrategy":"IPOnDemand","rules":[)"
                       R"({"type":"field","ip":["geoip:ir","geoip:private"],"outboundTag":"blackhole"},)" +
                       catchAllProxy + R"(],"balancers":[]})")
            << false << plain;

        // The third entry, "a.b", joins the domain rule opened by the first one, although the
        // geoIp entry stands between them. The capital in "Example.com" is kept.
        RoutingRuleSet domainFirst;
        domainFirst.direct = {rule(RoutingMatcherType::domain, "Example.com"),
                              rule(RoutingMatcherType::geoIp, "cn"), rule(RoutingMatcherType::full, "a.b")};
        // A list mixing both kinds gives one rule per kind, in the order of first use.
        QTest::newRow("direct: domain rule before ip rule")
            << false << domainFirst << outboundTarget("proxy")
            << QString(
                   R"({"domainStrategy":"IPIfNonMatch","rules":[)"
                   R"({"type":"field","domain":["domain:Example.com","full:a.b"],"outboundTag":"direct"},)"
                   R"({"type":"field","ip":["geoip:cn"],"outboundTag":"direct"},)" +
                   catchAllProxy + R"(],"balancers":[]})")
            << true << plain;

        // The same grouping with the kinds swapped: the ip rule now comes first, so there is no
        // fixed order of kinds. One keyword matcher is enough to turn sniffing on.
        RoutingRuleSet ipFirst;
        ipFirst.direct = {rule(RoutingMatcherType::geoIp, "cn"), rule(RoutingMatcherType::keyword, "baidu")};
        QTest::newRow("direct: ip rule before domain rule")
            << false << ipFirst << outboundTarget("proxy")
            << QString(R"({"domainStrategy":"IPIfNonMatch","rules":[)"
                       R"({"type":"field","ip":["geoip:cn"],"outboundTag":"direct"},)"
                       R"({"type":"field","domain":["keyword:baidu"],"outboundTag":"direct"},)" +
                       catchAllProxy + R"(],"balancers":[]})")
            << true << plain;

        // The lists are filled in the order direct, proxy, block, while the expected rules run
        // block, proxy, direct, so the output order cannot come from the order of assignment.
        RoutingRuleSet all;
        all.direct = {rule(RoutingMatcherType::geoSite, "cn")};
        all.proxy = {rule(RoutingMatcherType::domain, "netflix.com")};
        all.block = {rule(RoutingMatcherType::keyword, "ads")};
        all.domainStrategy = QStringLiteral("AsIs");
        // With a balancer target, the proxy rule and the catch-all carry balancerTag in place of
        // outboundTag, while block and direct rules keep their outbounds. leastLoad also brings a
        // settings object, which the roundRobin row below does not have.
        QTest::newRow("order: block, proxy, direct, optimize, catch-all; balancer for leastLoad")
            << true << all << balancerTarget(LoadBalancingStrategy::leastLoad)
            << QString::fromStdString(Json{
                   {"domainStrategy", "AsIs"},
                   {"rules",
                    Json::array(
                        {Json::parse(
                             R"({"type":"field","domain":["keyword:ads"],"outboundTag":"blackhole"})"),
                         Json::parse(R"({"type":"field","domain":["domain:netflix.com"],)"
                                     R"("balancerTag":"quolva-load-balanced"})"),
                         Json::parse(R"({"type":"field","domain":["geosite:cn"],"outboundTag":"direct"})"),
                         optimizeRule(),
                         Json::parse(R"({"type":"field","port":"0-65535",)"
                                     R"("balancerTag":"quolva-load-balanced"})")})},
                   {"balancers", Json::array({Json::parse(
                                     R"({"tag":"quolva-load-balanced","selector":["quolva-node-"],)"
                                     R"("fallbackTag":"quolva-node-0000","strategy":{"type":"leastLoad",)"
                                     R"("settings":{"baselines":["100ms","300ms"],"expected":2,)"
                                     R"("maxRTT":"2s","tolerance":0.4}}})")})}}
                                          .dump())
            << true << plain;

        // A balancer needs a rules list even when the user has no rules. Unlike the optimize row,
        // the document's own "UseIp" strategy is kept.
        QTest::newRow("balancer alone: catch-all to it")
            << false << RoutingRuleSet() << balancerTarget(LoadBalancingStrategy::roundRobin)
            << R"({"domainStrategy":"UseIp","rules":[{"type":"field","port":"0-65535","balancerTag":"quolva-load-balanced"}],)"
               R"("balancers":[{"tag":"quolva-load-balanced","selector":["quolva-node-"],"fallbackTag":"quolva-node-0000",)"
               R"("strategy":{"type":"roundRobin"}}]})"
            << false << plain;
    }
    void routingSection() {
        QFETCH(bool, optimize);
        QFETCH(RoutingRuleSet, ruleSet);
        QFETCH(RoutingTarget, target);
        QFETCH(QString, routing);
        QFETCH(bool, sniffing);
        QFETCH(QStringList, outbounds);

        Json doc = nodeDocument();
        applyRouting(doc, optimize, ruleSet, target);
        // Parsing and dumping the expected text removes differences in spacing but keeps member
        // order, so a reordered rule member still fails.
        QCOMPARE(QString::fromStdString(doc["routing"].dump()),
                 QString::fromStdString(Json::parse(routing.toStdString()).dump()));
        // The section stays in its place among the members.
        QCOMPARE(std::prev(doc.end()).key(), std::string("routing"));
        // Without domain rules the inbound must keep exactly the object it had in nodeDocument.
        const Json expectedSniffing =
            sniffing ? Json::parse(kSniffing)
                     : Json::parse(R"({"destOverride":[],"enabled":false,"routeOnly":false})");
        QCOMPARE(doc["inbounds"][0]["sniffing"].dump(), expectedSniffing.dump());
        QVERIFY(!doc["inbounds"][1].contains("sniffing")); // http is never sniffed
        QStringList tags;
        for (const Json& ob : doc["outbounds"])
            tags.append(QString::fromStdString(ob["tag"].get<std::string>()));
        // All three outbounds exist already, so the tags must come back in the same order with
        // nothing added.
        QCOMPARE(tags, outbounds);
    }

    // Starts with three entries, one of them not an object. "DIRECT" does not count as "direct"
    // because tags are compared with case, so both needed outbounds are appended: blackhole at
    // index 3 and direct at index 4, making five.
    void missingOutboundsAreAppended() {
        Json doc = Json::parse(R"({"inbounds":[{"protocol":"tun"},{"protocol":"socks","sniffing":null},"x"],)"
                               R"("outbounds":[{"tag":"proxy","protocol":"trojan"},"not an object",)"
                               R"({"tag":"DIRECT","protocol":"freedom"}]})");
        RoutingRuleSet set;
        set.block = {rule(RoutingMatcherType::domain, "ads.example")};
        set.direct = {rule(RoutingMatcherType::geoIp, "private")};
        applyRouting(doc, false, set, outboundTarget("proxy"));
        QCOMPARE(doc["outbounds"][3].dump(), R"({"tag":"blackhole","protocol":"blackhole","settings":{}})");
        QCOMPARE(doc["outbounds"][4].dump(),
                 R"({"tag":"direct","protocol":"freedom","settings":{"domainStrategy":"UseIP"}})");
        QCOMPARE(doc["outbounds"].size(), 5u);
        // A tun inbound without the member gains it, and a null value on the socks inbound is
        // replaced. The domain rule in block is what calls for sniffing, as the direct rule
        // matches addresses only. The stray "x" entry must not stop the walk.
        QCOMPARE(doc["inbounds"][0]["sniffing"].dump(), Json::parse(kSniffing).dump());
        QCOMPARE(doc["inbounds"][1]["sniffing"].dump(), Json::parse(kSniffing).dump());

        // Already present: nothing appended a second time.
        applyRouting(doc, true, set, outboundTarget("proxy"));
        QCOMPARE(doc["outbounds"].size(), 5u);
    }

    // An outbounds member that is an object is left as it is, and no inbounds list is invented,
    // yet the routing section is still added as the last member.
    void documentWithoutListsStillGetsItsSection() {
        Json doc = Json::parse(R"({"outbounds":{"tag":"x"},"log":{}})");
        RoutingRuleSet set;
        set.direct = {rule(RoutingMatcherType::domain, "a.com")};
        applyRouting(doc, true, set, outboundTarget("proxy"));
        QCOMPARE(doc["outbounds"].dump(), R"({"tag":"x"})");
        QVERIFY(!doc.contains("inbounds"));
        QCOMPARE(std::prev(doc.end()).key(), std::string("routing"));
        // The three are the direct rule for a.com, the optimize rule and the catch-all.
        QCOMPARE(doc["routing"]["rules"].size(), 3u);
    }

    void exactlyOneTargetIsRequired_data() {
        QTest::addColumn<RoutingTarget>("target");
        // Starts from a valid balancer target and adds an outbound tag, so the conflict between
        // the two is its only fault.
        RoutingTarget both = balancerTarget(LoadBalancingStrategy::leastPing);
        both.outboundTag = QStringLiteral("proxy");
        QTest::newRow("both") << both;
        QTest::newRow("neither") << RoutingTarget();
    }
    void exactlyOneTargetIsRequired() {
        QFETCH(RoutingTarget, target);
        Json doc = nodeDocument();
        const std::string before = doc.dump();
        RoutingRuleSet set;
        set.block = {rule(RoutingMatcherType::domain, "x")};
        // QFAIL leaves the test at once when nothing is thrown. The dump compared after the catch
        // shows that the target is checked before the document is changed.
        try {
            applyRouting(doc, true, set, target);
            QFAIL("no error");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Exactly one routing target is required"));
        }
        QCOMPARE(doc.dump(), before);
    }

    // "domain:ru" leads the list outside the sort order, so only the 51 entries after it are
    // compared with their sorted copy. The QSet would shrink below 52 if an entry occurred twice.
    void optimizeListIsAFixedTableOf52() {
        const QStringList& list = optimizeRoutingDomains();
        QCOMPARE(list.size(), 52);
        QCOMPARE(list.first(), QStringLiteral("domain:ru"));
        QStringList rest = list.mid(1);
        QStringList sorted = rest;
        sorted.sort();
        QCOMPARE(rest, sorted);
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 52);
        QCOMPARE(list.filter(QStringLiteral("domain:xn--")).size(), 2);
        for (const QString& entry : list) {
            // The prefix "domain:" is 7 characters long, so a size above 7 means that a name
            // follows it.
            QVERIFY2(entry.startsWith(QLatin1String("domain:")) && entry.size() > 7 &&
                         !entry.contains(QLatin1Char(' ')),
                     qPrintable(entry));
        }
    }

    // The core prefix is lower case, "geosite:", although the enumerator is geoSite, and the value
    // keeps its case. A geoIp rule counts for hasRules but not for hasDomainRules; the full rule
    // added to block then satisfies both.
    void ruleHelpers() {
        QCOMPARE(rule(RoutingMatcherType::geoSite, "Google").coreValue(), QStringLiteral("geosite:Google"));
        QCOMPARE(ruleToCoreValue(rule(RoutingMatcherType::keyword, "ads")), QStringLiteral("keyword:ads"));
        RoutingRuleSet set;
        QVERIFY(hasNoRules(set));
        QVERIFY(!hasRules(set));
        set.proxy = {rule(RoutingMatcherType::geoIp, "us")};
        QVERIFY(hasRules(set));
        QVERIFY(!hasDomainRules(set));
        set.block = {rule(RoutingMatcherType::full, "x.y")};
        QVERIFY(hasDomainRules(set));
    }
};

QTEST_GUILESS_MAIN(RoutingSectionTest)
#include "tst_routing_section.moc"
