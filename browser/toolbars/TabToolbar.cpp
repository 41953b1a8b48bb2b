/*
 * Lays out, draws and runs a row of tab buttons, each with a close box over its left end, for the
 * pages of one window. Add or Rebuild makes the button and box pairs from page areas; indices
 * count from 1 and 0 stands for no tab. A selecting click is broadcast at once to the listener,
 * while close clicks and menu commands are queued through QueueForWindow and carried out one by
 * one in the bar's SpendTime. Discarded panes wait in mRemoved for that same idle call, because
 * one of them may still be handling the click that discarded it. The buttons also idle by
 * themselves for the busy ring and animated icons, and listen to their page area and help tag.
 */
#include "browser/toolbars/TabToolbar.h"

#include "media/objects/GlobalImageCache.h"

#include <algorithm>
#include <cstdlib>

#include "browser/controls/CContextualMenu.h"
#include "browser/dialogs/ABalloon.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/toolbars/TabPreview.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "platform/display/Display.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

namespace {

constexpr SInt16 kContextCursor = 132;

void SetForeRamp(int inEntry) {
    const RGBColor colour = GreyRamp(inEntry);
    RGBForeColor(&colour);
}

void SetForeBlack() {
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// The context cursor announces what a click with Control held does in TabButton::ClickSelf: it
// opens the menu instead of selecting.
void AdjustTabCursor(const EventRecord& inEvent) {
    if (inEvent.modifiers & controlKey)
        UCursor::Set(kContextCursor);
    else
        UCursor::SetArrow();
}

}  // namespace

// --- Geometry ---

SInt32 TabLayout::ButtonWidth(SInt32 inBarWidth, SInt32 inCount) {
    // The early return also keeps the division below from a zero count.
    if (inCount <= 0) return 0;
    // Sixteen pixels of the bar are held back before sharing: a bar of 816 with 4 tabs gives 800 /
    // 4 = 200 each, then limited to the allowed range. At the minimum width the row can be longer
    // than the bar, which IsShown deals with.
    return std::clamp((inBarWidth - 16) / inCount, kMinWidth, kMaxWidth);
}

// The index counts from 1, so tab 3 at width 100 starts at kLeft + 200. Rect takes top, left,
// bottom, right.
Rect TabLayout::ButtonFrame(int inIndex, SInt32 inWidth) {
    const SInt32 left = kLeft + (inIndex - 1) * inWidth;
    return Rect{kTop, left, kTop + kHeight, left + inWidth};
}

// Uses the same pitch as ButtonFrame, set in by 3 across and 2 down; a change to one formula needs
// the same change in the other, or the boxes drift off their buttons.
Rect TabLayout::CloseBoxFrame(int inIndex, SInt32 inWidth) {
    const SInt32 left = kLeft + 3 + (inIndex - 1) * inWidth;
    return Rect{kTop + 2, left, kTop + 2 + kCloseSize, left + kCloseSize};
}

// A tab counts as shown while its middle still lies within the bar, so the last one may be cut by
// up to half. At width 100, tab 5 needs kLeft + 450 to be no more than the bar's width.
bool TabLayout::IsShown(int inIndex, SInt32 inWidth, SInt32 inBarWidth) {
    return kLeft + (inIndex - 1) * inWidth + inWidth / 2 <= inBarWidth;
}

// --- Press tracking ---

UInt32 TabPressTracker::MenuDelay(SInt16 inContextDelay) {
    // Six ticks per unit of the setting, a tick being a sixtieth of a second: 5 gives 30 ticks,
    // half a second. Zero and negative settings both end at the minimum of 6.
    return std::max<UInt32>(6, UInt32(std::max<SInt16>(inContextDelay, 0)) * 6);
}

// Called for every round of the tracking loop. Leaving the 2 pixel tolerance is remembered for the
// rest of the press, so coming back to the starting point does not bring the menu after all.
TabPressTracker::Step TabPressTracker::Next(Point inMouse, UInt32 inNow) {
    if (std::abs(inMouse.h - mPress.h) > 2 || std::abs(inMouse.v - mPress.v) > 2) mMovedAway = true;
    // The unsigned difference stays right when the tick counter wraps between the press and now.
    if (!mMovedAway && inNow - mStart >= mDelay) return Step::kOpenMenu;
    return Step::kContinue;
}

// --- Close box ---

TabCloseBox::TabCloseBox(const Rect& inFrame, TabToolbar* inBar, SInt32 inTabIndex)
    : LControl(PaneIDT_Unspecified, inFrame, inBar, msg_TabClosed, inTabIndex, inTabIndex, inTabIndex), mBar(inBar) {}

// Queued rather than sent, since closing the tab discards this very box while its click is still
// being handled. The constructor gave value, minimum and maximum the same tab index, so mValue
// names the tab.
void TabCloseBox::HotSpotResult(SInt16) {
    if (mBar) mBar->QueueForWindow(msg_TabClosed, mValue);
}

void TabCloseBox::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // A small round button with a cross; darker while pressed.
    Rect disc = frame;
    disc.top += 2;
    disc.left += 2;
    disc.bottom -= 2;
    disc.right -= 2;
    SetForeRamp(mPressed ? 9 : 6);
    PaintOval(&disc);
    SetForeRamp(0);
    // The pen hangs below and to the right of its position, so the right and bottom ends stop at 5
    // to leave the same 3 pixel margin as the left and top ones.
    PenSize(2, 2);
    MoveTo(disc.left + 3, disc.top + 3);
    LineTo(disc.right - 5, disc.bottom - 5);
    MoveTo(disc.right - 5, disc.top + 3);
    LineTo(disc.left + 3, disc.bottom - 5);
    PenNormal();
    SetForeBlack();
}

