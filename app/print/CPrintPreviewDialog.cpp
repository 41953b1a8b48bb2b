/*
 * Lays a document out for paper, shows the sheets one at a time, and prints those left ticked. The
 * dialog owns the pages while the page view only borrows a pointer to them, so the view is given
 * null before the pages are freed. Controls report to ListenToMessage, which writes a changed
 * setting straight into the Preferences statics and calls Render when the layout depends on it.
 * Page changes run through the view's ShowPage, whose broadcast brings the dialog to PageShown,
 * where the tick of the page being left is stored and that of the new page displayed.
 */
#include "app/print/CPrintPreviewDialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/print/PrintDialog.h"
#include "app/print/Printer.h"
#include "app/print/PrintoutPicture.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/URegistrar.h"

namespace {

// These numbers are both pane IDs and the messages the controls send, as ListenToMessage switches
// on them directly.
enum : PaneIDT {
    kPageCaption = 4,
    kPageView = 6,
    kPrintThisPage = 7,
    // 10 to 13 must stay one unbroken run: ChangesLayout tests the range, not the single IDs.
    kIgnoreColours = 10,
    kIgnoreBackgroundColours = 11,
    kIgnoreBackgroundImages = 12,
    kSmallFonts = 13,
    kFirstScaling = 14,  // 14 to 17: scaling 1 to 4; 22: scaling 5
    kFitScaling = 22,
    kHeaderTitle = 18,
    kHeaderDate = 19,
    kFooterURL = 20,
    kFooterPage = 21,
    kPreviousPage = 23,
    kNextPage = 24,
    kZoom = 25,
};
// A button's index plus one is its value in sPrintScaling: pane 22 sits at index 4 and so means
// scaling 5, though its ID does not follow 17.
constexpr PaneIDT kScalingButtons[] = {14, 15, 16, 17, 22};
// The zoom pop-up's items: fitted, then shares of the real size.
constexpr double kZooms[] = {0, 0.5, 0.75, 1.0, 1.5, 2.0};

// Gives the address of the live setting, so a write counts at once and stays after Cancel. Other
// panes give null; the callers dereference the result untested and so may pass only the IDs listed
// here.
UInt8* SwitchOf(PaneIDT inPane) {
    switch (inPane) {
        case kIgnoreColours: return &Preferences::sPrintIgnoreColors;
        case kIgnoreBackgroundColours: return &Preferences::sPrintIgnoreBGColors;
        case kIgnoreBackgroundImages: return &Preferences::sPrintIgnoreBGImage;
        case kSmallFonts: return &Preferences::sPrintSmallFonts;
        case kHeaderTitle: return &Preferences::sPrintHeaderTitle;
        case kHeaderDate: return &Preferences::sPrintHeaderDate;
        case kFooterURL: return &Preferences::sPrintFooterURL;
        case kFooterPage: return &Preferences::sPrintFooterPage;
        default: return nullptr;
    }
}

// The switches whose change lays the pages out again (the header and footer print later).
bool ChangesLayout(PaneIDT inPane) { return inPane >= kIgnoreColours && inPane <= kSmallFonts; }

}  // namespace

// ---------------------------------------------------------------------------------------
// CPrintPreviewPict

CPrintPreviewPict::CPrintPreviewPict(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LView(inID, inFrame, inSuperView) {}

// Defined here because the header only forward-declares GrafPort, and the unique_ptr needs the
// complete type to delete it.
CPrintPreviewPict::~CPrintPreviewPict() = default;

LPane* CPrintPreviewPict::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* view = new CPrintPreviewPict(inData.GetInt("id", kPageView), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*view, inData);
    return view;
}

// Goes back to page 1 without broadcasting, so the caller must bring its own controls up to date,
// as Render does with PageShown(1). The zoom is kept.
void CPrintPreviewPict::SetPrintoutPicture(PrintoutPicture* inPages) {
    mPages = inPages;
    mRendered.reset();
    mRenderedPage = 0;
    mPage = 1;
    mScrollV = 0;
    Refresh();
}

