/*
 * Shapes are turned into Regions and then into pixels, in the current port held by gPort. Outside
 * region recording a shape call first offers itself to an open picture; if that takes it, nothing
 * is drawn, and the replay makes the same call again. Otherwise lines, frames and paints go
 * through PenPaint with the pen's mode and pattern, while erase, invert and fill give
 * PaintRegionPixels their own. That function cuts the region to the clip and the port, then writes
 * pixels itself or hands vector ports to PaintRegionVector.
 */
#include "platform/graphics/QuickDraw.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/graphics/CairoPort.h"
#include "platform/graphics/Picture.h"

// A byte is one row of the 8-by-8 tile, its high bit the leftmost pixel. The painting code
// compares whole patterns with the black and white ones to find the cases that need no bit tests.
const Pattern kBlackPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
const Pattern kWhitePattern{{0, 0, 0, 0, 0, 0, 0, 0}};
const Pattern kGrayPattern{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
const Pattern kLightGrayPattern{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
const Pattern kDarkGrayPattern{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

namespace {

// Borrowed, not owned: whoever destroys a port must first make another one, or null, current.
GrafPtr gPort = nullptr;

// Inverts the colour of a premultiplied pixel and leaves its alpha: c' = a - c.
uint32_t InvertPixel(uint32_t p) {
    // A premultiplied component is at most its alpha, so the subtractions cannot borrow from the
    // next byte. With a = 0x80 a component of 0x30 becomes 0x50, and 0x50 turns back into 0x30; a
    // fully transparent pixel stays zero.
    const uint32_t a = p >> 24;
    return (a << 24) | ((a - ((p >> 16) & 0xFF)) << 16) | ((a - ((p >> 8) & 0xFF)) << 8) | (a - (p & 0xFF));
}

// The one place shapes reach pixels: the region (local coordinates) is cut to the clip and
// the surface, and each pixel is set by the mode and the pattern bit at its local position.
void PaintRegionPixels(GrafPort& port, const Region& shape, int16_t mode, const Pattern& pat, const RGBColor& foreColor,
                       const RGBColor& backColor) {
    const Rect& pr = port.PortRect();
    // The loops below index the pixel buffer without further checks and rely on this cut to the
    // port rectangle to stay inside it.
    const Region visible = Intersect(Intersect(shape, port.clipRgn), Region(pr));
    if (visible.IsEmpty()) {
        return;
    }
    if (IsVectorPort(port)) {
        PaintRegionVector(port, visible, mode, pat, foreColor, backColor);
        return;
    }
    uint32_t* pixels = PortPixels(port);
    const int32_t stride = PortStride(port) / 4;
    const uint32_t fore = PixelOf(foreColor), back = PixelOf(backColor);
    const bool solid = pat == kBlackPattern;
    const bool blank = pat == kWhitePattern;  // erasing: every pixel takes the background
    for (const Rect& r : visible.Rects()) {
        // A solid pattern gives the foreground in patCopy and patOr and the background in patBic
        // and notPatCopy; a blank one gives the background in patCopy and the foreground in
        // notPatCopy. Solid XOR stays out because its result depends on the pixel underneath.
        if ((solid && (mode == patCopy || mode == patOr || mode == patBic || mode == notPatCopy)) ||
            (blank && (mode == patCopy || mode == notPatCopy))) {
            // Every pixel gets one colour: fill whole rows.
            const uint32_t value =
                blank ? (mode == patCopy ? back : fore) : (mode == patCopy || mode == patOr ? fore : back);
            for (int32_t v = r.top; v < r.bottom; ++v) {
                uint32_t* row = pixels + size_t(v - pr.top) * size_t(stride) + (r.left - pr.left);
                std::fill_n(row, size_t(r.right - r.left), value);
            }
            continue;
        }
        for (int32_t v = r.top; v < r.bottom; ++v) {
            uint32_t* row = pixels + size_t(v - pr.top) * size_t(stride);
            // Masking after the cast to unsigned keeps the tile continuous across zero: v = -1
            // takes row 7, v = 0 takes row 0. Since local coordinates pick the bit, neighbouring
            // shapes share one unbroken pattern.
            const uint8_t bits = pat.pat[uint32_t(v) & 7];
            for (int32_t h = r.left; h < r.right; ++h) {
                uint32_t& px = row[h - pr.left];
                const bool bit = solid || ((bits >> (7 - (uint32_t(h) & 7))) & 1);
                switch (mode) {
                    case patCopy: px = bit ? fore : back; break;
                    case notPatCopy: px = bit ? back : fore; break;
                    case patOr:
                        if (bit) px = fore;
                        break;
                    case patBic:
                        if (bit) px = back;
                        break;
                    // XOR inverts what lies under the set bits; drawing twice restores it.
                    case patXor:
                        if (bit) px = InvertPixel(px);
                        break;
                    default: px = bit ? fore : back; break;
                }
            }
        }
    }
    PortPixelsChanged(port);
}

}  // namespace

// Colours the set and clear bits by Cairo fills instead of pixel writes. patXor draws nothing
// here, as it would have to read what lies beneath.
void PaintRegionVector(GrafPort& port, const Region& visible, int16_t mode, const Pattern& pat,
                       const RGBColor& foreColor, const RGBColor& backColor) {
    if (mode == patXor || visible.IsEmpty()) return;
    const bool solid = pat == kBlackPattern, blank = pat == kWhitePattern;
    // Which colour the set bits and the clear bits take (none: left as it is).
    const RGBColor* setColour = nullptr;
    const RGBColor* clearColour = nullptr;
    switch (mode) {
        case notPatCopy:
            setColour = &backColor;
            clearColour = &foreColor;
            break;
        case patOr: setColour = &foreColor; break;
        case patBic: setColour = &backColor; break;
        default:
            setColour = &foreColor;
            clearColour = &backColor;
            break;
    }
    cairo_t* cr = BeginPortCairo(port);
    for (const Rect& r : visible.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    auto paint = [cr](const RGBColor& c) {
        cairo_set_source_rgb(cr, ToCairoComponent(c.red), ToCairoComponent(c.green), ToCairoComponent(c.blue));
        cairo_paint(cr);
    };
    if (solid || blank) {
        const RGBColor* only = solid ? setColour : clearColour;
        if (only) paint(*only);
        cairo_destroy(cr);
        return;
    }
    if (clearColour) paint(*clearColour);
    // The set bits as an 8-by-8 tile anchored at the port's origin, as the pixel path does.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
    const int32_t stride = cairo_image_surface_get_stride(tile) / 4;
    const uint32_t colour = PixelOf(*setColour);
    // Clear bits are stored as transparent zero, so they let the colour painted above, or in patOr
    // and patBic the earlier drawing, show through.
    for (int v = 0; v < 8; ++v)
        for (int h = 0; h < 8; ++h) data[v * stride + h] = ((pat.pat[v] >> (7 - h)) & 1) ? colour : 0;
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
    cairo_destroy(cr);
}

namespace {

// When the current port records a picture, the call is recorded (with the port's state) and
// not drawn.
template <class F>
bool Recorded(GrafPort& port, F&& f) {
    if (!port.picSave) {
        return false;
    }
    // Append copies the port's state now, so later changes to pen, colours or clip do not reach
    // this operation.
    port.picSave->Append(port, std::function<void()>(std::forward<F>(f)));
    return true;
}

void PenPaint(GrafPort& port, const Region& shape) {
    // A negative pnVis hides lines, frames and paints; erase, invert and fill calls do not pass
    // here and still draw.
    if (port.pnVis < 0) {
        return;
    }
    PaintRegionPixels(port, shape, port.pen.pnMode, port.pen.pnPat, port.rgbFgColor, port.rgbBkColor);
}

// The outline of a shape as the pen frames it: the shape less the shape shrunk by the pen.
Region FrameOf(const Region& shape, const PenState& pen) {
    // A 10-wide rectangle with a 1-wide pen has an inner part from 1 to 9. A pen too thick for a
    // rectangle leaves no inner part, so the frame is the whole shape; a zero pen leaves inner
    // equal to shape, so the frame is empty.
    Region inner = shape;
    inner.Inset(pen.pnSize.h, pen.pnSize.v);
    return Difference(shape, inner);
}

// The pixels a pen covers when swept along a line: the pen's rectangle at every point of a
// Bresenham walk from a to b. Each row of a swept rectangle is one span.
Region LineRegion(Point a, Point b, Point penSize) {
    const int32_t pw = std::max(penSize.h, 0), ph = std::max(penSize.v, 0);
    if (pw == 0 || ph == 0) {
        return Region();
    }
    // Straight lines need no walk. Both end points are covered: from h = 2 to h = 10 at v = 5 a
    // 1-by-1 pen gives left 2, right 11, top 5, bottom 6.
    if (a.v == b.v || a.h == b.h) {
        return Region(Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v) + ph, std::max(a.h, b.h) + pw});
    }
    const int32_t top = std::min(a.v, b.v);
    const int32_t bottom = std::max(a.v, b.v) + ph;
    // One span per row is enough, because the walk does not turn back on either axis and so leaves
    // no gap in a row. The limits start reversed so that the first pen position replaces them.
    std::vector<std::pair<int32_t, int32_t>> rows(size_t(bottom - top), {INT32_MAX, INT32_MIN});
    int32_t x = a.h, y = a.v;
    const int32_t dx = std::abs(b.h - a.h), dy = -std::abs(b.v - a.v);
    const int32_t sx = a.h < b.h ? 1 : -1, sy = a.v < b.v ? 1 : -1;
    // From h 0, v 0 to h 4, v 2: dx = 4, dy = -2, err = 2. The walk visits (0,0), (1,1), (2,1),
    // (3,2), (4,2) as h, v, so a 1-by-1 pen gives the row spans 0 to 1, 1 to 3 and 3 to 5.
    int32_t err = dx + dy;
    for (;;) {
        for (int32_t r = y; r < y + ph; ++r) {
            auto& span = rows[size_t(r - top)];
            span.first = std::min(span.first, x);
            span.second = std::max(span.second, x + pw);
        }
        if (x == b.h && y == b.v) {
            break;
        }
        // Both tests use the error from before the step, so that one pass can move on both axes.
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    std::vector<std::vector<int32_t>> spans(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].first < rows[i].second) {
            spans[i] = {rows[i].first, rows[i].second};
        }
    }
    return Region::FromRows(top, spans);
}

// Frames the outline of a shape, or gathers it into the region being built.
void FrameShape(GrafPort& port, const Region& shape) {
    // The full shape goes in, not its pen outline, and where it overlaps what was gathered before,
    // the two cancel.
    if (port.rgnSave) {
        *port.rgnSave = SymmetricDifference(*port.rgnSave, shape);
        return;
    }
    PenPaint(port, FrameOf(shape, port.pen));
}

}  // namespace

void SetPort(GrafPtr port) { gPort = port; }
GrafPtr GetPort() { return gPort; }
void GetPort(GrafPtr* port) { *port = gPort; }

void SetOrigin(int32_t h, int32_t v) {
    if (gPort) gPort->SetOrigin(h, v);
}

void ClipRect(const Rect* r) {
    if (gPort) gPort->clipRgn.SetRect(*r);
}

void SetClip(RgnHandle rgn) {
    if (gPort) gPort->clipRgn = *rgn;
}

void GetClip(RgnHandle rgn) {
    if (gPort) *rgn = gPort->clipRgn;
}

void LocalToGlobal(Point* p) {
    if (!gPort) return;
    p->h -= gPort->PortRect().left;
    p->v -= gPort->PortRect().top;
}

// The port is remembered as well as the clip, so the destructor restores the right one even if
// another port is current by then. The port has to outlive this object.
StClipRgnState::StClipRgnState() : mPort(gPort) {
    if (mPort) mSaved = mPort->clipRgn;
}

// The delegated constructor saves the old clip before it is replaced; a null newClip leaves the
// clip as it is.
StClipRgnState::StClipRgnState(RgnHandle newClip) : StClipRgnState() {
    if (mPort && newClip) mPort->clipRgn = *newClip;
}

StClipRgnState::~StClipRgnState() {
    if (mPort) mPort->clipRgn = mSaved;
}

// The pen's location is kept; size, mode and pattern are reset.
void PenNormal() {
    if (!gPort) return;
    gPort->pen.pnSize = Point{1, 1};
    gPort->pen.pnMode = patCopy;
    gPort->pen.pnPat = kBlackPattern;
}

void PenSize(int32_t width, int32_t height) {
    if (gPort) gPort->pen.pnSize = Point{height, width};
}

void PenMode(int16_t mode) {
    if (gPort) gPort->pen.pnMode = mode;
}

void PenPat(const Pattern* pat) {
    if (gPort) gPort->pen.pnPat = *pat;
}

void GetPenState(PenState* state) {
    if (gPort) *state = gPort->pen;
}

void SetPenState(const PenState* state) {
    if (gPort) gPort->pen = *state;
}

void RGBForeColor(const RGBColor* color) {
    if (gPort) gPort->rgbFgColor = *color;
}

void RGBBackColor(const RGBColor* color) {
    if (gPort) gPort->rgbBkColor = *color;
}

void GetForeColor(RGBColor* color) { *color = gPort ? gPort->rgbFgColor : RGBColor{}; }

void GetBackColor(RGBColor* color) { *color = gPort ? gPort->rgbBkColor : RGBColor{0xFFFF, 0xFFFF, 0xFFFF}; }

void MoveTo(int32_t h, int32_t v) {
    if (gPort) gPort->pen.pnLoc = Point{v, h};
}

void Move(int32_t dh, int32_t dv) {
    if (gPort) gPort->pen.pnLoc = Point{gPort->pen.pnLoc.v + dv, gPort->pen.pnLoc.h + dh};
}

void LineTo(int32_t h, int32_t v) {
    if (!gPort) return;
    GrafPort& port = *gPort;
    const Point from = port.pen.pnLoc, to{v, h};
    // Moved before recording, so the pen ends at the same place whether the line is drawn or
    // recorded. The state saved with the operation therefore already holds the end point, which is
    // why the closure starts with its own MoveTo.
    port.pen.pnLoc = to;
    if (Recorded(port, [from, to] {
            MoveTo(from.h, from.v);
            LineTo(to.h, to.v);
        })) {
        return;
    }
    PenPaint(port, LineRegion(from, to, port.pen.pnSize));
}

void Line(int32_t dh, int32_t dv) {
    if (gPort) LineTo(gPort->pen.pnLoc.h + dh, gPort->pen.pnLoc.v + dv);
}

void GetPen(Point* p) { *p = gPort ? gPort->pen.pnLoc : Point{}; }

// Every shape call has the same steps: record when a picture is open, then draw.
#define TOLM_SHAPE_CALL(call, draw)            \
    if (!gPort) return;                        \
    GrafPort& port = *gPort;                   \
    if (Recorded(port, [=] { call; })) return; \
    draw

// The shape calls copy their arguments first, because a recorded closure may run long after the
// caller's rectangle is gone. On replay the closure calls the same function again, and with no
// picture open in that port it draws.
void FrameRect(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(FrameRect(&rr), FrameShape(port, Region(rr)));
}

void PaintRect(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(PaintRect(&rr), PenPaint(port, Region(rr)));
}

void EraseRect(const Rect* r) {
    const Rect rr = *r;
    // Copying with the all-clear pattern gives the shape the background colour; the pen's mode and
    // pattern play no part.
    TOLM_SHAPE_CALL(EraseRect(&rr),
                    PaintRegionPixels(port, Region(rr), patCopy, kWhitePattern, port.rgbFgColor, port.rgbBkColor));
}

void InvertRect(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(InvertRect(&rr),
                    PaintRegionPixels(port, Region(rr), patXor, kBlackPattern, port.rgbFgColor, port.rgbBkColor));
}

void FillRect(const Rect* r, const Pattern* pat) {
    const Rect rr = *r;
    const Pattern pp = *pat;
    TOLM_SHAPE_CALL(FillRect(&rr, &pp),
                    PaintRegionPixels(port, Region(rr), patCopy, pp, port.rgbFgColor, port.rgbBkColor));
}

void FrameOval(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(FrameOval(&rr), FrameShape(port, Region::FromOval(rr)));
}

void PaintOval(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(PaintOval(&rr), PenPaint(port, Region::FromOval(rr)));
}

void EraseOval(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(EraseOval(&rr), PaintRegionPixels(port, Region::FromOval(rr), patCopy, kWhitePattern,
                                                      port.rgbFgColor, port.rgbBkColor));
}

void InvertOval(const Rect* r) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(InvertOval(&rr), PaintRegionPixels(port, Region::FromOval(rr), patXor, kBlackPattern,
                                                       port.rgbFgColor, port.rgbBkColor));
}

