#include "FlowTable.h"

#include <arpa/inet.h>

#include <algorithm>
#include <functional>

namespace quolva::tun {

size_t FlowKeyHash::operator()(const FlowKey& k) const {
    uint64_t a = (uint64_t(k.srcIp) << 32) | k.dstIp;
    uint64_t b = (uint64_t(k.srcPort) << 16) | k.dstPort;
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ULL ^ b);
}

FlowTable::FlowTable(uint32_t firstAddress, unsigned addressCount)
    : m_firstAddress(firstAddress), m_addressCount(addressCount),
      m_capacity(size_t(addressCount) * kPortsPerAddress) {
    m_byAlias.reserve(4096);
}

FlowTable::~FlowTable() {
    for (auto& [key, flow] : m_flows)
        delete flow;
    for (TcpFlow* flow : m_retired)
        delete flow;
}

uint64_t FlowTable::aliasIndex(uint32_t ip, uint16_t port) {
    return (uint64_t(ip) << 16) | port;
}

bool FlowTable::nextFreeAlias(Alias& alias) {
    for (size_t tries = 0; tries < m_capacity; ++tries) {
        const size_t at = m_next;
        m_next = (m_next + 1) % m_capacity;
        // Address by address, each through all its ports.
        const uint32_t ip = htonl(m_firstAddress + uint32_t(at / kPortsPerAddress));
        const uint16_t port = htons(uint16_t(kFirstAliasPort + at % kPortsPerAddress));
        if (!m_byAlias.count(aliasIndex(ip, port))) {
            alias = Alias{ip, port};
            return true;
        }
    }
    return false;
}

TcpFlow* FlowTable::forSegment(const FlowKey& key, bool opening, time_t now) {
    auto it = m_flows.find(key);
    if (it != m_flows.end() && it->second->finished && opening) {
        // The client reuses the addresses and port of a connection that has ended; the kernel
        // may still keep that one in TIME_WAIT under its alias, so the new one gets an alias of its own.
        m_retired.push_back(it->second);
        m_flows.erase(it);
        it = m_flows.end();
    }
    TcpFlow* flow;
    if (it != m_flows.end()) {
        flow = it->second;
    } else {
        if (!opening) // only a SYN opens a flow
            return nullptr;
        Alias alias{};
        if (!nextFreeAlias(alias))
            return nullptr;
        flow = new TcpFlow{key, alias};
        m_flows.emplace(key, flow);
        m_byAlias.emplace(aliasIndex(alias.ip, alias.port), flow);
    }
    flow->lastSeen = now;
    return flow;
}

TcpFlow* FlowTable::byAlias(uint32_t ip, uint16_t port) const {
    auto it = m_byAlias.find(aliasIndex(ip, port));
    return it == m_byAlias.end() ? nullptr : it->second;
}

void FlowTable::finish(TcpFlow* flow, time_t now, bool timeWait) {
    flow->relay = nullptr;
    flow->finished = true;
    flow->timeWait = timeWait;
    flow->lastSeen = now;
}

void FlowTable::drop(TcpFlow* flow) {
    m_byAlias.erase(aliasIndex(flow->alias.ip, flow->alias.port));
    delete flow;
}

void FlowTable::release(TcpFlow* flow) {
    auto it = m_flows.find(flow->key);
    if (it != m_flows.end() && it->second == flow) {
        m_flows.erase(it);
    } else {
        auto retired = std::find(m_retired.begin(), m_retired.end(), flow);
        if (retired != m_retired.end())
            m_retired.erase(retired);
    }
    drop(flow);
}

void FlowTable::releaseIfUnopened(uint32_t ip, uint16_t port) {
    TcpFlow* flow = byAlias(ip, port);
    if (flow && !flow->relay && !flow->finished)
        release(flow);
}

void FlowTable::sweep(time_t now) {
    std::vector<TcpFlow*> stale;
    for (auto& [k, f] : m_flows) {
        if (f->relay)
            continue;
        const time_t limit = !f->finished ? kOpeningLimit : f->timeWait ? kLinger : kCloseLinger;
        if (now - f->lastSeen > limit)
            stale.push_back(f);
    }
    for (TcpFlow* f : stale)
        release(f);
    std::vector<TcpFlow*> keep;
    for (TcpFlow* f : m_retired) {
        if (now - f->lastSeen > (f->timeWait ? kLinger : kCloseLinger))
            drop(f);
        else
            keep.push_back(f);
    }
    m_retired.swap(keep);
}

} // namespace quolva::tun