// Out-of-range requests are clamped: on page 5 of 5, asking for 6 gives 5 again, and the method
// returns with no redraw and no message. Callers can therefore pass the current page plus or minus
// one unchecked. The inner max keeps the upper bound from falling below 1 when there are no pages.
void CPrintPreviewPict::ShowPage(int inPage) {
    const int count = mPages ? mPages->CountPanels() : 1;
    const int page = std::clamp(inPage, 1, std::max(count, 1));
    if (page == mPage) return;
    mPage = page;
    mScrollV = 0;
    Refresh();
    // The listener reads an SInt32 through the pointer, hence a variable of just that type; it is
    // gone once this method returns.
    SInt32 shown = page;
    BroadcastMessage(CPrintPreviewDialog::msg_PageShown, &shown);
}

// The rendered sheet stays valid, as it is held at the sheet's own size and only scaled when
// copied to the screen.
void CPrintPreviewPict::SetZoom(double inZoom) {
    mZoom = inZoom;
    mScrollV = 0;
    Refresh();
}

double CPrintPreviewPict::GetScale() const {
    Rect frame;
    if (!mPages || !const_cast<CPrintPreviewPict*>(this)->CalcLocalFrameRect(frame)) return 1;
    const PrintGeometry& g = mPages->GetGeometry();
    if (mZoom > 0) return mZoom * g.pointsPerPixel;  // screen pixels per layout pixel
    // 16 leaves a margin of 8 pixels on each side. A frame of 416 by 616 and a sheet of 800 by
    // 1000 give 400/800 = 0.5 and 600/1000 = 0.6; the smaller one wins, so the whole sheet fits.
    // The floor of 0.01 keeps the scale positive in a frame smaller than its margins.
    const double w = frame.right - frame.left - 16, h = frame.bottom - frame.top - 16;
    return std::max(0.01, std::min(w / g.SheetWidth(), h / g.SheetHeight()));
}

bool CPrintPreviewPict::WheelMoved(Point, SInt32, SInt32 inDeltaV) {
    if (inDeltaV == 0 || !mPages) return false;
    Rect frame;
    CalcLocalFrameRect(frame);
    const SInt32 shown = SInt32(std::lround(mPages->GetGeometry().SheetHeight() * GetScale()));
    // How far the scaled sheet is taller than the frame without its margins; at zero or less there
    // is nothing to scroll and the wheel turns pages.
    const SInt32 room = shown - (frame.bottom - frame.top - 16);
    // A zoomed page scrolls within itself first, then steps to the next or previous page.
    if (room > 0) {
        // A negative delta moves down the page: -1 takes the offset from 0 to 40.
        const SInt32 next = mScrollV - inDeltaV * 40;
        if (next >= 0 && next <= room) {
            mScrollV = next;
            Refresh();
            return true;
        }
    }
    ShowPage(mPage + (inDeltaV < 0 ? 1 : -1));
    return true;
}

void CPrintPreviewPict::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor grey{0x8000, 0x8000, 0x8000};
    RGBForeColor(&grey);
    PaintRect(&frame);
    if (!mPages) return;
    const PrintGeometry& g = mPages->GetGeometry();
    // Rendering is needed only for another page or after SetPrintoutPicture dropped the old sheet;
    // scrolling, zooming and plain redraws reuse it.
    if (!mRendered || mRenderedPage != mPage) {
        // The page at the sheet's size, drawn once and scaled for the screen.
        mRendered.reset();
        try {
            mRendered = std::make_unique<GrafPort>(g.SheetWidth(), g.SheetHeight());
        } catch (const std::bad_alloc&) {
            // Without memory for the sheet only the grey background shows, and since mRendered is
            // still null the next draw tries again.
            return;
        }
        // The saver brings the view's port back at the end of this block; the GetPort in the
        // CopyBits below relies on that.
        StPortSaver saver;
        SetPort(mRendered.get());
        mPages->PrintPanel(mPage, nullptr);
        mRenderedPage = mPage;
    }
    const double scale = GetScale();
    const SInt32 w = SInt32(std::lround(g.SheetWidth() * scale)), h = SInt32(std::lround(g.SheetHeight() * scale));
    // Centres the sheet but never starts it less than 8 pixels from the frame's edge. In a frame
    // from 0 to 400, a width of 300 starts at 50, while 600 would start at -100 and is put at 8.
    // The scroll offset is taken off afterwards, so it can move the top out of the frame.
    const SInt32 left = std::max<SInt32>(frame.left + 8, frame.left + (frame.right - frame.left - w) / 2);
    const SInt32 top = std::max<SInt32>(frame.top + 8, frame.top + (frame.bottom - frame.top - h) / 2) - mScrollV;
    Rect source{0, 0, mRendered->Height(), mRendered->Width()};
    Rect target{top, left, top + h, left + w};
    // A zoomed sheet can be larger than the frame and would otherwise paint over the panes around
    // it.
    StClipRgnState clip;
    ClipRect(&frame);
    const RGBColor shadow{0x4000, 0x4000, 0x4000};
    RGBForeColor(&shadow);
    // Painted before the sheet, which covers all of it but a strip of 3 pixels at the right and
    // bottom.
    Rect shade{target.top + 3, target.left + 3, target.bottom + 3, target.right + 3};
    PaintRect(&shade);
    CopyBits(mRendered.get(), GetPort(), &source, &target, srcCopy, nullptr);
}

