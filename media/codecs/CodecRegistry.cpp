/*
 * Keeps the codec components and the interfaces they offer, and loads plug-in libraries when an
 * interface is wanted. Adding a static component runs its open procedure at once; adding a plug-in
 * only lists its interfaces as placeholders. A connect finds the entry by class, type and name,
 * loads the owning component, whose open procedure registers the real table, and counts the
 * connection; a disconnect takes both counts back. Beneath, a loader keeps released libraries open
 * for a short wait until a timer thread closes them. Components, interfaces and libraries have
 * separate spin locks, which a thread must not take twice.
 */
#include "media/codecs/CodecRegistry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files/ProfileFolders.h"
#include "platform/services/FileSystemServices.h"
#include "platform/services/SharedLibrary.h"
#include "platform/toolbox/Clock.h"

namespace {

// Spin locks on a word: add 1 and look at the old value; 0 means the caller holds it.
struct Semaphore {
    // Waiters raise the word for a moment too, so it can read above 1 while held; only an old
    // value of 0 gives the lock.
    std::atomic<uint32_t> word{0};
};
void lock_semaphore(Semaphore& inLock) {
    while (inLock.word.fetch_add(1) != 0) {
        // The failed add is taken back before yielding, or the word would stay above 0 after the
        // holder unlocks and nobody could get in.
        inLock.word.fetch_sub(1);
        std::this_thread::yield();
    }
}
bool try_lock_semaphore(Semaphore& inLock) {
    if (inLock.word.fetch_add(1) == 0) return true;
    inLock.word.fetch_sub(1);
    return false;
}
void unlock_semaphore(Semaphore& inLock) { inLock.word.fetch_sub(1); }
struct StSemaphore {
    explicit StSemaphore(Semaphore& inLock) : mLock(inLock) { lock_semaphore(mLock); }
    ~StSemaphore() { unlock_semaphore(mLock); }
    Semaphore& mLock;
};

struct Component {
    // Held while the component is loaded and opened or closed and let go, so two users cannot do
    // either at once; the list's own lock is free meanwhile.
    Semaphore lock;
    void* connection = nullptr;  // the loaded library, null while not loaded
    std::string path;            // empty for a static component
    uint32_t id = 0;
    bool isStatic = false;
    SCIComponentProc open = nullptr;
    SCIComponentProc close = nullptr;
    // Loads not yet matched by an unload. A plug-in is opened on the step from 0 to 1 and closed
    // on the step back to 0.
    int32_t useCount = 0;
};

struct InterfaceEntry {
    uint32_t componentId;
    uint32_t name;
    // Null in a placeholder and after an unregister. The entry itself stays, so a later connect
    // can still find the component and load it.
    const void* table = nullptr;
    size_t size = 0;
    int32_t connections = 0;
};
struct TypeNode {
    uint32_t type;
    std::vector<InterfaceEntry> interfaces;
};
struct ClassNode {
    uint32_t codecClass;
    std::vector<TypeNode> types;
};

struct Registry {
    bool started = false;
    Semaphore componentLock;
    // Held by pointer, so a component and the lock inside it keep their address when the vector
    // grows.
    std::vector<std::unique_ptr<Component>> components;
    // Ids start at 1: a positive answer of the static search means found, and 0 can stand for any
    // component in SCI_unregister_interface.
    uint32_t nextId = 1;
    Semaphore interfaceLock;
    std::vector<ClassNode> classes;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

Component* FindComponent(uint32_t inId) {
    for (auto& c : TheRegistry().components) {
        if (c->id == inId) return c.get();
    }
    return nullptr;
}

// Callers hold interfaceLock and use the pointer only under it, since a registration can move the
// vectors. The error tells how far the search came: CI_ERR_FAILED without the class,
// CI_ERR_NO_MATCH without the type, CI_ERR_INTERFACE without the name.
InterfaceEntry* FindEntry(uint32_t inClass, uint32_t inType, uint32_t inName, int32_t* outError = nullptr) {
    for (ClassNode& c : TheRegistry().classes) {
        if (c.codecClass != inClass) continue;
        for (TypeNode& t : c.types) {
            if (t.type != inType) continue;
            for (InterfaceEntry& e : t.interfaces) {
                if (e.name == inName) return &e;
            }
            if (outError) *outError = CI_ERR_INTERFACE;
            return nullptr;
        }
        if (outError) *outError = CI_ERR_NO_MATCH;
        return nullptr;
    }
    if (outError) *outError = CI_ERR_FAILED;
    return nullptr;
}

// Registers placeholders for the interfaces a plug-in lists, so that a connect finds it.
void SCI_create_interface_info(uint32_t inComponentId, const SCI_PLUGIN_DESCRIPTOR* inDescriptor) {
    uint32_t count = 0;
    const SCI_INTERFACE_ID* list = nullptr;
    if (!inDescriptor->list_interfaces || inDescriptor->list_interfaces(&count, &list) != 0 || !list) return;
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        {
            // The lock ends with this block because SCI_register_interface takes it again. An
            // interface already listed is skipped and stays with the component that listed it
            // first.
            StSemaphore lock(TheRegistry().interfaceLock);
            if (FindEntry(list[i].codecClass, list[i].codecType, list[i].interfaceName)) continue;
        }
        (void)SCI_register_interface(inComponentId, list[i].codecClass, list[i].codecType, list[i].interfaceName,
                                     nullptr, 0);
    }
}

// Loads a plug-in's library and calls its main entry; null when the file is no plug-in.
const SCI_PLUGIN_DESCRIPTOR* LoadPlugIn(const std::string& inPath, void** outConnection) {
    SCIPlugInMain entry = SLBI_load(inPath, outConnection);
    if (!entry) return nullptr;
    uint32_t tag = 0;
    const SCI_PLUGIN_DESCRIPTOR* descriptor = nullptr;
    // On a refusal the library is let go and the connection cleared, so a caller that starts with
    // a null connection has something to unload only when it also gets a descriptor.
    if (entry(&tag, &descriptor) != 0 || tag != kSCIServicesTag || !descriptor) {
        SLBI_unload(*outConnection);
        *outConnection = nullptr;
        return nullptr;
    }
    return descriptor;
}

// ---- the plug-in loader

struct Library {
    std::string path;
    void* connection = nullptr;
    SCIPlugInMain entry = nullptr;
    // Set when the library is let go, with the tick in stamp. SLBI_load clears it, which takes a
    // waiting library back without opening it again.
    bool unloadable = false;
    uint32_t stamp = 0;
};

struct Loader {
    bool started = false;
    Semaphore lock;
    std::vector<std::unique_ptr<Library>> libraries;
    uint32_t opened = 0;
    std::thread timer;
    std::mutex timerMutex;
    std::condition_variable timerWake;
    bool stopTimer = false;
    // The timer thread must be gone before the program's statics are.
    ~Loader() {
        // False when no library was ever loaded or SLBI_reset has joined the thread already.
        // Destroying a std::thread that is still joinable would end the program.
        if (timer.joinable()) {
            {
                std::lock_guard<std::mutex> guard(timerMutex);
                stopTimer = true;
            }
            timerWake.notify_all();
            timer.join();
        }
    }
};
Loader& TheLoader() {
    static Loader loader;
    return loader;
}

// Closes every library that waited more than 14 ticks since its last user let go.
// With inAll every library goes, waiting or still in use (the loader is reset).
void unload_loop(bool inAll) {
    Loader& loader = TheLoader();
    uint32_t now = TickCount();
    auto& libs = loader.libraries;
    for (auto it = libs.begin(); it != libs.end();) {
        Library& lib = **it;
        // The caller holds the loader's lock. The unsigned difference survives a wrap of the tick
        // count: stamp 0xFFFFFFFA and now 10 give 16, so the library goes.
        if (inAll || (lib.unloadable && now - lib.stamp > 14)) {
            CloseSharedLibrary(lib.connection);
            it = libs.erase(it);
        } else {
            ++it;
        }
    }
}

void slb_timer_callback() {
    Loader& loader = TheLoader();
    std::unique_lock<std::mutex> guard(loader.timerMutex);
    auto wait = std::chrono::milliseconds(250);
    while (!loader.stopTimer) {
        loader.timerWake.wait_for(guard, wait);
        if (loader.stopTimer) break;
        // Only a try, because SLBI_load holds this lock while it opens a library. When it is busy
        // the next pass comes after 100 ms instead of 250.
        if (try_lock_semaphore(loader.lock)) {
            unload_loop(false);
            unlock_semaphore(loader.lock);
            wait = std::chrono::milliseconds(250);
        } else {
            wait = std::chrono::milliseconds(100);
        }
    }
}

void SLBI_init() {
    Loader& loader = TheLoader();
    if (loader.started) return;
    loader.started = true;
    // SLBI_reset leaves the flag set, so a new thread would end at once without this. SLBI_load
    // calls here under the loader's lock, which keeps the start to one thread.
    loader.stopTimer = false;
    loader.timer = std::thread(slb_timer_callback);
}

}  // namespace

