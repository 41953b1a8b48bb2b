#pragma once

// The print preview window (view 201): the document as it will print, one page at a time,
// with the print switches and the scaling (the pages are laid out again as they change),
// the choice of the pages to print, Print (the print dialog, then the chosen pages) and
// Cancel. The document to preview is stored in sPrintPreviewDocument before the window
// opens; without one, the front browser window's page is taken.

#include <memory>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LView.h"

class Document;
class GrafPort;
class PrintoutPicture;
struct ViewData;

// The page view (pane 6): draws the page shown, fitted into its frame or at a zoom, centred.
class CPrintPreviewPict : public LView, public LBroadcaster {
public:
    CPrintPreviewPict(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    ~CPrintPreviewPict() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Shows a set of pages (not owned; null: none) from page 1.
    void SetPrintoutPicture(PrintoutPicture* inPages);
    // The page shown, from 1; a change broadcasts message 5520 with the new page.
    void ShowPage(int inPage);
    int GetPage() const { return mPage; }
    // 0: the page fitted into the frame; else the share of the page's real size (1: 72 pixels an inch).
    void SetZoom(double inZoom);
    double GetScale() const;

    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;

protected:
    void DrawSelf() override;

private:
    PrintoutPicture* mPages = nullptr;
    int mPage = 1;
    double mZoom = 0;
    SInt32 mScrollV = 0;                  // into a zoomed page, in screen pixels
    std::unique_ptr<GrafPort> mRendered;  // the page shown, drawn at the sheet's size
    int mRenderedPage = 0;
};

class CPrintPreviewDialog : public LDialogBox, public LListener, public LPeriodical {
public:
    static constexpr SInt16 kViewID = 201;
    static constexpr MessageT msg_PageShown = 5520;

    using LDialogBox::LDialogBox;
    ~CPrintPreviewDialog() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    // Opens the window for the stored document (or the front page).
    static CPrintPreviewDialog* Open(LCommander* inSuper);

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // Closes the window once the control that asked has finished its click.
    void SpendTime(const EventRecord& inMacEvent) override;

    // (Re)lays the document out and shows page 1, every page chosen.
    void Render();
    int CountPages() const;
    const std::vector<UInt8>& GetPageList() const { return mPageList; }
    CPrintPreviewPict* GetPageView() const;

    static Document* sPrintPreviewDocument;

protected:
    void FinishCreateSelf() override;

private:
    void UpdatePrintStatus();
    void PageShown(int inPage);
    void Close();

    std::unique_ptr<PrintoutPicture> mPages;
    std::vector<UInt8> mPageList;
    int mPageShown = 1;
    bool mShowingScaling = false;  // the scaling buttons are set to show, not chosen
};

void RegisterPrintPreviewClasses();
