#pragma once

// The program's own tab control and the view behind a row of them. A CTabButton is on (value
// 1) while its tab is the front one; it may show a linked pane of its super view while on and
// hide it while off. Tabs in one TabRadioGroup turn each other off. CTabBackground draws the
// tab pane the row sits on.

#include <string>
#include <vector>

#include "platform/framework/LListener.h"
#include "platform/views/LControl.h"
#include "platform/views/LView.h"

class LCommander;
class ViewData;

// The grey colour ramp the tab drawing uses: entry 0 is white, 15 black, evenly between.
RGBColor GreyRamp(int inEntry);

// The tab pane (the strip below a row of tabs) in a rectangle of local coordinates.
void DrawTabPane(const Rect& inRect, bool inActive);

class CTabButton : public LControl {
public:
    // Text traits: 130 draws the title in the small system font, anything else (131 by
    // default) in the system font.
    static constexpr SInt16 kSmallTraits = 130, kDefaultTraits = 131;

    CTabButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inValueMessage = msg_Nothing,
               PaneIDT inLinkedPaneID = 0, const std::u16string& inTitle = u"");
    // The view class "CTab": "title", "message", "value" and "link" (the linked pane's id).
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetTitle(const std::u16string& inTitle);
    void SetTitle(const std::string& inUTF8);
    const std::u16string& GetTitle() const { return mTabTitle; }

    // The linked pane follows the value: shown while on, hidden while off.
    void SetValue(SInt32 inValue) override;

    void SetTextTraits(SInt16 inTraits) { mTextTraits = inTraits; }
    void SetInset(UInt8 inInset) { mInset = inInset; }
    void SetIconSize(UInt8 inWidth, UInt8 inHeight) {
        mIconWidth = inWidth;
        mIconHeight = inHeight;
    }
    // The icon drawn before the title: an image-cache handle and the user it is drawn for
    // (null: none), at most 16 pixels each way.
    void SetIcon(void* inImage, void* inNode, UInt8 inWidth, UInt8 inHeight) {
        mIconImage = inImage;
        mIconNode = inNode;
        SetIconSize(inImage ? inWidth : 0, inImage ? inHeight : 0);
    }
    PaneIDT GetLinkedPaneID() const { return mLinkedPaneID; }
    bool IsDrawnPressed() const { return mPressed; }

    // The rectangle the title is drawn in, given the tab's body: the inset taken from both
    // sides and, with an icon, the icon's width and 2 pixels more from the left.
    Rect TitleRect(const Rect& inBody) const;
    // The title as it fits that rectangle: shortened in the middle when too wide.
    std::u16string FittedTitle(const Rect& inBody) const;

protected:
    void HotSpotAction(SInt16 inHotSpot, bool inCurrInside, bool inPrevInside) override;
    void HotSpotResult(SInt16 inHotSpot) override;
    void DrawSelf() override;
    // The part of DrawSelf that is the title (and the icon's place).
    void DrawTitle(const Rect& inBody, const RGBColor& inColor) const;

    std::u16string mTabTitle;
    PaneIDT mLinkedPaneID = 0;
    SInt16 mTextTraits = kDefaultTraits;
    UInt8 mInset = 0;
    UInt8 mIconWidth = 0;
    UInt8 mIconHeight = 0;
    void* mIconImage = nullptr;  // the image cache's handle, checked by the cache before use
    void* mIconNode = nullptr;
};

// Tab buttons that turn each other off: when one reports that it was switched on (the
// control-clicked message), every other one goes to 0. It does not own the buttons.
class TabRadioGroup : public LListener {
public:
    void AddButton(CTabButton* inButton);
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    const std::vector<CTabButton*>& GetButtons() const { return mButtons; }

private:
    std::vector<CTabButton*> mButtons;
};

class CTabBackground : public LView {
public:
    CTabBackground(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    // The view class "CTbg".
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The tab buttons among the super view's panes, left to right by their frames (equal
    // positions keep the order in which they were found).
    std::vector<CTabButton*> CollectTabButtons() const;
    // Puts every tab button found among the super view's panes into one radio group.
    void SetupTabControl();

protected:
    void DrawSelf() override;
    void ActivateSelf() override { Refresh(); }
    void DeactivateSelf() override { Refresh(); }

private:
    TabRadioGroup mGroup;
    bool mSetUp = false;
};

// Registers "CTab" and "CTbg".
void RegisterTabControlClasses();
