// window.open of a page, and link targets its own frames do not have: a frame or tab of the
// name, a new tab, or a new window sized and barred by the features text, behind the pop-up
// blocker.

#include <algorithm>
#include <cstring>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowOpening.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/views/UScreens.h"
#include "zeph/ZephControl.h"

namespace {

bool IsName(const UniChar* inTarget, std::u16string_view inName) {
    return inTarget && std::u16string_view(reinterpret_cast<const char16_t*>(inTarget)) == inName;
}

// The page view that shows the document (a frame's is its top document's).
BrowserArea* AreaOf(Document* inDocument) {
    if (!inDocument) return nullptr;
    if (auto* area = dynamic_cast<BrowserArea*>(inDocument->GetBrowser())) return area;
    Document* top = inDocument->GetTopDocument();
    return top ? dynamic_cast<BrowserArea*>(top->GetBrowser()) : nullptr;
}

BrowserWindow* WindowOf(const BrowserArea* inArea) {
    if (!inArea) return nullptr;
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* browser = dynamic_cast<BrowserWindow*>(window); browser && browser->GetIndex(inArea) > 0)
            return browser;
    return nullptr;
}

Zeph* EngineOf(BrowserArea* inArea) {
    Document* document = inArea ? inArea->GetDocument() : nullptr;
    return document ? document->GetScriptEngine() : nullptr;
}

// The opener handed to the documents of a window made for a script, however its making ends.
class StCreatingOpener {
public:
    explicit StCreatingOpener(Zeph* inOpener) { BrowserArea::sCreatingOpener = inOpener; }
    ~StCreatingOpener() { BrowserArea::sCreatingOpener = nullptr; }
    StCreatingOpener(const StCreatingOpener&) = delete;
    StCreatingOpener& operator=(const StCreatingOpener&) = delete;
};

}  // namespace

bool BrowserWindow::MayOpenPopup(Document* inDocument, const char* inURL, bool inUserAction, bool* outToolbars) {
    PrefsScript script = inDocument ? inDocument->GetScriptPrefs() : Preferences::sScript;
    bool allowUser = script.mOpenWindows != 0, allowOther = script.mOpenPopups != 0,
         allowToolbars = script.mHideToolbars != 0;
    if (inURL && *inURL) {
        // The settings of the site being opened must allow it as well.
        PrefsDisplay display;
        PrefsEmbed embed;
        PrefsScript site;
        PrefsNetwork network;
        PrefsCookie cookie;
        PrefsCompatibility compatibility;
        GetDocumentServices().GetPreferences(inURL, display, embed, site, network, cookie, compatibility);
        FreePrefsNetwork(network);
        allowUser = allowUser && site.mOpenWindows != 0;
        allowOther = allowOther && site.mOpenPopups != 0;
        allowToolbars = allowToolbars && site.mHideToolbars != 0;
    }
    if (outToolbars) *outToolbars = allowToolbars;
    return inUserAction ? allowUser : allowOther;
}

void BrowserWindow::CancelClose(BrowserArea* inArea) {
    mClosing.erase(std::remove(mClosing.begin(), mClosing.end(), inArea), mClosing.end());
}

Zeph* BrowserWindow::Open(Document* inDocument, const char* inURL, const UniChar* inTarget, const char* inFeatures,
                          bool inForce) {
    // The URL as the page means it: relative to the page's own address.
    std::string resolved;
    if (inURL && *inURL) {
        const char* base = inDocument ? inDocument->GetURL() : nullptr;
        CURL url = base ? CURL(base, inURL) : CURL(inURL);
        if (const char* text = url.GetURL()) resolved = text;
    }
    const char* urlText = resolved.empty() ? nullptr : resolved.c_str();
    BrowserArea* requesterArea = AreaOf(inDocument);
    Zeph* opener = inDocument ? inDocument->GetScriptEngine() : nullptr;
    if (!opener && requesterArea) opener = requesterArea->GetOpener();
    bool allowToolbars = false;
    const bool userAction = (ZephControl::uaCallFlags & 1) != 0;
    const bool allowed = MayOpenPopup(inDocument, urlText, userAction, &allowToolbars);
    const char* referrer = inDocument ? inDocument->GetPageURL() : nullptr;

    const bool named = inTarget && *inTarget && !IsName(inTarget, u"_blank") && !IsName(inTarget, u"_new");
    BrowserWindow* window = nullptr;
    BrowserArea* tab = nullptr;
    if (named && inDocument && requesterArea) {
        // The page's own frame, or one of its frames by name: loaded through the page.
        Document* frame = IsName(inTarget, u"_self") ? inDocument : nullptr;
        if (!frame) {
            Document* top = inDocument->GetTopDocument();
            frame = top ? top->GetTargetFrame(inTarget) : nullptr;
        }
        if (frame) {
            if (BrowserWindow* holder = WindowOf(requesterArea)) holder->CancelClose(requesterArea);
            if (urlText) {
                CURL url(urlText);
                url.SetTarget(inTarget);
                requesterArea->Open(url, referrer, nullptr, nullptr, inDocument->GetDocumentID());
            }
            return frame->GetScriptEngine();
        }
    }
    if (named) {
        if (requesterArea && requesterArea->ContainsTarget(inTarget)) {
            tab = requesterArea;
            window = WindowOf(requesterArea);
        } else {
            // A tab of that name in any window, when the page may reach what it shows.
            for (LWindow* other : LWindow::GetWindowList()) {
                auto* browser = dynamic_cast<BrowserWindow*>(other);
                BrowserArea* found = browser ? browser->GetNamedBrowserArea(inTarget) : nullptr;
                if (found && Document::CheckSameOrigin(inDocument, found->GetDocument())) {
                    browser->CancelClose(found);
                    browser->Select();
                    browser->SetCurrentTab(found);
                    window = browser;
                    tab = found;
                    break;
                }
            }
        }
    }
    if (!window) {
        const bool kiosk = GetOnlineToolsHost().IsKioskMode();
        BrowserWindow* requesterWindow = WindowOf(requesterArea);
        if ((inForce || allowed) && requesterWindow && requesterWindow->AreTabsAllowed() &&
            (kiosk || (Preferences::sUseTabs && Preferences::sTabsInsteadWindows))) {
            window = requesterWindow;
        } else if (inForce || allowed) {
            window = MakeScriptWindow(inDocument, inTarget, inFeatures, allowToolbars, opener);
            if (!window) return nullptr;
            tab = window->GetCurrentTab();
        } else {
            // Refused: the page keeps it for the user to open (a kiosk just drops it).
            if (inDocument && !kiosk) inDocument->AddBlockedPopup(urlText, inTarget, inFeatures);
            return nullptr;
        }
    }
    CURL url(urlText ? urlText : "");
    return OpenInScriptTab(window, tab, inDocument, url, named ? inTarget : nullptr, opener);
}

