#pragma once

// The charset tests' calls of the own decoders and encoders, one step each.

#include "foundation/encodings/CharsetConverters.h"

#include <algorithm>
#include <string>
#include <vector>

using Units = std::vector<UniChar>;

// Decodes bytes with an own decoder from an exactly sized buffer (so the sanitizer build
// catches a read past the end); the bytes it left for later are returned in `left`.
inline Units Decode(SInt32 encoding, const std::string& bytes, long* left = nullptr, UInt32* carry = nullptr) {
    const std::vector<UInt8> input(bytes.begin(), bytes.end());
    Units text(bytes.size() + 1);
    DecodeStep step{input.data(), long(input.size()), 0, text.data(), 0, carry ? *carry : 0, 0};
    FindOwnDecoder(encoding, 0)(step);
    text.resize(step.textLength);
    if (left) {
        *left = long(input.size()) - step.readPos;
    }
    if (carry) {
        *carry = step.carry;
    }
    return text;
}

inline std::string Encode(SInt32 encoding, const Units& units, long size = 64, bool* replaced = nullptr) {
    std::vector<UInt8> out(size_t(std::max(size, 1L)));
    EncodeStep step{units.data(), 0, long(units.size()) - 1, out.data(), size};
    const long written = units.empty() ? 0 : FindOwnEncoder(encoding, 0)(step);
    if (replaced) {
        *replaced = step.replaced;
    }
    return std::string(out.begin(), out.begin() + written);
}
