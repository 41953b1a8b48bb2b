/*
 * Shows a certificate chain, or a single certificate, as labelled lines that scroll.
 * CCertsView::Layout turns the flat text list into positioned draw items; it yields both the
 * height for the scroll range and the items DrawSelf paints, so the two agree. CCertsWindow sets
 * the view beside a scroll bar: a bar message moves the view, while new content, a wheel turn or a
 * new size goes through AdjustScrollBar. The view owns the scroll position and clamps it against
 * its image height, so the image must be resized before SetScrollTop. Registration also installs
 * the hook through which Document opens the viewer.
 */
#include "userdata/listwindows/CertsWindow.h"

#include <algorithm>

#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "foundation/StringList.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/ScrollbarControl.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

// Labels of string list 170 by index.
enum : SInt16 {
    kConnectionHeading = 1,
    kSubjectHeading = 2,
    kIssuerHeading = 3,
    kCommonNameLabel = 4,
    kCountryLabel = 5,
    kLocalityLabel = 6,
    kSerialLabel = 7,
    kFingerprintLabel = 8,
    kValidFromLabel = 9,
    kValidToLabel = 10,
    kOrganisationLabel = 11,
    kUnitLabel = 12,
    kVersionLabel = 13,
    kSignatureLabel = 14,
    kCipherLabel = 15,
    kDetailsHeading = 16,
};

// Metrics in pixels. A value of n lines takes 13 * n + 3, so two lines move y down by 29; a
// heading takes 14 + 3 = 17, and 8 more above it unless it stands at the very top.
constexpr SInt32 kLineHeight = 13, kLineGap = 3, kHeadingHeight = 14, kHeadingGap = 8, kMargin = 8;
constexpr SInt32 kValueGap = 6, kCertificateGap = 16;
constexpr size_t kHexLine = 48;  // characters of a hexadecimal value per line: 16 bytes
constexpr PaneIDT kViewPane = 2, kScrollBarPane = 3;
constexpr SInt32 kScrollBarWidth = 15;
constexpr MessageT kScrolled = 2;  // a vertical scroll bar's value message

std::string Label(SInt16 inIndex) {
    std::string text;
    GetIndexedString(kCertsLabelStrings, inIndex, text);
    return text;
}

// A value as the lines it is drawn in.
std::vector<std::string> ValueLines(const std::string& inText, bool inSeveralLines) {
    std::vector<std::string> lines;
    // A colon as third character marks hexadecimal bytes, three characters each with the colon.
    // Cutting every 48 characters keeps the bytes whole: 20 bytes are 59 characters and give lines
    // of 48 and 11, while 16 bytes are 47 and go on as ordinary text.
    if (inText.size() > kHexLine && inText.size() > 2 && inText[2] == ':') {
        for (size_t at = 0; at < inText.size(); at += kHexLine) lines.push_back(inText.substr(at, kHexLine));
        return lines;
    }
    // Carriage returns separate the values of one field. The push after the loop adds what follows
    // the last return, so two values with one return between them give two lines, and a text
    // without a return gives one.
    if (inSeveralLines) {
        size_t start = 0;
        for (size_t cr; (cr = inText.find('\r', start)) != std::string::npos; start = cr + 1)
            lines.push_back(inText.substr(start, cr - start));
        lines.push_back(inText.substr(start));
        return lines;
    }
    std::string line = inText;
    std::replace(line.begin(), line.end(), '\r', ' ');
    lines.push_back(line);
    return lines;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CCertsView

CCertsView::CCertsView(PaneIDT inID, const Rect& inFrame, LView* inSuperView) : LView(inID, inFrame, inSuperView) {}

CCertsView::~CCertsView() = default;

LPane* CCertsView::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* view = new CCertsView(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*view, inData);
    return view;
}

// Replaces the content and goes back to the top. The image gets the height Layout finds, since
// SetScrollTop clamps against it. No scroll bar is touched here, which is why
// CCertsWindow::SetContent calls AdjustScrollBar afterwards.
void CCertsView::SetContent(SInt32 inCount, const StringList& inTexts, bool inSingle) {
    if (!mTexts) mTexts = std::make_unique<StringList>();
    mTexts->Set(const_cast<StringList*>(&inTexts));
    mCount = std::max<SInt32>(inCount, 0);
    mSingle = inSingle;
    mScrollTop = 0;
    SDimension32 size;
    GetFrameSize(size);
    SInt32 height = 0;
    (void)Layout(size.width, height);
    ResizeImageTo(size.width, height, ERedraw::No);
    Refresh();
}

