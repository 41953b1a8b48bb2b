#pragma once

// The toolbox's basic types, as every subsystem names them. Sizes are the stored sizes;
// nothing here is written to a file with memcpy (see platform/toolbox/Endian.h).

#include <cstddef>
#include <cstdint>

using SInt8 = int8_t;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using UInt64 = uint64_t;
using Boolean = unsigned char;
using UniChar = uint16_t;
using OSErr = int16_t;
using OSStatus = int32_t;
using OSType = uint32_t;
using ResType = uint32_t;
using FourCharCode = uint32_t;
using ScriptCode = int16_t;
using TextEncoding = uint32_t;
using Size = long;  // byte counts of memory blocks: 64-bit on this platform
using Ptr = char*;
using Handle = char**;

// Length-prefixed strings: byte 0 is the length, then at most N characters. Text in them
// is UTF-8, cut only on character boundaries.
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str31 = unsigned char[32];
using Str15 = unsigned char[16];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;

// Builds a four-character code from its text, first character in the high byte.
constexpr OSType FOUR_CHAR_CODE(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
           OSType(uint8_t(s[3]));
}

// Platform error codes that the subsystems return and test.
enum : OSErr {
    noErr = 0,
    readErr = -19,
    writErr = -20,
    dirFulErr = -33,
    dskFulErr = -34,
    nsvErr = -35,
    ioErr = -36,
    bdNamErr = -37,
    fnOpnErr = -38,
    eofErr = -39,
    posErr = -40,
    mFulErr = -41,
    tmfoErr = -42,
    fnfErr = -43,
    wPrErr = -44,
    fLckdErr = -45,
    vLckdErr = -46,
    fBsyErr = -47,
    dupFNErr = -48,
    opWrErr = -49,
    paramErr = -50,
    rfNumErr = -51,
    permErr = -54,
    wrPermErr = -61,
    dirNFErr = -120,
    userCanceledErr = -128,
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    resNotFound = -192,
    resFNotFound = -193,
    threadProtocolErr = -619,
    threadNotFoundErr = -618,
    afpAccessDenied = -5000,
};

// Errors thrown by framework code and threads: a platform error code or a four-character code.
using ExceptionCode = SInt32;
// Numbered messages between broadcasters and listeners, and command numbers.
using MessageT = SInt32;
using CommandT = SInt32;

struct Point {
    int32_t v = 0;
    int32_t h = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Rectangles are top, left, bottom, right; coordinates are 32-bit (no 16-bit drawing limits).
struct Rect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Colour components run from 0 to 65535.
struct RGBColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};
