#pragma once

// UGraphicUtils: shades of a colour for bevelled edges (an hr's light and dark sides).

#include "platform/toolbox/Types.h"

namespace UGraphicUtils {

// Half way to black.
RGBColor Darken(const RGBColor& color);
// Half way to white.
RGBColor Lighten(const RGBColor& color);

}  // namespace UGraphicUtils

// The framework's grey ramp: 0 is white, each step 1/15 darker, 13 and above black.
namespace UGAColorRamp {
RGBColor GetColor(UInt8 inIndex);
}  // namespace UGAColorRamp
