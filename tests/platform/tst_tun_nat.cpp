// The address translation that hands the tunnel's TCP flows to the kernel's listener: a
// client's segment reaches the listener from its flow's alias and the listener's answer reaches
// the client from the original destination, checksums intact either way; segments of no flow
// are dropped; a reset before the listener's side took the flow up frees its alias.

#include "FlowTable.h"
#include "TcpNat.h"
#include "TunTestPackets.h"

#include <QTest>

using namespace quolva::tun;
using namespace quolva::tun::testing;

namespace {

const uint32_t kListenIp = ip("198.18.0.2");
const uint16_t kListenPort = htons(7300);

TcpEndpoints client() {
    return TcpEndpoints{ip("198.18.0.1"), ip("203.0.113.7"), htons(40000), htons(443)};
}

TcpEndpoints reversed(const TcpEndpoints& e) {
    return TcpEndpoints{e.dstIp, e.srcIp, e.dstPort, e.srcPort};
}

bool sameEndpoints(const TcpEndpoints& a, const TcpEndpoints& b) {
    return a.srcIp == b.srcIp && a.dstIp == b.dstIp && a.srcPort == b.srcPort && a.dstPort == b.dstPort;
}

// Whether a translated packet carries valid checksums, completing the TCP one first when it
// was left to the device.
bool checksumsValid(Bytes p, bool partial) {
    if (partial)
        completeChecksum(p);
    return ipHeaderValid(p) && transportValid(p, IPPROTO_TCP);
}

struct Nat {
    FlowTable flows{0xC6130001, 2};
    TcpNat nat{flows, kListenIp, kListenPort};
    // Translates p as it would come from the TUN device.
    bool pass(Bytes& p, bool partial = false, time_t now = 100) {
        if (partial)
            leaveChecksumToDevice(p);
        return nat.translate(p.data(), 20, partial, now);
    }
};

} // namespace

class TunNatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data() {
        QTest::addColumn<bool>("partial");
        QTest::newRow("complete checksums") << false;
        QTest::newRow("checksum left to the device") << true;
    }
    // The opening SYN, the listener's SYN-ACK and a data segment each way.
    void roundTrip() {
        QFETCH(bool, partial);
        Nat n;
        Bytes syn = tcpSegment(client(), 1, 0, kTcpSyn);
        QVERIFY(n.pass(syn, partial));
        const TcpEndpoints toListener = tcpEndpoints(syn.data(), 20);
        QCOMPARE(toListener.dstIp, kListenIp);
        QCOMPARE(toListener.dstPort, kListenPort);
        QVERIFY(checksumsValid(syn, partial));
        TcpFlow* flow = n.flows.byAlias(toListener.srcIp, toListener.srcPort);
        QVERIFY(flow);
        QVERIFY(flow->key == (FlowKey{client().srcIp, client().dstIp, client().srcPort, client().dstPort}));

        Bytes synAck = tcpSegment(reversed(toListener), 900, 0, kTcpSyn | kTcpAck);
        QVERIFY(n.pass(synAck, partial));
        QVERIFY(sameEndpoints(tcpEndpoints(synAck.data(), 20), reversed(client())));
        QVERIFY(checksumsValid(synAck, partial));

        Bytes up = tcpSegment(client(), 2, 1400, kTcpAck | kTcpPsh, 12);
        QVERIFY(n.pass(up, partial));
        QVERIFY(sameEndpoints(tcpEndpoints(up.data(), 20), toListener));
        QVERIFY(checksumsValid(up, partial));
        Bytes down = tcpSegment(reversed(toListener), 901, 30001);
        QVERIFY(n.pass(down, partial, 130));
        QVERIFY(sameEndpoints(tcpEndpoints(down.data(), 20), reversed(client())));
        QVERIFY(checksumsValid(down, partial));
        QCOMPARE(flow->lastSeen, time_t(130)); // the listener's traffic keeps the flow alive
    }

    // Only a SYN opens a flow; the listener's segments to an alias without a flow, and a second
    // client's segment, find nothing. Dropped segments stay as they were.
    void segmentsOfNoFlowDropped() {
        Nat n;
        Bytes ack = tcpSegment(client(), 1, 10);
        const Bytes before = ack;
        QVERIFY(!n.pass(ack));
        QVERIFY(ack == before);
        QCOMPARE(n.flows.size(), size_t(0));

        Bytes stray = tcpSegment(TcpEndpoints{kListenIp, ip("198.19.0.1"), kListenPort, htons(1024)}, 5, 0);
        QVERIFY(!n.pass(stray));

        Bytes syn = tcpSegment(client(), 1, 0, kTcpSyn);
        QVERIFY(n.pass(syn));
        TcpEndpoints other = client();
        other.srcPort = htons(40001);
        Bytes otherAck = tcpSegment(other, 1, 10);
        QVERIFY(!n.pass(otherAck));
        QCOMPARE(n.flows.size(), size_t(1));
    }

    // A client's reset while its flow waits to be accepted frees the alias; once a relay carries
    // the flow, the relay's end decides.
    void resetBeforeAcceptFreesAlias() {
        Nat n;
        Bytes syn = tcpSegment(client(), 1, 0, kTcpSyn);
        QVERIFY(n.pass(syn));
        Bytes rst = tcpSegment(client(), 2, 0, kTcpRst);
        QVERIFY(n.pass(rst)); // the listener's side must see it too
        QCOMPARE(n.flows.aliasesInUse(), size_t(0));

        Bytes again = tcpSegment(client(), 1, 0, kTcpSyn);
        QVERIFY(n.pass(again));
        const TcpEndpoints toListener = tcpEndpoints(again.data(), 20);
        n.flows.byAlias(toListener.srcIp, toListener.srcPort)->relay = reinterpret_cast<Relay*>(1);
        Bytes rst2 = tcpSegment(client(), 2, 0, kTcpRst | kTcpAck);
        QVERIFY(n.pass(rst2));
        QCOMPARE(n.flows.aliasesInUse(), size_t(1));
        n.flows.byAlias(toListener.srcIp, toListener.srcPort)->relay = nullptr;
    }
};

QTEST_GUILESS_MAIN(TunNatTest)
#include "tst_tun_nat.moc"
