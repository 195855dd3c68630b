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

extern "C" {
#include <lwip/init.h>
#include <lwip/ip4.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/tcp.h>
#include <lwip/tcpip.h>
}

namespace {

// The virtio-net header that precedes each packet once offloads are on (linux/virtio_net.h,
// which C++ cannot include).
struct virtio_net_hdr {
    uint8_t flags;
    uint8_t gso_type;
    uint16_t hdr_len;
    uint16_t gso_size;
    uint16_t csum_start;
    uint16_t csum_offset;
};
constexpr uint8_t VIRTIO_NET_HDR_F_NEEDS_CSUM = 1;
constexpr uint8_t VIRTIO_NET_HDR_GSO_TCPV4 = 1;

constexpr uint16_t kListenPort = 7300;
constexpr uint16_t kFirstAlias = 1024;
constexpr int kMtu = 1500;
constexpr time_t kTcpFlowLinger = 150; // longer than lwIP's TIME_WAIT (2 * 60 s)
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

// Internet checksum helpers (RFC 1071 / RFC 1624).
uint32_t sumBytes(const uint8_t* data, size_t len, uint32_t sum = 0) {
    for (; len > 1; data += 2, len -= 2)
        sum += (uint32_t(data[0]) << 8) | data[1];
    if (len)
        sum += uint32_t(data[0]) << 8;
    return sum;
}

// Sum of native-order 16-bit words; stored back as it is, the folded sum has network order.
uint64_t sumNative(const uint8_t* data, size_t len, uint64_t acc = 0) {
    for (; len >= 8; data += 8, len -= 8) {
        uint64_t w;
        std::memcpy(&w, data, 8);
        acc += (w & 0xffffffffu) + (w >> 32);
    }
    for (; len >= 2; data += 2, len -= 2) {
        uint16_t w;
        std::memcpy(&w, data, 2);
        acc += w;
    }
    if (len)
        acc += data[0]; // the odd byte is the first (lower-address) byte of a last word
    return acc;
}

void storeChecksum(uint8_t* field, uint64_t acc) {
    while (acc >> 16)
        acc = (acc & 0xffff) + (acc >> 16);
    uint16_t sum = uint16_t(~acc);
    std::memcpy(field, &sum, 2);
}

// Writes the full TCP or UDP checksum of an IPv4 packet (header of ihl bytes, len bytes in all).
void transportChecksum(uint8_t* pkt, size_t ihl, size_t len, uint8_t proto) {
    uint8_t* seg = pkt + ihl;
    size_t segLen = len - ihl;
    uint8_t* field = seg + (proto == IPPROTO_TCP ? 16 : 6);
    field[0] = field[1] = 0;
    uint64_t acc = sumNative(pkt + 12, 8);
    acc += htons(uint16_t(proto)) + htons(uint16_t(segLen));
    storeChecksum(field, sumNative(seg, segLen, acc));
    if (proto == IPPROTO_UDP && field[0] == 0 && field[1] == 0)
        field[0] = field[1] = 0xff;
}

uint16_t foldSum(uint32_t sum) {
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// Adjusts a checksum field (stored in network order at `field`) for a 16-bit word that changed
// from `from` to `to` (both in network order as they sit in the packet).
void adjust16(uint8_t* field, uint16_t from, uint16_t to) {
    uint16_t old = uint16_t((field[0] << 8) | field[1]);
    uint16_t f = ntohs(from), t = ntohs(to);
    uint32_t sum = uint32_t(uint16_t(~old)) + uint16_t(~f) + t;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    uint16_t res = uint16_t(~sum);
    field[0] = uint8_t(res >> 8);
    field[1] = uint8_t(res);
}

void adjust32(uint8_t* field, uint32_t from, uint32_t to) {
    adjust16(field, uint16_t(from & 0xffff), uint16_t(to & 0xffff));
    adjust16(field, uint16_t(from >> 16), uint16_t(to >> 16));
}

uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void put32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
void put16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

struct FlowKey {
    uint32_t srcIp, dstIp; // network order
    uint16_t srcPort, dstPort;
    bool operator==(const FlowKey& o) const {
        return srcIp == o.srcIp && dstIp == o.dstIp && srcPort == o.srcPort && dstPort == o.dstPort;
    }
};
struct FlowKeyHash {
    size_t operator()(const FlowKey& k) const {
        uint64_t a = (uint64_t(k.srcIp) << 32) | k.dstIp;
        uint64_t b = (uint64_t(k.srcPort) << 16) | k.dstPort;
        return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ULL ^ b);
    }
};

struct Handler {
    bool dead = false;
    virtual ~Handler() = default;
    virtual void onEvent(uint32_t events) = 0;
};

struct Relay;

struct TcpFlow {
    FlowKey key;    // as the client sent it
    uint16_t alias; // network order; the source port lwIP sees
    Relay* relay = nullptr;
    time_t lastSeen = 0;
    bool finished = false; // its relay has ended; lwIP may still hold the pcb (TIME_WAIT)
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
    std::unordered_map<FlowKey, TcpFlow*, FlowKeyHash> flows;
    std::vector<TcpFlow*> byAlias = std::vector<TcpFlow*>(65536, nullptr);
    std::vector<TcpFlow*> retired; // finished flows whose key a new connection took over
    uint16_t nextAlias = kFirstAlias;
    std::unordered_map<uint64_t, UdpSession*> udpSessions;
    std::vector<Handler*> graveyard;
    uint16_t ipId = 1;
    uint8_t packet[65536];
    uint8_t outPacket[65536];
    // Consecutive data segments of one flow, written by the event loop, are joined into one
    // segmentation-offload packet: one write for up to 64 KiB instead of one per segment.
    uint8_t joined[65536];
    size_t joinedLen = 0, joinedHdr = 0, joinedMss = 0, joinedSegments = 0;
    uint32_t joinedNextSeq = 0;
    bool joinedFull = false;
    pthread_t loopThread{};
    void emitTcp(const uint8_t* pkt, size_t len, size_t ihl);
    void flushJoined();