// The calls handed to a component's open and close procedures. The values are positional, so their
// order must follow the fields of SCI_SERVICES.
const SCI_SERVICES root_fn = {
    kSCIServicesTag,
    sizeof(SCI_SERVICES),
    0,
    0,
    SCI_register_component,
    SCI_unregister_component,
    {nullptr, nullptr},
    SCI_register_interface,
    SCI_unregister_interface,
    SCI_connect_interface,
    SCI_disconnect_interface,
};

int32_t SCI_init() {
    Registry& r = TheRegistry();
    // The flag is not cleared by SCI_kill_components, so ids go on rising after it and an old id
    // does not come to mean another component.
    if (!r.started) {
        r.started = true;
        r.nextId = 1;
    }
    return CI_OK;
}

int32_t SCI_search_static_component(SCIComponentProc inOpen) {
    for (auto& c : TheRegistry().components) {
        if (c->isStatic && c->open == inOpen) return int32_t(c->id);
    }
    return CI_ERR_UNKNOWN_COMPONENT;
}

int32_t SCI_add_static_component(SCIComponentProc inOpen, SCIComponentProc inClose) {
    Registry& r = TheRegistry();
    uint32_t id;
    {
        StSemaphore lock(r.componentLock);
        // The search takes no lock itself, because this caller already holds componentLock.
        if (SCI_search_static_component(inOpen) > 0) return CI_ERR_ALREADY_REGISTERED;
        auto c = std::make_unique<Component>();
        c->id = id = r.nextId++;
        c->isStatic = true;
        c->open = inOpen;
        c->close = inClose;
        r.components.push_back(std::move(c));
    }
    // Runs after the lock is released: an open procedure may connect to another component through
    // root_fn, and that load takes componentLock. A failure removes the entry again.
    int32_t result = inOpen ? inOpen(id, &root_fn) : CI_ERR_CANNOT_LOAD;
    if (result != CI_OK) {
        StSemaphore lock(r.componentLock);
        std::erase_if(r.components, [id](const auto& c) { return c->id == id; });
    }
    return result;
}