// Texts count from 1. An index outside the list, or no list yet, gives an empty string, for which
// AddLine adds no line, so a short list leaves fields out.
std::string CCertsView::Text(SInt32 inIndex) const {
    if (!mTexts || inIndex < 1 || inIndex > SInt32(mTexts->Count())) return std::string();
    const char* text = mTexts->Get(UInt16(inIndex));
    return text != nullptr ? text : "";
}

// An indent of 0 selects a heading, any other a label with its value: Layout's heading helper
// passes 0, its line helper kValueGap.
SInt32 CCertsView::AddLine(std::vector<CertsDrawItem>& ioItems, SInt32 inY, SInt16 inLabel, const std::string& inText,
                           SInt32 inLabelWidth, SInt32 inIndent, bool inSeveralLines, SInt32 inWidth) const {
    if (inIndent == 0) {
        // A heading: bold at the left, a grey rule below it when something came before.
        SInt32 y = inY > 0 ? inY + kHeadingGap : inY;
        ioItems.push_back(
            {CertsDrawItem::kHeading, Rect{y, kMargin, y + kHeadingHeight, inWidth - kMargin}, Label(inLabel)});
        if (inY > 0 && inText.empty())
            ioItems.push_back({CertsDrawItem::kRule,
                               Rect{y + kHeadingHeight, kMargin, y + kHeadingHeight + 1, inWidth - kMargin}, ""});
        return y + kHeadingHeight + kLineGap;
    }
    // An absent field takes no room: y comes back unchanged and the label is left out too.
    if (inText.empty()) return inY;
    const std::vector<std::string> lines = ValueLines(inText, inSeveralLines);
    // The label stands beside the first line of the value; further lines continue below it in the
    // value column.
    ioItems.push_back({CertsDrawItem::kLabel, Rect{inY, 0, inY + kLineHeight, inLabelWidth}, Label(inLabel)});
    SInt32 y = inY;
    for (const std::string& line : lines) {
        ioItems.push_back({CertsDrawItem::kValue, Rect{y, inLabelWidth + inIndent, y + kLineHeight, inWidth}, line});
        y += kLineHeight;
    }
    return y + kLineGap;
}

// The width sets horizontal positions alone. Lines are not wrapped to it, so the height depends on
// the texts and the mode.
std::vector<CertsDrawItem> CCertsView::Layout(SInt32 inWidth, SInt32& outHeight) const {
    std::vector<CertsDrawItem> items;
    // At a width of 300 the label boxes end at 100 and the values begin at 106.
    const SInt32 labelWidth = inWidth / 3;
    SInt32 y = 0;
    auto line = [&](SInt16 label, SInt32 text, bool several) {
        y = AddLine(items, y, label, Text(text), labelWidth, kValueGap, several, inWidth);
    };
    auto heading = [&](SInt16 label) { y = AddLine(items, y, label, "", labelWidth, 0, false, inWidth); };
    if (!mSingle) {
        heading(kConnectionHeading);
        line(kCipherLabel, 1, false);
    }
    const SInt32 total = mTexts ? SInt32(mTexts->Count()) : 0;
    // Text 1 belongs to no certificate, hence the - 1: 33 texts for 2 certificates give 16 each.
    // An empty list gives 0 or less, which the loop condition rejects.
    const SInt32 perCertificate = mCount > 0 ? (total - 1) / mCount : 0;
    for (SInt32 i = 0; i < mCount && perCertificate > 0; ++i) {
        // The certificate's first field is text b + 2, because text 1 comes before them all. For
        // the second of two certificates b is 16, so its country is text 18 and its common name
        // text 20.
        const SInt32 b = perCertificate * i;
        size_t band = items.size();
        if (!mSingle) {
            y += kCertificateGap;
            // The band is added before its texts so that DrawSelf paints it behind them. Its
            // height is not known yet and starts at 0. An index is kept, not a pointer, because
            // later push_backs can move the items in memory.
            band = items.size();
            // Of three certificates the first and third are blue; a lone one stays white.
            items.push_back({CertsDrawItem::kBand, Rect{y, 0, y, inWidth}, "", mCount > 1 && i % 2 == 0});
        }
        heading(kSubjectHeading);
        line(kCommonNameLabel, b + 4, true);
        line(kCountryLabel, b + 2, false);
        line(kLocalityLabel, b + 3, false);
        line(kOrganisationLabel, b + 5, true);
        line(kUnitLabel, b + 6, true);
        heading(kIssuerHeading);
        line(kCommonNameLabel, b + 9, true);
        line(kCountryLabel, b + 7, false);
        line(kLocalityLabel, b + 8, false);
        line(kOrganisationLabel, b + 10, true);
        line(kUnitLabel, b + 11, true);
        heading(kDetailsHeading);
        line(kValidFromLabel, b + 16, false);
        line(kValidToLabel, b + 17, false);
        line(kVersionLabel, b + 12, false);
        line(kSignatureLabel, b + 13, false);
        line(kSerialLabel, b + 15, false);
        if (!mSingle) line(kFingerprintLabel, b + 14, false);
        // With y now below the last line, the band gets its real bottom.
        if (!mSingle) items[band].box.bottom = y;
    }
    outHeight = y + kCertificateGap;
    return items;
}

