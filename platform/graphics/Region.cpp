/*
 * Regions are kept as disjoint rectangles in bands: rectangles of one band share top and bottom,
 * bands run from top to bottom, and within a band rectangles run from left to right. Combine and
 * the shape builders emit rectangles in that order; Normalize then joins equal neighbouring bands
 * and refreshes mBounds, but sorts nothing. The searches and the sweep in Combine rely on this
 * order to stop early, so code that changes mRects has to keep it and bring mBounds up to date.
 * The functions at the end wrap the class for handles and do plain rectangle arithmetic.
 */
#include "platform/graphics/Region.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsEmptyRect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Spans of the band of `rects` that covers row band [y0, y1); rects are banded, so a band
// either covers the whole of [y0, y1) or none of it.
void SpansAt(const std::vector<Rect>& rects, size_t& cursor, int32_t y0, std::vector<int32_t>& out) {
    // Spans come out as a flat list of left, right pairs. The cursor moves past finished bands and
    // does not go back, so calls that share it must come with rising y0.
    out.clear();
    while (cursor < rects.size() && rects[cursor].bottom <= y0) {
        ++cursor;
    }
    for (size_t i = cursor; i < rects.size() && rects[i].top <= y0; ++i) {
        if (rects[i].bottom > y0) {
            out.push_back(rects[i].left);
            out.push_back(rects[i].right);
        }
    }
}

}  // namespace

Region::Region(const Rect& r) { SetRect(r); }

void Region::SetEmpty() {
    mRects.clear();
    mBounds = Rect{};
}

void Region::SetRect(const Rect& r) {
    mRects.clear();
    // An empty or reversed rectangle is not stored and leaves the region empty; Intersect relies
    // on this.
    if (!IsEmptyRect(r)) {
        mRects.push_back(r);
    }
    Normalize();
}

void Region::Offset(int32_t dh, int32_t dv) {
    for (Rect& r : mRects) {
        r.left += dh;
        r.right += dh;
        r.top += dv;
        r.bottom += dv;
    }
    Normalize();
}

// Positive values shrink, negative ones grow. Shrinking a rectangle from 0 to 10 by 2 intersects
// it with 2 to 12 and -2 to 8, which leaves 2 to 8; by 6 the moved copies no longer meet and
// nothing is left.
void Region::Inset(int32_t dh, int32_t dv) {
    if (IsEmpty()) {
        return;
    }
    // Erode (or dilate) by a pen-shaped box: first across, then down, each step intersecting
    // (or uniting) the region with itself moved both ways.
    auto step = [](const Region& base, int32_t h, int32_t v, bool shrink) {
        Region plus = base, minus = base;
        plus.Offset(h, v);
        minus.Offset(-h, -v);
        Region both = shrink ? Intersect(plus, minus) : Union(plus, minus);
        return shrink ? Intersect(base, both) : Union(base, both);
    };
    Region result = *this;
    if (dh != 0) {
        result = step(result, dh < 0 ? -dh : dh, 0, dh > 0);
    }
    if (dv != 0) {
        result = step(result, 0, dv < 0 ? -dv : dv, dv > 0);
    }
    *this = std::move(result);
}

bool Region::Contains(Point p) const {
    for (const Rect& r : mRects) {
        // Bands are sorted by top, so no later rectangle can reach p. Right and bottom edges count
        // as outside.
        if (r.top > p.v) {
            break;
        }
        if (p.v < r.bottom && p.h >= r.left && p.h < r.right) {
            return true;
        }
    }
    return false;
}

