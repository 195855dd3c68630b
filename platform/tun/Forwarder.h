// The forwarder's state and the pieces that share it: the TCP relays (TcpRelay.cpp), the UDP
// sessions (UdpSessions.cpp) and the event loop with the packets of the TUN device
// (quolva-tun-forward.cpp).
//
// TCP is terminated by lwIP. Debian's lwIP delivers only packets addressed to its own interface,
// so the flow table in front of it rewrites every new flow to the stack's own address and an
// alias source of its own, and maps the replies back to the original addresses. UDP needs no
// stack: datagrams are taken from the TUN device and written back to it directly.
//
// Threads: lwIP's tcpip thread runs the stack's timers; the event loop does the rest. Both touch
// the stack and this program's state only while holding lwIP's core lock.
#pragma once

#include "FlowTable.h"
#include "SegmentJoiner.h"
#include "VirtioNetHeader.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lwip/ip4.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/tcp.h>
}

// One program: its types live in the library's namespace, where the flow table names Relay.
namespace quolva::tun {

constexpr uint16_t kListenPort = 7300;
// The sources lwIP sees: 198.19.0.1 on, in the benchmarking range, never a real destination.
// 16 addresses of 64,512 ports each.
constexpr uint32_t kFirstAliasAddress = 0xC6130001;
constexpr unsigned kAliasAddresses = 16;
// Connections lwIP keeps in TIME_WAIT. Its build allocates without a bound, and it looks
// every segment up in a plain list, so without a cap a stream of short connections slows every
// new one; beyond the cap the oldest go, as lwIP does itself when its connection pool is full.
constexpr size_t kMaxTimeWait = 2048;
constexpr int kMtu = 1500;
constexpr time_t kUdpIdle = 60;
constexpr time_t kDnsIdle = 10;
constexpr size_t kMaxUdpSessions = 1024;
constexpr size_t kMaxUdpQueued = 64;
constexpr size_t kRelayChunk = 65536;
// TCP flows carried at once. Beyond it a new one is reset at once: a local connect flood then
// cannot pile up more work in the core than it gets through in a moment, so connections after
// it go through at once.
constexpr size_t kMaxRelays = 2048;

inline volatile sig_atomic_t gStop = 0;

inline void logLine(const char* fmt, const char* arg = "") {
    std::fprintf(stderr, "quolva-tun: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n");
}

inline time_t now() {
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
inline Forwarder* gFwd = nullptr;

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
    bool stackClosedFirst = false; // lwIP sent its FIN before the client's came: TIME_WAIT follows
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
    FlowTable flows{kFirstAliasAddress, kAliasAddresses};
    std::unordered_map<uint64_t, UdpSession*> udpSessions;
    std::vector<Handler*> graveyard;
    size_t relays = 0;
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
    void trimTimeWait();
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

// A non-blocking TCP connection to the local SOCKS port, or -1.
int socksSocket(uint16_t port);

// One step of a SOCKS5 handshake once fd is readable: the server's bytes are added to reply,
// and after its method choice the request is sent. Wait: more bytes are needed; Failed: the
// connection ended, the server refused, or the request could not be sent; Chosen: the request
// is sent; Replied: reply starts with the complete reply to the request.
enum class SocksStep { Wait, Failed, Chosen, Replied };
SocksStep socksHandshakeStep(int fd, std::string& reply, bool choosing, const char* request,
                             size_t requestLen);
void watch(int fd, Handler* h, uint32_t events, int op);
// lwIP's accept callback of the listening connection: a relay for the new flow.
err_t onTcpAccept(void*, tcp_pcb* pcb, err_t err);

} // namespace quolva::tun
