#include "foundation/List.h"
#include "foundation/Queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Distinct fake item pointers; the list never dereferences them.
void* Item(uintptr_t n) { return reinterpret_cast<void*>(n * 16); }

}  // namespace

TEST(List, OutOfRangeIndexesGiveNullFalseOrNothing) {
    List list;
    ASSERT_TRUE(list.Add(Item(1)));
    ASSERT_TRUE(list.Add(Item(2)));
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_FALSE(list.Set(0, Item(9)));
    EXPECT_FALSE(list.Set(3, Item(9)));
    list.Remove(UInt16(0));
    list.Remove(UInt16(3));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), Item(1));
    EXPECT_EQ(list.Get(2), Item(2));
    EXPECT_TRUE(list.Set(2, Item(7)));
    EXPECT_EQ(list.Get(2), Item(7));
}

TEST(List, GrowsByDoublingToTheCapAndRefusesThe65001stAdd) {
    List list;
    std::vector<UInt16> capacities;
    for (uintptr_t i = 1; i <= 65000; ++i) {
        ASSERT_TRUE(list.Add(Item(i)));
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    const std::vector<UInt16> expected = {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65000};
    EXPECT_EQ(capacities, expected);
    EXPECT_FALSE(list.Add(Item(65001)));
    EXPECT_FALSE(list.InsertAfter(0, Item(65001)));
    EXPECT_EQ(list.Count(), 65000);
    EXPECT_EQ(list.Get(1), Item(1));
    EXPECT_EQ(list.Get(65000), Item(65000));
}

TEST(List, IndexesAbove32767WorkForLookupAndInsertion) {
    List list;
    for (uintptr_t i = 1; i <= 40000; ++i) ASSERT_TRUE(list.Add(Item(i)));
    EXPECT_EQ(list.GetIndex(Item(40000)), 40000);
    EXPECT_EQ(list.GetIndex(Item(32768)), 32768);
    EXPECT_TRUE(list.Contains(Item(39999)));
    ASSERT_TRUE(list.InsertAfter(35000, Item(99999)));
    EXPECT_EQ(list.Get(35001), Item(99999));
    EXPECT_EQ(list.Get(35002), Item(35001));
    list.Remove(Item(99999));
    EXPECT_EQ(list.Get(35001), Item(35001));
    EXPECT_EQ(list.Count(), 40000);
}

TEST(List, InsertAfterPlacesAtFrontMiddleOrEnd) {
    struct Case {
        SInt32 slot;
        std::vector<uintptr_t> expected;
    };
    const Case cases[] = {
        {0, {9, 1, 2, 3}},  {1, {1, 9, 2, 3}}, {2, {1, 2, 9, 3}}, {3, {1, 2, 3, 9}},  // slot equal to the count appends
        {-1, {1, 2, 3, 9}},                                                           // a negative slot appends
        {70, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        List list;
        for (uintptr_t i = 1; i <= 3; ++i) list.Add(Item(i));
        ASSERT_TRUE(list.InsertAfter(c.slot, Item(9)));
        ASSERT_EQ(list.Count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(list.Get(UInt16(i + 1)), Item(c.expected[i]));
    }
}

TEST(List, RemovingTheLastEntryFreesTheArray) {
    List list;
    list.Add(Item(1));
    list.Remove(UInt16(1));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(Item(2));
    EXPECT_EQ(list.Capacity(), 8);
    list.RemoveAll();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Get(1), nullptr);
}

TEST(List, APointerAddedTwiceIsFoundAndRemovedAtItsLaterIndex) {
    List list;
    list.Add(Item(1));
    list.Add(Item(2));
    list.Add(Item(1));
    EXPECT_EQ(list.GetIndex(Item(1)), 3);
    list.Remove(Item(1));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), Item(1));
    EXPECT_EQ(list.Get(2), Item(2));
    list.Remove(Item(5));  // absent: nothing changes
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetIndex(Item(5)), 0);
    EXPECT_FALSE(list.Contains(Item(5)));
}

TEST(Queue, PopsInPushOrderAndEmptyGivesNull) {
    Queue queue;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.Peek(), nullptr);
    for (uintptr_t i = 1; i <= 3; ++i) ASSERT_TRUE(queue.Push(Item(i)));
    EXPECT_EQ(queue.Peek(), Item(1));
    EXPECT_EQ(queue.Pop(), Item(1));
    EXPECT_EQ(queue.Pop(), Item(2));
    EXPECT_EQ(queue.Pop(), Item(3));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Pop(), nullptr);
}
