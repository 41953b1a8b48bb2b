/*
 * Writes 16, 32 and 64-bit numbers to a byte buffer and reads them back, then packs four
 * characters into one number.
 */
#include <gtest/gtest.h>

#include "platform/toolbox/Endian.h"
#include "platform/toolbox/Types.h"

TEST(Endian, NumbersRoundTripInBigEndianOrder) {
    uint8_t buffer[8];
    WriteBigEndian32(buffer, 0x01020304);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(ReadBigEndian32(buffer), 0x01020304u);
    WriteBigEndian16(buffer, 0xFFFE);
    EXPECT_EQ(ReadBigEndian16(buffer), 0xFFFE);
    WriteBigEndian64(buffer, 0x0102030405060708ull);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_EQ(ReadBigEndian64(buffer), 0x0102030405060708ull);
}

// 'T' is 0x54 and lands in the top byte, 'M' is 0x4D and lands in the lowest.
TEST(Types, FourCharCodesPutTheFirstCharacterHigh) { EXPECT_EQ(FOUR_CHAR_CODE("TOLM"), 0x544F4C4Du); }
