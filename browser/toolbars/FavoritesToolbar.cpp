/*
 * Keeps a row of buttons in step with the favourites folder. A button holds no bookmark, only its
 * 1-based position as its message, so the bar is rebuilt from GlobalHotlist when the list changes,
 * and a button dragged to a new place is written back by UpdateHotlist. Clicks end in Open, which
 * broadcasts an address or hands a group to sOpenItem. A dropped link is only noted in
 * mPendingURL, mPendingTitle and mDropSlot; SpendTime picks it up once no drag is running and
 * SetFavTitle adds it. Rebuilding deletes buttons, so it has to wait for drags to end.
 */
#include "browser/toolbars/FavoritesToolbar.h"

#include <algorithm>
#include <memory>

#include "browser/controls/CContextualMenu.h"
#include "browser/controls/CDragAndDrop.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Events.h"
#include "platform/views/LMenu.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/LWindow.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"
#include "userdata/bookmarks/GlobalHotlist.h"

// Opens all pages of a folder or tab group. It is tested before each call, so while it is null
// such a choice does nothing.
bool (*FavoritesToolbar::sOpenItem)(HotlistEntry*, UInt16) = nullptr;

namespace {

constexpr SInt32 kIconSize = 12, kButtonHeight = 16;
constexpr UInt32 kDropDelayTicks = 18;  // 300 ms
constexpr ResIDT kFavoriteMenu = -200, kFolderMenu = 666;
// The favourite's contextual menu: open, in a new tab in front or behind, in a new window or
// with the background choice reversed, remove.
enum : CommandT { kMenuOpen = 100, kMenuTabFront, kMenuTabBehind, kMenuWindow, kMenuWindowOther, kMenuRemove };
constexpr UInt16 kCommand = cmdKey, kShift = shiftKey, kOption = optionKey;

// A tab group has children too but is not a folder here: a click opens it at once instead of
// showing a menu.
bool IsFolder(const HotlistEntry& inItem) {
    return GlobalHotlist::HasChilds(&inItem) && !GlobalHotlist::IsTabGroup(&inItem);
}

// The icons by kind: normal and pushed.
std::pair<SInt16, SInt16> IconsFor(const HotlistEntry& inItem, bool inFolder) {
    if (inFolder) return {243, 242};
    const std::string& url = inItem.url;
    if (url.empty()) return {231, 235};
    if (url.size() >= 5 && std::equal(url.begin(), url.begin() + 5, "file:", [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
        return {232, 236};
    if (CURL::IsRemote(url.c_str())) return {231, 235};
    return {233, 237};
}

// The modifier keys each menu command opens with, by the settings.
UInt16 MenuModifiers(CommandT inCommand) {
    // Shift reverses front and behind, and option switches between tab and window, so the keys for
    // one result depend on both settings. With tabs on and background off, a tab in front is
    // command alone and one behind is command and shift; turning background on swaps the two.
    const bool back = Preferences::sOpenTabsInBG != 0, tabs = Preferences::sTabsInsteadWindows != 0;
    switch (inCommand) {
        case kMenuTabFront:
            return back ? (tabs ? kCommand | kShift : kCommand | kShift | kOption)
                        : (tabs ? kCommand : kCommand | kOption);
        case kMenuTabBehind:
            return back ? (tabs ? kCommand : kCommand | kOption)
                        : (tabs ? kCommand | kShift : kCommand | kShift | kOption);
        case kMenuWindow: return tabs ? kCommand | kOption : kCommand;
        case kMenuWindowOther: return tabs ? kCommand | kShift | kOption : kCommand | kShift;
        default: return 0;
    }
}

}  // namespace

// --- FavoriteButton ---

FavoriteButton::FavoriteButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt32 inItem, SInt16 inToolbarID)
    : PrefsButton(inID, inFrame, inSuperView, kDeleteOnlyWhenInTrash, inItem, inToolbarID) {}

HotlistEntry* FavoriteButton::GetFavoriteItem() const {
    // The message is checked against the present count, so a button whose position lies past the
    // end of a shortened list yields null. Callers have to test for that.
    HotlistEntry* favorites = GlobalHotlist::GetFavorites();
    return GetMessage() >= 1 && GetMessage() <= GlobalHotlist::Count(favorites)
               ? GlobalHotlist::Get(favorites, GetMessage())
               : nullptr;
}

void FavoriteButton::Open(UInt16 inModifiers, bool inFromClick) {
    HotlistEntry* item = GetFavoriteItem();
    if (!item || GlobalHotlist::IsSeparator(item)) return;
    // From the contextual menu inFromClick is false, so a folder skips this menu and opens all its
    // pages in the branch below.
    if (IsFolder(*item) && inFromClick) {
        // The folder's bookmarks as a menu at the button; a folder or tab group inside opens
        // all its pages.
        LMenu menu(kFolderMenu, std::string());
        std::vector<HotlistEntry*> items;
        for (HotlistEntry* child = item->firstChild; child; child = child->next) {
            SMenuItem entry;
            entry.text = GlobalHotlist::IsSeparator(child)
                             ? "-"
                             : UTF16ToUTF8(child->title.empty() ? UTF8ToUTF16(child->url) : child->title);
            if (entry.text.empty()) entry.text.push_back('-');
            menu.InsertItem(entry, menu.CountItems());
            // Every child gets a menu item, separators included, so that items[index - 1] is the
            // entry chosen.
            items.push_back(child);
        }
        if (items.empty()) return;
        // At the button; a button the bar has no room for was chosen from its overflow menu,
        // and the menu shows where that one is.
        LPane* at = this;
        if (!IsVisible() && GetSuperView())
            if (LPane* overflow = GetSuperView()->FindPaneByID(FavoritesToolbar::kOverflowButton)) at = overflow;
        Rect frame;
        if (!at->CalcPortFrameRect(frame)) return;
        Point corner{frame.top, frame.left};
        if (LWindow* window = GetWindow()) window->PortToGlobalPoint(corner);
        const SInt32 chosen = UMenuTracking::PopUpMenuSelect(menu, corner.v, corner.h, 1);
        // The low 16 bits of the result are the item's number, counted from 1; a result of 0 means
        // nothing was chosen.
        const SInt16 index = SInt16(chosen & 0xFFFF);
        if (chosen == 0 || index < 1 || size_t(index) > items.size()) return;
        HotlistEntry* picked = items[size_t(index) - 1];
        if (GlobalHotlist::HasChilds(picked)) {
            if (FavoritesToolbar::sOpenItem) FavoritesToolbar::sOpenItem(picked, WindowTools::kCurrentModifiers);
            return;
        }
        // A single bookmark picked from the folder goes on to the broadcast below with the
        // modifiers of the original click, while a group picked there uses the current ones.
        item = picked;
    } else if (GlobalHotlist::HasChilds(item)) {
        if (FavoritesToolbar::sOpenItem) FavoritesToolbar::sOpenItem(item, inModifiers);
        return;
    }
    if (item->url.empty()) return;
    // The message lives on the stack, so its address holds only for the length of the broadcast.
    OpenURLMessage message;
    WindowTools::GetDestination(inModifiers, message);
    message.url = CURL(item->url.c_str());
    BroadcastMessage(msg_OpenURL, &message);
}

void FavoriteButton::RefreshIcon() {
    // A separator's button is built without an icon, hence the test.
    if (mIcon) mIcon->MoveToIconSet(SInt16(Preferences::sIconSet));
}

SInt16 FavoriteButton::GetButtonFlavorCount() {
    const HotlistEntry* item = GetFavoriteItem();
    // A single bookmark can be dropped elsewhere as a URL or as text, besides being moved as a
    // button. Folders, tab groups, separators and missing entries offer the button flavour alone.
    return item && !GlobalHotlist::HasChilds(item) && !GlobalHotlist::IsSeparator(item) ? 3 : 1;
}

FlavorType FavoriteButton::GetButtonFlavorType(SInt16 inIndex) {
    // Flavours count from 1: 1 is the toolbar button, 2 the URL and 3 the text.
    // GetButtonFlavorData gives the same address for 2 and 3.
    return inIndex == 2 ? kFlavorTypeURL : inIndex == 3 ? kFlavorTypeText : kToolbarButtonFlavor;
}

std::string FavoriteButton::GetButtonFlavorData(SInt16 inIndex) {
    if (inIndex <= 1) return PrefsButton::GetButtonFlavorData(inIndex);
    const HotlistEntry* item = GetFavoriteItem();
    return item ? item->url : std::string();
}

void FavoriteButton::Click(SMouseDownEvent& inMouseDown) {
    const UInt16 modifiers = inMouseDown.macEvent.modifiers;
    // Option held alone leaves the press unhandled. The mask drops other bits such as caps lock,
    // and option together with another of these keys goes on as a normal click.
    if ((modifiers & (optionKey | cmdKey | shiftKey | controlKey)) == optionKey) return;
    HotlistEntry* item = GetFavoriteItem();
    SetPushed(1);
    // Dragging is decided first, before a menu or button tracking can take over the mouse. After
    // DragButton no member may be touched, so the pushed look is taken off beforehand.
    if (MayDrag() && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        SetPushed(0);
        // Treated as coming from a palette: dropped on the trash it is removed, on the bar moved.
        PrefsToolbar::DragButton(nullptr, this, inMouseDown);  // may destroy this button
        return;
    }
    CommandT chosen = 0;
    if ((modifiers & controlKey) != 0) {
        try {
            LMenu menu(kFavoriteMenu);
            UInt32 kind = 0;
            SInt16 menuID = 0, index = 0;
            if (CContextualMenu::ShowMenu(&menu, inMouseDown.macEvent.where, kind, menuID, index) == 0 && kind == 1)
                chosen = menu.CommandFromIndex(index);
        } catch (...) {
            chosen = 0;  // no menu: nothing chosen
        }
        // The range covers the opening commands and leaves out kMenuRemove, which waits until the
        // end. kMenuOpen itself has no case in MenuModifiers and so opens with no keys.
        if (chosen >= kMenuOpen && chosen < kMenuRemove) Open(MenuModifiers(chosen), false);
    } else if (item && IsFolder(*item)) {
        // A folder shows its menu on the press; a bookmark or tab group opens only if TrackPushed
        // reports true.
        Open(modifiers, true);
    } else if (item && TrackPushed()) {
        Open(modifiers, true);
    }
    SetPushed(0);
    if (chosen == kMenuRemove) GlobalHotlist::RemoveFavorite(GetMessage());  // the bar is rebuilt: last
}

void FavoriteButton::MouseEnter(Point, const EventRecord&) {
    const HotlistEntry* item = GetFavoriteItem();
    const char* url = item && !item->url.empty() ? item->url.c_str() : nullptr;
    // An entry without an address sends an empty string rather than null, which also replaces the
    // text of the button left before.
    BroadcastMessage(msg_StatusText, const_cast<char*>(url ? url : ""));
    if (item && !GlobalHotlist::IsSeparator(item)) {
        mHovered = true;
        Refresh();
    }
}

void FavoriteButton::MouseLeave() {
    BroadcastMessage(msg_StatusText, const_cast<char*>(""));
    mHovered = false;
    Refresh();
}

void FavoriteButton::AdjustMouseSelf(Point, const EventRecord& inEvent, RgnHandle) {
    const HotlistEntry* item = GetFavoriteItem();
    // A mouse move's event carries no keys: the keys held now.
    const EventModifiers keys = inEvent.modifiers | DisplayEventSource::GetKeyModifiers();
    // Control is tested first because it brings up the contextual menu on any button, whatever it
    // stands for. Folders, tab groups and separators otherwise keep the arrow.
    if (keys & controlKey)
        UCursor::Set(kButtonMenuCursor);
    else if (item && !GlobalHotlist::HasChilds(item) && !GlobalHotlist::IsSeparator(item))
        UCursor::Set(keys & cmdKey ? kButtonOtherPlaceCursor : kButtonLinkCursor);
    else
        UCursor::SetArrow();
}

void FavoriteButton::DrawSelf() {
    if (!mHovered) return;
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    frame.top += 1;
    frame.bottom -= 1;
    // PaintRoundRect fills with the port's pen pattern, so the pen is reset to get solid grey
    // whatever was drawn before.
    PenNormal();
    const RGBColor grey{0xDDDD, 0xDDDD, 0xDDDD};
    RGBForeColor(&grey);
    PaintRoundRect(&frame, 16, 12);
}

// --- FavoritesToolbar ---

FavoritesToolbar::FavoritesToolbar(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LWindow* inDropWindow)
    : PrefsToolbar(inID, inFrame, inSuperView, inDropWindow) {}

FavoritesToolbar::~FavoritesToolbar() = default;

LPane* FavoritesToolbar::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* bar = new FavoritesToolbar(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                     inSuperView ? inSuperView->GetWindow() : nullptr);
    URegistrar::ApplyPaneData(*bar, inData);
    return bar;
}

void FavoritesToolbar::FinishCreateSelf() {
    LView::FinishCreateSelf();
    // The overflow button is made before RefreshFavorites, whose TakeFolderMenus ends by updating
    // the overflow. It is 16 pixels wide and ends 4 short of the right edge: in a bar 500 wide it
    // spans 480 to 496.
    mOverflowID = kOverflowButton;
    SDimension32 size;
    GetFrameSize(size);
    auto* overflow =
        new PrefsButtonOverflow(kOverflowButton, Rect{0, SInt16(size.width - 20), 16, SInt16(size.width - 4)}, this);
    overflow->SetFrameBinding(SBooleanRect{false, true, true, true});
    if (auto* listener = dynamic_cast<LListener*>(GetWindow())) overflow->AddListener(listener);
    RefreshFavorites();
}

void FavoritesToolbar::RefreshFavorites() {
    // All buttons go, not just the changed ones, because one entry added or removed shifts the
    // positions held by those behind it. Entries past kMaxButtons get no button, and a null entry
    // is skipped without renumbering the rest.
    RemoveAllButtons();
    HotlistEntry* favorites = GlobalHotlist::GetFavorites();
    const SInt32 count = std::min(GlobalHotlist::Count(favorites), kMaxButtons);
    for (SInt32 i = 1; i <= count; ++i)
        if (const HotlistEntry* item = GlobalHotlist::Get(favorites, i)) AddFavoriteButton(*item, i);
    TakeFolderMenus();
    Refresh();
}

void FavoritesToolbar::PrepareOverflowMenu() {
    // The menus are prepared first, so that TakeFolderMenus looks for the folders' menus in an
    // up-to-date menu bar.
    if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) LMenuBarView::PrepareMenus(*bar);
    TakeFolderMenus();
}

