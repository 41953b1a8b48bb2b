#pragma once

// The browser window's navigation toolbar (pane 201, "NvTb") and its buttons. The row comes
// from the setting sBrowserNavigationIcons (a count byte, then pane id - 692 per slot) and is
// stored back after every change; the buttons are laid out for the display mode (icons and
// labels, labels only, icons only; small or large icons; the icon set), and the spare width
// goes to the buttons of flexible width (the location-field slot and flexible spaces).
//
// Button kinds ("NvBt" and the kinds below) come from templates in the window's configure
// panel (pane 800), found by pane id and cloned into the row. The buttons live in
// NavigationButtons.cpp, the row itself in NavigationToolbar.cpp.

#include <string>
#include <vector>

#include "browser/toolbars/PrefsToolbar.h"
#include "platform/framework/LBroadcaster.h"

class BusyIndicator;
class NavigationToolbar;

// The display mode: sToolBar 0 icons and labels, 1 labels only, 2 icons only.
enum : UInt8 { kToolbarIconsAndText = 0, kToolbarTextOnly = 1, kToolbarIconsOnly = 2, kToolbarHidden = 3 };

// Messages a history button asks its window with; the parameter is a std::vector<std::u16string>*
// to append the menu's titles to.
enum : MessageT { msg_NavForwardTitles = 40018, msg_NavBackTitles = 40019 };

class NavigationButton : public PrefsButton {
public:
    NavigationButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags, SInt32 inMessage,
                     SInt16 inToolbarID);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    SInt32 GetWidth() override;
    virtual void UpdateIconSize();
    virtual bool HasFlexibleWidth() { return false; }
    void RefreshIcon();
    bool IsConfiguring() const;
    PrefsButton* Clone() override;
    void SetPushed(SInt32 inValue) override;
    void Click(SMouseDownEvent& inMouseDown) override;

    PrefsButtonIcon* GetSmallIcon() const { return mSmallIcon; }
    SDimension32 GetDesignSize() const { return mDesignSize; }
    void SetDesignWidth(SInt32 inWidth) { mDesignSize.width = inWidth; }

    // The parts of cloning every kind shares.
    void CopyAttributes(NavigationButton& ioTo) const;
    void CopyText(NavigationButton& ioTo) const;
    void CopyIcons(NavigationButton& ioTo) const;
    // A copy finishes: port origin, its own icons found, laid out.
    static void FinishCopy(NavigationButton& ioCopy);

protected:
    NavigationButton() = default;
    void FinishCreateSelf() override;
    // Step 1 of every kind's click: a drag when the toolbar allows one; true when it ran.
    bool ClickDrags(SMouseDownEvent& inMouseDown);
    // The click of kinds that never fire (spaces, separators): only a drag, when allowed.
    void ClickOnlyDrags(SMouseDownEvent& inMouseDown);

    SInt16 mHelpListID = 0;
    SInt16 mHelpIndex = 0;
    PrefsButtonIcon* mSmallIcon = nullptr;
    SDimension32 mDesignSize;
};

// Back and forward: a click goes one step; holding the button (or Control, or the icon's
// bottom-right corner) opens the history menu.
class NavigationPopupButton : public NavigationButton {
public:
    using NavigationButton::NavigationButton;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    void Click(SMouseDownEvent& inMouseDown) override;
    SInt32 GetListKind() const { return mListKind; }
    // Asks the window for the titles and shows the menu at inGlobal; broadcasts the choice
    // (a plain step when the list is empty).
    void OpenMenu(Point inGlobal);

protected:
    NavigationPopupButton() = default;
    SInt32 mListKind = 0;
};

// The slots of the search field (202) and the location field (203). A template holds only
// its label; a clone in the row gets its field and the icon buttons beside it, shown in every
// mode but labels only, where the slot is a plain button. The search slot's buttons are the
// engine menu (40013, on the press) before the field and go (40012) after it; the location
// slot's go (40014) comes after its field.
class NavigationSearchButton : public NavigationButton {
public:
    static constexpr PaneIDT kFieldID = 202;
    static constexpr PaneIDT kEngineButtonID = 205, kGoButtonID = 206;

    using NavigationButton::NavigationButton;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    SInt32 GetWidth() override;
    void UpdateIconSize() override;
    void Click(SMouseDownEvent& inMouseDown) override;
    // The listener hears the slot and its field.
    void SetListener(LListener* inListener) override;
    // True in every display mode but labels only.
    static bool EditFieldIsVisible();
    // The slot's field; null in a template.
    LPane* GetField() const;

protected:
    NavigationSearchButton() = default;
    // Makes the field of a clone, its commands going to inCommander.
    virtual void MakeField(LCommander* inCommander);
    virtual PaneIDT FieldID() const { return kFieldID; }
    virtual PaneIDT GoButtonID() const { return kGoButtonID; }
    // The icon button at the field's right that sends inMessage.
    void MakeGoButton(PaneIDT inID, MessageT inMessage, SInt16 inNormal, SInt16 inPushed);
    // The field's working parts: the field, its buttons and (location) the site icon.
    bool IsPart(const LPane& inPane) const;
};

