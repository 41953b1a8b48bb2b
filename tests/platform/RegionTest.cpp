#include "platform/graphics/Region.h"

#include <gtest/gtest.h>

#include "tests/platform/Rects.h"

namespace {

// Counts the pixels of a region by walking its rectangles.
int64_t Area(const Region& r) {
    int64_t a = 0;
    for (const Rect& x : r.Rects()) a += int64_t(x.right - x.left) * (x.bottom - x.top);
    return a;
}

}  // namespace

TEST(Region, CombinesRectanglesByUnionIntersectionAndDifference) {
    const Region a(R(0, 0, 10, 10));
    const Region b(R(5, 5, 15, 15));
    struct Case {
        const char* name;
        Region got;
        int64_t area;
        Rect bounds;
    } cases[] = {
        {"union", Union(a, b), 175, R(0, 0, 15, 15)},
        {"intersect", Intersect(a, b), 25, R(5, 5, 10, 10)},
        {"difference", Difference(a, b), 75, R(0, 0, 10, 10)},
        {"xor", SymmetricDifference(a, b), 150, R(0, 0, 15, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Area(c.got), c.area);
        EXPECT_EQ(c.got.Bounds(), c.bounds);
    }
    EXPECT_TRUE(Intersect(a, Region(R(20, 20, 30, 30))).IsEmpty());
}

TEST(Region, SamePixelsCompareEqualWhateverTheyWereBuiltFrom) {
    // Two halves united give the whole: the bands merge back into one rectangle.
    const Region halves = Union(Region(R(0, 0, 10, 5)), Region(R(0, 5, 10, 10)));
    EXPECT_EQ(halves, Region(R(0, 0, 10, 10)));
    EXPECT_EQ(halves.Rects().size(), 1u);
    // Removing and restoring a hole gives the original back.
    const Region holed = Difference(Region(R(0, 0, 10, 10)), Region(R(3, 3, 6, 6)));
    EXPECT_EQ(Union(holed, Region(R(3, 3, 6, 6))), Region(R(0, 0, 10, 10)));
}

TEST(Region, ContainsAnswersForEdgesAsHalfOpen) {
    const Region r = Union(Region(R(0, 0, 10, 10)), Region(R(20, 0, 30, 10)));
    struct {
        Point p;
        bool in;
    } cases[] = {
        {{0, 0}, true}, {{9, 9}, true}, {{10, 10}, false}, {{5, 15}, false}, {{5, 25}, true}, {{-1, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.h << "," << c.p.v);
        EXPECT_EQ(r.Contains(c.p), c.in);
    }
    EXPECT_TRUE(r.Intersects(R(8, 8, 22, 9)));
    EXPECT_FALSE(r.Intersects(R(11, 0, 19, 10)));
}

TEST(Region, OvalsAreSymmetricAndInsideTheirRectangle) {
    const Region oval = Region::FromOval(R(0, 0, 20, 10));
    EXPECT_EQ(oval.Bounds(), R(0, 0, 20, 10));
    EXPECT_FALSE(oval.Contains(Point{0, 0}));  // corners are cut
    EXPECT_TRUE(oval.Contains(Point{5, 10}));  // the centre
    // Mirror images: every pixel's reflection is in the oval too.
    for (int32_t v = 0; v < 10; ++v)
        for (int32_t h = 0; h < 20; ++h)
            ASSERT_EQ(oval.Contains(Point{v, h}), oval.Contains(Point{9 - v, 19 - h})) << h << "," << v;
    // A 32-bit coordinate far from zero works the same.
    Region far = oval;
    far.Offset(3000000, -2000000);
    EXPECT_EQ(Area(far), Area(oval));
    EXPECT_TRUE(far.Contains(Point{-2000000 + 5, 3000000 + 10}));
}

TEST(Region, PolygonsFillByTheEvenOddRule) {
    // A right triangle over a 10 x 10 square: row y holds y pixels, since the pixels whose
    // centres lie on the diagonal are outside (0 + 1 + ... + 9 = 45).
    const Point tri[] = {{0, 0}, {10, 0}, {10, 10}};
    const Region t = Region::FromPolygon(tri);
    EXPECT_EQ(Area(t), 45);
    EXPECT_TRUE(t.Contains(Point{9, 1}));
    EXPECT_FALSE(t.Contains(Point{1, 9}));
    // Fewer than three points enclose nothing.
    const Point two[] = {{0, 0}, {5, 5}};
    EXPECT_TRUE(Region::FromPolygon(two).IsEmpty());
}

TEST(Region, InsetShrinksAndGrowsLikeARectangle) {
    Region r(R(0, 0, 10, 10));
    r.Inset(2, 3);
    EXPECT_EQ(r, Region(R(2, 3, 8, 7)));
    r.Inset(-2, -3);
    EXPECT_EQ(r, Region(R(0, 0, 10, 10)));
    r.Inset(6, 0);  // more than half the width leaves nothing
    EXPECT_TRUE(r.IsEmpty());
}

TEST(Region, HandleCallsWorkOnTheSameRegions) {
    RgnHandle a = NewRgn(), b = NewRgn(), out = NewRgn();
    SetRectRgn(a, 0, 0, 10, 10);
    SetRectRgn(b, 5, 0, 15, 10);
    UnionRgn(a, b, out);
    Rect bounds;
    GetRegionBounds(out, &bounds);
    EXPECT_EQ(bounds, R(0, 0, 15, 10));
    SectRgn(a, b, out);
    EXPECT_TRUE(PtInRgn(Point{5, 7}, out));
    OffsetRgn(out, 100, 0);
    EXPECT_FALSE(PtInRgn(Point{5, 7}, out));
    DiffRgn(a, a, out);
    EXPECT_TRUE(EmptyRgn(out));
    DisposeRgn(a);
    DisposeRgn(b);
    DisposeRgn(out);
}
