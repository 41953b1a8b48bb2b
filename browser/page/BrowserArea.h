#pragma once

// BrowserArea: the page view of one tab. It owns the tab's top document and shows it in its
// frame: it draws the page (only what was marked for drawing), keeps the page's scroll
// position with the view's own scroll bars, scrolls by keys, wheel and bars, moves to a URL's
// fragment once the page has loaded, and relays the document's messages as window messages.
// Every navigation asked of it is queued and carried out on its next idle tick, never inside
// the caller. It also keeps the tab's status texts, text size and name as a link target.
//
// Coordinates: the view's local coordinates are view coordinates, (0, 0) at the frame's
// top-left; document coordinates are view coordinates plus the scroll position.

#include <memory>
#include <string>
#include <vector>

#include "browser/controls/CDragAndDrop.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "document/controller/LocalHistory.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/NodeRef.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LView.h"
#include "scripting/diagnostics/ErrorReporter.h"

class CJSDebuggerWindow;
class Document;
class DocumentMouse;
class JSDebuggerError;
class FrameView;
class Node;

// What the page view tells its window (the data is the area unless said otherwise).
enum : MessageT {
    msg_AreaBusyChanged = 40037,
    msg_AreaSecureChanged = 40038,
    msg_AreaTitleChanged = 40039,
    msg_AreaAddressChanged = 40040,
    msg_AreaStatusChanged = 40041,
    msg_AreaHistoryChanged = 40042,  // back/forward availability
    msg_AreaErrorStatusChanged = 40043,
    msg_AreaStdLinksChanged = 40044,
    msg_AreaClose = 40048,      // remove this tab, or close the window with the last one
    msg_AreaFormFocus = 40056,  // no data
    msg_AreaPopupsChanged = 40057,
    msg_AreaFeedsChanged = 40058,
    msg_AreaSiteIconChanged = 40059,  // the page's site icon has come or gone
};

// Window commands the page view's key filter runs when the window has them enabled.
enum : CommandT { cmd_AreaBack = 3003, cmd_AreaForward = 3004, cmd_AreaNextTab = 6008, cmd_AreaPreviousTab = 6009 };
// The Edit menu's find commands (the application's): a new search with the search words of
// the settings, and the next hit. They reach the page through its window's Search.
enum : CommandT { cmd_AreaFind = 2000, cmd_AreaFindAgain = 2001 };

// Requests another process may send the area; SendRequest answers whether it was carried out.
enum : SInt32 { kAreaRequestPrint = 1003, kAreaRequestClose = 2002, kAreaRequestSave = 2012 };