class NavigationURLButton : public NavigationSearchButton {
public:
    static constexpr PaneIDT kFieldID = 203;
    // The site icon before the field.
    static constexpr PaneIDT kFavIconID = 204;
    static constexpr PaneIDT kGoButtonID = 207;

    using NavigationSearchButton::NavigationSearchButton;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    SInt32 GetWidth() override;
    bool HasFlexibleWidth() override { return true; }
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    void SetListener(LListener* inListener) override;
    void UpdateIconSize() override;
    void Click(SMouseDownEvent& inMouseDown) override;

protected:
    NavigationURLButton() = default;
    void MakeField(LCommander* inCommander) override;
    PaneIDT FieldID() const override { return kFieldID; }
    PaneIDT GoButtonID() const override { return kGoButtonID; }
};

// Spaces: fixed (user constant 0) or flexible; each one its own kind (messages from 4000).
class NavigationSpaceButton : public NavigationButton {
public:
    NavigationSpaceButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags, SInt16 inToolbarID);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    SInt32 GetWidth() override { return 32; }
    bool HasFlexibleWidth() override { return (mUserCon & 0xFF) != 0; }
    void UpdateIconSize() override;
    void Click(SMouseDownEvent& inMouseDown) override;

protected:
    void DrawSelf() override;
};

// Separators: a dotted line; each one its own kind (messages from 2000).
class NavigationSepButton : public NavigationButton {
public:
    NavigationSepButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags, SInt16 inToolbarID);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    SInt32 GetWidth() override { return 13; }
    void UpdateIconSize() override;
    void Click(SMouseDownEvent& inMouseDown) override;
};

// The busy indicator's slot: a small spinning mark while the page loads.
// The busy indicator: a turning wheel (a BusyIndicator inside) while the window's page loads.
class NavigationBusyButton : public NavigationButton {
public:
    using NavigationButton::NavigationButton;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    SInt32 GetWidth() override { return 20; }
    void UpdateIconSize() override;
    // Starts the wheel when on, stops it when off.
    void SetBusy(bool inOn);
    bool IsBusy() const { return mBusy; }
    BusyIndicator* GetIndicator() const { return mIndicator; }

protected:
    NavigationBusyButton() = default;
    void FinishCreateSelf() override;
    bool mBusy = false;
    BusyIndicator* mIndicator = nullptr;  // a subpane, owned by the pane tree
};

// The page-error button.
class NavigationErrorButton : public NavigationButton {
public:
    using NavigationButton::NavigationButton;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override;
    SInt32 GetWidth() override { return 24; }
    void UpdateIconSize() override;

protected:
    NavigationErrorButton() = default;
};

// The palette item that stands for the default row; it is never added to a row.
class NavigationDefaultButtons : public NavigationButton {
public:
    using NavigationButton::NavigationButton;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    PrefsButton* Clone() override { return nullptr; }
    void UpdateIconSize() override {}
    void Click(SMouseDownEvent& inMouseDown) override;
};

class NavigationToolbar : public PrefsToolbar, public LBroadcaster {
public:
    static constexpr SInt32 kStoredBase = 692;
    static constexpr PaneIDT kToolbarID = 201;

    using PrefsToolbar::PrefsToolbar;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Builds the row from the setting.
    virtual void Initialize();
    // Appends a clone of the template with that pane id (found anywhere in the window); the
    // row is not stored.
    void AddButton(PaneIDT inPaneID);
    using PrefsToolbar::AddButton;
    bool AddButton(PrefsButton* inButton, SInt16 inAfter, bool inNoShift, bool inClone) override;
    void RemoveButton(PrefsButton* inButton) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
    void AddDefaultButtons() override;
    // Stores the row into the setting, then shares the width.
    void GetButtonPrefs();
    void AdjustWidths();
    void AdjustIcons();
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    bool AllowDrag(UInt16 inModifiers) override;
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    SInt32 GetButtonGap() const override { return 5; }
    void Click(SMouseDownEvent& inMouseDown) override;
    // The toolbar's contextual menu (display modes, configure mode) at a global point; a
    // chosen item's command is broadcast.
    void ShowContextMenu(Point inGlobal);
    static constexpr SInt16 kContextMenuID = -199;

    // The configure panel while the window configures its toolbar, else null.
    void SetConfigureView(LView* inView) { mConfigureView = inView; }
    LView* GetConfigureView() const { return mConfigureView; }
    // The button with that pane id in the row; null when none.
    NavigationButton* FindButton(PaneIDT inPaneID) const;

private:
    LView* mConfigureView = nullptr;
};

// The next numbers of separators and spaces (each made one is a kind of its own).
SInt32 NextSeparatorMessage();
SInt32 NextSpaceMessage();
