/*
 * Checks that a CHandleStream made from a file holds all its bytes with the marker at 0, and that
 * a missing file leaves the stream empty instead of throwing. Growth refused for lack of memory
 * throws an LException with memFullErr and keeps the old length.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/CHandleStream.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/toolbox/Memory.h"
#include "tests/support/TemporaryProfile.h"

TEST(CHandleStream, LoadsAWholeFileInBlocks) {
    TemporaryProfile profile;
    // 100000 bytes: more than three blocks of the 32 KB load buffer, ending in a partial one.
    std::string content(100000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
    const FSSpec file(profile.GetPath() + "/store");
    ASSERT_EQ(WriteFileAtomically(file, content), noErr);

    CHandleStream stream(file);
    EXPECT_EQ(stream.GetMarker(), 0);
    ASSERT_EQ(stream.GetLength(), SInt64(content.size()));
    EXPECT_EQ(std::string(*stream.GetDataHandle(), content.size()), content);
}

TEST(CHandleStream, MissingFileGivesAnEmptyStream) {
    TemporaryProfile profile;
    CHandleStream stream(FSSpec(profile.GetPath() + "/missing"));
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_EQ(stream.GetMarker(), 0);
    char byte = 0;
    SInt64 count = 1;
    EXPECT_EQ(stream.GetBytes(&byte, count), readErr);
}

TEST(CHandleStream, MemoryShortageThrowsTheCode) {
    CHandleStream stream;
    stream.WriteData("12345678", 8);
    // The limit starts only after the 8 bytes are in, so the growth to 1000 is the step that
    // fails.
    StMemoryLimit limit(100);
    bool threw = false;
    try {
        stream.SetLength(1000);
    } catch (const LException& e) {
        threw = e.GetErrorCode() == memFullErr;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(stream.GetLength(), 8);
}
