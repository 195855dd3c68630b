// quolva-tun-forward: carries the TCP and UDP traffic that reaches a TUN interface into a local
// SOCKS5 port: TCP through CONNECT, UDP (DNS included) through UDP ASSOCIATE. This file: the
// event loop, the packets of the TUN device and the start; Forwarder.h says how the parts meet.

#include "Checksum.h"
#include "Forwarder.h"
#include "Ipv4Packet.h"
#include "SocksMessages.h"
#include "TunDevice.h"
#include "VirtioNetHeader.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>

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

// ---- packets from and to the TUN device --------------------------------------------------------

void Forwarder::writeTun(const uint8_t* pkt, size_t len) {
    VirtioNetHeader plain{};
    iovec iov[2] = {{&plain, sizeof plain}, {const_cast<uint8_t*>(pkt), len}};
    ssize_t n = vnet ? writev(tun, iov, 2) : write(tun, pkt, len);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        logLine("cannot write to the TUN device: %s", std::strerror(errno));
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
            // 64 KiB) with the checksum left undone; they go back in as they are.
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
        if (ip->proto == IPPROTO_UDP) {
            udpFromTun(pkt, ip->total, ip->ihl);
            continue;
        }
        if (ip->proto != IPPROTO_TCP || ip->total < ip->ihl + 20)
            continue;
        if (!nat->translate(pkt, ip->ihl, partialChecksum, now()))
            continue;
        // The same packet, virtio-net header and all, goes back to the kernel.
        if (write(tun, packet, size_t(n)) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            logLine("cannot write to the TUN device: %s", std::strerror(errno));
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

// A socket the tunnel's connections reach: on the interface's own address, which the helper adds
// once the interface stands (hence free binding); with tunName, only for what arrives through
// that device (TcpNat's flows), else for what the output hook's translation sends to it, which
// arrives through the loopback device.
int listenOnTun(const char* tunName, uint32_t addr, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = port;
    sa.sin_addr.s_addr = addr;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0 ||
        setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &one, sizeof one) < 0 ||
        (tunName &&
         setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, tunName, socklen_t(std::strlen(tunName))) < 0) ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 || listen(fd, SOMAXCONN) < 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Raises the descriptor limit as far as it goes, and returns the relays that fit under it beside
// the UDP sessions (two descriptors each) and a margin.
size_t relaysWithinDescriptorLimit() {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
    const size_t reserved = 2 * kMaxUdpSessions + 64;
    const size_t room = lim.rlim_cur > reserved ? size_t(lim.rlim_cur) - reserved : 0;
    return std::min(kMaxRelays, room / kRelayDescriptors);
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
    in_addr local{};
    if (!tunName || std::strlen(tunName) >= IFNAMSIZ || port < 1 || port > 65535 || !address ||
        inet_pton(AF_INET, address, &local) != 1) {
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
    fwd.localAddr = local.s_addr;
    fwd.nat.emplace(fwd.flows, fwd.localAddr, htons(kListenPort));
    fwd.tun = openTun(tunName, fwd.vnet);
    if (fwd.tun < 0) {
        logLine("cannot open the TUN interface: %s", std::strerror(errno));
        return 1;
    }
    fwd.listener.fd = listenOnTun(tunName, fwd.localAddr, htons(kListenPort));
    fwd.redirectListener.fd = listenOnTun(nullptr, fwd.localAddr, htons(kRedirectPort));
    fwd.redirectListener.redirected = true;
    if (fwd.listener.fd < 0 || fwd.redirectListener.fd < 0) {
        logLine("cannot listen for the tunnel's connections: %s", std::strerror(errno));
        return 1;
    }
    fwd.maxRelays = relaysWithinDescriptorLimit();
    if (!fwd.loop.valid()) {
        logLine("cannot watch for events: %s", std::strerror(errno));
        return 1;
    }
    fwd.loop.watch(fwd.tun, &fwd, EPOLLIN, EPOLL_CTL_ADD);
    fwd.loop.watch(fwd.listener.fd, &fwd.listener, EPOLLIN, EPOLL_CTL_ADD);
    fwd.loop.watch(fwd.redirectListener.fd, &fwd.redirectListener, EPOLLIN, EPOLL_CTL_ADD);
    std::printf("forwarding\n");
    std::fflush(stdout);

    time_t lastSweep = now();
    while (!gStop) {
        if (!fwd.loop.runOnce(1000)) {
            logLine("event loop failed: %s", std::strerror(errno));
            break;
        }
        if (now() - lastSweep >= 5) {
            fwd.sweep();
            lastSweep = now();
        }
    }
    return 0;
}
