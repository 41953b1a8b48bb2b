#include "document/layout/PaintImage.h"

#include "document/layout/LayoutDocument.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/PictureStore.h"
#include "document/tree/TreeDocument.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"

#include <algorithm>

int32_t PaintImage::Width() const { return mPixels->Width(); }
int32_t PaintImage::Height() const { return mPixels->Height(); }

void PaintImage::Draw(const Rect& update, long top, long left, long bottom, long right, bool repeatX, bool repeatY,
                      long originX, long originY) {
    GrafPtr port = GetPort();
    if (!port) return;
    Rect area{int32_t(std::max<long>(top, update.top)), int32_t(std::max<long>(left, update.left)),
              int32_t(std::min<long>(bottom, update.bottom)), int32_t(std::min<long>(right, update.right))};
    if (area.bottom <= area.top || area.right <= area.left) return;
    TileBits(mPixels, port, &area, int32_t(left + originX), int32_t(top + originY), repeatX, repeatY);
}

PaintImage* PaintImage::ForBackground(Node* node, short index, LayoutProperties* style) {
    if (!node) return nullptr;
    if (!style) style = node->GetLayoutPropertiesIfAny();
    const char* url = style ? style->GetBackgroundImage() : nullptr;
    if (!url || !*url) return nullptr;
    const LayoutDocument* owner = LayoutDocument::Of(node);
    if (owner && !owner->ShowsBackgroundImages()) return nullptr;
    // The element's picture of the image cache (its own, its first letter's or its first
    // line's), drawn from the frame it shows now (the caller draws at once: the one borrowing
    // picture serves every call).
    GrafPort* pixels = GetPictureStore().GetFrame(node->GetBackgroundImage(index), node);
    if (!pixels) return nullptr;
    static PaintImage borrowing;
    borrowing.mPixels = pixels;
    return &borrowing;
}
