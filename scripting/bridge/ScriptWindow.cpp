/*
 * Answers the messages a script engine sends when a page's script uses its window, location,
 * history, navigator or screen. ProcessMessage offers a message to four groups in turn until one
 * takes it; ProcessGlobal serves those that need no document, the screen's and the plug-in lists'.
 * A handler casts the untyped data to the block its message carries and writes any answer there,
 * so case label and cast must agree. True means the message was taken, even if a setting or a
 * missing view made it do nothing. Changes of address meet in SetLocation.
 */
#include "scripting/bridge/ScriptWindow.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "document/controller/PluginScripting.h"
#include "foundation/OnlineTools.h"
#include "foundation/cstringtools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/Plugins.h"
#include "net/url/CURL.h"
#include "platform/services/UserLocale.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UScreens.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptState.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/host/ZephHostMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fills a string answer's buffer, cut at its capacity less the terminator.
void FillBuffer(void* data, const std::string& text) {
    auto* block = static_cast<ZephHostString*>(data);
    // A capacity of 1 leaves room for the terminator alone and gives an empty string; below that
    // nothing is written.
    if (block->buffer == nullptr || block->capacity < 1) return;
    // The cut counts bytes: "Netscape" into a capacity of 8 gives min(8, 7) = 7 bytes, "Netscap",
    // and the zero goes to index 7.
    const size_t length = std::min(text.size(), size_t(block->capacity - 1));
    std::memcpy(block->buffer, text.data(), length);
    block->buffer[length] = 0;
}

// Scripts move and size only the window of a top-level page that is its window's one tab,
// with the site's switch on and outside kiosk mode.
bool MayMoveWindow(Document& document) {
    // A true result also tells the caller that the view is not null. The resize cases use their
    // view without another test because of this, so the null check must stay part of the rule.
    DocumentView* view = document.GetBrowser();
    return view != nullptr && document.GetParentDocument() == nullptr && document.GetScriptPrefs().mMoveWindows != 0 &&
           view->CountWindowTabs() <= 1 && !document.IsKioskMode();
}

void AnswerInt(void* data, SInt32 value) {
    auto* block = static_cast<ZephHostInt32*>(data);
    // With a null pointer the question stays unanswered, but the caller still reports the message
    // as taken.
    if (block->value != nullptr) *block->value = value;
}

void AnswerBool(void* data, bool value) {
    auto* block = static_cast<ZephHostBool*>(data);
    if (block->flag != nullptr) *block->flag = value ? 1 : 0;
}

// Building a std::string from a null pointer is undefined, so null becomes empty text here and the
// results can be joined freely.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

std::string ProgramVersion() {
    Str255 version = {0};
    GetVersionNumber(version, 0);
    // A Str255 is a Pascal string: byte 0 holds the length and the text starts at byte 1, with no
    // terminator to rely on.
    return std::string(reinterpret_cast<const char*>(version + 1), version[0]);
}

std::string AppName(Document& document) {
    switch (document.GetScriptPrefs().mIdentity) {
        case 1: return "Netscape";
        case 2: return "Microsoft Internet Explorer";
        default: return "Tolm";
    }
}

// The frame documents of a page, in the order they joined it.
Document* FrameOf(Document& document, const char* name, int32_t index) {
    const std::vector<Document*>& frames = document.GetChildDocuments();
    // A null name means a lookup by index; with a name the index is ignored. The sign is tested
    // before the cast, since -1 as size_t would be a huge number.
    if (name == nullptr) return index >= 0 && size_t(index) < frames.size() ? frames[size_t(index)] : nullptr;
    const std::u16string wanted = UTF8ToUTF16(name);
    for (Document* frame : frames) {
        // The list may hold null entries and frames without a name; both are passed over. If two
        // frames share a name, the one that joined first is found.
        const UniChar* own = frame != nullptr ? frame->GetName() : nullptr;
        if (own != nullptr && ToU16String(own) == wanted) return frame;
    }
    return nullptr;
}

