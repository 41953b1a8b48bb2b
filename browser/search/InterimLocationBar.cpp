/*
 * Makes room for a strip above a window's content, then builds an address field and a search field
 * in it, with a hidden completion list elsewhere in the window. The checks come first, so a window
 * that is refused keeps its layout. Both fields report to the window as listeners.
 */
#include "browser/search/InterimLocationBar.h"

#include "browser/search/LocationField.h"
#include "browser/search/URLCompletionPane.h"
#include "browser/window/BrowserWindow.h"

namespace {

constexpr PaneIDT kLocationBar = 300, kCompletionList = 312, kCompletionContainer = 313;
constexpr SInt32 kBarHeight = 28, kSearchWidth = 180;

}  // namespace

LocationField* PlaceLocationFieldForNow(BrowserWindow& inWindow) {
    auto* bar = dynamic_cast<LView*>(inWindow.FindPaneByID(kLocationBar));
    auto* content = dynamic_cast<LView*>(inWindow.FindPaneByID(BrowserWindow::kContentPane));
    if (!bar || !content || inWindow.FindPaneByID(BrowserWindow::kLocationField)) return nullptr;

    Rect barFrame;
    bar->CalcPortFrameRect(barFrame);
    const SInt32 width = barFrame.right - barFrame.left;
    bar->ResizeFrameTo(width, kBarHeight, ERedraw::No);
    bar->ResizeImageTo(width, kBarHeight, ERedraw::No);
    bar->Show();
    // The content moves down by 28 and loses 28 in height, so its bottom edge stays put.
    content->MoveBy(0, kBarHeight, ERedraw::No);
    content->ResizeFrameBy(0, -kBarHeight, ERedraw::No);

    // In a bar 600 wide, searchLeft is 414: the search field runs from 414 to 594 and the location
    // field from 6 to 406.
    const SInt32 searchLeft = width - 6 - kSearchWidth;
    auto* field = new LocationField(BrowserWindow::kLocationField, Rect{3, 6, 25, searchLeft - 8}, bar, &inWindow);
    field->SetFrameBinding(SBooleanRect{true, true, true, false});
    auto* search = new SearchField(BrowserWindow::kSearchField, Rect{3, searchLeft, 25, width - 6}, bar, &inWindow);
    search->SetFrameBinding(SBooleanRect{false, true, true, false});
    auto* container = new LView(kCompletionContainer, Rect{-1000, -1000, -900, -900}, &inWindow);
    auto* list = new URLCompletionPane(kCompletionList, Rect{1, 1, 99, 99}, container);
    list->SetFrameBinding(SBooleanRect{true, true, true, true});
    container->Hide();
    list->FinishCreate();
    field->FinishCreate();
    search->FinishCreate();
    field->SetURLListPane(kCompletionList);
    field->AddListener(&inWindow);
    search->AddListener(&inWindow);
    inWindow.Refresh();
    return field;
}