// ---------------------------------------------------------------------------------------
// CPrintPreviewDialog

Document* CPrintPreviewDialog::sPrintPreviewDocument = nullptr;

LPane* CPrintPreviewDialog::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    Rect bounds{};
    UInt32 attributes = 0;
    URegistrar::WindowDataOf(inData, bounds, attributes);
    auto* window = new CPrintPreviewDialog(bounds, inData.GetString("title"), attributes, inCommander);
    window->SetPaneID(inData.GetInt("id", kViewID));
    window->SetDefaultButton(PaneIDT(inData.GetInt("default", 1)));
    window->SetCancelButton(PaneIDT(inData.GetInt("cancel", 2)));
    return window;
}

// Keeps to one preview window: one already open is brought forward as it stands, not laid out
// again. The result is null when the window cannot be made.
CPrintPreviewDialog* CPrintPreviewDialog::Open(LCommander* inSuper) {
    if (auto* open = dynamic_cast<CPrintPreviewDialog*>(WindowTools::FindWindowByID(kViewID))) {
        open->Select();
        return open;
    }
    return dynamic_cast<CPrintPreviewDialog*>(WindowTools::Open(kViewID, inSuper));
}

// Members are destroyed before base classes, so without this the pages could go while the pane
// still points to them.
CPrintPreviewDialog::~CPrintPreviewDialog() {
    if (CPrintPreviewPict* view = GetPageView()) view->SetPrintoutPicture(nullptr);
    mPages.reset();
}

// Null when the window has no such pane, which each caller tests for.
CPrintPreviewPict* CPrintPreviewDialog::GetPageView() const {
    return dynamic_cast<CPrintPreviewPict*>(const_cast<CPrintPreviewDialog*>(this)->FindPaneByID(kPageView));
}

void CPrintPreviewDialog::FinishCreateSelf() {
    LDialogBox::FinishCreateSelf();
    // The controls get their first values before the dialog listens to them; the other way round,
    // these settings could arrive as user choices and start layouts.
    for (PaneIDT id : {kIgnoreColours, kIgnoreBackgroundColours, kIgnoreBackgroundImages, kSmallFonts, kHeaderTitle,
                       kHeaderDate, kFooterURL, kFooterPage})
        WindowTools::SetValue(this, id, *SwitchOf(id) ? 1 : 0);
    // Ignoring all colours makes the choice for background colours pointless, so that box is live
    // only while the first is off.
    WindowTools::SetEnabled(this, kIgnoreBackgroundColours, !Preferences::sPrintIgnoreColors);
    for (size_t i = 0; i < std::size(kScalingButtons); ++i)
        WindowTools::SetValue(this, kScalingButtons[i], Preferences::sPrintScaling == i + 1 ? 1 : 0);
    WindowTools::SetText(this, kPageCaption, "1");
    WindowTools::SetValue(this, kPrintThisPage, 1);
    std::vector<LControl*> controls;
    CollectControls(controls);
    for (LControl* control : controls) control->AddListener(this);
    if (CPrintPreviewPict* view = GetPageView()) view->AddListener(this);
    Render();
}

int CPrintPreviewDialog::CountPages() const { return mPages ? mPages->CountPanels() : 0; }