// A part of a URL by its location name.
std::string URLPart(CURL& url, int32_t message) {
    // Port 0 stands for no port in the address. Host "mill" with port 8080 reads "mill:8080" as
    // the joined form, while with port 0 it is just "mill" and the port part is empty.
    const unsigned short port = url.GetPort();
    switch (message) {
        case kZephMsgLocationHref: return Text(url.GetURL());
        // The fragment is held without its '#', so the mark is put back here; an empty fragment
        // gives empty text, not a lone '#'. The search part and its '?' follow the same rule
        // below.
        case 80029: return url.GetFragment().empty() ? std::string() : "#" + url.GetFragment();
        case 80030: return Text(url.GetHost()) + (port != 0 ? ":" + std::to_string(port) : std::string());
        case 80031: return Text(url.GetHost());
        case 80032: return Text(url.GetPath());
        case 80033: return port != 0 ? std::to_string(port) : std::string();
        // The colon belongs to the answer: "http" is reported as "http:". A missing scheme gives
        // empty text.
        case 80034: return url.GetScheme() != nullptr && *url.GetScheme() != 0 ? Text(url.GetScheme()) + ":" : "";
        case 80035: {
            const std::string search = Text(url.GetSearchPart());
            return search.empty() ? search : "?" + search;
        }
        default: return {};
    }
}

void SetURLPart(CURL& url, int32_t message, std::string value) {
    switch (message) {
        case 80037:
            // Scripts may write the mark or leave it out: "#top" and "top" both store "top". Just
            // one mark is removed, so "##a" stores "#a".
            if (!value.empty() && value[0] == '#') value.erase(0, 1);
            url.SetFragment(value);
            break;
        case 80038: {
            const size_t colon = value.find(':');
            // "mill:8080" splits at index 4 into host "mill" and port 8080. Without a colon, find
            // gives npos, substr takes the whole text as the host and the port stays as it was.
            url.SetHost(value.substr(0, colon).c_str());
            if (colon != std::string::npos) url.SetPort((unsigned short)std::atoi(value.c_str() + colon + 1));
            break;
        }
        case 80039: url.SetHost(value.c_str()); break;
        case 80040: url.SetPath(value.c_str()); break;
        // atoi gives 0 for text that does not start with a number, and URLPart shows port 0 as no
        // port.
        case 80041: url.SetPort((unsigned short)std::atoi(value.c_str())); break;
        // The text is cut at its first colon, so "https" and "https:" set the same scheme.
        case 80042: url.SetScheme(value.substr(0, value.find(':')).c_str()); break;
        case 80043:
            if (!value.empty() && value[0] == '?') value.erase(0, 1);
            url.SetSearchPart(value.c_str());
            break;
        default: break;
    }
    // The parts changed in place: the text is made again from them.
    CURL rebuilt(url.GetURL());
    url.SetURL(rebuilt);
}

