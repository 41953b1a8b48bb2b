/*
 * Makes and disposes of offscreen ports and copies pixels between ports, with scaling, transfer
 * modes and masks. A copy onto a pixel port first works out the visible part of the destination,
 * has Cairo scale the source into a temporary surface covering just that part, then combines it
 * with the destination pixel by pixel. A copy onto a vector port instead edits a full-resolution
 * copy of the source and lets Cairo draw it scaled. Tiling skips both paths and paints a repeating
 * Cairo pattern.
 */
#include "platform/graphics/GWorld.h"

#include <algorithm>
#include <new>

#include "platform/graphics/CairoPort.h"
#include "platform/graphics/QuickDraw.h"

namespace {

// Larger than any screen or page we draw; beyond it a request is a fault, not a picture.
constexpr int64_t kMaxWorldPixels = int64_t(1) << 28;

// Owns its surface. The destructor also releases one that ScaleSource left behind when it failed
// part-way, so callers can simply return.
struct ScaledSource {
    cairo_surface_t* surface = nullptr;  // premultiplied ARGB32, covering `visible` only
    Rect visible{};                      // destination pixels the copy can change
    ~ScaledSource() {
        if (surface) cairo_surface_destroy(surface);
    }
};

// The destination pixels a copy into dstRect can change: inside the clip, the port and the
// mask region. Only these are ever scaled, so a picture drawn into a box far larger than the
// port (a 32,768-pixel image in a page) costs no more than the part that shows.
Rect VisibleBounds(GrafPort& dst, const Rect& dstRect, RgnHandle maskRgn) {
    // The result is a bounding box, so with an irregular clip it may take in pixels that must not
    // change. ForEachPixel therefore walks the exact region again and uses this box only to find
    // its place in the scaled surface.
    Region area = Intersect(Intersect(Region(dstRect), dst.clipRgn), Region(dst.PortRect()));
    if (maskRgn) {
        area = Intersect(area, *maskRgn);
    }
    if (area.IsEmpty()) {
        // An empty rectangle makes ScaleSource answer false, which is how a wholly hidden copy
        // ends early.
        return Rect{};
    }
    return area.Bounds();
}

// The source rectangle scaled to the destination rectangle, in a surface of its own covering
// only `visible` (so that copies within one port read the pixels as they were before the copy).
bool ScaleSource(GrafPort& src, const Rect& srcRect, const Rect& dstRect, const Rect& visible, ScaledSource& out) {
    const int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    // Taken in 64 bits because a destination may be far larger than the port, and the difference
    // of two far-apart edges need not fit in 32.
    const int64_t dw = int64_t(dstRect.right) - dstRect.left, dh = int64_t(dstRect.bottom) - dstRect.top;
    const int32_t vw = visible.right - visible.left, vh = visible.bottom - visible.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || vw <= 0 || vh <= 0) {
        return false;
    }
    out.visible = visible;
    out.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, vw, vh);
    if (cairo_surface_status(out.surface) != CAIRO_STATUS_SUCCESS) {
        return false;  // no memory: nothing is drawn
    }
    cairo_t* cr = cairo_create(out.surface);
    // SOURCE replaces the new surface's pixels outright, so the source's alpha arrives unchanged
    // for the modes that use it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Puts the destination's corner where it falls relative to the visible part, then scales. With
    // a 10-pixel source drawn 20 wide at left 100 and visible from 110, the shift is -10 and the
    // scale 2, so surface column 0 shows source column 5.
    cairo_translate(cr, double(dstRect.left) - visible.left, double(dstRect.top) - visible.top);
    cairo_scale(cr, double(dw) / sw, double(dh) / sh);
    const Rect& pr = src.PortRect();
    // Surface pixels count from 0 while srcRect is in the port's local coordinates, so the port's
    // origin is taken off first.
    cairo_set_source_surface(cr, src.Surface().surface, -(srcRect.left - pr.left), -(srcRect.top - pr.top));
    // An unscaled copy must reproduce pixels exactly, so smoothing is used only when the size
    // changes. PAD repeats the surface's edge pixels, which keeps smoothing from blending the
    // border with transparency.
    cairo_pattern_set_filter(cairo_get_source(cr), sw == dw && sh == dh ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo must finish its drawing before the callers read the pixel data directly.
    cairo_surface_flush(out.surface);
    return true;
}

// Alpha is ignored: only the three colour bytes count.
bool IsWhite(uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }

// Blends each of the four bytes, alpha included, rounding to nearest. Weight 255 gives exactly s
// and weight 0 exactly d; with weight 128, s 255 over d 0 gives (32640 + 127) / 255 = 128.
uint32_t Mix(uint32_t s, uint32_t d, uint32_t weight /* 0..255 of s */) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= ((sc * weight + dc * (255 - weight) + 127) / 255) << shift;
    }
    return out;
}

// Walks every destination pixel that the copy may change and hands the scaled source pixel
// (and the mask pixel, when there is a mask) to `combine`.
template <class F>
void ForEachPixel(GrafPort& dst, const Rect& dstRect, RgnHandle maskRgn, const ScaledSource& scaled,
                  const ScaledSource* mask, F&& combine) {
    const Rect& pr = dst.PortRect();
    Region area = Intersect(Intersect(Region(dstRect), dst.clipRgn), Region(pr));
    if (maskRgn) {
        area = Intersect(area, *maskRgn);
    }
    if (area.IsEmpty()) {
        return;
    }
    uint32_t* pixels = PortPixels(dst);
    // Strides come in bytes and the pointers step in 32-bit pixels, hence the division by 4.
    const int32_t stride = PortStride(dst) / 4;
    const auto* sp = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(scaled.surface));
    const int32_t sstride = cairo_image_surface_get_stride(scaled.surface) / 4;
    const uint32_t* mp =
        mask ? reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(mask->surface)) : nullptr;
    const int32_t mstride = mask ? cairo_image_surface_get_stride(mask->surface) / 4 : 0;
    for (const Rect& r : area.Rects()) {
        for (int32_t v = r.top; v < r.bottom; ++v) {
            uint32_t* row = pixels + size_t(v - pr.top) * size_t(stride);
            // The scaled surface starts at the visible corner and the port's pixels at its own
            // origin, so each has its own offset. The mask is indexed with the source's offset, so
            // both must have been scaled with the same visible rectangle.
            const uint32_t* srow = sp + size_t(v - scaled.visible.top) * size_t(sstride);
            const uint32_t* mrow = mp ? mp + size_t(v - scaled.visible.top) * size_t(mstride) : nullptr;
            for (int32_t h = r.left; h < r.right; ++h) {
                const int32_t sx = h - scaled.visible.left;
                combine(row[h - pr.left], srow[sx], mrow ? mrow[sx] : 0xFF000000u);
            }
        }
    }
    // The pixels were written behind Cairo's back, so it has to be told before it draws on the
    // port again.
    PortPixelsChanged(dst);
}

enum class VectorMask { kNone, kHard, kDeep };

