#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/MemoryPtr.h"
#include "platform/framework/LException.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Memory.h"

namespace {

std::vector<std::string>* sMessages = nullptr;

void CaptureMessage(const char* inText) { sMessages->push_back(inText); }

}  // namespace

TEST(MemoryPtr, ResizesKeepsTheBlockWhenShortAndFreesAtZero) {
    MemoryPtr block(100);
    ASSERT_EQ(block.GetSize(), 100);
    std::memcpy(block.GetPtr(), "kept", 4);
    {
        StMemoryLimit limit(1000);
        EXPECT_EQ(block.SetSize(5000), 100);
        EXPECT_EQ(std::memcmp(block.GetPtr(), "kept", 4), 0);
        bool threw = false;
        try {
            MemoryPtr tooBig(5000, true);
        } catch (const LException& e) {
            threw = e.GetErrorCode() == mFulErr;
        }
        EXPECT_TRUE(threw);
        MemoryPtr quiet(5000, false);
        EXPECT_EQ(quiet.GetSize(), 0);
    }
    EXPECT_EQ(block.SetSize(0), 0);
    EXPECT_EQ(block.GetPtr(), nullptr);
}

TEST(MemoryPtr, BlockNotOwnedIsNotResized) {
    std::vector<std::string> messages;
    sMessages = &messages;
    SetDebugMessageHandler(CaptureMessage);
    const unsigned long beeps = GetBeepCount();
    MemoryPtr block(16);
    char* detached = block.Detach();
    EXPECT_EQ(block.SetSize(64), 16);
    SetDebugMessageHandler(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"MemoryPtr::SetSize() - not owner\r"});
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    std::free(detached);
}

TEST(TempMemoryPtr, SettlesForHalvesDownTo256Bytes) {
    struct Case {
        long asked;
        size_t largestBlock;
        long got;
    };
    const Case cases[] = {
        {100000, 30000, 25000},  // 100000 and 50000 fail; 25000 (plus the 4 spare bytes) fits
        {300, 0, 0},             // 300 fails and 150 is below the floor: nothing is tried after 300
        {600, 400, 300},
        {600, 200, 0},  // 300 fails; 150 is not tried
        {32768, SIZE_MAX, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        StMemoryLimit limit(c.largestBlock);
        TempMemoryPtr buffer(c.asked);
        EXPECT_EQ(buffer.GetSize(), c.got);
        EXPECT_EQ(buffer.GetPtr() == nullptr, c.got == 0);
    }
}
