// Address translation that lets the kernel's own TCP terminate every flow of the TUN device: a
// client's segment to any destination goes back into the device as one from its flow's alias to
// the local listener, and the listener's segment to an alias as one from the flow's destination
// to the client. The listener then accepts each flow as a connection from its alias.
#pragma once

#include "FlowTable.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace quolva::tun {

class TcpNat {
public:
    // listenIp and listenPort in network order.
    TcpNat(FlowTable& flows, uint32_t listenIp, uint16_t listenPort)
        : m_flows(flows), m_listenIp(listenIp), m_listenPort(listenPort) {}

    // Rewrites a TCP segment of an IPv4 packet (ihl header bytes) in place, keeping its checksums
    // (partialChecksum: the device completes the TCP one). False when the segment belongs to no
    // flow and is to be dropped.
    bool translate(uint8_t* pkt, size_t ihl, bool partialChecksum, time_t now);

private:
    FlowTable& m_flows;
    uint32_t m_listenIp;
    uint16_t m_listenPort;
};

} // namespace quolva::tun