int32_t SCI_add_slb_component(const std::string& inPath) {
    Registry& r = TheRegistry();
    uint32_t id;
    {
        StSemaphore lock(r.componentLock);
        for (auto& c : r.components) {
            // Paths are compared as text. The entry is listed before the library is loaded, so a
            // second add of the same path is refused meanwhile.
            if (!c->isStatic && c->path == inPath) return CI_ERR_ALREADY_REGISTERED;
        }
        auto c = std::make_unique<Component>();
        c->id = id = r.nextId++;
        c->path = inPath;
        r.components.push_back(std::move(c));
    }
    void* connection = nullptr;
    const SCI_PLUGIN_DESCRIPTOR* descriptor = nullptr;
    if (CodecPlugInPathTrusted(inPath, false)) descriptor = LoadPlugIn(inPath, &connection);
    if (!descriptor || !descriptor->open) {
        // A connection is left here only when the plug-in gave a descriptor without an open
        // procedure; LoadPlugIn has cleaned up after its other failures.
        if (connection) SLBI_unload(connection);
        StSemaphore lock(r.componentLock);
        std::erase_if(r.components, [id](const auto& c) { return c->id == id; });
        return CI_ERR_CANNOT_LOAD;
    }
    {
        StSemaphore lock(r.componentLock);
        Component* c = FindComponent(id);
        c->open = descriptor->open;
        c->close = descriptor->close;
    }
    // Only the plug-in's list is read here. Its open procedure first runs in SCI_load_component,
    // when somebody connects.
    SCI_create_interface_info(id, descriptor);
    {
        StSemaphore lock(r.componentLock);
        Component* c = FindComponent(id);
        c->open = nullptr;  // valid only while the library is loaded
        c->close = nullptr;
    }
    SLBI_unload(connection);
    return CI_OK;
}

int32_t SCI_register_component(uint32_t inComponentId) {
    // A component is listed before its open procedure runs, so this only confirms that the id is
    // known.
    return FindComponent(inComponentId) ? CI_OK : CI_ERR_REGISTRY_MEMORY;
}

