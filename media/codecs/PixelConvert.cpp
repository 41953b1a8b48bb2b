/*
 * Converts rows of pixels between colour spaces and memory layouts, using transform functions
 * picked by source and target pair. CIS_setup_cspace_conversion first lets DeriveTarget resolve a
 * target given as wishes, then asks check_px_conversion for an exact transform and falls back to
 * dflt_px_conversion, which may change the target. It fills a PX_CONVERT_INFO with the function,
 * its release function and, for YCbCr and PhotoYCC sources turned into RGB, look-up tables as
 * context. The owner must hand that record to PxReleaseConversion, which frees the tables.
 * CIS_check_cspace_conversion finds the same target without building anything.
 */
#include "media/codecs/PixelConvert.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "media/codecs/CodecClient.h"

namespace {

// ---- transforms: (target, source, source bytes, context) -> end of what was written.
// Widening transforms run from the end so that they may work in place in a buffer sized
// for the wider row; narrowing ones run from the start.

template <int In, int Out, typename Pixel>
uint8_t* Narrow(uint8_t* outTarget, const uint8_t* inSource, size_t inBytes, Pixel inPixel) {
    // Bytes that do not fill a whole source pixel are left out: 10 bytes of 4-byte pixels make 2
    // pixels. With Out no larger than In, writing does not overtake reading in place.
    size_t n = inBytes / In;
    uint8_t* t = outTarget;
    for (size_t i = 0; i < n; ++i, t += Out) inPixel(t, inSource + i * In);
    return t;
}

// Direction matters in place: going from 3 to 4 bytes from the start, the first pixel would be
// written over byte 3, where the second begins, before that was read. So a target at or above the
// source's address runs from the end, and one below it from the start. The return value is the end
// of the wide row either way.
template <int In, int Out, typename Pixel>
uint8_t* Widen(uint8_t* outTarget, const uint8_t* inSource, size_t inBytes, Pixel inPixel) {
    size_t n = inBytes / In;
    if (outTarget >= inSource) {
        for (size_t i = n; i-- > 0;) inPixel(outTarget + i * Out, inSource + i * In);
    } else {
        for (size_t i = 0; i < n; ++i) inPixel(outTarget + i * Out, inSource + i * In);
    }
    return outTarget + n * Out;
}

uint8_t* transform_null(uint8_t* t, const uint8_t* s, size_t n, void*) {
    if (t != s) std::memmove(t, s, n);
    return t + n;
}

// Packing n-bit indices held one a byte: the first pixel in the high bits.
template <int Bits>
uint8_t* transform_pack(uint8_t* t, const uint8_t* s, size_t n, void*) {
    // At 2 bits, the indices 1, 2, 3, 0 become 01 10 11 00, or 0x6C. The mask keeps stray high
    // bits of one index out of its neighbours.
    constexpr int perByte = 8 / Bits;
    constexpr uint8_t mask = (1 << Bits) - 1;
    size_t whole = n / perByte;
    uint8_t* out = t;
    for (size_t i = 0; i < whole; ++i, s += perByte) {
        uint8_t b = 0;
        for (int k = 0; k < perByte; ++k) b = uint8_t(b << Bits | (s[k] & mask));
        *out++ = b;
    }
    size_t rest = n % perByte;
    // A last, partly filled byte is still aligned to the high bits: a single 2-bit index 3 becomes
    // 0xC0, and the unused low bits stay 0.
    if (rest) {
        uint8_t b = 0;
        for (size_t k = 0; k < rest; ++k) b |= uint8_t((s[k] & mask) << (8 - Bits * (k + 1)));
        *out++ = b;
    }
    return out;
}

// The samples are read into locals first because in place o and i may be the same bytes, and
// writing the 0 would destroy red.
uint8_t* transform_RGB24_xRGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Widen<3, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t r = i[0], g = i[1], b = i[2];
        o[0] = 0, o[1] = r, o[2] = g, o[3] = b;
    });
}
// No locals are needed here: each byte is read from a later place than the one it is written to.
uint8_t* transform_xRGB24_RGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 3>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[1], o[1] = i[2], o[2] = i[3]; });
}
uint8_t* transform_RGBA32_RGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 3>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[0], o[1] = i[1], o[2] = i[2]; });
}
// Also serves RGBx24 to xRGB24, where the byte moved to the front is padding instead of alpha.
uint8_t* transform_RGBA32_ARGB32(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t r = i[0], g = i[1], b = i[2], a = i[3];
        o[0] = a, o[1] = r, o[2] = g, o[3] = b;
    });
}
uint8_t* transform_ARGB32_RGBA32(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t a = i[0], r = i[1], g = i[2], b = i[3];
        o[0] = r, o[1] = g, o[2] = b, o[3] = a;
    });
}
uint8_t* transform_RGBA32_xRGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t r = i[0], g = i[1], b = i[2];
        o[0] = 0, o[1] = r, o[2] = g, o[3] = b;
    });
}
// The 16-bit samples are big-endian, so bytes 0, 2 and 4 are the high bytes; 0x12FF becomes 0x12,
// cut and not rounded.
uint8_t* transform_RGB48_RGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<6, 3>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[0], o[1] = i[2], o[2] = i[4]; });
}
uint8_t* transform_RGB48_xRGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<6, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t r = i[0], g = i[2], b = i[4];
        o[0] = 0, o[1] = r, o[2] = g, o[3] = b;
    });
}
uint8_t* transform_RGB48_xRGB48(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Widen<6, 8>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t c[6];
        std::memcpy(c, i, 6);
        o[0] = o[1] = 0;
        std::memcpy(o + 2, c, 6);
    });
}
uint8_t* transform_xRGB48_RGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 3>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[2], o[1] = i[4], o[2] = i[6]; });
}
uint8_t* transform_xRGB48_RGB48(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 6>(t, s, n, [](uint8_t* o, const uint8_t* i) { std::memmove(o, i + 2, 6); });
}
// check_px_conversion also uses this for xRGB48 to xRGB24: the high byte of each of the four
// samples is kept, whether it is colour, alpha or padding.
uint8_t* transform_RGBA64_RGBA32(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 4>(t, s, n,
                        [](uint8_t* o, const uint8_t* i) { o[0] = i[0], o[1] = i[2], o[2] = i[4], o[3] = i[6]; });
}
// Keeping the first of two bytes does for both GRAY16, where it is the high byte, and GRAYA16,
// where the second byte is alpha.
uint8_t* transform_GRAY16_GRAY8(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<2, 1>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[0]; });
}
uint8_t* transform_GRAYA32_GRAY8(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 1>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[0]; });
}
// A plain swap, so the same function serves both directions. The 32-bit version below swaps byte
// pairs instead.
uint8_t* transform_GRAYA16_AGRAY16(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<2, 2>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t a = i[0], b = i[1];
        o[0] = b, o[1] = a;
    });
}
uint8_t* transform_GRAYA32_AGRAY32(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<4, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t a = i[0], b = i[1], c = i[2], d = i[3];
        o[0] = c, o[1] = d, o[2] = a, o[3] = b;
    });
}
uint8_t* transform_RGBA64_ARGB32(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t r = i[0], g = i[2], b = i[4], a = i[6];
        o[0] = a, o[1] = r, o[2] = g, o[3] = b;
    });
}
// Alpha, the last two bytes, moves to the front as a pair so that its byte order is kept. In place
// the two pixels are the same memory, hence the copy.
uint8_t* transform_RGBA64_ARGB64(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 8>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t c[8];
        std::memcpy(c, i, 8);
        o[0] = c[6], o[1] = c[7];
        std::memcpy(o + 2, c, 6);
    });
}
uint8_t* transform_ARGB64_RGBA64(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 8>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t c[8];
        std::memcpy(c, i, 8);
        std::memcpy(o, c + 2, 6);
        o[6] = c[0], o[7] = c[1];
    });
}
uint8_t* transform_RGBA64_RGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 3>(t, s, n, [](uint8_t* o, const uint8_t* i) { o[0] = i[0], o[1] = i[2], o[2] = i[4]; });
}
uint8_t* transform_RGBA64_xRGB24(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 4>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t r = i[0], g = i[2], b = i[4];
        o[0] = 0, o[1] = r, o[2] = g, o[3] = b;
    });
}
uint8_t* transform_RGBA64_RGB48(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 6>(t, s, n, [](uint8_t* o, const uint8_t* i) { std::memmove(o, i, 6); });
}
uint8_t* transform_RGBA64_xRGB48(uint8_t* t, const uint8_t* s, size_t n, void*) {
    return Narrow<8, 8>(t, s, n, [](uint8_t* o, const uint8_t* i) {
        uint8_t c[6];
        std::memcpy(c, i, 6);
        o[0] = o[1] = 0;
        std::memcpy(o + 2, c, 6);
    });
}

