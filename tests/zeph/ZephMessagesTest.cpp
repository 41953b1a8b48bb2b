#include "tests/zeph/ZephTestSupport.h"

#include "zeph/ZephMessages.h"

#include <string>

// The application-wide messages: console switch, text conversion, resource texts, and where
// ZephControl::BroadcastMessage sends when the application listener is missing.

TEST_F(ZephTest, ApplicationMessagesReachTheApplicationListener) {
    EXPECT_TRUE(ZephControl::enableConsoleOutput(true));
    EXPECT_EQ(global.consoleOn, true);
    EXPECT_TRUE(ZephControl::enableConsoleOutput(false));
    EXPECT_EQ(global.consoleOn, false);

    char16_t* units = nullptr;
    const int32_t length = ZephControl::systemScriptToUnicode("caf\xC3\xA9", &units);
    ASSERT_EQ(length, 4);
    EXPECT_EQ(std::u16string(units, 4), u"caf\u00E9");
    ZephMemory::freeUnicode(units);
    EXPECT_EQ(ZephControl::systemScriptToUnicode("", &units), 0);
    EXPECT_EQ(units, nullptr);

    EXPECT_EQ(ZephControl::getResourceString(10010, 1, &units), int32_t(ResourceText(10010, 1).size()));
    EXPECT_EQ(FakeZephUTF8(std::u16string(units, ResourceText(10010, 1).size())), ResourceText(10010, 1));
    ZephMemory::freeUnicode(units);
    EXPECT_EQ(ZephControl::getResourceString(10010, 999, &units), 0);  // no such item: no text
    EXPECT_EQ(units, nullptr);
}

TEST_F(ZephTest, BroadcastsFallBackToAnEngineBeforeInit) {
    ZephControl::shutdown();
    int32_t id = -1;
    EXPECT_FALSE(ZephControl::BroadcastMessage(80130, &id));  // nobody to send through

    {
        FakeZephDocument document(3);
        ZephResourceStringMessage block{-1, 10010, 1, 0, nullptr};
        EXPECT_TRUE(ZephControl::BroadcastMessage(kZephMsgResourceString, &block));
        EXPECT_EQ(document.messages.back(), kZephMsgResourceString);
        EXPECT_EQ(block.text, nullptr);  // a document does not answer resource texts
    }
    ZephControl::shutdown();
    ZephControl::init(&global);
}