// --- Tab button ---

TabButton::TabButton(SInt32 inTabIndex, BrowserArea* inArea, const Rect& inFrame, TabToolbar* inBar)
    : CTabButton(inArea ? inArea->GetPaneID() + kPaneIDOffset : PaneIDT_Unspecified, inFrame, inBar),
      CDragAndDrop(inBar ? inBar->GetWindow() : nullptr, this),
      mTabIndex(inTabIndex),
      mArea(inArea),
      mBar(inBar) {
    mValue = 0;
    mMinValue = 0;
    mMaxValue = 1;
    mTextTraits = kSmallTraits;
    mInset = 10;
    // The button is not yet listening to the area here, so a page that is already loading must
    // start the idling itself; SpendTime then finds the state through CheckBusy.
    if (mArea && mArea->IsBusy()) StartIdling();
}

TabButton::~TabButton() = default;

// Runs when the tab is made, when the page's title changes and when loading ends. An untitled
// document shows its address; without a document the title is empty.
void TabButton::UpdateTitle() {
    if (!mArea) return;
    Document* document = mArea->GetDocument();
    std::u16string title = document ? document->GetTitle() : std::u16string();
    if (title.empty() && document && document->GetURL()) title = UTF8ToUTF16(document->GetURL());
    SetTitle(title);
    // A new help tag with the title.
    const std::string text = UTF16ToUTF8(title);
    // mTooltip owns the tag, and assigning the new one destroys the previous tag.
    mTooltip = std::make_unique<ABalloon>(text, text, text, text);
    AddAttachment(mTooltip.get(), nullptr, false);
    // The tag's messages come to ListenToMessage, which is how the page preview gets shown and
    // hidden; each new tag needs this link again.
    mTooltip->AddListener(this);
}

// Cuts the button off in both directions before its delayed deletion. With mArea null the
// remaining calls, such as SpendTime and UpdateTitle, return early instead of reaching a page that
// may be gone.
void TabButton::Detach(LListener* inListener) {
    if (inListener) RemoveListener(inListener);
    if (mArea) mArea->RemoveListener(this);
    mArea = nullptr;
}

