#pragma once

// Console: what scripts and parts of the program print for the user to read (a script's
// debug() and dump(), the answers to what the user evaluates, diagnostics). While the console
// window is open the text goes into it; while it is closed the text waits in one buffer,
// bounded to the most recent kMaxWaiting bytes, and the window shows it when it opens. The
// window's text goes back into the buffer when it closes, so it is there again next time.
//
// The window lives above the script services: it installs itself as the console's view when
// it opens and removes itself when it closes.

#include <cstddef>
#include <string>
#include <string_view>

// The open console window, as the console sees it.
class ConsoleView {
public:
    virtual ~ConsoleView();
    // Appends text at the end and shows the end.
    virtual void AppendText(std::string_view text) = 0;
};

class Console {
public:
    // Text kept while the window is closed.
    static constexpr size_t kMaxWaiting = 320000;

    // Appends text (a null or empty text is ignored); nothing while the console is off.
    static void Print(const char* text, size_t length);
    static void Print(const char* text);
    static void Print(std::string_view text) { Print(text.data(), text.size()); }

    // The window opens: it takes the waiting text, which the buffer no longer holds.
    static std::string OpenView(ConsoleView* view);
    // The window closes with its whole text, which waits again.
    static void CloseView(ConsoleView* view, std::string text);
    static ConsoleView* GetView() { return sView; }
    static const std::string& GetWaitingText() { return sContent; }

    // Scripts switch the console on and off.
    static bool sEnabled;

private:
    static std::string sContent;  // the text waiting for the window
    static ConsoleView* sView;    // the open window; null while closed
};
