#include "TcpNat.h"

#include "Ipv4Packet.h"

namespace quolva::tun {

bool TcpNat::translate(uint8_t* pkt, size_t ihl, bool partialChecksum, time_t now) {
    const TcpEndpoints seen = tcpEndpoints(pkt, ihl);
    if (seen.srcIp == m_listenIp && seen.srcPort == m_listenPort) {
        TcpFlow* flow = m_flows.byAlias(seen.dstIp, seen.dstPort);
        if (!flow)
            return false;
        flow->lastSeen = now;
        const FlowKey& k = flow->key;
        rewriteTcpEndpoints(pkt, ihl, TcpEndpoints{k.dstIp, k.srcIp, k.dstPort, k.srcPort}, partialChecksum);
        return true;
    }
    const uint8_t flags = tcpFlags(pkt, ihl);
    TcpFlow* flow = m_flows.forSegment(FlowKey{seen.srcIp, seen.dstIp, seen.srcPort, seen.dstPort},
                                       isTcpOpening(flags), now);
    if (!flow)
        return false;
    const Alias alias = flow->alias;
    rewriteTcpEndpoints(pkt, ihl, TcpEndpoints{alias.ip, m_listenIp, alias.port, m_listenPort},
                        partialChecksum);
    // A reset before the listener's side was taken up (the client gave up connecting): the
    // kernel drops the half-open connection, so the alias is free.
    if (flags & kTcpRst)
        m_flows.releaseIfUnopened(alias.ip, alias.port);
    return true;
}

} // namespace quolva::tun
