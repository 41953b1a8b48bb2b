/*
 * Lays down the binary contract between plug-ins and their host, so field order, field widths and
 * enum values are fixed: a plug-in built earlier keeps using the old ones. NP_Initialize exchanges
 * two tables of function pointers, NPNetscapeFuncs for calls into the browser and NPPluginFuncs
 * for calls into the plug-in. From then on an NPP names the instance in most calls and an NPStream
 * names the stream. Scripting runs beside this through NPObject, whose NPClass holds the functions
 * and whose arguments and results are NPVariants.
 */
#pragma once

// The plug-in interface: the C types and entry points a browser plug-in (a shared library
// in a plug-in folder) and the plug-in host share. A plug-in exports
//
//     const char* NP_GetMIMEDescription(void);   "type:ext,ext:description;type:..."
//     NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin);
//     NPError NP_Shutdown(void);
//     NPError NP_GetValue(void* unused, NPPVariable variable, void* value);  optional: name, description
//
// and fills the plug-in function table; the browser function table is what it may call.
// Plug-ins draw without a window of their own: NPWindow's window points at an NPTolmDrawable,
// pixels the plug-in paints when it gets the update event (kind 6), four bytes a pixel in the
// order alpha, red, green, blue, not premultiplied.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t NPError;
typedef int16_t NPReason;
// One byte, 0 for false; the scripting functions further down use bool instead.
typedef uint8_t NPBool;
typedef char* NPMIMEType;

// PluginHandler returns these too, not only the plug-in: NPERR_INVALID_FUNCTABLE_ERROR when a call
// got no answer, NPERR_MODULE_LOAD_FAILED_ERROR when the start got none.
enum {
    NPERR_NO_ERROR = 0,
    NPERR_GENERIC_ERROR = 1,
    NPERR_INVALID_INSTANCE_ERROR = 2,
    NPERR_INVALID_FUNCTABLE_ERROR = 3,
    NPERR_MODULE_LOAD_FAILED_ERROR = 4,
    NPERR_OUT_OF_MEMORY_ERROR = 5,
    NPERR_INVALID_PLUGIN_ERROR = 6,
    NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
    NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
    NPERR_INVALID_PARAM = 9,
    NPERR_INVALID_URL = 10,
    NPERR_FILE_NOT_FOUND = 11,
    NPERR_NO_DATA = 12,
    NPERR_STREAM_NOT_SEEKABLE = 13,
};

// Why a stream or a notifying request ended, as handed to destroystream and urlnotify.
enum { NPRES_DONE = 0, NPRES_NETWORK_ERR = 1, NPRES_USER_BREAK = 2 };
enum { NP_EMBED = 1, NP_FULL = 2 };
// The plug-in picks one of these through stype in newstream, and PluginHandler::NewStream brings
// the choice back to the browser.
enum { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };
enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 };
// Event kinds handed to NPP_HandleEvent.
enum {
    NPEventNull = 0,
    NPEventMouseDown = 1,
    NPEventMouseUp = 2,
    NPEventKeyDown = 3,
    NPEventKeyUp = 4,
    // The kinds have gaps (4, then 6, later 15 and 31), so handle them by value and not as an
    // index into a table.
    NPEventUpdate = 6,
    // The program went to the background or came back: message (1 << 24) | 1 on the way back,
    // 1 << 24 on the way out (the suspend and resume event).
    NPEventSuspendResume = 15,
    NPEventGetFocus = 31,
    NPEventLoseFocus = 32,
    NPEventAdjustCursor = 33
};

// What the plug-in is asked for. The variable decides what the untyped value pointer of getvalue
// points at, so both sides must agree on the type for each one.
typedef enum {
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVpluginWindowBool = 3,
    NPPVpluginTransparentBool = 4,
    NPPVjavascriptPushCallerBool = 12,
    NPPVpluginKeepLibraryInMemory = 13,
    NPPVpluginScriptableNPObject = 15,
} NPPVariable;

// What the browser is asked for. The numbers overlap with NPPVariable: 4 is the JavaScript setting
// here but transparency there, and 15 names a different object in each, so the two must not be
// mixed.
typedef enum {
    NPNVjavascriptEnabledBool = 4,
    NPNVasdEnabledBool = 5,
    NPNVisOfflineBool = 6,
    NPNVWindowNPObject = 15,
    NPNVPluginElementNPObject = 16,
} NPNVariable;