bool Region::Intersects(const Rect& q) const {
    if (IsEmptyRect(q)) {
        return false;
    }
    for (const Rect& r : mRects) {
        if (r.top >= q.bottom) {
            break;
        }
        if (r.bottom > q.top && r.left < q.right && r.right > q.left) {
            return true;
        }
    }
    return false;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
    // Cutting at the tops and bottoms of both regions gives bands in which neither region changes
    // from row to row, so one look at y0 settles a whole band.
    std::vector<int32_t> ys;
    ys.reserve((a.mRects.size() + b.mRects.size()) * 2);
    for (const Rect& r : a.mRects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    for (const Rect& r : b.mRects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region out;
    size_t ca = 0, cb = 0;
    std::vector<int32_t> sa, sb, xs;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        SpansAt(a.mRects, ca, y0, sa);
        SpansAt(b.mRects, cb, y0, sb);
        xs.assign(sa.begin(), sa.end());
        xs.insert(xs.end(), sb.begin(), sb.end());
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        auto inside = [](const std::vector<int32_t>& spans, int32_t x) {
            for (size_t k = 0; k < spans.size(); k += 2) {
                if (x >= spans[k] && x < spans[k + 1]) {
                    return true;
                }
            }
            return false;
        };
        // Membership changes at the collected x values alone, so testing there is enough. The
        // difference of 0 to 10 and 4 to 6 visits 0, 4, 6 and 10 and emits 0 to 4 and 6 to 10.
        int32_t runStart = 0;
        bool inRun = false;
        for (size_t k = 0; k < xs.size(); ++k) {
            const int32_t x = xs[k];
            const bool ina = inside(sa, x), inb = inside(sb, x);
            bool in = false;
            switch (op) {
                case Op::Union: in = ina || inb; break;
                case Op::Intersect: in = ina && inb; break;
                case Op::Difference: in = ina && !inb; break;
                case Op::Xor: in = ina != inb; break;
            }
            // A run goes on while the result stays inside, so touching spans come out as one. At
            // the last x both inputs have ended, so the run is closed within the loop.
            if (in && !inRun) {
                runStart = x;
                inRun = true;
            } else if (!in && inRun) {
                out.mRects.push_back(Rect{y0, runStart, y1, x});
                inRun = false;
            }
        }
    }
    out.Normalize();
    return out;
}

void Region::Normalize() {
    // Merge a band into the one above when they touch and have identical spans.
    std::vector<Rect> merged;
    merged.reserve(mRects.size());
    size_t prevBandStart = 0, prevBandEnd = 0;  // in `merged`
    size_t i = 0;
    while (i < mRects.size()) {
        size_t j = i;
        while (j < mRects.size() && mRects[j].top == mRects[i].top) {
            ++j;
        }
        bool joined = false;
        const size_t prevCount = prevBandEnd - prevBandStart;
        if (prevCount == j - i && prevCount > 0 && merged[prevBandStart].bottom == mRects[i].top) {
            joined = true;
            for (size_t k = 0; k < prevCount; ++k) {
                if (merged[prevBandStart + k].left != mRects[i + k].left ||
                    merged[prevBandStart + k].right != mRects[i + k].right) {
                    joined = false;
                    break;
                }
            }
        }
        // Growing the last band in place lets a stack of equal rows collapse: rows 0, 1 and 2
        // spanning 0 to 5 end as a single rectangle with top 0 and bottom 3.
        if (joined) {
            for (size_t k = prevBandStart; k < prevBandEnd; ++k) {
                merged[k].bottom = mRects[i].bottom;
            }
        } else {
            prevBandStart = merged.size();
            merged.insert(merged.end(), mRects.begin() + i, mRects.begin() + j);
            prevBandEnd = merged.size();
        }
        i = j;
    }
    mRects = std::move(merged);
    if (mRects.empty()) {
        mBounds = Rect{};
        return;
    }
    mBounds = mRects.front();
    for (const Rect& r : mRects) {
        mBounds.top = std::min(mBounds.top, r.top);
        mBounds.left = std::min(mBounds.left, r.left);
        mBounds.bottom = std::max(mBounds.bottom, r.bottom);
        mBounds.right = std::max(mBounds.right, r.right);
    }
}

// Row i of rowSpans lies at top + i and holds left, right pairs in rising order. Pairs without
// width are dropped, so a caller may pass them.
Region Region::FromRows(int32_t top, const std::vector<std::vector<int32_t>>& rowSpans) {
    Region out;
    for (size_t row = 0; row < rowSpans.size(); ++row) {
        const auto& spans = rowSpans[row];
        const int32_t y = top + int32_t(row);
        for (size_t k = 0; k + 1 < spans.size(); k += 2) {
            if (spans[k + 1] > spans[k]) {
                out.mRects.push_back(Rect{y, spans[k], y + 1, spans[k + 1]});
            }
        }
    }
    out.Normalize();
    return out;
}

Region Region::FromOval(const Rect& r) { return FromRoundRect(r, r.right - r.left, r.bottom - r.top); }

Region Region::FromRoundRect(const Rect& r, int32_t ovalWidth, int32_t ovalHeight) {
    if (IsEmptyRect(r)) {
        return Region();
    }
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Half the corner sizes, limited to half the rectangle so that opposite corners cannot
    // overlap.
    const double a = std::clamp(ovalWidth, 0, w) / 2.0;
    const double b = std::clamp(ovalHeight, 0, h) / 2.0;
    std::vector<std::vector<int32_t>> rows(static_cast<size_t>(h));
    for (int32_t row = 0; row < h; ++row) {
        // Distance of the row's centre into the rounded corner band, if it lies in one.
        const double yc = row + 0.5;
        double dy = 0;
        if (yc < b) {
            dy = b - yc;
        } else if (yc > h - b) {
            dy = yc - (h - b);
        }
        double inset = 0;
        if (dy > 0 && b > 0) {
            const double t = std::max(0.0, 1.0 - (dy / b) * (dy / b));
            // The ellipse equation solved at the row's centre. For a 4-by-4 oval a = b = 2: row 0
            // has dy = 1.5 and an inset of 0.68, rounded to 1; row 1 has dy = 0.5 and an inset of
            // 0.06, rounded to 0. The rows span 1 to 3, 0 to 4, 0 to 4 and 1 to 3.
            inset = a - a * std::sqrt(t);
        }
        const int32_t in = int32_t(std::lround(inset));
        rows[size_t(row)] = {r.left + in, r.right - in};
    }
    return FromRows(r.top, rows);
}

Region Region::FromPolygon(std::span<const Point> points) {
    if (points.size() < 3) {
        return Region();
    }
    int32_t top = points[0].v, bottom = points[0].v;
    for (const Point& p : points) {
        top = std::min(top, p.v);
        bottom = std::max(bottom, p.v);
    }
    std::vector<std::vector<int32_t>> rows(size_t(bottom - top));
    std::vector<double> xs;
    for (int32_t y = top; y < bottom; ++y) {
        // Vertices lie on whole numbers and the row's centre on a half, so no vertex falls on the
        // scan line. A horizontal side is thus not counted, which also keeps the division below
        // from being by zero.
        const double yc = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            // The modulo joins the last point to the first, so crossings come in pairs.
            const Point& q = points[(i + 1) % points.size()];
            if ((p.v <= yc) != (q.v <= yc)) {
                xs.push_back(p.h + (yc - p.v) * double(q.h - p.h) / double(q.v - p.v));
            }
        }
        std::sort(xs.begin(), xs.end());
        auto& spans = rows[size_t(y - top)];
        // Sorted crossings taken in pairs give the even-odd inside. For the triangle (0,0), (4,0),
        // (0,4) as h, v, row 0 crosses at 0 and 3.5 and covers 0 to 3. A centre exactly on the
        // left crossing belongs and one on the right does not, so shapes on either side of a
        // shared edge do not both claim its pixels.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // A pixel belongs when its centre lies inside.
            const int32_t l = int32_t(std::ceil(xs[k] - 0.5));
            const int32_t r = int32_t(std::ceil(xs[k + 1] - 0.5));
            if (r > l) {
                spans.push_back(l);
                spans.push_back(r);
            }
        }
    }
    return FromRows(top, rows);
}

