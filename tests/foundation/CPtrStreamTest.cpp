/*
 * Tries a CPtrStream at its edges: a read past the end, a write that cannot grow the block, and a
 * block handed in and taken out again. GetBytes and PutBytes return an error code and leave in
 * count the bytes really moved, while SetLength throws an LException.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/CPtrStream.h"
#include "platform/framework/LException.h"
#include "platform/toolbox/Memory.h"

TEST(CPtrStream, ShortReadGivesWhatIsLeftAndReadErr) {
    CPtrStream stream;
    stream << UInt32(0xCAFEBABE) << UInt16(7);
    EXPECT_EQ(stream.GetLength(), 6);
    // Of 6 bytes, 4 are left behind marker 2: the second half of the first value and all of the
    // second. Their order shows that numbers are stored high byte first.
    stream.SetMarker(2, streamFrom_Start);
    char buffer[10] = {};
    SInt64 count = 10;
    EXPECT_EQ(stream.GetBytes(buffer, count), readErr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::memcmp(buffer, "\xBA\xBE\x00\x07", 4), 0);
    EXPECT_TRUE(stream.AtEnd());

    stream.SetMarker(0, streamFrom_Start);
    UInt32 value = 0;
    stream >> value;
    EXPECT_EQ(value, 0xCAFEBABEu);
}

TEST(CPtrStream, GrowthThatFailsWritesWhatFitsAndSaysSo) {
    CPtrStream stream;
    stream.WriteData("abcd", 4);
    stream.SetMarker(2, streamFrom_Start);
    SInt64 count = 5000;
    char big[5000];
    std::memset(big, 'x', sizeof(big));
    {
        // The limit ends with this block, so the checks after it run without it.
        StMemoryLimit limit(1000);
        EXPECT_EQ(stream.PutBytes(big, count), memFullErr);
        bool threw = false;
        try {
            stream.SetLength(2000);
        } catch (const LException& e) {
            threw = e.GetErrorCode() == memFullErr;
        }
        EXPECT_TRUE(threw);
    }
    EXPECT_EQ(count, 2);  // the two bytes after the marker
    EXPECT_EQ(stream.GetLength(), 4);
    EXPECT_EQ(std::memcmp(stream.GetDataPtr(), "abxx", 4), 0);
}

TEST(CPtrStream, DetachedBlockBelongsToTheCaller) {
    char* block = static_cast<char*>(std::malloc(3));
    std::memcpy(block, "xyz", 3);
    CPtrStream stream(block, 3);
    char first = 0;
    stream >> first;
    EXPECT_EQ(first, 'x');
    // The pointer comes back unchanged, and from here the test has to free it.
    char* taken = stream.DetachDataPtr();
    EXPECT_EQ(taken, block);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_EQ(stream.GetMarker(), 0);
    SInt64 count = 1;
    EXPECT_EQ(stream.GetBytes(&first, count), readErr);  // an empty stream copies nothing
    EXPECT_EQ(count, 0);
    std::free(taken);  // the stream's destructor frees nothing: the sanitizer build would see a double free
}
