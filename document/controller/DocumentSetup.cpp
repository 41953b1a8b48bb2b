#include "document/controller/DocumentSetup.h"

#include "platform/toolbox/Clock.h"

#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/style/StyleObject.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/parser/ElementList.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/LoadServices.h"
#include "net/load/NetworkError.h"
#include "net/load/RequestHelper.h"
#include "net/store/GlobalCache.h"
#include "platform/files/FSSpec.h"
#include "platform/net/NameLookup.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/Clock.h"
#include "net/url/URLServices.h"

#include <string_view>

namespace {

const DocumentSetup::PluginTypes* sPluginTypes = nullptr;

// The URL code's questions that the disk cache, the name lookup, the document tree (and the
// plug-ins, when there are) answer.
class DocumentURLServices final : public URLServices {
public:
    // Only a whole response counts: a failed or cut-off entry is no copy of the page.
    bool CacheContains(const char* url, const char* post) override {
        void* entry = url != nullptr ? GlobalCache::Find(url, post) : nullptr;
        return entry != nullptr && GlobalCache::GetStatus(entry) == kCacheEntryComplete;
    }
    // The file of a whole response whose body the cache keeps as the page is: a body kept
    // compressed as it was sent is no file of the page to read, show or copy.
    bool CacheFile(const char* url, const char* post, std::string& path) override {
        if (!CacheContains(url, post)) return false;
        void* entry = GlobalCache::Find(url, post);
        const char* encoding = GlobalCache::GetContentEncoding(entry);
        if (encoding != nullptr && *encoding != 0 && std::string_view(encoding) != "identity") return false;
        FSSpec file;
        if (!GlobalCache::GetFSSpec(url, post, file)) return false;
        path = file.GetPath();
        return true;
    }
    bool ResolveHostName(std::string& name) override { return LookupHostName(name.c_str()); }
    bool IsMarkupTagName(const char* name) override { return name != nullptr && ElementList::FindTag(name, 0) != 0; }
    bool PluginHandlesType(const char* type) override {
        return sPluginTypes != nullptr && type != nullptr && sPluginTypes->handlesType(type);
    }
    bool PluginTypeForFileName(const char* name, std::string& type) override {
        return sPluginTypes != nullptr && name != nullptr && sPluginTypes->typeForFileName(name, type);
    }
};

DocumentURLServices sURLServices;

}  // namespace

void DocumentSetup::Initialize() {
    if (Document::sNetworkError == nullptr) Document::sNetworkError = new NetworkError;
    SetURLServices(&sURLServices);
    // javascript: URLs are evaluated in the page that opens them.
    SetScriptURLResolver(&Document::ResolveScriptURL);
    // Elements get layout boxes from their computed display from here on.
    LayoutObject::InstallBoxMaker();
    // Text is measured in the fonts pages ask for through the shared cache of text styles.
    StyleObject::Initialize();
}

void DocumentSetup::SetPluginTypes(const PluginTypes* types) { sPluginTypes = types; }

void DocumentSetup::Finalize() {
    StyleObject::Finalize();
    SetLayoutBoxMaker(nullptr);
    SetTreeLayout(nullptr);
    SetURLServices(nullptr);
    SetScriptURLResolver(nullptr);
    delete Document::sNetworkError;
    Document::sNetworkError = nullptr;
}

namespace {

// Scopes alive now: the first starts what they share, the last stops it.
int sLoadingScopes = 0;
RequestHelper* sHelper = nullptr;

}  // namespace

PageLoadingScope::PageLoadingScope() {
    if (sLoadingScopes++ > 0) return;
    DocumentSetup::Initialize();
    GlobalDownloadManager::Initialize();
    sHelper = new RequestHelper;
    sHelper->StartIdling();
}

PageLoadingScope::~PageLoadingScope() {
    if (--sLoadingScopes > 0) return;
    // Downloads still stopping get a few seconds of the loop to end before they go: seconds
    // this program could run (see ProgressLimit), so that on a busy machine, where it waits
    // its turn for a processor, they still get the turns they need.
    const ProgressLimit limit(10000);
    EventRecord event;
    while (GlobalDownloadManager::sStarter->IsBusy() && !limit.Passed()) {
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    delete sHelper;
    sHelper = nullptr;
    GlobalDownloadManager::Finalize();
    DocumentSetup::Finalize();
}