// The caller must have made sure that mArea is not null. Reached both from the area's message and
// from the regular check in SpendTime.
void TabButton::CheckBusy() {
    const bool busy = mArea->IsBusy();
    if (busy != mBusy) {
        mBusy = busy;
        mBusyPhase = 0;
        // The busy ring and the icon animation share one idling state, so the end of loading may
        // stop it only when no icon is animated (mIconAnimTicks is 0).
        if (mBusy)
            StartIdling();
        else if (mIconAnimTicks == 0)
            StopIdling();
        // A page without a title of its own says nothing when it is done: its address shows.
        if (!mBusy) UpdateTitle();
    }
    Refresh();
}

void TabButton::ListenToMessage(MessageT inMessage, void* ioParam) {
    // The cast picks the area's LBroadcaster part, because with several base classes its address
    // can differ from that of the area itself. No RemoveListener is wanted here, as the
    // broadcaster is already going.
    if (inMessage == msg_BroadcasterDied && mArea && ioParam == static_cast<LBroadcaster*>(mArea)) {
        mArea = nullptr;
        StopIdling();
        return;
    }
    if (!mArea) return;
    switch (inMessage) {
        case msg_AreaBusyChanged: CheckBusy(); break;
        case msg_AreaTitleChanged: UpdateTitle(); break;
        case msg_BalloonDelay:
            // A background tab's preview comes sooner.
            if (Preferences::sTabPreview && mValue == 0 && ioParam) *static_cast<SInt32*>(ioParam) = 1;
            break;
        // Only a tab that is not selected gets a preview; the selected one has its page in view
        // already.
        case msg_BalloonWillShow:
            if (Preferences::sTabPreview && mValue == 0 && ioParam) {
                auto* record = static_cast<BalloonShowRecord*>(ioParam);
                record->show = 1;
                record->defaultSide = 0;
                TabPreview::ShowPreview(mArea, this);
            }
            break;
        case msg_BalloonsHidden:
            if (Preferences::sTabPreview) TabPreview::HidePreview();
            break;
        default: break;
    }
}

void TabButton::SpendTime(const EventRecord& inMacEvent) {
    if (!mArea) return;
    const UInt32 now = inMacEvent.when;
    bool redraw = false;
    // The signed difference keeps working across a wrap of the tick counter: a due time of
    // 0xFFFFFFFE and a now of 2 give 4, so the step is due. Zero means no step was planned yet.
    if (mNextPhaseTicks == 0 || SInt32(now - mNextPhaseTicks) >= 0) {
        mNextPhaseTicks = now + kPhaseTicks;
        mBusyPhase = SInt16((mBusyPhase + 1) % 8);
        // The busy check is made only on a phase step, so its interval is in effect rounded up to
        // one.
        if (SInt32(now - mNextBusyCheckTicks) >= 0) {
            mNextBusyCheckTicks = now + kBusyCheckTicks;
            CheckBusy();
        }
        redraw = true;
    }
    // Zero means no animated icon; otherwise the field holds the time of the next redraw.
    // UpdateIcon sets and clears it.
    if (mIconAnimTicks != 0 && SInt32(now - mIconAnimTicks) >= 0) {
        mIconAnimTicks = now + kPhaseTicks;
        redraw = true;
    }
    if (redraw) Refresh();
}

// Add and Select can therefore set values freely without the listener taking it for a user's
// choice.
void TabButton::SetValue(SInt32 inValue) {
    // The window hears of a selection from the click, not from the value alone.
    const MessageT message = mValueMessage;
    mValueMessage = msg_Nothing;
    CTabButton::SetValue(inValue);
    mValueMessage = message;
}

// The index is passed by the address of a local, so a listener must read it during the message and
// not keep the pointer.
void TabButton::BroadcastSelected() {
    if (mValue == 0) return;
    SInt32 index = mTabIndex;
    BroadcastMessage(msg_TabSelected, &index);
}

