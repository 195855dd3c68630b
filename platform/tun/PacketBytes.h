// Unaligned reads and writes of packet fields. Values stay in network order, as they sit in the
// packet.
#pragma once

#include <cstdint>
#include <cstring>

namespace quolva::tun {

inline uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void put32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline void put16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

} // namespace quolva::tun
