// quolva-tun-forward: carries the TCP and UDP traffic that reaches a TUN interface into a local
// SOCKS5 port: TCP through CONNECT, UDP (DNS included) through UDP ASSOCIATE. This file: the
// event loop, the packets of the TUN device and the start; Forwarder.h says how the parts meet.

#include "Checksum.h"
#include "Forwarder.h"
#include "Ipv4Packet.h"
#include "SocksMessages.h"
#include "TunDevice.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <future>
#include <optional>

extern "C" {
#include <lwip/init.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/tcpip.h>
}

namespace quolva::tun {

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

SocksStep socksHandshakeStep(int fd, std::string& reply, bool choosing, const char* request,
                             size_t requestLen) {
    char buf[512];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return SocksStep::Wait;
    if (n <= 0)
        return SocksStep::Failed;
    reply.append(buf, size_t(n));
    if (!choosing)
        return socksReplyLength(reply) == 0 ? SocksStep::Wait : SocksStep::Replied;
    SocksAnswer choice = socksMethodChoice(reply);
    if (choice == SocksAnswer::Incomplete)
        return SocksStep::Wait;
    if (choice == SocksAnswer::Refused)
        return SocksStep::Failed;
    reply.clear();
    if (send(fd, request, requestLen, MSG_NOSIGNAL) != ssize_t(requestLen))
        return SocksStep::Failed;
    return SocksStep::Chosen;
}

void watch(int fd, Handler* h, uint32_t events, int op) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = h;
    epoll_ctl(gFwd->ep, op, fd, &ev);
}

// ---- packets from and to the TUN device --------------------------------------------------------

void Forwarder::tcpFromTun(uint8_t* pkt, size_t len, size_t ihl, bool partialChecksum) {
    if (len < ihl + 20)
        return;
    const TcpEndpoints seen = tcpEndpoints(pkt, ihl);
    FlowKey key{seen.srcIp, seen.dstIp, seen.srcPort, seen.dstPort};
    const uint8_t flags = tcpFlags(pkt, ihl);
    TcpFlow* flow = flows.forSegment(key, isTcpOpening(flags), now());
    if (!flow)
        return;
    const Alias alias = flow->alias; // the flow may be gone once lwIP has taken the segment
    rewriteTcpEndpoints(pkt, ihl, TcpEndpoints{alias.ip, localAddr.addr, alias.port, htons(kListenPort)});
    if (partialChecksum) // the kernel left it to the device: there is only the pseudo-header sum
        transportChecksum(pkt, ihl, len, IPPROTO_TCP);
    pbuf* p = pbuf_alloc(PBUF_RAW, u16_t(len), PBUF_RAM);
    if (!p)
        return;
    std::memcpy(p->payload, pkt, len);
    if (ip4_input(p, &nif) != ERR_OK)
        pbuf_free(p);
    // A reset before the flow was accepted (the client gave up connecting): lwIP has dropped
    // the connection, so the alias is free.
    if (flags & kTcpRst)
        flows.releaseIfUnopened(alias.ip, alias.port);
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
    TcpFlow* flow = flows.byAlias(sent.dstIp, sent.dstPort);
    if (!flow)
        return ERR_OK;
    flow->lastSeen = now();
    rewriteTcpEndpoints(pkt, ihl,
                        TcpEndpoints{flow->key.dstIp, flow->key.srcIp, flow->key.dstPort, flow->key.srcPort});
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

void Forwarder::trimTimeWait() {
    std::vector<tcp_pcb*> oldest;
    size_t n = 0;
    for (tcp_pcb* pcb = tcp_tw_pcbs; pcb; pcb = pcb->next) // newest first
        if (++n > kMaxTimeWait)
            oldest.push_back(pcb);
    for (tcp_pcb* pcb : oldest) {
        const uint32_t ip = ip_2_ip4(&pcb->remote_ip)->addr;
        const uint16_t port = htons(pcb->remote_port);
        tcp_abort(pcb); // in TIME_WAIT: freed, nothing sent
        if (TcpFlow* flow = flows.byAlias(ip, port); flow && flow->finished)
            flows.release(flow);
    }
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
    time_t lastSweep = now(), lastTrim = now();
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
        if (now() != lastTrim) {
            fwd.trimTimeWait();
            lastTrim = now();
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
