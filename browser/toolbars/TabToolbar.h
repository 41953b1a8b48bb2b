#pragma once

// The tab bar of a browser window (pane 600): one tab button per tab, each with a close box
// over its left end. A button shows its tab's title and, while the page loads, a ring of
// eight dots that chases round; clicking it makes its tab current, holding it still (or a
// click with Control) opens the tab menu, and a link dropped on it opens in its tab. A link
// dropped on the bar elsewhere asks for a new tab. The window empties and refills the bar
// whenever its tabs change.
//
// Buttons and close boxes taken out of the bar are kept until the next idle pass, so that
// a click that closes a tab (the close box, the menu) never runs inside a deleted pane.

#include <memory>
#include <vector>

#include "browser/controls/CDragAndDrop.h"
#include "browser/toolbars/CTabButton.h"
#include "platform/framework/LAttachment.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LMenu.h"

class ABalloon;
class BrowserArea;
class TabToolbar;

// The tab menu's number and the messages of the bar's controls.
inline constexpr ResIDT kTabMenuID = -198;
enum : MessageT {
    msg_TabSelected = 40045,  // const SInt32* (the tab's 1-based number)
    msg_TabClosed = 40046,    // const SInt32* (the tab's 1-based number)
};

// Geometry of the bar: buttons 20 high at y 6 from x 8, between 30 and 350 wide; close boxes
// 16 by 16, 3 right of and 2 below a button's corner.
struct TabLayout {
    static constexpr SInt32 kMinWidth = 30, kMaxWidth = 350, kLeft = 8, kTop = 6, kHeight = 20, kCloseSize = 16;
    // The width of each of inCount buttons in a bar inBarWidth wide.
    static SInt32 ButtonWidth(SInt32 inBarWidth, SInt32 inCount);
    // Button i (from 1): its frame in the bar, its close box's, and whether both show (the
    // middle of the button lies within the bar).
    static Rect ButtonFrame(int inIndex, SInt32 inWidth);
    static Rect CloseBoxFrame(int inIndex, SInt32 inWidth);
    static bool IsShown(int inIndex, SInt32 inWidth, SInt32 inBarWidth);
};

// Follows a press on a tab button: the tab menu opens when the mouse stayed within 2 pixels
// of the press for the contextual delay; moving further gives that up for the press.
class TabPressTracker {
public:
    enum class Step { kContinue, kOpenMenu };
    // The delay: the setting's steps of 6 ticks, at least 6 ticks.
    static UInt32 MenuDelay(SInt16 inContextDelay);
    TabPressTracker(Point inPress, UInt32 inWhen, UInt32 inDelay) : mPress(inPress), mStart(inWhen), mDelay(inDelay) {}
    Step Next(Point inMouse, UInt32 inNow);
    bool MovedAway() const { return mMovedAway; }

private:
    Point mPress;
    UInt32 mStart;
    UInt32 mDelay;
    bool mMovedAway = false;
};

// The close box: value, minimum and maximum are the tab's number; a click broadcasts
// msg_TabClosed with a pointer to it.
class TabCloseBox : public LControl {
public:
    TabCloseBox(const Rect& inFrame, TabToolbar* inBar, SInt32 inTabIndex);

protected:
    void HotSpotResult(SInt16 inHotSpot) override;
    void DrawSelf() override;

private:
    TabToolbar* mBar;  // not owned
};

class TabButton : public CTabButton, public LListener, public LPeriodical, public CDragAndDrop {
public:
    // Pane ids of tab buttons: the area's id plus this.
    static constexpr PaneIDT kPaneIDOffset = 0x4000000;
    // The busy ring: next step after 10 ticks, the area asked again after 200.
    static constexpr UInt32 kPhaseTicks = 10, kBusyCheckTicks = 200;

    TabButton(SInt32 inTabIndex, BrowserArea* inArea, const Rect& inFrame, TabToolbar* inBar);
    ~TabButton() override;

    SInt32 GetTabIndex() const { return mTabIndex; }
    BrowserArea* GetArea() const { return mArea; }
    bool IsBusyShown() const { return mBusy; }
    SInt16 GetBusyPhase() const { return mBusyPhase; }
    ABalloon* GetHelpTag() const { return mTooltip.get(); }