// The value has to be set first: BroadcastSelected says nothing while it is 0.
void TabButton::HotSpotResult(SInt16) {
    SetValue(1);
    BroadcastMessage(msg_ControlClicked, this);
    BroadcastSelected();
}

// Follows the mouse until release and selects only if it ends inside the button. Control with the
// click, or holding still long enough, opens the menu instead and selects nothing.
void TabButton::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (inMouseDown.macEvent.modifiers & controlKey) {
        if (mBar) mBar->ShowContextualMenu(inMouseDown, this);
        return;
    }
    LWindow* window = GetWindow();
    HotSpotAction(1, true, false);
    // Without a window there is no way to convert the mouse position, so the press counts as a
    // complete click.
    if (!window) {
        HotSpotAction(1, false, true);
        HotSpotResult(1);
        return;
    }
    TabPressTracker tracker(inMouseDown.wherePort, inMouseDown.macEvent.when,
                            TabPressTracker::MenuDelay(Preferences::sContextDelay));
    bool inside = true;
    Point where = inMouseDown.wherePort;
    while (true) {
        EventRecord e;
        // The wait is a single tick, so the loop comes round even without events and a mouse held
        // still can reach the menu delay.
        const bool got = UEventLoop::NextEvent(e, 1);
        Point port = e.where;
        window->GlobalToPortPoint(port);
        if (got && e.what == mouseUp) {
            where = port;
            break;
        }
        if (!got && (e.modifiers & btnState) == 0) break;  // released unseen: where it was last
        where = port;
        Point local = where;
        PortToLocalPoint(local);
        const bool now = PointInHotSpot(local, 1);
        // Redrawn only when the mouse crosses the edge, not on every round.
        if (now != inside) HotSpotAction(1, now, inside);
        inside = now;
        if (tracker.Next(where, e.when) == TabPressTracker::Step::kOpenMenu) {
            // The highlight goes before the menu opens, since this path returns without the
            // cleanup after the loop.
            HotSpotAction(1, false, inside);
            if (mBar) mBar->ShowContextualMenu(inMouseDown, this);
            return;
        }
    }
    // The release point is tested afresh, because the loop ends before updating inside for it.
    // Letting go outside cancels the click.
    Point local = where;
    PortToLocalPoint(local);
    inside = PointInHotSpot(local, 1);
    HotSpotAction(1, false, mPressed);
    if (inside) HotSpotResult(1);
}

// The offsets are across, then down, starting at the top and going clockwise; Point takes them the
// other way round. Dot 2 around across 100, down 9 lands at across 104, down 9.
Point TabButton::BusyDot(int inDot, SInt32 inCentreH, SInt32 inCentreV) {
    static constexpr SInt16 kOffsets[8][2] = {{0, -4}, {3, -3}, {4, 0}, {3, 3}, {0, 4}, {-3, 3}, {-4, 0}, {-3, -3}};
    const auto& o = kOffsets[inDot & 7];
    return Point{SInt32(inCentreV + o[1]), SInt32(inCentreH + o[0])};
}

int TabButton::BusyDotShade(int inDot, int inPhase, bool inSelected) {
    const int base = inSelected ? 4 : 0;
    // The remainder of a negative number is negative in C++, hence the added 8. Phase 1 and dot 7:
    // -6, plus 8 is 2, so the dot is two steps behind and gets base + 8.
    const int behind = ((inPhase - inDot) % 8 + 8) % 8;  // how many steps the dot is behind the lit one
    switch (behind) {
        case 0: return base + 10;
        case 1: return base + 9;
        case 2: return base + 8;
        case 3: return base + 7;
        default: return base + 5;
    }
}

void TabButton::DrawBusyRing() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const SInt32 cx = frame.right - 11, cy = frame.top + 9;
    for (int k = 0; k < 8; ++k) {
        const Point dot = BusyDot(k, cx, cy);
        SetForeRamp(BusyDotShade(k, mBusyPhase, mValue != 0));
        const Rect square{dot.v, dot.h, dot.v + 2, dot.h + 2};
        PaintRect(&square);
    }
    SetForeBlack();
}

