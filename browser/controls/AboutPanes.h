#pragma once

// The two panes of the about box:
// - CAboutIconCaption ("AICp"): a caption whose text is string resource 42 when that exists
//   and is not empty (a note a distribution may put there), else its own "text".
// - CAboutTextField ("AboT"): a read-only text ("text", or TEXT resource "textID") that
//   scrolls upward by itself: after the first pixel a pause of 150 ticks, then one pixel
//   every 4 ticks, or two every 2 with Option or Control held; once its end has passed the
//   top it comes back in from the bottom.

#include <string>
#include <vector>

#include "platform/framework/LPeriodical.h"
#include "platform/views/LCaption.h"
#include "platform/views/LPane.h"

class CAboutIconCaption : public LCaption {
public:
    CAboutIconCaption(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
};

class CAboutTextField : public LPane, public LPeriodical {
public:
    CAboutTextField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, std::u16string inText);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SpendTime(const EventRecord& inMacEvent) override;
    // How far the text has moved up (negative while it comes in from below).
    SInt32 GetScrollPosition() const { return mScroll; }
    // The height of the text broken into lines at the frame's width.
    SInt32 GetTextHeight();

protected:
    void DrawSelf() override;
    void AdjustMouseSelf(Point, const EventRecord&, RgnHandle) override {}  // the cursor stays

private:
    void BreakLines();

    std::u16string mText;
    std::vector<std::pair<SInt32, SInt32>> mLines;  // start and end of each line
    SInt32 mLineWidth = -1;                         // the width mLines were broken for
    SInt32 mScroll = 0;
    UInt32 mNextScroll = 0;  // ticks
    bool mStarted = false;
};

// Registers "AICp" and "AboT".
void RegisterAboutPaneClasses();