class BrowserArea : public LView,
                    public LCommander,
                    public DocumentView,
                    public LBroadcaster,
                    public LPeriodical,
                    public ErrorReporterHost,
                    public CDragAndDrop {
public:
    // The frame in the superview's local coordinates; the area makes its top document. Keys
    // reach it when it is the target below inSuperCommander (its window).
    BrowserArea(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuperCommander);
    ~BrowserArea() override;

    Document* GetDocument() const { return mDocument.get(); }
    // The mouse over the page: hover, link status, cursor and clicks.
    DocumentMouse& GetMouse() const { return *mMouse; }

    // ---- Opening ----
    // Queues an open; it runs on the next idle tick. A URL for no target (or "_top") cancels
    // every open still queued; one for a named frame replaces the queued open for that frame.
    void Open(const CURL& url, const char* referer = nullptr, const FSSpec* file = nullptr,
              std::unique_ptr<HistoryDocument> entry = nullptr, long requestingDocument = 0, bool fromPlugin = false);
    size_t CountDelayedOpens() const { return mDelayed.size(); }
    bool IsBusy();
    // The top document's script timers: any waiting, and any fast one.
    bool HasScriptTimer();
    bool HasFastScriptTimer();
    // Runs a text in the document of the page the name selects (the frame's document of that
    // name; the top document for null or a name no frame has) as the user's javascript:
    // address would run. The answer as text; outAnswered false when the run gave none (its
    // value was undefined or an empty text, or it failed).
    std::u16string RunScript(const std::string& inText, const UniChar* inTarget, bool& outAnswered);
    void Stop();
    void Reload(bool fromServer);
    // Styles the top document's page again and lays it out; with inReload (a style-sheet
    // choice of the user's) the page is read again, keeping the sheet chosen.
    void ReRender(bool inReload);
    // Asks for a print job (the print dialog with the browser's switches) and, confirmed,
    // prints the top document; nothing in kiosk mode or while the application has installed
    // no printer.
    void Print(bool inFlag);
    // What the application installs: the printer the window's print command, the page's
    // window.print() and other processes' print requests reach.
    static void (*sPrintPage)(BrowserArea& inArea);
    void PrintPage() override { Print(true); }

    // ---- Back and forward ----
    // Entries before and after the current one.
    SInt16 CountPrevHistory() const;
    SInt16 CountNextHistory() const;
    // The menu text of the entry n steps back or forward; null when there is none.
    const std::u16string* GetPrevHistoryTitle(SInt16 n);
    const std::u16string* GetNextHistoryTitle(SInt16 n);
    // Opens the entry n steps back or forward (the list keeps the step within its ends); the
    // page that comes replaces that entry once it has loaded.
    void HistoryPrev(SInt16 n);
    void HistoryNext(SInt16 n);
    void ClearHistory();
    // Stops the load; a page that had begun to show keeps its entry as far as it came.
    void StopAndKeepPage();
    LocalHistory& GetHistory() { return mHistory; }

    // ---- Scrolling (document pixels) ----
    void GetScrollPosition(SInt32& outH, SInt32& outV) const;
    // Scrolls a box of the page (view coordinates) into view, 4 pixels from the edge it was
    // beyond; nothing when it is in view already.
    void ScrollBoxIntoView(const Rect& inBox);
    // Limited to the document: the last row and column stay at the view's bottom and right.
    // The pixels still in view are moved and only the uncovered band is drawn again.
    void ScrollTo(SInt32 h, SInt32 v);
    // The mouse wheel over the point the last wheel event came at (see PageViewTools): the
    // scroller it moves, whether it has anything to do there, and the turn itself (false when
    // nothing scrolled).
    ScrollingArea* FindScrollerUnderMouse(bool vertical);
    bool CanScroll(SInt32 delta, bool vertical);
    bool ScrollWheel(SInt32 delta, bool vertical);
    // The scroll keys (arrows, page keys, Home, End, space); false for other keys.
    // Alt with an arrow and Backspace: back and forward; true when the key was one of them.
    bool HandleHistoryKey(const EventRecord& inKeyEvent);
    bool HandleScrollKey(const EventRecord& inKeyEvent);
    // Works the page's pending scroll target: a restored position, or its URL's fragment.
    void GoToFragment();
    // The content rectangle: the frame less the scroll bars, local coordinates.
    Rect GetContentRect() const;
    // The page's scrolling area: its bars are scroll-bar controls inside this view.
    const ScrollingArea& GetScrollBars() const { return *mScroller; }

    // ---- Status texts (kind 0 status, 1 link status, 2 default status) ----
    void SetStatus(const char* text, int kind);
    const std::string& GetStatus() const { return mStatus; }

    // ---- Text size ----
    void IncreaseTextSize();
    void DecreaseTextSize();
    void StandardTextSize();
    void SetFontSize(short size);
    // ---- Text encoding (an index of the default-encoding menu) ----
    // What the tab's pages are read in when they name no charset; a choice of the user's also
    // overrides the charset the page names, until the page is parsed.
    SInt16 GetEncoding() const { return mUserEncoding; }
    void SetEncoding(SInt16 inEncoding);
    // The user changed the settings: the page takes the new default font size, colours and
    // display switches (the text size the user chose for this page stays) and is redrawn.
    void ApplyChangedSettings();

    // ---- Naming ----
    void SetName(const UniChar* name) override;
    const UniChar* GetName() const { return mHasName ? reinterpret_cast<const UniChar*>(mName.c_str()) : nullptr; }
    bool ContainsTarget(const UniChar* target) const;
    void SetOpener(Zeph* opener, long openerDocument) {
        mOpener = opener;
        mOpenerDocument = openerDocument;
    }
    long GetOpenerDocument() const { return mOpenerDocument; }
    static Zeph* sCreatingOpener;

    // The key filter between the window and the page: back, forward and tab keys become the
    // window's commands; keys for the page go to it. Always answers false (not handled).
    bool KeyPress(const EventRecord& inKeyEvent);

    bool SendRequest(SInt32 number);

    // ---- Framework ----
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;
    void MouseLeave() override;
    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // Copy and Select All.
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    void SpendTime(const EventRecord& inMacEvent) override;

    // Finds the search words in the top document: anew, or the next hit (inAgain).
    bool Search(bool inAgain);

    // ---- DocumentView ----
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    // The engine of the page whose window.open made this tab (while a window is being made
    // for a script, its tabs' documents find the opener in sCreatingOpener).
    Zeph* GetOpener() override { return mOpener != nullptr ? mOpener : sCreatingOpener; }
    Document* GetMainDocument() override { return mDocument.get(); }
    short GetFontSize() override { return mBaseFontSize; }
    float GetFontScalingFactor() override { return mScaling; }
    void GetViewSize(SInt32& width, SInt32& height) override;
    void Refresh() override;
    void InvalidateView(const Rect* viewRect, bool updateNow) override;
    void ScrollDocument(Document& document, SInt32 h, SInt32 v) override;
    // A tab of a browser window shows its page's site icon (the window says so).
    bool ShowsSiteIcon() override { return mShowsSiteIcon; }
    DocumentMouse* GetDocumentMouse() override { return mMouse.get(); }
    void SetShowsSiteIcon(bool inOn) { mShowsSiteIcon = inOn; }
    void SiteIconChanged() override { BroadcastMessage(msg_AreaSiteIconChanged, this); }
    // The top page's site icon as an image-cache handle once it has loaded, else null; and
    // the user it is drawn for.
    void* GetFavIcon() const;
    void* GetFavIconNode() const;
    void StartLoading(CURL& url) override;
    void FinishLoading() override;
    void TitleChanged() override;
    void UpdateHistory(SInt16 index) override;
    void ReplaceNextHistoryEntry() override { mHistoryPending = true; }
    void ScriptHistoryStep(SInt16 step) override;
    SInt32 CountHistoryEntries() override { return mHistory.Count(); }
    // Only a tab that a script opened is closed by its page's script.
    void ScriptCloseWindow() override;
    void ScriptSetStatus(const std::string& text, bool isDefault) override {
        SetStatus(text.c_str(), isDefault ? 2 : 0);
    }
    void ShowStatusNow(const std::string& text) override;
    void RemoveDelayedURL() override;
    // The page's error report, kept while Preferences::sErrProtocol is on; the reporter is made
    // on the first message.
    void AddErrorDocument(long id, const char* url) override;
    void AddError(long id, unsigned char kind, short line, short column, short tag, short attribute, short code,
                  const char* text, long textLength) override;
    void RemoveErrorDocument(long id) override;
    void UpdateErrorReport() override;
    // -1 errors are not collected; 0 none; 2 errors; else 1 for warnings, or for hints (of
    // every source with hintsFlag, else of the markup alone).
    SInt16 GetErrorStatus(bool hintsFlag) const;
    // Opens the error window when the page has a report.
    void ShowErrors();
    // The page's pictures (its own and its frames'): the animation status (1 one runs, 2 one is
    // stopped, or both), whether any is missing, loading the missing ones (the tab turns busy
    // while they load) and starting or stopping the animations.
    long GetAnimationStatus();
    bool IsImageMissing();
    void LoadImages();
    void AnimateImages(bool inOn);
    // The page's session recording (its top document's).
    bool SessionProtocolActive();
    OSErr ActivateSessionProtocol(bool inOn);
    ErrorReporter* GetErrorReporter() const { return mErrorReporter.get(); }
    // The page's script errors for its debugger window: recorded while the window is open or
    // Preferences::sJScriptDebugger is on.
    void SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                        const std::string& source, long documentID) override;
    JSDebuggerError& GetScriptErrors() { return *mScriptErrors; }
    // Brings the page's debugger window to the front, or opens it.
    void OpenScriptDebugger();
    CJSDebuggerWindow* GetScriptDebugger() const { return mDebugger; }
    // The debugger window goes.
    void DebuggerClosed(CJSDebuggerWindow* window);
    // ---- ErrorReporterHost ----
    ElementList* GetElementList(long documentID) override;
    bool ShowSource(long documentID, short line, short column) override;
    // A frame of the page gets a view of its own in its frameset cell.
    FrameDocumentPtr CreateFrameDocument(Document& page, Node* frame, const FrameRequest& request) override;
    // The view showing a frame element's document; null when none does.
    FrameView* GetFrameView(Node* frame) const;

    // ---- The Tab key's walk through the page ----
    // The page's documents as the Tab key visits them: the top document, then each frame's
    // and iframe's in the order of their elements in the document around them, a frame's own
    // frames right after it. A frameset page shows nothing of its own and is left out.
    std::vector<Document*> GetFocusDocuments() const;
    // Which of them the walk is in (1-based; 0 none).
    SInt16 GetActiveFrame() const { return mActiveFrame; }
    void SetActiveFrame(SInt16 inIndex) { mActiveFrame = inIndex; }
    // The commander that takes the keys of a document of the page: this view for the top
    // document, a frame's view for a frame's; null for another document.
    LCommander* GetDocumentCommander(Document* inDocument) const;
    // A box of one of the page's documents (its view's coordinates) scrolled into that view.
    void ScrollBoxIntoView(Document* inDocument, const Rect& inBox);
    // The window came to the front or went behind: the page and its frames hear it.
    void OnFocus();
    void OnBlur();

    // ---- Drops (BrowserAreaDrops.cpp) ----
    // Text dropped on a text field of the page goes into the field; elsewhere text, files and
    // URLs dragged onto the page open: the first item here, the others in new windows or tabs.
    // A drag that started in this area is not opened.
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) override;
    void InsideDropArea(DragReference inDrag) override;
    void LeaveDropArea(DragReference inDrag) override;
    void DoDragReceive(DragReference inDrag) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;

