// Joins consecutive data segments of one TCP flow into one segmentation-offload packet: one
// write of up to 64 KiB to the TUN device instead of one per segment. The kernel cuts it up
// again and completes the checksum.
#pragma once

#include "VirtioNetHeader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quolva::tun {

class SegmentJoiner {
public:
    // Writes one packet with its virtio-net header (all zero for a plain, complete packet).
    using Write = std::function<void(const VirtioNetHeader& header, const uint8_t* pkt, size_t len)>;

    explicit SegmentJoiner(Write write) : m_write(std::move(write)) {}

    // Takes a TCP segment of an IPv4 packet (ihl header bytes, fully checksummed). A plain data
    // segment (ACK, maybe PSH) may be held back when mayHold; anything else is written at once,
    // after what is held.
    void add(const uint8_t* pkt, size_t len, size_t ihl, bool mayHold);
    // Writes what is held back.
    void flush();
    bool holding() const { return m_len != 0; }

private:
    Write m_write;
    uint8_t m_joined[65536];
    size_t m_len = 0, m_hdr = 0, m_mss = 0, m_segments = 0;
    uint32_t m_nextSeq = 0;
    bool m_full = false; // every segment so far had the first one's size
};

} // namespace quolva::tun