Region Union(const Region& a, const Region& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return Region::Combine(a, b, Region::Op::Union);
}

Region Intersect(const Region& a, const Region& b) {
    if (a.IsEmpty() || b.IsEmpty()) return Region();
    if (a.Rects().size() == 1 && b.Rects().size() == 1) {
        // Two rectangles, the common case of a shape and a clip.
        const Rect& x = a.Rects().front();
        const Rect& y = b.Rects().front();
        // Rectangles that do not meet give a reversed one here, which the constructor turns into
        // an empty region.
        return Region(Rect{std::max(x.top, y.top), std::max(x.left, y.left), std::min(x.bottom, y.bottom),
                           std::min(x.right, y.right)});
    }
    return Region::Combine(a, b, Region::Op::Intersect);
}

Region Difference(const Region& a, const Region& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a;
    return Region::Combine(a, b, Region::Op::Difference);
}

Region SymmetricDifference(const Region& a, const Region& b) { return Region::Combine(a, b, Region::Op::Xor); }

RgnHandle NewRgn() { return new Region(); }
void DisposeRgn(RgnHandle rgn) { delete rgn; }
void SetEmptyRgn(RgnHandle rgn) { rgn->SetEmpty(); }
void RectRgn(RgnHandle rgn, const Rect* r) { rgn->SetRect(*r); }
void SetRectRgn(RgnHandle rgn, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rgn->SetRect(Rect{top, left, bottom, right});
}
// The result is complete before it is assigned, so dst may be a or b.
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = Union(*a, *b); }
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = Intersect(*a, *b); }
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = Difference(*a, *b); }
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = SymmetricDifference(*a, *b); }
void OffsetRgn(RgnHandle rgn, int32_t dh, int32_t dv) { rgn->Offset(dh, dv); }
bool PtInRgn(Point p, RgnHandle rgn) { return rgn->Contains(p); }
bool EmptyRgn(RgnHandle rgn) { return rgn->IsEmpty(); }
bool EqualRgn(RgnHandle a, RgnHandle b) { return *a == *b; }
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    *bounds = rgn->Bounds();
    return bounds;
}

