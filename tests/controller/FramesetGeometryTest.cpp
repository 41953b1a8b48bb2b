// How a frameset's cols or rows list shares the space: absolute, percentage and relative
// entries, too little and too much room, and lists whose kind adds up to nothing.

#include "document/controller/FramesetGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/tree/NodeAttr.h"

namespace frameset_geometry_test {

using LengthEntry = MultiLengthValue;
constexpr int32_t kAbs = MultiLengthValue::kAbsolute, kPct = MultiLengthValue::kPercentage,
                  kRel = MultiLengthValue::kRelative;

std::vector<int32_t> Sizes(std::vector<LengthEntry> entries, long available) {
    std::vector<LengthEntry> list{{0, int32_t(entries.size())}};
    list.insert(list.end(), entries.begin(), entries.end());
    FramesetGeometry::CalcFrameSizes(list.data(), available);
    std::vector<int32_t> out;
    for (size_t i = 1; i < list.size(); ++i) out.push_back(list[i].value);
    return out;
}

TEST(FramesetGeometryTest, ListsShareTheSpaceAsTheKindsOfTheirEntriesSay) {
    struct Case {
        const char* what;
        std::vector<LengthEntry> entries;
        long available;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"relative frames share the rest; the last takes what truncation leaves",
         {{kAbs, 100}, {kRel, 1}, {kRel, 2}},
         400,
         {100, 100, 200}},
        {"percentages are scaled down together when they and the absolute ones ask too much",
         {{kPct, 50}, {kPct, 50}, {kAbs, 100}},
         300,
         {100, 100, 100}},
        {"absolute sizes alone too large are scaled down", {{kAbs, 300}, {kAbs, 300}}, 400, {200, 200}},
        {"a single relative entry fills everything", {{kRel, 1}}, 333, {333}},
        {"three equal weights: the last one takes the remainder", {{kRel, 1}, {kRel, 1}, {kRel, 1}}, 100, {33, 33, 34}},
        {"percentages grow to fill when nothing else is relative", {{kPct, 20}, {kPct, 20}}, 200, {100, 100}},
        {"a percentage above 100 counts as 100", {{kPct, 250}, {kRel, 1}}, 200, {200, 0}},
        {"absolute sizes grow to fill without relative or percentage entries",
         {{kAbs, 100}, {kAbs, 300}},
         800,
         {200, 600}},
        {"relative weights of 0 share the rest equally", {{kAbs, 100}, {kRel, 0}, {kRel, 0}}, 300, {100, 100, 100}},
        {"absolute zeros with room to spare share it equally", {{kAbs, 0}, {kAbs, 0}}, 50, {25, 25}},
        {"no room at all: everything becomes 0", {{kAbs, 10}, {kPct, 10}, {kRel, 1}}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sizes(c.entries, c.available), c.expected) << c.what;
}

}  // namespace frameset_geometry_test