int32_t SCI_unregister_component(uint32_t inComponentId) {
    if (Component* c = FindComponent(inComponentId)) c->useCount = 0;
    return CI_OK;
}

int32_t SCI_load_component(uint32_t inComponentId) {
    Registry& r = TheRegistry();
    lock_semaphore(r.componentLock);
    Component* c = FindComponent(inComponentId);
    if (!c) {
        unlock_semaphore(r.componentLock);
        return CI_ERR_UNKNOWN_COMPONENT;
    }
    // The component's lock is taken before the list's is given up, so no other load or unload of
    // it slips in between. The list is then free for loads made by the open procedure.
    StSemaphore own(c->lock);
    unlock_semaphore(r.componentLock);
    if (!c->isStatic && c->useCount == 0) {
        void* connection = nullptr;
        // The path is checked again at each load, because the file or its folder may have changed
        // since the component was added.
        const SCI_PLUGIN_DESCRIPTOR* descriptor =
            CodecPlugInPathTrusted(c->path, false) ? LoadPlugIn(c->path, &connection) : nullptr;
        if (!descriptor || !descriptor->open) {
            if (connection) SLBI_unload(connection);
            c->open = nullptr;
            return CI_ERR_CANNOT_LOAD;
        }
        c->connection = connection;
        c->open = descriptor->open;
        c->close = descriptor->close;
        // Here the plug-in can register its tables and so fill its placeholders. It must not
        // connect to one of its own interfaces, since that load would spin on the lock held here.
        if (c->open(c->id, &root_fn) != CI_OK) {
            // useCount is still 0 after a failure, so the next connect tries the whole load again.
            SLBI_unload(connection);
            c->connection = nullptr;
            c->open = c->close = nullptr;
            return CI_ERR_CANNOT_LOAD;
        }
    }
    if (!c->open) return CI_ERR_CANNOT_LOAD;
    c->useCount += 1;
    return CI_OK;
}

int32_t SCI_unload_component(uint32_t inComponentId) {
    Registry& r = TheRegistry();
    lock_semaphore(r.componentLock);
    Component* c = FindComponent(inComponentId);
    if (!c) {
        unlock_semaphore(r.componentLock);
        return CI_ERR_UNKNOWN_COMPONENT;
    }
    StSemaphore own(c->lock);
    unlock_semaphore(r.componentLock);
    if (c->useCount > 0) c->useCount -= 1;
    if (!c->isStatic && c->useCount == 0 && c->connection) {
        // The close procedure lies in the library, so it runs before the library is let go; then
        // both pointers are cleared because they would soon point at unloaded code.
        if (c->close) c->close(c->id, &root_fn);
        SLBI_unload(c->connection);
        c->connection = nullptr;
        c->open = c->close = nullptr;
    }
    return CI_OK;
}

int32_t SCI_kill_components() {
    Registry& r = TheRegistry();
    for (;;) {
        uint32_t id;
        {
            StSemaphore lock(r.componentLock);
            if (r.components.empty()) break;
            // The id is copied out and the lock released, because SCI_unload_component takes it.
            // The erase below happens whatever that call answers, so the loop always moves on.
            id = r.components.front()->id;
        }
        SCI_unload_component(id);
        StSemaphore lock(r.componentLock);
        std::erase_if(r.components, [id](const auto& c) { return c->id == id; });
    }
    {
        StSemaphore lock(r.interfaceLock);
        r.classes.clear();
    }
    // Libraries go last, since the close procedures run above are code inside them.
    SLBI_reset();
    return CI_OK;
}

int32_t SCI_register_interface(uint32_t inComponentId, uint32_t inClass, uint32_t inType, uint32_t inName,
                               const void* inTable, size_t inSize) {
    Registry& r = TheRegistry();
    StSemaphore lock(r.interfaceLock);
    auto cls = std::find_if(r.classes.begin(), r.classes.end(), [&](auto& c) { return c.codecClass == inClass; });
    if (cls == r.classes.end()) cls = r.classes.insert(r.classes.end(), ClassNode{inClass, {}});
    auto type = std::find_if(cls->types.begin(), cls->types.end(), [&](auto& t) { return t.type == inType; });
    if (type == cls->types.end()) type = cls->types.insert(cls->types.end(), TypeNode{inType, {}});
    for (InterfaceEntry& e : type->interfaces) {
        if (e.name == inName) {
            // This is how a placeholder gets its table. The entry keeps its component id, and its
            // connections start again from 0.
            e.table = inTable;
            e.size = inSize;
            e.connections = 0;
            return CI_OK;
        }
    }
    type->interfaces.push_back(InterfaceEntry{inComponentId, inName, inTable, inSize, 0});
    return CI_OK;
}