// Called from each DrawSelf, so a changed page icon is picked up at the next redraw without a
// message of its own.
void TabButton::UpdateIcon() {
    void* icon = mArea ? mArea->GetFavIcon() : nullptr;
    if (!icon) {
        SetIcon(nullptr, nullptr, 0, 0);
        if (mIconAnimTicks != 0) {
            mIconAnimTicks = 0;
            // A busy page still needs the idling for its ring.
            if (!mBusy) StopIdling();
        }
        return;
    }
    int32_t width = 0, height = 0;
    GlobalImageCache::GetDimensions(icon, width, height, nullptr);
    // Limited to 16 before the narrowing to UInt8; a 32 by 32 icon is shown at 16 by 16, and a 256
    // wide one would otherwise become 0.
    SetIcon(icon, mArea->GetFavIconNode(), UInt8(std::clamp(width, 0, 16)), UInt8(std::clamp(height, 0, 16)));
    // An animated icon is drawn anew every few ticks.
    if (GlobalImageCache::IsAnimation(icon) && mIconAnimTicks == 0) {
        // Any value but 0 marks the animation as running; 1 is a time already past, so SpendTime
        // redraws and sets a real due time.
        mIconAnimTicks = 1;
        StartIdling();
    }
}

// The icon must be current before the base class draws it, and the ring goes on top of the
// finished button.
void TabButton::DrawSelf() {
    UpdateIcon();
    CTabButton::DrawSelf();
    if (mBusy) DrawBusyRing();
}

void TabButton::AdjustMouseSelf(Point, const EventRecord& inEvent, RgnHandle) { AdjustTabCursor(inEvent); }

bool TabButton::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    return mArea && IsVisible() && DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
}

// A dropped address loads into this tab's page. Script addresses are ignored, as are items that
// yield no address.
void TabButton::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    if (!mArea) return;
    std::string title;
    const std::string url = DragDropTools::GetDragURLTitle(inDrag, inItem, title, false, true);
    if (!url.empty() && !DragDropTools::IsScriptURL(url)) mArea->Open(CURL(url.c_str()));
}

// --- The bar ---

TabToolbar::TabToolbar(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LWindow* inWindow)
    : LView(inID, inFrame, inSuperView), CDragAndDrop(inWindow, this) {}

TabToolbar::~TabToolbar() {
    // These panes were taken out of the view, so the view no longer deletes them with its own
    // children.
    for (LPane* pane : mRemoved) delete pane;
}

LPane* TabToolbar::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* bar = new TabToolbar(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                               inSuperView ? inSuperView->GetWindow() : nullptr);
    URegistrar::ApplyPaneData(*bar, inData);
    return bar;
}

TabButton* TabToolbar::GetButton(int inIndex) const {
    return inIndex >= 1 && inIndex <= CountButtons() ? mTabButtons[size_t(inIndex - 1)] : nullptr;
}

TabCloseBox* TabToolbar::GetCloseBox(int inIndex) const {
    return inIndex >= 1 && inIndex <= int(mCloseBoxes.size()) ? mCloseBoxes[size_t(inIndex - 1)] : nullptr;
}

// Gives 0 for null or an unknown button, the same value CommandParameter uses for commands on the
// whole bar.
int TabToolbar::IndexOf(const TabButton* inButton) const {
    const auto it = std::find(mTabButtons.begin(), mTabButtons.end(), inButton);
    return it == mTabButtons.end() ? 0 : int(it - mTabButtons.begin()) + 1;
}

