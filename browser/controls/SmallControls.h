#pragma once

// Small controls of the program's windows, built from view resources:
// - CStdPopup ("PopU"): a pop-up menu that opens with no item marked and broadcasts only
//   real choices; closed without one it keeps its value quietly.
// - CTruncCaption ("TCap"): a caption that shortens its text in the middle (with an
//   ellipsis) to fit its frame, optionally framed ("framed": true).
// - CDisclosureButton ("DisB"): the triangle that shows or hides part of a window; value 0
//   condensed, 1 expanded; a click toggles it and broadcasts the value message.
// - CColorControl, CColorEraseAttachment and CGroupBox, below.

#include "platform/views/LCaption.h"
#include "platform/views/LColorEraseAttachment.h"
#include "platform/views/LControl.h"
#include "platform/views/LStdPopupMenu.h"

class CStdPopup : public LStdPopupMenu {
public:
    using LStdPopupMenu::LStdPopupMenu;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    bool TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) override;
    void HotSpotResult(SInt16 inHotSpot) override;
    void ActivateSelf() override { Refresh(); }

private:
    SInt32 mSavedValue = 0;
};

class CTruncCaption : public LCaption {
public:
    CTruncCaption(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText, bool inFramed);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    // What is drawn: the text shortened to the frame's width less 4 pixels.
    std::u16string ShownText() const;

protected:
    void DrawSelf() override;

private:
    bool mFramed;
};

class CDisclosureButton : public LControl {
public:
    CDisclosureButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, SInt32 inValue);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 inHotSpot) override;
};

// A colour swatch ("ClrC", "color": [r, g, b] in 16-bit parts): a click released on it opens
// the colour picker; a confirmed colour is stored and the value message broadcast.
class CColorControl : public LControl {
public:
    CColorControl(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, const RGBColor& inColor);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    const RGBColor& GetColor() const { return mColor; }
    void SetColor(const RGBColor& inColor);

protected:
    SInt16 FindHotSpot(Point inLocalPt) const override;
    bool PointInHotSpot(Point inLocalPt, SInt16 inHotSpot) const override;
    bool TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) override;
    void HotSpotAction(SInt16 inHotSpot, bool inCurrInside, bool inPrevInside) override;
    void HotSpotResult(SInt16 inHotSpot) override;
    void DrawSelf() override;

private:
    Rect HotSpotRect() const;
    RGBColor mColor;
};

// Erases its pane's area before the pane draws ("Ccer" among a pane's "attachments", with
// "fore" and "back" colours): with the theme, a white foreground means the placard's white
// and any other the dialog background darkened to five sixths; without it the attachment's
// own colours.
class CColorEraseAttachment : public LColorEraseAttachment {
public:
    using LColorEraseAttachment::LColorEraseAttachment;
    static LAttachment* Create(const ViewData& inData, LPane& inHost);
    // The colour the area is painted with.
    RGBColor EraseColor() const;

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
};

// A titled frame around other panes ("CGrp", "highlight" and "border" colours): the title
// 5 pixels further right than the framework's; a box one pixel thin is a separator line (in
// the border colour when the pane's user constant is not 0 or without the theme); without the
// theme the border is etched in the border and highlight colours.
class CGroupBox : public LGroupBox {
public:
    CGroupBox(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inTitle,
              const RGBColor& inHighlight, const RGBColor& inBorder);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void EnableSelf() override;
    void DisableSelf() override;
    void DrawSelf() override;
    void DrawBorder(const Rect& inBorder) override;
    void DrawTitle(const Rect& inTextBox) override;

private:
    void RedrawNow();
    RGBColor mHighlight;
    RGBColor mBorder;
};