void SetRect(Rect* r, int32_t left, int32_t top, int32_t right, int32_t bottom) { *r = Rect{top, left, bottom, right}; }
void OffsetRect(Rect* r, int32_t dh, int32_t dv) {
    r->left += dh;
    r->right += dh;
    r->top += dv;
    r->bottom += dv;
}
void InsetRect(Rect* r, int32_t dh, int32_t dv) {
    r->left += dh;
    r->right -= dh;
    r->top += dv;
    r->bottom -= dv;
    // Insetting a 10-wide rectangle by 6 makes left pass right; it collapses to the zero rectangle
    // instead of staying reversed.
    if (IsEmptyRect(*r)) {
        *r = Rect{};
    }
}
bool SectRect(const Rect* a, const Rect* b, Rect* dst) {
    // Built in a local so that dst may be a or b. Rectangles that merely touch count as not
    // meeting.
    Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
           std::min(a->right, b->right)};
    if (IsEmptyRect(r)) {
        *dst = Rect{};
        return false;
    }
    *dst = r;
    return true;
}
void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
    // An empty rectangle adds nothing, so its coordinates must not stretch the result.
    if (IsEmptyRect(*a)) {
        *dst = *b;
        return;
    }
    if (IsEmptyRect(*b)) {
        *dst = *a;
        return;
    }
    *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                std::max(a->right, b->right)};
}
bool PtInRect(Point p, const Rect* r) { return p.v >= r->top && p.v < r->bottom && p.h >= r->left && p.h < r->right; }
bool EmptyRect(const Rect* r) { return IsEmptyRect(*r); }