void TabToolbar::Add(BrowserArea* inArea, bool inSelected, LListener* inListener) {
    // RemoveAll drops the group, so the first tab after it makes a new one.
    if (!mRadioGroup) mRadioGroup = std::make_unique<TabRadioGroup>();
    const int n = CountButtons() + 1;
    auto* button = new TabButton(n, inArea, TabLayout::ButtonFrame(n, TabLayout::kMinWidth), this);
    // Kept hidden at a provisional width until UpdateButtonSizes, at the end, places it and
    // decides whether it fits.
    button->Hide();
    button->SetValue(inSelected ? 1 : 0);
    button->Enable();
    // One listener serves the whole bar: RemoveAll detaches this one from every button, and queued
    // messages without a commander go to it.
    mListener = inListener;
    if (inListener) button->AddListener(inListener);
    button->UpdateTitle();
    if (inArea) inArea->AddListener(button);
    mRadioGroup->AddButton(button);
    mTabButtons.push_back(button);
    // Made after the button, the close box lies over its left end and takes the clicks there.
    auto* close = new TabCloseBox(TabLayout::CloseBoxFrame(n, TabLayout::kMinWidth), this, n);
    if (inListener) close->AddListener(inListener);
    mCloseBoxes.push_back(close);
    UpdateButtonSizes();
}

// Empties the row at once but leaves the deleting to SpendTime. The parked panes stay valid until
// then, so a click still running in one can finish.
void TabToolbar::RemoveAll() {
    mRadioGroup.reset();
    for (LPane* pane : mTabButtons) mRemoved.push_back(pane);
    for (LPane* pane : mCloseBoxes) mRemoved.push_back(pane);
    for (LPane* pane : mRemoved) {
        // mRemoved may still hold panes from an earlier call that were already taken out; these
        // are passed over.
        if (pane->GetSuperView() == this) {
            pane->Hide();
            RemoveSubPane(pane);
        }
    }
    // The window hears nothing more from the old buttons, nor they from their areas.
    for (TabButton* button : mTabButtons) {
        button->Detach(mListener);
        button->StopIdling();
    }
    for (TabCloseBox* close : mCloseBoxes) close->RemoveListener(mListener);
    mTabButtons.clear();
    mCloseBoxes.clear();
    // Without idling, SpendTime would not come to delete the parked panes.
    if (!mRemoved.empty()) StartIdling();
    Refresh();
}

// inCurrent counts from 1, so 2 selects inAreas[1]; a number outside the list leaves no tab
// selected.
void TabToolbar::Rebuild(const std::vector<BrowserArea*>& inAreas, int inCurrent, LListener* inListener) {
    RemoveAll();
    for (size_t i = 0; i < inAreas.size(); ++i) Add(inAreas[i], int(i) + 1 == inCurrent, inListener);
    Refresh();
}

void TabToolbar::Select(int inIndex) {
    for (int i = 1; i <= CountButtons(); ++i) GetButton(i)->SetValue(i == inIndex ? 1 : 0);
}

void TabToolbar::SpendTime(const EventRecord&) {
    // Moved to a local list first, so mRemoved is already empty and consistent while the
    // destructors run.
    std::vector<LPane*> removed;
    removed.swap(mRemoved);
    for (LPane* pane : removed) delete pane;
    if (mPending.empty()) {
        StopIdling();
        return;
    }
    // One at a time: closing a tab may close the window, and this bar with it.
    const Pending next = mPending.front();
    // The entry is copied and taken off, and the idling settled, before the command runs. Nothing
    // may touch a member after the call below, as the bar may be gone by then.
    mPending.erase(mPending.begin());
    if (mPending.empty() && mRemoved.empty()) StopIdling();
    if (next.commander) {
        SInt32 param = next.param;
        next.commander->ObeyCommand(CommandT(next.what), &param);
    } else if (mListener) {
        SInt32 param = next.param;
        mListener->ListenToMessage(MessageT(next.what), &param);
    }
}

