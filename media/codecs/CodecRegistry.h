#pragma once

// The registry of codec components and the interfaces they publish. A component is static
// (an open and a close function compiled into the program) or a codec plug-in: a shared
// library, loaded only while one of its interfaces is connected and closed a short grace
// time after its last user let go. Interfaces are named by (class, type, interface name).

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/codecs/CodecTypes.h"

struct SCI_SERVICES;
using SCIComponentProc = int32_t (*)(uint32_t inComponentId, const SCI_SERVICES* inServices);

// The services table every component's open and close receives ("scis").
struct SCI_SERVICES {
    uint32_t tag;
    uint32_t size;
    uint32_t mustBeZero;
    uint32_t reserved;
    int32_t (*register_component)(uint32_t);
    int32_t (*unregister_component)(uint32_t);
    void* reserved2[2];
    int32_t (*register_interface)(uint32_t, uint32_t, uint32_t, uint32_t, const void*, size_t);
    int32_t (*unregister_interface)(uint32_t, uint32_t, uint32_t, uint32_t);
    int32_t (*connect_interface)(uint32_t, uint32_t, uint32_t, uint32_t, void*, size_t);
    int32_t (*disconnect_interface)(uint32_t, uint32_t, uint32_t, uint32_t);
};
constexpr uint32_t kSCIServicesTag = CodecCode("scis");
extern const SCI_SERVICES root_fn;

// What a codec plug-in exports: its main entry, named kCodecPlugInEntry, fills the tag
// ("scis") and hands out its descriptor.
struct SCI_INTERFACE_ID {
    uint32_t codecClass;
    uint32_t codecType;
    uint32_t interfaceName;
    uint32_t reserved;
};
struct SCI_PLUGIN_DESCRIPTOR {
    uint32_t reserved[4];
    int32_t (*list_interfaces)(uint32_t* outCount, const SCI_INTERFACE_ID** outList);
    void* reserved2;
    SCIComponentProc open;
    SCIComponentProc close;
};
using SCIPlugInMain = int32_t (*)(uint32_t* outTag, const SCI_PLUGIN_DESCRIPTOR** outDescriptor);
constexpr const char* kCodecPlugInEntry = "CodecPlugInMain";

int32_t SCI_init();
[[nodiscard]] int32_t SCI_add_static_component(SCIComponentProc inOpen, SCIComponentProc inClose);
// Offers a file as a codec plug-in; a file that is not one is not kept (-4).
[[nodiscard]] int32_t SCI_add_slb_component(const std::string& inPath);
int32_t SCI_search_static_component(SCIComponentProc inOpen);
int32_t SCI_register_component(uint32_t inComponentId);
int32_t SCI_unregister_component(uint32_t inComponentId);
int32_t SCI_load_component(uint32_t inComponentId);
int32_t SCI_unload_component(uint32_t inComponentId);
// At quit: every component loses a use and goes, the interfaces with them, and the loader is reset.
int32_t SCI_kill_components();

int32_t SCI_register_interface(uint32_t inComponentId, uint32_t inClass, uint32_t inType, uint32_t inName,
                               const void* inTable, size_t inSize);
int32_t SCI_unregister_interface(uint32_t inComponentId, uint32_t inClass, uint32_t inType, uint32_t inName);
int32_t SCI_search_component_for_itf_table(uint32_t inClass, uint32_t inType, uint32_t inName,
                                           uint32_t* outComponentId);
int32_t SCI_connect_interface_by_ptr(uint32_t inCallerId, uint32_t inClass, uint32_t inType, uint32_t inName,
                                     const void** outTable, size_t* outSize);
int32_t SCI_connect_interface(uint32_t inCallerId, uint32_t inClass, uint32_t inType, uint32_t inName, void* outTable,
                              size_t inSize);
int32_t SCI_disconnect_interface(uint32_t inCallerId, uint32_t inClass, uint32_t inType, uint32_t inName);

int32_t SCI_lock_interfaces(uint32_t* outHandle, uint32_t* outCount);
int32_t SCI_unlock_interfaces(uint32_t inHandle);
int32_t SCI_get_class_id(uint32_t inHandle, uint32_t inIndex, uint32_t* outClass);
int32_t SCI_get_no_types(uint32_t inHandle, uint32_t inClass, uint32_t* outCount);
int32_t SCI_get_type_id(uint32_t inHandle, uint32_t inClass, uint32_t inIndex, uint32_t* outType);

// The plug-in loader: libraries stay loaded a grace time after their last unload.
SCIPlugInMain SLBI_load(const std::string& inPath, void** outConnection);
int32_t SLBI_unload(void* inConnection);
// Stops the unload timer and closes every library, in use or waiting.
int32_t SLBI_reset();
// Number of libraries actually opened so far (a reused library does not count).
uint32_t SLBI_open_count();

// The folder codec plug-ins are loaded from: "codecs" in the application support folder.
// Only a folder that is the user's own and that no one else can write is used, and only
// "*.so" files of the user's own that no one else can write are offered.
std::string CodecPlugInFolder();
bool CodecPlugInPathTrusted(const std::string& inPath, bool inFolder);

// The layer's string kinds: high half 0 UTF-16, 0x10000 Mac OS Roman, high half 2 Latin-1,
// high half 4 Atari ST, any other non-zero high half Latin-1.
uint32_t ustrcharsize(uint32_t inKind);
size_t ustrconvlen(uint32_t inKind, const void* inText);
size_t ustrconv_size(uint32_t inKind, const void* inText);
void ustrconv(uint32_t inKind, uint16_t* outText, const void* inText);
size_t ustrlen(const uint16_t* inText);
void ustrcpy(uint16_t* outText, const uint16_t* inText);
const uint16_t* ustrrchr(const uint16_t* inText, uint16_t inUnit);
int32_t ustricmp(const uint16_t* inA, const uint16_t* inB);
uint16_t ustrfold(uint16_t inUnit);
