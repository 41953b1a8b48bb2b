#pragma once

// Rectangles and colours as the platform tests write them.

#include "platform/toolbox/Types.h"

// A rectangle by its left, top, right and bottom (the record keeps top first).
inline Rect R(int32_t left, int32_t top, int32_t right, int32_t bottom) { return Rect{top, left, bottom, right}; }

inline const RGBColor kRed{0xFFFF, 0, 0};
inline const RGBColor kBlue{0, 0, 0xFFFF};
