#pragma once

// The panes customisable toolbars are made of:
// - PrefsButton ("PrBt"): one slot of a row: an optional icon and label, a kind (its click
//   message), flags, the toolbar it belongs to; it clones itself (palette template to row)
//   and offers itself as drag data: an opaque token of the running drag, never an address.
// - PrefsButtonIcon ("PrIc"): a colour icon (resources/cicns) with normal, pushed and
//   disabled numbers.
// - PrefsButtonText ("PrTx"): the label, drawn one pixel lower in grey while pushed.
// - PrefsButtonOverflow ("PrOv"): the double chevron whose menu lists the buttons that do
//   not fit.
// - PrefsSeparator ("VSep"): a dotted vertical line. PrefsDefaultView ("PrDV"): the palette's
//   background.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/views/LCaption.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/LView.h"

class GrafPort;
class PrefsToolbar;
class ViewData;

enum : MessageT {
    msg_ToolbarOverflowItem = 55002,     // const PaneIDT*: a button clicked, or chosen from the overflow menu
    msg_ToolbarOverflowSubmenu = 55003,  // const SInt32[2]: menu id and item of a button's submenu
};

// The drag flavour of a toolbar button: the 8-byte token of the drag that carries it.
inline constexpr FlavorType kToolbarButtonFlavor = 0xF5A97042u;

// The cursors over the buttons of the favourites and links bars: the contextual menu's (Control
// held), a link's, and a link's that opens elsewhere (Command held).
inline constexpr SInt16 kButtonMenuCursor = 132, kButtonLinkCursor = 134, kButtonOtherPlaceCursor = 146;

// The colour icon of a number in the program's resources (an icon set's first); null when
// there is none. Valid until the icons change: draw with it, do not keep it.
const GrafPort* GetToolbarIcon(SInt16 inIconID);
// An icon number moved to an icon set: the last three digits stay, the thousands name the set.
inline SInt16 IconInSet(SInt16 inIconID, SInt16 inIconSet) { return SInt16(inIconID % 1000 + 1000 * inIconSet); }

class PrefsButtonIcon : public LPane {
public:
    PrefsButtonIcon(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt16 inNormal, SInt16 inPushed,
                    SInt16 inDisabled);
    // "icons": [normal, pushed, disabled].
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    // A copy with value 0 inside inSuperView, at the same place.
    PrefsButtonIcon* CopyInto(LView* inSuperView) const;

    void SetValue(SInt32 inValue);
    SInt32 GetValue() const { return mValue; }
    void SetCicns(SInt16 inNormal, SInt16 inPushed);
    void SetCicns(SInt16 inNormal, SInt16 inPushed, SInt16 inDisabled);
    // The three numbers moved to an icon set, the pushed look kept; none (0) stays none.
    void MoveToIconSet(SInt16 inIconSet);
    SInt16 GetNormalID() const { return mNormalID; }
    SInt16 GetPushedID() const { return mPushedID; }
    SInt16 GetDisabledID() const { return mDisabledID; }
    SInt16 GetEnabledID() const { return mEnabledID; }

    // Part of its button: the mouse over the icon is over the button.
    void MouseEnter(Point inPortPt, const EventRecord& inEvent) override;
    void MouseLeave() override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

protected:
    void DrawSelf() override;
    void EnableSelf() override;
    void DisableSelf() override;

private:
    SInt16 mNormalID, mPushedID, mDisabledID, mEnabledID;
    SInt32 mValue = 0;
};

class PrefsButtonText : public LCaption {
public:
    PrefsButtonText(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButtonText* CopyInto(LView* inSuperView) const;

    void SetValue(SInt32 inValue);
    SInt32 GetValue() const { return mValue; }

    // Part of its button: the mouse over the label is over the button.
    void MouseEnter(Point inPortPt, const EventRecord& inEvent) override;
    void MouseLeave() override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

protected:
    void DrawSelf() override;
    void EnableSelf() override { Refresh(); }
    void DisableSelf() override { Refresh(); }

private:
    SInt32 mValue = 0;
};

class PrefsButton : public LView, public LBroadcaster {
public:
    enum : UInt32 {
        kMultipleItemsAllowed = 1,
        kDragInOtherWindowsAllowed = 2,
        kDeleteOnlyWhenInTrash = 4,
        kIsDefaultSet = 8,
    };

    PrefsButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags, SInt32 inMessage,
                SInt16 inToolbarID);
    // "flags", "message", "toolbar" after the pane data.
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    SInt32 GetMessage() const { return mMessage; }
    UInt32 GetFlags() const { return mFlags; }
    SInt16 GetToolbarID() const { return mToolbarID; }
    SInt32 GetSubmenuID() const { return mSubmenuID; }
    void SetSubmenuID(SInt32 inID) { mSubmenuID = inID; }
    PrefsButtonText* GetText() const { return mText; }
    PrefsButtonIcon* GetIcon() const { return mIcon; }

    bool MultipleItemsAllowed() const { return mFlags & kMultipleItemsAllowed; }
    bool DragInOtherWindowsAllowed() const { return mFlags & kDragInOtherWindowsAllowed; }
    bool DeleteOnlyWhenInTrash() const { return mFlags & kDeleteOnlyWhenInTrash; }
    bool IsDefaultSet() const { return mFlags & kIsDefaultSet; }

    // The label's text, or empty: the button's title in the overflow menu.
    std::string GetDescriptor() const;

    // A new button equal to this one, outside any view; null when none can be made.
    virtual PrefsButton* Clone();
    virtual SInt32 GetWidth();
    // The drag data the button offers. The toolbar flavour carries the drag's token.
    virtual SInt16 GetButtonFlavorCount() { return 1; }
    virtual FlavorType GetButtonFlavorType(SInt16) { return kToolbarButtonFlavor; }
    virtual std::string GetButtonFlavorData(SInt16 inIndex);
    virtual void SetListener(LListener* inListener) { AddListener(inListener); }

    // The superview as a toolbar; null when the button sits elsewhere (a palette).
    PrefsToolbar* GetToolbar() const;
    // Icons and label shown pushed (1) or normal (0).
    virtual void SetPushed(SInt32 inValue);

    void Click(SMouseDownEvent& inMouseDown) override;

protected:
    PrefsButton() = default;
    void FinishCreateSelf() override;
    void ClickSelf(const SMouseDownEvent&) override {}
    // Icons and label show the button's state.
    void EnableSelf() override;
    void DisableSelf() override;
    // The framework pane attributes, flags, message and toolbar id to a copy.
    void CopyPaneAttributes(PrefsButton& ioCopy) const;
    // Whether drag and drop may start: the button belongs to a toolbar or may travel without one.
    bool MayDrag() const { return mToolbarID != 0 || DragInOtherWindowsAllowed(); }
    // Follows the mouse while the button is down, the pushed look following it; true when
    // released inside.
    bool TrackPushed();

    SInt32 mSubmenuID = 0;
    SInt32 mMessage = 0;
    UInt32 mFlags = 0;
    SInt16 mToolbarID = 0;
    PrefsButtonText* mText = nullptr;
    PrefsButtonIcon* mIcon = nullptr;
};

class PrefsButtonOverflow : public LPane, public LBroadcaster {
public:
    PrefsButtonOverflow(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void Reset();
    // An empty title adds nothing.
    void Add(const std::string& inTitle, PaneIDT inPaneID, SInt32 inSubmenuID);
    size_t Count() const { return mTitles.size(); }
    const std::string& GetTitle(size_t inIndex) const { return mTitles[inIndex]; }
    PaneIDT GetItemPaneID(size_t inIndex) const { return mPaneIDs[inIndex]; }
    SInt32 GetItemSubmenuID(size_t inIndex) const { return mSubmenuIDs[inIndex]; }
    // What choosing item inItem (from 1) of the menu does: broadcast the button's pane id.
    void ChooseItem(SInt16 inItem);
    // What choosing an item of a button's submenu does: broadcast the menu id and the item
    // (nothing when either is 0).
    void ChooseSubmenuItem(SInt32 inMenuID, SInt32 inItem);

    static constexpr SInt16 kMenuID = 6666;

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void EnableSelf() override { Refresh(); }
    void DisableSelf() override { Refresh(); }

private:
    std::vector<std::string> mTitles;
    std::vector<PaneIDT> mPaneIDs;
    std::vector<SInt32> mSubmenuIDs;
};

class PrefsSeparator : public LPane {
public:
    using LPane::LPane;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void DrawSelf() override;
};

class PrefsDefaultView : public LView {
public:
    using LView::LView;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void DrawSelf() override;
};

// Registers the classes above, the toolbar ("PrTb") and the navigation toolbar's classes.
void RegisterToolbarClasses();
