// Developer messages on standard error: one line each, however the caller ended its text.

#include "platform/toolbox/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DebugOutput, EachMessageIsALineOfItsOwnOnStandardError) {
    testing::internal::CaptureStderr();
    DebugMessage("no ending");
    DebugMessage("ended\n");
    DebugMessage("console ending\r");
    DebugMessage("");  // nothing at all, not an empty line
    DebugMessage(nullptr);
    DebugMessage("two\nlines");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no ending\nended\nconsole ending\ntwo\nlines\n");
}

TEST(DebugOutput, AHandlerGetsTheTextAsItStands) {
    static std::vector<std::string> seen;
    seen.clear();
    SetDebugMessageHandler([](const char* inText) { seen.emplace_back(inText); });
    testing::internal::CaptureStderr();
    DebugMessage("no ending");
    DebugMessage("console ending\r");
    const std::string err = testing::internal::GetCapturedStderr();
    SetDebugMessageHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"no ending", "console ending\r"}));
    EXPECT_EQ(err, "");
}
