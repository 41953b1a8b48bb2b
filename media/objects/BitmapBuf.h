#pragma once

// One decoded frame of an image: the codec bitmap record as the decoder filled it, with what
// drawing and animation need beside it. The record owns its pixels, its colour table and the
// drawable copy made of it on first draw.

#include <cstdint>
#include <memory>

#include "media/codecs/CodecTypes.h"

class GrafPort;

struct BitmapBuf {
    BitmapBuf();
    ~BitmapBuf();
    BitmapBuf(const BitmapBuf&) = delete;
    BitmapBuf& operator=(const BitmapBuf&) = delete;

    int32_t Width() const { return bitmap.right - bitmap.left; }
    int32_t Height() const { return bitmap.bottom - bitmap.top; }
    // The pixels as a port for drawing, made on first use and kept until the pixels change
    // (ForgetDrawable); null when the pixels cannot be shown. A frame with a side longer than
    // a port can be gets a port scaled down by a whole factor: draw the port's whole rectangle.
    GrafPort* Drawable();
    void ForgetDrawable();

    _gcbitmap bitmap;
    COLOR_ENTRY transparent;  // the codec's transparent colour (copyMode 36)
    int16_t copyMode = 64;    // 36 with a transparent colour, else 64
    int16_t disposal = 0;     // GIF disposal method of the frame
    long delay = 0;           // ticks the frame stays
    BitmapBuf* previous = nullptr;
    BitmapBuf* next = nullptr;

private:
    std::unique_ptr<GrafPort> mDrawable;
};

// A zeroed frame (tag "cbtm", size of the record), or null without memory.
BitmapBuf* CreateBitmap();
// Frees the frame's pixels, colour table and record; null is fine.
void DeleteBitmap(BitmapBuf* inFrame);
// A deep copy (pixels: rows x row bytes, and the colour table), or null without memory.
BitmapBuf* CopyBitmap(const BitmapBuf& inFrame);