// Relies on both lists having equal length, as the close boxes are used without a null check; Add
// therefore calls it only after filling both.
void TabToolbar::UpdateButtonSizes() {
    const int n = CountButtons();
    if (n == 0) return;
    SDimension32 size;
    GetFrameSize(size);
    const SInt32 width = TabLayout::ButtonWidth(size.width, n);
    for (int i = 1; i <= n; ++i) {
        TabButton* button = GetButton(i);
        TabCloseBox* close = GetCloseBox(i);
        const Rect frame = TabLayout::ButtonFrame(i, width);
        button->ResizeFrameTo(width, TabLayout::kHeight, ERedraw::No);
        button->PlaceInSuperImageAt(frame.left, frame.top, ERedraw::No);
        const Rect box = TabLayout::CloseBoxFrame(i, width);
        close->PlaceInSuperImageAt(box.left, box.top, ERedraw::No);
        if (TabLayout::IsShown(i, width, size.width)) {
            button->Show();
            close->Show();
        } else {
            button->Hide();
            close->Hide();
        }
    }
    Refresh();
}

void TabToolbar::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    // The new size must be in place first, because UpdateButtonSizes reads it from the frame.
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    UpdateButtonSizes();
}

std::unique_ptr<LMenu> TabToolbar::MakeTabMenu(bool inForButton, int inButtonCount) {
    auto menu = std::make_unique<LMenu>(kTabMenuID);
    auto remove = [&menu](CommandT inCommand) {
        // The index is looked up for each removal, since earlier ones shift the items behind them.
        if (const SInt16 index = menu->IndexFromCommand(inCommand); index > 0) menu->RemoveItem(index);
    };
    if (!inForButton) {
        for (CommandT command :
             {cmd_CloseTabAt, cmd_TabIntoWindow, cmd_TabIntoWindowBehind, cmd_BookmarkTab, cmd_KeepOnlyTab})
            remove(command);
    } else if (inButtonCount < 2) {
        remove(cmd_KeepOnlyTab);
    }
    if (inButtonCount == 0) {
        // With no tabs, items 2 to 11 go, or to the end of a shorter menu. Going backwards keeps
        // the numbers still to come valid.
        for (SInt16 item = std::min<SInt16>(11, menu->CountItems()); item >= 2; --item) menu->RemoveItem(item);
    }
    // No separator first, last or after another one.
    for (SInt16 item = menu->CountItems(); item >= 1; --item) {
        const SMenuItem* here = menu->GetItem(item);
        const SMenuItem* before = item > 1 ? menu->GetItem(SInt16(item - 1)) : nullptr;
        if (here->IsSeparator() && (item == 1 || item == menu->CountItems() || (before && before->IsSeparator())))
            menu->RemoveItem(item);
    }
    return menu;
}

// Commands on the whole bar carry 0, those on one tab its index. False for any other command makes
// ShowContextualMenu drop the choice.
bool TabToolbar::CommandParameter(CommandT inCommand, int inTabIndex, SInt32& outParam) {
    switch (inCommand) {
        case cmd_NewTab:
        case cmd_AllTabsIntoWindowsBehind:
        case cmd_AllTabsIntoWindows:
        case cmd_BookmarkAllTabs: outParam = 0; return true;
        case cmd_CloseTabAt:
        case cmd_TabIntoWindow:
        case cmd_TabIntoWindowBehind:
        case cmd_KeepOnlyTab:
        case cmd_BookmarkTab: outParam = inTabIndex; return true;
        default: return false;
    }
}

void TabToolbar::ShowContextualMenu(const SMouseDownEvent& inMouseDown, TabButton* inButton) {
    std::unique_ptr<LMenu> menu;
    try {
        menu = MakeTabMenu(inButton != nullptr, CountButtons());
    } catch (...) {
        return;  // no menu resource: nothing to show
    }
    // The items the window cannot do now are grey, as in the menu bar.
    menu->UpdateCommandStatus();
    Point global = inMouseDown.wherePort;
    if (LWindow* window = GetWindow()) window->PortToGlobalPoint(global);
    UInt32 kind = 0;
    SInt16 menuID = 0, item = 0;
    if (CContextualMenu::ShowMenu(menu.get(), global, kind, menuID, item) != noErr || kind != 1 || item <= 0) return;
    const CommandT command = menu->CommandFromIndex(item);
    SInt32 param = 0;
    if (!CommandParameter(command, IndexOf(inButton), param)) return;
    // The commander is looked for in the view holding the bar, then one level further out; if
    // neither is one, the choice is dropped.
    LCommander* commander = dynamic_cast<LCommander*>(mSuperView);
    if (!commander && mSuperView) commander = dynamic_cast<LCommander*>(mSuperView->GetSuperView());
    if (commander) QueueForWindow(command, param, commander);
}

