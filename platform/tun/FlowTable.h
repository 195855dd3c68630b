// The TCP flows the forwarder carries, each under an alias: the source address and port the
// listener sees in place of the client's, so that every flow reaches the one listening address as
// a connection of its own, and the listener's answers find the flow they belong to.
//
// An alias is taken from a pool of several addresses (a range that is never a real destination)
// times the ports from 1024 up. It is free again at once when the listener's side holds nothing
// under it any more (the flow never opened), and after the relay's end it stays taken while that
// side may still send segments of it: its reset, its last FIN, or TIME_WAIT.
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

struct Alias {
    uint32_t ip;   // network order
    uint16_t port; // network order
};

struct Relay; // the forwarder's end of an accepted flow

struct TcpFlow {
    FlowKey key; // as the client sent it
    Alias alias; // the source the listener sees
    Relay* relay = nullptr;
    time_t lastSeen = 0;
    bool finished = false; // its relay has ended; the kernel may still hold the connection
    bool timeWait = false; // the listener's side closed first, so it keeps TIME_WAIT
};

class FlowTable {
public:
    static constexpr uint16_t kFirstAliasPort = 1024;
    static constexpr unsigned kPortsPerAddress = 65536 - kFirstAliasPort;
    // After a real close that the listener's side began: longer than the kernel's TIME_WAIT
    // (60 s).
    static constexpr time_t kLinger = 90;
    // After a reset, or a real close that the client began: time for the reset or the client's
    // last ACK, and the kernel's retries of its FIN should that ACK be lost.
    static constexpr time_t kCloseLinger = 10;
    // The kernel gives up a connection that is still opening after its SYN-ACK retries (about
    // a minute).
    static constexpr time_t kOpeningLimit = 70;

    // Aliases on addressCount addresses from firstAddress (host order) on.
    FlowTable(uint32_t firstAddress, unsigned addressCount);
    ~FlowTable();
    FlowTable(const FlowTable&) = delete;
    FlowTable& operator=(const FlowTable&) = delete;

    // The flow of a segment from the client, opened by a SYN when there is none. Null when the
    // segment opens nothing, or when every alias is taken.
    TcpFlow* forSegment(const FlowKey& key, bool opening, time_t now);
    // The flow the listener's side addresses by an alias, or null.
    TcpFlow* byAlias(uint32_t ip, uint16_t port) const;
    // The flow's relay ended: its alias stays taken for the linger time that fits how (timeWait:
    // a real close that this side began).
    void finish(TcpFlow* flow, time_t now, bool timeWait = true);
    // The kernel holds nothing of the flow any more: its alias is free now.
    void release(TcpFlow* flow);
    // Releases the flow under this alias when it never got a relay (the kernel drops a
    // connection that is reset while it opens).
    void releaseIfUnopened(uint32_t ip, uint16_t port);
    // Forgets flows past their time: unopened ones after the opening limit, closed ones after
    // their linger time.
    void sweep(time_t now);

    size_t size() const { return m_flows.size(); }
    size_t aliasesInUse() const { return m_byAlias.size(); }
    size_t capacity() const { return m_capacity; }

private:
    static uint64_t aliasIndex(uint32_t ip, uint16_t port);
    bool nextFreeAlias(Alias& alias);
    void drop(TcpFlow* flow);

    uint32_t m_firstAddress; // host order
    unsigned m_addressCount;
    size_t m_capacity;
    size_t m_next = 0; // the pool position tried next: aliases are handed out in turn
    std::unordered_map<FlowKey, TcpFlow*, FlowKeyHash> m_flows;
    std::unordered_map<uint64_t, TcpFlow*> m_byAlias;
    std::vector<TcpFlow*> m_retired; // finished flows whose key a new connection took over
};

} // namespace quolva::tun