void CCertsView::SetScrollTop(SInt32 inTop) {
    SDimension32 frame, image;
    GetFrameSize(frame);
    GetImageSize(image);
    // An image 500 high in a frame of 300 allows 0 to 200; content shorter than the frame stays at
    // 0.
    const SInt32 top = std::clamp<SInt32>(inTop, 0, std::max<SInt32>(0, image.height - frame.height));
    if (top == mScrollTop) return;
    mScrollTop = top;
    Refresh();
}

bool CCertsView::WheelMoved(Point, SInt32, SInt32 inDeltaV) {
    if (inDeltaV == 0) return false;
    // A positive delta goes towards the top. The step is three lines, 39 pixels, whatever the size
    // of the delta.
    SetScrollTop(mScrollTop + (inDeltaV > 0 ? -3 : 3) * kLineHeight);
    // Where the super view is not a CCertsWindow the cast gives null, and there is no bar to bring
    // into line.
    if (auto* window = dynamic_cast<CCertsWindow*>(GetSuperView())) window->ViewScrolled();
    return true;
}

void CCertsView::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const SInt32 width = frame.right - frame.left;
    SInt32 height = 0;
    const std::vector<CertsDrawItem> items = Layout(width, height);
    if (!mSingle) {
        // The window's background around the bands.
        (void)SetThemeBackground(kThemeBrushDocumentWindowBackground, 32, true);
    } else {
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        RGBBackColor(&white);
    }
    EraseRect(&frame);
    const TextStyle plain = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    const TextStyle bold = UTextDrawing::ThemeStyle(kThemeSmallEmphasizedSystemFont);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, blue{0xD8D8, 0xE4E4, 0xFFFF}, grey{0x9999, 0x9999, 0x9999},
        black{0, 0, 0};
    // Moves a box from content to frame coordinates: with 200 scrolled off, an item at y 250 lands
    // 50 below the frame's top.
    auto place = [&](Rect box) {
        box.top += frame.top - mScrollTop;
        box.bottom += frame.top - mScrollTop;
        box.left += frame.left;
        box.right += frame.left;
        return box;
    };
    for (const CertsDrawItem& item : items) {
        const Rect box = place(item.box);
        // Skips what lies wholly outside the frame. A band whose top is scrolled off still passes
        // as long as its bottom reaches into view.
        if (box.bottom < frame.top || box.top > frame.bottom) continue;
        switch (item.kind) {
            case CertsDrawItem::kBand:
                RGBForeColor(item.blue ? &blue : &white);
                PaintRect(&box);
                RGBForeColor(&grey);
                MoveTo(box.left, box.top);
                // QuickDraw's pen hangs to the right of its point, so ending at right - 1 keeps
                // the line inside the box.
                LineTo(box.right - 1, box.top);
                break;
            case CertsDrawItem::kRule:
                RGBForeColor(&grey);
                MoveTo(box.left, box.top);
                LineTo(box.right - 1, box.top);
                break;
            case CertsDrawItem::kHeading:
                UTextDrawing::DrawWithJustification(UTF8ToUTF16(item.text), box, teFlushLeft, bold);
                break;
            case CertsDrawItem::kLabel:
                UTextDrawing::DrawWithJustification(UTF8ToUTF16(item.text), box, teFlushRight, plain);
                break;
            case CertsDrawItem::kValue:
                UTextDrawing::DrawWithJustification(UTF8ToUTF16(item.text), box, teFlushLeft, plain);
                break;
        }
    }
    // Bands and rules have changed the foreground colour, so it is set to black again for what is
    // drawn next.
    RGBForeColor(&black);
}