// ---- YCbCr and PhotoYCC: per-value tables so that a pixel costs look-ups and additions

struct ChromaTables {
    // The red and blue amounts are whole numbers, already rounded. The green parts stay in 16.16
    // because two of them are summed before the shift.
    int32_t redFromCr[256];
    int32_t blueFromCb[256];
    int32_t greenFromCr[256];  // 16.16
    int32_t greenFromCb[256];  // 16.16, with one half for rounding
    int32_t lumaScale[256];    // PhotoYCC only
    uint8_t clamp[1536];       // indexed from -512
    // Makes index -512 the first byte of the table, so sums that fall below 0 can be looked up
    // without a branch.
    const uint8_t* Clamp() const { return clamp + 512; }
};

// With the default weights, y 128, cb 128 and cr 255 give red 128 + 178 = 306, clamped to 255,
// green 128 - 91 = 37 and blue 128.
inline void YCbCrPixel(const ChromaTables* k, uint8_t* o, uint8_t y, uint8_t cb, uint8_t cr) {
    const uint8_t* clamp = k->Clamp();
    o[0] = clamp[y + k->redFromCr[cr]];
    o[1] = clamp[y + ((k->greenFromCr[cr] + k->greenFromCb[cb]) >> 16)];
    o[2] = clamp[y + k->blueFromCb[cb]];
}