// A copy onto a vector port (a printed page): the source rectangle at its own resolution,
// with what the mode or the mask leaves out made transparent, drawn scaled into the
// destination rectangle through the clip and the mask region. XOR has nothing to invert on
// a page and draws nothing.
void CopyToVector(GrafPort& src, GrafPort* mask, GrafPort& dst, const Rect& srcRect, const Rect* maskRect,
                  const Rect& dstRect, int16_t mode, RgnHandle maskRgn, VectorMask maskKind) {
    const int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    const int64_t dw = int64_t(dstRect.right) - dstRect.left, dh = int64_t(dstRect.bottom) - dstRect.top;
    // The whole source is copied at its own size here, not just the visible part, so the pixel
    // limit applies to the source rectangle.
    if (mode == srcXor || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || int64_t(sw) * sh > kMaxWorldPixels) return;
    const Rect visible = VisibleBounds(dst, dstRect, maskRgn);
    if (visible.right <= visible.left) return;
    // Using one rectangle as both destination and visible part makes the source copy 1:1 and
    // unsmoothed, so the colour tests below see the source's own values. The mask is scaled to the
    // same size, giving one mask pixel for each source pixel.
    const Rect whole{0, 0, sh, sw};
    ScaledSource own, ownMask;
    if (!ScaleSource(src, srcRect, whole, whole, own)) return;
    if (mask && maskRect && !ScaleSource(*mask, *maskRect, whole, whole, ownMask)) return;
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(own.surface));
    const int32_t stride = cairo_image_surface_get_stride(own.surface) / 4;
    const uint32_t* mp =
        mask && maskRect ? reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ownMask.surface)) : nullptr;
    const int32_t mstride = mp ? cairo_image_surface_get_stride(ownMask.surface) / 4 : 0;
    const uint32_t back = 0xFF000000u | (uint32_t(dst.rgbBkColor.red >> 8) << 16) |
                          (uint32_t(dst.rgbBkColor.green >> 8) << 8) | uint32_t(dst.rgbBkColor.blue >> 8);
    for (int32_t v = 0; v < sh; ++v) {
        for (int32_t h = 0; h < sw; ++h) {
            uint32_t& p = pixels[v * stride + h];
            // White is cleared before the srcBic recolouring below, which skips cleared pixels; in
            // the other order the white parts would be painted in the background colour too.
            if ((mode == srcOr || mode == srcBic) && (p & 0xFFFFFF) == 0xFFFFFF) p = 0;
            if (mode == transparent && (p | 0xFF000000u) == back) p = 0;
            if (mode == srcBic && p) p = back;
            if (!mp) continue;
            // The mask's red byte stands for its grey level, and darker means more of the source:
            // black gives 255, white 0.
            const uint32_t dark = 255 - ((mp[v * mstride + h] >> 16) & 0xFF);
            if (maskKind == VectorMask::kHard) {
                if (dark < 128) p = 0;
            } else {
                // Scaling all four bytes keeps the pixel premultiplied. Opaque red 0xFFFF0000
                // under mask level 0x80 has dark 127 and becomes 0x7F7F0000.
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    out |= ((((p >> shift) & 0xFF) * dark + 127) / 255) << shift;
                p = out;
            }
        }
    }
    cairo_surface_mark_dirty(own.surface);
    cairo_t* cr = BeginPortCairo(dst);
    // The mask region is in the port's local coordinates, so it is clipped before the translate
    // and scale below change user space.
    if (maskRgn) {
        for (const Rect& r : maskRgn->Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    cairo_translate(cr, dstRect.left, dstRect.top);
    cairo_scale(cr, double(dw) / sw, double(dh) / sh);
    cairo_set_source_surface(cr, own.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), sw == dw && sh == dh ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // User space is now in source pixels, so this clip is the destination rectangle and stops
    // smoothing from spilling past its edges.
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_clip(cr);
    if (mode == blend)
        cairo_paint_with_alpha(cr, 0.5);
    else
        cairo_paint(cr);
    cairo_destroy(cr);
}

}  // namespace

// The result is set to null before any check, so a caller finds null after either error. A world
// of 16,384 by 16,384 is exactly at the limit and is accepted.
OSErr NewGWorld(GWorldPtr* world, int16_t, const Rect* bounds) {
    *world = nullptr;
    const int64_t w = int64_t(bounds->right) - bounds->left, h = int64_t(bounds->bottom) - bounds->top;
    if (w <= 0 || h <= 0 || w * h > kMaxWorldPixels) {
        return paramErr;
    }
    GrafPort* port = nullptr;
    try {
        port = new GrafPort(int32_t(w), int32_t(h));
    } catch (const std::bad_alloc&) {
        return memFullErr;  // no memory, or a side the surface cannot hold
    }
    // Gives the port the caller's coordinates: with bounds starting at 100, local column 100 is
    // the first pixel column.
    port->SetOrigin(bounds->left, bounds->top);
    *world = port;
    return noErr;
}

// A world that is the current port is unset first, since the current port would otherwise point at
// a deleted object.
void DisposeGWorld(GWorldPtr world) {
    if (GetPort() == world) {
        SetPort(nullptr);
    }
    delete world;
}

void GetGWorld(CGrafPtr* port) { *port = GetPort(); }

void SetGWorld(CGrafPtr port) { SetPort(port); }