int32_t SCI_unregister_interface(uint32_t inComponentId, uint32_t inClass, uint32_t inType, uint32_t inName) {
    StSemaphore lock(TheRegistry().interfaceLock);
    InterfaceEntry* e = FindEntry(inClass, inType, inName);
    // A table with connections stays. Otherwise only the table is dropped, not the entry, which a
    // later connect needs to find the component.
    if (e && (inComponentId == 0 || e->componentId == inComponentId) && e->connections == 0) {
        e->table = nullptr;
        e->size = 0;
    }
    return CI_OK;
}

int32_t SCI_search_component_for_itf_table(uint32_t inClass, uint32_t inType, uint32_t inName,
                                           uint32_t* outComponentId) {
    StSemaphore lock(TheRegistry().interfaceLock);
    int32_t error = CI_ERR_FAILED;
    InterfaceEntry* e = FindEntry(inClass, inType, inName, &error);
    if (!e) return error;
    *outComponentId = e->componentId;
    return CI_OK;
}

int32_t SCI_connect_interface_by_ptr(uint32_t, uint32_t inClass, uint32_t inType, uint32_t inName,
                                     const void** outTable, size_t* outSize) {
    uint32_t componentId = 0;
    // The finer search errors all become CI_ERR_INTERFACE here.
    if (SCI_search_component_for_itf_table(inClass, inType, inName, &componentId) != CI_OK) return CI_ERR_INTERFACE;
    int32_t result = SCI_load_component(componentId);
    if (result != CI_OK) return result;
    {
        StSemaphore lock(TheRegistry().interfaceLock);
        // Looked up anew, because opening the component may have moved the vectors and only now
        // filled the table. The connection is counted after the load, since registering sets the
        // count to 0.
        InterfaceEntry* e = FindEntry(inClass, inType, inName);
        if (e && e->table) {
            *outTable = e->table;
            if (outSize) *outSize = e->size;
            e->connections += 1;
            return CI_OK;
        }
    }
    // The component opened but registered no table, so the use just counted is given back.
    SCI_unload_component(componentId);
    return CI_ERR_INTERFACE;
}

int32_t SCI_connect_interface(uint32_t inCallerId, uint32_t inClass, uint32_t inType, uint32_t inName, void* outTable,
                              size_t inSize) {
    const void* table = nullptr;
    size_t size = 0;
    int32_t result = SCI_connect_interface_by_ptr(inCallerId, inClass, inType, inName, &table, &size);
    if (result != CI_OK) return result;
    // The size must match the caller's structure exactly, so the copy fills outTable without
    // overrunning it; on a mismatch the disconnect takes back the connection and the load.
    if (size != inSize) {
        SCI_disconnect_interface(inCallerId, inClass, inType, inName);
        return CI_ERR_INTERFACE;
    }
    std::memcpy(outTable, table, size);
    return CI_OK;
}

int32_t SCI_disconnect_interface(uint32_t, uint32_t inClass, uint32_t inType, uint32_t inName) {
    uint32_t componentId;
    {
        StSemaphore lock(TheRegistry().interfaceLock);
        InterfaceEntry* e = FindEntry(inClass, inType, inName);
        if (!e) return CI_ERR_INTERFACE;
        // Lowered before the unload, because a component that unregisters its interface while
        // closing would otherwise find it still connected. The lock is released first, as that
        // call takes it too.
        if (e->connections > 0) e->connections -= 1;
        componentId = e->componentId;
    }
    return SCI_unload_component(componentId);
}

// The handle is always 1 and the getters ignore it. No lock is kept between calls, so the getters
// check their index or class again and can fail after a count was taken.
int32_t SCI_lock_interfaces(uint32_t* outHandle, uint32_t* outCount) {
    *outHandle = 1;
    *outCount = uint32_t(TheRegistry().classes.size());
    return CI_OK;
}

int32_t SCI_unlock_interfaces(uint32_t) { return CI_OK; }

int32_t SCI_get_class_id(uint32_t, uint32_t inIndex, uint32_t* outClass) {
    StSemaphore lock(TheRegistry().interfaceLock);
    auto& classes = TheRegistry().classes;
    if (inIndex >= classes.size()) return CI_ERR_FAILED;
    *outClass = classes[inIndex].codecClass;
    return CI_OK;
}

