#pragma once

// What a Document asks of the subsystems above it: its page view (the BrowserArea of the
// browser window, DocumentView below), and, through one installable object, the browser
// windows, the global history, the kiosk lists, the site settings, the download manager's
// item list and the script engine's window binding. The browser installs the real services
// as each subsystem starts; tests install recording ones.
//
// The default answers are the honest ones for an absent subsystem: the global settings for
// every URL, no kiosk, no history kept, no window can be opened (false, or no engine for a
// page's window.open) and no download item taken; script engines come from the script half.

#include "document/tree/FrameDocumentPtr.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <vector>

class CURL;
class Document;
class DocumentMouse;
class FSSpec;
class Node;
class Zeph;
struct PrefsCompatibility;
struct PrefsCookie;
struct PrefsDisplay;
struct PrefsEmbed;
struct PrefsNetwork;
struct PrefsScript;

// What the page view is told of a frame whose child document it is to place: the frame as the
// page builds it. The view lays out the frameset's cells (sizes, borders, spacing) itself.
struct FrameRequest {
    const UniChar* name = nullptr;  // the frame's name attribute; null without one
    // What the page opens in it next: the src resolved against the page's base URL,
    // "about:blank" for an empty src, "about:recursion" when the recursion guard refused it;
    // null when the frame has no src (it stays empty) or nothing is to be opened.
    const char* url = nullptr;
    SInt32 scrolling = 2;    // 0 never, 1 always, 2 automatic
    SInt16 marginWidth = 0;  // pixels
    SInt16 marginHeight = 0;
    bool bordered = true;   // the cell draws a border
    bool noResize = false;  // its borders cannot be dragged (noresize, or a cell of a grid)
    long depth = 0;         // frameset cells around it, counted from the top page
    // The kiosk's own root frame: its document gets a script window of its own, with no
    // parent or top window above it.
    bool isolated = false;
};

// The page view that shows a top-level document and its frames; it hears the document's
// broadcasts. A document without one (detached, or a tool) works on without the calls.
class DocumentView : public LListener {
public:
    ~DocumentView() override;

    // The window that opened this tab by script, as the opener engine; null without one.
    virtual Zeph* GetOpener() = 0;
    // The view's main (top) document, for a kiosk root page asking for its top document.
    virtual Document* GetMainDocument() = 0;
    // Text size: the view's font size in pixels and its zoom factor.
    virtual short GetFontSize() = 0;
    virtual float GetFontScalingFactor() = 0;
    // The size of the view in pixels.
    virtual void GetViewSize(SInt32& width, SInt32& height) = 0;

    // A page in the background (a tab that is not in front) is serviced by its heartbeat
    // less often, the more so the more tabs its window has; 0 tabs: the view has no window.
    virtual bool IsViewActive() { return true; }
    virtual int CountWindowTabs() { return 0; }

    // The view's mouse handling of the document it shows (a click from the keyboard goes
    // through it, so that its focus follows); null when the view takes no clicks.
    virtual DocumentMouse* GetDocumentMouse() { return nullptr; }

    // Whether the view shows its page's site icon (a tab of a browser window does): only then
    // does the page ask for one. The view hears when the icon has come or gone.
    virtual bool ShowsSiteIcon() { return false; }
    virtual void SiteIconChanged() {}

    // The page was laid out: the whole view is to be drawn again.
    virtual void Refresh();
    // A part of the page changed: a rectangle in view coordinates (the document's position
    // less its scroll position) is to be drawn again, at once with updateNow; null for the
    // whole view.
    virtual void InvalidateView(const Rect* viewRect, bool updateNow);

    // Scrolls a document of the view to a position in document pixels. The base view has no
    // scroll bars: the document keeps the position as its own.
    virtual void ScrollDocument(Document& document, SInt32 h, SInt32 v);

    // Frames: a new child document of the page, made with this view, the page as parent, the
    // page's printing state and the request's isolation, placed in the frame's cell. Null when the view shows no frames (the frame stays empty);
    // the base view has no frameset cells.
    virtual FrameDocumentPtr CreateFrameDocument(Document& page, Node* frame, const FrameRequest& request);

    virtual void StartLoading(CURL& url) = 0;
    virtual void FinishLoading() = 0;
    virtual void TitleChanged() = 0;
    virtual void SetName(const UniChar* name) = 0;
    // The page is about to leave: the view records it, as it is now, at its back/forward index.
    virtual void UpdateHistory(SInt16 index) = 0;
    // The next page to load (a reload) replaces the current back/forward entry.
    virtual void ReplaceNextHistoryEntry() {}
    // Queued opens of the view (dropped when a document's delayed open is dropped).
    virtual void RemoveDelayedURL() = 0;

    // What the page's scripts ask of the view: a step in its back/forward list (history.go),
    // the number of entries in that list, closing its tab or window (window.close), and the
    // status text (window.status; defaultStatus with isDefault). The base view keeps no list,
    // closes nothing and shows no status.
    virtual void ScriptHistoryStep(SInt16 step) { (void)step; }
    virtual SInt32 CountHistoryEntries() { return 1; }
    virtual void ScriptCloseWindow() {}
    // A page's script asked to print it (window.print()): the view asks the user with the
    // print dialog and prints. The base view prints nothing.
    virtual void PrintPage() {}
    virtual void ScriptSetStatus(const std::string& text, bool isDefault) {
        (void)text;
        (void)isDefault;
    }
    // A status for work that holds the program for a moment (starting the Java VM): shown and
    // drawn at once, since no event is handled before the work ends. The base view shows none.
    virtual void ShowStatusNow(const std::string& text) { (void)text; }

