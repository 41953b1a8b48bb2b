#pragma once

// What the loading code asks of subsystems that stand above it (the document, the dialog
// library, the mail window, the built-in page generators, the kiosk) or beside it (the HTTP,
// FTP and mail fetchers, the cookie store, web archives, the proxy selector).
// One object answers all of them; the application installs its own (AppLoadServices) for as
// long as it runs, and tests install theirs.
//
// The default answers are the honest ones for an absent subsystem: no dialog can be shown
// (Cancel), nothing is stored, no page is generated; the fetchers are the real ones.

#include <memory>
#include <string>

#include "platform/toolbox/Types.h"

class CURL;
class Download;
class FSSpec;
class LStream;

class LoadServices {
public:
    virtual ~LoadServices();

    // Application and windows ---------------------------------------------------------------
    // In kiosk mode: whether the URL is among the allowed sites (none without a kiosk list).
    virtual bool KioskContainsSite(CURL& inURL);
    // In kiosk mode with the form list on: whether a form's text holds one of the listed
    // texts, which stops the form from being sent (never without a kiosk).
    virtual bool KioskContainsForm(const UniChar* inText);
    // In kiosk mode with the on-screen keyboard setting on: the keyboard edits a copy of a page
    // field's text (the caller gives a password field's as empty). NotShown outside a kiosk, and
    // by default.
    enum class KeyboardAnswer { NotShown, Cancelled, Edited };
    virtual KeyboardAnswer KioskKeyboard(std::u16string& ioText);
    // Opens the program's mail window for a mailto: link.
    virtual void SendMailTo(CURL& inURL);
    // Shows a modal alert or dialog and answers the button that ended it (900 OK, 901 Cancel).
    virtual SInt16 DialogDo(SInt16 inResourceID);
    // The network error alert: kind 7 shows the code, the other kinds the text.
    virtual void NetError(SInt16 inKind, const char* inText, long inCode);
    // Asks for credentials; 900 with the answer filled in, or another button.
    virtual SInt16 Authenticate(const char* inURL, const char* inRealm, std::string& outUser, std::string& outPassword,
                                bool& outSave);
    // The script console, when it is enabled.
    virtual void ConsolePrint(const char* inText);

    // Stores (main thread only) -----------------------------------------------------------------
    virtual void StoreCookie(CURL& inURL, const char* inSetCookie);
    // Bookmark checks: the bookmarks of the URL are being checked; then the result (the
    // modification date in platform seconds, 0 when unknown, and the status).
    virtual void StartBookmarkCheck(const char* inURL);
    virtual void SetBookmarkCheckResults(const char* inURL, SInt64 inModified, long inStatus);

    // Built-in pages: each a new stream owned by the caller, or null ---------------------------
    virtual std::unique_ptr<LStream> FolderPage(CURL& inFolderURL);
    virtual std::unique_ptr<LStream> VolumesPage();
    virtual std::unique_ptr<LStream> WebCachePage(const char* inTextAfterAbout);
    virtual std::unique_ptr<LStream> PluginsPage();
    virtual std::unique_ptr<LStream> FilteredFramePage(const char* inBlockedURL);

    // Script URLs: evaluates the text after the scheme (%-decoded) in the document (an opaque
    // handle the listener gave); false when there is no result. inFromPageView: for javascript:,
    // the page view opened it itself; for zeph:, no page asked for it (the user did). By
    // default the document layer's resolver answers (SetScriptURLResolver).
    virtual bool ResolveScriptURL(void* inDocument, bool inZephScheme, const char* inScript, bool inFromPageView,
                                  std::u16string& outResult);

    // Web archives -------------------------------------------------------------------------------
    virtual bool IsWebArchive(const FSSpec& inFile);
    // The archive's entry for the URL (its date in outModified), or null.
    virtual std::unique_ptr<LStream> GetArchiveEntry(const FSSpec& inArchive, CURL& inURL, SInt64& outModified);

    // Network fetchers (each returns true when the download is done) -----------------------------
    virtual bool GetFromHTTP(Download& ioDownload);
    virtual bool GetFromFTP(Download& ioDownload);
    virtual bool GetFromMAILTO(Download& ioDownload);
    virtual bool CheckHTTP(Download& ioDownload);
    // Whether an HTTP proxy that takes FTP serves the URL (the FTP URL then goes to HTTP).
    virtual bool FTPGoesThroughHTTPProxy(CURL& inURL);
    // Connection messages 603, 605, 610... that belong to the HTTP side.
    virtual void HTTPProcessMessage(Download& ioDownload, MessageT inMessage, void* ioParam);
    // The HTTP or FTP fetcher is about to go to the network (nothing came from the cache): the
    // moment the program is online anyway, which the daily update check waits for. Called on
    // the download's thread; by default nothing.
    virtual void NetworkFetchStarting();

    // Proxy selection -----------------------------------------------------------------------------
    // Whether a proxy auto-config script must be loaded before remote requests start.
    virtual bool NeedAutoConfigScript();
    virtual bool IsDownloadingAutoConfigScript();
    // Called when the scheduler starts loading the script; the listener hears its download.
    virtual class LListener* StartAutoConfigScript();
};

// The services in use; never null.
LoadServices& GetLoadServices();

// Who evaluates script URLs in the document that asked for them: the document layer, which
// stands above the loading code, installs it when pages start (null: script URLs give nothing).
using ScriptURLResolver = bool (*)(void* inDocument, bool inZephScheme, const char* inScript, bool inFromPageView,
                                   std::u16string& outResult);
void SetScriptURLResolver(ScriptURLResolver inResolver);
// Installs services (null puts back the defaults); the caller keeps ownership.
void SetLoadServices(LoadServices* inServices);
