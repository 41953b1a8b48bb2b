/*
 * Draws codec bitmaps and ready-made ports into a destination port. GC_CopyBits widens the bitmap
 * to ARGB, loads it into a temporary port and hands that to GC_CopyPort, which draws it with
 * CopyBits. Nothing is kept between calls, so GC_CopyBits converts the whole bitmap each time,
 * even for a small source rectangle.
 */
#include "media/objects/GC_Utils.h"

#include <memory>
#include <new>
#include <vector>

#include "media/codecs/CodecTypes.h"
#include "media/codecs/PictureARGB.h"
#include "platform/graphics/GWorld.h"

void GC_CopyBits(const _gcbitmap* bitmap, GrafPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                 SInt16 mode, RgnHandle maskRegion, bool /*printing*/) {
    if (!bitmap || !destination || !sourceRect || !destinationRect) return;
    COLOR_ENTRY key;
    key.red = destination->rgbBkColor.red;
    key.green = destination->rgbBkColor.green;
    key.blue = destination->rgbBkColor.blue;
    std::vector<uint8_t> argb;
    // The mode matters only here: the colour to leave out is settled during the conversion, and
    // GC_CopyPort takes no mode.
    if (!BitmapToARGB(*bitmap, mode == transparent ? &key : nullptr, &argb)) return;
    const int32_t width = bitmap->right - bitmap->left, height = bitmap->bottom - bitmap->top;
    std::unique_ptr<GrafPort> source;
    try {
        source = std::make_unique<GrafPort>(width, height);
    } catch (const std::bad_alloc&) {
        return;
    }
    source->SetPixelsFromARGB(argb.data(), width * 4, width, height);
    // The source rectangle is in the bitmap's coordinates; the port's start at its top-left.
    Rect from = *sourceRect;
    // With a bitmap at left 10, top 20, a source of left 10, top 20, right 60, bottom 70 becomes
    // 0, 0, 50, 50.
    OffsetRect(&from, -bitmap->left, -bitmap->top);
    GC_CopyPort(source.get(), destination, &from, destinationRect, maskRegion);
}

void GC_CopyPort(GrafPtr source, GrafPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                 RgnHandle maskRegion) {
    if (!source || !destination || EmptyRect(sourceRect) || EmptyRect(destinationRect)) return;
    // Every decoded frame is ARGB: opaque pixels copy, the others blend by their alpha.
    CopyBits(source, destination, sourceRect, destinationRect, srcAlphaOver, maskRegion);
}
