#include "media/objects/GC_Utils.h"

#include "platform/graphics/GWorld.h"

void GC_CopyPort(GrafPtr source, GrafPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                 RgnHandle maskRegion) {
    if (!source || !destination || EmptyRect(sourceRect) || EmptyRect(destinationRect)) return;
    CopyBits(source, destination, sourceRect, destinationRect, srcAlphaOver, maskRegion);
}
