/*
 * Exercises handles and pointers through growing, shrinking, copying and running out of memory. A
 * handle stays the same while its block may move, so the tests read the bytes through *h afresh
 * after a resize. MemError reports on the latest call, so it is read straight after the one it
 * concerns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/Memory.h"

TEST(Memory, HandlesResizeInPlaceOfTheirMasterPointer) {
    Handle h = NewHandle(4);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "abcd", 4);
    SetHandleSize(h, 100000);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 100000);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    SetHandleSize(h, 0);
    EXPECT_EQ(*h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 0);
    DisposeHandle(h);

    Ptr p = NewPtrClear(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPtrSize(p), 10);
    EXPECT_EQ(p[9], 0);
    DisposePtr(p);
}

TEST(Memory, ShortMemoryKeepsTheOldBlockAndSaysSo) {
    Handle h = NewHandle(16);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "0123456789abcdef", 16);
    {
        // The limit lasts only to the end of this block; after it the same 5000-byte resize
        // succeeds.
        StMemoryLimit limit(1000);
        SetHandleSize(h, 5000);
        EXPECT_EQ(MemError(), memFullErr);
        EXPECT_EQ(GetHandleSize(h), 16);
        EXPECT_EQ(std::memcmp(*h, "0123456789abcdef", 16), 0);
        EXPECT_EQ(NewHandle(2000), nullptr);
        EXPECT_EQ(MemError(), memFullErr);
        OSErr err = noErr;
        EXPECT_EQ(TempNewHandle(2000, &err), nullptr);
        EXPECT_EQ(err, memFullErr);
        EXPECT_EQ(NewPtr(2000), nullptr);
    }
    SetHandleSize(h, 5000);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    DisposeHandle(h);
}

TEST(Memory, CopiesIntoAndOntoHandles) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("abc", &h, 3), noErr);
    ASSERT_EQ(PtrAndHand("de", h, 2), noErr);
    ASSERT_EQ(GetHandleSize(h), 5);
    EXPECT_EQ(std::memcmp(*h, "abcde", 5), 0);
    // HandToHand overwrites the variable it is given with a new handle, so h keeps the original
    // and both need disposing.
    Handle copy = h;
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(std::memcmp(*copy, "abcde", 5), 0);
    DisposeHandle(copy);
    DisposeHandle(h);
}