// Meant for calls from inside a click, when the command could delete the clicked pane. The
// commander is not owned and must live until the entry is run; with null the entry goes to
// mListener as a message.
void TabToolbar::QueueForWindow(SInt32 inWhat, SInt32 inParam, LCommander* inCommander) {
    mPending.push_back(Pending{inWhat, inParam, inCommander});
    StartIdling();
}

void TabToolbar::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (CContextualMenu::ShouldShowMenu(true)) ShowContextualMenu(inMouseDown, nullptr);
}

void TabToolbar::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    if (!FillWithToolbarTint(frame)) EraseRect(&frame);
    const Rect strip{frame.bottom - 7, frame.left, frame.bottom, frame.right};
    DrawTabPane(strip, IsActive());
    SetForeRamp(9);
    MoveTo(frame.left, frame.top);
    // The pen paints to the right of its position, so the line ends one pixel short of the edge.
    LineTo(frame.right - 1, frame.top);
    SetForeBlack();
}

void TabToolbar::AdjustMouseSelf(Point, const EventRecord& inEvent, RgnHandle) { AdjustTabCursor(inEvent); }

bool TabToolbar::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    return IsVisible() && DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
}

// Unlike a drop on a button, this one goes to BrowserWindow::Open and leaves the pages of the
// existing tabs alone.
void TabToolbar::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    std::string title;
    const std::string url = DragDropTools::GetDragURLTitle(inDrag, inItem, title, false, true);
    if (url.empty() || DragDropTools::IsScriptURL(url)) return;
    auto* window = dynamic_cast<BrowserWindow*>(GetWindow());
    BrowserWindow::Open(CURL(url.c_str()), "", nullptr, true, Preferences::sTabsInsteadWindows == 0, false, window,
                        nullptr);
}

// --- The Tab and Return keys ---

void TabKeyAttachment::ExecuteSelf(MessageT inMessage, void* ioParam) {
    // Set anew for each message, so that a key swallowed earlier does not block the next one.
    SetExecuteHost(true);
    // Only whole events: the same key comes by again as a key press on its way up.
    if (inMessage != msg_Event || !ioParam) return;
    const auto* event = static_cast<const EventRecord*>(ioParam);
    // Ctrl (the accelerator here, as Control) with Tab is left to whoever wants it.
    if (event->what != keyDown || (event->modifiers & (controlKey | cmdKey))) return;
    auto* window = dynamic_cast<BrowserWindow*>(LWindow::GetFrontWindow());
    if (!window) return;
    const char key = char(event->message & charCodeMask);
    if (key == char(kKeyTab)) {
        // Shift reverses the direction. Tab is kept from the host whatever the window does with
        // it, while Return and Enter are kept only when ReturnKeyPress reports them as used.
        window->TabKeyPress(!(event->modifiers & shiftKey));
        SetExecuteHost(false);
    } else if (key == char(kKeyReturn) || key == char(kKeyEnter)) {
        if (window->ReturnKeyPress(*event)) SetExecuteHost(false);
    }
}

// Also registers the classes of the tab controls, the preview and the status panel, so a single
// call covers them. It has to come before a view with the class "TbTb" is built from data.
void RegisterTabBarClasses() {
    RegisterTabControlClasses();
    RegisterTabPreviewClasses();
    RegisterStatusPanelClasses();
    URegistrar::RegisterClass("TbTb", &TabToolbar::Create);
}
