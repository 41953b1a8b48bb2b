/*
 * Draws a strip of menu titles across a pane and turns a click on one of them into a command for
 * the current target. A click goes from ClickSelf through MenuAt, which finds the title under the
 * point, to OpenMenu, which tracks the menu and hands the choice to SendMenuCommand. The view
 * keeps no menus itself: drawing, hit testing and tracking each ask for the current menu bar
 * afresh. DrawSelf and MenuAt lay out the titles separately with the same arithmetic, so a change
 * to one has to be made in the other.
 */
#include "platform/views/LMenuBarView.h"

#include <cmath>

#include "platform/framework/LCommander.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

constexpr SInt32 kTitlePadding = 10;
const RGBColor kBarColor{0xEEEE, 0xEEEE, 0xEEEE};
const RGBColor kBarLine{0xBBBB, 0xBBBB, 0xBBBB};
const RGBColor kTitleHilite{0x2E2E, 0x6B6B, 0xC8C8};

}  // namespace

LMenuBarView::LMenuBarView(PaneIDT inID, const Rect& inFrame, LView* inSuperView) : LPane(inID, inFrame, inSuperView) {
    SetFrameBinding(SBooleanRect{true, true, true, false});
}

LMenuBarView::~LMenuBarView() = default;

LPane* LMenuBarView::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    Rect frame{0, 0, kMenuBarHeight, 100};
    inData.GetRect("frame", frame);
    return new LMenuBarView(inData.GetInt("id", PaneIDT_Unspecified), frame, inSuperView);
}

// Walks the titles from the left, adding up their widths. A title measuring 31.2 takes 32 + 20 =
// 52, so with frame.left at 0 the first menu answers to h from 4 to 55 and the next starts at 56.
// outTitleRect is written only on a hit.
LMenu* LMenuBarView::MenuAt(Point inLocalPt, Rect* outTitleRect) const {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    Rect frame;
    if (!bar || !CalcLocalFrameRect(frame)) return nullptr;
    if (inLocalPt.v < frame.top || inLocalPt.v >= frame.bottom) return nullptr;
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSystemFont);
    SInt32 left = frame.left + 4;
    for (SInt16 i = 1; i <= bar->CountMenus(); ++i) {
        LMenu* menu = bar->GetMenu(i);
        const SInt32 width =
            SInt32(std::ceil(UTextDrawing::MeasureText(UTF8ToUTF16(menu->GetTitle()), style))) + 2 * kTitlePadding;
        if (inLocalPt.h >= left && inLocalPt.h < left + width) {
            if (outTitleRect) *outTitleRect = Rect{frame.top, left, frame.bottom, left + width};
            return menu;
        }
        left += width;
    }
    return nullptr;
}

void LMenuBarView::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    RGBForeColor(&kBarColor);
    PaintRect(&frame);
    RGBForeColor(&kBarLine);
    MoveTo(frame.left, frame.bottom - 1);
    LineTo(frame.right - 1, frame.bottom - 1);
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    if (!bar) return;
    const TextStyle plain = UTextDrawing::ThemeStyle(kThemeSystemFont);
    SInt32 left = frame.left + 4;
    for (SInt16 i = 1; i <= bar->CountMenus(); ++i) {
        LMenu* menu = bar->GetMenu(i);
        const std::u16string title = UTF8ToUTF16(menu->GetTitle());
        const SInt32 width = SInt32(std::ceil(UTextDrawing::MeasureText(title, plain))) + 2 * kTitlePadding;
        // One pixel short at the bottom, so that the highlight leaves the bar's lower line
        // visible.
        const Rect box{frame.top, left, frame.bottom - 1, left + width};
        TextStyle style = plain;
        if (bar->GetHilitedMenu() == menu->GetMenuID()) {
            RGBForeColor(&kTitleHilite);
            PaintRect(&box);
            style.color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
        }
        UTextDrawing::DrawWithJustification(title, box, teCenter, style);
        left += width;
    }
}