// One for each instance. Plug-ins keep the pointer and pass it back in their calls, so it must
// stay at its address until destroy has returned.
typedef struct _NPP {
    void* pdata;  // the plug-in's
    void* ndata;  // the browser's
} NPP_t, *NPP;

typedef struct _NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    // The stream's length in bytes, 0 when it is not known.
    uint32_t end;
    uint32_t lastmodified;
    // The value the plug-in gave with geturlnotify or posturlnotify; it comes back unchanged so
    // that the plug-in can tell its requests apart.
    void* notifyData;
    const char* headers;
} NPStream;

// One link of the list given to requestread; a null next ends it. Offset 100 with length 50 asks
// for bytes 100 to 149, and a negative offset counts from the stream's end.
typedef struct _NPByteRange {
    int32_t offset;
    uint32_t length;
    struct _NPByteRange* next;
} NPByteRange;

// The edges are unsigned 16-bit numbers: an edge of -1 would turn into 65535, so clip to the
// window before filling it.
typedef struct _NPRect {
    uint16_t top, left, bottom, right;
} NPRect;

typedef struct _NPTolmDrawable {
    uint8_t* pixels;  // alpha, red, green, blue per pixel
    int32_t width, height;
    // The step from one row to the next. The pixel at column 3 of row 2 starts at 2 * rowBytes + 3
    // * 4, which is byte 812 when rowBytes is 400.
    int32_t rowBytes;
} NPTolmDrawable;

typedef struct _NPWindow {
    void* window;  // an NPTolmDrawable
    int32_t x, y;
    uint32_t width, height;
    NPRect clipRect;
    int32_t type;
} NPWindow;

// The event function takes an untyped pointer, and this is what it points at.
// PluginHandler::HandleEvent sends the same five values in this order.
typedef struct _NPEvent {
    uint16_t what;
    uint32_t message;
    int32_t h, v;
    uint16_t modifiers;
} NPEvent;

// Lets an instance leave data for a later one: destroy may hand it out and newp takes it in. The
// buffer changes owner, so it has to come from memalloc.
typedef struct _NPSavedData {
    int32_t len;
    void* buf;
} NPSavedData;

// Scripting objects.
typedef void* NPIdentifier;
typedef struct NPObject NPObject;
typedef struct NPClass NPClass;

// The length decides where the text ends: no closing zero is promised, so C string functions must
// not be used on it.
typedef struct _NPString {
    const char* UTF8Characters;
    uint32_t UTF8Length;
} NPString;

// Counts from 0 for Void to 6 for Object; a new type put between them would renumber the later
// ones.
typedef enum {
    NPVariantType_Void,
    NPVariantType_Null,
    NPVariantType_Bool,
    NPVariantType_Int32,
    NPVariantType_Double,
    NPVariantType_String,
    NPVariantType_Object
} NPVariantType;

// The type says which member of the union holds the value; for Void and Null none does. Reading
// another member gives meaningless bits.
typedef struct _NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        NPString stringValue;
        NPObject* objectValue;
    } value;
} NPVariant;

typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
// False means that the call did not take place. The arguments stay the caller's, while a result
// that was filled in is the caller's to release with releasevariantvalue.
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                    NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                           NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);

// The functions behind every object of one kind, shared by all of them. A plug-in may leave some
// of them null, so test a pointer before calling through it.
struct NPClass {
    uint32_t structVersion;
    NPAllocateFunctionPtr allocate;
    NPDeallocateFunctionPtr deallocate;
    NPInvalidateFunctionPtr invalidate;
    NPHasMethodFunctionPtr hasMethod;
    NPInvokeFunctionPtr invoke;
    NPInvokeDefaultFunctionPtr invokeDefault;
    NPHasPropertyFunctionPtr hasProperty;
    NPGetPropertyFunctionPtr getProperty;
    NPSetPropertyFunctionPtr setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
};

// Plug-ins put their own fields behind these two by starting a larger struct with an NPObject, so
// nothing may be added here. The count is changed through retainobject and releaseobject.
struct NPObject {
    NPClass* _class;
    uint32_t referenceCount;
};

