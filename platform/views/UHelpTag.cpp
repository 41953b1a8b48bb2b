/*
 * Keeps one help tag at a time in file-level state and draws it over a window. Show records the
 * content, finds the window under the hot rectangle, wraps and measures the text, places the box
 * and invalidates it. The pixels come later, when that window calls DrawOver while redrawing.
 * Taking a tag down works the same way, by invalidating its box before the state is cleared.
 */
#include "platform/views/UHelpTag.h"

#include <algorithm>

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LWindow.h"
#include "platform/views/UTextDrawing.h"

namespace {

HelpTagContent sCurrent;
bool sShowing = false;
SInt32 sDelay = 1000;
// Where the tag is drawn: the display window (0: none) and the box in its port.
UInt32 sTagWindow = 0;
// In port coordinates of the tag's window, unlike the global hotRect in sCurrent.
Rect sTagFrame{};
std::vector<std::u16string> sTagLines;

constexpr SInt32 kPadding = 4;  // between the border and the text
constexpr SInt32 kGap = 2;      // between the hot rectangle and the tag

TextStyle TagStyle() { return UTextDrawing::ThemeStyle(kThemeSmallSystemFont); }

// Looks the window up by its display id each time instead of keeping a pointer, so a window that
// has left the list yields nullptr.
LWindow* TagWindow() {
    if (sTagWindow == 0) return nullptr;
    for (LWindow* window : LWindow::GetWindowList())
        if (window->GetDisplayWindow() == sTagWindow) return window;
    return nullptr;
}

// The window redraws what the tag covered.
void TakeDownDrawing() {
    // Must come before the resets below: TagWindow needs sTagWindow, and the box to redraw is
    // sTagFrame.
    if (LWindow* window = TagWindow()) window->InvalPortRect(sTagFrame);
    sTagWindow = 0;
    sTagFrame = Rect{};
    sTagLines.clear();
}

}  // namespace

