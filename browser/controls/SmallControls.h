#pragma once

// Small controls of the program's windows, built from view resources:
// - CStdPopup ("PopU"): a pop-up menu that opens with no item marked and broadcasts only
//   real choices; closed without one it keeps its value quietly.
// - CTruncCaption ("TCap"): a caption that shortens its text in the middle (with an
//   ellipsis) to fit its frame, optionally framed ("framed": true).
// - CDisclosureButton ("DisB"): the triangle that shows or hides part of a window; value 0
//   condensed, 1 expanded; a click toggles it and broadcasts the value message.

#include "platform/views/LCaption.h"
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
