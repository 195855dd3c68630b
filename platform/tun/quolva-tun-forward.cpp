// quolva-tun-forward: carries the TCP and UDP traffic that reaches a TUN interface into a local
// SOCKS5 port: TCP through CONNECT, UDP (DNS included) through UDP ASSOCIATE.
//
// TCP is terminated by lwIP. Debian's lwIP delivers only packets addressed to its own interface,
// so a small flow table in front of it rewrites every new flow to the stack's own address and a
// port of its own (the alias), and maps the replies back to the original addresses. UDP needs no
// stack: datagrams are taken from the TUN device and written back to it directly.
//
// Threads: lwIP's tcpip thread runs the stack's timers; this program's event loop does the rest.
// Both touch the stack and this program's state only while holding lwIP's core lock.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "Checksum.h"
#include "FlowTable.h"
#include "Ipv4Packet.h"
#include "PacketBytes.h"
#include "SegmentJoiner.h"
#include "SocksMessages.h"
#include "VirtioNetHeader.h"

extern "C" {
#include <lwip/init.h>
#include <lwip/ip4.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/tcp.h>
#include <lwip/tcpip.h>
}

// One program: its types live in the library's namespace, where the flow table names Relay.
namespace quolva::tun {

constexpr uint16_t kListenPort = 7300;
constexpr int kMtu = 1500;
constexpr time_t kUdpIdle = 60;
constexpr time_t kDnsIdle = 10;
constexpr size_t kMaxUdpSessions = 1024;
constexpr size_t kMaxUdpQueued = 64;
constexpr size_t kRelayChunk = 65536;

volatile sig_atomic_t gStop = 0;

void logLine(const char* fmt, const char* arg = "") {
    std::fprintf(stderr, "quolva-tun: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n");
}

time_t now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

struct Handler {
    bool dead = false;
    virtual ~Handler() = default;
    virtual void onEvent(uint32_t events) = 0;
};

struct Forwarder;
Forwarder* gFwd = nullptr;

struct Relay final : Handler {
    enum class State { Connecting, Greeting, Requesting, Open };
    tcp_pcb* pcb = nullptr;
    int fd = -1;
    TcpFlow* flow = nullptr;
    State state = State::Connecting;
    std::string toSocket; // bytes from the client not yet written to the SOCKS socket
    size_t toSocketOff = 0;
    std::string toClient; // bytes from the SOCKS socket not yet taken by lwIP
    size_t toClientOff = 0;
    std::string reply; // SOCKS handshake answer being read
    bool clientEof = false, socketEof = false, socketShut = false, clientShut = false;
    bool wantOut = false, wantIn = true, registered = false;
    void onEvent(uint32_t events) override;
};

struct UdpSession final : Handler {
    enum class State { Connecting, Greeting, Associating, Open };
    FlowKey key{}; // srcIp/srcPort are the client's; dst unused
    int ctl = -1, udp = -1;
    State state = State::Connecting;
    std::string reply;
    std::deque<std::string> queued; // SOCKS UDP datagrams waiting for the association
    time_t lastSeen = 0;
    bool dns = false;
    struct Sub final : Handler {
        UdpSession* owner = nullptr;
        void onEvent(uint32_t events) override;
    } datagrams;
    void onEvent(uint32_t events) override;
};

struct Forwarder final : Handler {
    int tun = -1;
    int ep = -1;
    uint16_t socksPort = 0;
    netif nif{};
    ip4_addr_t localAddr{};
    tcp_pcb* listener = nullptr;
    FlowTable flows;
    std::unordered_map<uint64_t, UdpSession*> udpSessions;
    std::vector<Handler*> graveyard;
    uint16_t ipId = 1;
    uint8_t packet[65536];
    uint8_t outPacket[65536];
    // Only segments from the event loop are joined: the tcpip thread's own output (timers) has
    // nobody to flush it later.
    SegmentJoiner joiner{
        [this](const VirtioNetHeader& h, const uint8_t* pkt, size_t len) { writePacket(h, pkt, len); }};
    pthread_t loopThread{};