// Builds the pages anew from the current settings. Ticks from the previous layout are dropped, as
// the same page number may now hold other content.
void CPrintPreviewDialog::Render() {
    // A page closed since it was stored is no page to preview.
    const std::vector<Document*> live = Document::LiveDocuments();
    // Only the address is compared, so a document that is gone is not touched.
    if (std::find(live.begin(), live.end(), sPrintPreviewDocument) == live.end()) sPrintPreviewDocument = nullptr;
    // The fallback is stored, so later layouts stay with this document even when another tab has
    // come to the front.
    if (!sPrintPreviewDocument)
        if (BrowserWindow* front = BrowserWindow::GetTopBrowser())
            if (BrowserArea* tab = front->GetCurrentTab()) sPrintPreviewDocument = tab->GetDocument();
    CPrintPreviewPict* view = GetPageView();
    if (view) view->SetPrintoutPicture(nullptr);
    mPages.reset();
    mPageList.clear();
    Document* document = sPrintPreviewDocument;
    // Only the buttons change here, not the setting: with sPrintScaling at 5, index 0 is shown as
    // chosen and the 5 remains for other documents.
    if (document && PrintoutPicture::IsFramesetPage(*document)) {
        // Frames are not fitted to their width: that choice shows as no scaling.
        const size_t shown = Preferences::sPrintScaling >= 1 && Preferences::sPrintScaling <= 4
                                 ? size_t(Preferences::sPrintScaling - 1)
                                 : 0;
        // Setting a button can send its message; the flag makes ListenToMessage ignore it, which
        // would otherwise overwrite the setting and enter Render again from within.
        mShowingScaling = true;
        for (size_t i = 0; i < std::size(kScalingButtons); ++i)
            WindowTools::SetValue(this, kScalingButtons[i], i == shown ? 1 : 0);
        mShowingScaling = false;
        WindowTools::SetEnabled(this, kFitScaling, false);
    } else {
        WindowTools::SetEnabled(this, kFitScaling, true);
    }
    if (document) {
        mPages = Printer::CreatePrinterPreview(*document, document->GetBrowser());
        if (mPages) mPageList.assign(size_t(mPages->CountPanels()), 1);
        if (view) view->SetPrintoutPicture(mPages.get());
    }
    // PageShown first stores the check box for mPageShown, and 0 fails the range test there. With
    // an old value of 3, an unticked box would untick page 3 of the new list.
    mPageShown = 0;  // the new pages keep nothing of the check box
    PageShown(1);
}

// Copies the check box into the list, which counts from 0 while pages count from 1. Does nothing
// when the page is outside the list, as with no pages at all.
void CPrintPreviewDialog::UpdatePrintStatus() {
    if (mPageShown >= 1 && size_t(mPageShown) <= mPageList.size())
        mPageList[size_t(mPageShown - 1)] = WindowTools::GetValue(this, kPrintThisPage) != 0;
}

void CPrintPreviewDialog::PageShown(int inPage) {
    // Must come before mPageShown changes: the box still shows the page being left. Going from 2
    // to 3 stores it at index 1, then reads index 2.
    UpdatePrintStatus();
    mPageShown = inPage;
    WindowTools::SetText(this, kPageCaption, std::to_string(inPage) + "/" + std::to_string(std::max(CountPages(), 1)));
    const bool chosen = inPage >= 1 && size_t(inPage) <= mPageList.size() ? mPageList[size_t(inPage - 1)] != 0 : true;
    WindowTools::SetValue(this, kPrintThisPage, chosen ? 1 : 0);
    WindowTools::SetEnabled(this, kPreviousPage, inPage > 1);
    WindowTools::SetEnabled(this, kNextPage, inPage < CountPages());
}

// The pages are freed at once, but the window is only hidden: a control's broadcast may still be
// on the stack, so destroying it is left to SpendTime. Clearing the stored document lets the next
// preview start from the front page unless a caller stores another.
void CPrintPreviewDialog::Close() {
    sPrintPreviewDocument = nullptr;
    if (CPrintPreviewPict* view = GetPageView()) view->SetPrintoutPicture(nullptr);
    mPages.reset();
    Hide();
    StartIdling();
}

void CPrintPreviewDialog::SpendTime(const EventRecord&) {
    // Idling ends first, as the object may be gone after DoClose and nothing may touch it then.
    StopIdling();
    DoClose();
}

