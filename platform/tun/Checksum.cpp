#include "Checksum.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace quolva::tun {

uint32_t sumBytes(const uint8_t* data, size_t len, uint32_t sum) {
    for (; len > 1; data += 2, len -= 2)
        sum += (uint32_t(data[0]) << 8) | data[1];
    if (len)
        sum += uint32_t(data[0]) << 8;
    return sum;
}

uint64_t sumNative(const uint8_t* data, size_t len, uint64_t acc) {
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

uint16_t foldSum(uint32_t sum) {
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

void storeChecksum(uint8_t* field, uint64_t acc) {
    while (acc >> 16)
        acc = (acc & 0xffff) + (acc >> 16);
    uint16_t sum = uint16_t(~acc);
    std::memcpy(field, &sum, 2);
}

uint64_t pseudoHeaderSum(const uint8_t* pkt, uint8_t proto, size_t segLen) {
    return sumNative(pkt + 12, 8) + htons(uint16_t(proto)) + htons(uint16_t(segLen));
}

void transportChecksum(uint8_t* pkt, size_t ihl, size_t len, uint8_t proto) {
    uint8_t* seg = pkt + ihl;
    size_t segLen = len - ihl;
    uint8_t* field = seg + (proto == IPPROTO_TCP ? 16 : 6);
    field[0] = field[1] = 0;
    storeChecksum(field, sumNative(seg, segLen, pseudoHeaderSum(pkt, proto, segLen)));
    if (proto == IPPROTO_UDP && field[0] == 0 && field[1] == 0)
        field[0] = field[1] = 0xff;
}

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

} // namespace quolva::tun
