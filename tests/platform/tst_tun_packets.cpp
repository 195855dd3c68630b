// The forwarder's packet code: checksums after every rewrite, the IPv4 and UDP header checks,
// the UDP packets it writes and the SOCKS5 messages it reads.

#include "SocksMessages.h"
#include "TunTestPackets.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <random>
#include <string>
#include <vector>

using namespace quolva::tun;
using namespace quolva::tun::testing;

// Feeds bytes made by hand or from fixed seeds through the checksum, header and SOCKS5 functions,
// then compares what comes out with a plainer calculation or with literal values. Qt Test runs
// each slot as a test of its own; a slot whose name ends in _data fills the table of rows for the
// slot it is named after. The slots share no state, so one can run alone. Addresses and ports are
// passed and compared in network order, as inet_addr and htons give them.
class TunPacketsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The word-at-a-time sum the hot path uses gives the same checksum as the plain one, for
    // every length and alignment.
    void nativeSumEqualsPlainSum() {
        // The fixed seed yields the same bytes on every run, so a failure can be repeated.
        std::mt19937 rng(7);
        Bytes data(300);
        for (auto& b : data)
            b = uint8_t(rng());
        // Eight starts move the pointer through every offset within an 8-byte word, and the
        // lengths leave every possible tail after the last whole word. The furthest byte read is
        // at 7 + 198 = 205, inside the 300.
        for (size_t start = 0; start < 8; ++start) {
            for (size_t len = 0; len < 200; ++len) {
                uint8_t field[2];
                // storeChecksum writes the field in packet byte order, while foldSum gives a
                // number in host order; hence the htons before the two are compared.
                storeChecksum(field, sumNative(&data[start], len));
                uint16_t plain = htons(foldSum(sumBytes(&data[start], len)));
                QCOMPARE(get16(field), plain);
            }
        }
    }

    // Rewriting addresses and ports (as the address translation does both ways) keeps both
    // checksums valid, including with options, odd payload lengths and words that carry; so it
    // does when the TCP checksum is left to the device, once the device completes it.
    void rewriteKeepsChecksums_data() {
        QTest::addColumn<size_t>("payload");
        QTest::addColumn<size_t>("options");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("empty") << size_t(0) << size_t(0) << "198.18.0.1"
                               << "198.18.0.2";
        // An odd length leaves a last byte without a partner, which the checksum counts as the
        // high half of a word padded with zero.
        QTest::newRow("odd payload") << size_t(1001) << size_t(0) << "10.1.2.3"
                                     << "198.18.0.2";
        QTest::newRow("options") << size_t(64) << size_t(12) << "192.0.2.1"
                                 << "203.0.113.9";
        // The old source is the words 0xffff and 0xfffe, the new destination 0x0000 and 0x0001, so
        // the sums wrap past 16 bits and the carry has to be added back in.
        QTest::newRow("carries") << size_t(17) << size_t(4) << "255.255.255.254"
                                 << "0.0.0.1";
        QTest::newRow("same address") << size_t(5) << size_t(0) << "198.18.0.1"
                                      << "198.18.0.1";
    }
    // Here from is the source before the rewrite and to is the destination after it; the other two
    // addresses are random. Each round rewrites a segment with a full checksum, restores it, then
    // rewrites it again with a partial one.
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
            // Odd rounds keep the destination port, so that word must add no change to the
            // checksum; even rounds set it to 0xffff, the all-ones word that equals zero in ones'
            // complement arithmetic.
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
            // Restoring a also prepares the next step: the partial checksum is computed from the
            // addresses in the packet at that moment.
            rewriteTcpEndpoints(p.data(), 20, a); // and back
            QVERIFY(ipHeaderValid(p) && transportValid(p, IPPROTO_TCP));

            leaveChecksumToDevice(p);
            // A partial checksum covers the pseudo-header alone. The change of addresses must go
            // into it, but the ports must not, since the device adds them when it sums the
            // segment.
            rewriteTcpEndpoints(p.data(), 20, b, true);
            QVERIFY2(ipHeaderValid(p), qPrintable(QString::number(round)));
            Bytes completed = p;
            completeChecksum(completed);
            QVERIFY2(transportValid(completed, IPPROTO_TCP), qPrintable(QString::number(round)));
        }
    }

    // A UDP checksum that comes out as zero is sent as all ones (zero means "none").
    void udpZeroChecksumIsAllOnes() {
        // 20 bytes of IPv4 header, 8 of UDP header and 2 of payload. The payload word at 28 is the
        // one that varies; the checksum is at 26.
        Bytes p(30, 0);
        p[0] = 0x45;
        p[9] = IPPROTO_UDP;
        put32(&p[12], ip("10.0.0.1"));
        put32(&p[16], ip("10.0.0.2"));
        p[25] = 10; // UDP length
        bool found = false;
        // The other words add up to 0x1428 (addresses 0x1403, protocol 0x11, the length 0x0a
        // twice). A payload word of 0xebd7 brings that to 0xffff, whose complement is zero, so
        // trying all 65,536 values must meet the case.
        for (uint32_t w = 0; w <= 0xffff && !found; ++w) {
            p[28] = uint8_t(w >> 8);
            p[29] = uint8_t(w);
            transportChecksum(p.data(), 20, p.size(), IPPROTO_UDP);
            if (p[26] == 0xff && p[27] == 0xff)
                found = true;
            QVERIFY(p[26] != 0 || p[27] != 0);
        }
        QVERIFY(found);
        // The loop ends before the payload changes again, so p still holds the all-ones packet.
        // Adding 0xffff leaves a ones' complement sum equivalent, so the receiver's check still
        // passes.
        QVERIFY(transportValid(p, IPPROTO_UDP));
    }

    void ipv4HeaderChecks_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("readLen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("ihl");
        // The length written in the header and the size of the buffer are set apart, so that rows
        // can make them disagree. The header checksum stays zero even in accepted rows: acceptance
        // does not depend on it.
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
        // The low half of the first byte counts 4-byte words: 6 gives a 24-byte header.
        QTest::newRow("options") << header(0x46, 44, 0, 44) << 44 << true << 44 << 24;
        // 0x4000 is the don't-fragment flag, which does not make the packet a fragment; 0x2000 and
        // a nonzero offset, further down, do.
        QTest::newRow("dont fragment") << header(0x45, 40, 0x4000, 40) << 40 << true << 40 << 20;
        QTest::newRow("length zero: as read") << header(0x45, 0, 0, 48) << 48 << true << 48 << 20;
        // The claimed 900 bytes are cut to the 48 that were read, so later code that trusts total
        // stays within the buffer.
        QTest::newRow("length past the end: as read") << header(0x45, 900, 0, 48) << 48 << true << 48 << 20;
        QTest::newRow("short") << header(0x45, 19, 0, 19) << 19 << false << 0 << 0;
        QTest::newRow("IPv6") << header(0x60, 40, 0, 40) << 40 << false << 0 << 0;
        QTest::newRow("header under 20") << header(0x44, 40, 0, 40) << 40 << false << 0 << 0;
        // 15 words make a 60-byte header, more than the 40 bytes there are.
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
        // The zeros that refused rows carry for total and ihl are never compared.
        if (accepted) {
            QTEST(int(h->total), "total");
            QTEST(int(h->ihl), "ihl");
            QCOMPARE(h->proto, uint8_t(IPPROTO_TCP));
        }
    }

    // What the forwarder writes back for a SOCKS datagram reads back as the same datagram,
    // with valid checksums; what cannot fit in one packet is not written.
    void udpPacketRoundTrip() {
        // 1473 bytes make a 1501-byte packet, one over the usual Ethernet MTU; 65507 is the most
        // that fits, as 65507 + 28 = 65535, the largest value of the 16-bit length field.
        for (size_t len : {size_t(0), size_t(1), size_t(512), size_t(1473), size_t(65507)}) {
            Bytes data(len);
            for (size_t i = 0; i < len; ++i)
                data[i] = uint8_t(i * 31);
            Bytes out(65536);
            size_t total = buildUdpPacket(out.data(), out.size(), ip("203.0.113.53"), htons(53),
                                          ip("198.18.0.1"), htons(40000), 0x1234, data.data(), len);
            QCOMPARE(total, len + 28);
            // transportValid takes the vector's size as the packet's length, so the unused rest of
            // the buffer must go first.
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
        // 65508 + 28 is 65536, too much for the length field although the buffer has room. The
        // second call fails on the buffer instead: 73 + 28 = 101, over the 100 given.
        Bytes big(65508), out(65600);
        QCOMPARE(buildUdpPacket(out.data(), out.size(), 1, 1, 2, 2, 0, big.data(), big.size()), size_t(0));
        QCOMPARE(buildUdpPacket(out.data(), 100, 1, 1, 2, 2, 0, big.data(), 73), size_t(0));
    }

    void udpLengthChecks() {
        Bytes p(40, 0);
        p[24] = 0;
        // After the 20-byte IP header 20 bytes remain. A UDP length of 20 just fits and 21 runs
        // past the end; 8 is a bare header and 7 is less than one.
        for (auto [ulen, ok] : {std::pair{8, true}, {20, true}, {7, false}, {21, false}}) {
            p[25] = uint8_t(ulen);
            auto d = parseUdp(p.data(), p.size(), 20);
            QCOMPARE(d.has_value(), ok);
            if (ok)
                QCOMPARE(d->payloadLen, size_t(ulen - 8));
        }
        // Only 7 bytes follow the IP header here, too few for a UDP header whatever its length
        // field says.
        QVERIFY(!parseUdp(p.data(), 27, 20));
    }

    void socksReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("length");
        // In the length column 0 means that more bytes are needed and -1 that no further bytes
        // could make the reply valid.
        QTest::addColumn<int>("status"); // SocksAnswer
        const int inc = int(SocksAnswer::Incomplete), ok = int(SocksAnswer::Accepted),
                  no = int(SocksAnswer::Refused);
        // The sizes are given because the replies contain zero bytes, at which a plain literal
        // would end. An IPv4 reply takes 4 + 4 + 2 = 10 bytes.
        QTest::newRow("IPv4") << QByteArray("\5\0\0\1\x7f\0\0\1\x30\x39", 10) << 10 << ok;
        // The length stays 10, which keeps the five bytes of data apart from the reply.
        QTest::newRow("IPv4 with data after")
            << QByteArray("\5\0\0\1\x7f\0\0\1\x30\x39hello", 15) << 10 << ok;
        QTest::newRow("IPv4 partial") << QByteArray("\5\0\0\1\x7f\0\0", 7) << 0 << inc;
        QTest::newRow("four bytes") << QByteArray("\5\0\0\1", 4) << 0 << inc;
        // A domain reply has a length byte before the name: 4 + 1 + 3 + 2 = 10.
        QTest::newRow("domain") << QByteArray("\5\0\0\3\3abc\0\x50", 10) << 10 << ok;
        QTest::newRow("domain partial") << QByteArray("\5\0\0\3\3abc\0", 9) << 0 << inc;
        QTest::newRow("IPv6") << (QByteArray("\5\0\0\4", 4) + QByteArray(18, '\0')) << 22 << ok;
        // A refusal is still a well-formed reply, so it has a length, unlike the two malformed
        // rows after it.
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
        // Only method 0, no authentication, is accepted; 2 asks for a user name and password, and
        // 0xff means that the server took none of the methods offered.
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
        // This reply is complete, 4 + 1 + 1 + 2 = 8 bytes, but it names the relay by domain, and
        // only an IPv4 address gives a relay here.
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
        // The fragment byte is cleared first, so that the address type alone is the reason for the
        // next refusal.
        dgram[2] = 0;
        dgram[3] = 4; // IPv6
        QVERIFY(!parseSocksUdp(reinterpret_cast<const uint8_t*>(dgram.data()), dgram.size()));
        QVERIFY(!parseSocksUdp(reinterpret_cast<const uint8_t*>(dgram.data()), 9));
    }
};

// The macro supplies a main() with a QCoreApplication, so the test needs no display. The moc
// output is included below because a class with Q_OBJECT is defined in this source file rather
// than in a header.
QTEST_GUILESS_MAIN(TunPacketsTest)
#include "tst_tun_packets.moc"