// Source and destination may be the same port, even with overlapping rectangles, because the
// source is read in full into its own surface before the destination is written.
void CopyBits(GrafPtr src, GrafPtr dst, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn) {
    if (!src || !dst) return;
    if (IsVectorPort(*dst)) {
        CopyToVector(*src, nullptr, *dst, *srcRect, nullptr, *dstRect, mode, maskRgn, VectorMask::kNone);
        return;
    }
    const Rect visible = VisibleBounds(*dst, *dstRect, maskRgn);
    ScaledSource scaled;
    if (!ScaleSource(*src, *srcRect, *dstRect, visible, scaled)) return;
    const uint32_t back = PixelOf(dst->rgbBkColor);
    switch (mode) {
        case srcOr:
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr, [](uint32_t& d, uint32_t s, uint32_t) {
                if (!IsWhite(s)) d = s;
            });
            break;
        case srcXor:
            // White source pixels leave the destination alone and black ones invert it, so
            // 0x336699 under black becomes 0xCC9966. The destination's alpha byte is kept.
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr, [](uint32_t& d, uint32_t s, uint32_t) {
                // Each source bit that is black (0) flips the destination's bit.
                d = (d & 0xFF000000u) | ((d ^ ~s) & 0xFFFFFF);
            });
            break;
        case srcBic:
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr, [back](uint32_t& d, uint32_t s, uint32_t) {
                if (!IsWhite(s)) d = back;
            });
            break;
        case transparent:
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr, [back](uint32_t& d, uint32_t s, uint32_t) {
                if ((s | 0xFF000000u) != back) d = s;
            });
            break;
        case blend:
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr,
                         [](uint32_t& d, uint32_t s, uint32_t) { d = Mix(s, d, 128); });
            break;
        case srcAlphaOver:
            // Half-transparent red 0x80800000 over white has ia 127: red gives 128 + 127 = 255,
            // green and blue 127, so the result is 0xFFFF7F7F. The cap at 255 keeps a byte from
            // carrying into its neighbour when the source is not properly premultiplied.
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr, [](uint32_t& d, uint32_t s, uint32_t) {
                // Premultiplied over: d = s + d * (1 - as).
                const uint32_t ia = 255 - (s >> 24);
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t c = ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * ia + 127) / 255;
                    out |= std::min<uint32_t>(c, 255) << shift;
                }
                d = out;
            });
            break;
        default:  // srcCopy, ditherCopy and the rest copy
            ForEachPixel(*dst, *dstRect, maskRgn, scaled, nullptr, [](uint32_t& d, uint32_t s, uint32_t) { d = s; });
            break;
    }
}

// The mask's red byte sets how much of the source replaces the destination: black takes the
// source, white keeps the destination, and level 0xC0 mixes in 63 parts of 255.
void CopyDeepMask(GrafPtr src, GrafPtr mask, GrafPtr dst, const Rect* srcRect, const Rect* maskRect,
                  const Rect* dstRect, int16_t, RgnHandle maskRgn) {
    if (!src || !mask || !dst) return;
    if (IsVectorPort(*dst)) {
        CopyToVector(*src, mask, *dst, *srcRect, maskRect, *dstRect, srcCopy, maskRgn, VectorMask::kDeep);
        return;
    }
    const Rect visible = VisibleBounds(*dst, *dstRect, maskRgn);
    ScaledSource scaled, scaledMask;
    if (!ScaleSource(*src, *srcRect, *dstRect, visible, scaled) ||
        !ScaleSource(*mask, *maskRect, *dstRect, visible, scaledMask))
        return;
    ForEachPixel(*dst, *dstRect, maskRgn, scaled, &scaledMask,
                 [](uint32_t& d, uint32_t s, uint32_t m) { d = Mix(s, d, 255 - ((m >> 16) & 0xFF)); });
}

void TileBits(GrafPtr src, GrafPtr dst, const Rect* dstRect, int32_t originH, int32_t originV, bool repeatH,
              bool repeatV) {
    if (!src || !dst || !dstRect || src->Width() <= 0 || src->Height() <= 0) return;
    Rect area = *dstRect;
    // An axis that does not repeat paints only where its one copy lies.
    if (!repeatH) {
        // With origin 10, a source 50 wide and a destination from 0 to 200, the area shrinks to 10
        // to 60. The pattern repeats on both axes regardless, so this cut is what holds an axis to
        // one copy.
        area.left = std::max<int64_t>(area.left, originH);
        area.right = int32_t(std::min<int64_t>(area.right, int64_t(originH) + src->Width()));
    }
    if (!repeatV) {
        area.top = std::max<int64_t>(area.top, originV);
        area.bottom = int32_t(std::min<int64_t>(area.bottom, int64_t(originV) + src->Height()));
    }
    if (area.right <= area.left || area.bottom <= area.top) return;
    cairo_surface_flush(src->Surface().surface);
    cairo_t* cr = BeginPortCairo(*dst);
    cairo_rectangle(cr, area.left, area.top, double(area.right) - area.left, double(area.bottom) - area.top);
    cairo_clip(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src->Surface().surface);
    cairo_matrix_t matrix;
    // A pattern matrix maps user space to pattern space, so the origin is subtracted: the point at
    // the origin samples the source's first pixel.
    cairo_matrix_init_translate(&matrix, -double(originH), -double(originV));
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
}
