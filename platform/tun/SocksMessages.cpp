#include "SocksMessages.h"

#include "PacketBytes.h"

#include <netinet/in.h>

#include <cstring>

namespace quolva::tun {

std::array<char, 10> socksConnectRequest(uint32_t ip, uint16_t port) {
    std::array<char, 10> req{5, 1, 0, 1};
    std::memcpy(req.data() + 4, &ip, 4);
    std::memcpy(req.data() + 8, &port, 2);
    return req;
}

SocksAnswer socksMethodChoice(const std::string& reply) {
    if (reply.size() < 2)
        return SocksAnswer::Incomplete;
    if (uint8_t(reply[0]) != 5 || uint8_t(reply[1]) != 0 || reply.size() > 2)
        return SocksAnswer::Refused;
    return SocksAnswer::Accepted;
}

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

SocksAnswer socksReplyStatus(const std::string& reply, size_t& length) {
    long need = socksReplyLength(reply);
    if (need == 0)
        return SocksAnswer::Incomplete;
    if (need < 0 || uint8_t(reply[1]) != 0)
        return SocksAnswer::Refused;
    length = size_t(need);
    return SocksAnswer::Accepted;
}

std::optional<SocksEndpoint> socksAssociateRelay(const std::string& reply) {
    size_t length = 0;
    if (socksReplyStatus(reply, length) != SocksAnswer::Accepted || length != 10)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(reply.data());
    SocksEndpoint e{get32(p + 4), get16(p + 8)};
    if (e.ip == 0)
        e.ip = htonl(INADDR_LOOPBACK);
    return e;
}

void appendSocksUdpHeader(std::string& out, uint32_t ip, uint16_t port) {
    out.append("\0\0\0\1", 4);
    out.append(reinterpret_cast<const char*>(&ip), 4);
    out.append(reinterpret_cast<const char*>(&port), 2);
}

std::optional<SocksUdpDatagram> parseSocksUdp(const uint8_t* data, size_t len) {
    // RSV RSV FRAG ATYP ADDR PORT DATA
    if (len < 10 || data[2] != 0 || data[3] != 1)
        return std::nullopt;
    return SocksUdpDatagram{{get32(data + 4), get16(data + 8)}, data + 10, len - 10};
}

} // namespace quolva::tun
