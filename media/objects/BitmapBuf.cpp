/*
 * Turns a decoded codec bitmap into a port that can be drawn, and creates, copies and frees such
 * frames. The port is built on the first successful Drawable call and reused until ForgetDrawable
 * drops it, so code that changes the pixels must call ForgetDrawable before the next draw. Pixels
 * are malloc memory while colour tables belong to the codec layer's allocator, and each must go
 * back to where it came from.
 */
#include "media/objects/BitmapBuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PictureARGB.h"
#include "platform/graphics/GrafPort.h"

BitmapBuf::BitmapBuf() = default;

BitmapBuf::~BitmapBuf() {
    std::free(bitmap.pixels);
    // Colour tables come from the codec layer's allocator, copies too.
    CI_mfree(nullptr, bitmap.colorTable);
}

GrafPort* BitmapBuf::Drawable() {
    if (mDrawable) return mDrawable.get();
    const int32_t width = Width(), height = Height();
    if (width < 1 || height < 1) return nullptr;
    std::vector<uint8_t> argb;
    // A frame drawn in transparent mode leaves out its transparent colour.
    if (!BitmapToARGB(bitmap, copyMode == 36 ? &transparent : nullptr, &argb)) return nullptr;
    // A frame larger than a port can be (a side past 32,767 pixels) is kept every step-th
    // pixel: callers draw the whole port scaled into their box.
    int32_t step = 1;
    while (!GrafPort::CanHold((int64_t(width) + step - 1) / step, (int64_t(height) + step - 1) / step)) ++step;
    // Rounding up keeps a pixel for a last, partial group: 5 columns at step 2 give 3, read from
    // columns 0, 2 and 4, so the sampling below stays inside the row.
    const int32_t portWidth = (width + step - 1) / step, portHeight = (height + step - 1) / step;
    if (step > 1) {
        std::vector<uint8_t> sampled(size_t(portWidth) * size_t(portHeight) * 4);
        for (int32_t y = 0; y < portHeight; ++y)
            for (int32_t x = 0; x < portWidth; ++x)
                std::memcpy(&sampled[(size_t(y) * size_t(portWidth) + size_t(x)) * 4],
                            &argb[(size_t(y) * size_t(step) * size_t(width) + size_t(x) * size_t(step)) * 4], 4);
        argb.swap(sampled);
    }
    try {
        mDrawable = std::make_unique<GrafPort>(portWidth, portHeight);
    } catch (const std::bad_alloc&) {
        // mDrawable is still empty here, so a later call tries again.
        return nullptr;
    }
    mDrawable->SetPixelsFromARGB(argb.data(), portWidth * 4, portWidth, portHeight);
    return mDrawable.get();
}

void BitmapBuf::ForgetDrawable() { mDrawable.reset(); }

BitmapBuf* CreateBitmap() { return new (std::nothrow) BitmapBuf(); }

void DeleteBitmap(BitmapBuf* inFrame) { delete inFrame; }

// The copy starts outside any frame list and without a drawable: previous, next and mDrawable are
// not taken over.
BitmapBuf* CopyBitmap(const BitmapBuf& inFrame) {
    BitmapBuf* copy = CreateBitmap();
    if (!copy) return nullptr;
    copy->bitmap = inFrame.bitmap;
    // The record assignment copied the source's pointers. They are cleared before anything can
    // fail, or DeleteBitmap on the copy would free the source's memory.
    copy->bitmap.pixels = nullptr;
    copy->bitmap.colorTable = nullptr;
    copy->transparent = inFrame.transparent;
    copy->copyMode = inFrame.copyMode;
    copy->disposal = inFrame.disposal;
    copy->delay = inFrame.delay;
    // A negative height counts as 0 rows; cast straight to size_t it would become a huge count.
    const size_t bytes = size_t(std::max(inFrame.Height(), 0)) * inFrame.bitmap.rowBytes;
    if (inFrame.bitmap.pixels && bytes > 0) {
        copy->bitmap.pixels = static_cast<uint8_t*>(std::malloc(bytes));
        if (!copy->bitmap.pixels) {
            DeleteBitmap(copy);
            return nullptr;
        }
        std::memcpy(copy->bitmap.pixels, inFrame.bitmap.pixels, bytes);
    }
    if (inFrame.bitmap.colorTable) {
        // A table of more than 256 entries (16-bit grey) runs past the record's end.
        const size_t bytes = std::max<size_t>(sizeof(COLOR_TAB256),
                                              kColorTableHeaderSize + 8 * size_t(inFrame.bitmap.colorTable->count));
        copy->bitmap.colorTable = static_cast<COLOR_TAB256*>(CI_malloc(nullptr, bytes));
        if (!copy->bitmap.colorTable) {
            DeleteBitmap(copy);
            return nullptr;
        }
        std::memcpy(copy->bitmap.colorTable, inFrame.bitmap.colorTable, bytes);
    }
    return copy;
}