uint8_t* transform_YCbCr24_xRGB24(uint8_t* t, const uint8_t* s, size_t n, void* inContext) {
    auto* k = static_cast<const ChromaTables*>(inContext);
    return Widen<3, 4>(t, s, n, [k](uint8_t* o, const uint8_t* i) {
        uint8_t y = i[0], cb = i[1], cr = i[2];
        o[0] = 0;
        YCbCrPixel(k, o + 1, y, cb, cr);
    });
}
uint8_t* transform_YCbCrA32_ARGB32(uint8_t* t, const uint8_t* s, size_t n, void* inContext) {
    auto* k = static_cast<const ChromaTables*>(inContext);
    return Narrow<4, 4>(t, s, n, [k](uint8_t* o, const uint8_t* i) {
        uint8_t y = i[0], cb = i[1], cr = i[2], a = i[3];
        o[0] = a;
        YCbCrPixel(k, o + 1, y, cb, cr);
    });
}

inline void PhotoYCCPixel(const ChromaTables* k, uint8_t* o, uint8_t y, uint8_t c1, uint8_t c2) {
    // The clamp table holds the tone curve here, indexed from -256 over sums up to 575.
    const uint8_t* curve = k->Clamp();
    int32_t luma = k->lumaScale[y];
    // Sums can fall below -256: y 0 with c1 0 gives a blue of -346. The curve is 0 below 0 and 255
    // from 342 on, so limiting the index does not change the result.
    auto limit = [](int32_t v) { return v < -256 ? -256 : v > 575 ? 575 : v; };
    o[0] = curve[limit(luma + k->redFromCr[c2])];
    o[1] = curve[limit(luma + ((k->greenFromCr[c2] + k->greenFromCb[c1]) >> 16))];
    o[2] = curve[limit(luma + k->blueFromCb[c1])];
}

uint8_t* transform_PhotoYCC24_xRGB24(uint8_t* t, const uint8_t* s, size_t n, void* inContext) {
    auto* k = static_cast<const ChromaTables*>(inContext);
    return Widen<3, 4>(t, s, n, [k](uint8_t* o, const uint8_t* i) {
        uint8_t y = i[0], c1 = i[1], c2 = i[2];
        o[0] = 0;
        PhotoYCCPixel(k, o + 1, y, c1, c2);
    });
}
uint8_t* transform_PhotoYCCA32_ARGB32(uint8_t* t, const uint8_t* s, size_t n, void* inContext) {
    auto* k = static_cast<const ChromaTables*>(inContext);
    return Narrow<4, 4>(t, s, n, [k](uint8_t* o, const uint8_t* i) {
        uint8_t y = i[0], c1 = i[1], c2 = i[2], a = i[3];
        o[0] = a;
        PhotoYCCPixel(k, o + 1, y, c1, c2);
    });
}

using TableBuilder = bool (*)(ChromaTables*, const void* inParams);

