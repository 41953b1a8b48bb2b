#pragma once

// Where the program's browser window, opened with the settings a new profile has, shows its
// page: measured on a browser window built headless from the same view resources (its menu bar,
// toolbars and status line included), so that the tests that drive the real program under X
// point at the page and compare pictures of it wherever the bars put it.

#include <cstdint>
#include <memory>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/DocumentSetup.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/views/DisplayEventSource.h"
#include "tests/support/HeadlessUI.h"

struct PageInWindow {
    int32_t left = 0, top = 0;
    // From the page's bottom edge to the window's: the status line and its edge.
    int32_t belowPage = 0;
};

inline PageInWindow MeasurePageInWindow() {
    static const PageInWindow measured = [] {
        PageInWindow page;
        SetDisplay(std::make_unique<HeadlessDisplay>());
        {
            DisplayEventSource events;
            HeadlessUIApp app(events);
            RegisterInterfaceClasses();
            RegisterBrowserWindowClasses();
            PageLoadingScope loading;
            WindowManager::Clear();
            if (BrowserWindow* window = BrowserWindow::OpenNewWindow(false)) {
                Rect frame{};
                SDimension32 size{};
                window->GetFrameSize(size);
                if (BrowserArea* tab = window->GetCurrentTab(); tab && tab->CalcPortFrameRect(frame)) {
                    page.left = frame.left;
                    page.top = frame.top;
                    page.belowPage = size.height - frame.bottom;
                }
                delete window;
            }
            WindowManager::Clear();
        }
        SetDisplay(nullptr);
        return page;
    }();
    return measured;
}
