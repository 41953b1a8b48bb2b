#pragma once

// Row transforms between the pixel forms decoders produce and the forms clients ask for.
// A pixel-format word holds the number of components (bits 24-27), the arrangement
// (bit 22 alone: padding first; bits 22 and 20: the extra component last), the data bits
// (8-15) and the storage bits (0-7) of a pixel; 16-bit components are big-endian.

#include <cstdint>

#include "media/codecs/CodecTypes.h"

enum : uint32_t {
    kPxGRAY8 = 0x01020808,
    kPxGRAY16 = 0x01021010,
    kPxAGRAY16 = 0x02021010,
    kPxGRAYA16 = 0x02521010,
    kPxAGRAY32 = 0x02022020,
    kPxGRAYA32 = 0x02522020,
    kPxRGB24 = 0x03021818,
    kPxxRGB24 = 0x03421820,
    kPxRGBx24 = 0x03021820,
    kPxRGB48 = 0x03023030,
    kPxxRGB48 = 0x03423040,
    kPxARGB32 = 0x04022020,
    kPxRGBA32 = 0x04522020,
    kPxARGB64 = 0x04024040,
    kPxRGBA64 = 0x04524040,
};

enum : uint32_t {
    kCSpaceRGB = 1,
    kCSpaceCMYK = 4,
    kCSpaceYCbCr = 5,
    kCSpaceYCCK = 6,
    kCSpaceGray = 7,
    kCSpacePhotoYCC = 8,
    kCSpaceLab = 18,
    kCSpaceAlpha = 0x100,
};

// One component of n bits: indices or gray, n = 1, 2, 4, 8, 16.
constexpr uint32_t PxOneComponent(uint32_t inBits) { return inBits * 0x101 + 0x1020000; }
constexpr uint32_t PxComponents(uint32_t inFormat) { return (inFormat >> 24) & 0xF; }
constexpr uint32_t PxDataBits(uint32_t inFormat) { return (inFormat >> 8) & 0xFF; }
constexpr uint32_t PxStorageBits(uint32_t inFormat) { return inFormat & 0xFF; }
// Components a colour space has, without its alpha mark.
uint32_t cspace2components(uint32_t inColorSpace);

// 0: the exact transform is set up; 1024: the default conversion was chosen and
// ioTargetSpace / ioTargetFormat say what will be delivered; -1: no memory for tables.
[[nodiscard]] int32_t CIS_setup_cspace_conversion(CodecHandle inHandle, uint32_t inSourceSpace, uint32_t inSourceFormat,
                                                  const void* inSourceParams, uint32_t* ioTargetSpace,
                                                  uint32_t* ioTargetFormat, const void* inTargetParams,
                                                  PX_CONVERT_INFO* outInfo);
// 0 when an exact transform exists, else 1024 with the default conversion's target.
int32_t CIS_check_cspace_conversion(CodecHandle inHandle, uint32_t inSourceSpace, uint32_t inSourceFormat,
                                    const void* inSourceParams, uint32_t* ioTargetSpace, uint32_t* ioTargetFormat);

// Runs the conversion over one row; answers the end of what was written.
inline uint8_t* PxConvertRow(const PX_CONVERT_INFO& inInfo, uint8_t* outTarget, const uint8_t* inSource,
                             size_t inBytes) {
    return inInfo.transform(outTarget, inSource, inBytes, inInfo.context);
}
// Releases the conversion's tables, if any, and leaves it empty.
void PxReleaseConversion(CodecHandle inHandle, PX_CONVERT_INFO* ioInfo);