    void onEvent(uint32_t events) override;
    void readTun();
    void tcpFromTun(uint8_t* pkt, size_t len, size_t ihl, bool partialChecksum);
    void udpFromTun(const uint8_t* pkt, size_t len, size_t ihl);
    err_t toTun(pbuf* p);
    bool vnet = false; // packets carry a virtio-net header (offloads on)
    void writePacket(const VirtioNetHeader& header, const uint8_t* pkt, size_t len) {
        iovec iov[2] = {{const_cast<VirtioNetHeader*>(&header), sizeof header},
                        {const_cast<uint8_t*>(pkt), len}};
        ssize_t n = vnet ? writev(tun, iov, 2) : write(tun, pkt, len);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            logLine("cannot write to the TUN device: %s", std::strerror(errno));
    }
    void writeTun(const uint8_t* pkt, size_t len) {
        joiner.flush(); // keeps the order of the packets
        writePacket(VirtioNetHeader{}, pkt, len);
    }
    void sendUdpToClient(const UdpSession& s, uint32_t fromIp, uint16_t fromPort, const uint8_t* data,
                         size_t len);
    void sweep();
    void bury(Handler* h) {
        if (!h->dead) {
            h->dead = true;
            graveyard.push_back(h);
        }
    }
    void freeGraveyard() {
        for (Handler* h : graveyard)
            delete h;
        graveyard.clear();
    }
    void closeUdp(UdpSession* s);
};

int socksSocket(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

void watch(int fd, Handler* h, uint32_t events, int op) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = h;
    epoll_ctl(gFwd->ep, op, fd, &ev);
}

// ---- TCP relay ---------------------------------------------------------------------------------

void relayDetach(Relay* r) {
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
        gFwd->flows.finish(r->flow, now());
        r->flow = nullptr;
    }
    gFwd->bury(r);
}

// Ends the relay with a reset towards the client. Returns true when the pcb was aborted, which an
// lwIP callback of that pcb must answer with ERR_ABRT.
bool relayAbort(Relay* r) {
    tcp_pcb* pcb = r->pcb;
    relayDetach(r);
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
    relayDetach(r);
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
        char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            relayAbort(this);
            return;
        }
        reply.append(buf, size_t(n));
        if (state == State::Greeting) {
            SocksAnswer choice = socksMethodChoice(reply);
            if (choice == SocksAnswer::Incomplete)
                return;
            if (choice == SocksAnswer::Refused) {
                relayAbort(this);
                return;
            }
            reply.clear();
            auto req = socksConnectRequest(flow ? flow->key.dstIp : 0, flow ? flow->key.dstPort : 0);
            if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size())) {
                relayAbort(this);
                return;
            }
            state = State::Requesting;
            return;
        }
        size_t length = 0;
        SocksAnswer answer = socksReplyStatus(reply, length);
        if (answer == SocksAnswer::Incomplete)
            return;
        if (answer == SocksAnswer::Refused) {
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
    r->pcb = nullptr; // lwIP has freed it already
    relayDetach(r);
}