void FavoritesToolbar::TakeFolderMenus() {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    for (SInt16 i = 1; i <= mCount; ++i) {
        auto* button = dynamic_cast<FavoriteButton*>(mButtons[i]);
        const HotlistEntry* item = button ? button->GetFavoriteItem() : nullptr;
        if (!item) continue;
        // Only a menu the bar holds can open from the overflow menu; without it the folder's
        // item opens the button's own menu.
        const SInt16 menu = IsFolder(*item) ? GlobalHotlist::GetMenuHandle(item) : 0;
        // Setting 0 is needed as well: it clears a submenu given earlier that the bar no longer
        // holds.
        button->SetSubmenuID(menu != 0 && bar && bar->FetchMenu(menu) ? menu : 0);
    }
    UpdateOverflow();
}

void FavoritesToolbar::RefreshIcons() {
    for (SInt16 i = 1; i <= mCount; ++i)
        if (auto* button = dynamic_cast<FavoriteButton*>(mButtons[i])) button->RefreshIcon();
}

void FavoritesToolbar::RefreshFavoritesSoon() {
    // Safe to call repeatedly: the flag makes several requests end in a single rebuild at the next
    // SpendTime outside a drag.
    mRefreshSoon = true;
    StartIdling();
}

void FavoritesToolbar::AddFavoriteButton(const HotlistEntry& inItem, SInt32 inNumber) {
    // The pane ids follow the positions, the first favourite getting kFirstButton. The number
    // passed as the item becomes the message that GetFavoriteItem reads back.
    auto* button = new FavoriteButton(PaneIDT(kFirstButton - 1 + inNumber), Rect{0, 0, kButtonHeight, kButtonHeight},
                                      nullptr, inNumber, SInt16(mPaneID));
    if (GlobalHotlist::IsSeparator(&inItem)) {
        new PrefsSeparator(PaneIDT_Unspecified, Rect{0, 4, kButtonHeight, 12}, button);
        button->FinishCreate();
        AddButton(button, -1, false, false);
        return;
    }
    const bool folder = IsFolder(inItem);
    const auto [normal, pushed] = IconsFor(inItem, folder);
    const SInt16 set = SInt16(Preferences::sIconSet);
    new PrefsButtonIcon(PaneIDT_Unspecified, Rect{2, 3, SInt16(2 + kIconSize), SInt16(3 + kIconSize)}, button,
                        IconInSet(normal, set), IconInSet(pushed, set), 0);
    // The title without the hyphens it may start with, cut to fit the label.
    std::u16string title = inItem.title.empty() ? UTF8ToUTF16(inItem.url) : inItem.title;
    // "--News" becomes "News". For a title of hyphens only the search finds nothing, and the
    // minimum turns that into the full length, leaving an empty label.
    title.erase(0, std::min(title.find_first_not_of(u'-'), title.size()));
    // The cut to 255 units bounds the loop below, which measures the text again after each unit it
    // drops.
    title = title.substr(0, 255);
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    while (!title.empty() && UTextDrawing::MeasureText(title, style) >= kMaxLabelWidth + 1) title.pop_back();
    // Adding 0.999 before the cast rounds a fraction up, so a text 40.2 wide gets 41 pixels and
    // its last letter is not clipped.
    const SInt32 width = SInt32(UTextDrawing::MeasureText(title, style) + 0.999);
    new PrefsButtonText(PaneIDT_Unspecified, Rect{1, 17, 15, SInt16(17 + width + 7)}, button, UTF16ToUTF8(title));
    // The button starts 16 wide, so a text of 40 makes it 70. The label runs from 17 to 64, which
    // leaves 6 pixels free at the right. The image size must come to the same 70.
    button->ResizeFrameBy(width + 14, 0, ERedraw::No);
    button->ResizeImageTo(kButtonHeight + width + 14, kButtonHeight, ERedraw::No);
    button->FinishCreate();
    AddButton(button, -1, false, false);
}

