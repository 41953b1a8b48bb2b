/*
 * Answers questions about the screens by asking the display for its list on each call, so no index
 * or rectangle is cached here. ConstrainToScreen picks the screen with FindScreenFor, then fits
 * the rectangle to that screen's available part.
 */
#include "platform/views/UScreens.h"

#include <algorithm>

#include "platform/display/Display.h"
#include "platform/graphics/Region.h"

SInt32 UScreens::GetScreenCount() { return SInt32(GetDisplay().Screens().size()); }

Rect UScreens::GetScreenBounds(SInt32 inIndex) {
    const auto screens = GetDisplay().Screens();
    return inIndex >= 0 && size_t(inIndex) < screens.size() ? screens[size_t(inIndex)].bounds : Rect{};
}

Rect UScreens::GetAvailableBounds(SInt32 inIndex) {
    const auto screens = GetDisplay().Screens();
    return inIndex >= 0 && size_t(inIndex) < screens.size() ? screens[size_t(inIndex)].available : Rect{};
}

SInt32 UScreens::FindScreenFor(const Rect& inGlobalRect) {
    const auto screens = GetDisplay().Screens();
    SInt32 best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        Rect common;
        if (SectRect(&inGlobalRect, &screens[i].bounds, &common)) {
            const int64_t area = int64_t(common.right - common.left) * (common.bottom - common.top);
            // Strictly greater, so on a tie the lower index wins, and with no overlap the answer
            // stays 0.
            if (area > bestArea) {
                bestArea = area;
                best = SInt32(i);
            }
        }
    }
    return best;
}

Rect UScreens::ConstrainToScreen(const Rect& inGlobalRect) {
    const Rect avail = GetAvailableBounds(FindScreenFor(inGlobalRect));
    if (EmptyRect(&avail)) return inGlobalRect;
    // Shrinking first keeps the upper limit of the clamps from falling below the lower one. With 0
    // to 1000 available, a 300-wide window at 900 moves to 700.
    const SInt32 width = std::min(inGlobalRect.right - inGlobalRect.left, avail.right - avail.left);
    const SInt32 height = std::min(inGlobalRect.bottom - inGlobalRect.top, avail.bottom - avail.top);
    const SInt32 left = std::clamp(inGlobalRect.left, avail.left, avail.right - width);
    const SInt32 top = std::clamp(inGlobalRect.top, avail.top, avail.bottom - height);
    return Rect{top, left, top + height, left + width};
}