err_t onTcpAccept(void*, tcp_pcb* pcb, err_t err) {
    if (err != ERR_OK || !pcb)
        return ERR_VAL;
    TcpFlow* flow = gFwd->flows.byAlias(htons(pcb->remote_port));
    if (!flow || flow->relay) {
        tcp_abort(pcb);
        return ERR_ABRT;
    }
    int fd = socksSocket(gFwd->socksPort);
    if (fd < 0) {
        tcp_abort(pcb);
        return ERR_ABRT;
    }
    auto* r = new Relay;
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

// ---- packets from and to the TUN device --------------------------------------------------------

void Forwarder::tcpFromTun(uint8_t* pkt, size_t len, size_t ihl, bool partialChecksum) {
    if (len < ihl + 20)
        return;
    const TcpEndpoints seen = tcpEndpoints(pkt, ihl);
    FlowKey key{seen.srcIp, seen.dstIp, seen.srcPort, seen.dstPort};
    TcpFlow* flow = flows.forSegment(key, isTcpOpening(tcpFlags(pkt, ihl)), now());
    if (!flow)
        return;
    // Rewrite to (client address, alias) -> (stack address, listening port).
    rewriteTcpEndpoints(pkt, ihl, TcpEndpoints{seen.srcIp, localAddr.addr, flow->alias, htons(kListenPort)});
    if (partialChecksum) // the kernel left it to the device: there is only the pseudo-header sum
        transportChecksum(pkt, ihl, len, IPPROTO_TCP);
    pbuf* p = pbuf_alloc(PBUF_RAW, u16_t(len), PBUF_RAM);
    if (!p)
        return;
    std::memcpy(p->payload, pkt, len);
    if (ip4_input(p, &nif) != ERR_OK)
        pbuf_free(p);
}

err_t Forwarder::toTun(pbuf* p) {
    size_t len = p->tot_len;
    if (len < 40 || len > sizeof outPacket)
        return ERR_OK;
    pbuf_copy_partial(p, outPacket, u16_t(len), 0);
    uint8_t* pkt = outPacket;
    size_t ihl = size_t(pkt[0] & 0x0f) * 4;
    if ((pkt[0] >> 4) != 4 || pkt[9] != IPPROTO_TCP || len < ihl + 20)
        return ERR_OK;
    const TcpEndpoints sent = tcpEndpoints(pkt, ihl);
    TcpFlow* flow = flows.byAlias(sent.dstPort);
    if (!flow)
        return ERR_OK;
    flow->lastSeen = now();
    rewriteTcpEndpoints(pkt, ihl,
                        TcpEndpoints{flow->key.dstIp, sent.dstIp, flow->key.dstPort, flow->key.srcPort});
    joiner.add(pkt, len, ihl, vnet && pthread_equal(pthread_self(), loopThread));
    return ERR_OK;
}

err_t netifOutput(netif*, pbuf* p, const ip4_addr_t*) {
    return gFwd->toTun(p);
}

err_t netifInit(netif* n) {
    n->name[0] = 'q';
    n->name[1] = 't';
    n->mtu = kMtu;
    n->output = netifOutput;
    n->flags = NETIF_FLAG_LINK_UP;
    return ERR_OK;
}

void Forwarder::readTun() {
    for (int i = 0; i < 256; ++i) {
        ssize_t n = read(tun, packet, sizeof packet);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                logLine("cannot read the TUN device: %s", std::strerror(errno));
                gStop = 1;
            }
            return;
        }
        uint8_t* pkt = packet;
        size_t len = size_t(n);
        bool partialChecksum = false;
        if (vnet) {
            // With segmentation offload the kernel hands over whole TCP super-segments (up to
            // 64 KiB) with the checksum left undone; lwIP takes them as they are.
            if (len < sizeof(VirtioNetHeader))
                continue;
            VirtioNetHeader hdr;
            std::memcpy(&hdr, packet, sizeof hdr);
            partialChecksum = hdr.flags & kVirtioNeedsChecksum;
            pkt += sizeof hdr;
            len -= sizeof hdr;
        }
        std::optional<Ipv4Header> ip = parseIpv4(pkt, len); // only whole IPv4 packets are carried
        if (!ip)
            continue;
        if (ip->proto == IPPROTO_TCP)
            tcpFromTun(pkt, ip->total, ip->ihl, partialChecksum);
        else if (ip->proto == IPPROTO_UDP)
            udpFromTun(pkt, ip->total, ip->ihl);
    }
}

// ---- UDP ---------------------------------------------------------------------------------------

uint64_t udpKey(uint32_t ip, uint16_t port) {
    return (uint64_t(ip) << 16) | port;
}

void Forwarder::closeUdp(UdpSession* s) {
    if (s->ctl >= 0) {
        epoll_ctl(ep, EPOLL_CTL_DEL, s->ctl, nullptr);
        close(s->ctl);
        s->ctl = -1;
    }
    if (s->udp >= 0) {
        epoll_ctl(ep, EPOLL_CTL_DEL, s->udp, nullptr);
        close(s->udp);
        s->udp = -1;
    }
    auto it = udpSessions.find(udpKey(s->key.srcIp, s->key.srcPort));
    if (it != udpSessions.end() && it->second == s)
        udpSessions.erase(it);
    bury(s);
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
        watch(ctl, s, EPOLLOUT, EPOLL_CTL_ADD);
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
        watch(ctl, this, EPOLLIN, EPOLL_CTL_MOD);
        return;
    }
    char buf[512];
    ssize_t n = recv(ctl, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0 || state == State::Open) { // the association ends with its control connection
        gFwd->closeUdp(this);
        return;
    }
    reply.append(buf, size_t(n));
    if (state == State::Greeting) {
        SocksAnswer choice = socksMethodChoice(reply);
        if (choice == SocksAnswer::Incomplete)
            return;
        if (choice == SocksAnswer::Refused) {
            gFwd->closeUdp(this);
            return;
        }
        reply.clear();
        if (send(ctl, kSocksAssociate.data(), kSocksAssociate.size(), MSG_NOSIGNAL) !=
            ssize_t(kSocksAssociate.size())) {
            gFwd->closeUdp(this);
            return;
        }
        state = State::Associating;
        return;
    }
    size_t length = 0;
    if (socksReplyStatus(reply, length) == SocksAnswer::Incomplete)
        return;
    std::optional<SocksEndpoint> bound = socksAssociateRelay(reply);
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
    watch(udp, &datagrams, EPOLLIN, EPOLL_CTL_ADD);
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

void Forwarder::sweep() {
    time_t t = now();
    flows.sweep(t);
    std::vector<UdpSession*> idle;
    for (auto& [k, s] : udpSessions)
        if (t - s->lastSeen > (s->dns ? kDnsIdle : kUdpIdle))
            idle.push_back(s);
    for (UdpSession* s : idle)
        closeUdp(s);
}