void FavoritesToolbar::RemoveButton(PrefsButton* inButton) {
    auto* favorite = dynamic_cast<FavoriteButton*>(inButton);
    if (!favorite) {
        PrefsToolbar::RemoveButton(inButton);
        return;
    }
    // The folder changes, and the bookmarks rebuild every bar: the button goes then.
    GlobalHotlist::RemoveFavorite(favorite->GetMessage());
}

void FavoritesToolbar::UpdateHotlist() {
    // The messages still hold the old positions, so the first one larger than its right neighbour
    // shows where a single move broke the order. If there is none, nothing has changed.
    SInt16 i = 1;
    while (i < mCount && mButtons[i]->GetMessage() <= mButtons[i + 1]->GetMessage()) ++i;
    if (i >= mCount) return;
    SInt32 moved = 0, place = 0;
    // Moving 2 behind 4 gives 1 3 4 2 5: the break is at i = 3, 3 and 4 are still consecutive, so
    // the button after the break moved (2, to place 4). Moving 4 behind 1 gives 1 4 2 3 5: the
    // break is at i = 2, 1 and 4 are not consecutive, so the button at the break moved (4, to
    // place 1). A break at the very end is a swap of two neighbours, which either reading
    // describes.
    if (i + 1 == mCount || (i >= 2 && mButtons[i - 1]->GetMessage() + 1 == mButtons[i]->GetMessage())) {
        moved = mButtons[i + 1]->GetMessage();
        place = i + 1;
    } else {
        moved = mButtons[i]->GetMessage();
        place = i - 1;
    }
    HotlistEntry* favorites = GlobalHotlist::GetFavorites();
    GlobalHotlist::InitMove();
    GlobalHotlist::AddMoveItem(favorites, moved);
    GlobalHotlist::DoMove(favorites, place);
}

