// The forwarder's flow table: which segment opens a flow, how lwIP's side finds it again, and
// when an alias is free for another flow.

#include "FlowTable.h"

#include <QTest>

#include <arpa/inet.h>

#include <set>

using namespace quolva::tun;

namespace {

FlowKey key(uint16_t srcPort, uint16_t dstPort = 443) {
    return FlowKey{inet_addr("198.18.0.1"), inet_addr("203.0.113.7"), htons(srcPort), htons(dstPort)};
}

} // namespace

class TunFlowTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void synOpensAndAliasFindsBack() {
        FlowTable table;
        QVERIFY(!table.forSegment(key(40000), false, 10)); // only a SYN opens a flow
        TcpFlow* f = table.forSegment(key(40000), true, 10);
        QVERIFY(f);
        QVERIFY(ntohs(f->alias) >= FlowTable::kFirstAlias);
        QCOMPARE(table.forSegment(key(40000), false, 11), f);
        QCOMPARE(f->lastSeen, time_t(11));
        QCOMPARE(table.byAlias(f->alias), f);
        TcpFlow* g = table.forSegment(key(40001), true, 12);
        QVERIFY(g && g != f && g->alias != f->alias);
        QCOMPARE(table.byAlias(g->alias), g);
        QCOMPARE(table.size(), size_t(2));
    }

    // A client that reuses its port after a close gets a new alias at once; the old alias stays
    // taken while lwIP may still hold that connection, and is free after the linger time.
    void reusedPortGetsNewAlias() {
        FlowTable table;
        TcpFlow* first = table.forSegment(key(45123), true, 100);
        const uint16_t oldAlias = first->alias;
        table.finish(first, 100);
        TcpFlow* second = table.forSegment(key(45123), true, 101);
        QVERIFY(second && second != first);
        QVERIFY(second->alias != oldAlias);
        QCOMPARE(table.byAlias(oldAlias), first);
        QCOMPARE(table.aliasesInUse(), size_t(2));
        table.sweep(100 + FlowTable::kLinger);
        QCOMPARE(table.byAlias(oldAlias), first);
        table.sweep(101 + FlowTable::kLinger);
        QVERIFY(!table.byAlias(oldAlias));
        QCOMPARE(table.byAlias(second->alias), second); // lastSeen 101: not past yet
    }

    // A flow with a relay is never swept, however long it is idle.
    void sweepKeepsFlowsWithRelay() {
        FlowTable table;
        TcpFlow* f = table.forSegment(key(40000), true, 0);
        f->relay = reinterpret_cast<Relay*>(f); // any non-null relay
        table.sweep(10 * FlowTable::kLinger);
        QCOMPARE(table.byAlias(f->alias), f);
        table.finish(f, 10 * FlowTable::kLinger);
        table.sweep(11 * FlowTable::kLinger + 1);
        QVERIFY(!table.byAlias(f->alias));
        QCOMPARE(table.size(), size_t(0));
    }

    // Aliases are handed out in turn, so a freed one is the last to come back.
    void aliasesGoRound() {
        FlowTable table;
        std::set<uint16_t> seen;
        for (uint16_t p = 1; p <= 1000; ++p) {
            TcpFlow* f = table.forSegment(key(p), true, 0);
            QVERIFY(f);
            QVERIFY(seen.insert(f->alias).second);
            table.finish(f, 0);
        }
        table.sweep(FlowTable::kLinger + 1);
        QCOMPARE(table.aliasesInUse(), size_t(0));
        TcpFlow* f = table.forSegment(key(2000), true, 0);
        QVERIFY(!seen.count(f->alias));
    }
};

QTEST_GUILESS_MAIN(TunFlowTableTest)
#include "tst_tun_flow_table.moc"