// The plug-in's functions, filled by NP_Initialize.
typedef struct _NPPluginFuncs {
    // The table's size in bytes tells how many of its entries the other side knows; an entry
    // beyond it must not be read.
    uint16_t size;
    uint16_t version;
    NPError (*newp)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                    NPSavedData* saved);
    NPError (*destroy)(NPP instance, NPSavedData** save);
    NPError (*setwindow)(NPP instance, NPWindow* window);
    // The stream type goes back through stype, apart from the error that is returned.
    NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*asfile)(NPP instance, NPStream* stream, const char* fname);
    // Asked before write: the number of bytes the plug-in will take next, 0 for none at present.
    int32_t (*writeready)(NPP instance, NPStream* stream);
    // Returns how many bytes the plug-in took, which may be fewer than len; the rest has to be
    // offered again at a later offset.
    int32_t (*write)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
    void (*print)(NPP instance, void* platformPrint);
    int16_t (*event)(NPP instance, void* event);
    void (*urlnotify)(NPP instance, const char* url, NPReason reason, void* notifyData);
    // Keeps its place even if no one uses it, as getvalue and setvalue would move without it.
    void* javaClass;
    NPError (*getvalue)(NPP instance, NPPVariable variable, void* value);
    NPError (*setvalue)(NPP instance, NPNVariable variable, void* value);
} NPPluginFuncs;

// The browser's functions, handed to NP_Initialize.
typedef struct _NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    NPError (*geturl)(NPP instance, const char* url, const char* window);
    // When file is set, buf names a file with the data to post instead of holding the data.
    NPError (*posturl)(NPP instance, const char* url, const char* window, uint32_t len, const char* buf, NPBool file);
    NPError (*requestread)(NPStream* stream, NPByteRange* rangeList);
    NPError (*newstream)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
    int32_t (*write)(NPP instance, NPStream* stream, int32_t len, void* buffer);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*status)(NPP instance, const char* message);
    const char* (*uagent)(NPP instance);
    // Memory that one side allocates and the other frees has to come from here and go back through
    // memfree, as the two may use different allocators.
    void* (*memalloc)(uint32_t size);
    void (*memfree)(void* ptr);
    uint32_t (*memflush)(uint32_t size);
    void (*reloadplugins)(NPBool reloadPages);
    void* (*getJavaEnv)(void);
    void* (*getJavaPeer)(NPP instance);
    NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
    NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                             NPBool file, void* notifyData);
    // Takes an NPNVariable, while the plug-in's own getvalue takes an NPPVariable; setvalue is
    // crossed the same way.
    NPError (*getvalue)(NPP instance, NPNVariable variable, void* value);
    NPError (*setvalue)(NPP instance, NPPVariable variable, void* value);
    void (*invalidaterect)(NPP instance, NPRect* rect);
    void (*invalidateregion)(NPP instance, void* region);
    void (*forceredraw)(NPP instance);
    // The same name gives the same identifier each time, so identifiers are compared as pointers
    // and not as texts.
    NPIdentifier (*getstringidentifier)(const char* name);
    void (*getstringidentifiers)(const char** names, int32_t nameCount, NPIdentifier* identifiers);
    NPIdentifier (*getintidentifier)(int32_t intid);
    bool (*identifierisstring)(NPIdentifier identifier);
    char* (*utf8fromidentifier)(NPIdentifier identifier);
    int32_t (*intfromidentifier)(NPIdentifier identifier);
    NPObject* (*createobject)(NPP npp, NPClass* aClass);
    NPObject* (*retainobject)(NPObject* obj);
    void (*releaseobject)(NPObject* obj);
    bool (*invoke)(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args, uint32_t argCount,
                   NPVariant* result);
    bool (*invokeDefault)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result);
    bool (*evaluate)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
    bool (*getproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result);
    bool (*setproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value);
    bool (*removeproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    bool (*hasproperty)(NPP npp, NPObject* npobj, NPIdentifier propertyName);
    bool (*hasmethod)(NPP npp, NPObject* npobj, NPIdentifier methodName);
    // Frees what the variant holds, a string's memory or a reference to an object, but not the
    // NPVariant itself.
    void (*releasevariantvalue)(NPVariant* variant);
    void (*setexception)(NPObject* obj, const char* message);
    void (*pushpopupsenabledstate)(NPP npp, NPBool enabled);
    void (*poppopupsenabledstate)(NPP npp);
} NPNetscapeFuncs;

// Types for the entry points looked up by name in the loaded library. A mismatch with the
// plug-in's real function goes unnoticed by the compiler.
typedef const char* (*NP_GetMIMEDescriptionFunc)(void);
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs* browser, NPPluginFuncs* plugin);
typedef NPError (*NP_ShutdownFunc)(void);
// The entry point is optional, so the lookup may give null and has to be tested before the call.
typedef NPError (*NP_GetValueFunc)(void* future, NPPVariable variable, void* value);

#ifdef __cplusplus
}
#endif