// --- Drops ---

bool FavoritesToolbar::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    // A hidden bar refuses all drops, even of its own kind of button.
    if (!IsVisible()) return false;
    return PrefsToolbar::ItemIsAcceptable(inDrag, inItem) || DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
}

void FavoritesToolbar::EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) {
    // Toolbar buttons are tracked by the base class at once. Anything else has to stay over the
    // bar for a while first, so a drag merely passing across does not disturb the buttons.
    if (PrefsToolbar::GetDraggedButton() || IsDragFromHere()) {
        PrefsToolbar::EnterDropArea(inDrag, inDragHasLeftSender);
        return;
    }
    mGapReset = true;
    if (mDelayState == 0) {
        mDelayState = 1;
        mDelayStart = TickCount();
    }
}

void FavoritesToolbar::InsideDropArea(DragReference inDrag) {
    // State 0 is no wait, 1 waiting and 2 waited long enough. A drag that entered at tick 1000 is
    // ignored at 1017 and tracked from 1018 on; the unsigned difference also holds when the count
    // wraps.
    if (mDelayState == 1 && TickCount() - mDelayStart >= kDropDelayTicks) mDelayState = 2;
    if (mDelayState == 2 || PrefsToolbar::GetDraggedButton()) PrefsToolbar::InsideDropArea(inDrag);
}

