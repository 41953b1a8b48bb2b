/*
 * Supplies the loading code's fallback answers and the route to whichever services object is
 * installed. GetLoadServices returns the installed object, or the static default when none is set,
 * so callers reach overrides through virtual calls and need no null test. The base methods refuse
 * (Cancel, null or false), write a debug line, do nothing, or forward to the fetchers, cookie
 * store, archive reader and proxy code. Script URLs take a second route, a function pointer set
 * separately, which the base ResolveScriptURL calls.
 */
#include "net/load/LoadServices.h"

#include "net/store/Cookie.h"
#include "net/store/Proxy.h"

#include "net/ftp/FTPFetch.h"
#include "net/http/HTTPFetch.h"
#include "net/http/HTTPStores.h"
#include "net/mail/MailTo.h"

#include <optional>
#include <string>

#include "foundation/CHandleStream.h"
#include "net/load/Download.h"
#include "net/store/WebArchive.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/DebugOutput.h"

namespace {

constexpr SInt16 kCancelButton = 901;

LoadServices sDefaults;
// Not owned: whoever installs an object must put back null before destroying it, or
// GetLoadServices would return a dangling reference.
LoadServices* sInstalled = nullptr;

}  // namespace

LoadServices::~LoadServices() = default;

bool LoadServices::KioskContainsSite(CURL&) { return false; }

bool LoadServices::KioskContainsForm(const UniChar*) { return false; }

LoadServices::KeyboardAnswer LoadServices::KioskKeyboard(std::u16string&) { return KeyboardAnswer::NotShown; }

void LoadServices::SendMailTo(CURL&) {
    DebugMessage("No mail window without the application: the mailto: link was not opened.\n");
}

SInt16 LoadServices::DialogDo(SInt16 inResourceID) {
    DebugMessage(("No dialogs can be shown without the application: dialog " + std::to_string(inResourceID) +
                  " was answered Cancel.\n")
                     .c_str());
    return kCancelButton;
}

// A null text prints as empty. NetworkError passes null for kind 7, and a null pointer must not be
// added to a string.
void LoadServices::NetError(SInt16 inKind, const char* inText, long inCode) {
    DebugMessage(("Network error (kind " + std::to_string(inKind) + ", code " + std::to_string(inCode) +
                  "): " + (inText != nullptr ? inText : "") + "\n")
                     .c_str());
}

// Leaves the user, password and save outputs untouched, so a caller may rely on them only after an
// answer of 900.
SInt16 LoadServices::Authenticate(const char*, const char*, std::string&, std::string&, bool&) { return kCancelButton; }

void LoadServices::ConsolePrint(const char* inText) {
    DebugMessage((std::string(inText != nullptr ? inText : "") + "\n").c_str());
}

void LoadServices::StoreCookie(CURL& inURL, const char* inSetCookie) {
    // The global cookie settings: the site settings live above this layer.
    Cookie::Add(&inURL, inSetCookie, nullptr);
}

void LoadServices::StartBookmarkCheck(const char*) {}

void LoadServices::SetBookmarkCheckResults(const char*, SInt64, long) {
    DebugMessage("No bookmark store without the application: a bookmark check result was dropped.\n");
}

std::unique_ptr<LStream> LoadServices::FolderPage(CURL&) { return nullptr; }
std::unique_ptr<LStream> LoadServices::VolumesPage() { return nullptr; }
std::unique_ptr<LStream> LoadServices::WebCachePage(const char*) { return nullptr; }
std::unique_ptr<LStream> LoadServices::PluginsPage() { return nullptr; }
std::unique_ptr<LStream> LoadServices::FilteredFramePage(const char*) { return nullptr; }

namespace {
// Kept apart from the installed services, so that SetLoadServices leaves the resolver in place.
ScriptURLResolver sScriptURLResolver = nullptr;
}  // namespace

bool LoadServices::ResolveScriptURL(void* inDocument, bool inZephScheme, const char* inScript, bool inFromPageView,
                                    std::u16string& outResult) {
    // Cleared before the null test, so that without a resolver the caller gets an empty result and
    // not its old text.
    outResult.clear();
    return sScriptURLResolver != nullptr &&
           sScriptURLResolver(inDocument, inZephScheme, inScript, inFromPageView, outResult);
}

void SetScriptURLResolver(ScriptURLResolver inResolver) { sScriptURLResolver = inResolver; }

bool LoadServices::IsWebArchive(const FSSpec& inFile) { return WebArchive::IsWebArchive(inFile); }

// An entry that exists but is empty gives an empty stream, while a missing one gives null, so the
// caller can tell the two apart.
std::unique_ptr<LStream> LoadServices::GetArchiveEntry(const FSSpec& inArchive, CURL& inURL, SInt64& outModified) {
    std::optional<std::string> data = WebArchive::Read(inArchive, inURL, &outModified);
    if (!data) return nullptr;
    auto stream = std::make_unique<CHandleStream>();
    if (!data->empty()) stream->WriteData(data->data(), SInt64(data->size()));
    // Writing moved the marker to the end; without the rewind the first read would find no data.
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}

bool LoadServices::GetFromHTTP(Download& ioDownload) { return FetchHTTP(ioDownload); }

bool LoadServices::GetFromFTP(Download& ioDownload) { return FetchFTP(ioDownload); }

void LoadServices::NetworkFetchStarting() {}

bool LoadServices::GetFromMAILTO(Download& ioDownload) { return FetchMAILTO(ioDownload); }

// The leading :: in the call picks the free function; without it the name would find this method,
// which would call itself without end.
bool LoadServices::CheckHTTP(Download& ioDownload) {
    ::CheckHTTP(ioDownload);
    // True only says that the download is done; it tells nothing of what the check found.
    return true;
}

bool LoadServices::FTPGoesThroughHTTPProxy(CURL& inURL) {
    // An HTTP proxy that takes ftp: URLs fetches the file and answers in HTTP.
    return GetHTTPStores().FindProxy(inURL).kind == HTTPProxyChoice::kHTTPProxy;
}

void LoadServices::HTTPProcessMessage(Download&, MessageT, void*) {}

bool LoadServices::NeedAutoConfigScript() { return Proxy::NeedAutoConfigScript(); }

bool LoadServices::IsDownloadingAutoConfigScript() { return Proxy::sDownloadingScript; }

// The listener returned is the Proxy object itself, which Proxy::Get hands out by reference, so
// the caller must not delete it.
LListener* LoadServices::StartAutoConfigScript() {
    Proxy& proxy = Proxy::Get();
    proxy.StartScriptDownload();
    return &proxy;
}

// Chosen anew at each call: a reference kept across SetLoadServices still names the earlier
// object.
LoadServices& GetLoadServices() { return sInstalled != nullptr ? *sInstalled : sDefaults; }

void SetLoadServices(LoadServices* inServices) { sInstalled = inServices; }
