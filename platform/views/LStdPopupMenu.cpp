/*
 * Runs a button whose value is the number of a menu item, counted from 1, or 0 when the menu is
 * empty. The value range follows the item count, so MenuChanged has to be called after the menu is
 * edited. On a click, TrackHotSpot runs the menu and leaves the choice in mChosen, and
 * HotSpotResult then turns it into a change of value. Drawing looks the current item's text up in
 * the menu each time.
 */
#include "platform/views/LStdPopupMenu.h"

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

LStdPopupMenu::LStdPopupMenu(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                             std::unique_ptr<LMenu> inMenu, SInt32 inValue)
    : LControl(inID, inFrame, inSuperView, inMessage, 0, 0, 0), mMenu(std::move(inMenu)) {
    // A null menu is replaced by an empty one, so the other methods can use mMenu without a test.
    if (!mMenu) mMenu = std::make_unique<LMenu>(0, std::string());
    // Comes before the clamp below, which reads mMaxValue. With 3 items, an inValue of 7 becomes 3
    // and 0 becomes 1; with no items the value is 0.
    MenuChanged();
    mValue = mMaxValue > 0 ? std::min(std::max(inValue, SInt32(1)), mMaxValue) : 0;
}

LStdPopupMenu::~LStdPopupMenu() = default;

std::unique_ptr<LMenu> LStdPopupMenu::MenuOf(const ViewData& inData) {
    std::unique_ptr<LMenu> menu;
    // A "menu" id wins: when it is present, "items" is not read.
    if (inData.Has("menu")) {
        menu = std::make_unique<LMenu>(ResIDT(inData.GetInt("menu")));
    } else {
        menu = std::make_unique<LMenu>(0, std::string());
        for (const ViewData* item : inData.GetObjects("items")) {
            SMenuItem m;
            m.text = item->GetString("text");
            menu->InsertItem(m, menu->CountItems());
        }
    }
    return menu;
}

LPane* LStdPopupMenu::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* popup = new LStdPopupMenu(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                    inData.GetInt("message", msg_Nothing), MenuOf(inData), inData.GetInt("value", 1));
    popup->mTitle = inData.GetString("title");
    URegistrar::ApplyPaneData(*popup, inData);
    return popup;
}

void LStdPopupMenu::MenuChanged() {
    mMinValue = mMenu->CountItems() > 0 ? 1 : 0;
    mMaxValue = mMenu->CountItems();
    // A menu cut from 5 items to 3 moves a value of 5 to 3. The field is written directly, so
    // SetValue does not run.
    if (mValue > mMaxValue) mValue = mMaxValue;
    Refresh();
}

void LStdPopupMenu::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const bool live = IsActive() && IsEnabled();
    const TextStyle style = UTextDrawing::ThemeStyle(
        kThemeSystemFont, live ? RGBColor{0x1010, 0x1010, 0x1010} : RGBColor{0x9999, 0x9999, 0x9999});
    Rect button = frame;
    if (!mTitle.empty()) {
        const std::u16string title = UTF8ToUTF16(mTitle);
        // The 8 pixels are the gap after the label: a title 40 wide puts the button's left side 48
        // from the frame's.
        const SInt32 width = SInt32(UTextDrawing::MeasureText(title, style)) + 8;
        UTextDrawing::DrawWithJustification(title, Rect{frame.top, frame.left, frame.bottom, frame.left + width},
                                            teFlushLeft, style);
        button.left += width;
    }
    ThemeButtonDrawInfo info;
    info.state = !live ? kThemeStateInactive : (mPressed ? kThemeStatePressed : kThemeStateActive);
    DrawThemeButton(&button, kThemePopupButton, &info, nullptr, nullptr, nullptr, 0);
    if (const SMenuItem* item = mMenu->GetItem(SInt16(mValue))) {
        Rect text = button;
        text.left += 8;
        // With 8 pixels off the left and 20 off the right, a button 100 wide leaves 72 for the
        // text; a longer text is cut at its end.
        text.right -= 20;
        UTextDrawing::DrawWithJustification(
            UTextDrawing::TruncateEnd(UTF8ToUTF16(item->text), text.right - text.left, style), text, teFlushLeft,
            style);
    }
}

bool LStdPopupMenu::TrackHotSpot(SInt16, Point) {
    LWindow* window = GetWindow();
    Rect frame;
    if (!window || !CalcPortFrameRect(frame)) return false;
    mPressed = true;
    // Drawn at once instead of at the next update, because menu tracking starts before this method
    // returns.
    DrawNow();
    // The current item is marked and shown over the button.
    SInt16 old = SInt16(mValue);
    if (SMenuItem* item = mMenu->GetItem(old)) item->mark = kCheckMarkChar;
    Point topLeft{frame.top, frame.left};
    window->PortToGlobalPoint(topLeft);
    // The menu is placed at the middle of the button's height: a button from 100 to 120 on the
    // screen gives 110. With a value of 0, item 1 is passed as the current one.
    const SInt32 result = UMenuTracking::PopUpMenuSelect(*mMenu, topLeft.v + (frame.bottom - frame.top) / 2, topLeft.h,
                                                         old > 0 ? old : 1);
    if (SMenuItem* item = mMenu->GetItem(old)) item->mark = noMark;
    mPressed = false;
    DrawNow();
    // The low 16 bits hold the item number: a result of 0x00050003 gives 3. A result of 0 means
    // nothing was chosen, and the method returns false.
    mChosen = result & 0xFFFF;
    return mChosen > 0;
}

void LStdPopupMenu::HotSpotResult(SInt16) {
    // Choosing the current item again ends here, without a call to SetValue.
    if (mChosen == mValue) return;
    SetValue(mChosen);
}