void FavoritesToolbar::StopDelay() { mDelayState = 0; }

void FavoritesToolbar::LeaveDropArea(DragReference inDrag) {
    if (PrefsToolbar::GetDraggedButton() || IsDragFromHere()) {
        PrefsToolbar::LeaveDropArea(inDrag);
        return;
    }
    StopDelay();
    mGapReset = true;
    TrackDrag(nullptr);
}

void FavoritesToolbar::ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                                       Rect& inItemBounds) {
    // Any sliding is finished first, so that the edges read below are not those of buttons still
    // on their way.
    FinishSlide();
    if (inDrag && inDrag->HasFlavor(inItem, kToolbarButtonFlavor)) {
        // A favourite moved along the bar.
        PrefsToolbar::ReceiveDragItem(inDrag, inAttributes, inItem, inItemBounds);
        // This has to follow the base class's call, since it reads the move from the new order of
        // mButtons.
        UpdateHotlist();
        mNotReceived = false;
        return;
    }
    StopDelay();
    Point where = inDrag ? inDrag->GetMouse() : Point{};
    if (LWindow* window = GetWindow()) window->GlobalToPortPoint(where);
    PortToLocalPoint(where);
    // The slot under the drop point: the buttons whose place begins left of it stay in front.
    mDropSlot = -1;
    for (SInt16 i = 1; i <= mCount; ++i) {
        SInt32 left = 0, right = 0;
        GetEdges(i, left, right);
        if (left > where.h) {
            mDropSlot = SInt16(i - 1);
            break;
        }
    }
    mPendingURL.clear();
    mPendingTitle.clear();
    std::string title;
    const std::string url = DragDropTools::GetDragURLTitle(inDrag, inItem, title, true, true);
    if (!url.empty()) {
        mPendingURL = url;
        // A link without a title takes its host name, or an empty title if the address has no
        // host.
        if (title.empty()) {
            CURL parsed(url.c_str());
            const char* host = parsed.GetHost();
            title = std::string(host ? host : "").substr(0, 255);
        }
        mPendingTitle = title;
        // Adding it here would rebuild the bar in the middle of the drop, so the work is left to
        // SpendTime.
        StartIdling();
    }
    TrackDrag(nullptr);
    mNotReceived = false;
}

