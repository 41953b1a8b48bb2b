#pragma once

// Document: the controller of one page, frame or iframe, or of a detached tree made by
// scripts. One object lives as long as its view and shows one page after another: what
// belongs to the page shown (tree, parser, decoder, vocabulary, style sheets, node lists)
// is made when a page starts (StartFile) and cleared by RemoveDocument before the next one.
//
// It opens URLs and history entries (Open: the target decision, deferral while its own
// script runs, trivial script URLs, fragment moves), hears its download's numbered
// messages on the download thread and only records what arrived, and does the work on the
// main thread from its periodical (SpendTime): it starts the page, applies content type and
// charset by rank, feeds the decoder and the parser. It owns the page's style sheets in the
// order the cascade reads them (DocumentStyleSheets.cpp).
//
// Its page view hears what it broadcasts (40000-40009, 40056-40058); the view, the browser
// windows, the history and the script engine are reached through DocumentServices.h.

#include "document/controller/DocumentFlags.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentRecords.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/DocumentTypes.h"
#include "document/controller/PageMenus.h"
#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDocument.h"
#include "document/tree/computed/DisplayProperties.h"
#include "document/style/CascadeDocument.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/parser/ParserDocument.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/load/ExternalFileLoader.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "net/url/SecurityOrigin.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CHandleStream;
class DocumentView;
class LWindow;
class Region;
class BlinkTimer;
class RefreshTimeout;
class StopDocumentDelayed;
class TextLayoutObject;
class Download;
class FSSpec;
class HistoryDocument;
class HistoryForm;
class NodeFormElement;
class LStream;
class NodeFrame;
class Parser;
class UnicodeText;
class StringList;
class Prefetch;
struct DownloadAcceptQuery;

class DocumentStyleErrors;
class UnicodeList;