// Without a target the top commander is asked instead. The status is queried at the moment of
// sending, so a command that is disabled by then is dropped and the answer is false.
bool LMenuBarView::SendMenuCommand(CommandT inCommand) {
    if (inCommand == cmd_Nothing) return false;
    LCommander* target = LCommander::GetTarget() ? LCommander::GetTarget() : LCommander::GetTopCommander();
    if (!target) return false;
    bool enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    target->ProcessCommandStatus(inCommand, enabled, usesMark, mark, name);
    if (!enabled) return false;
    target->ProcessCommand(inCommand, nullptr);
    return true;
}

CommandT LMenuBarView::OpenMenu(LMenu& inMenu, bool inButtonDown) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    LWindow* window = GetWindow();
    if (!bar || !window) return cmd_Nothing;
    // Runs before the titles are measured, since it may change them. inMenu is still used
    // afterwards, so the hook has to leave that menu object alive.
    if (sOpeningHook) sOpeningHook(*bar);
    Rect frame;
    CalcLocalFrameRect(frame);
    LMenu* menu = &inMenu;
    bool buttonDown = inButtonDown;
    SInt32 result = 0;
    // Left and Right go from menu to menu along the bar, round its ends, until one is chosen
    // from or dismissed.
    for (;;) {
        // The titles along the bar, in port coordinates: the menu opens under its own.
        SMenuBarTitles titles;
        for (SInt16 i = 1; i <= bar->CountMenus(); ++i) {
            Rect title{};
            // Finds the title's rectangle by probing MenuAt along the bar. Steps of 4 cannot jump
            // over a title, because the padding alone makes each at least 20 wide.
            for (SInt32 h = frame.left; h < frame.right; h += 4) {
                if (MenuAt(Point{frame.top + 1, h}, &title) == bar->GetMenu(i)) break;
            }
            Point corner{title.top, title.left};
            LocalToPortPoint(corner);
            OffsetRect(&title, corner.h - title.left, corner.v - title.top);
            if (bar->GetMenu(i) == menu) titles.open = titles.titles.size();
            titles.titles.push_back(title);
        }
        if (titles.titles.empty()) break;
        const Rect& title = titles.titles[titles.open];
        const Point topLeft{title.bottom, title.left};
        // Brings the items' status up to date before the menu is shown.
        menu->UpdateCommandStatus();
        bar->SetHilitedMenu(menu->GetMenuID());
        Refresh();
        SInt16 step = 0;
        result = UMenuTracking::TrackMenu(*menu, *window, topLeft, 0, buttonDown, &step, &titles);
        bar->SetHilitedMenu(0);
        Refresh();
        window->UpdatePort();
        if (result != 0 || step == 0 || bar->CountMenus() < 2) break;
        SInt16 index = 1;
        while (index <= bar->CountMenus() && bar->GetMenu(index) != menu) ++index;
        // Turns the 1-based index to 0-based, steps and wraps. With 5 menus, a step of -1 from
        // menu 1 gives (0 - 1 + 5) % 5 + 1 = 5, and a step of 1 from menu 5 gives 1.
        index = SInt16((index - 1 + step + bar->CountMenus()) % bar->CountMenus() + 1);
        menu = bar->GetMenu(index);
        buttonDown = false;
    }
    if (result == 0) return cmd_Nothing;
    // The choice may come from a submenu: its menu is in the answer.
    const LMenu* chosenMenu = bar->FetchMenu(ResIDT(result >> 16));
    // The low 16 bits of the result are the item's index, the high 16 the menu's ID.
    const CommandT command = (chosenMenu ? chosenMenu : menu)->CommandFromIndex(SInt16(result & 0xFFFF));
    return SendMenuCommand(command) ? command : cmd_Nothing;
}

void LMenuBarView::ClickSelf(const SMouseDownEvent& inMouseDown) {
    Point local = inMouseDown.wherePort;
    PortToLocalPoint(local);
    if (LMenu* menu = MenuAt(local)) OpenMenu(*menu, true);
}