// location.href = ..., a part of it, location.replace, window.navigate. The page goes on to
// the new address once the running script has ended.
void SetLocation(Document& document, int32_t message, const char* value) {
    // Writing an empty address leaves the page where it is and keeps a pending javascript: URL's
    // result.
    if (value == nullptr || *value == 0) return;
    std::string base = Text(document.GetDocumentURL().GetURL());
    const int32_t active = ZephControl::getActiveDocumentID(-1);
    // Whole addresses (set and replace) are resolved against a base; the other messages change one
    // part of this page's own address.
    const bool whole = message == kZephMsgSetLocation || message == kZephMsgReplaceLocation;
    // The page whose script writes: the open is its own (a javascript: URL runs here only when
    // that page may script this one; about:blank takes its origin).
    Document* caller =
        active != -1 && active != document.GetDocumentID() ? Document::FindDocumentWithID(active) : nullptr;
    // The running script belongs to another page that can no longer be found, so neither its base
    // address nor its origin is known and nothing opens. With document 3 and active ID 7, a
    // missing document 7 ends here; an active ID of 3 or -1 goes on with no caller.
    if (caller == nullptr && active != -1 && active != document.GetDocumentID()) return;
    // A relative address is meant from the calling script's page.
    if (whole && caller != nullptr) base = Text(caller->GetDocumentURL().GetURL());
    CURL target;
    if (whole) {
        if (value[0] == '#') {
            // A lone "#" does nothing. "#part" keeps this document's address and changes only the
            // fragment, even when the script belongs to another page, so the caller's base is not
            // used for it.
            if (value[1] == 0) return;
            target.SetURL(document.GetDocumentURL());
            target.SetFragment(value + 1);
        } else {
            target.SetURL(base.c_str(), value);
        }
    } else {
        // The part is set on a local URL filled from the page's address, so the document's own URL
        // is not edited here; it is still needed below to tell whether the page stays the same.
        target.SetURL(document.GetDocumentURL());
        SetURLPart(target, message, value);
    }
    if (target.GetURL() == nullptr || *target.GetURL() == 0) return;
    // A page left for another drops the result of a javascript: URL running in it, which would
    // otherwise show as a page of its own before the new one; a move within the page keeps it.
    const bool samePage = Text(target.GetURLwoFragment()) == Text(document.GetDocumentURL().GetURLwoFragment());
    if (!samePage) ScriptBridge::ScriptURLMovedPage(document);
    if (message == kZephMsgReplaceLocation && document.GetBrowser() != nullptr &&
        (document.GetParentDocument() == nullptr))
        document.GetBrowser()->ReplaceNextHistoryEntry();
    // A move to a fragment of the same page (location.hash, or an address that differs only
    // there) is an ordinary open, which only scrolls: a script-driven open would load the page
    // again, and a page whose script sets the hash as it loads would reload for ever.
    if (samePage &&
        (message == 80037 || !target.GetFragment().empty() || !document.GetDocumentURL().GetFragment().empty())) {
        // From "p#x", both "p#y" and plain "p" end here, as one side has a fragment. From "p" to
        // "p" with no fragment on either side, the code goes on to the full open, unless the
        // fragment itself was set (80037).
        document.Open(target, nullptr, nullptr, nullptr, kOpenDocFromPage);
        return;
    }
    // An origin is passed only when another page's script asked for the move; null means that the
    // page moved itself or no other page was active.
    document.Open(target, 1, true, caller != nullptr ? &caller->GetOrigin() : nullptr);
}

}  // namespace

// Gives code outside this unit the same rules as a script's write to a part of location. A message
// number that SetURLPart has no case for changes no part, but the address text is still rebuilt.
void ScriptWindow::SetAddressPart(CURL& url, int32_t partMessage, const std::string& value) {
    SetURLPart(url, partMessage, value);
}

std::string ScriptWindow::UserAgentOf(Document& document) {
    Str255 agent = {0};
    // The agent is made from this document's own network settings, so the answer can differ from
    // page to page.
    PrefsNetwork network = document.GetNetworkPrefs();
    GetUserAgentName(agent, -1, &network);
    return std::string(reinterpret_cast<const char*>(agent + 1), agent[0]);
}

namespace {

// Declared ahead because ProcessMessage calls all four before their bodies appear; the unnamed
// namespace is reopened further down to define them.
bool ProcessIdentity(Document& document, MessageT message, void* data);
bool ProcessCommands(Document& document, MessageT message, void* data);
bool ProcessGeometry(Document& document, MessageT message, void* data);
// Location, history and timers.
bool ProcessLocation(Document& document, MessageT message, void* data);

// The page is searched once with the script's words and choices; the user's own find settings
// come back afterwards. Opening the find dialog stays the user's command.
void FindOnce(Document& document, ZephFindMessage& block) {
    if (block.text == nullptr) return;
    Str255 keyword, keepKeyword;
    // SearchSelection gets no arguments: the words and choices reach it through the shared
    // preferences. All three are therefore saved first and put back at the end, and a new early
    // return between the two would leave the script's values in the user's settings.
    std::memcpy(keepKeyword, Preferences::sSearchKeyword, sizeof(Str255));
    const UInt8 keepCase = Preferences::sSearchCase, keepForward = Preferences::sSearchForward;
    SetPString(keyword, block.text);
    std::memcpy(Preferences::sSearchKeyword, keyword, sizeof(Str255));
    Preferences::sSearchCase = block.caseSensitive != 0 ? 1 : 0;
    // The script's flag has the opposite sense to the preference: backwards 1 gives forward 0, and
    // backwards 0 gives forward 1.
    Preferences::sSearchForward = block.backwards != 0 ? 0 : 1;
    block.found = document.SearchSelection() ? 1 : 0;
    std::memcpy(Preferences::sSearchKeyword, keepKeyword, sizeof(Str255));
    Preferences::sSearchCase = keepCase;
    Preferences::sSearchForward = keepForward;
}

}  // namespace