void FrameRoundRect(const Rect* r, int32_t ow, int32_t oh) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(FrameRoundRect(&rr, ow, oh), FrameShape(port, Region::FromRoundRect(rr, ow, oh)));
}

void PaintRoundRect(const Rect* r, int32_t ow, int32_t oh) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(PaintRoundRect(&rr, ow, oh), PenPaint(port, Region::FromRoundRect(rr, ow, oh)));
}

void EraseRoundRect(const Rect* r, int32_t ow, int32_t oh) {
    const Rect rr = *r;
    TOLM_SHAPE_CALL(EraseRoundRect(&rr, ow, oh), PaintRegionPixels(port, Region::FromRoundRect(rr, ow, oh), patCopy,
                                                                   kWhitePattern, port.rgbFgColor, port.rgbBkColor));
}

void FrameRgn(RgnHandle rgn) {
    const Region rr = *rgn;
    TOLM_SHAPE_CALL(
        {
            Region copy = rr;
            FrameRgn(&copy);
        },
        FrameShape(port, rr));
}

void PaintRgn(RgnHandle rgn) {
    const Region rr = *rgn;
    TOLM_SHAPE_CALL(
        {
            Region copy = rr;
            PaintRgn(&copy);
        },
        PenPaint(port, rr));
}

void EraseRgn(RgnHandle rgn) {
    const Region rr = *rgn;
    TOLM_SHAPE_CALL(
        {
            Region copy = rr;
            EraseRgn(&copy);
        },
        PaintRegionPixels(port, rr, patCopy, kWhitePattern, port.rgbFgColor, port.rgbBkColor));
}

