// The virtio-net header that precedes each packet on a TUN device once offloads are on
// (linux/virtio_net.h, which C++ cannot include).
#pragma once

#include <cstdint>

namespace quolva::tun {

struct VirtioNetHeader {
    uint8_t flags;
    uint8_t gso_type;
    uint16_t hdr_len;
    uint16_t gso_size;
    uint16_t csum_start;
    uint16_t csum_offset;
};
constexpr uint8_t kVirtioNeedsChecksum = 1; // VIRTIO_NET_HDR_F_NEEDS_CSUM
constexpr uint8_t kVirtioGsoTcpv4 = 1;      // VIRTIO_NET_HDR_GSO_TCPV4

} // namespace quolva::tun
