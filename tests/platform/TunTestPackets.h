// Packets for the forwarder's tests: IPv4 TCP segments with valid checksums, and the checks of
// those checksums.
#pragma once

#include "Checksum.h"
#include "Ipv4Packet.h"
#include "PacketBytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace quolva::tun::testing {

using Bytes = std::vector<uint8_t>;

inline uint32_t ip(const char* text) {
    return inet_addr(text);
}

// An IPv4 TCP segment with valid checksums.
inline Bytes tcpSegment(const TcpEndpoints& e, uint32_t seq, size_t payload, uint8_t flags = kTcpAck,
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

inline bool ipHeaderValid(const Bytes& p) {
    size_t ihl = size_t(p[0] & 0x0f) * 4;
    return foldSum(sumBytes(p.data(), ihl)) == 0;
}

inline bool transportValid(const Bytes& p, uint8_t proto) {
    size_t ihl = size_t(p[0] & 0x0f) * 4;
    size_t seg = p.size() - ihl;
    uint32_t sum = sumBytes(&p[12], 8) + proto + uint32_t(seg);
    return foldSum(sumBytes(&p[ihl], seg, sum)) == 0;
}

// What a device does with a checksum left to it: sums the segment from the TCP header on, over
// the pseudo-header's sum that the field holds, and stores the result.
inline void completeChecksum(Bytes& p) {
    size_t ihl = size_t(p[0] & 0x0f) * 4;
    storeChecksum(&p[ihl + 16], sumNative(&p[ihl], p.size() - ihl));
}

// Turns a segment's full TCP checksum into the partial one a device is asked to complete.
inline void leaveChecksumToDevice(Bytes& p) {
    size_t ihl = size_t(p[0] & 0x0f) * 4;
    uint64_t acc = pseudoHeaderSum(p.data(), IPPROTO_TCP, p.size() - ihl);
    while (acc >> 16)
        acc = (acc & 0xffff) + (acc >> 16);
    const uint16_t partial = uint16_t(acc);
    std::memcpy(&p[ihl + 16], &partial, 2);
}

} // namespace quolva::tun::testing