bool CPrintPreviewDialog::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    CPrintPreviewPict* view = GetPageView();
    // Page Up and Page Down, and the arrows, step through the pages.
    if (view && (key == 0x0B || key == 0x1E || key == 0x1C)) {
        view->ShowPage(view->GetPage() - 1);
        return true;
    }
    if (view && (key == 0x0C || key == 0x1F || key == 0x1D)) {
        view->ShowPage(view->GetPage() + 1);
        return true;
    }
    return LDialogBox::HandleKeyPress(inKeyEvent);
}

void CPrintPreviewDialog::ListenToMessage(MessageT inMessage, void* ioParam) {
    CPrintPreviewPict* view = GetPageView();
    switch (inMessage) {
        case kPrintThisPage: UpdatePrintStatus(); return;
        case kIgnoreColours:
        case kIgnoreBackgroundColours:
        case kIgnoreBackgroundImages:
        case kSmallFonts:
        case kHeaderTitle:
        case kHeaderDate:
        case kFooterURL:
        case kFooterPage: {
            UInt8* setting = SwitchOf(PaneIDT(inMessage));
            *setting = WindowTools::GetValue(this, PaneIDT(inMessage)) != 0;
            if (inMessage == kIgnoreColours) WindowTools::SetEnabled(this, kIgnoreBackgroundColours, !*setting);
            // Header and footer switches need no new layout; their lines are made by
            // UpdateHeaderFooter when the job prints.
            if (ChangesLayout(PaneIDT(inMessage))) Render();
            return;
        }
        case kPreviousPage:
            if (view) view->ShowPage(view->GetPage() - 1);
            return;
        case kNextPage:
            if (view) view->ShowPage(view->GetPage() + 1);
            return;
        case kZoom: {
            const SInt32 item = WindowTools::GetValue(this, kZoom);
            // Menu items count from 1: item 1 gives 0, the fitted page, and item 4 gives 1.0, the
            // real size.
            if (view && item >= 1 && size_t(item) <= std::size(kZooms)) view->SetZoom(kZooms[item - 1]);
            return;
        }
        case msg_PageShown: PageShown(ioParam ? int(*static_cast<SInt32*>(ioParam)) : 1); return;
        case msg_OK: {
            // The document may have been closed while the preview was open, so it is looked up
            // again before its title is read.
            const std::vector<Document*> live = Document::LiveDocuments();
            Document* document = std::find(live.begin(), live.end(), sPrintPreviewDocument) != live.end()
                                     ? sPrintPreviewDocument
                                     : nullptr;
            // Takes in the tick of the page on display, so that the list is complete before it
            // goes to DoPrint.
            UpdatePrintStatus();
            if (document && mPages) {
                PrintDialog::sDocumentTitle = UTF16ToUTF8(document->GetTitle());
                SetDescriptor(PrintDialog::sDocumentTitle);
                if (Printer::AskPrintJob(false)) {
                    std::string error;
                    if (!Printer::DoPrint(*mPages, &mPageList, Printer::UpdateHeaderFooter(*document),
                                          Printer::Settings(), error) &&
                        !error.empty())
                        if (BrowserWindow* front = BrowserWindow::GetTopBrowser())
                            if (BrowserArea* tab = front->GetCurrentTab())
                                tab->SetStatus(("The page was not printed: " + error).c_str(), 0);
                }
            }
            // Reached also when the print dialog was cancelled or printing failed; the preview
            // ends either way.
            Close();
            return;
        }
        case msg_Cancel: Close(); return;
        default: break;
    }
    for (size_t i = 0; i < std::size(kScalingButtons); ++i) {
        if (mShowingScaling) return;
        // A button being switched off can report too; only the one now on is the choice.
        if (inMessage != kScalingButtons[i] || WindowTools::GetValue(this, kScalingButtons[i]) == 0) continue;
        const UInt8 scaling = UInt8(i + 1);
        // Choosing the present scaling again keeps the pages, their ticks and the page shown, all
        // of which Render would reset.
        if (scaling == Preferences::sPrintScaling) return;
        Preferences::sPrintScaling = scaling;
        Render();
        return;
    }
}

// Must run before Open, so that the view data's class names lead to these Create functions;
// InstallPrinting calls it when printing is turned on.
void RegisterPrintPreviewClasses() {
    URegistrar::RegisterClass("PrPv", &CPrintPreviewDialog::Create);
    URegistrar::RegisterClass("PrPc", &CPrintPreviewPict::Create);
}
