#pragma once

// Regions: areas of whole pixels kept as y-x banded rectangle lists (each band a run of
// rows with the same set of disjoint, sorted horizontal spans; adjacent equal bands merged).
// Ovals, round rectangles and polygons become bands when they are made, so every operation
// works on rectangles only and two regions covering the same pixels compare equal.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/toolbox/Types.h"

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);

    static Region FromOval(const Rect& r);
    static Region FromRoundRect(const Rect& r, int32_t ovalWidth, int32_t ovalHeight);
    // Even-odd fill at pixel centres, as the polygon's outline encloses them.
    static Region FromPolygon(std::span<const Point> points);
    // One span list (left, right, left, right...) per row, rows starting at `top`.
    static Region FromRows(int32_t top, const std::vector<std::vector<int32_t>>& rowSpans);

    bool IsEmpty() const { return mRects.empty(); }
    const Rect& Bounds() const { return mBounds; }
    const std::vector<Rect>& Rects() const { return mRects; }

    void SetEmpty();
    void SetRect(const Rect& r);
    void Offset(int32_t dh, int32_t dv);
    // Moves every edge inward by dh, dv (outward when negative), like InsetRect of each band.
    void Inset(int32_t dh, int32_t dv);

    bool Contains(Point p) const;
    bool Intersects(const Rect& r) const;

    friend Region Union(const Region& a, const Region& b);
    friend Region Intersect(const Region& a, const Region& b);
    friend Region Difference(const Region& a, const Region& b);
    friend Region SymmetricDifference(const Region& a, const Region& b);
    friend bool operator==(const Region& a, const Region& b) { return a.mRects == b.mRects; }

private:
    enum class Op : uint8_t { Union, Intersect, Difference, Xor };
    static Region Combine(const Region& a, const Region& b, Op op);
    // Rebuilds the bounds and merges vertically adjacent bands with equal spans.
    void Normalize();

    std::vector<Rect> mRects;
    Rect mBounds{};
};

// The handle-style calls that drawing code uses. A RgnHandle is owned by whoever called
// NewRgn and released with DisposeRgn.
using RgnHandle = Region*;

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, int32_t left, int32_t top, int32_t right, int32_t bottom);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void OffsetRgn(RgnHandle rgn, int32_t dh, int32_t dv);
bool PtInRgn(Point p, RgnHandle rgn);
bool EmptyRgn(RgnHandle rgn);
bool EqualRgn(RgnHandle a, RgnHandle b);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);

// Rectangle helpers with the toolbox's names.
void SetRect(Rect* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
void OffsetRect(Rect* r, int32_t dh, int32_t dv);
void InsetRect(Rect* r, int32_t dh, int32_t dv);
bool SectRect(const Rect* a, const Rect* b, Rect* dst);  // false (and dst empty) when disjoint
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
bool PtInRect(Point p, const Rect* r);
bool EmptyRect(const Rect* r);
