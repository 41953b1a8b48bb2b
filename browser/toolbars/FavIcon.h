#pragma once

// FavIcon ("FIcn"): the site icon in front of the location field. It shows the icon of the
// current tab's page once that has loaded (centred in a 16-pixel square, an animated one
// redrawn every 10 ticks), else the window's default icon; a press on it drags the address
// in the location field, with the page's title when that is the page's address.
// View data: "defaultIcon" (a colour icon number, 0 for none) and "field" (the pane id of
// the location field beside it).

#include "platform/framework/LPeriodical.h"
#include "platform/views/LPane.h"

class BrowserArea;
class LCommander;
class ViewData;

class FavIcon : public LPane, public LPeriodical {
public:
    FavIcon(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt16 inDefaultIconID, PaneIDT inFieldID);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The icon's 16-pixel square in local coordinates.
    Rect IconRect() const;
    void SpendTime(const EventRecord& inMacEvent) override;

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

private:
    // The front tab of the browser window this icon is in; null outside one.
    BrowserArea* CurrentTab() const;
    void StopAnimating();

    UInt32 mNextAnimTicks = 0;  // 0 while the icon is still
    SInt16 mDefaultIconID;
    PaneIDT mFieldID;
};

// Registers "FIcn".
void RegisterFavIconClass();
