// The script console's text: kept while the window is closed (the most recent 320,000 bytes),
// handed to the window when it opens and taken back when it closes, and nothing at all while
// scripts have switched the console off (the engine's console switch message).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "scripting/bridge/ScriptBridge.h"
#include "scripting/diagnostics/Console.h"
#include "zeph/ZephControl.h"

namespace console_test {

class RecordingConsoleView : public ConsoleView {
public:
    void AppendText(std::string_view text) override { shown.append(text); }
    std::string shown;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start from an empty, switched-on console.
        RecordingConsoleView drain;
        (void)Console::OpenView(&drain);
        Console::CloseView(&drain, "");
        Console::sEnabled = true;
    }
    void TearDown() override { Console::sEnabled = true; }
};

TEST_F(ConsoleTest, TextWaitsForTheWindowAndComesBackWhenItCloses) {
    std::string hundred;
    for (int i = 1; i <= 100; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        Console::Print(line.c_str());
        hundred += line;
    }
    Console::Print(nullptr);
    Console::Print("", 0);
    RecordingConsoleView view;
    EXPECT_EQ(Console::OpenView(&view), hundred);
    EXPECT_EQ(Console::GetWaitingText(), "");
    Console::Print("while open\n");
    EXPECT_EQ(view.shown, "while open\n");
    // The window's whole text waits again, and comes back unchanged.
    Console::CloseView(&view, hundred + "while open\n");
    EXPECT_EQ(Console::GetView(), nullptr);
    RecordingConsoleView again;
    EXPECT_EQ(Console::OpenView(&again), hundred + "while open\n");
    Console::CloseView(&again, "");
}

TEST_F(ConsoleTest, AClosedConsoleKeepsTheMostRecentText) {
    const std::string old(Console::kMaxWaiting - 10, 'o');
    Console::Print(old);
    Console::Print(std::string(20, 'n'));
    const std::string& waiting = Console::GetWaitingText();
    ASSERT_EQ(waiting.size(), Console::kMaxWaiting);
    EXPECT_EQ(waiting.substr(waiting.size() - 20), std::string(20, 'n'));
    EXPECT_EQ(waiting.front(), 'o');

    // A text larger than the bound is kept whole, alone.
    const std::string huge(Console::kMaxWaiting + 5, 'h');
    Console::Print(huge);
    EXPECT_EQ(Console::GetWaitingText(), huge);
}

TEST_F(ConsoleTest, ScriptsSwitchTheConsoleOffAndOn) {
    ScriptBridge::Install(true);
    ZephControl::enableConsoleOutput(false);
    EXPECT_FALSE(Console::sEnabled);
    RecordingConsoleView view;
    (void)Console::OpenView(&view);
    Console::Print("unseen\n");
    Console::CloseView(&view, view.shown);
    Console::Print("unkept\n");
    EXPECT_EQ(view.shown, "");
    EXPECT_EQ(Console::GetWaitingText(), "");
    ZephControl::enableConsoleOutput(true);
    EXPECT_TRUE(Console::sEnabled);
    Console::Print("seen\n");
    EXPECT_EQ(Console::GetWaitingText(), "seen\n");
    ScriptBridge::Install(false);
}

}  // namespace console_test