    // The page's error list: a document registers its URL under its id before its first
    // error; id 0 removes the whole report. tag and attribute are the ids of the markup a
    // message speaks of (0: none).
    virtual void AddErrorDocument(long id, const char* url) = 0;
    virtual void AddError(long id, unsigned char kind, short line, short column, short tag, short attribute, short code,
                          const char* text, long textLength) = 0;
    virtual void RemoveErrorDocument(long id) = 0;
    virtual void UpdateErrorReport() = 0;
    // A script error or warning of one of the view's documents, for its script debugger's
    // list (runtime: reported while the script ran, else while it was parsed; line -1: no
    // position). The base view keeps no list.
    virtual void SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                                const std::string& source, long documentID) {
        (void)runtime, (void)error, (void)column, (void)line, (void)message, (void)source, (void)documentID;
    }
};

class DocumentServices {
public:
    virtual ~DocumentServices();

    // Site settings for a URL text (null: the global ones). Each record is filled in full.
    virtual void GetPreferences(const char* url, PrefsDisplay& display, PrefsEmbed& embed, PrefsScript& script,
                                PrefsNetwork& network, PrefsCookie& cookie, PrefsCompatibility& compatibility);

    // Kiosk mode: whether a URL's site may be shown; an alert by resource number.
    virtual bool KioskContainsSite(CURL& url);
    virtual void ShowAlert(SInt16 resourceID);
    // A page was asked for while the program works offline and is not in the cache: asks the
    // user whether to go online. Answers the question's ending message (900 go on, 901 not);
    // by default nobody is asked and the page stays offline.
    virtual MessageT AskToGoOnline();

    // Adds a visited URL (already without user name and password) to the global history.
    virtual void AddToGlobalHistory(const char* url);
    // Whether a URL text is in the global history (links to it show as visited).
    virtual bool IsInGlobalHistory(const char* url);

    // Opens a URL in a new window or tab (a target name on the URL names the new one); false
    // when no window could be opened.
    virtual bool OpenBrowserWindow(CURL& url, const char* referrer, const FSSpec* archive, bool newWindow,
                                   bool chooseTab, bool background);

    // Opens the first URL in a new window and each of the others in a tab of that window
    // (a window of its own each where tabs are off); false when no window could be opened.
    virtual bool OpenWindowWithTabs(const std::vector<std::string>& urls);

    // A page's window.open (and a link target the page's own frames do not have): opens the
    // URL in a frame, a tab or a new window by the target name and the features text, unless
    // the pop-up blocker refuses it (force: a blocked pop-up the user chose to open). Answers
    // the script engine of the page that receives the URL; null when nothing was opened.
    virtual Zeph* OpenWindowForPage(Document* requester, const char* url, const UniChar* target, const char* features,
                                    bool force);
    // The pop-up rule for a new window or tab a page's script asks for without the user's action
    // (a form it submits, a link it clicks, to _blank or an unknown name): the requester's and
    // the URL's site settings must both allow pop-ups.
    virtual bool MayOpenPopupForPage(Document* requester, const char* url);

    // Hands a response over to the download manager (the running download when given);
    // false when nothing took it. By default the program's download manager takes it.
    virtual bool AddToDownloadManager(const char* url, const char* referrer, bool openWindow, bool removeWhenDone,
                                      bool liveStream, void* download);
    // Adds a URL to the download manager: with edit, its properties dialog comes first; without,
    // it starts at once as a single file unless its name says it is a page.
    virtual bool DownloadURL(const char* url, const char* referrer, bool edit);

    // The script engine of a page: made for the document (by its id), rebound to the new id
    // at each page start, closed with the document. Null: the document runs without scripts.
    // By default the installed script half does it (DocumentScripting.h).
    virtual Zeph* OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                                   long timeLimit);
    virtual void ChangeWindowContents(Document& document, Zeph* engine, Zeph* parent, Zeph* top, long flags);
    virtual void CloseScriptWindow(Document& document, Zeph* engine);

    // Shows a source in the program's source window, selecting the token at the line and
    // column: the text when given, else the file decoded in the charset. False when nothing
    // shows sources (the default).
    virtual bool ShowSourceWindow(const UniChar* text, long length, const FSSpec* file, const char* charset, short line,
                                  short column);
};

// The page services' source view: the source of the document (or of the URL, a local file,
// or the text given) at a line and column, in the program's source window. With a text the
// text is shown; else a local file is shown decoded in the page's charset, else the text the
// page's decoder made of the bytes that came. Nothing in kiosk mode; false when there was
// nothing to show.
bool ShowDocumentSource(Document& document, short line, short column, const char* url = nullptr,
                        const UniChar* text = nullptr, long length = 0);

// The services in use; never null.
DocumentServices& GetDocumentServices();
// Installs services (null puts back the defaults); the caller keeps ownership.
void SetDocumentServices(DocumentServices* services);
