#include "FlowTable.h"

#include <arpa/inet.h>

#include <functional>

namespace quolva::tun {

size_t FlowKeyHash::operator()(const FlowKey& k) const {
    uint64_t a = (uint64_t(k.srcIp) << 32) | k.dstIp;
    uint64_t b = (uint64_t(k.srcPort) << 16) | k.dstPort;
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ULL ^ b);
}

FlowTable::FlowTable() = default;

FlowTable::~FlowTable() {
    for (auto& [key, flow] : m_flows)
        delete flow;
    for (TcpFlow* flow : m_retired)
        delete flow;
}

TcpFlow* FlowTable::forSegment(const FlowKey& key, bool opening, time_t now) {
    auto it = m_flows.find(key);
    if (it != m_flows.end() && it->second->finished && opening) {
        // The client reuses the addresses and port of a connection that has ended; lwIP may
        // still keep that one in TIME_WAIT under its alias, so the new one gets an alias of its own.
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
        uint16_t alias = 0;
        for (int tries = 0; tries < 65536 - kFirstAlias; ++tries) {
            uint16_t cand = m_nextAlias;
            m_nextAlias = m_nextAlias == 65535 ? kFirstAlias : uint16_t(m_nextAlias + 1);
            if (!m_byAlias[cand]) {
                alias = cand;
                break;
            }
        }
        if (!alias)
            return nullptr;
        flow = new TcpFlow{key, htons(alias)};
        m_flows.emplace(key, flow);
        m_byAlias[alias] = flow;
    }
    flow->lastSeen = now;
    return flow;
}

TcpFlow* FlowTable::byAlias(uint16_t alias) const {
    return m_byAlias[ntohs(alias)];
}

void FlowTable::finish(TcpFlow* flow, time_t now) {
    flow->relay = nullptr;
    flow->finished = true;
    flow->lastSeen = now;
}

void FlowTable::drop(TcpFlow* flow) {
    m_byAlias[ntohs(flow->alias)] = nullptr;
    delete flow;
}

void FlowTable::sweep(time_t now) {
    std::vector<TcpFlow*> stale;
    for (auto& [k, f] : m_flows)
        if (!f->relay && now - f->lastSeen > kLinger)
            stale.push_back(f);
    for (TcpFlow* f : stale) {
        m_flows.erase(f->key);
        drop(f);
    }
    std::vector<TcpFlow*> keep;
    for (TcpFlow* f : m_retired) {
        if (now - f->lastSeen > kLinger)
            drop(f);
        else
            keep.push_back(f);
    }
    m_retired.swap(keep);
}

size_t FlowTable::aliasesInUse() const {
    return m_flows.size() + m_retired.size();
}

} // namespace quolva::tun