int32_t SCI_get_no_types(uint32_t, uint32_t inClass, uint32_t* outCount) {
    StSemaphore lock(TheRegistry().interfaceLock);
    for (ClassNode& c : TheRegistry().classes) {
        if (c.codecClass == inClass) {
            *outCount = uint32_t(c.types.size());
            return CI_OK;
        }
    }
    return CI_ERR_FAILED;
}

int32_t SCI_get_type_id(uint32_t, uint32_t inClass, uint32_t inIndex, uint32_t* outType) {
    StSemaphore lock(TheRegistry().interfaceLock);
    for (ClassNode& c : TheRegistry().classes) {
        if (c.codecClass == inClass) {
            // Types stand in the order of their first registration and leave only with
            // SCI_kill_components, so an index keeps its meaning until then.
            if (inIndex >= c.types.size()) return CI_ERR_NO_MATCH;
            *outType = c.types[inIndex].type;
            return CI_OK;
        }
    }
    return CI_ERR_FAILED;
}

// ---- plug-in loader

SCIPlugInMain SLBI_load(const std::string& inPath, void** outConnection) {
    Loader& loader = TheLoader();
    StSemaphore lock(loader.lock);
    SLBI_init();
    for (auto& lib : loader.libraries) {
        if (lib->path == inPath) {
            // Users are not counted here: one load takes the library back and one SLBI_unload
            // starts its wait. SCI_load_component and SCI_unload_component do the counting.
            lib->unloadable = false;
            *outConnection = lib->connection;
            return lib->entry;
        }
    }
    void* connection = OpenSharedLibrary(inPath);
    // outConnection is not written on failure, so callers set it to null beforehand.
    if (!connection) return nullptr;
    auto entry = reinterpret_cast<SCIPlugInMain>(FindSharedLibraryEntry(connection, kCodecPlugInEntry));
    if (!entry) {
        CloseSharedLibrary(connection);
        return nullptr;
    }
    auto lib = std::make_unique<Library>();
    lib->path = inPath;
    lib->connection = connection;
    lib->entry = entry;
    loader.libraries.push_back(std::move(lib));
    loader.opened += 1;
    *outConnection = connection;
    return entry;
}

int32_t SLBI_unload(void* inConnection) {
    Loader& loader = TheLoader();
    StSemaphore lock(loader.lock);
    for (auto& lib : loader.libraries) {
        if (lib->connection == inConnection) {
            lib->unloadable = true;
            // The wait starts afresh at each release. The library stays open until a timer pass
            // finds it more than 14 ticks old, so a quick reconnect finds it still loaded.
            lib->stamp = TickCount();
        }
    }
    return CI_OK;
}

int32_t SLBI_reset() {
    Loader& loader = TheLoader();
    if (loader.started) {
        {
            std::lock_guard<std::mutex> guard(loader.timerMutex);
            // Set under the mutex, so it cannot fall between the timer's test of the flag and its
            // wait; the wake would be missed there and the join held up for a whole wait.
            loader.stopTimer = true;
        }
        loader.timerWake.notify_all();
        loader.timer.join();
        // Lets the next SLBI_load start a new timer thread.
        loader.started = false;
    }
    StSemaphore lock(loader.lock);
    unload_loop(true);
    return CI_OK;
}

// Counts real openings, not libraries taken back while waiting, and is not set back by SLBI_reset.
uint32_t SLBI_open_count() { return TheLoader().opened; }

std::string CodecPlugInFolder() {
    FSSpec support;
    // An empty string tells the caller that the support folder was not found.
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &support) != noErr) return {};
    return support.MakeChild("tolm/codecs").GetPath();
}

bool CodecPlugInPathTrusted(const std::string& inPath, bool inFolder) {
    if (!IsUserOwnedAndUnshared(FSSpec(inPath), inFolder)) return false;
    // Ends the recursion after one step: for a/b/x.so the file and a/b are checked, but not a.
    if (inFolder) return true;
    // At least one character must stand before the suffix, so a bare ".so" is refused.
    if (inPath.size() < 4 || inPath.compare(inPath.size() - 3, 3, ".so") != 0) return false;
    // The file's folder must be trusted too.
    size_t slash = inPath.rfind('/');
    return slash != std::string::npos && CodecPlugInPathTrusted(inPath.substr(0, slash), true);
}