std::vector<std::u16string> UHelpTag::WrapText(const std::string& inText) {
    const TextStyle style = TagStyle();
    std::vector<std::u16string> lines;
    const std::u16string text = UTF8ToUTF16(inText);
    size_t start = 0;
    // The <= lets an empty text or a trailing newline give an empty last line: "a\n" yields "a"
    // and "".
    while (start <= text.size()) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        const std::u16string_view paragraph(text.data() + start, end - start);
        std::u16string line;
        size_t pos = 0;
        while (pos < paragraph.size()) {
            size_t wordEnd = paragraph.find(u' ', pos);
            if (wordEnd == std::u16string_view::npos) wordEnd = paragraph.size();
            const std::u16string_view word = paragraph.substr(pos, wordEnd - pos);
            // Repeated spaces inside a line survive as empty words, but those at the start of a
            // line vanish because the line is still empty.
            std::u16string candidate = line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
            if (UTextDrawing::MeasureText(candidate, style) <= kMaxTextWidth) {
                line = std::move(candidate);
            } else {
                // The word that did not fit starts the next line; nothing is pushed when it was
                // the first word, which avoids a blank line.
                if (!line.empty()) lines.push_back(line);
                line = std::u16string(word);
                if (UTextDrawing::MeasureText(line, style) > kMaxTextWidth)
                    line = UTextDrawing::TruncateEnd(line, kMaxTextWidth, style);
            }
            pos = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

Rect UHelpTag::PlaceTag(SInt32 inWidth, SInt32 inHeight, const Rect& inHot, SInt16 inSide, const Rect& inBounds) {
    SInt32 left, top;
    if (inSide == kOtherSide) {
        left = inHot.right + kGap;
        top = inHot.top;
        // With bounds ending at 400, a hot rectangle from 350 to 390 and a width of 100, 392 + 100
        // is too far, so left becomes 350 - 2 - 100 = 248.
        if (left + inWidth > inBounds.right) left = inHot.left - kGap - inWidth;  // the left side then
    } else {
        left = inHot.left;
        top = inHot.bottom + kGap;
        if (top + inHeight > inBounds.bottom) top = inHot.top - kGap - inHeight;  // above then
    }
    // Inside the window, the top left corner first.
    left = std::max(inBounds.left, std::min(left, inBounds.right - inWidth));
    // The outer max wins when the tag is taller than the window, so its top stays visible and its
    // bottom runs over.
    top = std::max(inBounds.top, std::min(top, inBounds.bottom - inHeight));
    return Rect{SInt16(top), SInt16(left), SInt16(top + inHeight), SInt16(left + inWidth)};
}

void UHelpTag::Show(const std::string& inText, const Rect& inHotRect, SInt16 inSide) {
    if (inText.empty()) return;
    // Has to precede the new frame, or the old tag's area would never be redrawn.
    TakeDownDrawing();
    sCurrent = HelpTagContent{inText, inHotRect, inSide};
    sShowing = true;
    const Point middle{SInt16((inHotRect.top + inHotRect.bottom) / 2), SInt16((inHotRect.left + inHotRect.right) / 2)};
    LWindow* window = LWindow::FindWindowAt(middle);
    // In this state IsShowing is true while GetFrame returns false.
    if (!window) return;  // kept, but over no window to draw in
    Point topLeft{inHotRect.top, inHotRect.left}, bottomRight{inHotRect.bottom, inHotRect.right};
    window->GlobalToPortPoint(topLeft);
    window->GlobalToPortPoint(bottomRight);
    const Rect hot{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    Rect bounds;
    window->CalcPortFrameRect(bounds);
    sTagLines = WrapText(inText);
    const TextStyle style = TagStyle();
    double widest = 0;
    for (const std::u16string& line : sTagLines) widest = std::max(widest, UTextDrawing::MeasureText(line, style));
    // Rounds the text width up, then adds padding and a one-pixel border on both sides: 57.2 gives
    // 58 + 8 + 2 = 68.
    const SInt32 width = SInt32(widest + 0.999) + 2 * kPadding + 2;
    const SInt32 height = UTextDrawing::LineHeight(style) * SInt32(sTagLines.size()) + 2 * kPadding + 2;
    sTagFrame = PlaceTag(width, height, hot, inSide, bounds);
    sTagWindow = window->GetDisplayWindow();
    window->InvalPortRect(sTagFrame);
}

void UHelpTag::Hide() {
    TakeDownDrawing();
    sShowing = false;
    sCurrent = HelpTagContent{};
}

bool UHelpTag::GetFrame(const LWindow& inWindow, Rect& outFrame) {
    if (!sShowing || sTagWindow == 0 || inWindow.GetDisplayWindow() != sTagWindow) return false;
    outFrame = sTagFrame;
    return true;
}

void UHelpTag::DrawOver(LWindow& inWindow, Region& ioDrawn) {
    Rect frame;
    if (!GetFrame(inWindow, frame) || !ioDrawn.Intersects(frame)) return;
    GrafPort* port = inWindow.GetWindowPort();
    StPortSaver saver;
    SetPort(port);
    port->SetOrigin(0, 0);
    // Keeps the drawing inside the tag, even where a line would overrun it.
    port->clipRgn.SetRect(frame);
    const RGBColor paper{0xFFFF, 0xFFFF, 0xE1E1}, border{0x8080, 0x8080, 0x8080}, black{0, 0, 0};
    RGBForeColor(&paper);
    PaintRect(&frame);
    RGBForeColor(&border);
    FrameRect(&frame);
    RGBForeColor(&black);
    const TextStyle style = TagStyle();
    const SInt32 lineHeight = UTextDrawing::LineHeight(style);
    // Skips the border and padding that Show counted into the height.
    SInt32 top = frame.top + 1 + kPadding;
    for (const std::u16string& line : sTagLines) {
        const Rect box{SInt16(top), SInt16(frame.left + 1 + kPadding), SInt16(top + lineHeight),
                       SInt16(frame.right - 1 - kPadding)};
        UTextDrawing::DrawWithJustification(line, box, teFlushLeft, style);
        top += lineHeight;
    }
    // Opens the clip wide again rather than restoring its earlier value.
    port->clipRgn.SetRect(Rect{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29});
    ioDrawn = Union(ioDrawn, Region(frame));
}

bool UHelpTag::IsShowing() { return sShowing; }
const HelpTagContent& UHelpTag::Current() { return sCurrent; }
SInt32 UHelpTag::GetDelay() { return sDelay; }
// Only stored: Show does not wait for it.
void UHelpTag::SetDelay(SInt32 inDelay) { sDelay = inDelay; }
