// The TCP relays: one per accepted flow, between the listener's connection and a SOCKS5 CONNECT.

#include "Forwarder.h"
#include "SocksMessages.h"

#include <linux/netfilter_ipv4.h>
#include <sys/epoll.h>
#include <sys/socket.h>

namespace quolva::tun {

namespace {

// Closes a connection of the listener with a reset towards the client.
void closeWithReset(int fd) {
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
}

// Ends the relay. Its flow lingers while the kernel may still send segments of it: the reset, the
// last FIN and ACK, or for as long as TIME_WAIT lasts when this side closed first.
void relayEnd(Relay* r, bool reset) {
    if (r->client >= 0) {
        if (reset)
            closeWithReset(r->client);
        else
            close(r->client);
    }
    if (r->socks >= 0)
        close(r->socks); // closing leaves the event set too
    r->client = r->socks = -1;
    if (r->flow)
        gFwd->flows.finish(r->flow, now(), !reset && r->closedFirst);
    r->flow = nullptr;
    --gFwd->relays;
    gFwd->quietRelays -= r->quiet;
    gFwd->loop.bury(r);
}

// Both directions, as far as the sockets allow now.
void relayPump(Relay* r) {
    const SplicePump::Status up = r->up.pump(r->client, r->socks);
    const SplicePump::Status down = r->down.pump(r->socks, r->client);
    if (up == SplicePump::Status::Failed || down == SplicePump::Status::Failed) {
        relayEnd(r, true);
        return;
    }
    if (r->down.ended() && !r->up.ended())
        r->closedFirst = true;
    if (r->up.ended() && r->down.ended())
        relayEnd(r, false);
}

// The SOCKS server has accepted: from now on both sockets report every change once
// (edge-triggered), and the pumps run until they would block.
void relayOpen(Relay* r, size_t replyLength) {
    const std::string early = r->reply.substr(replyLength); // the server spoke first
    r->reply.clear();
    r->state = Relay::State::Open;
    // A new connection's send buffer takes these few bytes at once.
    if (!early.empty() &&
        send(r->client, early.data(), early.size(), MSG_NOSIGNAL) != ssize_t(early.size())) {
        relayEnd(r, true);
        return;
    }
    const uint32_t events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    gFwd->loop.watch(r->socks, r, events, EPOLL_CTL_MOD);
    gFwd->loop.watch(r->client, r, events, EPOLL_CTL_ADD);
    relayPump(r);
}

} // namespace

void Relay::onEvent(uint32_t events) {
    if (state == State::Open) {
        relayPump(this);
        return;
    }
    if (state == State::Connecting) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(socks, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0 || (events & (EPOLLERR | EPOLLHUP)) ||
            send(socks, kSocksGreeting.data(), kSocksGreeting.size(), MSG_NOSIGNAL) !=
                ssize_t(kSocksGreeting.size())) {
            relayEnd(this, true);
            return;
        }
        state = State::Greeting;
        gFwd->loop.watch(socks, this, EPOLLIN, EPOLL_CTL_MOD);
        return;
    }
    const auto req = socksConnectRequest(dstIp, dstPort);
    const SocksStep step = socksHandshakeStep(socks, reply, state == State::Greeting, req.data(), req.size());
    if (step == SocksStep::Wait)
        return;
    if (step == SocksStep::Chosen) {
        state = State::Requesting;
        return;
    }
    size_t length = 0;
    if (step == SocksStep::Failed || socksReplyStatus(reply, length) != SocksAnswer::Accepted) {
        relayEnd(this, true);
        return;
    }
    relayOpen(this, length);
}

void TcpListener::onEvent(uint32_t) {
    for (int i = 0; i < 64; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = accept4(this->fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (redirected)
            openRedirectedRelay(fd);
        else
            openRelay(fd, peer);
    }
}

namespace {

// The client has ended its side already and sent nothing.
bool clientGaveUp(int fd) {
    char byte;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// A relay from the accepted connection fd to a SOCKS CONNECT for dstIp:dstPort, or false when the
// relay cap or the descriptors do not allow one (fd is left to the caller then). A connection
// that its client ended without a byte before it was taken up gets one only while few such relays
// are open: a local flood of connections opened and closed at once (the output hook's translation
// completes them on the loopback device before they are closed) then keeps the core free for the
// others, and a client that only reads (it ended its side at once) still gets through otherwise.
bool startRelay(int fd, uint32_t dstIp, uint16_t dstPort, TcpFlow* flow) {
    const bool quiet = clientGaveUp(fd);
    if (quiet && gFwd->quietRelays >= kMaxQuietRelays)
        return false;
    int socks = gFwd->relays < gFwd->maxRelays ? socksSocket(gFwd->socksPort) : -1;
    if (socks < 0)
        return false;
    auto* r = new Relay;
    ++gFwd->relays;
    r->client = fd;
    r->socks = socks;
    r->flow = flow;
    r->dstIp = dstIp;
    r->dstPort = dstPort;
    r->quiet = quiet;
    gFwd->quietRelays += quiet;
    if (flow)
        flow->relay = r;
    gFwd->loop.watch(socks, r, EPOLLOUT, EPOLL_CTL_ADD);
    return true;
}

} // namespace

void openRelay(int fd, const sockaddr_in& peer) {
    TcpFlow* flow = gFwd->flows.byAlias(peer.sin_addr.s_addr, peer.sin_port);
    if (!flow || flow->relay || flow->finished) {
        closeWithReset(fd);
        return;
    }
    if (!startRelay(fd, flow->key.dstIp, flow->key.dstPort, flow)) {
        closeWithReset(fd);
        gFwd->flows.finish(flow, now(), false); // the reset still has to reach the client
    }
}

void openRedirectedRelay(int fd) {
    sockaddr_in dst{};
    socklen_t len = sizeof dst;
    if (getsockopt(fd, SOL_IP, SO_ORIGINAL_DST, &dst, &len) < 0 || dst.sin_family != AF_INET ||
        !startRelay(fd, dst.sin_addr.s_addr, dst.sin_port, nullptr))
        closeWithReset(fd);
}

} // namespace quolva::tun