// ---------------------------------------------------------------------------------------
// CCertsWindow

LPane* CCertsWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<CCertsWindow>(inData, inCommander, kCertsWindowID);
}

CCertsWindow* CCertsWindow::Open(SInt32 inCount, const StringList& inTexts) {
    // The window may already be open with another chain, which SetContent then replaces. The
    // result is null when no CCertsWindow comes back.
    auto* window = dynamic_cast<CCertsWindow*>(WindowTools::OpenOnce(kCertsWindowID, nullptr));
    if (window) window->SetContent(inCount, inTexts);
    return window;
}

void CCertsWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kCertsWindowKind, left, top, width, height);
    // The window gets its size before the bar is made, because the bar's rectangle is taken from
    // the view's frame.
    WindowTools::ResizeForScreen(this, left, top, width, height);
    // The scroll bar at the right edge; the view leaves room for it.
    if (CCertsView* view = GetView()) {
        // Read before the view is narrowed, so the bar fills exactly the strip given up: with a
        // right edge at 400 it spans 385 to 400.
        Rect frame;
        view->CalcPortFrameRect(frame);
        view->ResizeFrameBy(-kScrollBarWidth, 0, ERedraw::No);
        mScrollBar = new ScrollbarControl(kScrollBarPane,
                                          Rect{frame.top, frame.right - kScrollBarWidth, frame.bottom, frame.right},
                                          this, kScrolled, 0, 0, 0, 0);
        mScrollBar->SetFrameBinding(SBooleanRect{false, true, true, true});
        mScrollBar->AddListener(this);
    }
}

// Stores the size under the same window kind from which FinishCreateSelf reads it for the next
// window.
CCertsWindow::~CCertsWindow() {
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kCertsWindowKind, left, top, width, height);
}

CCertsView* CCertsWindow::GetView() const {
    return dynamic_cast<CCertsView*>(const_cast<CCertsWindow*>(this)->FindPaneByID(kViewPane));
}

void CCertsWindow::SetContent(SInt32 inCount, const StringList& inTexts) {
    if (CCertsView* view = GetView()) view->SetContent(inCount, inTexts, false);
    AdjustScrollBar();
}

void CCertsWindow::ViewScrolled() { AdjustScrollBar(); }

void CCertsWindow::AdjustScrollBar() {
    CCertsView* view = GetView();
    // The bar is null until FinishCreateSelf has made it, so a DoSetBounds before that ends here.
    if (!view || !mScrollBar) return;
    SDimension32 frame, image;
    view->GetFrameSize(frame);
    SInt32 height = 0;
    (void)view->Layout(frame.width, height);
    view->ResizeImageTo(frame.width, height, ERedraw::No);
    view->GetImageSize(image);
    mScrollBar->SetMaxValue(std::max<SInt32>(0, image.height - frame.height));
    mScrollBar->SetViewSize(frame.height);
    // Setting the position to itself clamps it to the new range. With content of 500 scrolled to
    // 200, a frame growing from 300 to 400 leaves a maximum of 100; the view moves to 100 and the
    // bar follows below.
    view->SetScrollTop(view->GetScrollTop());
    if (mScrollBar->GetValue() != view->GetScrollTop()) {
        mScrollBar->SetValueMessage(msg_Nothing);  // following the view, not moving it
        mScrollBar->SetValue(view->GetScrollTop());
        mScrollBar->SetValueMessage(kScrolled);
    }
}

void CCertsWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage == kScrolled && ioParam != nullptr) {
        // The parameter points to the bar's new value. The bar already shows it, so
        // AdjustScrollBar is not needed.
        if (CCertsView* view = GetView()) view->SetScrollTop(*static_cast<SInt32*>(ioParam));
    }
}

void CCertsWindow::DoSetBounds(const Rect& inBounds) {
    // The base class goes first, so that AdjustScrollBar measures the view after the change.
    LWindow::DoSetBounds(inBounds);
    AdjustScrollBar();
}

void RegisterCertsWindowClasses() {
    URegistrar::RegisterClass("CrtW", &CCertsWindow::Create);
    URegistrar::RegisterClass("CrtI", &CCertsView::Create);
    Document::sOpenCertificateWindow = [](SInt32 inCount, const StringList& inTexts) {
        (void)CCertsWindow::Open(inCount, inTexts);
    };
}
