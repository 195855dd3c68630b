// The UDP sessions: one per client address and port, each a SOCKS5 UDP ASSOCIATE.

#include "Forwarder.h"
#include "Ipv4Packet.h"
#include "SocksMessages.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <optional>

namespace quolva::tun {

uint64_t udpKey(uint32_t ip, uint16_t port) {
    return (uint64_t(ip) << 16) | port;
}

void Forwarder::closeUdp(UdpSession* s) {
    if (s->ctl >= 0) {
        loop.watch(s->ctl, nullptr, 0, EPOLL_CTL_DEL);
        close(s->ctl);
        s->ctl = -1;
    }
    if (s->udp >= 0) {
        loop.watch(s->udp, nullptr, 0, EPOLL_CTL_DEL);
        close(s->udp);
        s->udp = -1;
    }
    auto it = udpSessions.find(udpKey(s->key.srcIp, s->key.srcPort));
    if (it != udpSessions.end() && it->second == s)
        udpSessions.erase(it);
    loop.bury(s);
}

void Forwarder::udpFromTun(const uint8_t* pkt, size_t len, size_t ihl) {
    std::optional<UdpDatagram> d = parseUdp(pkt, len, ihl);
    if (!d)
        return;
    uint32_t src = d->srcIp, dst = d->dstIp;
    uint16_t sport = d->srcPort, dport = d->dstPort;
    uint8_t first = uint8_t(ntohl(dst) >> 24);
    if (first >= 224)
        return; // multicast and broadcast stay local
    UdpSession* s;
    auto it = udpSessions.find(udpKey(src, sport));
    if (it != udpSessions.end()) {
        s = it->second;
    } else {
        if (udpSessions.size() >= kMaxUdpSessions) {
            UdpSession* oldest = nullptr;
            for (auto& [k, v] : udpSessions)
                if (!oldest || v->lastSeen < oldest->lastSeen)
                    oldest = v;
            closeUdp(oldest);
        }
        int ctl = socksSocket(socksPort);
        if (ctl < 0)
            return;
        s = new UdpSession;
        s->key = FlowKey{src, dst, sport, dport};
        s->ctl = ctl;
        s->dns = ntohs(dport) == 53;
        s->datagrams.owner = s;
        udpSessions.emplace(udpKey(src, sport), s);
        loop.watch(ctl, s, EPOLLOUT, EPOLL_CTL_ADD);
    }
    s->lastSeen = now();
    std::string dgram;
    dgram.reserve(10 + d->payloadLen);
    appendSocksUdpHeader(dgram, dst, dport);
    dgram.append(reinterpret_cast<const char*>(d->payload), d->payloadLen);
    if (s->state == UdpSession::State::Open) {
        send(s->udp, dgram.data(), dgram.size(), MSG_NOSIGNAL);
    } else if (s->queued.size() < kMaxUdpQueued) {
        s->queued.push_back(std::move(dgram));
    }
}

void UdpSession::onEvent(uint32_t events) {
    if (state == State::Connecting) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(ctl, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err || (events & (EPOLLERR | EPOLLHUP)) ||
            send(ctl, kSocksGreeting.data(), kSocksGreeting.size(), MSG_NOSIGNAL) !=
                ssize_t(kSocksGreeting.size())) {
            gFwd->closeUdp(this);
            return;
        }
        state = State::Greeting;
        gFwd->loop.watch(ctl, this, EPOLLIN, EPOLL_CTL_MOD);
        return;
    }
    if (state == State::Open) { // the association ends with its control connection
        char buf[512];
        ssize_t n = recv(ctl, buf, sizeof buf, 0);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            gFwd->closeUdp(this);
        return;
    }
    const SocksStep step = socksHandshakeStep(ctl, reply, state == State::Greeting, kSocksAssociate.data(),
                                              kSocksAssociate.size());
    if (step == SocksStep::Wait)
        return;
    if (step == SocksStep::Chosen) {
        state = State::Associating;
        return;
    }
    std::optional<SocksEndpoint> bound =
        step == SocksStep::Replied ? socksAssociateRelay(reply) : std::nullopt;
    if (!bound) {
        gFwd->closeUdp(this);
        return;
    }
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    relay.sin_addr.s_addr = bound->ip;
    relay.sin_port = bound->port;
    udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (udp < 0 || connect(udp, reinterpret_cast<sockaddr*>(&relay), sizeof relay) < 0) {
        gFwd->closeUdp(this);
        return;
    }
    state = State::Open;
    reply.clear();
    gFwd->loop.watch(udp, &datagrams, EPOLLIN, EPOLL_CTL_ADD);
    for (const std::string& d : queued)
        send(udp, d.data(), d.size(), MSG_NOSIGNAL);
    queued.clear();
}

void UdpSession::Sub::onEvent(uint32_t) {
    UdpSession* s = owner;
    if (s->dead)
        return;
    uint8_t buf[65536];
    for (int i = 0; i < 64; ++i) {
        ssize_t n = recv(s->udp, buf, sizeof buf, 0);
        if (n < 0)
            return;
        // Only whole IPv4 datagrams come back to the client.
        std::optional<SocksUdpDatagram> d = parseSocksUdp(buf, size_t(n));
        if (!d)
            continue;
        s->lastSeen = now();
        gFwd->sendUdpToClient(*s, d->from.ip, d->from.port, d->payload, d->payloadLen);
    }
}

void Forwarder::sendUdpToClient(const UdpSession& s, uint32_t fromIp, uint16_t fromPort, const uint8_t* data,
                                size_t len) {
    size_t total = buildUdpPacket(outPacket, sizeof outPacket, fromIp, fromPort, s.key.srcIp, s.key.srcPort,
                                  ipId++, data, len);
    if (total)
        writeTun(outPacket, total);
}

} // namespace quolva::tun
