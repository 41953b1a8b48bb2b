/*
 * Computes colour shades by integer arithmetic on the 16-bit channels.
 */
#include "platform/graphics/UGraphicUtils.h"

namespace UGraphicUtils {

RGBColor Darken(const RGBColor& color) {
    return RGBColor{uint16_t(color.red / 2), uint16_t(color.green / 2), uint16_t(color.blue / 2)};
}

RGBColor Lighten(const RGBColor& color) {
    // Cannot overflow: 0x8000 gives 0x8000 + 0x3FFF = 0xBFFF.
    auto up = [](uint16_t c) { return uint16_t(c + (0xFFFF - c) / 2); };
    return RGBColor{up(color.red), up(color.green), up(color.blue)};
}

}  // namespace UGraphicUtils

RGBColor UGAColorRamp::GetColor(UInt8 inIndex) {
    // Index 12 gives 0x3333; 13 goes straight to 0.
    const UInt16 level = inIndex >= 13 ? 0 : UInt16(0xFFFF - inIndex * 0x1111);
    return RGBColor{level, level, level};
}
