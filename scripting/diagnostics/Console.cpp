/*
 * Sends printed text straight to the open view or else gathers it in one static string, which
 * OpenView hands over and leaves empty and CloseView fills again.
 */
#include "scripting/diagnostics/Console.h"

#include <cstring>

ConsoleView::~ConsoleView() = default;

bool Console::sEnabled = true;
std::string Console::sContent;
ConsoleView* Console::sView = nullptr;

void Console::Print(const char* text, size_t length) {
    if (text == nullptr || length == 0 || !sEnabled) return;
    const std::string_view piece(text, length);
    if (sView != nullptr) {
        sView->AppendText(piece);
        return;
    }
    // The oldest text goes first; a piece bigger than the bound is kept whole on its own.
    if (piece.size() >= kMaxWaiting) {
        sContent.assign(piece);
        return;
    }
    // Leaves exactly kMaxWaiting bytes after the append: 319990 waiting and a piece of 30 lose the
    // oldest 20. The piece is shorter than the bound here, so the cut fits within the waiting
    // text.
    if (sContent.size() + piece.size() > kMaxWaiting) sContent.erase(0, sContent.size() + piece.size() - kMaxWaiting);
    sContent.append(piece);
}

void Console::Print(const char* text) {
    if (text != nullptr) Print(text, std::strlen(text));
}

std::string Console::OpenView(ConsoleView* view) {
    sView = view;
    std::string waiting;
    waiting.swap(sContent);
    return waiting;
}

void Console::CloseView(ConsoleView* view, std::string text) {
    if (view != sView) return;
    sView = nullptr;
    sContent = std::move(text);
}
