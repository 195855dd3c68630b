#include "Ipv4Packet.h"

#include "Checksum.h"
#include "PacketBytes.h"

#include <netinet/in.h>

#include <algorithm>

namespace quolva::tun {

std::optional<Ipv4Header> parseIpv4(const uint8_t* pkt, size_t len) {
    if (len < 20 || (pkt[0] >> 4) != 4)
        return std::nullopt;
    Ipv4Header h;
    h.ihl = size_t(pkt[0] & 0x0f) * 4;
    h.total = (size_t(pkt[2]) << 8) | pkt[3];
    if (h.total == 0 || h.total > len)
        h.total = len;
    if (h.ihl < 20 || h.total < h.ihl || h.total > 0xffff)
        return std::nullopt;
    uint16_t frag = uint16_t((pkt[6] << 8) | pkt[7]);
    if (frag & 0x3fff)
        return std::nullopt; // fragments are not carried
    h.proto = pkt[9];
    return h;
}

std::optional<UdpDatagram> parseUdp(const uint8_t* pkt, size_t len, size_t ihl) {
    if (len < ihl + 8)
        return std::nullopt;
    const uint8_t* udph = pkt + ihl;
    size_t ulen = (size_t(udph[4]) << 8) | udph[5];
    if (ulen < 8 || ihl + ulen > len)
        return std::nullopt;
    UdpDatagram d;
    d.srcIp = get32(pkt + 12);
    d.dstIp = get32(pkt + 16);
    d.srcPort = get16(udph);
    d.dstPort = get16(udph + 2);
    d.payload = udph + 8;
    d.payloadLen = ulen - 8;
    return d;
}

size_t buildUdpPacket(uint8_t* out, size_t cap, uint32_t srcIp, uint16_t srcPort, uint32_t dstIp,
                      uint16_t dstPort, uint16_t ipId, const uint8_t* data, size_t len) {
    size_t total = 28 + len;
    if (cap < 28 || len > cap - 28 || total > 0xffff)
        return 0;
    uint8_t* pkt = out;
    for (size_t i = 0; i < 28; ++i)
        pkt[i] = 0;
    pkt[0] = 0x45;
    pkt[2] = uint8_t(total >> 8);
    pkt[3] = uint8_t(total);
    pkt[4] = uint8_t(ipId >> 8);
    pkt[5] = uint8_t(ipId);
    pkt[8] = 64;
    pkt[9] = IPPROTO_UDP;
    put32(pkt + 12, srcIp);
    put32(pkt + 16, dstIp);
    uint16_t ipsum = foldSum(sumBytes(pkt, 20));
    pkt[10] = uint8_t(ipsum >> 8);
    pkt[11] = uint8_t(ipsum);
    uint8_t* udph = pkt + 20;
    put16(udph, srcPort);
    put16(udph + 2, dstPort);
    udph[4] = uint8_t((len + 8) >> 8);
    udph[5] = uint8_t(len + 8);
    std::copy(data, data + len, udph + 8);
    uint32_t sum = sumBytes(pkt + 12, 8); // pseudo-header: addresses, protocol, length
    sum += IPPROTO_UDP + uint32_t(len + 8);
    uint16_t usum = foldSum(sumBytes(udph, len + 8, sum));
    if (usum == 0)
        usum = 0xffff;
    udph[6] = uint8_t(usum >> 8);
    udph[7] = uint8_t(usum);
    return total;
}

TcpEndpoints tcpEndpoints(const uint8_t* pkt, size_t ihl) {
    const uint8_t* tcph = pkt + ihl;
    return TcpEndpoints{get32(pkt + 12), get32(pkt + 16), get16(tcph), get16(tcph + 2)};
}

void rewriteTcpEndpoints(uint8_t* pkt, size_t ihl, const TcpEndpoints& to, bool partialChecksum) {
    uint8_t* tcph = pkt + ihl;
    const TcpEndpoints from = tcpEndpoints(pkt, ihl);
    uint8_t* ipSum = pkt + 10;
    uint8_t* tcpSum = tcph + 16;
    // The incremental update works on a complemented sum; a partial one is complemented around it.
    auto flip = [&] {
        if (partialChecksum) {
            tcpSum[0] = uint8_t(~tcpSum[0]);
            tcpSum[1] = uint8_t(~tcpSum[1]);
        }
    };
    flip();
    if (from.srcIp != to.srcIp) {
        adjust32(ipSum, from.srcIp, to.srcIp);
        adjust32(tcpSum, from.srcIp, to.srcIp);
        put32(pkt + 12, to.srcIp);
    }
    if (from.dstIp != to.dstIp) {
        adjust32(ipSum, from.dstIp, to.dstIp);
        adjust32(tcpSum, from.dstIp, to.dstIp);
        put32(pkt + 16, to.dstIp);
    }
    flip();
    if (from.srcPort != to.srcPort) {
        if (!partialChecksum)
            adjust16(tcpSum, from.srcPort, to.srcPort);
        put16(tcph, to.srcPort);
    }
    if (from.dstPort != to.dstPort) {
        if (!partialChecksum)
            adjust16(tcpSum, from.dstPort, to.dstPort);
        put16(tcph + 2, to.dstPort);
    }
}

} // namespace quolva::tun