void FavoritesToolbar::SpendTime(const EventRecord&) {
    // Not while a drag runs: its buttons are in use until it ends.
    if (PrefsToolbar::GetDragToken() != 0) return;
    StopIdling();
    if (mRefreshSoon) {
        mRefreshSoon = false;
        RefreshFavorites();
    }
    if (mPendingURL.empty()) return;
    auto* browser = dynamic_cast<BrowserWindow*>(GetWindow());
    // With the dialog the address stays in mPendingURL until SetFavTitle is called with a title;
    // otherwise it is added right away.
    if (Preferences::sShowAddFavoriteDialog && browser)
        browser->OpenSheetDialog(BrowserWindow::kFavoriteSheet, mPendingTitle);
    else
        SetFavTitle(mPendingTitle);
}

void FavoritesToolbar::SetFavTitle(const std::string& inTitle) {
    if (!mPendingURL.empty()) {
        const std::string url = std::move(mPendingURL);
        // A moved-from string has no guaranteed content, so it is cleared explicitly. That is done
        // before AddFavorite, so the same address cannot be added twice if the change leads back
        // here.
        mPendingURL.clear();
        GlobalHotlist::AddFavorite(url.c_str(), UTF8ToUTF16(inTitle.empty() ? mPendingTitle : inTitle), mDropSlot);
    }
    // This must come last: SpendTime passes mPendingTitle itself by reference, so clearing it
    // earlier would empty inTitle too.
    mPendingTitle.clear();
}

void RegisterFavoritesToolbar() { URegistrar::RegisterClass("FvTb", &FavoritesToolbar::Create); }
