// The SOCKS5 messages the forwarder sends and the answers it reads (RFC 1928), no
// authentication, IPv4 only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quolva::tun {

// Version 5, one method: no authentication.
inline constexpr std::array<char, 3> kSocksGreeting{5, 1, 0};
// UDP ASSOCIATE with the client address left open (0.0.0.0:0).
inline constexpr std::array<char, 10> kSocksAssociate{5, 3, 0, 1, 0, 0, 0, 0, 0, 0};

// CONNECT to an IPv4 address and port (both network order).
std::array<char, 10> socksConnectRequest(uint32_t ip, uint16_t port);

enum class SocksAnswer { Incomplete, Accepted, Refused };

// The server's method choice, which must be "no authentication" with nothing after it.
SocksAnswer socksMethodChoice(const std::string& reply);

// Length of a complete SOCKS5 reply at the start of buf, 0 when more bytes are needed, -1 when bad.
long socksReplyLength(const std::string& buf);

// A complete reply's status: Incomplete, Accepted (success), or Refused (an error or malformed).
// length receives the reply's length when it is complete.
SocksAnswer socksReplyStatus(const std::string& reply, size_t& length);

// The IPv4 address and port (network order) a UDP ASSOCIATE reply binds; 0.0.0.0 means the
// server's own address, which for a local server is loopback. Empty unless the reply is a
// complete success with an IPv4 address.
struct SocksEndpoint {
    uint32_t ip = 0;
    uint16_t port = 0;
};
std::optional<SocksEndpoint> socksAssociateRelay(const std::string& reply);

// The header of a SOCKS5 UDP datagram to an IPv4 destination.
void appendSocksUdpHeader(std::string& out, uint32_t ip, uint16_t port);

// A SOCKS5 UDP datagram from the server: whole (not a fragment), from an IPv4 address.
struct SocksUdpDatagram {
    SocksEndpoint from;
    const uint8_t* payload = nullptr;
    size_t payloadLen = 0;
};
std::optional<SocksUdpDatagram> parseSocksUdp(const uint8_t* data, size_t len);

} // namespace quolva::tun
