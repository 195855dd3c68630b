// The forwarder's packet code: checksums after every rewrite, the IPv4 and UDP header checks,
// the UDP packets it writes, the SOCKS5 messages it reads, and the joining of segments into
// segmentation-offload packets.

#include "Checksum.h"
#include "Ipv4Packet.h"
#include "PacketBytes.h"
#include "SegmentJoiner.h"
#include "SocksMessages.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <random>
#include <string>
#include <vector>

using namespace quolva::tun;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t ip(const char* text) {
    return inet_addr(text);
}

// An IPv4 TCP segment with valid checksums.
Bytes tcpSegment(const TcpEndpoints& e, uint32_t seq, size_t payload, uint8_t flags = kTcpAck,
                 size_t optionBytes = 0, uint8_t fill = 0) {
    const size_t ihl = 20, thl = 20 + optionBytes;
    Bytes p(ihl + thl + payload, 0);
    p[0] = 0x45;
    p[2] = uint8_t(p.size() >> 8);
    p[3] = uint8_t(p.size());
    p[8] = 64;
    p[9] = IPPROTO_TCP;
    put32(&p[12], e.srcIp);
    put32(&p[16], e.dstIp);
    uint8_t* t = &p[ihl];
    put16(t, e.srcPort);
    put16(t + 2, e.dstPort);
    put32(t + 4, htonl(seq));
    put32(t + 8, htonl(777));
    t[12] = uint8_t((thl / 4) << 4);
    t[13] = flags;
    put16(t + 14, htons(65535));
    for (size_t i = 0; i < optionBytes; ++i)
        t[20 + i] = 1; // NOP
    for (size_t i = 0; i < payload; ++i)
        t[thl + i] = uint8_t(fill + i * 7 + (seq >> 3));
    storeChecksum(&p[10], sumNative(p.data(), ihl));
    transportChecksum(p.data(), ihl, p.size(), IPPROTO_TCP);
    return p;
}

bool ipHeaderValid(const Bytes& p) {
    size_t ihl = size_t(p[0] & 0x0f) * 4;
    return foldSum(sumBytes(p.data(), ihl)) == 0;
}

bool transportValid(const Bytes& p, uint8_t proto) {
    size_t ihl = size_t(p[0] & 0x0f) * 4;
    size_t seg = p.size() - ihl;
    uint32_t sum = sumBytes(&p[12], 8) + proto + uint32_t(seg);
    return foldSum(sumBytes(&p[ihl], seg, sum)) == 0;
}

// The packets a joiner writes, and whether each went out plain (no offload asked).
struct JoinerRecording {
    std::vector<Bytes> written;
    std::vector<bool> plain;
    SegmentJoiner joiner{[this](const VirtioNetHeader& h, const uint8_t* p, size_t len) {
        written.emplace_back(p, p + len);
        plain.push_back(h.gso_type == 0 && h.flags == 0);
    }};
};

TcpEndpoints downstream() {
    return TcpEndpoints{ip("198.51.100.10"), ip("198.18.0.1"), htons(80), htons(40000)};
}

} // namespace

class TunPacketsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The word-at-a-time sum the hot path uses gives the same checksum as the plain one, for
    // every length and alignment.
    void nativeSumEqualsPlainSum() {
        std::mt19937 rng(7);
        Bytes data(300);
        for (auto& b : data)
            b = uint8_t(rng());
        for (size_t start = 0; start < 8; ++start) {
            for (size_t len = 0; len < 200; ++len) {
                uint8_t field[2];
                storeChecksum(field, sumNative(&data[start], len));
                uint16_t plain = htons(foldSum(sumBytes(&data[start], len)));
                QCOMPARE(get16(field), plain);
            }
        }
    }

    // Rewriting addresses and ports (as the flow table does both ways) keeps both checksums
    // valid, including with options, odd payload lengths and words that carry.
    void rewriteKeepsChecksums_data() {
        QTest::addColumn<size_t>("payload");
        QTest::addColumn<size_t>("options");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("empty") << size_t(0) << size_t(0) << "198.18.0.1"
                               << "198.18.0.2";
        QTest::newRow("odd payload") << size_t(1001) << size_t(0) << "10.1.2.3"
                                     << "198.18.0.2";
        QTest::newRow("options") << size_t(64) << size_t(12) << "192.0.2.1"
                                 << "203.0.113.9";
        QTest::newRow("carries") << size_t(17) << size_t(4) << "255.255.255.254"
                                 << "0.0.0.1";
        QTest::newRow("same address") << size_t(5) << size_t(0) << "198.18.0.1"
                                      << "198.18.0.1";
    }
    void rewriteKeepsChecksums() {
        QFETCH(size_t, payload);
        QFETCH(size_t, options);
        QFETCH(QString, from);
        QFETCH(QString, to);
        std::mt19937 rng(11);
        for (int round = 0; round < 200; ++round) {
            TcpEndpoints a{ip(qPrintable(from)), uint32_t(rng()), uint16_t(rng()), uint16_t(rng())};
            Bytes p = tcpSegment(a, uint32_t(rng()), payload, kTcpAck, options, uint8_t(rng()));
            QVERIFY(ipHeaderValid(p) && transportValid(p, IPPROTO_TCP));
            TcpEndpoints b{uint32_t(rng()), ip(qPrintable(to)), uint16_t(rng()),
                           uint16_t(round % 2 ? a.dstPort : 0xffff)};
            rewriteTcpEndpoints(p.data(), 20, b);
            const TcpEndpoints got = tcpEndpoints(p.data(), 20);
            QCOMPARE(got.srcIp, b.srcIp);
            QCOMPARE(got.dstIp, b.dstIp);
            QCOMPARE(got.srcPort, b.srcPort);
            QCOMPARE(got.dstPort, b.dstPort);
            QVERIFY2(ipHeaderValid(p), qPrintable(QString::number(round)));
            QVERIFY2(transportValid(p, IPPROTO_TCP), qPrintable(QString::number(round)));
            rewriteTcpEndpoints(p.data(), 20, a); // and back
            QVERIFY(ipHeaderValid(p) && transportValid(p, IPPROTO_TCP));
        }
    }

    // A UDP checksum that comes out as zero is sent as all ones (zero means "none").
    void udpZeroChecksumIsAllOnes() {
        Bytes p(30, 0);
        p[0] = 0x45;
        p[9] = IPPROTO_UDP;
        put32(&p[12], ip("10.0.0.1"));
        put32(&p[16], ip("10.0.0.2"));
        p[25] = 10; // UDP length
        bool found = false;
        for (uint32_t w = 0; w <= 0xffff && !found; ++w) {
            p[28] = uint8_t(w >> 8);
            p[29] = uint8_t(w);
            transportChecksum(p.data(), 20, p.size(), IPPROTO_UDP);
            if (p[26] == 0xff && p[27] == 0xff)
                found = true;
            QVERIFY(p[26] != 0 || p[27] != 0);
        }
        QVERIFY(found);
        QVERIFY(transportValid(p, IPPROTO_UDP));
    }

    void ipv4HeaderChecks_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("readLen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("ihl");
        auto header = [](uint8_t vihl, uint16_t total, uint16_t frag, int size) {
            QByteArray p(size, '\0');
            p[0] = char(vihl);
            p[2] = char(total >> 8);
            p[3] = char(total);
            p[6] = char(frag >> 8);
            p[7] = char(frag);
            p[9] = char(IPPROTO_TCP);
            return p;
        };
        QTest::newRow("plain") << header(0x45, 40, 0, 40) << 40 << true << 40 << 20;
        QTest::newRow("padding after") << header(0x45, 40, 0, 60) << 60 << true << 40 << 20;
        QTest::newRow("options") << header(0x46, 44, 0, 44) << 44 << true << 44 << 24;
        QTest::newRow("dont fragment") << header(0x45, 40, 0x4000, 40) << 40 << true << 40 << 20;
        QTest::newRow("length zero: as read") << header(0x45, 0, 0, 48) << 48 << true << 48 << 20;
        QTest::newRow("length past the end: as read") << header(0x45, 900, 0, 48) << 48 << true << 48 << 20;
        QTest::newRow("short") << header(0x45, 19, 0, 19) << 19 << false << 0 << 0;
        QTest::newRow("IPv6") << header(0x60, 40, 0, 40) << 40 << false << 0 << 0;
        QTest::newRow("header under 20") << header(0x44, 40, 0, 40) << 40 << false << 0 << 0;
        QTest::newRow("header past the packet") << header(0x4f, 40, 0, 40) << 40 << false << 0 << 0;
        QTest::newRow("more fragments") << header(0x45, 40, 0x2000, 40) << 40 << false << 0 << 0;
        QTest::newRow("fragment offset") << header(0x45, 40, 0x0001, 40) << 40 << false << 0 << 0;
    }
    void ipv4HeaderChecks() {
        QFETCH(QByteArray, packet);
        QFETCH(int, readLen);
        QFETCH(bool, accepted);
        auto h = parseIpv4(reinterpret_cast<const uint8_t*>(packet.constData()), size_t(readLen));
        QCOMPARE(h.has_value(), accepted);
        if (accepted) {
            QTEST(int(h->total), "total");
            QTEST(int(h->ihl), "ihl");
            QCOMPARE(h->proto, uint8_t(IPPROTO_TCP));
        }
    }

    // What the forwarder writes back for a SOCKS datagram reads back as the same datagram,
    // with valid checksums; what cannot fit in one packet is not written.
    void udpPacketRoundTrip() {
        for (size_t len : {size_t(0), size_t(1), size_t(512), size_t(1473), size_t(65507)}) {
            Bytes data(len);
            for (size_t i = 0; i < len; ++i)
                data[i] = uint8_t(i * 31);
            Bytes out(65536);
            size_t total = buildUdpPacket(out.data(), out.size(), ip("203.0.113.53"), htons(53),
                                          ip("198.18.0.1"), htons(40000), 0x1234, data.data(), len);
            QCOMPARE(total, len + 28);
            out.resize(total);
            QVERIFY(ipHeaderValid(out));
            QVERIFY(transportValid(out, IPPROTO_UDP));
            auto h = parseIpv4(out.data(), out.size());
            QVERIFY(h && h->proto == IPPROTO_UDP);
            auto d = parseUdp(out.data(), h->total, h->ihl);
            QVERIFY(d);
            QCOMPARE(d->srcIp, ip("203.0.113.53"));
            QCOMPARE(d->dstPort, htons(40000));
            QVERIFY(Bytes(d->payload, d->payload + d->payloadLen) == data);
        }
        Bytes big(65508), out(65600);
        QCOMPARE(buildUdpPacket(out.data(), out.size(), 1, 1, 2, 2, 0, big.data(), big.size()), size_t(0));
        QCOMPARE(buildUdpPacket(out.data(), 100, 1, 1, 2, 2, 0, big.data(), 73), size_t(0));
    }

    void udpLengthChecks() {
        Bytes p(40, 0);
        p[24] = 0;
        for (auto [ulen, ok] : {std::pair{8, true}, {20, true}, {7, false}, {21, false}}) {
            p[25] = uint8_t(ulen);
            auto d = parseUdp(p.data(), p.size(), 20);
            QCOMPARE(d.has_value(), ok);
            if (ok)
                QCOMPARE(d->payloadLen, size_t(ulen - 8));
        }
        QVERIFY(!parseUdp(p.data(), 27, 20));
    }

    void socksReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("status"); // SocksAnswer
        const int inc = int(SocksAnswer::Incomplete), ok = int(SocksAnswer::Accepted),
                  no = int(SocksAnswer::Refused);
        QTest::newRow("IPv4") << QByteArray("\5\0\0\1\x7f\0\0\1\x30\x39", 10) << 10 << ok;
        QTest::newRow("IPv4 with data after")
            << QByteArray("\5\0\0\1\x7f\0\0\1\x30\x39hello", 15) << 10 << ok;
        QTest::newRow("IPv4 partial") << QByteArray("\5\0\0\1\x7f\0\0", 7) << 0 << inc;
        QTest::newRow("four bytes") << QByteArray("\5\0\0\1", 4) << 0 << inc;
        QTest::newRow("domain") << QByteArray("\5\0\0\3\3abc\0\x50", 10) << 10 << ok;
        QTest::newRow("domain partial") << QByteArray("\5\0\0\3\3abc\0", 9) << 0 << inc;
        QTest::newRow("IPv6") << (QByteArray("\5\0\0\4", 4) + QByteArray(18, '\0')) << 22 << ok;
        QTest::newRow("refused") << QByteArray("\5\5\0\1\0\0\0\0\0\0", 10) << 10 << no;
        QTest::newRow("bad version") << QByteArray("\4\0\0\1\0\0\0\0\0\0", 10) << -1 << no;
        QTest::newRow("unknown address type") << QByteArray("\5\0\0\7\0\0\0\0\0\0", 10) << -1 << no;
    }
    void socksReplies() {
        QFETCH(QByteArray, reply);
        const std::string r = reply.toStdString();
        QTEST(int(socksReplyLength(r)), "length");
        size_t length = 0;
        QTEST(int(socksReplyStatus(r, length)), "status");
    }

    void socksMethodChoices() {
        QCOMPARE(socksMethodChoice(std::string("\5", 1)), SocksAnswer::Incomplete);
        QCOMPARE(socksMethodChoice(std::string("\5\0", 2)), SocksAnswer::Accepted);
        QCOMPARE(socksMethodChoice(std::string("\5\2", 2)), SocksAnswer::Refused);
        QCOMPARE(socksMethodChoice(std::string("\5\xff", 2)), SocksAnswer::Refused);
        QCOMPARE(socksMethodChoice(std::string("\4\0", 2)), SocksAnswer::Refused);
        QCOMPARE(socksMethodChoice(std::string("\5\0\5", 3)), SocksAnswer::Refused); // nothing may follow
    }

    void socksRequestsAndDatagrams() {
        auto req = socksConnectRequest(ip("198.51.100.10"), htons(8080));
        QCOMPARE(QByteArray(req.data(), int(req.size())), QByteArray("\5\1\0\1\xc6\x33\x64\x0a\x1f\x90", 10));

        auto relay = socksAssociateRelay(std::string("\5\0\0\1\0\0\0\0\x30\x39", 10));
        QVERIFY(relay);
        QCOMPARE(relay->ip, htonl(INADDR_LOOPBACK)); // 0.0.0.0: the server's own address
        QCOMPARE(relay->port, htons(12345));
        relay = socksAssociateRelay(std::string("\5\0\0\1\x7f\0\0\2\0\x35", 10));
        QVERIFY(relay && relay->ip == ip("127.0.0.2"));
        QVERIFY(!socksAssociateRelay(std::string("\5\1\0\1\0\0\0\0\0\0", 10)));
        QVERIFY(!socksAssociateRelay(std::string("\5\0\0\3\1a\0\0", 8)));

        std::string dgram;
        appendSocksUdpHeader(dgram, ip("203.0.113.53"), htons(53));
        dgram += "query";
        auto d = parseSocksUdp(reinterpret_cast<const uint8_t*>(dgram.data()), dgram.size());
        QVERIFY(d);
        QCOMPARE(d->from.ip, ip("203.0.113.53"));
        QCOMPARE(d->from.port, htons(53));
        QCOMPARE(std::string(reinterpret_cast<const char*>(d->payload), d->payloadLen), std::string("query"));
        dgram[2] = 1; // a fragment
        QVERIFY(!parseSocksUdp(reinterpret_cast<const uint8_t*>(dgram.data()), dgram.size()));
        dgram[2] = 0;
        dgram[3] = 4; // IPv6
        QVERIFY(!parseSocksUdp(reinterpret_cast<const uint8_t*>(dgram.data()), dgram.size()));
        QVERIFY(!parseSocksUdp(reinterpret_cast<const uint8_t*>(dgram.data()), 9));
    }

    // Consecutive full-size segments become one offload packet whose payload is theirs in
    // order; the kernel's completion of its checksum gives a valid segment.
    void joinerJoinsConsecutiveSegments() {
        struct Written {
            VirtioNetHeader header;
            Bytes packet;
        };
        std::vector<Written> written;
        SegmentJoiner joiner([&](const VirtioNetHeader& h, const uint8_t* p, size_t len) {
            written.push_back({h, Bytes(p, p + len)});
        });
        const TcpEndpoints e = downstream();
        const size_t mss = 1448;
        Bytes expected;
        for (int i = 0; i < 5; ++i) {
            Bytes s = tcpSegment(e, 1000 + uint32_t(i * mss), mss, i == 4 ? kTcpAck | kTcpPsh : kTcpAck, 12);
            expected.insert(expected.end(), s.begin() + 52, s.end());
            joiner.add(s.data(), s.size(), 20, true);
        }
        QVERIFY(written.empty());
        QVERIFY(joiner.holding());
        joiner.flush();
        QCOMPARE(written.size(), size_t(1));
        Written& w = written[0];
        QCOMPARE(w.header.flags, kVirtioNeedsChecksum);
        QCOMPARE(w.header.gso_type, kVirtioGsoTcpv4);
        QCOMPARE(w.header.gso_size, uint16_t(mss));
        QCOMPARE(w.header.hdr_len, uint16_t(52));
        QCOMPARE(w.header.csum_start, uint16_t(20));
        QCOMPARE(w.header.csum_offset, uint16_t(16));
        QCOMPARE(w.packet.size(), size_t(52) + 5 * mss);
        QCOMPARE((size_t(w.packet[2]) << 8) | w.packet[3], w.packet.size());
        QVERIFY(Bytes(w.packet.begin() + 52, w.packet.end()) == expected);
        QVERIFY(ipHeaderValid(w.packet));
        QCOMPARE(w.packet[20 + 13], uint8_t(kTcpAck | kTcpPsh)); // the latest flags
        // What the kernel does with NEEDS_CSUM: sum from csum_start, store at csum_offset.
        storeChecksum(&w.packet[36], sumNative(&w.packet[20], w.packet.size() - 20));
        QVERIFY(transportValid(w.packet, IPPROTO_TCP));
    }

    // Anything that does not continue the held segments ends the join first, so the order of
    // the packets on the device stays the order lwIP sent them.
    void joinerKeepsOrder_data() {
        QTest::addColumn<int>("seqGap");
        QTest::addColumn<int>("secondFlags");
        QTest::addColumn<bool>("secondMayHold");
        QTest::addColumn<int>("secondPort");
        QTest::addColumn<int>("firstPayload");
        QTest::newRow("gap in sequence") << 1 << int(kTcpAck) << true << 40000 << 1000;
        QTest::newRow("FIN") << 0 << int(kTcpAck | kTcpFin) << true << 40000 << 1000;
        QTest::newRow("other flow") << 0 << int(kTcpAck) << true << 40001 << 1000;
        QTest::newRow("may not hold") << 0 << int(kTcpAck) << false << 40000 << 1000;
        QTest::newRow("after a short one") << 0 << int(kTcpAck) << true << 40000 << 500;
    }
    void joinerKeepsOrder() {
        QFETCH(int, seqGap);
        QFETCH(int, secondFlags);
        QFETCH(bool, secondMayHold);
        QFETCH(int, secondPort);
        QFETCH(int, firstPayload);
        JoinerRecording rec;
        SegmentJoiner& joiner = rec.joiner;
        std::vector<Bytes>& written = rec.written;
        std::vector<bool>& plain = rec.plain;
        const TcpEndpoints e = downstream();
        Bytes a = tcpSegment(e, 5000, 1000);
        Bytes b = tcpSegment(e, 6000, size_t(firstPayload));
        TcpEndpoints e2 = e;
        e2.dstPort = htons(uint16_t(secondPort));
        Bytes c = tcpSegment(e2, 6000 + uint32_t(firstPayload + seqGap), 1000, uint8_t(secondFlags));
        joiner.add(a.data(), a.size(), 20, true);
        joiner.add(b.data(), b.size(), 20, true);
        joiner.add(c.data(), c.size(), 20, secondMayHold);
        joiner.flush();
        QCOMPARE(written.size(), size_t(2));
        QCOMPARE(written[0].size(), size_t(40 + 1000 + firstPayload)); // a and b joined
        QVERIFY(!plain[0]);
        QVERIFY(written[1] == c); // c as it was, a plain, fully checksummed segment
        QVERIFY(plain[1]);
    }

    // A single held segment goes out as it came; so does a segment without payload.
    void joinerWritesLoneSegmentsAsTheyAre() {
        JoinerRecording rec;
        SegmentJoiner& joiner = rec.joiner;
        std::vector<Bytes>& written = rec.written;
        std::vector<bool>& plain = rec.plain;
        const TcpEndpoints e = downstream();
        Bytes data = tcpSegment(e, 1, 100);
        Bytes ack = tcpSegment(e, 101, 0);
        joiner.add(data.data(), data.size(), 20, true);
        joiner.flush();
        joiner.add(ack.data(), ack.size(), 20, true);
        QCOMPARE(written.size(), size_t(2));
        QVERIFY(written[0] == data && written[1] == ack);
        QVERIFY(plain[0] && plain[1]);
        QVERIFY(!joiner.holding());
    }

    // A join stops short of 64 KiB.
    void joinerStaysUnder64KiB() {
        std::vector<size_t> sizes;
        SegmentJoiner joiner(
            [&](const VirtioNetHeader&, const uint8_t*, size_t len) { sizes.push_back(len); });
        const TcpEndpoints e = downstream();
        for (int i = 0; i < 100; ++i) {
            Bytes s = tcpSegment(e, uint32_t(i * 1460), 1460);
            joiner.add(s.data(), s.size(), 20, true);
        }
        joiner.flush();
        size_t payload = 0;
        for (size_t len : sizes) {
            QVERIFY(len <= 0xffff);
            payload += len - 40;
        }
        QCOMPARE(payload, size_t(100 * 1460));
        QCOMPARE(sizes.size(), size_t(3)); // 44 + 44 + 12 segments
    }
};

QTEST_GUILESS_MAIN(TunPacketsTest)
#include "tst_tun_packets.moc"
