// The forwarder's state and the pieces that share it: the TCP relays (TcpRelay.cpp), the UDP
// sessions (UdpSessions.cpp) and the event loop with the packets of the TUN device
// (quolva-tun-forward.cpp).
//
// TCP is terminated by the kernel's own TCP, in one of two ways. Where the helper could add it, a
// destination translation in the output hook sends the local programs' connections into the
// tunnel straight to a listening socket (the redirect listener), so their bytes never cross the
// TUN device; the listener reads each one's destination back from the connection tracker. What
// still reaches the device (no translation, or traffic routed in from elsewhere) goes through the
// address translation here (TcpNat): every new flow is sent back into the TUN device under an
// alias source of its own, towards a listening socket on the interface's second address. Each
// accepted connection is relayed into a SOCKS5 CONNECT with splice. UDP needs no stack: datagrams are taken
// from the TUN device and written back to it directly. One thread does all of it: with a second one for the
// relays the forwarder carried more through a core that is not the limit, but took more CPU per byte, and
// carried no more through the real core.
#pragma once

#include "EventLoop.h"
#include "FlowTable.h"
#include "SplicePump.h"
#include "TcpNat.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One program: its types live in the library's namespace, where the flow table names Relay.
namespace quolva::tun {

constexpr uint16_t kListenPort = 7300;
// Where the helper's output-hook translation sends the tunnel's connections (on the same address).
constexpr uint16_t kRedirectPort = 7301;
// The sources the listener sees: 198.19.0.1 on, in the benchmarking range, never a real
// destination. 16 addresses of 64,512 ports each.
constexpr uint32_t kFirstAliasAddress = 0xC6130001;
constexpr unsigned kAliasAddresses = 16;
constexpr time_t kUdpIdle = 60;
constexpr time_t kDnsIdle = 10;
constexpr size_t kMaxUdpSessions = 1024;
constexpr size_t kMaxUdpQueued = 64;
// TCP flows carried at once. Beyond it a new one is reset at once: a local connect flood then
// cannot pile up more work in the core than it gets through in a moment, so connections after
// it go through at once. Fewer when the descriptor limit does not allow as many.
constexpr size_t kMaxRelays = 2048;
// Relays at once for connections that their client ended without a byte before they were taken
// up; more such connections are reset.
constexpr size_t kMaxQuietRelays = 64;
// Descriptors of one relay: its two sockets and a pipe for each direction.
constexpr size_t kRelayDescriptors = 6;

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

struct Forwarder;
inline Forwarder* gFwd = nullptr;

struct Relay final : Handler {
    enum class State { Connecting, Greeting, Requesting, Open };
    int client = -1; // the listener's end of the client's connection
    int socks = -1;
    TcpFlow* flow = nullptr; // none when the connection came through the redirect listener
    uint32_t dstIp = 0;      // the destination the client asked for, network order
    uint16_t dstPort = 0;
    State state = State::Connecting;
    std::string reply;        // SOCKS handshake answer being read
    SplicePump up, down;      // client to SOCKS, SOCKS to client
    bool closedFirst = false; // the FIN to the client went before the client's: TIME_WAIT here
    bool quiet = false;       // its client had ended its side, without a byte, when it was taken up
    void onEvent(uint32_t events) override;
};

// A listening socket that takes the tunnel's connections: those that TcpNat translated, or with
// redirected set, those that the output hook's translation sent to it.
struct TcpListener final : Handler {
    int fd = -1;
    bool redirected = false;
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
    uint16_t socksPort = 0;
    uint32_t localAddr = 0; // the listener's address, network order
    EventLoop loop;
    FlowTable flows{kFirstAliasAddress, kAliasAddresses};
    std::optional<TcpNat> nat; // once the listener's address is known
    TcpListener listener;
    TcpListener redirectListener;
    std::unordered_map<uint64_t, UdpSession*> udpSessions;
    size_t relays = 0;
    size_t quietRelays = 0; // relays that are quiet
    size_t maxRelays = kMaxRelays;
    uint16_t ipId = 1;
    uint8_t packet[65536 + 16];
    uint8_t outPacket[65536];

    void onEvent(uint32_t events) override;
    void readTun();
    void udpFromTun(const uint8_t* pkt, size_t len, size_t ihl);
    bool vnet = false; // packets carry a virtio-net header (offloads on)
    // Writes a packet of this program's own (complete checksums) to the TUN device.
    void writeTun(const uint8_t* pkt, size_t len);
    void sendUdpToClient(const UdpSession& s, uint32_t fromIp, uint16_t fromPort, const uint8_t* data,
                         size_t len);
    void sweep();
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
// Takes a connection the listener accepted from peer: a relay for its flow, or a reset.
void openRelay(int fd, const sockaddr_in& peer);
// Takes a connection the redirect listener accepted: a relay to its original destination, or a
// reset when it has none (it was not translated).
void openRedirectedRelay(int fd);

} // namespace quolva::tun