Zeph* BrowserWindow::OpenInScriptTab(BrowserWindow* inWindow, BrowserArea* inTab, Document* inDocument, CURL& ioURL,
                                     const UniChar* inTarget, Zeph* inOpener) {
    BrowserArea* tab = inTab;
    if (!tab) {
        StCreatingOpener creating(inOpener);
        tab = inWindow->CreateTab(-1, Preferences::sOpenTabsInBG != 0);
        if (!tab) return nullptr;
        tab->SetOpener(inOpener, inDocument ? inDocument->GetDocumentID() : 0);
        if (inTarget) tab->SetName(inTarget);
        if (Document* document = tab->GetDocument(); document && inDocument) {
            if (inTarget) document->SetName(inTarget);
            document->SetReferer(inDocument->GetPageURL());
            // The new page counts as the opener's until it loads: a web page cannot send it
            // to a local file.
            document->SetNewURL(inDocument->GetDocumentURL());
        }
    }
    const char* text = ioURL.GetURL();
    if (text && *text) {
        if (inTarget) tab->SetName(inTarget);
        ioURL.SetTarget(nullptr);
        BrowserArea* requester = AreaOf(inDocument);
        Document* top = requester ? requester->GetDocument() : nullptr;
        const FSSpec* archive = top ? top->GetWebArchive() : nullptr;
        // The opener's open: a javascript: URL runs only where the opener may script.
        std::unique_ptr<HistoryDocument> entry;
        if (inDocument) {
            entry = std::make_unique<HistoryDocument>();
            entry->SetInitiator(inDocument->GetOrigin());
        }
        tab->Open(ioURL, inDocument ? inDocument->GetPageURL() : nullptr, archive, std::move(entry));
    }
    return EngineOf(tab);
}

BrowserWindow* BrowserWindow::MakeScriptWindow(Document* inDocument, const UniChar* inTarget, const char* inFeatures,
                                               bool inToolbars, Zeph* inOpener) {
    // The window is made with the toolbars the features ask for; the settings are put back
    // however the making ends, and the settings file never sees them.
    StScriptWindowSettings saved;
    ScriptToolbarSettings toolbars = saved.GetSaved();
    const Rect screen = UScreens::GetScreenCount() > 0 ? UScreens::GetScreenBounds(0) : Rect{};
    const ScriptWindowFeatures features =
        SetJavaScriptToolbarSettings(inFeatures ? inFeatures : "", inToolbars, toolbars, screen, nullptr);
    toolbars.Apply();
    BrowserWindow* window = nullptr;
    {
        StCreatingOpener creating(inOpener);
        window = OpenNewWindow(false);
    }
    if (!window) return nullptr;
    if (BrowserArea* tab = window->GetCurrentTab()) {
        tab->SetOpener(inOpener, inDocument ? inDocument->GetDocumentID() : 0);
        if (inTarget && *inTarget) tab->SetName(inTarget);
        if (Document* document = tab->GetDocument()) {
            if (inTarget && *inTarget) document->SetName(inTarget);
            if (inDocument) {
                document->SetReferer(inDocument->GetPageURL());
                document->SetNewURL(inDocument->GetDocumentURL());
            }
        }
    }
    window->SetJavaScriptWindowSize(features.width, features.height, features.outerWidth, features.outerHeight,
                                    features.left, features.top);
    return window;
}