    // Out of the bar: no more messages to inListener, none heard from the area.
    void Detach(LListener* inListener);
    // The area's title, or its URL while it has none.
    void UpdateTitle();
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void SpendTime(const EventRecord& inMacEvent) override;
    void SetValue(SInt32 inValue) override;

    // The eight dots of the busy ring around (inCentreH, inCentreV), dot k's ramp entry for the
    // phase (o + 10 for the lit dot, o + 9, o + 8, o + 7 for the three before it, o + 5 for the
    // rest; o is 4 on the front tab).
    static Point BusyDot(int inDot, SInt32 inCentreH, SInt32 inCentreV);
    static int BusyDotShade(int inDot, int inPhase, bool inSelected);

    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void HotSpotResult(SInt16 inHotSpot) override;
    void DrawSelf() override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

private:
    void BroadcastSelected();
    void CheckBusy();
    void DrawBusyRing();
    // The tab's icon: its page's site icon once it has come.
    void UpdateIcon();

    std::unique_ptr<ABalloon> mTooltip;  // the help tag with the title
    UInt32 mIconAnimTicks = 0;
    SInt32 mTabIndex;
    BrowserArea* mArea;  // not owned
    TabToolbar* mBar;    // not owned
    bool mBusy = false;
    SInt16 mBusyPhase = 0;
    UInt32 mNextPhaseTicks = 0;
    UInt32 mNextBusyCheckTicks = 0;
};

class TabToolbar : public LView, public CDragAndDrop, public LPeriodical {
public:
    static constexpr PaneIDT kPaneID = 600;

    TabToolbar(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LWindow* inWindow);
    ~TabToolbar() override;
    // The view class "TbTb".
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Appends a button for the area, on when inSelected, reporting to inListener.
    void Add(BrowserArea* inArea, bool inSelected, LListener* inListener);
    void RemoveAll();
    // Empties the bar and adds one button per area, the one at inCurrent (from 1) on.
    void Rebuild(const std::vector<BrowserArea*>& inAreas, int inCurrent, LListener* inListener);
    // Turns on the button of the tab at inIndex (from 1) and the others off.
    void Select(int inIndex);
    void UpdateButtonSizes();

    int CountButtons() const { return int(mTabButtons.size()); }
    TabButton* GetButton(int inIndex) const;
    TabCloseBox* GetCloseBox(int inIndex) const;
    // The number of a button in the bar (from 1), 0 when it is not one of its buttons.
    int IndexOf(const TabButton* inButton) const;

    // The tab menu for a button (null: for the bar itself) and the bar's number of buttons.
    static std::unique_ptr<LMenu> MakeTabMenu(bool inForButton, int inButtonCount);
    // What a chosen command carries to the window: false when it is not sent.
    static bool CommandParameter(CommandT inCommand, int inTabIndex, SInt32& outParam);
    void ShowContextualMenu(const SMouseDownEvent& inMouseDown, TabButton* inButton);
    // A command for inCommander, or (without one) a message for the window, carried out on
    // the next idle pass rather than inside the click that asked for it.
    void QueueForWindow(SInt32 inWhat, SInt32 inParam, LCommander* inCommander = nullptr);
    bool HasQueued() const { return !mPending.empty(); }

    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    void SpendTime(const EventRecord& inMacEvent) override;

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
    void ActivateSelf() override { Refresh(); }
    void DeactivateSelf() override { Refresh(); }
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

private:
    std::unique_ptr<TabRadioGroup> mRadioGroup;
    std::vector<TabButton*> mTabButtons;    // owned as subpanes
    std::vector<TabCloseBox*> mCloseBoxes;  // parallel to the buttons
    std::vector<LPane*> mRemoved;           // taken out, deleted on the next idle pass
    LListener* mListener = nullptr;         // the window, not owned
    struct Pending {
        SInt32 what;
        SInt32 param;
        LCommander* commander;
    };
    std::vector<Pending> mPending;
};

// The application's Tab and Return keys for the front browser window, seen before any pane:
// Tab (Shift-Tab backwards) moves the keyboard focus along the window's fields and page,
// Return and Enter submit the page's active form when the window uses them.
class TabKeyAttachment : public LAttachment {
public:
    TabKeyAttachment() : LAttachment(msg_AnyMessage, true) {}

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
};

// Registers "TbTb" and the other classes of these bars: "CTab", "CTbg", "BusI", "StPn".
void RegisterTabBarClasses();