// The || stops at the first group that returns true, so no message is handled twice. A group must
// return false for a message it does not know, or the groups after it would never see it.
bool ScriptWindow::ProcessMessage(Document& document, MessageT message, void* data) {
    return ProcessIdentity(document, message, data) || ProcessCommands(document, message, data) ||
           ProcessGeometry(document, message, data) || ProcessLocation(document, message, data);
}

namespace {

// The status line, the navigator's identity and the window's name.
bool ProcessIdentity(Document& document, MessageT message, void* data) {
    DocumentView* view = document.GetBrowser();
    switch (message) {
        case kZephMsgSetStatus:
        case kZephMsgSetDefaultStatus: {
            const auto* block = static_cast<ZephHostUnicodeSet*>(data);
            // Returning true here drops the text quietly: the message counts as taken, and the
            // other groups are not asked.
            if (document.GetScriptPrefs().mSetStatus == 0 || view == nullptr) return true;
            std::u16string text;
            // A null pointer or a length of 0 or less leaves the text empty, and the empty text is
            // still passed on, so a script can clear its status line.
            if (block->units != nullptr && block->length > 0) text.assign(block->units, size_t(block->length));
            view->ScriptSetStatus(UTF16ToUTF8(text), message == kZephMsgSetDefaultStatus);
            return true;
        }
        case kZephMsgNavigatorCookies: AnswerBool(data, document.GetCookiePrefs().mAcceptMode > 1); return true;
        case kZephMsgNavigatorOnLine: AnswerBool(data, Preferences::sOfflineMode == 0); return true;
        case kZephMsgNavigatorJava: AnswerBool(data, false); return true;
        case kZephMsgNavigatorLanguage:
        case kZephMsgUserLanguage: FillBuffer(data, UserLanguageTag()); return true;
        case kZephMsgUserAgent: FillBuffer(data, ScriptWindow::UserAgentOf(document)); return true;
        case kZephMsgAppName: FillBuffer(data, AppName(document)); return true;
        case kZephMsgAppVersion: {
            // The user agent after its product name, as other browsers report it.
            const std::string agent = ScriptWindow::UserAgentOf(document);
            // An agent "Name/2.1 (x)" gives "2.1 (x)": the text after the first slash, while later
            // slashes stay in it. An agent without a slash is reported whole.
            const size_t slash = agent.find('/');
            FillBuffer(data, slash == std::string::npos ? agent : agent.substr(slash + 1));
            return true;
        }
        case kZephMsgAppMinorVersion: FillBuffer(data, "0"); return true;
        case kZephMsgMediaMode: FillBuffer(data, document.IsPrinting() ? "print" : "screen"); return true;
        case kZephMsgVendorSub: FillBuffer(data, ProgramVersion()); return true;
        case kZephMsgProduct: FillBuffer(data, "Gecko"); return true;
        case kZephMsgVendor: FillBuffer(data, "Tolm"); return true;
        case kZephMsgWindowName: {
            auto* block = static_cast<ZephHostCharGet*>(data);
            // A document without a name answers with empty text, just like one whose name is
            // empty.
            const UniChar* name = document.GetName();
            block->text =
                ZephMemory::copyCharUnlessEmpty(name != nullptr ? UTF16ToUTF8(ToU16String(name)) : std::string());
            return true;
        }
        case kZephMsgSetWindowName: {
            const auto* block = static_cast<ZephHostCharSet*>(data);
            const std::u16string name = UTF8ToUTF16(Text(block->text));
            document.SetName(AsUniChar(name));
            // The document takes the name in either case, but the view only from a top-level page;
            // otherwise a frame that names itself would rename the window around it.
            if (view != nullptr && (document.GetParentDocument() == nullptr)) view->SetName(AsUniChar(name));
            return true;
        }
        default: return false;
    }
}

// What a script asks of its window: opening, closing, scrolling, moving, history steps, printing,
// finding, frames and plug-in calls.
bool ProcessCommands(Document& document, MessageT message, void* data) {
    DocumentView* view = document.GetBrowser();
    switch (message) {
        case kZephMsgPluginHasMethod:
        case kZephMsgPluginInvoke: GetPluginScripting().Call(document, message, data); return true;
        case kZephMsgOpenWindow: {
            auto* block = static_cast<ZephOpenWindowMessage*>(data);
            // The converted name is a local so that it lives through the call below. A null name
            // is passed on as null and not as empty text, which keeps a window without a name
            // apart from one named "".
            const std::u16string name = UTF8ToUTF16(Text(block->name));
            block->opened = GetDocumentServices().OpenWindowForPage(
                &document, block->url, block->name != nullptr ? AsUniChar(name) : nullptr, block->features, false);
            return true;
        }
        case kZephMsgCloseWindow:
            // A frame cannot close the window that holds it, and in kiosk mode no page can. The
            // script gets no sign of the refusal.
            if ((document.GetParentDocument() == nullptr) && !document.IsKioskMode() && view != nullptr)
                view->ScriptCloseWindow();
            return true;
        case kZephMsgScrollBy:
        case kZephMsgScrollTo: {
            const auto* block = static_cast<ZephWindowPointMessage*>(data);
            // Both forms end as an absolute position: scrollBy with y = -50 at a scroll position
            // of 30 gives -20, which is raised to 0 before the view scrolls.
            int32_t h = block->x, v = block->y;
            if (message == kZephMsgScrollBy) {
                int32_t x = 0, y = 0;
                document.GetScrollPosition(x, y);
                h += x;
                v += y;
            }
            if (view != nullptr) view->ScrollDocument(document, std::max(h, 0), std::max(v, 0));
            return true;
        }
        case kZephMsgFocusWindow:
        case kZephMsgBlurWindow:
            if (document.GetScriptPrefs().mFocusWindows != 0 && !document.IsKioskMode())
                document.WindowFocus(message == kZephMsgFocusWindow);
            return true;
        case kZephMsgMoveBy:
        case kZephMsgMoveTo:
        case kZephMsgResizeBy:
        case kZephMsgResizeTo: {
            const auto* block = static_cast<ZephWindowPointMessage*>(data);
            LWindow* window = document.GetShowingWindow();
            if (!MayMoveWindow(document) || window == nullptr) return true;
            // The bounds are in screen coordinates, as moveTo's are, so moveBy only adds to them:
            // left 40 with x = 10 moves the window to 50.
            const Rect bounds = window->GetGlobalBounds();
            if (message == kZephMsgMoveBy) {
                document.WindowMoveTo(bounds.left + block->x, bounds.top + block->y);
            } else if (message == kZephMsgMoveTo) {
                document.WindowMoveTo(block->x, block->y);
            } else if (message == kZephMsgResizeBy) {
                SInt32 width = 0, height = 0;
                // The change is added to the view's size, not to the window's outer bounds: a view
                // 600 wide with x = -100 asks for 500. The view needs no null test, since
                // MayMoveWindow has already made it.
                view->GetViewSize(width, height);
                document.WindowResizeTo(width + block->x, height + block->y, true);
            } else {
                document.WindowResizeTo(block->x, block->y, false);
            }
            return true;
        }
        case kZephMsgBack:
        case kZephMsgForward:
            if (view != nullptr) view->ScriptHistoryStep(message == kZephMsgBack ? -1 : 1);
            return true;
        case kZephMsgHome: {
            // Without a home page set, the page stays where it is.
            const char* home = Preferences::HomePage();
            if (home != nullptr && *home != 0) {
                CURL url(home);
                document.Open(url, 1, true);
            }
            return true;
        }
        case kZephMsgStop:
            // The page's loads stop once the script is over, as the Stop button stops them.
            document.StopDelayed();
            return true;
        case kZephMsgPrint:
            // The print dialog asks the user before anything prints.
            document.PrintDelayed();
            return true;
        case kZephMsgFind: FindOnce(document, *static_cast<ZephFindMessage*>(data)); return true;
        case kZephMsgAddFavorite:
            // Bookmarking stays the user's command.
            return true;
        case kZephMsgFrameWindow: {
            auto* block = static_cast<ZephFrameWindowMessage*>(data);
            Document* frame = FrameOf(document, block->name, block->index);
            // A null engine is the answer for a frame that does not exist, so the field is written
            // in both cases.
            block->engine = frame != nullptr ? frame->GetEngine() : nullptr;
            return true;
        }
        case kZephMsgFrameCount: AnswerInt(data, SInt32(document.GetChildDocuments().size())); return true;
        default: return false;
    }
}

// Where the window and its page are on the screen, and how large; set sizes resize the window.
bool ProcessGeometry(Document& document, MessageT message, void* data) {
    DocumentView* view = document.GetBrowser();
    switch (message) {
        case 80438:
        case 80439: {
            // Where the top page's view is on the screen.
            Document* top = document.GetTopDocument();
            // A script in a frame gets the corner of the top page's view, not of its own frame.
            // Without a shown view in a window, the answer is 0 for both directions.
            LView* shown = top != nullptr ? top->GetScrollView() : nullptr;
            Point corner{0, 0};
            if (shown != nullptr && shown->GetWindow() != nullptr) {
                Rect frame{};
                // The frame comes in the coordinates of the window's port, so the window must turn
                // the corner into screen coordinates before it is reported.
                shown->CalcPortFrameRect(frame);
                // A Toolbox Point holds its vertical part first, hence top before left.
                corner = Point{frame.top, frame.left};
                shown->GetWindow()->PortToGlobalPoint(corner);
            }
            AnswerInt(data, message == 80438 ? corner.h : corner.v);
            return true;
        }
        case 80447:
        case 80448:
        case 80453:
        case 80455: {
            // The window's place and size on the screen; nothing without a window.
            LWindow* window = document.GetShowingWindow();
            if (window == nullptr) return true;
            const Rect bounds = window->GetGlobalBounds();
            // Edges are reported as they are and sizes as differences: left 100 and right 740 give
            // a width of 640.
            AnswerInt(data, message == 80447   ? bounds.left
                            : message == 80448 ? bounds.top
                            : message == 80453 ? bounds.right - bounds.left
                                               : bounds.bottom - bounds.top);
            return true;
        }
        case 80449:
        case 80451: {
            SInt32 width = 0, height = 0;
            // These answer with 0 when there is no view, unlike the window questions above, which
            // leave the value unwritten when there is no window.
            if (view != nullptr) view->GetViewSize(width, height);
            AnswerInt(data, message == 80449 ? width : height);
            return true;
        }
        case 80457:
        case 80458: {
            int32_t x = 0, y = 0;
            document.GetScrollPosition(x, y);
            AnswerInt(data, message == 80457 ? x : y);
            return true;
        }
        case 80450:
        case 80452:
        case 80454:
        case 80456: {
            // innerWidth, innerHeight, outerWidth, outerHeight set: the view gets the size that
            // gives, under the same rule as resizeTo.
            const auto* block = static_cast<ZephHostInt32*>(data);
            LWindow* window = document.GetShowingWindow();
            // In these four messages the block's value is input, not an answer, so a null pointer
            // means there is nothing to set.
            if (block->value == nullptr || !MayMoveWindow(document) || window == nullptr) return true;
            SInt32 width = 0, height = 0;
            // Both sizes start from the present ones, so the direction that the script did not set
            // keeps its size.
            view->GetViewSize(width, height);
            const Rect bounds = window->GetGlobalBounds();
            const SInt32 value = *block->value;
            if (message == 80450) width = value;
            if (message == 80452) height = value;
            // An outer size includes what the window adds around the view, and that is taken off
            // first. With a window 820 wide and a view of 800, the difference is 20, so outerWidth
            // = 600 gives a view 580 wide.
            if (message == 80454) width = value - ((bounds.right - bounds.left) - width);
            if (message == 80456) height = value - ((bounds.bottom - bounds.top) - height);
            Document::WindowResize(&document, width, height);
            return true;
        }
        default: return false;
    }
}

}  // namespace