void InvertRgn(RgnHandle rgn) {
    const Region rr = *rgn;
    TOLM_SHAPE_CALL(
        {
            Region copy = rr;
            InvertRgn(&copy);
        },
        PaintRegionPixels(port, rr, patXor, kBlackPattern, port.rgbFgColor, port.rgbBkColor));
}

void FillRgn(RgnHandle rgn, const Pattern* pat) {
    const Region rr = *rgn;
    const Pattern pp = *pat;
    TOLM_SHAPE_CALL(
        {
            Region copy = rr;
            FillRgn(&copy, &pp);
        },
        PaintRegionPixels(port, rr, patCopy, pp, port.rgbFgColor, port.rgbBkColor));
}

void FramePoly(std::span<const Point> points) {
    if (!gPort || points.empty()) return;
    GrafPort& port = *gPort;
    if (port.rgnSave) {
        FrameShape(port, Region::FromPolygon(points));
        return;
    }
    const std::vector<Point> pts(points.begin(), points.end());
    if (Recorded(port, [pts] { FramePoly(pts); })) return;
    // The outline is the pen swept along each side; sides are unioned so that a shared
    // corner is painted once (it matters in XOR mode).
    Region outline;
    // The last point is not joined to the first; a closed outline needs the first point repeated
    // at the end. A single point gives no side and paints nothing.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        outline = Union(outline, LineRegion(pts[i], pts[i + 1], port.pen.pnSize));
    }
    port.pen.pnLoc = pts.back();
    PenPaint(port, outline);
}

