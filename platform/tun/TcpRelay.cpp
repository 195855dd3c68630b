// The TCP relays: one per accepted flow, between lwIP's connection and a SOCKS5 CONNECT.

#include "Forwarder.h"
#include "SocksMessages.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>

namespace quolva::tun {

// Ends the relay's part. After a real close the flow lingers while lwIP may still take segments
// of it (TIME_WAIT when lwIP closed first, else the client's last ACK); after a reset or a
// refusal lwIP keeps nothing of it, and the alias is free at once.
void relayDetach(Relay* r, bool closed) {
    if (r->pcb) {
        tcp_arg(r->pcb, nullptr);
        tcp_recv(r->pcb, nullptr);
        tcp_sent(r->pcb, nullptr);
        tcp_err(r->pcb, nullptr);
    }
    if (r->fd >= 0) {
        if (r->registered)
            epoll_ctl(gFwd->ep, EPOLL_CTL_DEL, r->fd, nullptr);
        close(r->fd);
        r->fd = -1;
    }
    if (r->flow) {
        if (closed)
            gFwd->flows.finish(r->flow, now(), r->stackClosedFirst);
        else
            gFwd->flows.release(r->flow);
        r->flow = nullptr;
    }
    if (!r->dead)
        --gFwd->relays;
    gFwd->bury(r);
}

// Ends the relay with a reset towards the client. Returns true when the pcb was aborted, which an
// lwIP callback of that pcb must answer with ERR_ABRT.
bool relayAbort(Relay* r) {
    tcp_pcb* pcb = r->pcb;
    relayDetach(r, false);
    r->pcb = nullptr;
    if (pcb) {
        tcp_abort(pcb);
        return true;
    }
    return false;
}

void relayUpdateWatch(Relay* r) {
    if (r->fd < 0)
        return;
    uint32_t ev = 0;
    if (r->wantIn && !r->socketEof)
        ev |= EPOLLIN;
    if (r->wantOut)
        ev |= EPOLLOUT;
    // Without interest the socket leaves the set, so a hang-up cannot wake the loop in vain.
    if (ev == 0) {
        if (r->registered)
            epoll_ctl(gFwd->ep, EPOLL_CTL_DEL, r->fd, nullptr);
        r->registered = false;
        return;
    }
    watch(r->fd, r, ev, r->registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD);
    r->registered = true;
}

// Closes gracefully once both directions are done. Returns true when the relay is gone.
bool relayMaybeFinish(Relay* r) {
    if (!(r->clientEof && r->socketEof && r->socketShut && r->clientShut))
        return false;
    tcp_pcb* pcb = r->pcb;
    relayDetach(r, true);
    r->pcb = nullptr;
    if (pcb && tcp_close(pcb) != ERR_OK)
        tcp_abort(pcb);
    return true;
}

// Writes what the client sent to the SOCKS socket and opens lwIP's window by as much.
// Returns false when the relay was aborted.
bool relayFlushToSocket(Relay* r) {
    if (r->state != Relay::State::Open)
        return true;
    while (r->toSocketOff < r->toSocket.size()) {
        ssize_t n = send(r->fd, r->toSocket.data() + r->toSocketOff, r->toSocket.size() - r->toSocketOff,
                         MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!r->wantOut) {
                    r->wantOut = true;
                    relayUpdateWatch(r);
                }
                return true;
            }
            relayAbort(r);
            return false;
        }
        r->toSocketOff += size_t(n);
        for (size_t left = size_t(n); left > 0;) {
            u16_t part = u16_t(left > 0xffff ? 0xffff : left);
            if (r->pcb)
                tcp_recved(r->pcb, part);
            left -= part;
        }
    }
    r->toSocket.clear();
    r->toSocketOff = 0;
    if (r->wantOut) {
        r->wantOut = false;
        relayUpdateWatch(r);
    }
    if (r->clientEof && !r->socketShut) {
        shutdown(r->fd, SHUT_WR);
        r->socketShut = true;
    }
    return true;
}

// Hands what the SOCKS socket sent to lwIP, as far as its send buffer allows.
// Returns false when the relay was aborted.
bool relayFlushToClient(Relay* r) {
    if (!r->pcb)
        return true;
    bool wrote = false;
    while (r->toClientOff < r->toClient.size()) {
        size_t room = tcp_sndbuf(r->pcb);
        if (room == 0 || tcp_sndqueuelen(r->pcb) >= TCP_SND_QUEUELEN - 4)
            break;
        size_t n = std::min(room, r->toClient.size() - r->toClientOff);
        if (n > 0xffff)
            n = 0xffff;
        err_t e = tcp_write(r->pcb, r->toClient.data() + r->toClientOff, u16_t(n), TCP_WRITE_FLAG_COPY);
        if (e == ERR_MEM)
            break;
        if (e != ERR_OK) {
            relayAbort(r);
            return false;
        }
        r->toClientOff += n;
        wrote = true;
    }
    if (r->toClientOff == r->toClient.size()) {
        r->toClient.clear();
        r->toClientOff = 0;
    }
    if (r->toClient.empty() && r->socketEof && !r->clientShut) {
        tcp_shutdown(r->pcb, 0, 1);
        r->clientShut = true;
        wrote = true;
    }
    if (wrote)
        tcp_output(r->pcb);
    bool wantIn = r->toClient.empty();
    if (wantIn != r->wantIn) {
        r->wantIn = wantIn;
        relayUpdateWatch(r);
    }
    return true;
}

