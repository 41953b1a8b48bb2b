#pragma once

// The browser's document window (view resource 1200): every page the user sees lives in one
// of its tabs, each a page view (BrowserArea) inside the content pane. The window keeps the
// ordered tabs and the current one, forwards page operations to the current tab, keeps its
// title and status line in step with it, opens pages in itself, a new tab or a new window by
// the rules of WindowOpening.h, runs its commands and keys, owns at most one sheet, claims one
// of fifty window numbers that selects its remembered place, and closes with its last tab
// (except in kiosk mode, where it stays, empty).
//
// Toolbars, the tab bar and the location and search fields are panes of the resource; a
// window made without one of them skips what would use it.

#include <memory>
#include <string>

#include "browser/window/TabList.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Find.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"

class BrowserArea;
class Document;
class Zeph;
class FSSpec;
class HistoryDocument;
class SheetWindow;
class ViewData;
class WindowToolbars;

class BrowserWindow : public LWindow, public LListener, public LPeriodical, public PlacedWindow, public FindText {
public:
    static constexpr SInt16 kWindowID = 1200;
    static constexpr PaneIDT kStatusBar = 100, kStatusCaption = 110, kTabBar = 600, kContentPane = 700;
    static constexpr PaneIDT kLocationField = 301, kNavLocationField = 203;
    static constexpr PaneIDT kLocationArea = 320, kNavLocationSlot = 835;
    static constexpr PaneIDT kSearchField = 302, kNavSearchField = 202;
    static constexpr int kWindowNumbers = 50;
    static constexpr const char* kUntitledWindowName = "Tolm";  // a window without a page title
    // The sheets: a favourite's title, open an address, search the web, confirm closing.
    static constexpr SInt16 kFavoriteSheet = 225, kLocationSheet = 226, kSearchSheet = 227, kCloseSheet = 228;
    // Replace a file of the chosen name (Save As)?
    static constexpr SInt16 kReplaceSheet = 2280;

    BrowserWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuper);
    ~BrowserWindow() override;
    // The view class "BrWn"; registered with RegisterBrowserWindowClasses.
    static LPane* CreateFromData(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // --- Tabs ---
    // A new tab after inAfterIndex (-1 at the end, 0 first); a background one stays behind the
    // current tab unless it is the only one. Null when tabs are not allowed (unless forced)
    // or the window has no content pane.
    BrowserArea* CreateTab(int inAfterIndex, bool inBackground, bool inForce = false);
    void SetCurrentTab(BrowserArea* inArea);
    void SetCurrentTab(int inIndex);
    // The current tab; a stale index answers null once and makes the first tab current.
    BrowserArea* GetCurrentTab();
    int GetIndex(const BrowserArea* inArea) const { return mTabs.IndexOf(inArea); }
    BrowserArea* GetTab(int inIndex) const { return mTabs.Get(inIndex); }
    int CountTabs() const { return mTabs.Count(); }
    int GetCurrentIndex() const { return mTabs.GetCurrentIndex(); }
    // Deletes the tab; the window closes with its last tab unless it is a kiosk window. The
    // window may be gone when this returns.
    void DeleteTab(int inIndex);
    void DeleteTab(BrowserArea* inArea) { DeleteTab(GetIndex(inArea)); }
    // The first tab with exactly this name; whether any tab answers a link target.
    BrowserArea* GetNamedBrowserArea(const UniChar* inName) const;
    bool ContainsTarget(const UniChar* inTarget) const;
    bool AreTabsAllowed() const { return mTabsAllowed; }
    // Empties the tab bar and fills it again from the tabs.
    void InitTabToolbar();

    // --- Opening ---
    // Opens a URL in a window: this or the front browser window, one of its tabs or a new
    // tab, or a new window, by the flags and the settings. Answers the window used, or null
    // (the history entry is then dropped).
    static BrowserWindow* Open(const CURL& inURL, const char* inReferrer, const FSSpec* inFile, bool inNewWin,
                               bool inAsTab, bool inInBack, BrowserWindow* inWindow,
                               std::unique_ptr<HistoryDocument> inHistory);
    static BrowserWindow* Open(const CURL& inURL, bool inNewWin);
    // Opens in this window, in the tab the URL's target names (or the current one).
    void Open(const CURL& inURL, const char* inReferrer, const FSSpec* inFile,
              std::unique_ptr<HistoryDocument> inHistory);
    // A URL text typed or chosen here, where the modifier keys held now say.
    void OpenPage(const char* inURL);
    // The page of a tab again in a new window (the tab stays).
    void TabIntoWindow(int inIndex, bool inBackground);
    // A page's window.open (ScriptWindowOpen.cpp): the URL, resolved against the requesting
    // document, goes to a frame or tab of that name, else to a new tab or window unless the
    // pop-up rules refuse it (inForce: the user opens a pop-up the blocker refused). A new
    // window takes its size, place and toolbars from the features text. Answers the engine
    // of the page that receives the URL, null when nothing opened.
    static Zeph* Open(Document* inDocument, const char* inURL, const UniChar* inTarget, const char* inFeatures,
                      bool inForce);
    // Whether the requesting page may open a window now: inside a user action the site's
    // "from a user action" setting, else its "at other times" setting.
    static bool MayOpenPopup(Document* inDocument, const char* inURL, bool inUserAction, bool* outToolbars = nullptr);

    // --- The current page ---
    std::u16string GetCurrentTitle();
    std::string GetCurrentURL();
    bool IsBusy();
    // The current tab's script timers: any waiting, and any fast one.
    bool HasScriptTimer();
    bool HasFastScriptTimer();
    bool IsSecure();
    // The current tab's pictures (BrowserArea's of the same names).
    long GetAnimationStatus();
    bool IsImageMissing();
    void LoadImages();
    void AnimateImages(bool inOn);
    void StopLoading();
    void Reload(bool inFromServer);
    void ReRender(bool inReload);
    // Whether the current tab has entries before (negative direction) or after the current one.
    bool HasHistory(int inDirection);
    // Steps back (negative) or forward; a load under way is stopped and kept first.
    void GoHistory(int inSteps);
    // Appends the titles before (negative direction) or after the current entry, nearest first.
    void GetHistory(std::vector<std::u16string>& outTitles, int inDirection);

    // --- Display ---
    void SetStatus(const std::string& inText);
    void SetTitle(const std::u16string& inTitle);
    void SetBusy(bool inBusy);
    // The current page's site icon came or went: the icon before the location field and the
    // tab bar are drawn again.
    void UpdateFavIcon();
    // The links toolbar's buttons emptied and filled with the current page's links.
    void InitStdLinksToolbar();
    std::string GetStatusText();

    // --- The status bar's buttons (WindowStatusBar.cpp) ---
    // The window hears the buttons; their icons follow the icon set.
    void InitStatusBar();
    // The lock shows while the current page came over a secure connection; a click on it
    // (message 101) opens the page's certificate chain.
    void SetSecure(bool inSecure);
    // The blocked pop-up and feed buttons show while the current page has refused pop-ups or
    // announces feeds; the online button's icon follows the offline setting.
    void UpdatePopupBlockerStatus();
    void UpdateRSSFeedStatus();
    void AdjustOnlineIcon();
    // The status bar's icons moved to the icon set in use.
    void AdjustStatusIcons();
    // Lock, pop-up and feed buttons for the current tab.
    void UpdateStatusButtons();
    void OpenCertificate();
    // The menus of the blocked pop-up button (allow the site's pop-ups from now on, or open
    // one of them) and of the feed button.
    void OpenBlockedPopup();
    void OpenRSSFeed();

    // --- Commands, keys, focus ---
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    // A key the window may take before the page: true when it was used. With inForward the
    // keys the window does not take go to the current tab (keys passed on by fields).
    // A search with the default engine for the current tab's selected text, in a new window.
    void SearchForSelection();
    bool KeyPress(const EventRecord& inKeyEvent, bool inForward = true);
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // The keyboard focus to the page (true) or the location field (false); remembered for
    // the next activation while the window is in the background.
    void SetTabFocus(bool inToPage);
    // The Tab key: the focus moves on from the location field to the search field, the page,
    // and back to the location field (fields that are not shown are passed over). On the
    // page it walks the form controls of the top document and then of each frame and iframe,
    // each document itself a stop before its controls.
    void TabKeyPress(bool inForward);
    // Return or Enter: true when the window used it (submitting the page's active form).
    bool ReturnKeyPress(const EventRecord& inKeyEvent);
    SInt16 GetFocusState() const { return mFocusState; }

    // Find and Find Again with the front window as target: the current tab's page.
    bool Search(bool inAgain) override;

    // --- Save As (WindowSaveAs.cpp) ---
    // Asks where to save the current page under a name made from its title, and in which
    // format (the page's text, its source, or a web archive, remembered as the save-page
    // setting); a file that exists already is replaced only when the user says so in a sheet.
    void SaveAs();
    enum : UInt8 { kSaveText = 0, kSaveSource = 1, kSaveWebArchive = 2 };
    // Writes the current page into the file in the format, replacing it in one step: its text,
    // its source as it was loaded (the local file, else the bytes that came), or a web archive
    // with its frames, pictures, style sheets and scripts; false with the reason in the status
    // line.
    bool SavePage(const FSSpec& inFile, UInt8 inFormat = kSaveSource);

    // --- Sheets ---
    void OpenSheetDialog(SInt16 inSheetID, const std::string& inText);
    void CloseSheetDialog(SInt16 inSheetID);
    void ProcessSheetValue(SInt16 inSheetID, const std::string& inText);
    SheetWindow* GetSheet() const { return mSheet; }

    // --- Messages and time ---
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void SpendTime(const EventRecord& inMacEvent) override;

    // The close box: with several tabs and the confirmation setting on, the closing sheet.
    void AttemptClose() override;
    // Every way a window closes ends here; the last browser window tells sLastWindowClosing
    // first, while it still shows its pages.
    void DoClose() override;
    static void (*sLastWindowClosing)();
    // The kiosk home button (message 40047) returns the kiosk to its home page through this
    // (installed by kiosk mode).
    static void (*sKioskHome)();
    // The tab menu's Bookmark Tab (the tab's index) and Bookmark All Tabs go through these
    // (installed by the program with the bookmark dialogs); offered only when installed.
    static void (*sBookmarkTab)(BrowserWindow& window, int tabIndex);
    static void (*sBookmarkTabGroup)(BrowserWindow& window);
    // Another tab of a window came to the front (the program ends a reading aloud through it).
    static void (*sTabChanged)();
    // The bars above and below the content follow the window's size.
    void DoSetBounds(const Rect& inBounds) override;
    // The toolbars, the location toolbar's split and the status bar; null before creation ends.
    WindowToolbars* GetToolbars() const { return mToolbars.get(); }
    // The window in toolbar configure mode (one at a time), or null.
    static BrowserWindow* sConfiguringToolbar;

    // Moves and sizes the window as a script's window.open asked (-1: not given); the window
    // then no longer remembers its place.
    void SetJavaScriptWindowSize(SInt32 inWidth, SInt32 inHeight, SInt32 inOuterWidth, SInt32 inOuterHeight,
                                 SInt32 inLeft, SInt32 inTop);

    bool WasSizedByScript() const override { return mSizedByScript; }
    void SetSizedByScript() { mSizedByScript = true; }
    bool IsKioskWindow() const { return mKiosk; }
    SInt16 GetWindowNumber() const { return mWindowNumber; }
    UInt32 GetUniqueWindowID() const { return mUniqueWindowID; }

    // The frontmost browser window, or null.
    static BrowserWindow* GetTopBrowser();
    // Makes a window 1200 (shown); null when it cannot be made.
    static BrowserWindow* OpenNewWindow(bool inBehind);

    static UInt32 sUniqueWindowID;
    static SInt32 sWindowNo[kWindowNumbers];  // the unique id holding each number, -1 free
    static bool sWindowNoValid;

protected:
    void FinishCreateSelf() override;
    void ActivateSelf() override;
    void DeactivateSelf() override;
    void DrawSelf() override;

private:
    // One step of the Tab key's walk on the page; false past its last document (before its
    // first, going back).
    bool TabThroughPage(BrowserArea& ioArea, bool inForward);
    // ListenToMessage's groups; false for a message of another group.
    bool HearCommand(MessageT inMessage, void* ioParam);
    bool HearPageState(MessageT inMessage, BrowserArea* area);
    bool HearTabsAndFields(MessageT inMessage, void* ioParam);
    // ObeyCommand's groups; false for a command of another group.
    bool ObeyTabCommand(CommandT inCommand, void* ioParam);
    bool ObeyToolbarCommand(CommandT inCommand, void* ioParam);
    void ClaimWindowNumber();
    // A page's window.close asked for the tab earlier; a new load into it takes that back.
    void CancelClose(BrowserArea* inArea);
    static Zeph* OpenInScriptTab(BrowserWindow* inWindow, BrowserArea* inTab, Document* inDocument, CURL& ioURL,
                                 const UniChar* inTarget, Zeph* inOpener);
    static BrowserWindow* MakeScriptWindow(Document* inDocument, const UniChar* inTarget, const char* inFeatures,
                                           bool inToolbars, Zeph* inOpener);
    void SetButtonStatus();
    WindowCommandState CommandState();
    void CloseTabUnlessLastKiosk(int inIndex);
    void KeepOnlyTab(int inIndex);
    bool ConfirmClose();

    TabList<BrowserArea> mTabs;
    LView* mContentPane = nullptr;
    bool mTabsAllowed = true;
    bool mKiosk = false;
    bool mSizedByScript = false;
    bool mFocusPageOnActivate = false;
    SInt16 mFocusState = 1;
    SInt16 mWindowNumber = 0;
    UInt32 mUniqueWindowID = 0;
    UInt32 mBusyDeadline = 0;
    SheetWindow* mSheet = nullptr;
    bool mSheetClosed = false;
    bool mCloseConfirmed = false;
    // Tabs whose page asked to close (a script's window.close): deleted on the next idle pass,
    // never inside the page view's own message.
    std::vector<BrowserArea*> mClosing;
    std::u16string mTitle;
    std::unique_ptr<FSSpec> mPendingSave;  // the file the replace sheet asks about
    UInt8 mPendingSaveFormat = kSaveSource;
    std::unique_ptr<WindowToolbars> mToolbars;
};

// Registers the window's view class ("BrWn").
void RegisterBrowserWindowClasses();
// Makes documents open their new windows and tabs as browser windows (false: no longer).
void InstallBrowserWindowServices(bool inInstall);
