#pragma once

// Stored files keep their big-endian byte layout: numbers go through these helpers,
// never through a struct written with memcpy.

#include <cstdint>
#include <string>

inline uint16_t ReadBigEndian16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t((uint16_t(b[0]) << 8) | b[1]);
}

inline uint32_t ReadBigEndian32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

inline uint64_t ReadBigEndian64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return (uint64_t(ReadBigEndian32(b)) << 32) | ReadBigEndian32(b + 4);
}

inline void WriteBigEndian16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}

inline void WriteBigEndian32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

inline void WriteBigEndian64(void* p, uint64_t v) {
    auto* b = static_cast<uint8_t*>(p);
    WriteBigEndian32(b, uint32_t(v >> 32));
    WriteBigEndian32(b + 4, uint32_t(v));
}

// Appends the four bytes of v, most significant first.
inline void AppendBigEndian32(std::string& out, uint32_t v) {
    char b[4];
    WriteBigEndian32(b, v);
    out.append(b, 4);
}