// inParams, when given, points to three floats, the red, green and blue luma weights. Green is a
// divisor below, so a value that is not positive, NaN included, brings back the defaults, as does
// a red or blue that is not finite.
bool init_YCbCr_xRGB(ChromaTables* k, const void* inParams) {
    double kr = 0.299, kg = 0.587, kb = 0.114;
    if (inParams) {
        const float* w = static_cast<const float*>(inParams);
        kr = w[0], kg = w[1], kb = w[2];
        if (!(kg > 0) || !std::isfinite(kr) || !std::isfinite(kb)) kr = 0.299, kg = 0.587, kb = 0.114;
    }
    constexpr double kOne = 65536.0;
    for (int v = 0; v < 256; ++v) {
        double x = v - 128;
        k->redFromCr[v] = int32_t(std::floor((2 - 2 * kr) * x + 0.5));
        k->blueFromCb[v] = int32_t(std::floor((2 - 2 * kb) * x + 0.5));
        k->greenFromCr[v] = int32_t(std::lround(-(2 - 2 * kr) * kr / kg * x * kOne));
        // The rounding half sits in this table alone, so that the sum of the two green parts is
        // rounded once by the shift.
        k->greenFromCb[v] = int32_t(std::lround(-(2 - 2 * kb) * kb / kg * x * kOne)) + int32_t(kOne / 2);
    }
    for (int i = -512; i < 1024; ++i) k->clamp[i + 512] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
    return true;
}

// Reuses the YCbCr fields: redFromCr is indexed by the second chroma value, neutral at 137, and
// blueFromCb by the first, neutral at 156. Green is derived from the red and blue differences, and
// luma is scaled by 1.3584, so 255 becomes 346.
bool init_PhotoYCC_xRGB(ChromaTables* k, const void*) {
    constexpr double kOne = 65536.0;
    for (int v = 0; v < 256; ++v) {
        k->lumaScale[v] = int32_t(std::lround(1.3584 * v));
        double red = 1.8215 * (v - 137);
        double blue = 2.2179 * (v - 156);
        k->redFromCr[v] = int32_t(std::lround(red));
        k->blueFromCb[v] = int32_t(std::lround(blue));
        k->greenFromCr[v] = int32_t(std::lround(-0.509 * red * kOne));
        k->greenFromCb[v] = int32_t(std::lround(-0.194 * blue * kOne));
    }
    // The tone curve through its sample points, linear between them; 255 from 342 on.
    static constexpr int kPoints[][2] = {{0, 0},     {32, 33},   {64, 75},   {96, 121},  {128, 163}, {160, 199},
                                         {192, 225}, {224, 241}, {256, 248}, {288, 251}, {320, 253}, {342, 255}};
    for (int i = -512; i < 1024; ++i) {
        int value = 255;
        if (i < 0) {
            value = 0;
        } else if (i < 342) {
            // Finds the segment that holds i and interpolates in whole numbers: 40 lies between 32
            // and 64, so it gives 33 + 8 x 42 / 32 = 43.
            for (size_t p = 0; p + 1 < std::size(kPoints); ++p) {
                if (i >= kPoints[p][0] && i < kPoints[p + 1][0]) {
                    int x0 = kPoints[p][0], y0 = kPoints[p][1], x1 = kPoints[p + 1][0], y1 = kPoints[p + 1][1];
                    value = y0 + (i - x0) * (y1 - y0) / (x1 - x0);
                    break;
                }
            }
        }
        k->clamp[i + 512] = uint8_t(value);
    }
    return true;
}

struct Transform {
    PxTransformProc proc;
    TableBuilder tables;  // null when the transform needs none
};

// Gives conversions without tables a release function too, so that both kinds are released through
// the same pointer.
void release_nothing(CODEC_HANDLE*, void*) {}
void release_tables(CODEC_HANDLE* inHandle, void* inContext) { CI_mfree(inHandle, inContext); }

uint32_t BaseSpace(uint32_t inSpace) { return inSpace & ~kCSpaceAlpha; }

uint32_t Plain(uint32_t inFormat) {
    // Padding first with no padding bits is the plain order.
    if (((inFormat >> 20) & 7) == 4 && PxDataBits(inFormat) == PxStorageBits(inFormat)) return inFormat & ~0x700000u;
    return inFormat & 0x0F7FFFFF;  // the request marker does not change the form
}