protected:
    // Paints background and page clipped to a rectangle in view coordinates.
    virtual void DrawArea(const Rect& inArea);

private:
    struct DelayedURL;

    // While the page is recorded (not in a print copy) its content shows a two-pixel red frame.
    bool IsRecording() const;
    void DrawRecordingBorder();
    // After the page moved by (dh, dv): the pixels still in view move, the band that came in
    // is drawn.
    void DrawScrolled(const Rect& content, SInt32 dh, SInt32 dv);

    // The page's text field under the mouse that would take the drag's text; null when none.
    Node* DropFieldAt(DragReference inDrag) const;
    void EndFieldDrop();

    bool mDragAccepted = false;  // the drag over the area would be opened
    bool mFirstDropItem = false;
    NodeRef mDropField;  // the text field showing where the drag's text would go

    // Rebuilds the scroll bars for the document's size; asks for a new layout when the width
    // the page is laid out in changed.
    void SetScrollbars();
    void ScrollToDocPos(SInt32 h, SInt32 v);
    // The page area's messages 65000-65003 (owner null); element areas' go to the document.
    void ProcessScrollMessage(MessageT message, ScrollMessage* data);
    void ApplyTextSize();
    void SetBusyStatus(bool busy);
    void OpenHistoryEntry(SInt16 step);
    // Whether some part of the page stays in place while it scrolls (a box with position
    // fixed, a background fixed to the view): its pixels cannot simply be moved.
    bool FindFixedContent() const;
    // Places the frameset page's cells, borders and frame views for the view's size (reusing
    // those of the last build), or hides them when the page has no frameset; views whose
    // frame documents are gone are deleted.
    void LayoutFrameset();
    // Where the page's keys go: the frame that has the focus, else this view.
    LCommander& KeyTarget();
    // Tells the window when the page's error level changed since it last heard.
    void ErrorStatusMayHaveChanged();

    // Declared before the document: the document still reports to it while it goes.
    std::unique_ptr<ErrorReporter> mErrorReporter;
    SInt16 mErrorStatus = 0;  // the level the window last heard of
    std::unique_ptr<JSDebuggerError> mScriptErrors;
    CJSDebuggerWindow* mDebugger = nullptr;  // the open debugger window; it tells when it goes
    std::unique_ptr<Document> mDocument;
    std::unique_ptr<DocumentMouse> mMouse;  // refers to mDocument: made after it, gone before it
    std::vector<std::unique_ptr<DelayedURL>> mDelayed;
    LocalHistory mHistory;
    // The page now loading replaces the current entry when it has loaded (set when the load
    // began, or by a move back or forward, or a reload) instead of adding one.
    bool mHistoryPending = false;
    bool mPageStarted = false;                 // the page now loading has replaced the one shown before
    std::unique_ptr<ScrollingArea> mScroller;  // its controls are subpanes: deleted before the view's
    SInt32 mLaidOutWidth = -1;                 // the view width of the last layout
    Point mWheelAt{};                          // where the last wheel event came (local)
    bool mHasFixedContent = false;
    std::string mStatus;
    std::string mDefaultStatus;
    bool mLinkStatusShown = false;
    bool mSecure = false;
    bool mShowsSiteIcon = false;
    short mBaseFontSize;
    SInt16 mUserEncoding;
    float mScaling = 1.0f;
    std::u16string mName;
    bool mHasName = false;
    Zeph* mOpener = nullptr;
    long mOpenerDocument = 0;
    SInt8 mClosing = 0;  // 0 open, 1 a close is pending, -1 closing
    // The views of the page's frames: panes inside the frameset cells (owned by them), kept
    // here until their documents are gone.
    std::vector<FrameView*> mFrameViews;
    SInt16 mActiveFrame = 0;
};