void Forwarder::onEvent(uint32_t) {
    readTun();
}

int attachTun(const char* name, short flags) {
    int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq ifr{};
    ifr.ifr_flags = flags;
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) < 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Attaches to the interface, with checksum and TCP segmentation offload where the kernel has it.
int openTun(const char* name, bool& vnet) {
    int fd = attachTun(name, IFF_TUN | IFF_NO_PI | IFF_VNET_HDR);
    if (fd >= 0) {
        int hdrSize = sizeof(VirtioNetHeader);
        unsigned offload = TUN_F_CSUM | TUN_F_TSO4;
        if (ioctl(fd, TUNSETVNETHDRSZ, &hdrSize) == 0 && ioctl(fd, TUNSETOFFLOAD, offload) == 0) {
            vnet = true;
            return fd;
        }
        close(fd);
    }
    vnet = false;
    return attachTun(name, IFF_TUN | IFF_NO_PI);
}

void usage() {
    std::fprintf(stderr, "usage: quolva-tun-forward --tun NAME --socks-port PORT --address IPV4\n");
}

} // namespace quolva::tun

using namespace quolva::tun;

int main(int argc, char** argv) {
    const char* tunName = nullptr;
    const char* address = nullptr;
    long port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--tun")
            tunName = argv[i + 1];
        else if (opt == "--socks-port")
            port = std::strtol(argv[i + 1], nullptr, 10);
        else if (opt == "--address")
            address = argv[i + 1];
        else {
            usage();
            return 2;
        }
    }
    ip4_addr_t local{};
    if (!tunName || std::strlen(tunName) >= IFNAMSIZ || port < 1 || port > 65535 || !address ||
        !ip4addr_aton(address, &local)) {
        usage();
        return 2;
    }
    // The helper script owns the interface; without it there is nothing to forward for.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 1;
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = [](int) { gStop = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    static Forwarder fwd;
    gFwd = &fwd;
    fwd.socksPort = uint16_t(port);
    fwd.localAddr = local;
    fwd.tun = openTun(tunName, fwd.vnet);
    if (fwd.tun < 0) {
        logLine("cannot open the TUN interface: %s", std::strerror(errno));
        return 1;
    }
    fwd.ep = epoll_create1(EPOLL_CLOEXEC);

    std::promise<void> started;
    tcpip_init([](void* arg) { static_cast<std::promise<void>*>(arg)->set_value(); }, &started);
    started.get_future().wait();

    LOCK_TCPIP_CORE();
    ip4_addr_t mask, gw;
    IP4_ADDR(&mask, 255, 255, 255, 255);
    ip4_addr_set_zero(&gw);
    netif_add(&fwd.nif, &fwd.localAddr, &mask, &gw, nullptr, netifInit, ip4_input);
    netif_set_default(&fwd.nif);
    netif_set_up(&fwd.nif);
    netif_set_link_up(&fwd.nif);
    tcp_pcb* l = tcp_new_ip_type(IPADDR_TYPE_V4);
    ip_addr_t bindAddr;
    ip_addr_copy_from_ip4(bindAddr, fwd.localAddr);
    if (!l || tcp_bind(l, &bindAddr, kListenPort) != ERR_OK || !(fwd.listener = tcp_listen(l))) {
        UNLOCK_TCPIP_CORE();
        logLine("cannot set up the TCP stack%s");
        return 1;
    }
    tcp_accept(fwd.listener, onTcpAccept);
    UNLOCK_TCPIP_CORE();

    fwd.loopThread = pthread_self();
    watch(fwd.tun, &fwd, EPOLLIN, EPOLL_CTL_ADD);
    std::printf("forwarding\n");
    std::fflush(stdout);

    epoll_event events[128];
    time_t lastSweep = now();
    while (!gStop) {
        int n = epoll_wait(fwd.ep, events, 128, 1000);
        if (n < 0 && errno != EINTR) {
            logLine("event loop failed: %s", std::strerror(errno));
            break;
        }
        LOCK_TCPIP_CORE();
        for (int i = 0; i < n; ++i) {
            auto* h = static_cast<Handler*>(events[i].data.ptr);
            if (!h->dead)
                h->onEvent(events[i].events);
        }
        if (now() - lastSweep >= 5) {
            fwd.sweep();
            lastSweep = now();
        }
        fwd.joiner.flush();
        fwd.freeGraveyard();
        UNLOCK_TCPIP_CORE();
    }
    return 0;
}