    void onEvent(uint32_t events) override;
    void readTun();
    void tcpFromTun(uint8_t* pkt, size_t len, size_t ihl, bool partialChecksum);
    void udpFromTun(const uint8_t* pkt, size_t len, size_t ihl);
    err_t toTun(pbuf* p);
    bool vnet = false; // packets carry a virtio-net header (offloads on)
    void writeTun(const uint8_t* pkt, size_t len) {
        if (joinedLen && pkt != joined)
            flushJoined(); // keeps the order of the packets
        static virtio_net_hdr plain{};
        iovec iov[2] = {{&plain, sizeof plain}, {const_cast<uint8_t*>(pkt), len}};
        ssize_t n = vnet ? writev(tun, iov, 2) : write(tun, pkt, len);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            logLine("cannot write to the TUN device: %s", std::strerror(errno));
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
    void dropFlow(TcpFlow* f) {
        flows.erase(f->key);
        byAlias[ntohs(f->alias)] = nullptr;
        delete f;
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

// Length of a complete SOCKS5 reply at the start of buf, 0 when more bytes are needed, -1 when bad.
long socksReplyLength(const std::string& buf) {
    if (buf.size() < 5)
        return 0;
    if (uint8_t(buf[0]) != 5)
        return -1;
    size_t need;
    switch (uint8_t(buf[3])) {
    case 1:
        need = 10;
        break;
    case 3:
        need = 7 + uint8_t(buf[4]);
        break;
    case 4:
        need = 22;
        break;
    default:
        return -1;
    }
    return buf.size() >= need ? long(need) : 0;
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
        r->flow->relay = nullptr;
        r->flow->finished = true;
        r->flow->lastSeen = now();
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
        static const char greeting[] = {5, 1, 0};
        if (send(fd, greeting, sizeof greeting, MSG_NOSIGNAL) != sizeof greeting) {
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
            if (reply.size() < 2)
                return;
            if (uint8_t(reply[0]) != 5 || uint8_t(reply[1]) != 0) {
                relayAbort(this);
                return;
            }
            if (reply.size() > 2) { // nothing may follow the method choice
                relayAbort(this);
                return;
            }
            reply.clear();
            uint8_t req[10] = {5, 1, 0, 1};
            put32(req + 4, flow ? flow->key.dstIp : 0);
            put16(req + 8, flow ? flow->key.dstPort : 0);
            if (send(fd, req, sizeof req, MSG_NOSIGNAL) != sizeof req) {
                relayAbort(this);
                return;
            }
            state = State::Requesting;
            return;
        }
        long need = socksReplyLength(reply);
        if (need == 0)
            return;
        if (need < 0 || uint8_t(reply[1]) != 0) {
            relayAbort(this);
            return;
        }
        toClient.assign(reply, size_t(need), std::string::npos);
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
    TcpFlow* flow = gFwd->byAlias[pcb->remote_port];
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
    uint8_t* tcph = pkt + ihl;
    FlowKey key{get32(pkt + 12), get32(pkt + 16), get16(tcph), get16(tcph + 2)};
    uint8_t flags = tcph[13];
    TcpFlow* flow;
    auto it = flows.find(key);
    bool opening = (flags & 0x02) && !(flags & 0x10);
    if (it != flows.end() && it->second->finished && opening) {
        // The client reuses the addresses and port of a connection that has ended; lwIP may
        // still keep that one in TIME_WAIT under its alias, so the new one gets an alias of its own.
        retired.push_back(it->second);
        flows.erase(it);
        it = flows.end();
    }
    if (it != flows.end()) {
        flow = it->second;
    } else {
        if (!opening) // only a SYN opens a flow
            return;
        uint16_t alias = 0;
        for (int tries = 0; tries < 65536 - kFirstAlias; ++tries) {
            uint16_t cand = nextAlias;
            nextAlias = nextAlias == 65535 ? kFirstAlias : uint16_t(nextAlias + 1);
            if (!byAlias[cand]) {
                alias = cand;
                break;
            }
        }
        if (!alias)
            return;
        flow = new TcpFlow{key, htons(alias)};
        flows.emplace(key, flow);
        byAlias[alias] = flow;
    }
    flow->lastSeen = now();
    // Rewrite to (client address, alias) -> (stack address, listening port).
    uint32_t newDst = localAddr.addr;
    uint16_t newDport = htons(kListenPort);
    adjust32(pkt + 10, key.dstIp, newDst);
    adjust32(tcph + 16, key.dstIp, newDst);
    adjust16(tcph + 16, key.dstPort, newDport);
    adjust16(tcph + 16, key.srcPort, flow->alias);
    put32(pkt + 16, newDst);
    put16(tcph + 2, newDport);
    put16(tcph, flow->alias);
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
    uint8_t* tcph = pkt + ihl;
    TcpFlow* flow = byAlias[ntohs(get16(tcph + 2))];
    if (!flow)
        return ERR_OK;
    flow->lastSeen = now();
    uint32_t oldSrc = get32(pkt + 12);
    uint16_t oldSport = get16(tcph), oldDport = get16(tcph + 2);
    adjust32(pkt + 10, oldSrc, flow->key.dstIp);
    adjust32(tcph + 16, oldSrc, flow->key.dstIp);
    adjust16(tcph + 16, oldSport, flow->key.dstPort);
    adjust16(tcph + 16, oldDport, flow->key.srcPort);
    put32(pkt + 12, flow->key.dstIp);
    put16(tcph, flow->key.dstPort);
    put16(tcph + 2, flow->key.srcPort);
    emitTcp(pkt, len, ihl);
    return ERR_OK;
}

void Forwarder::emitTcp(const uint8_t* pkt, size_t len, size_t ihl) {
    const uint8_t* tcph = pkt + ihl;
    size_t hdr = ihl + size_t(tcph[12] >> 4) * 4;
    if (hdr > len)
        return;
    size_t payload = len - hdr;
    uint8_t flags = tcph[13];
    uint32_t seq = ntohl(get32(tcph + 4));
    // Only plain data segments (ACK, maybe PSH) from the event loop: the tcpip thread's own
    // output (timers) has nobody to flush it later.
    bool joinable = vnet && payload > 0 && (flags & ~0x18) == 0 && (flags & 0x10) &&
                    pthread_equal(pthread_self(), loopThread);
    if (joinedLen) {
        const uint8_t* jt = joined + ihl;
        bool fits = joinable && hdr == joinedHdr && joinedFull && payload <= joinedMss &&
                    joinedLen + payload <= 0xffff && seq == joinedNextSeq &&
                    std::memcmp(joined + 12, pkt + 12, 8) == 0 && std::memcmp(jt, tcph, 4) == 0 &&
                    std::memcmp(jt + 20, tcph + 20, hdr - ihl - 20) == 0;
        if (fits) {
            std::memcpy(joined + joinedLen, pkt + hdr, payload);
            joinedLen += payload;
            std::memcpy(joined + ihl + 8, tcph + 8, 8); // the latest ACK, flags and window
            joinedNextSeq = seq + uint32_t(payload);
            joinedFull = payload == joinedMss;
            ++joinedSegments;
            return;
        }
        flushJoined();
    }
    if (joinable) {
        std::memcpy(joined, pkt, len);
        joinedLen = len;
        joinedHdr = hdr;
        joinedMss = payload;
        joinedSegments = 1;
        joinedNextSeq = seq + uint32_t(payload);
        joinedFull = true;
        return;
    }
    writeTun(pkt, len);
}

void Forwarder::flushJoined() {
    if (!joinedLen)
        return;
    size_t len = joinedLen;
    joinedLen = 0;
    if (joinedSegments == 1) {
        writeTun(joined, len); // still a plain, fully checksummed segment
        return;
    }
    uint8_t* pkt = joined;
    size_t ihl = size_t(pkt[0] & 0x0f) * 4;
    pkt[2] = uint8_t(len >> 8);
    pkt[3] = uint8_t(len);
    pkt[10] = pkt[11] = 0;
    storeChecksum(pkt + 10, sumNative(pkt, ihl));
    // The kernel completes the checksum: the field holds the pseudo-header sum.
    uint64_t acc = sumNative(pkt + 12, 8) + htons(uint16_t(IPPROTO_TCP)) + htons(uint16_t(len - ihl));
    while (acc >> 16)
        acc = (acc & 0xffff) + (acc >> 16);
    uint16_t partial = uint16_t(acc);
    std::memcpy(pkt + ihl + 16, &partial, 2);
    virtio_net_hdr vh{};
    vh.flags = VIRTIO_NET_HDR_F_NEEDS_CSUM;
    vh.gso_type = VIRTIO_NET_HDR_GSO_TCPV4;
    vh.hdr_len = uint16_t(joinedHdr);
    vh.gso_size = uint16_t(joinedMss);
    vh.csum_start = uint16_t(ihl);
    vh.csum_offset = 16;
    iovec iov[2] = {{&vh, sizeof vh}, {pkt, len}};
    if (writev(tun, iov, 2) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        logLine("cannot write to the TUN device: %s", std::strerror(errno));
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
            if (len < sizeof(virtio_net_hdr))
                continue;
            virtio_net_hdr hdr;
            std::memcpy(&hdr, packet, sizeof hdr);
            partialChecksum = hdr.flags & VIRTIO_NET_HDR_F_NEEDS_CSUM;
            pkt += sizeof hdr;
            len -= sizeof hdr;
        }
        if (len < 20 || (pkt[0] >> 4) != 4)
            continue; // only IPv4 is carried
        size_t ihl = size_t(pkt[0] & 0x0f) * 4;
        size_t total = (size_t(pkt[2]) << 8) | pkt[3];
        if (total == 0 || total > len)
            total = len;
        if (ihl < 20 || total < ihl || total > 0xffff)
            continue;
        uint16_t frag = uint16_t((pkt[6] << 8) | pkt[7]);
        if (frag & 0x3fff)
            continue; // fragments are not carried
        if (pkt[9] == IPPROTO_TCP)
            tcpFromTun(pkt, total, ihl, partialChecksum);
        else if (pkt[9] == IPPROTO_UDP)
            udpFromTun(pkt, total, ihl);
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
    if (len < ihl + 8)
        return;
    const uint8_t* udph = pkt + ihl;
    size_t ulen = (size_t(udph[4]) << 8) | udph[5];
    if (ulen < 8 || ihl + ulen > len)
        return;
    uint32_t src = get32(pkt + 12), dst = get32(pkt + 16);
    uint16_t sport = get16(udph), dport = get16(udph + 2);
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
    dgram.reserve(10 + ulen - 8);
    dgram.append("\0\0\0\1", 4);
    dgram.append(reinterpret_cast<const char*>(&dst), 4);
    dgram.append(reinterpret_cast<const char*>(&dport), 2);
    dgram.append(reinterpret_cast<const char*>(udph + 8), ulen - 8);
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
        static const char greeting[] = {5, 1, 0};
        if (err || (events & (EPOLLERR | EPOLLHUP)) ||
            send(ctl, greeting, sizeof greeting, MSG_NOSIGNAL) != sizeof greeting) {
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
        if (reply.size() < 2)
            return;
        if (reply.size() != 2 || uint8_t(reply[0]) != 5 || uint8_t(reply[1]) != 0) {
            gFwd->closeUdp(this);
            return;
        }
        reply.clear();
        static const char req[10] = {5, 3, 0, 1, 0, 0, 0, 0, 0, 0};
        if (send(ctl, req, sizeof req, MSG_NOSIGNAL) != sizeof req) {
            gFwd->closeUdp(this);
            return;
        }
        state = State::Associating;
        return;
    }
    long need = socksReplyLength(reply);
    if (need == 0)
        return;
    if (need != 10 || uint8_t(reply[1]) != 0) {
        gFwd->closeUdp(this);
        return;
    }
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    std::memcpy(&relay.sin_addr.s_addr, reply.data() + 4, 4);
    std::memcpy(&relay.sin_port, reply.data() + 8, 2);
    if (relay.sin_addr.s_addr == 0)
        relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
        // RSV RSV FRAG ATYP ADDR PORT DATA; only whole IPv4 datagrams come back to the client.
        if (n < 10 || buf[2] != 0 || buf[3] != 1)
            continue;
        s->lastSeen = now();
        gFwd->sendUdpToClient(*s, get32(buf + 4), get16(buf + 8), buf + 10, size_t(n) - 10);
    }
}

void Forwarder::sendUdpToClient(const UdpSession& s, uint32_t fromIp, uint16_t fromPort, const uint8_t* data,
                                size_t len) {
    if (len > sizeof outPacket - 28)
        return;
    uint8_t* pkt = outPacket;
    size_t total = 28 + len;
    std::memset(pkt, 0, 28);
    pkt[0] = 0x45;
    pkt[2] = uint8_t(total >> 8);
    pkt[3] = uint8_t(total);
    pkt[4] = uint8_t(ipId >> 8);
    pkt[5] = uint8_t(ipId);
    ++ipId;
    pkt[8] = 64;
    pkt[9] = IPPROTO_UDP;
    put32(pkt + 12, fromIp);
    put32(pkt + 16, s.key.srcIp);
    uint16_t ipsum = foldSum(sumBytes(pkt, 20));
    pkt[10] = uint8_t(ipsum >> 8);
    pkt[11] = uint8_t(ipsum);
    uint8_t* udph = pkt + 20;
    put16(udph, fromPort);
    put16(udph + 2, s.key.srcPort);
    udph[4] = uint8_t((len + 8) >> 8);
    udph[5] = uint8_t(len + 8);
    std::memcpy(udph + 8, data, len);
    uint32_t sum = sumBytes(pkt + 12, 8); // pseudo-header: addresses, protocol, length
    sum += IPPROTO_UDP + uint32_t(len + 8);
    uint16_t usum = foldSum(sumBytes(udph, len + 8, sum));
    if (usum == 0)
        usum = 0xffff;
    udph[6] = uint8_t(usum >> 8);
    udph[7] = uint8_t(usum);
    writeTun(pkt, total);
}

void Forwarder::sweep() {
    time_t t = now();
    std::vector<TcpFlow*> stale;
    for (auto& [k, f] : flows)
        if (!f->relay && t - f->lastSeen > kTcpFlowLinger)
            stale.push_back(f);
    for (TcpFlow* f : stale)
        dropFlow(f);
    std::vector<TcpFlow*> keep;
    for (TcpFlow* f : retired) {
        if (t - f->lastSeen > kTcpFlowLinger) {
            byAlias[ntohs(f->alias)] = nullptr;
            delete f;
        } else {
            keep.push_back(f);
        }
    }
    retired.swap(keep);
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
        int hdrSize = sizeof(virtio_net_hdr);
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

} // namespace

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
        fwd.flushJoined();
        fwd.freeGraveyard();
        UNLOCK_TCPIP_CORE();
    }
    return 0;
}
