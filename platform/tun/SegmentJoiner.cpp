#include "SegmentJoiner.h"

#include "Checksum.h"
#include "Ipv4Packet.h"
#include "PacketBytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace quolva::tun {

void SegmentJoiner::add(const uint8_t* pkt, size_t len, size_t ihl, bool mayHold) {
    const uint8_t* tcph = pkt + ihl;
    size_t hdr = ihl + size_t(tcph[12] >> 4) * 4;
    if (hdr > len)
        return;
    size_t payload = len - hdr;
    uint8_t flags = tcph[13];
    uint32_t seq = ntohl(get32(tcph + 4));
    bool joinable = mayHold && payload > 0 && (flags & ~(kTcpPsh | kTcpAck)) == 0 && (flags & kTcpAck);
    if (m_len) {
        const uint8_t* jt = m_joined + ihl;
        bool fits = joinable && hdr == m_hdr && m_full && payload <= m_mss && m_len + payload <= 0xffff &&
                    seq == m_nextSeq && std::memcmp(m_joined + 12, pkt + 12, 8) == 0 &&
                    std::memcmp(jt, tcph, 4) == 0 && std::memcmp(jt + 20, tcph + 20, hdr - ihl - 20) == 0;
        if (fits) {
            std::memcpy(m_joined + m_len, pkt + hdr, payload);
            m_len += payload;
            std::memcpy(m_joined + ihl + 8, tcph + 8, 8); // the latest ACK, flags and window
            m_nextSeq = seq + uint32_t(payload);
            m_full = payload == m_mss;
            ++m_segments;
            return;
        }
        flush();
    }
    if (joinable) {
        std::memcpy(m_joined, pkt, len);
        m_len = len;
        m_hdr = hdr;
        m_mss = payload;
        m_segments = 1;
        m_nextSeq = seq + uint32_t(payload);
        m_full = true;
        return;
    }
    m_write(VirtioNetHeader{}, pkt, len);
}

void SegmentJoiner::flush() {
    if (!m_len)
        return;
    size_t len = m_len;
    m_len = 0;
    if (m_segments == 1) {
        m_write(VirtioNetHeader{}, m_joined, len); // still a plain, fully checksummed segment
        return;
    }
    uint8_t* pkt = m_joined;
    size_t ihl = size_t(pkt[0] & 0x0f) * 4;
    pkt[2] = uint8_t(len >> 8);
    pkt[3] = uint8_t(len);
    pkt[10] = pkt[11] = 0;
    storeChecksum(pkt + 10, sumNative(pkt, ihl));
    // The kernel completes the checksum: the field holds the pseudo-header sum.
    uint64_t acc = pseudoHeaderSum(pkt, IPPROTO_TCP, len - ihl);
    while (acc >> 16)
        acc = (acc & 0xffff) + (acc >> 16);
    uint16_t partial = uint16_t(acc);
    std::memcpy(pkt + ihl + 16, &partial, 2);
    VirtioNetHeader vh{};
    vh.flags = kVirtioNeedsChecksum;
    vh.gso_type = kVirtioGsoTcpv4;
    vh.hdr_len = uint16_t(m_hdr);
    vh.gso_size = uint16_t(m_mss);
    vh.csum_start = uint16_t(ihl);
    vh.csum_offset = 16;
    m_write(vh, pkt, len);
}

} // namespace quolva::tun