void relayReadSocket(Relay* r) {
    static char buf[kRelayChunk];
    if (!r->toClient.empty() || !r->pcb)
        return;
    size_t room = std::min<size_t>(tcp_sndbuf(r->pcb), sizeof buf);
    if (room == 0) {
        r->wantIn = false;
        relayUpdateWatch(r);
        return;
    }
    ssize_t n = recv(r->fd, buf, room, 0);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            relayAbort(r);
        return;
    }
    if (n == 0)
        r->socketEof = true;
    else
        r->toClient.assign(buf, size_t(n));
    if (!relayFlushToClient(r))
        return;
    if (r->socketEof)
        relayUpdateWatch(r);
    relayMaybeFinish(r);
}

void Relay::onEvent(uint32_t events) {
    if (state == State::Connecting) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0 || (events & (EPOLLERR | EPOLLHUP))) {
            relayAbort(this);
            return;
        }
        if (send(fd, kSocksGreeting.data(), kSocksGreeting.size(), MSG_NOSIGNAL) !=
            ssize_t(kSocksGreeting.size())) {
            relayAbort(this);
            return;
        }
        state = State::Greeting;
        wantOut = false;
        relayUpdateWatch(this);
        return;
    }
    if (state == State::Greeting || state == State::Requesting) {
        const auto req = socksConnectRequest(flow ? flow->key.dstIp : 0, flow ? flow->key.dstPort : 0);
        const SocksStep step =
            socksHandshakeStep(fd, reply, state == State::Greeting, req.data(), req.size());
        if (step == SocksStep::Wait)
            return;
        if (step == SocksStep::Chosen) {
            state = State::Requesting;
            return;
        }
        size_t length = 0;
        if (step == SocksStep::Failed || socksReplyStatus(reply, length) != SocksAnswer::Accepted) {
            relayAbort(this);
            return;
        }
        toClient.assign(reply, length, std::string::npos);
        reply.clear();
        state = State::Open;
        if (!relayFlushToClient(this) || !relayFlushToSocket(this))
            return;
        relayMaybeFinish(this);
        return;
    }
    if (events & EPOLLOUT) {
        if (!relayFlushToSocket(this))
            return;
        if (relayMaybeFinish(this))
            return;
    }
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR))
        relayReadSocket(this);
}

err_t onTcpRecv(void* arg, tcp_pcb* pcb, pbuf* p, err_t err) {
    auto* r = static_cast<Relay*>(arg);
    if (!r) {
        if (p) {
            tcp_recved(pcb, p->tot_len);
            pbuf_free(p);
        }
        return ERR_OK;
    }
    if (err != ERR_OK) {
        if (p)
            pbuf_free(p);
        return relayAbort(r) ? ERR_ABRT : ERR_OK;
    }
    if (!p) {
        r->clientEof = true;
        r->stackClosedFirst = r->clientShut;
    } else {
        size_t at = r->toSocket.size();
        r->toSocket.resize(at + p->tot_len);
        pbuf_copy_partial(p, r->toSocket.data() + at, p->tot_len, 0);
        pbuf_free(p);
    }
    if (!relayFlushToSocket(r))
        return ERR_ABRT;
    if (relayMaybeFinish(r))
        return ERR_OK;
    return ERR_OK;
}

err_t onTcpSent(void* arg, tcp_pcb*, u16_t) {
    auto* r = static_cast<Relay*>(arg);
    if (!r)
        return ERR_OK;
    if (!relayFlushToClient(r))
        return ERR_ABRT;
    if (relayMaybeFinish(r))
        return ERR_OK;
    if (r->toClient.empty() && r->state == Relay::State::Open && !r->socketEof && !r->wantIn) {
        r->wantIn = true;
        relayUpdateWatch(r);
    }
    return ERR_OK;
}

void onTcpErr(void* arg, err_t) {
    auto* r = static_cast<Relay*>(arg);
    if (!r)
        return;
    r->pcb = nullptr; // lwIP has freed it already (a reset, or it gave up)
    relayDetach(r, false);
}

err_t onTcpAccept(void*, tcp_pcb* pcb, err_t err) {
    if (err != ERR_OK || !pcb)
        return ERR_VAL;
    TcpFlow* flow = gFwd->flows.byAlias(ip_2_ip4(&pcb->remote_ip)->addr, htons(pcb->remote_port));
    if (!flow || flow->relay) {
        tcp_abort(pcb);
        return ERR_ABRT;
    }
    int fd = gFwd->relays < kMaxRelays ? socksSocket(gFwd->socksPort) : -1;
    if (fd < 0) {
        tcp_abort(pcb);
        gFwd->flows.release(flow);
        return ERR_ABRT;
    }
    auto* r = new Relay;
    ++gFwd->relays;
    r->pcb = pcb;
    r->fd = fd;
    r->flow = flow;
    r->wantOut = true;
    flow->relay = r;
    tcp_arg(pcb, r);
    tcp_recv(pcb, onTcpRecv);
    tcp_sent(pcb, onTcpSent);
    tcp_err(pcb, onTcpErr);
    tcp_nagle_disable(pcb);
    watch(fd, r, EPOLLOUT, EPOLL_CTL_ADD);
    r->registered = true;
    return ERR_OK;
}

} // namespace quolva::tun
