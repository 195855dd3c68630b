// The TCP flows the forwarder carries, each under an alias: the source port lwIP sees in place
// of the client's, so that every flow reaches lwIP's one listening address as a connection of
// its own, and lwIP's answers find the flow they belong to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace quolva::tun {

struct FlowKey {
    uint32_t srcIp, dstIp; // network order
    uint16_t srcPort, dstPort;
    bool operator==(const FlowKey& o) const {
        return srcIp == o.srcIp && dstIp == o.dstIp && srcPort == o.srcPort && dstPort == o.dstPort;
    }
};
struct FlowKeyHash {
    size_t operator()(const FlowKey& k) const;
};

struct Relay; // the forwarder's end of an accepted flow

struct TcpFlow {
    FlowKey key;    // as the client sent it
    uint16_t alias; // network order; the source port lwIP sees
    Relay* relay = nullptr;
    time_t lastSeen = 0;
    bool finished = false; // its relay has ended; lwIP may still hold the pcb (TIME_WAIT)
};

class FlowTable {
public:
    static constexpr uint16_t kFirstAlias = 1024;
    static constexpr time_t kLinger = 150; // longer than lwIP's TIME_WAIT (2 * 60 s)

    FlowTable();
    ~FlowTable();
    FlowTable(const FlowTable&) = delete;
    FlowTable& operator=(const FlowTable&) = delete;

    // The flow of a segment from the client, opened by a SYN when there is none. Null when the
    // segment opens nothing, or when every alias is taken.
    TcpFlow* forSegment(const FlowKey& key, bool opening, time_t now);
    // The flow lwIP addresses by an alias (network order), or null.
    TcpFlow* byAlias(uint16_t alias) const;
    // The flow's relay has ended.
    void finish(TcpFlow* flow, time_t now);
    // Forgets flows that have been idle, without a relay, past the linger time.
    void sweep(time_t now);

    size_t size() const { return m_flows.size(); }
    size_t aliasesInUse() const;

private:
    void drop(TcpFlow* flow);

    std::unordered_map<FlowKey, TcpFlow*, FlowKeyHash> m_flows;
    std::vector<TcpFlow*> m_byAlias = std::vector<TcpFlow*>(65536, nullptr);
    std::vector<TcpFlow*> m_retired; // finished flows whose key a new connection took over
    uint16_t m_nextAlias = kFirstAlias;
};

} // namespace quolva::tun
