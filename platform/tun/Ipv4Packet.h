// Reading and writing the IPv4, TCP and UDP headers of the packets on the TUN device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quolva::tun {

struct Ipv4Header {
    size_t ihl = 0;   // header length in bytes
    size_t total = 0; // packet length in bytes, never more than was read
    uint8_t proto = 0;
};

// The header of an IPv4 packet that this program carries: not a fragment, lengths consistent.
std::optional<Ipv4Header> parseIpv4(const uint8_t* pkt, size_t len);

struct UdpDatagram {
    uint32_t srcIp = 0, dstIp = 0; // network order
    uint16_t srcPort = 0, dstPort = 0;
    const uint8_t* payload = nullptr;
    size_t payloadLen = 0;
};

// The UDP datagram of an IPv4 packet of len bytes, when its length field fits the packet.
std::optional<UdpDatagram> parseUdp(const uint8_t* pkt, size_t len, size_t ihl);

// Writes an IPv4 UDP packet with both checksums into out (cap bytes); returns its length, or 0
// when it does not fit.
size_t buildUdpPacket(uint8_t* out, size_t cap, uint32_t srcIp, uint16_t srcPort, uint32_t dstIp,
                      uint16_t dstPort, uint16_t ipId, const uint8_t* data, size_t len);

// Addresses and ports of a TCP segment, network order.
struct TcpEndpoints {
    uint32_t srcIp = 0, dstIp = 0;
    uint16_t srcPort = 0, dstPort = 0;
};

TcpEndpoints tcpEndpoints(const uint8_t* pkt, size_t ihl);

// Gives a TCP segment new addresses and ports, updating the IPv4 and TCP checksums to match.
// partialChecksum: the TCP checksum is left to the device, so its field holds only the
// pseudo-header's sum (not complemented), and the ports are not in it yet.
void rewriteTcpEndpoints(uint8_t* pkt, size_t ihl, const TcpEndpoints& to, bool partialChecksum = false);

constexpr uint8_t kTcpFin = 0x01, kTcpSyn = 0x02, kTcpRst = 0x04, kTcpPsh = 0x08, kTcpAck = 0x10;

inline uint8_t tcpFlags(const uint8_t* pkt, size_t ihl) {
    return pkt[ihl + 13];
}
// A SYN without ACK: the first segment of a new connection.
inline bool isTcpOpening(uint8_t flags) {
    return (flags & kTcpSyn) && !(flags & kTcpAck);
}

} // namespace quolva::tun
