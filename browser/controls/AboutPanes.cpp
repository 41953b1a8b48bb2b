/*
 * Builds both panes from view data and runs the scrolling text. CAboutTextField starts its
 * periodic calls in the constructor; a SpendTime call that is due moves mScroll and asks for a
 * redraw, and DrawSelf places the lines from mScroll. Both depend on BreakLines, which keeps its
 * line ranges until the pane's width changes. The text is set only at construction, so the width
 * alone decides whether those ranges still hold.
 */
#include "browser/controls/AboutPanes.h"

#include <cmath>

#include "platform/framework/LException.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextLayout.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

constexpr SInt16 kAboutNoteString = 42;
constexpr UInt32 kFirstPause = 150;  // ticks after the first pixel

TextStyle AboutTextStyle() { return UTextDrawing::ThemeStyle(kThemeSmallSystemFont, RGBColor{0x1010, 0x1010, 0x1010}); }

}  // namespace

CAboutIconCaption::CAboutIconCaption(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText)
    : LCaption(inID, inFrame, inSuperView, inText, teCenter) {
    std::string note;
    if (GetStringResource(kAboutNoteString, note) && !note.empty()) mText = note;
}

LPane* CAboutIconCaption::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* caption = new CAboutIconCaption(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                          inSuperView, inData.GetString("text"));
    URegistrar::ApplyPaneData(*caption, inData);
    return caption;
}

CAboutTextField::CAboutTextField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, std::u16string inText)
    : LPane(inID, inFrame, inSuperView), mText(std::move(inText)) {
    StartRepeating();
}

LPane* CAboutTextField::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    std::string text = inData.GetString("text");
    // A textID wins over an inline text. The lookup comes before the pane is made, so a missing
    // resource throws with nothing half built.
    if (inData.Has("textID")) {
        std::string_view bytes;
        if (!GetTextResource(SInt16(inData.GetInt("textID")), bytes)) ThrowOSErr(resNotFound);
        text.assign(bytes);
    }
    auto* field = new CAboutTextField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                      inSuperView, UTF8ToUTF16(text));
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

void CAboutTextField::BreakLines() {
    Rect frame{};
    CalcLocalFrameRect(frame);
    const SInt32 width = frame.right - frame.left;
    if (width == mLineWidth) return;
    mLineWidth = width;
    mLines.clear();
    const TextStyle style = AboutTextStyle();
    TextLayout layout;
    layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(mText.data()), 0, SInt32(mText.size()));
    layout.SetRunStyle(&style, 0, -1);
    for (SInt32 start = 0; start < SInt32(mText.size());) {
        SInt32 end = start;
        // Each pass has to move start forward. When the layout fails or makes no progress, the
        // rest of the text becomes one line, which ends the loop.
        if (layout.BreakLine(start, std::max<SInt32>(width, 1), false, &end) != noErr || end <= start)
            end = SInt32(mText.size());
        mLines.emplace_back(start, end);
        start = end;
    }
}

SInt32 CAboutTextField::GetTextHeight() {
    BreakLines();
    return SInt32(mLines.size()) * UTextDrawing::LineHeight(AboutTextStyle());
}

void CAboutTextField::SpendTime(const EventRecord& inMacEvent) {
    // The test is strict: after a step at tick 1000 the next can come at 1004, or at 1002 once the
    // modifier keys take 2 off. A first step at 1000 sets 1150 and so holds the text until 1154.
    if (inMacEvent.when <= mNextScroll + 3) return;
    mNextScroll = mStarted ? inMacEvent.when : inMacEvent.when + kFirstPause;
    mStarted = true;
    SInt32 step = 1;
    if (inMacEvent.modifiers & (optionKey | controlKey)) {
        mNextScroll -= 2;
        step = 2;
    }
    mScroll += step;
    // With 300 pixels of text in a 100-pixel frame, reaching 301 sets mScroll to -100, which puts
    // the first line's top on the frame's bottom edge.
    if (mScroll > GetTextHeight()) {
        Rect frame{};
        CalcLocalFrameRect(frame);
        mScroll = -(frame.bottom - frame.top);  // back in from the bottom
    }
    Refresh();
    if (LWindow* window = GetWindow()) window->UpdatePort();
}

void CAboutTextField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    BreakLines();
    const TextStyle style = AboutTextStyle();
    const SInt32 lineHeight = UTextDrawing::LineHeight(style);
    SInt32 top = frame.top - mScroll;
    for (const auto& [start, end] : mLines) {
        if (top + lineHeight > frame.top && top < frame.bottom) {
            // The stored range keeps its trailing spaces and newlines because the next line starts
            // where it ends; they are dropped only here, so they can't pull the centred text to
            // one side.
            SInt32 visibleEnd = end;
            while (visibleEnd > start &&
                   (mText[size_t(visibleEnd - 1)] == u'\n' || mText[size_t(visibleEnd - 1)] == u' '))
                --visibleEnd;
            const Rect line{top, frame.left, top + lineHeight, frame.right};
            UTextDrawing::DrawWithJustification(mText.substr(size_t(start), size_t(visibleEnd - start)), line, teCenter,
                                                style);
        }
        top += lineHeight;
    }
}

void RegisterAboutPaneClasses() {
    URegistrar::RegisterClass("AICp", &CAboutIconCaption::Create);
    URegistrar::RegisterClass("AboT", &CAboutTextField::Create);
}
