#pragma once

// Small views of the list windows:
// - CKeyScrollAttachment: scrolls a view with Home, End, Page Up, Page Down and the arrow keys
//   (Command-up and -down to the ends, Option-up and -down by a page); attached to the
//   commander that takes the view's keys.
// - CWindowHeader ("WinH"): the coloured band at the top of a list window ("color": [r, g, b]
//   in 16-bit components).
// - CTableHeader ("TabH"): the column-header band above an outline table. Its columns lie in a
//   view "scrH" that follows the table's horizontal scrolling (message 'scrh' with a pointer
//   to the distance); a Command- or Option-click released on the title ("titl") or URL ("url ")
//   column header broadcasts 5600 or 5601.

#include "platform/framework/LAttachment.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/views/LView.h"

class LCommander;
class ViewData;

inline constexpr MessageT msg_TableScrolledHorizontally = FOUR_CHAR_CODE("scrh");  // ioParam: SInt32* (pixels)
inline constexpr MessageT msg_TitleHeaderClicked = 5600;
inline constexpr MessageT msg_URLHeaderClicked = 5601;
inline constexpr PaneIDT kScrollingHeaderID = FOUR_CHAR_CODE("scrH");
inline constexpr PaneIDT kFixedHeaderID = FOUR_CHAR_CODE("scrh");
inline constexpr PaneIDT kTitleColumnID = FOUR_CHAR_CODE("titl");
inline constexpr PaneIDT kURLColumnID = FOUR_CHAR_CODE("url ");

class CKeyScrollAttachment : public LAttachment {
public:
    explicit CKeyScrollAttachment(LView* inView);

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;

private:
    LView* mView;
};

class CWindowHeader : public LView {
public:
    CWindowHeader(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const RGBColor& inColor);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetColor(const RGBColor& inColor);
    const RGBColor& GetColor() const { return mColor; }
    // The brush the header's background is painted with.
    SInt16 BackgroundBrush() const;

protected:
    void DrawSelf() override;

    RGBColor mColor;
};

class CTableHeader : public CWindowHeader, public LListener, public LBroadcaster {
public:
    using CWindowHeader::CWindowHeader;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void Click(SMouseDownEvent& inMouseDown) override;
    void Draw(RgnHandle inSuperDrawRgn) override;
    // The column header shown pressed while a Command- or Option-click is tracked.
    LPane* GetHilitedColumn() const { return mHilitedColumn; }

private:
    LPane* mHilitedColumn = nullptr;
};

// Registers "WinH", "TabH" and the attachment "KscA".
void RegisterSmallViewClasses();