bool In(uint32_t inValue, std::initializer_list<uint32_t> inSet) {
    for (uint32_t v : inSet) {
        if (v == inValue) return true;
    }
    return false;
}

// The exact transform for the pair, or a null one.
Transform check_px_conversion(uint32_t s, uint32_t sf, uint32_t t, uint32_t tf) {
    sf = Plain(sf), tf = Plain(tf);
    if (s == t && sf == tf) return {transform_null, nullptr};
    // Indices held one a byte are packed when the target's storage is as narrow as the source's
    // data: 4-bit data in 8-bit storage goes to 4-bit storage.
    if (s == t && PxComponents(sf) == 1 && PxComponents(tf) == 1 && PxStorageBits(sf) == 8 &&
        PxStorageBits(tf) == PxDataBits(sf)) {
        switch (PxDataBits(sf)) {
            case 1: return {transform_pack<1>, nullptr};
            case 2: return {transform_pack<2>, nullptr};
            case 4: return {transform_pack<4>, nullptr};
            default: break;
        }
    }
    bool rgbLike = s == t && In(s, {1, 18});
    // This only moves bytes, so it holds for each of the listed spaces as long as source and
    // target agree.
    if (s == t && In(s, {1, 5, 8, 18}) && sf == kPxRGB24 && tf == kPxxRGB24) return {transform_RGB24_xRGB24, nullptr};
    if (rgbLike) {
        if (sf == kPxxRGB24 && tf == kPxRGB24) return {transform_xRGB24_RGB24, nullptr};
        if (sf == kPxRGB48 && tf == kPxRGB24) return {transform_RGB48_RGB24, nullptr};
        if (sf == kPxRGB48 && tf == kPxxRGB24) return {transform_RGB48_xRGB24, nullptr};
        if (sf == kPxRGB48 && tf == kPxxRGB48) return {transform_RGB48_xRGB48, nullptr};
        if (sf == kPxxRGB48 && tf == kPxRGB24) return {transform_xRGB48_RGB24, nullptr};
        if (sf == kPxxRGB48 && tf == kPxRGB48) return {transform_xRGB48_RGB48, nullptr};
        if (sf == kPxxRGB48 && tf == kPxxRGB24) return {transform_RGBA64_RGBA32, nullptr};
    }
    if (s == 1 && t == 1 && sf == kPxRGBx24 && tf == kPxRGB24) return {transform_RGBA32_RGB24, nullptr};
    if (s == 1 && t == 1 && sf == kPxRGBx24 && tf == kPxxRGB24) return {transform_RGBA32_ARGB32, nullptr};
    // Here the space really changes, so the pair names a table builder, and the transform may only
    // run with those tables as context.
    if (s == 5 && t == 1 && sf == kPxRGB24 && tf == kPxxRGB24) return {transform_YCbCr24_xRGB24, init_YCbCr_xRGB};
    if (s == 8 && t == 1 && sf == kPxRGB24 && tf == kPxxRGB24) return {transform_PhotoYCC24_xRGB24, init_PhotoYCC_xRGB};
    if (s == 7 && t == 7 && sf == kPxGRAY16 && tf == kPxGRAY8) return {transform_GRAY16_GRAY8, nullptr};
    if (s == 0x107 && t == 7 && sf == kPxGRAYA16 && tf == kPxGRAY8) return {transform_GRAY16_GRAY8, nullptr};
    if (s == 0x107 && t == 7 && sf == kPxGRAYA32 && tf == kPxGRAY8) return {transform_GRAYA32_GRAY8, nullptr};
    if (s == 0x107 && t == 0x107) {
        if ((sf == kPxGRAYA16 && tf == kPxAGRAY16) || (sf == kPxAGRAY16 && tf == kPxGRAYA16))
            return {transform_GRAYA16_AGRAY16, nullptr};
        if ((sf == kPxGRAYA32 && tf == kPxAGRAY32) || (sf == kPxAGRAY32 && tf == kPxGRAYA32))
            return {transform_GRAYA32_AGRAY32, nullptr};
    }
    if (s == t && In(s, {0x101, 0x105, 0x108}) && sf == kPxRGBA32 && tf == kPxARGB32)
        return {transform_RGBA32_ARGB32, nullptr};
    if (s == 0x101 && t == 0x101) {
        if (sf == kPxARGB32 && tf == kPxRGBA32) return {transform_ARGB32_RGBA32, nullptr};
        if (sf == kPxRGBA64 && tf == kPxARGB32) return {transform_RGBA64_ARGB32, nullptr};
        if (sf == kPxRGBA64 && tf == kPxARGB64) return {transform_RGBA64_ARGB64, nullptr};
        if (sf == kPxARGB64 && tf == kPxRGBA64) return {transform_ARGB64_RGBA64, nullptr};
    }
    // Going from space 0x101 to 1 drops alpha; the colour is not blended with anything.
    if (s == 0x101 && t == 1) {
        if (sf == kPxRGBA32 && tf == kPxRGB24) return {transform_RGBA32_RGB24, nullptr};
        if (sf == kPxRGBA32 && tf == kPxxRGB24) return {transform_RGBA32_xRGB24, nullptr};
        if (sf == kPxRGBA64 && tf == kPxRGB24) return {transform_RGBA64_RGB24, nullptr};
        if (sf == kPxRGBA64 && tf == kPxxRGB24) return {transform_RGBA64_xRGB24, nullptr};
        if (sf == kPxRGBA64 && tf == kPxRGB48) return {transform_RGBA64_RGB48, nullptr};
        if (sf == kPxRGBA64 && tf == kPxxRGB48) return {transform_RGBA64_xRGB48, nullptr};
    }
    if (s == 0x105 && t == 0x101 && sf == kPxRGBA32 && tf == kPxARGB32)
        return {transform_YCbCrA32_ARGB32, init_YCbCr_xRGB};
    if (s == 0x108 && t == 0x101 && sf == kPxRGBA32 && tf == kPxARGB32)
        return {transform_PhotoYCCA32_ARGB32, init_PhotoYCC_xRGB};
    return {nullptr, nullptr};
}