void PaintPoly(std::span<const Point> points) {
    if (!gPort) return;
    GrafPort& port = *gPort;
    const std::vector<Point> pts(points.begin(), points.end());
    if (Recorded(port, [pts] { PaintPoly(pts); })) return;
    PenPaint(port, Region::FromPolygon(pts));
}

#undef TOLM_SHAPE_CALL

void OpenRgn() {
    if (!gPort) return;
    // A region left open by an earlier OpenRgn is dropped, and gathering starts afresh.
    delete gPort->rgnSave;
    gPort->rgnSave = new Region();
}

// Hands the gathered region over and ends gathering, so frames are drawn again. Without an open
// region dst becomes empty.
void CloseRgn(RgnHandle dst) {
    if (!gPort || !gPort->rgnSave) {
        if (dst) dst->SetEmpty();
        return;
    }
    *dst = *gPort->rgnSave;
    delete gPort->rgnSave;
    gPort->rgnSave = nullptr;
}

void ScrollRect(const Rect* r, int32_t dh, int32_t dv, RgnHandle updateRgn) {
    if (!gPort) return;
    GrafPort& port = *gPort;
    const Region area = Intersect(Intersect(Region(*r), port.clipRgn), Region(port.PortRect()));
    Region moved = area;
    moved.Offset(dh, dv);
    // Scrolling rows 0 to 50 by dv = -10 moves them to -10 to 40, so target is 0 to 40 and rows 40
    // to 50 are uncovered. A shift larger than the area leaves target empty, and the whole area
    // counts as uncovered.
    const Region target = Intersect(moved, area);
    const Rect& pr = port.PortRect();
    if (!target.IsEmpty() && !IsVectorPort(port)) {
        cairo_surface_t* s = port.Surface().surface;
        // Copy through a snapshot: the source and destination overlap in the same surface.
        const Rect b = area.Bounds();
        cairo_surface_t* snap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.right - b.left, b.bottom - b.top);
        cairo_t* sc = cairo_create(snap);
        cairo_set_operator(sc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(sc, s, -(b.left - pr.left), -(b.top - pr.top));
        cairo_paint(sc);
        cairo_destroy(sc);
        cairo_t* cr = cairo_create(s);
        for (const Rect& t : target.Rects()) {
            cairo_rectangle(cr, t.left - pr.left, t.top - pr.top, t.right - t.left, t.bottom - t.top);
        }
        // The snapshot spans the area's bounding box, so the clip keeps its other pixels off the
        // places outside target.
        cairo_clip(cr);
        // SOURCE replaces pixels along with their alpha instead of blending them over the old
        // ones.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, snap, b.left - pr.left + dh, b.top - pr.top + dv);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(snap);
    }
    const Region uncovered = Difference(area, target);
    PaintRegionPixels(port, uncovered, patCopy, kWhitePattern, port.rgbFgColor, port.rgbBkColor);
    if (updateRgn) {
        *updateRgn = uncovered;
    }
}
