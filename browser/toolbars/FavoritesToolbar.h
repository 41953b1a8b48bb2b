#pragma once

// The favourites toolbar of a browser window (pane 499 inside bar 400): one button per item of
// the bookmarks' favourites folder, at most 49. A bookmark's button opens its page, a folder's
// pops up its bookmarks, a tab group's opens all its pages. A link, text or file dropped on the
// bar becomes a favourite where it was dropped (after the title sheet, when the settings ask
// for it); a button dragged along the bar moves its favourite, dragged to the trash removes it.
// The bar is rebuilt as a whole whenever the favourites folder changes (command 40002).

#include <string>

#include "browser/toolbars/PrefsToolbar.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "platform/framework/LPeriodical.h"

struct HotlistEntry;

class FavoriteButton : public PrefsButton {
public:
    FavoriteButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt32 inItem, SInt16 inToolbarID);

    // The item of the favourites folder the button stands for; null when it is gone.
    HotlistEntry* GetFavoriteItem() const;
    // Opens the item where the modifier keys say (a folder from a click pops up its menu).
    void Open(UInt16 inModifiers, bool inFromClick);
    bool IsHovered() const { return mHovered; }
    // The icon follows the chosen icon set.
    void RefreshIcon();

    // A bookmark offers itself as a toolbar button, its address as 'url ' and 'TEXT'.
    SInt16 GetButtonFlavorCount() override;
    FlavorType GetButtonFlavorType(SInt16 inIndex) override;
    std::string GetButtonFlavorData(SInt16 inIndex) override;
    PrefsButton* Clone() override { return nullptr; }  // a favourite is one item: never copied

    void Click(SMouseDownEvent& inMouseDown) override;
    void MouseEnter(Point inPortPt, const EventRecord& inMacEvent) override;
    void MouseLeave() override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

protected:
    void DrawSelf() override;

private:
    bool mHovered = false;
};

class FavoritesToolbar : public PrefsToolbar, public LPeriodical {
public:
    static constexpr PaneIDT kPaneID = 499, kOverflowButton = 498, kFirstButton = 401;
    static constexpr SInt32 kMaxButtons = 49;
    // The widest a label may be.
    static constexpr SInt32 kMaxLabelWidth = 110;

    FavoritesToolbar(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LWindow* inDropWindow);
    ~FavoritesToolbar() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The buttons made again from the favourites folder.
    void RefreshFavorites();
    // Every button's icon moved to the chosen icon set.
    void RefreshIcons();
    // The buttons made again at the next idle pass: the folder changed, maybe from inside a button's click
    // or a drag on the bar, whose buttons must live until they return.
    void RefreshFavoritesSoon();
    // Adds the favourite that waits since a drop, under the title given (UTF-8); the waiting
    // favourite is forgotten either way (an empty title keeps the one it came with).
    void SetFavTitle(const std::string& inTitle);
    const std::string& GetPendingURL() const { return mPendingURL; }
    // After a button moved along the bar: the favourite moves in its folder.
    void UpdateHotlist();
    // Dragged to the trash: the favourite goes from its folder (the bar is rebuilt then).
    void RemoveButton(PrefsButton* inButton) override;
    // A folder's button leads to its menu of the bookmarks menu in the overflow menu: the
    // bookmark menus are made ready and the folder buttons take their menus' ids.
    void PrepareOverflowMenu() override;

    SInt32 GetButtonGap() const override { return 1; }
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) override;
    void LeaveDropArea(DragReference inDrag) override;
    void InsideDropArea(DragReference inDrag) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
    void SpendTime(const EventRecord& inMacEvent) override;

    // How a folder or tab group opens all its pages and how a bookmark chosen from a folder's
    // menu opens: the bookmarks' own way, which the program installs (it lives above this
    // layer). Without it a chosen bookmark opens through the window like a button's.
    static bool (*sOpenItem)(HotlistEntry* inItem, UInt16 inModifiers);

protected:
    void FinishCreateSelf() override;

private:
    void AddFavoriteButton(const HotlistEntry& inItem, SInt32 inNumber);
    // Each folder's button takes the id of its menu in the menu bar as it is now (0 when the
    // bar has none), and the overflow menu is filled again.
    void TakeFolderMenus();
    // Ends an outside drag's wait before the gap opens.
    void StopDelay();

    bool mRefreshSoon = false;
    std::string mPendingURL;
    std::string mPendingTitle;
    SInt16 mDropSlot = -1;  // buttons in front of the new favourite; -1 the end
    // An item from outside opens a gap only after resting over the bar this long.
    UInt32 mDelayStart = 0;
    UInt8 mDelayState = 0;  // 0 none, 1 waiting, 2 passed
};

// Registers "FvTb".
void RegisterFavoritesToolbar();