// The nearby target the system can always draw, when no exact transform exists.
Transform dflt_px_conversion(uint32_t s, uint32_t sf, uint32_t wanted, uint32_t* outSpace, uint32_t* outFormat) {
    sf = Plain(sf);
    *outSpace = s;
    *outFormat = sf;
    // Records the substitute target for the caller and looks up its transform in
    // check_px_conversion, so the pairs are listed in one place.
    auto to = [&](uint32_t space, uint32_t format) {
        *outSpace = space;
        *outFormat = format;
        return check_px_conversion(s, sf, space, format);
    };
    switch (s) {
        case 1:
            if (In(sf, {kPxRGB24, kPxRGBx24, kPxRGB48, kPxxRGB48})) return to(1, kPxxRGB24);
            break;
        case 5:
        case 8:
            if (sf == kPxRGB24) return to(wanted == s ? s : 1, kPxxRGB24);
            break;
        case 7:
            if (sf == kPxGRAY16) return to(7, kPxGRAY8);
            break;
        case 18:
            if (In(sf, {kPxRGB24, kPxRGB48, kPxxRGB48})) return to(18, kPxxRGB24);
            break;
        case 0x101:
            // Alpha survives only when the wanted space is 0x101; otherwise the result is padded
            // RGB.
            if (In(sf, {kPxRGBA32, kPxRGBA64})) return wanted == 0x101 ? to(0x101, kPxARGB32) : to(1, kPxxRGB24);
            break;
        case 0x105:
        case 0x108:
            if (sf == kPxRGBA32) return to(wanted == s ? s : 0x101, kPxARGB32);
            break;
        case 0x107:
            if (In(sf, {kPxGRAYA16, kPxGRAYA32})) return to(7, kPxGRAY8);
            break;
        default: break;
    }
    *outSpace = s;
    *outFormat = sf;
    // There is no nearby target either, so the row is passed on unchanged and the reported target
    // is the source's own form.
    return {transform_null, nullptr};
}

