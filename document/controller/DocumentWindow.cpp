// A page's scripts move, size, raise and lower the window that shows it.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "platform/display/Display.h"
#include "platform/graphics/Region.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"

#include <algorithm>

namespace {

// Turns a page's requests into new global bounds or a new stacking order for the window showing
// it. Sizes and moves start from the window's current bounds, and the result passes through
// KeptOnScreen, which picks a screen with ScreenOf, before DoSetBounds applies it. Requested
// widths and heights are first raised to kLeast. Without a window the requests do nothing.
constexpr SInt32 kLeast = 100;

// The available part (without menu bars and docks) of the screen that holds most of the
// window; the first screen when none does.
Rect ScreenOf(const Rect& window) {
    const std::vector<ScreenInfo> screens = GetDisplay().Screens();
    if (screens.empty()) return window;
    Rect best = screens.front().available;
    // Starting below zero lets the first overlapping screen win, and on equal areas the earlier
    // screen stays.
    long most = -1;
    for (const ScreenInfo& screen : screens) {
        Rect common;
        if (!SectRect(&window, &screen.bounds, &common)) continue;
        const long area = long(common.right - common.left) * long(common.bottom - common.top);
        if (area > most) {
            most = area;
            best = screen.available;
        }
    }
    return best;
}

// The bounds, no larger than the screen's available part and moved onto it.
Rect KeptOnScreen(Rect bounds) {
    const Rect screen = ScreenOf(bounds);
    // The size is cut first so that the upper limits below are not less than the lower ones, as
    // std::clamp requires. On a screen from 0 to 1000, a window 300 wide at 900 moves to 700.
    const SInt32 width = std::min(bounds.right - bounds.left, screen.right - screen.left);
    const SInt32 height = std::min(bounds.bottom - bounds.top, screen.bottom - screen.top);
    bounds.left = std::clamp(bounds.left, screen.left, screen.right - width);
    bounds.top = std::clamp(bounds.top, screen.top, screen.bottom - height);
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    return bounds;
}

}  // namespace

LWindow* Document::GetShowingWindow() const {
    LView* view = const_cast<Document*>(this)->GetScrollView();
    return view != nullptr ? view->GetWindow() : nullptr;
}

// The size is meant for the view, so the window gets that size plus whatever surrounds the view.
void Document::WindowResize(Document* document, SInt32 viewWidth, SInt32 viewHeight) {
    LWindow* window = document != nullptr ? document->GetShowingWindow() : nullptr;
    DocumentView* view = document != nullptr ? document->GetBrowser() : nullptr;
    if (window == nullptr || view == nullptr) return;
    SInt32 shownWidth = 0, shownHeight = 0;
    view->GetViewSize(shownWidth, shownHeight);
    const Rect bounds = window->GetGlobalBounds();
    // What the window puts around the view: bars, borders, the status line.
    const SInt32 aroundWidth = std::max<SInt32>(0, (bounds.right - bounds.left) - shownWidth);
    const SInt32 aroundHeight = std::max<SInt32>(0, (bounds.bottom - bounds.top) - shownHeight);
    const Rect screen = ScreenOf(bounds);
    // With a screen 1024 wide and 20 around the view, a request for 2000 becomes 1004. The minimum
    // comes after this limit and wins over it; KeptOnScreen then cuts the whole window if it is
    // still too large.
    viewHeight = std::min(viewHeight, (screen.bottom - screen.top) - aroundHeight);
    viewWidth = std::min(viewWidth, (screen.right - screen.left) - aroundWidth);
    viewWidth = std::max(viewWidth, kLeast);
    viewHeight = std::max(viewHeight, kLeast);
    // Rect lists top, left, bottom and right, in that order.
    const Rect wanted{bounds.top, bounds.left, bounds.top + viewHeight + aroundHeight,
                      bounds.left + viewWidth + aroundWidth};
    window->DoSetBounds(KeptOnScreen(wanted));
}

void Document::WindowResizeTo(SInt32 width, SInt32 height, bool view) {
    LWindow* window = GetShowingWindow();
    if (window == nullptr) return;
    width = std::max(width, kLeast);
    height = std::max(height, kLeast);
    const Rect bounds = window->GetGlobalBounds();
    // With view set, the size describes the page's view, and the difference between window and
    // view is added; otherwise it is the size of the whole window.
    if (view && mView != nullptr) {
        SInt32 shownWidth = 0, shownHeight = 0;
        mView->GetViewSize(shownWidth, shownHeight);
        width += std::max<SInt32>(0, (bounds.right - bounds.left) - shownWidth);
        height += std::max<SInt32>(0, (bounds.bottom - bounds.top) - shownHeight);
    }
    window->DoSetBounds(KeptOnScreen(Rect{bounds.top, bounds.left, bounds.top + height, bounds.left + width}));
}

// The size is kept unless the screen is smaller. The screen is chosen by the wanted position, so a
// move can take the window to another one.
void Document::WindowMoveTo(SInt32 left, SInt32 top) {
    LWindow* window = GetShowingWindow();
    if (window == nullptr) return;
    const Rect bounds = window->GetGlobalBounds();
    window->DoSetBounds(KeptOnScreen(
        Rect{top, left, top + (bounds.bottom - bounds.top), left + (bounds.right - bounds.left)}));
}

void Document::WindowFocus(bool focus) {
    LWindow* window = GetShowingWindow();
    if (window == nullptr) return;
    if (focus) {
        if (!window->IsFront()) window->Select();
        return;
    }
    // Lowering: the window behind it comes to the front (a single window stays).
    if (!window->IsFront()) return;
    const std::vector<LWindow*>& windows = LWindow::GetWindowList();
    if (windows.size() > 1) windows[1]->Select();
}
