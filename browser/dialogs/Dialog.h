#pragma once

// The one place through which the program shows modal dialogs and alerts, named by the id
// of their view resource. Running one answers the message of the button that ended it:
// msg_OK (900), msg_Cancel (901) or a dialog's third button (3 or 10). In kiosk mode some
// alerts are replaced by kiosk variants and one is not shown at all. Code that must not run
// a modal loop itself queues alerts (AddAlert); the single Dialog instance, an idler, shows
// them one at a time between events, also from inside other modal loops.

#include <vector>

#include "foundation/List.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LDialogBox.h"

class LCommander;
class ViewData;

inline constexpr SInt16 kDLPropertiesDialog = 141;

class Dialog : public LPeriodical {
public:
    // The single instance: the application makes it at start and deletes it at the end.
    Dialog();
    ~Dialog() override;

    static MessageT Do(SInt16 inResID);
    // Queues an alert unless it is queued already.
    static void AddAlert(SInt16 inResID);
    void SpendTime(const EventRecord& inMacEvent) override;
    // 900 when a deletion may go ahead, else the answer of the confirmation alert (134).
    static MessageT Delete(LCommander* inSuper, bool inAsk);
    // The download properties dialog (141) for rows of the download list, stepped through with
    // next and previous: 900 after OK or Start All (which starts every row), else 901.
    static MessageT DLProperties(const std::vector<SInt16>& inRows, LCommander* inSuper = nullptr);

    // --- Prompts of pages, scripts, the network and the update check. Each answers the
    // message that ended it (900 OK, 901 Cancel, some a third button), and 901 without
    // showing anything when its window cannot be made. Texts are UTF-8; Str255 arguments are
    // length-prefixed (in and out).

    // The network error alert: string 144/inCode with its first "@" replaced by the URL (cut
    // to 160 characters). 901 and nothing shown for code 0 or while the alert is open
    // already (so a burst of failures shows one), else 900.
    static MessageT NetError(SInt16 inCode, const char* inURL, LCommander* inSuper);
    // The same with a number standing for the URL.
    static MessageT NetError(SInt16 inCode, long inNumber, LCommander* inSuper);
    // A script's alert (OK alone) or confirm (OK and Cancel): the page's host in the title,
    // the message cut to 255 characters with its line feeds as line breaks.
    static MessageT ScriptAlert(bool inConfirm, const char* inHost, const char* inMessage, LCommander* inSuper);
    // A script's prompt: ioAnswer is the default answer, replaced by the typed one on 900.
    static MessageT ScriptPrompt(const char* inHost, const char* inMessage, Str255 ioAnswer, LCommander* inSuper);
    // Whether a script may close its window (900 allows it); ioName is cut to 35 characters.
    static MessageT ScriptCloseWindow(Str255 ioName, LCommander* inSuper);
    // A script runs too long: 900 lets it go on, 901 stops it, 3 stops every script of the page.
    static MessageT ScriptAbort(LCommander* inSuper);
    // The program is offline and something needs the network: asks whether to go online.
    static MessageT OfflineMode(LCommander* inSuper);
    // HTTP credentials for a request: outputs are set on 900 (the save choice is remembered
    // in the settings too).
    static MessageT Authenticate(const char* inURL, const char* inRealm, Str255 outUser, Str255 outPassword,
                                 bool& outSave, LCommander* inSuper);
    // Edits a stored login; "host:port" typed in the host field sets the port. All values are
    // replaced on 900.
    static MessageT EditAuth(Str255 ioHost, Str255 ioRealm, Str255 ioUser, Str255 ioPassword, bool& ioSave,
                             UInt16& ioPort, LCommander* inSuper);
    // Whether to accept a cookie (expiry in platform seconds, 0 for a session cookie). The
    // acceptance mode chosen in it is kept in the settings and the per-site choice in
    // Preferences::sCookieDomAccept (0 none, 1 always accept, 2 always refuse the site).
    static MessageT CookieAccept(const char* inName, const char* inValue, const char* inDomain, const char* inPath,
                                 SInt64 inExpires, bool inWarning, LCommander* inSuper);
    // Whether the program looks for updates (900 or 3 store the choice; 3 also checks now).
    static MessageT CheckUpdate(LCommander* inSuper);
    // A newer version exists: says that the distribution's packages bring it and shows the
    // release page (when there is one); whether to open the release itself rather than that
    // page is stored on 900.
    static MessageT UpdateAvailable(LCommander* inSuper, const char* inReleasePage = nullptr);

    // --- Find, form search, font size and about ---

    // The find dialog (131): the words, the AND and NOT words, the case switch, where to
    // search and the search engines, stored in the settings on OK. 900 when a search should
    // run: some words were given, and for the front window the keywords themselves unless a
    // history or bookmark list is open; else 901. Without a window to search in, the front
    // window is not offered and the web is proposed.
    static MessageT Find(LCommander* inSuper);
    // Names a page's search form for the search-engine list (157): the host of the form's
    // address is proposed; on 900 outName is "[c]name", or "{c}name" for a UTF-8 search, c
    // the first character of the shortcut field (a space when empty).
    static MessageT FormSearch(const char* inFormURL, const char* inPrompt, Str255 outName, bool inUTF8,
                               LCommander* inSuper);
    // A font size in points (152): on 900 a number above 0 typed in the field replaces ioSize.
    static MessageT FontSize(SInt16& ioSize, LCommander* inSuper);
    // The about box (130), not modal: brought to the front when it is open already. 900.
    static MessageT About(LCommander* inSuper);

    static Dialog* sDialog;
    static List sAlerts;  // queued alert ids, oldest first, each at most once
    static bool sAlertShown;
};

// The dialog-box window class of the program's dialogs (class id "Dlog"): while one is the
// target, only the About command is enabled.
class CDialogBox : public LDialogBox {
public:
    using LDialogBox::LDialogBox;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
};

// Prepares every tab background among the dialog's direct subpanes, so that its tabs turn
// each other off and show their panels; tabbed dialogs call it right after opening.
void SetupTabControl(LView& inDialog);

// Lends time to the cooperative threads between events.
class CYieldPeriodical : public LPeriodical {
public:
    void SpendTime(const EventRecord& inMacEvent) override;
};

// Notifications of the desktop ("Needs Attention", "Download Finished") through its
// notification service; where none answers, the window asks for attention instead.
class Notify {
public:
    // When the program is in the background (no window of it active), tells the user that a
    // dialog waits for them.
    static void AttentionWhenSuspended();
    // A download was saved: its file name (the host when the URL names no file) is shown.
    static void DownloadFinished(const char* inURL);
};
