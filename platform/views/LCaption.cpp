/*
 * Draws two panes, a text caption and a titled group frame, each built from a view description by
 * its Create. Both keep their text as UTF-8 and convert it to UTF-16 whenever they measure or
 * draw. No line breaks or title geometry are stored, so a changed text needs only a refresh.
 */
#include "platform/views/LCaption.h"

#include <cmath>

#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextLayout.h"
#include "platform/text/UTF.h"
#include "platform/views/URegistrar.h"

namespace {

// Any name but the two tested, an empty one included, gives flush left.
SInt16 JustificationOf(const std::string& inName) {
    if (inName == "center") return teCenter;
    if (inName == "right") return teFlushRight;
    return teFlushLeft;
}

}  // namespace

LCaption::LCaption(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText, SInt16 inJust,
                   ThemeFontID inFont)
    : LPane(inID, inFrame, inSuperView), mText(inText), mJust(inJust), mFont(inFont) {}

LPane* LCaption::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* caption = new LCaption(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                 inData.GetString("text"), JustificationOf(inData.GetString("justification")),
                                 ThemeFontID(inData.GetInt("font", kThemeSystemFont)));
    URegistrar::ApplyPaneData(*caption, inData);
    return caption;
}

void LCaption::SetDescriptor(const std::string& inText) {
    mText = inText;
    Refresh();
}

void LCaption::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame) || mText.empty()) return;
    const bool live = IsActive() && IsEnabled();
    const TextStyle style =
        UTextDrawing::ThemeStyle(mFont, live ? RGBColor{0x1010, 0x1010, 0x1010} : RGBColor{0x8888, 0x8888, 0x8888});
    const std::u16string text = UTF8ToUTF16(mText);
    const SInt32 lineHeight = UTextDrawing::LineHeight(style);
    // With a line height of 16, a frame 31 high takes this path and one 32 high is broken into
    // lines. A line break in the text forces the layout even in a low frame.
    if (frame.bottom - frame.top < 2 * lineHeight && text.find_first_of(u"\n\r") == std::u16string::npos) {
        UTextDrawing::DrawWithJustification(text, frame, mJust, style);
        return;
    }
    // Several lines: broken to the frame's width from the top.
    TextLayout layout;
    // The offsets below index this same string in UTF-16 units, so it must stay unchanged through
    // the loop.
    layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, SInt32(text.size()));
    layout.SetRunStyle(&style, 0, -1);
    const double width = frame.right - frame.left;
    SInt32 start = 0;
    double baseline = frame.top + std::ceil(style.size * 0.93);
    // A line that fits only partly is still drawn: with size 12, line height 16 and a frame from 0
    // to 40, the baselines are 12, 28 and 44, and 60 ends the loop.
    while (start < SInt32(text.size()) && baseline - style.size < frame.bottom) {
        SInt32 end = start;
        // A failed break that made no progress takes the whole rest as one line.
        if (layout.BreakLine(start, width, false, &end) != noErr && end <= start) end = SInt32(text.size());
        // At least one unit is consumed each time, or the loop would not end.
        if (end <= start) end = start + 1;
        // Trailing blanks and line breaks would shift centred or right-aligned text. Only the
        // drawn part is trimmed; the next line still starts at end, so an empty line keeps its
        // height.
        SInt32 visibleEnd = end;
        while (visibleEnd > start && (text[size_t(visibleEnd - 1)] == u'\n' || text[size_t(visibleEnd - 1)] == u'\r' ||
                                      text[size_t(visibleEnd - 1)] == u' '))
            --visibleEnd;
        const std::u16string line = text.substr(size_t(start), size_t(visibleEnd - start));
        const Rect box{SInt32(baseline - std::ceil(style.size * 0.93)), frame.left,
                       SInt32(baseline - std::ceil(style.size * 0.93)) + lineHeight, frame.right};
        UTextDrawing::DrawWithJustification(line, box, mJust, style);
        baseline += lineHeight;
        start = end;
    }
}

LGroupBox::LGroupBox(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inTitle)
    : LPane(inID, inFrame, inSuperView), mTitle(inTitle) {}

LPane* LGroupBox::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* box = new LGroupBox(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                              inData.GetString("title"));
    URegistrar::ApplyPaneData(*box, inData);
    return box;
}

void LGroupBox::SetDescriptor(const std::string& inTitle) {
    mTitle = inTitle;
    Refresh();
}

TextStyle LGroupBox::TitleStyle() const { return UTextDrawing::ThemeStyle(kThemeSmallSystemFont); }

// The box leaves 3 units on each side of the title: with frame.left 10 and a text width of 50 it
// runs from 18 to 74, the text from 21 to 71. An empty rectangle means there is no title to draw.
Rect LGroupBox::CalcTextBoxRect() const {
    Rect frame;
    if (mTitle.empty() || !CalcLocalFrameRect(frame)) return Rect{};
    const TextStyle style = TitleStyle();
    const SInt32 width = SInt32(std::ceil(UTextDrawing::MeasureText(UTF8ToUTF16(mTitle), style)));
    return Rect{frame.top, frame.left + 8, frame.top + UTextDrawing::LineHeight(style), frame.left + 14 + width};
}

// The top edge drops by half the title's height, so that it meets the title at its middle.
Rect LGroupBox::CalcBorderRect() const {
    Rect border{};
    if (!CalcLocalFrameRect(border)) return border;
    const Rect box = CalcTextBoxRect();
    if (!EmptyRect(&box)) border.top += (box.bottom - box.top) / 2;
    return border;
}

void LGroupBox::DrawBorder(const Rect& inBorder) {
    DrawThemePrimaryGroup(&inBorder, IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive);
}

void LGroupBox::DrawTitle(const Rect& inTextBox) {
    EraseRect(&inTextBox);
    UTextDrawing::DrawWithJustification(UTF8ToUTF16(mTitle),
                                        Rect{inTextBox.top, inTextBox.left + 3, inTextBox.bottom, inTextBox.right},
                                        teFlushLeft, TitleStyle());
}

// The border goes first: DrawTitle erases the stretch of it behind the title, and in the other
// order the line would cross the text.
void LGroupBox::DrawSelf() {
    DrawBorder(CalcBorderRect());
    const Rect box = CalcTextBoxRect();
    if (!EmptyRect(&box)) DrawTitle(box);
}
