#include "app/shell/AppStores.h"

#include <map>

#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "media/plugins/Plugins.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/store/NetStores.h"
#include "platform/toolbox/DebugOutput.h"
#include "prefs/GlobalFilterManager.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/history/GlobalHistory.h"

namespace {

struct Hooks {
    std::function<void()> load, save;
};

std::map<AppStore, Hooks>& AllHooks() {
    static std::map<AppStore, Hooks> hooks;
    return hooks;
}

const char* NameOf(AppStore inStore) {
    switch (inStore) {
        case AppStore::kWindowPositions: return "window positions";
        case AppStore::kKioskLists: return "kiosk lists";
    }
    return "store";
}

AppStoreStep Hooked(const char* inVerb, AppStore inStore, bool inLoad) {
    const std::string name = std::string(inVerb) + " " + NameOf(inStore);
    return {name, [inStore, inLoad, name] {
                const Hooks& hooks = AllHooks()[inStore];
                const std::function<void()>& run = inLoad ? hooks.load : hooks.save;
                if (run)
                    run();
                else if (inLoad)  // said once, at start-up
                    DebugMessage(("No hook is set for the " + std::string(NameOf(inStore)) + ": \"" + name +
                                  "\" does nothing.\n")
                                     .c_str());
            }};
}

// The stores the HTTP fetch asks, answered once cookies and cache are loaded.
NetStores sNetStores;

}  // namespace

void SetAppStoreHooks(AppStore inStore, std::function<void()> inLoad, std::function<void()> inSave) {
    AllHooks()[inStore] = Hooks{std::move(inLoad), std::move(inSave)};
}

std::vector<AppStoreStep> StartupStoreSteps() {
    return {
        {"load site settings",
         [] {
             GlobalFilterManager::Initialize();
             GlobalFilterManager::Open();
         }},
        {"load settings",
         [] {
             Preferences::Initialize();
             Preferences::Load();
         }},
        // The stored choice of plug-in types comes with the settings.
        {"find plug-ins", [] { Plugins::Init(); }},
        Hooked("load", AppStore::kWindowPositions, true),
        {"load cookies", [] { Cookie::Load(); }},
        Hooked("load", AppStore::kKioskLists, true),
        {"load download list", [] { GlobalDownloadManager::Load(); }},
        {"load history", [] { GlobalHistory::Load(); }},
        {"load bookmarks", [] { GlobalHotlist::Load(); }},
        // Size and folder come from the settings, read by Initialize.
        {"open disk cache",
         [] {
             GlobalCache::Initialize();
             GlobalCache::Open();
             SetHTTPStores(&sNetStores);
         }},
        // The limit comes from the settings; whether a page shows an image, from its site's.
        {"load image cache",
         [] {
             GlobalImageCache::SetFilter(GlobalFilterManager::ShowObject);
             GlobalImageCache::SetSize(Preferences::sICacheSize);
         }},
    };
}

std::vector<AppStoreStep> ShutdownStoreSteps() {
    return {
        {"save settings",
         [] {
             Plugins::InitPrefs();
             (void)Preferences::Save();  // a failure is reported by the store
         }},
        {"close disk cache",
         [] {
             SetHTTPStores(nullptr);
             GlobalCache::Save();
             GlobalCache::Close(false);
             GlobalCache::Finalize();
         }},
        {"close image cache",
         [] {
             GlobalImageCache::Finalize();
             GlobalImageCache::SetFilter(nullptr);
         }},
        {"close site settings",
         [] {
             (void)GlobalFilterManager::Close();
             GlobalFilterManager::Finalize();
         }},
        {"save bookmarks",
         [] {
             (void)GlobalHotlist::Save();  // a failure is reported by the store
             GlobalHotlist::Finalize();
         }},
        {"save history",
         [] {
             (void)GlobalHistory::Save();  // a failure is reported by the store
             GlobalHistory::RemoveAll();
         }},
        {"save cookies",
         [] {
             Cookie::RemoveEndOfSessionCookies();
             (void)Cookie::Save();  // a failure is reported by the store
         }},
        Hooked("save", AppStore::kKioskLists, false),
        {"unload plug-ins", [] { Plugins::RemoveAll(); }},
        {"save download list",
         [] {
             GlobalDownloadManager::StopAllItems();
             (void)GlobalDownloadManager::Save();  // a failure is reported by the store
             GlobalDownloadManager::RemoveAll();
         }},
        Hooked("save", AppStore::kWindowPositions, false),
    };
}
