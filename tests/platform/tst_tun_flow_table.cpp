// The forwarder's flow table: which segment opens a flow, how lwIP's side finds it again, and
// when an alias is free for another flow.

#include "FlowTable.h"

#include <QTest>

#include <arpa/inet.h>

#include <set>

using namespace quolva::tun;

namespace {

constexpr uint32_t kFirst = 0xC6130001; // 198.19.0.1

FlowKey key(uint16_t srcPort, uint16_t dstPort = 443) {
    return FlowKey{inet_addr("198.18.0.1"), inet_addr("203.0.113.7"), htons(srcPort), htons(dstPort)};
}

uint64_t id(const Alias& a) {
    return (uint64_t(a.ip) << 16) | a.port;
}

// Opens n flows from consecutive client ports (from port `from`), each as a SYN would.
std::vector<TcpFlow*> open(FlowTable& table, int n, time_t now, int from = 1) {
    std::vector<TcpFlow*> flows;
    for (int i = 0; i < n; ++i)
        flows.push_back(
            table.forSegment(key(uint16_t(from + i % 60000), uint16_t(1 + i / 60000)), true, now));
    return flows;
}

} // namespace

class TunFlowTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void synOpensAndAliasFindsBack() {
        FlowTable table(kFirst, 4);
        QVERIFY(!table.forSegment(key(40000), false, 10)); // only a SYN opens a flow
        TcpFlow* f = table.forSegment(key(40000), true, 10);
        QVERIFY(f);
        QVERIFY(ntohs(f->alias.port) >= FlowTable::kFirstAliasPort);
        QVERIFY(ntohl(f->alias.ip) >= kFirst && ntohl(f->alias.ip) < kFirst + 4);
        QCOMPARE(table.forSegment(key(40000), false, 11), f);
        QCOMPARE(f->lastSeen, time_t(11));
        QCOMPARE(table.byAlias(f->alias.ip, f->alias.port), f);
        TcpFlow* g = table.forSegment(key(40001), true, 12);
        QVERIFY(g && g != f && id(g->alias) != id(f->alias));
        QCOMPARE(table.byAlias(g->alias.ip, g->alias.port), g);
        QVERIFY(!table.byAlias(g->alias.ip, htons(80)));
        QCOMPARE(table.size(), size_t(2));
    }

    // Every address of the pool, every port from 1024 up: all of it can be in use at once, and
    // nothing more.
    void poolSpansItsAddresses() {
        FlowTable table(kFirst, 2);
        QCOMPARE(table.capacity(), size_t(2) * (65536 - 1024));
        const auto flows = open(table, int(table.capacity()), 0);
        std::set<uint64_t> seen;
        std::set<uint32_t> addresses;
        for (TcpFlow* f : flows) {
            QVERIFY(f);
            seen.insert(id(f->alias));
            addresses.insert(f->alias.ip);
        }
        QCOMPARE(seen.size(), table.capacity());
        QCOMPARE(addresses.size(), size_t(2));
        QVERIFY(!table.forSegment(key(1, 9), true, 0)); // full
        table.release(flows[5]);
        QVERIFY(table.forSegment(key(1, 9), true, 0));
    }

    // A flow that lwIP no longer holds (reset, refused, aborted) gives its alias back at once;
    // one that closed for real keeps it for the linger time.
    void aliasFreeAtOnceUnlessClosedForReal() {
        FlowTable table(kFirst, 1);
        auto flows = open(table, 3, 100);
        const Alias unopened = flows[0]->alias;
        table.releaseIfUnopened(unopened.ip, unopened.port); // a reset while it was opening
        QVERIFY(!table.byAlias(unopened.ip, unopened.port));

        flows[1]->relay = reinterpret_cast<Relay*>(flows[1]); // accepted
        const Alias accepted = flows[1]->alias;
        table.releaseIfUnopened(accepted.ip, accepted.port); // an accepted flow stays
        QCOMPARE(table.byAlias(accepted.ip, accepted.port), flows[1]);
        table.release(flows[1]); // refused by the proxy: aborted
        QVERIFY(!table.byAlias(accepted.ip, accepted.port));

        flows[2]->relay = reinterpret_cast<Relay*>(flows[2]);
        const Alias closed = flows[2]->alias;
        table.finish(flows[2], 100);
        table.releaseIfUnopened(closed.ip, closed.port);
        table.sweep(100 + FlowTable::kLinger);
        QCOMPARE(table.byAlias(closed.ip, closed.port), flows[2]);
        table.sweep(101 + FlowTable::kLinger);
        QVERIFY(!table.byAlias(closed.ip, closed.port));
        QCOMPARE(table.aliasesInUse(), size_t(0));
        QCOMPARE(table.size(), size_t(0));
    }

    // After a close that lwIP began, its TIME_WAIT keeps the alias taken; after one the client
    // began, only the moment its last ACK needs.
    void lingerFitsWhoClosedFirst() {
        FlowTable table(kFirst, 1);
        auto flows = open(table, 2, 0);
        const Alias byStack = flows[0]->alias, byClient = flows[1]->alias;
        table.finish(flows[0], 0, true);
        table.finish(flows[1], 0, false);
        table.sweep(FlowTable::kCloseLinger);
        QCOMPARE(table.aliasesInUse(), size_t(2));
        table.sweep(FlowTable::kCloseLinger + 1);
        QVERIFY(!table.byAlias(byClient.ip, byClient.port));
        QVERIFY(table.byAlias(byStack.ip, byStack.port));
        table.sweep(FlowTable::kLinger + 1);
        QCOMPARE(table.aliasesInUse(), size_t(0));
    }

    // A flow that never got accepted (lwIP gave up on it) is swept after the opening limit, long
    // before the linger time; one with a relay never is.
    void sweepTimes() {
        FlowTable table(kFirst, 1);
        auto flows = open(table, 2, 0);
        flows[1]->relay = reinterpret_cast<Relay*>(flows[1]);
        table.sweep(FlowTable::kOpeningLimit);
        QCOMPARE(table.aliasesInUse(), size_t(2));
        table.sweep(FlowTable::kOpeningLimit + 1);
        QCOMPARE(table.aliasesInUse(), size_t(1));
        table.sweep(100 * FlowTable::kLinger);
        QCOMPARE(table.byAlias(flows[1]->alias.ip, flows[1]->alias.port), flows[1]);
    }

    // A client that reuses its port after a close gets a new alias at once; the old alias stays
    // taken while lwIP may still hold that connection, and is free after the linger time.
    void reusedPortGetsNewAlias() {
        FlowTable table(kFirst, 1);
        TcpFlow* first = table.forSegment(key(45123), true, 100);
        const Alias old = first->alias;
        table.finish(first, 100);
        TcpFlow* second = table.forSegment(key(45123), true, 101);
        QVERIFY(second && second != first);
        QVERIFY(id(second->alias) != id(old));
        second->relay = reinterpret_cast<Relay*>(second); // accepted
        QCOMPARE(table.byAlias(old.ip, old.port), first);
        QCOMPARE(table.aliasesInUse(), size_t(2));
        table.sweep(100 + FlowTable::kLinger);
        QCOMPARE(table.byAlias(old.ip, old.port), first);
        table.sweep(101 + FlowTable::kLinger);
        QVERIFY(!table.byAlias(old.ip, old.port));
        QCOMPARE(table.byAlias(second->alias.ip, second->alias.port), second);

        // A retired flow can be released too (lwIP's TIME_WAIT cut short), once.
        table.finish(second, 300);
        const Alias secondAlias = second->alias;
        TcpFlow* third = table.forSegment(key(45123), true, 301); // retires the second
        third->relay = reinterpret_cast<Relay*>(third);
        table.release(second);
        QVERIFY(!table.byAlias(secondAlias.ip, secondAlias.port));
        QCOMPARE(table.aliasesInUse(), size_t(1));
        table.sweep(1000); // nothing is freed twice
        QCOMPARE(table.byAlias(third->alias.ip, third->alias.port), third);
    }

    // Aliases are handed out in turn, so a freed one is the last to come back.
    void aliasesGoRound() {
        FlowTable table(kFirst, 1);
        std::set<uint64_t> seen;
        for (TcpFlow* f : open(table, 1000, 0)) {
            QVERIFY(seen.insert(id(f->alias)).second);
            table.release(f);
        }
        TcpFlow* f = table.forSegment(key(2000), true, 0);
        QVERIFY(!seen.count(id(f->alias)));
    }

    // What a local connect flood leaves: 65,535 flows that were reset or refused at once take
    // nothing, and the real closes among them fit the pool many times over.
    void connectFloodCannotExhaustThePool() {
        FlowTable table(kFirst, 16);
        int n = 0;
        for (TcpFlow* f : open(table, 65535, 0)) {
            QVERIFY(f);
            if (++n % 10 == 0) {
                f->relay = reinterpret_cast<Relay*>(f);
                table.finish(f, 0); // a real close: it lingers
            } else {
                table.releaseIfUnopened(f->alias.ip, f->alias.port);
            }
        }
        QCOMPARE(table.aliasesInUse(), size_t(6553));
        QVERIFY(table.capacity() >= 16 * table.aliasesInUse());
        QVERIFY(table.forSegment(key(60001, 60001), true, 1));
    }
};

QTEST_GUILESS_MAIN(TunFlowTableTest)
#include "tst_tun_flow_table.moc"