class Document : public TreeDocument,
                 public ParserDocument,
                 public CascadeDocument,
                 public LayoutDocument,
                 public ElementDocument,
                 public ExternalFileDocument,
                 public LBroadcaster,
                 public LPeriodical {
public:
    // A page, frame or iframe document shown by a view (null for none); the parent is null for
    // a top-level page. An isolated document's engine gets no parent and no top engine.
    Document(DocumentView* view, Document* parent, bool printing = false, bool isolated = false);
    // A detached document for a tree a script made; it takes over the root and the vocabulary.
    Document(Node* root, std::unique_ptr<ElementList> elementList);
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Destroys the document at once. A generated page (an image or plug-in file's page) comes in
    // on the document's next tick as any page's data does, never inside a call that could
    // delete the document, so no deletion waits for it.
    static void Delete(Document* document);

    // Identity ---------------------------------------------------------------------------------------
    long GetDocumentID() const override { return mDocumentID; }
    long GetDocumentID() override { return mDocumentID; }
    ElementDocument* GetElementDocument() override { return this; }
    Document* GetDocumentWithID(long id);
    // Any live document of the program with that id (pages, frames, documents scripts made);
    // null when none.
    static Document* FindDocumentWithID(long id);
    // Every live document of the program (a copy: the caller may run code that makes or
    // deletes documents).
    static std::vector<Document*> LiveDocuments() { return sLiveDocuments; }
    // A script's modal dialog (alert, confirm, prompt) is open: plug-ins get no events, and
    // the window's activation reaches no page meanwhile (the dialog itself moves it).
    static bool sShowScriptAlert;
    // Evaluates the text of a javascript: URL (after the scheme, %-decoded) for the download
    // that fetches it in the document that asked (the handle it gave the download, which may
    // have gone meanwhile); false when there is nothing to show, else the page's text.
    static bool ResolveScriptURL(void* document, bool zephScheme, const char* script, bool fromPageView,
                                 std::u16string& result);
    // Runs text typed in the script console (UTF-8) in the page; answer gets the value's text.
    void ScriptDebugCall(const char* text, std::u16string& answer);
    Zeph* GetEngine() const { return mEngine; }
    // What the script half keeps for this document; null until it set some.
    DocumentScriptState* GetScriptState() const { return mScriptState.get(); }
    void SetScriptState(std::unique_ptr<DocumentScriptState> state) { mScriptState = std::move(state); }
    // An event of a node for the page's scripts (eventID: the ON... attribute's id; event: the
    // platform event, null when none caused it (a focus change, the pointer leaving); bubble: the ancestors and the document hear it
    // too; related: the node the mouse came from or goes to). Answers 4 when nothing ran, 3
    // when a handler called preventDefault, 2 when handlers gave no verdict, else the verdict
    // (0: the default action is cancelled). force: dispatched even behind queued events;
    // drainFirst: the queued events go first.
    long CallEventHandler(Node* target, int16_t eventID, const EventRecord* event = nullptr, bool bubble = true,
                          Node* related = nullptr, bool force = false, bool drainFirst = false);
    long RunEventHandler(Node* target, int16_t eventID, const EventRecord* event) override {
        return CallEventHandler(target, eventID, event);
    }
    void RunEventHandlerThen(Node* target, int16_t eventID, const EventRecord* event,
                             std::function<void(long)> defaultAction) override;
    bool IsInPage(Node* node) override;
    void ScriptFileRan(Node* script) override;
    // The window's handler of a load, unload, focus, blur, scroll or wheel turn of the page;
    // detail: the event's detail (a wheel turn in steps, positive downwards).
    void CallWindowEventHandler(int16_t eventID, int32_t detail = 0);
    // Whether the page's scripts have a handler of that event on the window or the document.
    bool HasWindowEventHandler(int16_t eventID);
    // A key the page itself had (no form field took it), after its own action: onkeydown goes to
    // the body, and up to the document; in a frame whose page took no notice of it, to the
    // frameset element that holds the frame too. A key with Command is the window's.
    void DispatchKeyDown(const EventRecord& event);
    // The window came to the front or went behind: the page's onfocus or onblur runs (not
    // while a script's dialog is up), and those of its frames' pages (before the page's own
    // onblur, after its onfocus).
    void OnFocus();
    void OnBlur();
    // Access keys: the first element in document order whose access key is the character is
    // activated as a click from the keyboard would (in the view's mouse handling, so it
    // takes the focus there). False when no element has it, or no view shows the page.
    bool HandleAccessKey(UniChar key);
    // The same on the page's next heartbeat: a text field hands its Control keys here, so
    // that its own handling of the key is over before the element acts (a link may replace
    // the page, a button's handler remove the field).
    void HandleAccessKeyDelayed(UniChar key) override;

    // The window the page is shown in (null without one), as its scripts move and size it
    // (the callers check the page's switches). Moves and sizes keep the window on its screen.
    LWindow* GetShowingWindow() const;
    // The window is sized so that the document's view gets the wanted size, within the screen
    // (less what the window puts around the view), at least 100 pixels each way.
    static void WindowResize(Document* document, SInt32 viewWidth, SInt32 viewHeight);
    // The window's content becomes the size (at least 100 each way) at its top left corner;
    // with view, the size is the document view's (resizeBy), the rest of the window added.
    void WindowResizeTo(SInt32 width, SInt32 height, bool view);
    // The window's content goes to the global point, kept on its screen.
    void WindowMoveTo(SInt32 left, SInt32 top);
    // The window comes to the front, or (blur) the next window of the program comes before it.
    void WindowFocus(bool focus);
    // A handler of the document object ("onreadystatechange": the tree or the data changed).
    void InvokeDocumentHandler(const char* name);
    // 0 or this document's id: its own; else the frame document's of that id; null when none.
    ElementList* GetElementList(long documentID) override;
    // Shows the source of what an error report names by id at the line and column: this page,
    // one of its style sheets, or the same in a frame or iframe. False when none has the id.
    bool ShowSource(long id, short line, short column);
    // Appends the page's title, "-", then text and URL of each link of the page in document
    // order (a link's text at most 50 characters; the URL when it has none).
    void LinkManagerGetLinks(UnicodeList& list);
    // The link list of the page, its frames and iframes, opened as a page in a new window.
    void OpenLinkManager();
    // Sends the page's address to the markup validator the settings name, in a new window,
    // and the address of each of its style sheets loaded over HTTP to the style-sheet
    // validator, in a tab of that window each. Only addresses go, never the page's source;
    // nothing goes without a validator address or for a page that is not on the web.
    void CallW3CValidator();
    // The validator addresses in use (the settings', else the program's); empty: none.
    static std::string ValidatorAddress(bool styleSheets);
    DocumentView* GetBrowser() const { return mView; }
    // Null when the document acts as the top level.
    Document* GetParentDocument() const { return (mFlags & kActsAsTopLevel) ? nullptr : mParent; }
    Document* GetTopDocument();
    // Frames and iframes register with their parent document.
    const std::vector<Document*>& GetChildDocuments() const { return mChildren; }
    // The frame named so, from this document down (frames first, in order); null when none.
    Document* GetTargetFrame(const UniChar* name);
    void SetActsAsTopLevel(bool on);
    void SetKioskRootPage(bool on) { SetFlag(kKioskRootPage, on); }

    // Page data ---------------------------------------------------------------------------------------
    CURL& GetDocumentURL() { return mURL; }
    CURL& GetLoadingURL() { return mLoadingURL; }
    const char* GetReferer() override { return mReferer.empty() ? nullptr : mReferer.c_str(); }
    void SetReferer(const char* referer);
    void SetNewURL(CURL& url);
    // The title, or (when empty) the display form of the URL.
    std::u16string GetTitle();
    void SetTitle(const UniChar* text, long length) override;
    const UniChar* GetName() const { return mName.empty() ? nullptr : AsUniChar(mName); }
    void SetName(const UniChar* name);
    void SetBaseURL(const char* url, const UniChar* target) override;
    const char* GetContentType() const { return mContentType.empty() ? nullptr : mContentType.c_str(); }
    SInt8 GetContentTypeRank() const { return mContentTypeRank; }
    SInt8 GetCharsetRank() const { return mCharsetRank; }
    // A page opened from the history keeps its entry's scroll position here until it is used.
    SInt32 GetPendingScroll() const { return mPendingScroll; }
    // 0 once the page view has worked the pending target (restored position or fragment).
    void SetPendingScroll(SInt32 target) { mPendingScroll = target; }
    OpenDocSource GetOpenSource() const { return mOpenSource; }
    HistoryDocument* GetHistoryEntry() const { return mHistoryEntry.get(); }
    // A new back/forward entry for the page as it is: its URL with post data, the referrer
    // (unless it was opened without one), title, date, scroll position (none with noScroll)
    // and web archive, then one child entry per frame and one per iframe, with their positions.
    std::unique_ptr<HistoryDocument> GetHistory(bool noScroll);
    // The entry an iframe's nested document (a child made for an iframe or object) reopens when
    // this page comes back from the history or is reloaded: the matching child of this page's
    // entry, or null when the page is a new visit or its entry has none.
    std::unique_ptr<HistoryDocument> RememberedNestedEntry(const Document& nested) const;
    // The page view's index of this page in its back/forward list, for this document and its
    // frames; handed back to the view when a new download starts.
    void SetCurrentHistoryIndex(SInt16 index);
    SInt16 GetCurrentHistoryIndex() const { return mHistoryIndex; }
    SInt64 GetLastModified() const { return mLastModified; }
    void SetMargins(short horizontal, short vertical);
    bool IsLoading() const { return mFlags & kLoading; }
    // The page, or a frame of it, is still loading.
    bool IsBusy() const override;
    bool IsParsing() const override { return mFlags & kParsing; }
    bool IsLoadComplete() const { return mFlags & kLoadComplete; }
    // Style sheets, scripts or object types of the page still being fetched.
    bool HasPendingExternalFiles() const { return !mExternalFiles.empty(); }
    bool IsAlive() const override { return mFlags & kAlive; }
    bool IsSecure() const { return mFlags & kSecure; }
    long GetLoadCount() const { return mLoadCount; }
    Node* GetRootNode() const { return mRoot; }
    UnicodeText* GetDecoder() const { return mDecoder.get(); }
    // The parse of the page while there is one.
    Parser* GetParser() const { return mParser.get(); }
    // Replaces the page by text a script wrote (document.open, write, close): the text is
    // loaded as a page of the given type under the document's URL, with a new document id.
    void LoadWrittenPage(const char* type, const std::u16string& text);
    // The page view picked the encoding: other charset sources are ignored until parsing ends.
    void SetUserChosenEncoding(bool on) { SetFlag(kUserChosenEncoding, on); }
    const PrefsDisplay& GetDisplayPrefs() override { return mDisplay; }
    const PrefsCompatibility& GetCompatibilityPrefs() override { return mCompatibility; }
    const PrefsScript& GetScriptPrefs() override { return mScript; }
    const PrefsNetwork& GetNetworkPrefs() const { return mNetwork; }
    const PrefsCookie& GetCookiePrefs() const { return mCookie; }
    void UpdatePreferences(CURL& url);

    // Opening pages -------------------------------------------------------------------------------
    // Takes the entry over. The three switches go to a new window: new window, tab choice,
    // background.
    void Open(std::unique_ptr<HistoryDocument> entry, OpenDocSource source, bool newWindow = false,
              bool chooseTab = false, bool background = false, SInt8 reloadMode = kReloadNone);
    void Open(CURL& url, const char* referrer, std::unique_ptr<HistoryDocument> entry, const FSSpec* archive,
              OpenDocSource source, bool newWindow = false, bool chooseTab = false, bool background = false);
    // A link or script followed from this page; initiator: the origin of the page whose
    // script asked (another page's writing this one's location), else this page's.
    void Open(CURL& url, UInt8 restorable, bool scriptOpen, const SecurityOrigin* initiator = nullptr);
    void Reload(bool fromServer);
    void StartFile(CURL* url);
    void Stop(bool byUser);
    SInt8 GetReloadMode() const { return mReloadMode; }
    // The script half marks when one of the document's scripts runs: opens wait until then.
    // An open that waited for the run is made at the next heartbeat after it.
    void SetScriptNesting(SInt16 count);
    SInt16 GetScriptNesting() const { return mScriptNesting; }
    // A javascript: URL that does nothing (empty, ";", two equal quotes, optionally with ";").
    static bool IsTrivialScriptURL(const char* url);
    // The URL text without user name and password, for history and referrers.
    static std::string StripUserInfo(CURL& url);

    // Download messages and data ----------------------------------------------------------------
    void ListenToMessage(MessageT message, void* data) override;
    bool ProcessDownloadMessage(MessageT message, void* data);
    // True when the data is to come to the document (to be parsed).
    bool AcceptData(DownloadAcceptQuery& query);
    // The request's messages that only record what arrived for the page's next tick.
    static bool IsRecordedDownloadMessage(MessageT message);
    void SetContentType(const char* type, SInt8 rank) override;
    // False when the name is refused (the charset in force stays).
    bool SetCharset(const char* name, SInt8 rank) override;
    const char* GetCharset() override;
    bool ReceiveData(const char* data, long length, bool final);
    void RunParser(Download* download);
    // Fetches a style sheet (kind: its media mask), a script or an object's type for the page;
    // the parser waits for it. The answers of one batch are applied together, in request order.
    void LoadExternalFile(const char* url, const char* referrer, UInt16 kind, Node* node, CSS2Parser* ownerParser,
                          UInt8 disabled, const UniChar* title, bool asynchronous, const char* charset);
    bool ProcessExternalFile(const ExternalFileFinished& finished);
    void RemoveExternalFileLoader();
    // An object element's type as its probe found it ("invalid" when the probe failed); null
    // before the probe answered.
    void SetContentType(const char* type, Node* node);
    const char* GetObjectContentType(Node* node) const override;

    // The heartbeat: applies what the download messages left, in their order. The rest of
    // the document's periodical work joins it as it is built.
    void SpendTime(const EventRecord& event) override;
    bool ProcessParserMessage(MessageT message);
    bool ProcessExternalFileLoaderMessage(MessageT message, void* data);
    void FinishFile(bool cutShort);
    void FinishDownload(long status);
    // False when the count did not rise: late work of a page whose load completed does not
    // reopen it, and must not take a count off later either. A frame's count comes from its
    // child document and reopens a complete page until the frame is done.
    bool IncreaseDownloadCount(bool fromChild = false) override;
    void DecreaseDownloadCount() override;
    void OnLoad();
    // A frame's count in its parent given back (completed, stopped or gone).
    void ReleaseParentCount();

    // Script timers (DocumentScriptTimers.cpp): the page's engine registers each setTimeout
    // and setInterval here (by its timer id and milliseconds) and removes it again; the
    // heartbeat calls the engine back when one is due, one timer a pass, never before the
    // page's load has completed nor while a script of the page runs. The window and the
    // application's idle policy ask whether any waits, and whether one of them is fast (4
    // ticks or less), which keeps the event loop from sleeping.
    void AddScriptTimer(uint32_t id, uint32_t milliseconds);
    void RemoveScriptTimer(uint32_t id);
    bool HasScriptTimer() const { return !mScriptTimers.empty(); }
    int CountScriptTimers() const { return int(mScriptTimers.size()); }
    bool HasFastScriptTimer() const { return mFastScriptTimer; }
    // Runs the first due timer; true while timers exist (they wait or one ran).
    bool ExecuteScriptTimer(UInt32 now);
    void ClearScriptTimers();

    // Form controls (DocumentMouse.cpp). A control of this page took the focus: the page view
    // hears it, and the window then gives the Return key to the control.
    void SetFocusInForm();
    void ControlTookFocus(Node* control) override;
    // A Return or Enter key for the control with the focus, when it is of this page or of one
    // of its frames: the control handles it (a text field submits its form). False when no
    // control of the page has the focus.
    bool SubmitActiveForm(const EventRecord& event);

    // Form state (DocumentForms.cpp). The controls of the page in tab order: grouped by form,
    // by tab index within one. The Tab key walks those that take the focus: the active index
    // runs from before the first (-1) to after the last (the count), where the page gives the
    // focus up.
    const std::vector<Node*>& GetFormControls();
    NodeFormElement* GetActiveFormElement();
    void SetNextActiveFormElement();
    void SetPrevActiveFormElement();
    // A control that took the focus becomes the active one.
    void SetActiveFormElement(Node* control);
    // The walk starts again before the first control (forward) or after the last (back): the
    // Tab key entering the page from elsewhere reaches its first or its last control.
    void RestartFormWalk(bool forward);
    // A form's submission, opened with the page's address as its referrer.
    void SubmitForm(CURL& url) override;
    // The active control becomes the keyboard target; false without one.
    bool FocusActiveFormElement();
    // The page's forms (1-based, in the order they were parsed) as saved records, and a saved
    // record written back into form n when its action, method and name match (tolerant: an
    // action may differ after its "?").
    SInt16 CountForms();
    std::unique_ptr<HistoryForm> GetFormData(SInt16 n);
    void SetFormData(SInt16 n, const HistoryForm* record, bool tolerant);
    // What was typed into the page's forms goes to a back/forward entry, and comes back from
    // the entry the page was opened from (frames too).
    void AddFormsToHistory(HistoryDocument& entry);
    void RestoreHistoryForms();

    // Frames (DocumentFrames.cpp). A page whose root holds a frameset shows each frame of it
    // in a child document that the page view places in the frameset's cells; the frame element
    // owns it. Building asks the view for the child of every frame without one (a rebuild
    // keeps the children made), gives it the frame's name, margins and scrolling and, unless
    // noLoad, opens the frame's src in it. Nothing without a frameset element or a page view.
    void CreateFrameset(bool noLoad);
    // The first frameset element among the root's children; null when none.
    Node* GetFrameNode() const;
    // The frame elements of the page in parse order (copies included); n from 1, and 0 or less
    // is taken as 1. Null out of range, or when that frame shows no document (yet).
    long CountFrames() const;
    Node* GetFrameNode(short n) const;
    Document* GetFrame(short n) const;
    // A frame's src changed (a script set it): the new URL, resolved against the base URL, is
    // opened in the frame's document. Nothing for a frame that shows no document.
    void OpenFrameSource(Node* frame);
    // Whether a frame of this page may load, nested depth framesets deep in it: not when the
    // page and an ancestor page have the same URL (a page that frames itself shows itself
    // once more, and no further), nor beyond 9 nested frameset cells or iframes from the top.
    bool CheckFrameRecursion(long depth) const;
    // Whether the top page may make one more frame document: it holds at most 200 in its
    // frames and iframes, however deep; a frame beyond them stays empty.
    bool HasRoomForFrames() const;
    static constexpr long kMaxFrameDepth = 9;
    static constexpr long kMaxFrameDocuments = 200;
    // What one page's own file (markup or text, as decoded) may hold: a body that goes on past
    // it is cut there, its download stopped and the page shows what came, with an error in
    // its report. The largest real pages (a whole web standard on one page) hold about a
    // third of it; a server sending without end would fill the memory.
    static constexpr long kMaxPageBytes = 32L << 20;
    // The error report's number for a file cut at its limit (the markup errors' list).
    static constexpr short kReportFileTooLarge = 41;
    // Tells the page's error report that a file (the page, a sheet, a script, a picture, a
    // request's answer) went past the limit and was cut or left out.
    void ReportFileTooLarge(const char* url, long limit);
    // A frame's document started loading, or finished (or stopped): every frameset around the
    // frame counts its cells still loading, and one whose last cell finished is loaded.
    void FrameStartedLoading(Node* frame);
    void FrameFinishedLoading(Node* frame);
    // The frame element lets go of this document (it leaves the page or dies): what the
    // document's load still holds of the page is given back, and the element is forgotten, since
    // a document being built into may outlive it.
    void DetachFromFrame();
    // Detached from its frame, then deleted as Delete does.
    void DeleteFromFrame() override;
    // The frame element that shows this document; null for a page.
    Node* GetFrameElement() const { return mFrameElement; }
    // The frame's scrolling attribute and its current mode: 0 never, 1 always, 2 automatic.
    SInt32 GetScrolling() const { return mScrolling; }
    SInt32 GetScrollingMode() const { return mScrollingMode; }
    void SetScrolling(SInt32 scrolling) { mScrolling = mScrollingMode = scrolling; }

    // Layout scheduling (DocumentLayout.cpp). A timed layout is due 120 ticks after it was
    // first asked for, a forced one on the next tick; a pending layout holds a load count.
    void ScheduleLayout(bool force, Node* node);
    // From the heartbeat while a page is parsed: asks for the layout that shows what arrived.
    void ScheduleArrivingLayout();
    // Runs a due layout; now 0: whatever the due time. keepCount keeps the layout's load count.
    void DoLayout(UInt32 now, bool keepCount);
    // The time the page's layouts have taken since the document was made, in seconds: the
    // benchmarks set it against the rest of a load.
    double GetLayoutSeconds() const { return mLayoutSeconds; }
    // After style-sheet changes: the sheets apply again and the whole page is laid out.
    void Reflow(bool styleChanged, bool newDefaultSheet);
    // After the user changed the settings: the page and its frames take the settings' display
    // switches, colours and default font size again (what the page itself sets stays), and
    // are styled and laid out anew.
    void ApplyChangedSettings();
    void UpdateDocumentSize();
    // The laid-out page's extent in pixels (0 before a layout).
    void GetDocumentSize(SInt32& width, SInt32& height) const {
        width = mDocumentWidth;
        height = mDocumentHeight;
    }
    bool IsLayoutPending() const { return mLayoutDue != 0; }
    bool IsLayoutDue(UInt32 now) const;
    long CountPartialLayouts() const { return mPartialLayouts ? long(mPartialLayouts->size()) : -1; }
    // Documents with a layout pending or running: while not 0 the event loop does not sleep.
    static long sDoLayout;
    // Saves the window session (set by the application; null without one). A page finished
    // loading in a page view calls it while the save-all-windows setting is on.
    static void (*sSaveWindowSession)();
    // Fills in a document's forms from the saved form contents (set by the application; null
    // without one). Every document calls it once its first load completed, while the setting
    // to fill in saved forms automatically is on.
    static void (*sFillInForms)(Document& inDocument);
    // Opens the certificate viewer with a chain: the number of certificates and the texts (the
    // cipher, then sixteen per certificate). Set by the list windows; null without them.
    static void (*sOpenCertificateWindow)(SInt32 inCount, const StringList& inTexts);
    // Lists a page's files again in the page-files window when that shows the page (set by
    // the list windows; null without them). A page calls it each time its load completes.
    static void (*sRefreshFilesWindow)(Document& inPage);

    // The secure state of the page, from its download: stored, told to the page view (which
    // answers the state it showed before), and, with the security warning on, an alert when
    // the page enters (184) or leaves (207) a secure connection.
    void SetSecure(bool secure);
    static constexpr SInt16 kEnterSecureAlert = 184, kLeaveSecureAlert = 207;
    // The chain of the page's secure connection, kept for the certificate viewer: its
    // certificate count and texts; null and 0 before a secure page delivered one.
    const StringList* GetCertificates() const { return mCertificates.get(); }
    SInt32 CountCertificates() const { return mCertificateCount; }
    // Opens the certificate viewer with the kept chain; nothing without one.
    void OpenCertificate();
    // The prefetcher that got (or gets) the links in turn n (0 to 2); null before its first.
    Prefetch* GetPrefetcher(int n) const { return n >= 0 && n < kPrefetchers ? mPrefetchers[n].get() : nullptr; }

    // Printing (DocumentPrint.cpp). A copy of the page for printing in the view (a page of
    // the paper): the vocabulary, URL, base, the page's enabled sheets, title, settings and a
    // copy of the tree as it is now (script changes and form values included), its iframes
    // holding copies of their pages (parent: the copy an iframe's copy belongs to). A copy
    // loads nothing. Null without a tree.
    std::unique_ptr<Document> Clone(DocumentView* view, Document* parent = nullptr);
    // Into print mode: scrolled to the top, styled again and laid out now (the iframes too).
    void BeginPrint();
    void EndPrint();
    // Where each printed page of the laid-out copy starts, in document pixels, for pages of
    // that height (the first at 0): a page ends early rather than cut a line of text, or a
    // picture or iframe, shorter than a page; what is taller is cut where the page is full.
    std::vector<int32_t> GetPageStarts(int32_t pageHeight);

    // Refresh (DocumentRefresh.cpp): the page asks to go on to another URL, or to reload,
    // after some seconds; the timer starts counting when the load completes.
    void SetRefreshTimer(const char* url, unsigned long seconds);
    RefreshTimeout* GetRefreshTimer() const { return mRefreshTimer.get(); }
    // window.print(): the page view is asked to print once the script is done (a newer
    // request replaces one still waiting).
    void PrintDelayed();
    bool HasPendingPrint() const { return mPendingPrint != nullptr; }
    // Blinking text (DocumentBlink.cpp): the blink timer runs while the page has blinking
    // elements and turns the phase every 50 ticks; in the hidden phase, blinking text is not
    // drawn where the site settings let text blink.
    void Blink(bool hidden);
    bool IsBlinkHidden() const override { return mBlinkHidden && mDisplay.mBlink != 0; }
    BlinkTimer* GetBlinkTimer() const { return mBlinkTimer.get(); }
    // A script's window.stop(): the page's loads stop once the script is over.
    void StopDelayed();
    void SuspendParser();
    void ResumeParser();

    // Style sheets ----------------------------------------------------------------------------------
    StyleSheet* GetDefaultStyleSheet() override;
    StyleSheet* GetAccessKeyStyleSheet() override;
    StyleSheet* GetQuirksStyleSheet() override;
    long CountPageStyleSheets() override { return long(mPageSheets.size()); }
    // Sheets the page's @import rules may load, all told (each once): a chain of sheets that
    // each import the next ones several times would otherwise load a number of sheets
    // exponential in its length.
    static constexpr size_t kMaxImportedSheets = 256;
    StyleSheet* GetPageStyleSheet(long index) override;
    StyleSheet* GetUserStyleSheet(long n) override;
    static long UserStyleSheetCount();
    // The user's sheets are read again from their files when next asked for.
    static void ForgetUserStyleSheets();

    // The page's script style rules as one sheet after the page's own (empty: none); the
    // page is styled again.
    void SetScriptStyleRules(const std::u16string& text);
    // Inserts a page sheet (taken over): before its importing sheet when it has an owner.
    long AddPageStyleSheet(std::unique_ptr<StyleSheet> sheet, CSS2Parser* ownerParser);
    // A sheet from text (a style element's, or a loaded one).
    void AddStyleSheet(const UniChar* text, long length, short media, const char* url, CSS2Parser* ownerParser,
                       long startColumn, long startLine, Node* ownerNode, bool disabled, const UniChar* title);
    // A loaded sheet, decoded with the charset unless its bytes name a UTF encoding.
    void AddStyleSheet(LStream* data, short media, const char* url, const char* charset, CSS2Parser* ownerParser,
                       long startColumn, long startLine, Node* ownerNode, bool disabled, const UniChar* title);
    // A link element's or Link value's sheet: loads it unless present.
    void AddStyleSheet(const char* url, short media, Node* ownerNode, bool disabled, const UniChar* title) override;
    // The sheets named by @import rules (base null: the document URL).
    void AddStyleSheet(long count, const char** urls, const int16_t* media, const char* base, CSS2Parser* owner,
                       bool disabled) override;
    void SetLinkHeader(const char* value, Node* ownerNode);
    void ProcessPendingLink();
    void SetDefaultStyleSheet(const UniChar* title, bool force) override;
    void SetDefaultStyleSheetType(const UniChar* type) override;
    const UniChar* GetDefaultStyleSheetType() const;
    const UniChar* GetPreferredStyleSheet() const;
    // Activates a title (null: no title) and the sheets that carry it; by 1-based index.
    void ActivateAlternateStyleSheet(const UniChar* title);
    void ActivateAlternateStyleSheet(long index);
    long ActivateAlternateStyleSheetIndex() const { return mActiveTitle; }
    long AlternativeStyleSheetCount() const { return long(mAlternateTitles.size()); }
    const UniChar* AlternativeStyleSheetTitle(long n) const;
    bool DisableStyleSheet(bool disabled, Node* ownerNode) override;
    void DisableChildStyleSheets(bool disabled, long parentIndex);
    void SetStyleSheetMedia(short media, Node* ownerNode);
    void SetStyleSheetMedias(short media, long parentIndex);
    void ReflowCSS() { mFlags |= kCSSReflowPending; }
    bool IsCSSReflowPending() const { return mFlags & kCSSReflowPending; }
    // The user picked a sheet: the reload keeps that choice until loading ends.
    void SetUserChoseStyleSheet(bool on) { SetFlag(kUserChoseStyleSheet, on); }
    void SetDefaultFontSize();

    // CascadeDocument and StyleDocument
    ElementList* GetElementList() override { return mElementList.get(); }
    const char* GetBaseURL() override;
    bool IsStandardsMode() override { return mDoctypeLevel > 3; }
    bool UsesStrictStyleSheets() override { return mCompatibility.mComP != 0; }
    const char* GetLanguage() override { return nullptr; }
    long GetDoctypeLevel() override { return mDoctypeLevel; }
    // The page view's error list, which the page's style sheets report to.
    StyleErrorList* GetErrorList() override;
    friend class DocumentStyleErrors;
    void SetDoctypeLevel(long level);
    bool IsPrinting() override { return mFlags & kPrinting; }
    const char* GetURL() override;
    const char* GetPageURL() override;
    float GetFontSize() override;
    float GetFontScalingFactor() override;

    // TreeDocument
    void AddRemovedNode(Node* node, bool keep, Node* parent, Node* next) override;
    // A subtree taken out of the tree (already unlinked from its parent): every node of it is
    // handed over, children before their parent.
    void AddRemovedNodes(Node* node, Node* parent, Node* root);
    // Takes a removed node back out of the detached list to insert it again; null when it is
    // not there.
    Node* GetRemovedNode(Node* node);
    long CountDetachedNodes() const { return long(mDetachedNodes.size()); }
    const std::vector<Node*>& GetDetachedNodes() const { return mDetachedNodes; }
    void RemoveNode(Node* node) override;
    void RefreshNode(Node* node, bool flag) override;
    void Reflow(Node* node) override;
    void AddNestingCorrection(Node* correction, Node* continued) override;
    void RemoveNestingCorrection(Node* correction) override;
    void AddNodeToList(Node* node, DocumentNodeList list) override;
    void RemoveFromNodeList(Node* node, DocumentNodeList list) override;
    const std::vector<Node*>* GetNodeList(DocumentNodeList list) override;
    void InsertFormControlInTabOrder(Node* node);
    NodeForm* GetFormNode(SInt16 n);
    const UniChar* GetBaseTarget() override { return mBaseTarget.empty() ? nullptr : AsUniChar(mBaseTarget); }
    // A detached (XML) document's engine is made again when the collector took the last one.
    Zeph* GetScriptEngine() override;
    // A detached document's engine was deleted (by the collector, or with every engine): it
    // and its nodes forget it and the wrappers it made.
    void ForgetXMLEngine();
    bool IsDetachedDocument() const { return (mFlags & kDetached) != 0; }
    // A detached document made empty takes the element a script appends to it as its root.
    bool AdoptRoot(Node* element);
    // Ids and names looked up and not found, the ten used last; null empties the cache.
    void RemoveDOMCache(const UniChar* idOrName) override;
    bool CheckDOMCache(const UniChar* idOrName);
    void AddDOMCache(const UniChar* idOrName);
    // The first element in document order below the root whose id is exactly the text, else
    // null (remembered as not found until an element takes that id or name).
    Node* GetElementByIDOnly(const UniChar* id);
    bool ResolveJavaScriptEntity(const UniChar* text, long length, UniChar** result, long& resultLength) override;
    bool DefineEventHandler(Node* node, int16_t eventID, const UniChar* text, long length) override;
    std::string UnicodeToZeph(const UniChar* text, long length) override;
    LayoutDocument* GetLayoutDocument() override { return this; }
    CascadeSettings* GetCascadeSettings() override { return this; }

    // ParserDocument
    TreeDocument* GetTreeDocument() override { return this; }
    void AddError(long documentID, unsigned char kind, short column, short line, short code, short tag, short attribute,
                  const char* text, long length) override;
    void SetDocumentNode(Node* root) override;
    // A transitional or unversioned document type stays in quirks mode (levels 1 to 3).
    void SetDoctypeKind(unsigned char kind) override {
        mDoctypeKind = kind;
        UpdateDoctypeLevel();
    }
    void SetXHTMLDocument(bool on) override { SetFlag(kXHTMLDocument, on); }
    bool IsXHTMLDocument() const override { return mFlags & kXHTMLDocument; }
    void SetStrict(bool on) override {
        SetFlag(kStrict, on);
        UpdateDoctypeLevel();
    }
    bool IsServedAsXHTML() const override { return mFlags & kServedAsXHTML; }
    bool FragmentsTakeDeclarations() const override { return false; }
    void AddOpenTablesAndControls(long delta) override { mOpenTableWeight += delta; }

    // LayoutDocument
    FloatRegistry& GetFloatRegistry() override { return mFloats; }
    // Records that a layout is due (timed); running it is the periodical's.
    void ScheduleLayout(Node* partialRoot) override { ScheduleLayout(false, partialRoot); }
    int32_t GetPositionGeneration() const override { return mPositionGeneration; }
    // Element scroll areas (DocumentScrollAreas.cpp): the document hears their messages,
    // moves them with the content and counts their scrolling as a change of position.
    LListener* GetScrollListener() override { return static_cast<ExternalFileDocument*>(this); }
    // The page view the bars are tracked in, when the document is shown in one.
    LView* GetScrollView() override;
    bool IsScrollViewActive() const override;
    LView* GetHostView() override;
    Point GetHostOffset() override;
    void ElementScrolled(Node* node) override;
    // Images of the page (DocumentImages.cpp): the image cache tells the document, as the
    // listener of every image element, of redraws, load starts and ends, sizes and status
    // texts (60001-60004); true when taken.
    bool ProcessImageMessage(MessageT message, void* data);
    void StartImageLoading(Node* element, void* data);
    void FinishImageLoading(Node* element, void* data, short status, bool cancelled);
    // An image element's data goes: a load the page counted for it is given back.
    void ForgetImageLoad(Node* element);
    // Whether a background picture of the page is still on its way or being decoded (the
    // page's load does not wait for them; a headless drawing does).
    bool AreBackgroundsLoading() const;
    // The page's pictures as the user's commands see them: its image elements, elements with
    // background pictures, applets and plug-ins, then those of its frames and sub-documents.
    // GetAnimationStatus ors 1 (an animation runs) and 2 (one is stopped).
    long GetAnimationStatus();
    void StartAnimations();
    void StopAnimations();
    bool ImagesMissing();
    void LoadMissingImages();
    // The page goes: its site icon is given up, and its download stops unless another page
    // shows the same icon.
    void ReleaseFavIcon();
    LListener* GetImageListener() override { return static_cast<ExternalFileDocument*>(this); }
    PrefsEmbed* GetPictureSettings() override { return &mEmbed; }
    PrefsEmbed& GetEmbedPrefs() { return mEmbed; }
    bool IsStoppedByUser() const override { return mFlags & kStoppedByUser; }
    // The scroll bars' messages 65000-65100 (data: ScrollMessage); true when taken.
    bool ProcessScrollMessage(MessageT message, void* data);
    // Every element's scroll area to where its box is now.
    void UpdateElementControls();
    // The page view moved the page and has drawn it: the scroll event goes to the scripts.
    void PageScrolled();
    void GetScrollPosition(int32_t& horizontal, int32_t& vertical) const override;
    // The page view moved the page: boxes are drawn and hit-tested at their document position
    // less this one, so every offset computed before is stale.
    void SetScrollPosition(int32_t horizontal, int32_t vertical);
    // Incremented whenever the page or one of its scrolling elements moved: what was found
    // under the mouse must be found again.
    long GetViewChangeCount() const { return mViewChangeCount; }
    void CountViewChange() { ++mViewChangeCount; }
    void GetViewSize(int32_t& width, int32_t& height) const override;
    void GetMargins(int32_t& horizontal, int32_t& vertical) const override;
    bool IsStandardsMode() const override { return mDoctypeLevel > 3; }
    bool IsXHTMLDoctype() const override { return mDoctypeKind == kDoctypeKindXHTML; }
    bool GetAlignCompatibility() const override { return mCompatibility.mComA != 0; }
    bool ShowsBackgroundImages() const override { return mEmbed.mShowBackgroundImages != 0; }
    UInt32 GetLayoutDueTime() const { return mLayoutDue; }

    // ElementDocument: what the page's elements tell and ask (DocumentElements.cpp)
    void GetSitePreferences(const char* url, PrefsScript& prefs) override;
    void AddJavaScript(const char* url, const char* charset, Node* element, bool defer) override;
    void AddJavaScript(const UniChar* text, long length, long column, long line, uint8_t kind, const char* src,
                       const UniChar* forValue, const UniChar* event, bool defer) override;
    const UniChar* GetDefaultStyleSheetType() override;
    void AddStyleSheet(const UniChar* text, long length, int16_t media, const char* base, long column,
                       long line, Node* element) override;
    void StyleSheetChanged() override;
    void ReflowCSS(bool flag) override;
    Node* GetBodyNode() override;
    void AddPFRFont(const char* url) override;
    void SetFavIcon(const char* url) override;
    void PrefetchAdd(const char* url, bool flag) override;
    void AddRSSFeed(const char* url, const UniChar* name) override;
    void AddStdLink(int16_t relation, const char* url, const UniChar* name, int8_t direction) override;
    void SetCookie(const char* cookie) override;
    void SetHTTPRefresh(const UniChar* content, const char* url) override;
    // A Refresh header of the page's response.
    void SetHTTPRefresh(const char* value);
    void SetLinkHeader(const UniChar* content, Node* element) override;
    bool IsKioskMode() override;
    void SetKioskRootPage() override { SetKioskRootPage(true); }
    RGBColor GetTextColor() override { return mTextColor; }
    void SetTextColor(const RGBColor& color) override { mTextColor = color; }
    RGBColor GetLinkColor() override { return mLinkColor; }
    void SetLinkColor(const RGBColor& color) override { mLinkColor = color; }
    RGBColor GetVisitedLinkColor() override { return mVisitedLinkColor; }
    void SetVisitedLinkColor(const RGBColor& color) override { mVisitedLinkColor = color; }
    RGBColor GetActiveLinkColor() override { return mActiveLinkColor; }
    void SetActiveLinkColor(const RGBColor& color) override { mActiveLinkColor = color; }
    long GetLinkVisitedState(const UniChar* url) override;
    int16_t GetBaseFontSize() override { return mBaseFontSize; }
    void SetBaseFontSize(int16_t size) override { mBaseFontSize = size; }
    int16_t GetDefaultFontSize() override { return mDefaultFontSize; }
    void SetDefaultFontFamily(const FontFamilyList* family) override;
    const FontFamilyList* GetDefaultFontFamily() const { return mDefaultFontFamily.get(); }
    // The frame's margins when its frame element gave them; else the caller's defaults stay.
    void GetMargins(int16_t& horizontal, int16_t& vertical) override;
    void OnLoadFrameset(Node* frameset) override;
    void SetCSSProperty(Node* node, const char* property, const char* value) override;

    // What the page's link elements and headers named: its icon, feeds and related pages.
    // Selection and copy (DocumentSelection.cpp). Points are in view coordinates.
    void DefineSelection(long h1, long v1, long h2, long v2);
    // Selects by dragging from a press at a point while the button is held, scrolling the
    // page when the mouse leaves the view above or below; clicks is the press's click count.
    void DefineSelection(Point start, int clicks);
    void SelectAll();
    void RemoveSelection(bool recursive);
    // Removes the selection of every document of the page but the kept one.
    void RemoveSelection(Document* kept);
    bool HasSelection() const;
    // Whether a point of the view lies on the selected text.
    bool HitSelection(Point local);
    // The area the selected text covers in the view, in global coordinates (what a drag of the
    // selection outlines); false when no selected text shows.
    bool GetSelectionRegion(Region& outGlobal);
    // Opens a web address written as plain text at the point (view coordinates) as a click on
    // a link with these modifier keys would; false when there is none.
    bool OpenNonLinkURL(Point local, EventModifiers modifiers);
    // The selected text, blocks, rows and cells parted by carriage returns and tabs; empty
    // without a selection. Kept until the selection goes.
    const std::u16string& GetSelection();
    // The same in the system encoding (UTF-8).
    const std::string& GetSelectionText();
    // The whole page's text in the system encoding, parted the same way.
    std::string GetAllText();
    // Puts the selection on the clipboard as plain and as UTF-16 text; false without one.
    bool ScrapCopy();

    // Find in page (DocumentFind.cpp) with the search words of the settings: a new search
    // (again false) or the next hit; true when one was found and selected.
    bool Search(bool again);
    bool Search(SInt32 position, bool inSelection);
    // Finds again, within the selection when there is one; beeps when nothing is found.
    bool SearchSelection();
    SInt32 GetSearchPosition() const { return mSearchPosition; }
    // Scrolls a hit selected in a layout into view: the scrolling element around it, else the page.
    void ShowHit(TextLayoutObject& layout);

    // The anchor bar (DocumentAnchorBar.cpp): a band 32 pixels high across the view that fades
    // in and out over ten steps, four ticks apart, where a link's target or a found line is.
    // Started on a node (its box's top), or without one at a vertical position in document
    // pixels. The heartbeat advances it (ShowAnchor); the page view paints it (DrawAnchorBar)
    // after the page, in its own coordinates.
    void StartAnchorBar(Node* target, SInt32 position = 0);
    // Takes the pending move once the page (or a fragment move within it) has come: its view
    // scrolls to the element the URL's fragment names (id, else name), marked by the anchor
    // bar when the setting asks for it, or to a remembered position. A frame's and an
    // iframe's page move in their own view; a tab's view calls it for its page.
    void GoToPendingScroll();
    void ShowAnchor();
    void DrawAnchorBar();
    // Steps left, 10 down to 1; 0 while no bar shows.
    SInt16 GetAnchorBarStep() const { return mAnchorStep; }
    // The bar's picture, written out once and loaded through the picture store; the same
    // handle for the whole run (null when it could not be made, and never tried again).
    static void* SetupAnchorBar();

    // The site icon: the URL asked for (empty while none), the image-cache handle once the
    // icon has loaded (null before, or when it failed), and the user the cache draws it for.
    const std::string& GetFavIconURL() const { return mFavIconURL; }
    void* GetFavIcon() const { return mFavIconLoaded ? mFavIcon : nullptr; }
    void* GetFavIconNode() { return &mFavIconUser; }
    const std::vector<PageLink>& GetFeeds() const { return mFeeds; }
    const std::vector<PageLink>& GetStdLinks() const { return mStdLinks; }

    // Pop-ups the blocker refused for this page (DocumentPopups.cpp).
    // Records a refused request (nothing without a URL, or when it is recorded already) and
    // tells the page view (40057).
    void AddBlockedPopup(const char* url, const UniChar* name, const char* features);
    const std::vector<BlockedPopup>& GetBlockedPopups() const { return mBlockedPopups; }
    int CountBlockedPopup() const { return int(mBlockedPopups.size()); }
    // This document or one of its frames has one.
    bool HasBlockedPopups() const;
    // Opens pop-up n (1-based) now, past the blocker, and forgets it.
    void OpenBlockedPopup(int index);

    // The refused pop-ups of this document, then of its frames in order.
    void GetBlockedPopups(std::vector<PageMenuItem>& ioItems);
    // The feeds the page announces (link elements of a feed type), then its frames'.
    bool HasRSSFeeds() const;
    void GetRSSFeeds(std::vector<PageMenuItem>& ioItems);
    // Opens feed n (1-based) of this document, in a new window when asked.
    void OpenRSSFeed(int index, bool newWindow, bool chooseTab, bool background);
    // Whether the same-origin rule is on (the user's same-domain setting): the one reader of
    // the setting, for the checks below and for the script engine's own policy.
    static bool SameOriginCheckOn();
    // Whether a script of this document may reach a document of another page (always, with
    // the same-domain setting off): the two origins agree (SecurityOrigin::MayScript). The one
    // place every script access between pages asks.
    static bool CheckSameOrigin(Document* requester, Document* target);
    // Whether a script of this origin may reach the target page (the origin of a page that
    // started an open, kept with the open).
    static bool CheckSameOrigin(const SecurityOrigin& requester, Document* target);
    // Whether the requester's scripts may send a request to the URL and read its reply: the
    // same scheme, host and port as the page's origin, for a local file the same file (always
    // while the same-origin setting is off). document.domain does not widen it.
    static bool CheckSameOriginURL(Document* requester, CURL& url);
    // The page's origin: set when its page starts, from the address it came from after
    // redirects, from the archive file for a web archive's page; about:blank and a frame
    // without a page take the origin of the page that made them or sent them there, a
    // javascript: URL's result keeps the page's own. Never worked out again later.
    const SecurityOrigin& GetOrigin() const { return mOrigin; }
    // A document a page's script made (an XML reply, a parsed text) is that page's: it takes
    // the page's origin, once, when made.
    void TakeOriginOf(const Document& maker) { mCreatorOrigin = mOrigin = maker.mOrigin; }
    // The security domain: the origin's host, with ":port" when its URL names one.
    const std::string& GetSecurityDomain() const { return mOrigin.GetDomain(); }
    // document.domain: accepted (true) when the text is the host or an ending of it at a label
    // boundary, and not a public suffix; the port is then dropped. Refused: unchanged.
    bool SetSecurityDomain(const char* domain) { return mOrigin.SetDomain(domain); }

    // ExternalFileDocument
    bool IsReloading() override { return mReloadMode != 0; }
    FSSpec* GetWebArchive() override { return mWebArchive.get(); }
    // The number of the session recording of the page this document belongs to; 0 when none.
    long GetSessionID() override;
    // Session recording of this page: switched on it asks where to keep the recording
    // (SessionProtocol::New), whose error leaves it off; switched off it ends it.
    OSErr ActivateSessionProtocol(bool inOn);
    bool SessionProtocolActive() const;

    // Web archives (DocumentArchive.cpp). The page saved with everything it shows into a new
    // archive in the file: its source, its frames' and iframes' pages, pictures, style sheets
    // and scripts, and its frame tree. noErr; fnfErr when the page keeps no source (nothing is
    // written); the archive's error when it cannot be written.
    OSErr SaveAsWebArchive(const FSSpec& inFile);
    // Adds this page and its frames to an archive being written; false when the page keeps no
    // source.
    bool SaveToWebArchive(WebArchive::Writer& ioArchive);
    // The archive the page is read from (null: none). With inReadLayout, a top-level page that
    // the archive shows takes its frames from the frame tree the archive keeps.
    void SetWebArchive(const FSSpec* inArchive, bool inReadLayout);

    // A page shown from a local file gets a watcher of its file and of the local style sheets
    // and scripts it uses (FileUpdateCheck.cpp); any other page has none.
    void ConfigureFileChecker();

    // The network error collector every document reports to (made at program start).
    static class NetworkError* sNetworkError;

private:
    // Single-bit state.
    using enum DocumentFlags::Flag;
    void SetFlag(UInt32 flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    void UpdateDoctypeLevel() { SetDoctypeLevel((mFlags & kStrict) ? mDoctypeKind : std::min<long>(mDoctypeKind, 3)); }
    bool IsTopLevel() const { return mParent == nullptr || (mFlags & kActsAsTopLevel); }

    void Initialize();
    void ResetPageColors();
    // Drops the references the document holds to a node that leaves the tree or dies.
    void ForgetNode(Node* node);
    void TakeNextDocumentID();
    void RemoveDocument();
    // The blink timer made for the first blinking element, deleted with the last.
    void UpdateBlinkTimer();
    void StartDownload();
    void ApplyDefaultStyleHeader(const char* text);
    void BroadcastText(MessageT message, const char* text);
    void UpdateBusyState();
    long ScriptFlags() const;
    Zeph* ParentEngine() const;
    Zeph* TopEngine();
    // Step 8 of the accept decision: the response is a page the program generated.
    bool HandOverToDownloadManager(DownloadAcceptQuery& query);
    // An image opened as a page: the page written around it replaces the response.
    // Shows the page the program wrote around the response's content (an image, a plug-in's
    // file) in place of the response.
    bool ShowGeneratedPage(DownloadAcceptQuery& query, std::unique_ptr<LStream> page);
    // Whether a plug-in claims the URL's file name.
    static bool PluginClaimsName(CURL* url);
    void DropPendingResults();
    void ApplyExternalFilesIfComplete();
    void DeliverScript(PageExternalFile& record);
    // Deferred script files of the page, fetched once the parse has ended (in their order).
    void LoadDeferredScripts();
    void ClearStyleSheets();
    void FollowImports(long parentIndex, const std::function<void(StyleSheet&)>& change);
    bool IsImportedBy(long child, long parent) const;
    bool ImportsItself(CSS2Parser* owner, const char* url) const;
    void DeleteTree();
    // One frameset level: its frame and frameset children, as many as it has cells.
    void BuildFrameset(Node* frameset, bool noLoad, bool bordered, long depth);
    void BuildFrame(NodeFrame* frame, bool noLoad, bool bordered, bool noResize, long depth);

    DocumentView* mView = nullptr;                      // not owned; null for detached documents
    // Declared before the sheets, which outlive the destructor's body and tell it when they go.
    std::unique_ptr<DocumentStyleErrors> mStyleErrors;
    Document* mParent = nullptr;                        // not owned
    std::vector<Document*> mChildren;                   // frames and iframes, not owned (they unregister)
    Zeph* mEngine = nullptr;                            // made and closed through DocumentServices
    std::unique_ptr<DocumentScriptState> mScriptState;  // the script half's, made on its demand
    long mDocumentID = 0;
    bool mNetworkErrorForNextPage = false;  // a network error of the load whose file is still to start
    Download* mPageDownload = nullptr;      // the download bringing the page's file; not owned (see Download::IsLive)
    bool mPageCut = false;                  // its file reached kMaxPageBytes: what comes after is dropped
    UInt32 mFlags = 0;

    CURL mURL;
    CURL mLoadingURL;
    std::unique_ptr<CURL> mBaseURL;
    std::u16string mBaseTarget;
    std::string mReferer;
    std::string mBaseFromReferer;  // a frame without its own URL resolves against its referrer
    std::string mContentType;
    std::string mCharset;
    SInt8 mContentTypeRank = 0;
    SInt8 mCharsetRank = 0;
    std::u16string mTitle;
    std::u16string mName;
    std::unique_ptr<FSSpec> mWebArchive;
    SInt64 mLastModified = 0;

    std::vector<DocumentScriptTimer> mScriptTimers;
    bool mFastScriptTimer = false;

    PrefsDisplay mDisplay;
    PrefsEmbed mEmbed;
    PrefsScript mScript;
    PrefsNetwork mNetwork;
    PrefsCookie mCookie;
    PrefsCompatibility mCompatibility;

    // Opening
    std::unique_ptr<HistoryDocument> mHistoryEntry;
    std::unique_ptr<HistoryDocument> mDelayedOpen;  // an open that waits for the page's script
    OpenDocSource mDelayedSource{};
    SInt8 mDelayedReload = 0;
    OpenDocSource mOpenSource = kOpenDocNoReferrer;
    SInt8 mReloadMode = 0;
    SInt32 mPendingScroll = 0;
    SInt16 mScriptNesting = 0;
    SInt16 mHistoryIndex = 0;

    // Pending download results, applied by the next tick.
    std::unique_ptr<CURL> mPendingURL;
    std::optional<std::string> mPendingContentType;
    std::optional<std::string> mPendingCharset;
    std::unique_ptr<CHandleStream> mPendingData;
    long mPendingFinishFile = -1;
    long mPendingFinishDownload = -1;
    std::vector<std::string> mPendingLinkHeaders;     // Link headers of the page about to start
    std::optional<std::string> mPendingDefaultStyle;  // its Default-Style header
    std::optional<std::string> mPendingRefresh;       // its Refresh header

    // The page
    std::unique_ptr<ElementList> mElementList;
    std::unique_ptr<UnicodeText> mDecoder;
    std::unique_ptr<Parser> mParser;
    Node* mRoot = nullptr;  // owned: deleting it deletes the tree
    long mLoadCount = 0;
    long mOpenTableWeight = 0;
    UInt32 mLayoutDue = 0;                                // 0 none, 1 at once, else the tick it is due
    std::unique_ptr<std::vector<Node*>> mPartialLayouts;  // boxes laid out alone; null: none asked
    bool mFullLayout = false;                             // a whole-page layout is pending
    bool mLayoutHoldsCount = false;                       // the pending layout holds one load count
    bool mParseHoldsCount = false;                        // the parse holds one load count
    long mLoaderCounts = 0;                               // counts held by external loads that hold the parser
    // The window's activation reaches the scroll bars of the page's elements and its form
    // controls.
    void SetControlsActive(bool active);

    UniChar mPendingAccessKey = 0;                        // HandleAccessKeyDelayed's key, 0 for none
    UInt32 mLastServiceTick = 0;                          // the last heartbeat that serviced a background page
    bool mCountedInParent = false;                        // this frame's load holds one count of its parent's
    bool mCountedForChild = false;                        // a frame reopened this complete page
    // Frames
    bool mHasFrameset = false;           // the parser announced a frameset
    short mFrameCounter = 0;             // frames with src opened by the last build: picks child history entries
    Node* mFrameElement = nullptr;       // the frame element showing this document (its parent's); not owned
    long mFrameDepth = 0;                // frameset cells above this document, counted from the top page
    bool mCountedInFrameset = false;     // this frame's load is counted by the framesets around it
    std::map<Node*, SInt16> mCellLoads;  // frameset cells (frames, nested framesets) with loads below
    SInt32 mScrolling = 2;
    SInt32 mScrollingMode = 2;
    bool mRefreshAfterLayout = false;  // the view is redrawn after the layout run
    bool mLayingOut = false;           // a layout run is under way
    // The tree's style is final (parsing ended, or the sheets applied again): the next full
    // layout first makes the generated content and the stacking lists from it.
    bool mContentPending = false;
    // A page still arriving is shown as it comes: data feeds so far and at the last layout,
    // one more layout owed after a layout while parsing (for what the parser took in since),
    // and whether a layout has filled the view yet (the first screenful).
    unsigned long mDataFeeds = 0;
    unsigned long mFeedsAtLayout = 0;
    unsigned long mFeedsAtLastRun = 0;
    UInt32 mArrivingLayoutTicks = 0;  // how long the last layout while parsing took
    UInt32 mArrivingLayoutEnd = 0;    // and when it ended
    double mLayoutSeconds = 0;        // every layout's time, added up
    bool mSettleLayout = false;
    bool mFirstScreenShown = false;
    // The layout due is the one that shows the first screenful: deep tables do not hold it.
    bool mFirstScreenDue = false;
    SInt32 mDocumentWidth = 0;
    SInt32 mDocumentHeight = 0;
    std::unique_ptr<RefreshTimeout> mRefreshTimer;
    std::unique_ptr<class PrintDocumentDelayed> mPendingPrint;
    // A printing copy's controls and the state the user left in their sources (Clone), given
    // to them once the copy is styled (BeginPrint).
    std::vector<std::pair<Node*, std::u16string>> mCopiedControls;
    std::unique_ptr<BlinkTimer> mBlinkTimer;  // while the blinking list is not empty
    std::unique_ptr<StopDocumentDelayed> mPendingStop;
    bool mBlinkHidden = false;
    unsigned char mDoctypeKind = 0;
    long mDoctypeLevel = 0;
    SInt8 mLastBusyState = -1;
    short mMarginH = -1;
    short mMarginV = -1;
    bool mErrorDocumentRegistered = false;
    FloatRegistry mFloats;
    int32_t mPositionGeneration = 1;
    int32_t mScrollH = 0;  // the page view's scroll position, document pixels
    int32_t mScrollV = 0;
    long mViewChangeCount = 0;
    // The anchor bar: steps left (0: none), the tick of the next step (-1: the next tick), its
    // node (its position is found anew at each step) or, without one, its document position.
    SInt16 mAnchorStep = 0;
    SInt32 mAnchorDue = 0;
    NodeRef mAnchorNode;
    SInt32 mAnchorPosition = 0;
    SInt32 mActiveFormElement = -1;                             // into the form controls, see GetFormControls
    std::map<DocumentNodeList, std::vector<Node*>> mNodeLists;  // in the order the nodes were added
    // The nodes of each list, so that adding asks whether one is there already in constant time.
    std::map<DocumentNodeList, std::unordered_set<const Node*>> mNodeListMembers;
    // Image elements whose load the page counts until it ends (not owned; compared only).
    std::vector<const void*> mImageLoads;
    std::vector<DOMCacheEntry> mDOMCache;  // lookups that found nothing
    // The elements of the tree by id (node references, the first in document order), made by
    // one walk when a lookup needs it and forgotten with the lookup cache: a script asking
    // for ids again and again walks the page once, not once per call.
    std::unordered_map<std::u16string, int32_t> mIDIndex;
    bool mIDIndexMade = false;
    std::vector<Node*> mDetachedNodes;  // removed nodes kept while scripts may reach them
    StyleSheet* mScriptStyleRules = nullptr;  // in mPageSheets while there is one
    // The same nodes, to know one without a walk of them all: a script that takes thousands of
    // elements off the page asks once per element.
    std::unordered_set<const Node*> mDetachedMembers;
    std::vector<std::pair<Node*, Node*>> mNestingCorrections;
    std::map<Node*, std::string> mObjectContentTypes;

    // External files: the batch being fetched, and the URL texts of every one of the page.
    std::vector<PageExternalFile> mExternalFiles;
    long mExternalAnswers = 0;
    std::vector<DeferredScriptFile> mDeferredScripts;
    std::vector<std::string> mExternalFileURLs;
    // The bytes of every style sheet and script of the page as they came, for saving it.
    std::unordered_map<std::string, std::string> mExternalFileBytes;
    std::unique_ptr<class FileUpdateCheck> mFileChecker;
    // The URLs the page's @import rules loaded: each sheet is imported once per page.
    std::unordered_set<std::string> mImportedSheetURLs;
    // Loaders whose batch was applied while they were still delivering it: freed on the next tick.
    std::vector<std::unique_ptr<ExternalFileLoader>> mDeletedLoaders;

    // Style sheets
    std::vector<std::unique_ptr<StyleSheet>> mPageSheets;
    std::vector<std::u16string> mAlternateTitles;
    long mActiveTitle = 0;
    std::optional<std::u16string> mPreferredTitle;
    std::optional<std::u16string> mDefaultStyleSheetType;
    std::vector<std::string> mPendingLinks;
    short mBaseFontSize = 16;
    short mDefaultFontSize = 16;

    // What the page's elements set
    RGBColor mTextColor{};
    RGBColor mLinkColor{};
    RGBColor mVisitedLinkColor{};
    RGBColor mActiveLinkColor{};
    std::unique_ptr<FontFamilyList> mDefaultFontFamily;
    // Link addresses as written and as resolved against the base URL and charset named here,
    // for the visited test of every link styled (a page's links repeat; each restyle asks again).
    std::string mResolvedLinksBase;
    std::unordered_map<std::u16string, std::string> mResolvedLinks;
    std::string mFavIconURL;
    void* mFavIcon = nullptr;  // the image cache's handle, checked by the cache before use
    bool mFavIconLoaded = false;
    bool mFavIconNamed = false;  // a link element named the icon: the site's default does not replace it
    char mFavIconUser = 0;       // its address is the icon's user in the image cache
    std::unique_ptr<StringList> mCertificates;
    SInt32 mCertificateCount = 0;
    // The page's link prefetchers, made on first use; links go to them in turn.
    static constexpr int kPrefetchers = 3;
    std::unique_ptr<Prefetch> mPrefetchers[kPrefetchers];
    int mPrefetchIndex = 0;
    std::vector<PageLink> mFeeds;
    std::vector<PageLink> mStdLinks;
    std::vector<BlockedPopup> mBlockedPopups;

    // Selection and find
    bool mHasSelection = false;
    bool mSelectionTextMade = false;
    std::u16string mSelectionText;
    std::string mSelectionSystemText;
    int mLastClickCount = 0;
    SInt32 mSearchPosition = 0;

    // The page's origin (with its document.domain), and the origin of the page that made this
    // document (its parent, or the page that opened its window), which about:blank takes.
    SecurityOrigin mOrigin;
    SecurityOrigin mCreatorOrigin;
    bool mKeepOriginForNextPage = false;  // the next page is what a script of this one wrote
    bool mPageFromArchive = false;        // the page loading is read from mWebArchive

    static long sNextDocumentID;
    static std::vector<Document*> sLiveDocuments;  // every document alive, for FindDocumentWithID
};
