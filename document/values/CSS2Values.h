#pragma once

// The CSS value records of the style engine that the tree's attribute readers fill in too;
// kept apart from CSSValue.h so the tree's headers stay light.

#include <cstdint>

// Unit kinds used by the tree: 0 number, 1 percent, 2 em, 3 pixels, 5 ex, 9 points, 11 auto, 12 the
// line height "normal" (a number, 1.12, where a pixel size is wanted; layout gives lines of it
// the height of their font).
enum : int32_t {
    kCSSUnitNumber = 0,
    kCSSUnitPercent = 1,
    kCSSUnitEm = 2,
    kCSSUnitPixels = 3,
    kCSSUnitEx = 5,
    kCSSUnitPoints = 9,
    kCSSUnitAuto = 11,
    kCSSUnitNormal = 12,
};

struct CSS2Unit {
    float value = 0;
    int32_t unit = kCSSUnitNumber;
    friend bool operator==(const CSS2Unit&, const CSS2Unit&) = default;
};

struct CSS2Length {
    int32_t keyword = 0;  // 0 for a number
    float value = 0;
    int32_t unit = kCSSUnitNumber;
    friend bool operator==(const CSS2Length&, const CSS2Length&) = default;
};

// keyword 0 means a plain RGB colour; components run from 0 to 65535.
struct CSS2Color {
    int32_t keyword = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    friend bool operator==(const CSS2Color&, const CSS2Color&) = default;
};
