// Internet checksums (RFC 1071) and their incremental update (RFC 1624).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quolva::tun {

// Sum of big-endian 16-bit words, not folded.
uint32_t sumBytes(const uint8_t* data, size_t len, uint32_t sum = 0);
// Sum of native-order 16-bit words; stored back as it is, the folded sum has network order.
uint64_t sumNative(const uint8_t* data, size_t len, uint64_t acc = 0);
// Folds a sumBytes result and complements it.
uint16_t foldSum(uint32_t sum);
// Folds a sumNative result, complements it and stores it at field.
void storeChecksum(uint8_t* field, uint64_t acc);
// Sum of the IPv4 pseudo-header (addresses, protocol, length), as sumNative adds it.
uint64_t pseudoHeaderSum(const uint8_t* pkt, uint8_t proto, size_t segLen);
// Writes the full TCP or UDP checksum of an IPv4 packet (header of ihl bytes, len bytes in all).
void transportChecksum(uint8_t* pkt, size_t ihl, size_t len, uint8_t proto);
// Adjusts a checksum field (network order at field) for a 16-bit word that changed from `from`
// to `to` (both in network order as they sit in the packet).
void adjust16(uint8_t* field, uint16_t from, uint16_t to);
void adjust32(uint8_t* field, uint32_t from, uint32_t to);

} // namespace quolva::tun
