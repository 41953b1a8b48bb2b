#pragma once

// A pop-up menu button ("popm"): its value is the chosen item (from 1), its title the
// label at its left. A click shows the menu with the current item under the mouse; a
// choice sets the value (and broadcasts the value message).

#include <memory>

#include "platform/views/LControl.h"

class LMenu;
class LCommander;

class LStdPopupMenu : public LControl {
public:
    // Takes the menu; its items set the value range.
    LStdPopupMenu(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                  std::unique_ptr<LMenu> inMenu, SInt32 inValue = 1);
    ~LStdPopupMenu() override;
    // "menu": a menu resource id, or "items": an array of texts.
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    LMenu* GetMacMenu() const { return mMenu.get(); }
    // The menu a description names: "menu" (a resource id) or "items" (an array of texts).
    static std::unique_ptr<LMenu> MenuOf(const ViewData& inData);
    // After items were added or removed.
    void MenuChanged();

protected:
    void DrawSelf() override;
    bool TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) override;
    void HotSpotResult(SInt16 inHotSpot) override;

    std::unique_ptr<LMenu> mMenu;
    SInt32 mChosen = 0;  // the item the last tracking chose, 0 for none
};
