#pragma once

// What the browser window's files (BrowserWindow.cpp, BrowserWindowTabs.cpp,
// BrowserWindowMessages.cpp) share: the kiosk test and the window's address and search fields.

#include <string>

class LEditField;
class LWindow;
class SearchField;

namespace browser_window {

bool IsKiosk();
// The location field when the window has a visible one (the location toolbar's, else the
// navigation toolbar's); the same for the search field.
LEditField* FindLocationField(LWindow& inWindow);
SearchField* FindSearchField(LWindow& inWindow);
// The location field shows the current page's address (unless the user is typing in it).
void ShowAddress(LWindow& inWindow, const std::string& inURL);

}  // namespace browser_window