namespace {

bool ProcessLocation(Document& document, MessageT message, void* data) {
    DocumentView* view = document.GetBrowser();
    switch (message) {
        case kZephMsgAddTimer: {
            // The timer ID ties the two messages together: removal names the timer by the same ID
            // that was given here.
            const auto* block = static_cast<ZephTimerMessage*>(data);
            document.AddScriptTimer(block->timerID, block->milliseconds);
            return true;
        }
        case kZephMsgRemoveTimer:
            document.RemoveScriptTimer(static_cast<ZephTimerMessage*>(data)->timerID);
            return true;
        case kZephMsgDocumentURL: {
            auto* block = static_cast<ZephDocumentURLMessage*>(data);
            block->url = ZephMemory::copyCharUnlessEmpty(Text(document.GetDocumentURL().GetURL()));
            return true;
        }
        case kZephMsgLocationHref:
        case 80029:
        case 80030:
        case 80031:
        case 80032:
        case 80033:
        case 80034:
        case 80035: {
            auto* block = static_cast<ZephHostCharGet*>(data);
            // The address is read from the document at each question, so a script sees the page's
            // present URL and not a target it has set but that has not opened yet.
            block->text = ZephMemory::copyCharUnlessEmpty(URLPart(document.GetDocumentURL(), int32_t(message)));
            return true;
        }
        case kZephMsgSetLocation:
        case 80037:
        case 80038:
        case 80039:
        case 80040:
        case 80041:
        case 80042:
        case 80043:
        case kZephMsgReplaceLocation:
            SetLocation(document, int32_t(message), static_cast<ZephHostCharSet*>(data)->text);
            return true;
        case kZephMsgReload:
            // A reload leaves the page too, so the result of a running javascript: URL is dropped
            // first, as for a move to another address.
            ScriptBridge::ScriptURLMovedPage(document);
            document.Reload(static_cast<ZephReloadMessage*>(data)->flag != 0);
            return true;
        // Without a view there is no history to count, and the page itself is reported as the one
        // entry.
        case kZephMsgHistoryLength: AnswerInt(data, view != nullptr ? view->CountHistoryEntries() : 1); return true;
        case kZephMsgHistoryBack:
        case kZephMsgHistoryForward:
            // The test comes before ScriptURLMovedPage: with no view the page does not move, so a
            // running javascript: URL keeps its result.
            if (view == nullptr) return true;
            ScriptBridge::ScriptURLMovedPage(document);
            view->ScriptHistoryStep(message == kZephMsgHistoryBack ? -1 : 1);
            return true;
        case kZephMsgHistoryGo: {
            const auto* block = static_cast<ZephHistoryGoMessage*>(data);
            // Going to an entry by its address or title is not offered: only steps move.
            if (block->text == nullptr && view != nullptr && block->delta != 0) {
                ScriptBridge::ScriptURLMovedPage(document);
                // The step is passed as a 16-bit number. Clamping keeps its direction: 40000
                // becomes 32767, where a bare cast would wrap to -25536 and go back instead of
                // forward. A delta of 0 does not reach this line.
                view->ScriptHistoryStep(SInt16(std::clamp(block->delta, -32767, 32767)));
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace

// navigator.plugins and navigator.mimeTypes: the plug-in registry's lists.
bool ScriptWindow::ProcessPlugins(MessageT message, void* data) {
    // Serves both the by-index and the by-name messages: the block's name decides which function
    // is called, not the message number. When a name is present the index is ignored.
    auto lookUp = [data](SInt32 byIndex(SInt32), SInt32 byName(const char*)) {
        auto* block = static_cast<ZephIDLookupMessage*>(data);
        if (block->id) *block->id = block->name ? byName(block->name) : byIndex(block->index);
    };
    auto answerText = [data](const char* text) {
        // The registry may give null for a text; the script then gets the same answer as for an
        // empty one.
        static_cast<ZephHostIDChar*>(data)->text = ZephMemory::copyCharUnlessEmpty(text ? text : "");
    };
    const SInt32 id = message >= 80062 && message <= 80072 ? static_cast<ZephHostIDChar*>(data)->objectID : 0;
    switch (message) {
        case kZephMsgMimeTypeCount: AnswerInt(data, Plugins::CountMIME()); return true;
        case kZephMsgPluginCount: AnswerInt(data, Plugins::CountPlugins()); return true;
        case kZephMsgMimeTypeByIndex:
        case kZephMsgMimeTypeByName:
            // The two lambdas pick the overload of GetMIMEID, by number or by name. They capture
            // nothing, so they convert to the plain functions that lookUp takes.
            lookUp([](SInt32 n) { return Plugins::GetMIMEID(n); },
                   [](const char* name) { return Plugins::GetMIMEID(name); });
            return true;
        case kZephMsgPluginByIndex:
        case kZephMsgPluginByName:
            lookUp([](SInt32 n) { return Plugins::GetPluginID(n); },
                   [](const char* name) { return Plugins::GetPluginID(name); });
            return true;
        case kZephMsgMimeTypePlugin: {
            auto* block = static_cast<ZephHostIDInt32*>(data);
            if (block->value) *block->value = Plugins::GetPluginIDForMIME(block->objectID);
            return true;
        }
        case kZephMsgPluginMimeType: {
            auto* block = static_cast<ZephPluginMimeTypeMessage*>(data);
            // The index counts within this one plug-in's types, while the value written back is a
            // MIME type's ID, the kind the questions about its text take.
            if (block->id) *block->id = Plugins::GetPluginMIMEType(block->pluginID, block->index);
            return true;
        }
        case 80062: answerText(Plugins::GetMIMEDescription(id)); return true;
        case 80063: answerText(Plugins::GetMIMEExtensions(id)); return true;
        case 80064: answerText(Plugins::GetMIMEType(id)); return true;
        case 80069: answerText(Plugins::GetPluginName(id)); return true;
        // The text is copied within this one statement, so a temporary string that c_str() points
        // into is still alive at that time.
        case 80070: answerText(Plugins::GetPluginFileName(id).c_str()); return true;
        case 80071: answerText(Plugins::GetPluginDescription(id)); return true;
        case 80072: {
            auto* block = static_cast<ZephHostIDInt32*>(data);
            if (block->value) *block->value = Plugins::CountPluginMIMETypes(block->objectID);
            return true;
        }
        // Plug-ins installed while the program runs are found at its next start.
        case kZephMsgRefreshPlugins: return true;
        default: return false;
    }
}

bool ScriptWindow::ProcessGlobal(MessageT message, void* data) {
    // Messages outside the screen's range go to the plug-in lists, whose result tells whether
    // anyone took them.
    if (message < kZephMsgScreenFirst || message > kZephMsgScreenLast) {
        return ProcessPlugins(message, data);
    }
    // Only the screen with index 0 is measured, even if there are more. With no screen at all both
    // rectangles are empty, and the sizes and positions are answered with 0.
    const bool any = UScreens::GetScreenCount() > 0;
    const Rect bounds = any ? UScreens::GetScreenBounds(0) : Rect{};
    const Rect available = any ? UScreens::GetAvailableBounds(0) : Rect{};
    switch (message) {
        // The available rectangle answers the first four questions, two sizes and two edges; the
        // full bounds answer only the last two sizes.
        case 80052: AnswerInt(data, available.bottom - available.top); break;
        case 80053: AnswerInt(data, available.left); break;
        case 80054: AnswerInt(data, available.top); break;
        case 80055: AnswerInt(data, available.right - available.left); break;
        // A fixed answer that does not depend on the screen, so it is the same even when no screen
        // is found.
        case 80056: AnswerInt(data, 32); break;
        case 80057: AnswerInt(data, bounds.bottom - bounds.top); break;
        case 80058: AnswerInt(data, bounds.right - bounds.left); break;
        default: break;
    }
    // The whole range belongs to the screen: a number in it without a case is taken as well, with
    // nothing written to its block.
    return true;
}