// A target word with bit 31 set is a set of wishes applied to the source form.
void DeriveTarget(uint32_t inSourceFormat, uint32_t* ioSpace, uint32_t* ioFormat) {
    uint32_t request = *ioFormat;
    if (!(request & 0x80000000u)) return;
    uint32_t n = PxComponents(inSourceFormat);
    uint32_t u = PxDataBits(inSourceFormat);
    uint32_t s = PxStorageBits(inSourceFormat);
    uint32_t c = n ? u / n : u;
    uint32_t space = *ioSpace;
    // Bit 24 drops alpha from whichever space has it, bit 25 only from 0x101 and bit 26 only from
    // 0x107. Four 8-bit components in 0x101 with bit 24 set become 3 components of 24 bits stored
    // in 32, or 0x03421820.
    if ((space & kCSpaceAlpha) && ((request & (1u << 24)) || ((request & (1u << 25)) && space == 0x101) ||
                                   ((request & (1u << 26)) && space == 0x107))) {
        space &= ~kCSpaceAlpha;
        n -= 1;
        u -= c;
        if (n == 1) s = PxDataBits(inSourceFormat) - c;
    }
    // Bit 19 asks for 8 bits a component and affects only sources of 9 or more: 48 data bits in
    // three components become 24.
    if ((request & (1u << 19)) && c >= 9) {
        u = 8 * n;
        if (n == 1) s = 8 * n;
    }
    // Data wider than a byte is stored in multiples of 16 bits, so 24 takes 32, and bit 22 then
    // marks the padding in front.
    if (u > 8) s = (u + 15) / 16 * 16;
    uint32_t format = n << 24 | u << 8 | s | 0x20000;
    if (u < s) format |= 1u << 22;
    if (request & (1u << 23)) format |= 1u << 23;
    *ioSpace = space;
    *ioFormat = format;
}

}  // namespace

// Counts colour components only: alpha is taken out of the space first. An unknown space gives 0.
uint32_t cspace2components(uint32_t inColorSpace) {
    switch (BaseSpace(inColorSpace)) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 8:
        case 16:
        case 17:
        case 18:
        case 19: return 3;
        case 4:
        case 6: return 4;
        case 7: return 1;
        default: return 0;
    }
}

int32_t CIS_check_cspace_conversion(CodecHandle, uint32_t inSourceSpace, uint32_t inSourceFormat, const void*,
                                    uint32_t* ioTargetSpace, uint32_t* ioTargetFormat) {
    // The targets are updated in place, so after either result they name the form that a setup
    // with the same arguments would deliver.
    DeriveTarget(inSourceFormat, ioTargetSpace, ioTargetFormat);
    if (check_px_conversion(inSourceSpace, inSourceFormat, *ioTargetSpace, *ioTargetFormat).proc) return CI_OK;
    dflt_px_conversion(inSourceSpace, inSourceFormat, *ioTargetSpace, ioTargetSpace, ioTargetFormat);
    return CI_DEFAULT_CONVERSION;
}

int32_t CIS_setup_cspace_conversion(CodecHandle inHandle, uint32_t inSourceSpace, uint32_t inSourceFormat,
                                    const void* inSourceParams, uint32_t* ioTargetSpace, uint32_t* ioTargetFormat,
                                    const void*, PX_CONVERT_INFO* outInfo) {
    DeriveTarget(inSourceFormat, ioTargetSpace, ioTargetFormat);
    int32_t result = CI_OK;
    Transform transform = check_px_conversion(inSourceSpace, inSourceFormat, *ioTargetSpace, *ioTargetFormat);
    if (!transform.proc) {
        transform = dflt_px_conversion(inSourceSpace, inSourceFormat, *ioTargetSpace, ioTargetSpace, ioTargetFormat);
        result = CI_DEFAULT_CONVERSION;
    }
    *outInfo = PX_CONVERT_INFO();
    // The record was overwritten without being released, so an older conversion in it must go
    // through PxReleaseConversion before this call.
    outInfo->transform = transform.proc;
    outInfo->release = release_nothing;
    outInfo->colorSpace = *ioTargetSpace;
    outInfo->pixelFormat = *ioTargetFormat;
    if (transform.tables) {
        auto* tables = static_cast<ChromaTables*>(CI_malloc(inHandle, sizeof(ChromaTables)));
        // On failure the tables are freed at once and the record is reset, so it does not point at
        // freed memory.
        if (!tables || !transform.tables(tables, inSourceParams)) {
            CI_mfree(inHandle, tables);
            *outInfo = PX_CONVERT_INFO();
            return CI_ERR_FAILED;
        }
        // From here the record owns the tables, and releasing it frees them through
        // release_tables.
        outInfo->context = tables;
        outInfo->release = release_tables;
    }
    return result;
}

// Resetting the record afterwards keeps a second call from releasing the same tables again. The
// handle should be the one given at setup, as the memory was allocated through it.
void PxReleaseConversion(CodecHandle inHandle, PX_CONVERT_INFO* ioInfo) {
    if (ioInfo->release) ioInfo->release(inHandle, ioInfo->context);
    *ioInfo = PX_CONVERT_INFO();
}
