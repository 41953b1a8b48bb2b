/*
 * Exercises SmallVector across the boundary between its in-place storage and the heap, comparing
 * contents after each stage of growing, shrinking, inserting and erasing. Tracked elements add a
 * shared live count, which exposes leaked or doubly destroyed elements that a comparison of
 * contents would miss. Move-only, pointer and int elements cover the remaining cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/SmallVector.h"

namespace {

// Counts the live copies of itself, so that an element destroyed twice or never shows.
struct Tracked {
    static inline int live = 0;
    std::string text;
    explicit Tracked(std::string t = {}) : text(std::move(t)) { ++live; }
    Tracked(const Tracked& other) : text(other.text) { ++live; }
    // A moved-from object still counts until its destructor runs, so relocating elements must
    // destroy the old ones to keep the count right.
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++live; }
    ~Tracked() { --live; }
};

std::vector<std::string> Texts(const SmallVector<Tracked, 2>& list) {
    std::vector<std::string> out;
    for (const Tracked& t : list) out.push_back(t.text);
    return out;
}

}  // namespace

TEST(SmallVector, KeepsItsFirstElementsInPlaceAndTheRestOnTheHeap) {
    // The counter is static and shared by the tests, so the exact counts below need a fresh start.
    Tracked::live = 0;
    {
        SmallVector<Tracked, 2> list;
        list.emplace_back("a");
        list.push_back(Tracked("b"));
        EXPECT_TRUE(list.IsInPlace());
        list.emplace_back("c");
        list.emplace_back("d");
        list.emplace_back("e");
        EXPECT_FALSE(list.IsInPlace());
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        EXPECT_EQ(Tracked::live, 5);

        list.resize(2);
        EXPECT_EQ(Tracked::live, 2);
        // The two survivors fit the capacity of 2 again, so they can return from the heap.
        list.shrink_to_fit();
        EXPECT_TRUE(list.IsInPlace());
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
        list.pop_back();
        EXPECT_EQ(list.back().text, "a");
        // Only "a" is left, so two default elements with empty text are added, crossing the
        // capacity again.
        list.resize(3);
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "", ""}));
        EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(SmallVector, AddingACopyOfItsOwnElementWhileGrowingCopiesTheValue) {
    SmallVector<Tracked, 2> list;
    list.emplace_back("first");
    list.emplace_back("second");
    // The list grows here: the argument's element moves while the copy is made.
    list.push_back(list.front());
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"first", "second", "first"}));
}

TEST(SmallVector, HoldsMoveOnlyElementsAndZeroesNewPointers) {
    SmallVector<std::unique_ptr<int>, 1> owned;
    for (int i = 0; i < 5; ++i) owned.push_back(std::make_unique<int>(i));
    int sum = 0;
    for (const auto& p : owned) sum += *p;
    // 0 + 1 + 2 + 3 + 4: each pointer survived the moves made by growth.
    EXPECT_EQ(sum, 10);
    owned.clear();
    EXPECT_TRUE(owned.empty());

    SmallVector<int*, 4> slots;
    slots.resize(8);
    for (int* slot : slots) EXPECT_EQ(slot, nullptr);
}

TEST(SmallVector, InsertsAndErasesInPlaceAndOnTheHeap) {
    SmallVector<int, 2> list;
    // Inserting at the lower bound keeps the list sorted: 30, then 10 before it, then 20 between
    // them, which is also the insertion that exceeds the capacity of 2.
    for (int value : {30, 10, 20, 50, 40}) list.insert(std::lower_bound(list.begin(), list.end(), value), value);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{10, 20, 30, 40, 50}));
    // Removes 20 and 30; the returned iterator points at the element that followed them.
    EXPECT_EQ(*list.erase(list.begin() + 1, list.begin() + 3), 40);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{10, 40, 50}));
    list.erase(list.begin(), list.end());
    EXPECT_TRUE(list.empty());
    list.resize(2, 7);
    list.resize(4, list.front());  // grows while the value is one of its elements
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{7, 7, 7, 7}));
}
