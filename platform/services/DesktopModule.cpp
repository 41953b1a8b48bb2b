/*
 * Loads the desktop module on the first call that needs it and forwards bus, secret and
 * notification calls through the table of function pointers it hands back. DBusService::Start and
 * DesktopNotifications::Post look for a session bus address first, so without one they load
 * nothing. The outcome of the load, table or error text, is kept for the life of the process, so a
 * failed load is not tried again. A DBusService is made only after a successful load, which is why
 * its other methods use the table without a null check.
 */
#include "platform/services/DesktopModule.h"

#include "platform/files/ProfileFolders.h"
#include "platform/services/DesktopNotifications.h"
#include "platform/services/SecretService.h"
#include "platform/services/SharedLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

constexpr char kModuleName[] = "libtolm-desktop.so";

// Either entries is set and error is empty, or entries is null and error says why.
struct LoadedModule {
    const DesktopEntries* entries = nullptr;
    std::string error;
};

// Beside the program, else in the build folder it came from (the tests and tools run from
// folders of their own).
LoadedModule Load() {
    std::vector<std::string> places;
    FSSpec folder;
    if (GetApplicationFolder(&folder) == noErr) places.push_back(folder.MakeChild(kModuleName).GetPath());
    places.push_back(std::string(TOLM_DESKTOP_MODULE_FOLDER) + "/" + kModuleName);
    LoadedModule loaded;
    // Only a path that stat cannot find moves the search on. The first one found decides the
    // result: a module there that fails to load or has the wrong version ends the search with an
    // error.
    for (const std::string& path : places) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) continue;
        // Never closed: GLib's type system cannot be unloaded.
        void* library = OpenSharedLibrary(path);
        if (library == nullptr) {
            // dlerror may give null, which must not be made into a std::string.
            const char* reason = dlerror();
            loaded.error = reason != nullptr ? reason : path + " cannot be loaded";
            return loaded;
        }
        auto entry =
            reinterpret_cast<const DesktopEntries* (*)()>(FindSharedLibraryEntry(library, "TolmDesktopEntries"));
        const DesktopEntries* entries = entry != nullptr ? entry() : nullptr;
        // The version is the table's first field and is checked before any function pointer is
        // used, since a table laid out differently would send calls to the wrong functions.
        if (entries == nullptr || entries->version != kDesktopEntriesVersion) {
            loaded.error = path + " is not this program's desktop module";
            return loaded;
        }
        loaded.entries = entries;
        return loaded;
    }
    loaded.error = std::string("no ") + kModuleName + " beside the program";
    return loaded;
}

}  // namespace

const DesktopEntries* DesktopModule(std::string* outError) {
    // A function-local static is initialised once, even when several threads arrive together;
    // later callers get the same table or the same error text.
    static const LoadedModule sModule = Load();
    if (sModule.entries == nullptr && outError != nullptr) *outError = sModule.error;
    return sModule.entries;
}

std::string SessionBusAddress() {
    if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given != nullptr && *given != 0) return given;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == 0) return {};
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    // With XDG_RUNTIME_DIR set to /run/user/1000 the answer is unix:path=/run/user/1000/bus, but
    // only when a socket is there; a plain file of that name counts as no bus.
    if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + socket;
    return {};
}

DBusService::Handler::~Handler() = default;

DBusService::DBusService(State* inState) : mState(inState) {}

// The state came from the module's startBus, so it goes back to the module to be ended.
DBusService::~DBusService() { DesktopModule()->endBus(mState); }

std::unique_ptr<DBusService> DBusService::Start(const std::string& inBusName, const std::string& inObjectPath,
                                                const std::string& inIntrospection, Handler& inHandler,
                                                std::string& outError) {
    const std::string address = SessionBusAddress();
    if (address.empty()) {
        outError = "there is no session bus";
        return nullptr;
    }
    const DesktopEntries* module = DesktopModule(&outError);
    if (module == nullptr) return nullptr;
    State* state = module->startBus(address, inBusName, inObjectPath, inIntrospection, inHandler, outError);
    if (state == nullptr) return nullptr;
    // The constructor is private, out of reach of std::make_unique. From here the object holds the
    // state until its destructor passes it to endBus.
    return std::unique_ptr<DBusService>(new DBusService(state));
}

void DBusService::Dispatch() { DesktopModule()->dispatchBus(mState); }

void DBusService::EmitSignal(const std::string& inName, const std::vector<DBusValue>& inArguments) {
    DesktopModule()->emitBusSignal(mState, inName, inArguments);
}

namespace secretservice {

namespace {
// Why the module could not be loaded, kept for LastError, which then has no module to ask.
// DesktopModule writes it only on failure.
std::string sLoadError;
}

bool Available() {
    // Without a session bus there is nobody to ask, and nothing to load.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == 0) return false;
    const DesktopEntries* module = DesktopModule(&sLoadError);
    return module != nullptr && module->secretsAvailable();
}

OSStatus Find(std::string_view service, std::string_view account, std::string& data) {
    const DesktopEntries* module = DesktopModule(&sLoadError);
    // Without the module, data stays as the caller passed it.
    return module != nullptr ? module->findSecret(service, account, data) : OSStatus(errKCNotAvailable);
}

OSStatus Store(std::string_view service, std::string_view account, std::string_view data,
               const Attributes& attributes) {
    const DesktopEntries* module = DesktopModule(&sLoadError);
    return module != nullptr ? module->storeSecret(service, account, data, attributes) : OSStatus(errKCNotAvailable);
}

OSStatus Delete(std::string_view service, std::string_view account) {
    const DesktopEntries* module = DesktopModule(&sLoadError);
    return module != nullptr ? module->deleteSecret(service, account) : OSStatus(errKCNotAvailable);
}

std::string LastError() {
    const DesktopEntries* module = DesktopModule();
    return module != nullptr ? module->lastSecretError() : sLoadError;
}

}  // namespace secretservice

bool DesktopNotifications::Post(std::string_view inApplication, std::string_view inTitle, std::string_view inBody) {
    if (SessionBusAddress().empty()) return false;
    const DesktopEntries* module = DesktopModule();
    return module != nullptr && module->postNotification(inApplication, inTitle, inBody);
}
