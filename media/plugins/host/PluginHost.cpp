// tolm-plugin-host PLUGIN: runs one browser plug-in (a shared library) for the browser, which
// talks to it over descriptor 3 (media/plugins/PluginProtocol.h). The plug-in's code runs here
// and not in the browser, so a plug-in that crashes or hangs ends only this process. The host
// ends when the browser closes the channel.

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/plugins/PluginInterface.h"
#include "media/plugins/PluginProtocol.h"
#include "platform/services/HelperProcess.h"
#include "platform/services/SharedLibrary.h"

using namespace PluginProtocol;

namespace {

// Points at the channel in main, which stays alive while requests are being served.
MessageChannel* sChannel = nullptr;
// Empty until kInitialize has the plug-in fill it. Entries may stay null, so each is tested before
// it is called.
NPPluginFuncs sPlugin{};
// Handed to the plug-in by address, so it has to outlast NP_Initialize.
NPNetscapeFuncs sBrowser{};
// Null when the library could not be opened; Entry then finds nothing and the requests answer with
// errors or empty texts.
void* sLibrary = nullptr;

// What the plug-in knows as one instance. It is given the addresses of npp, window and drawable,
// so an Instance must not move: the map holds it through a pointer. npp.ndata leads back to the
// Instance.
struct Instance {
    uint32_t id = 0;
    NPP_t npp{};
    NPWindow window{};
    NPTolmDrawable drawable{};
    std::unique_ptr<SharedMemory> surface;
};
std::map<uint32_t, std::unique_ptr<Instance>> sInstances;

// The plug-in holds the address of the inner NPStream, and StreamOf recognizes a stream by it.
// That NPStream's url points into the string here, so the two must live together and stay in
// place.
struct Stream {
    uint32_t id = 0;
    uint32_t instance = 0;
    std::string url, type;
    NPStream stream{};
    std::unique_ptr<SharedMemory> block;  // where the browser puts the bytes of each write
};
std::map<uint32_t, std::unique_ptr<Stream>> sStreams;

// Gives 0 for a null instance or one without ndata, so such calls still go out, with instance 0.
uint32_t InstanceID(NPP inInstance) {
    return inInstance && inInstance->ndata ? static_cast<Instance*>(inInstance->ndata)->id : 0;
}

// Identifiers live as long as the process: the same name always gives the same one.
struct Identifier {
    bool isString;
    std::string name;
    int32_t number;
};
// A deque, because push_back leaves its elements where they are. The plug-in keeps their addresses
// as identifiers, and a growing vector would move them.
std::deque<Identifier> sIdentifiers;

// Equal names must give equal pointers, so the list is searched before anything is added. A null
// name counts as the empty one.
NPIdentifier StringIdentifier(const char* inName) {
    const std::string name = inName ? inName : "";
    for (Identifier& each : sIdentifiers)
        if (each.isString && each.name == name) return &each;
    sIdentifiers.push_back({true, name, 0});
    return &sIdentifiers.back();
}

// Numbers and strings are kept apart: the number 5 and the name "5" are different identifiers.
NPIdentifier IntIdentifier(int32_t inNumber) {
    for (Identifier& each : sIdentifiers)
        if (!each.isString && each.number == inNumber) return &each;
    sIdentifiers.push_back({false, {}, inNumber});
    return &sIdentifiers.back();
}

// Declared ahead because Serve and Call reach each other: a request runs plug-in code, which may
// call the browser, which may send another request before it answers.
void Serve(const std::string& inFrame, int inPassed);

// Sends a request to the browser and serves its requests until its answer comes. A browser
// that went away ends the host.
std::string Call(const Writer& inRequest) {
    // _Exit leaves at once, without running exit handlers or static destructors, so no plug-in
    // code gets a turn on the way out.
    if (sChannel->Send(inRequest.Frame()) != MessageChannel::Status::kOK) std::_Exit(0);
    // Calls nest. If the plug-in asks for a property and the browser first sends kHandleEvent,
    // that event is served to its end here, and then the wait for the property goes on. Instances
    // and streams can therefore come and go during any Call.
    for (;;) {
        // A frame of its own per call: the outer request's frame may still be in use by the code
        // that led here.
        std::string frame;
        int passed = -1;
        if (sChannel->Receive(frame, -1, &passed) != MessageChannel::Status::kOK) std::_Exit(0);
        if (!frame.empty() && uint8_t(frame[0]) == kAnswer) return frame;
        Serve(frame, passed);
    }
}

// ---- Script values ----

Value FromVariant(const NPVariant& inVariant) {
    Value value;
    switch (inVariant.type) {
        case NPVariantType_Null: value.kind = kNull; break;
        case NPVariantType_Bool: value.kind = kBool, value.flag = inVariant.value.boolValue; break;
        case NPVariantType_Int32: value.kind = kInt32, value.number = inVariant.value.intValue; break;
        case NPVariantType_Double: value.kind = kDouble, value.real = inVariant.value.doubleValue; break;
        case NPVariantType_String:
            value.kind = kString;
            // Copied by length, since the text need not end in a zero and may contain some.
            value.text.assign(inVariant.value.stringValue.UTF8Characters, inVariant.value.stringValue.UTF8Length);
            break;
        default: break;
    }
    return value;
}

void ToVariant(const Value& inValue, NPVariant* outVariant) {
    // Void is set first, so an unknown kind or a failed allocation leaves a valid variant.
    outVariant->type = NPVariantType_Void;
    switch (inValue.kind) {
        case kNull: outVariant->type = NPVariantType_Null; break;
        case kBool: outVariant->type = NPVariantType_Bool, outVariant->value.boolValue = inValue.flag; break;
        case kInt32: outVariant->type = NPVariantType_Int32, outVariant->value.intValue = inValue.number; break;
        case kDouble: outVariant->type = NPVariantType_Double, outVariant->value.doubleValue = inValue.real; break;
        case kString: {
            // The text comes from malloc because ReleaseVariantValue and MemFree hand it to free.
            // The extra byte is for a closing zero that the length does not count.
            char* text = static_cast<char*>(std::malloc(inValue.text.size() + 1));
            if (!text) break;
            std::memcpy(text, inValue.text.data(), inValue.text.size());
            text[inValue.text.size()] = 0;
            outVariant->type = NPVariantType_String;
            outVariant->value.stringValue = {text, uint32_t(inValue.text.size())};
            break;
        }
        default: break;
    }
}

// ---- The browser's objects (the page's window, the plug-in's element) as seen here ----

struct BrowserObject {
    NPObject object;
    uint32_t instance;
    uint32_t number;  // the browser's name for it
};

// Reached from ReleaseObject when the count drops to 0. The browser is told to let go of its
// number before the local half is deleted.
void DeallocateBrowserObject(NPObject* inObject) {
    auto* object = reinterpret_cast<BrowserObject*>(inObject);
    Call(Writer(kObjectRelease).U32(object->instance).U32(object->number));
    delete object;
}

// Only deallocate is filled in. Calls on these objects do not go through the class: Invoke,
// Evaluate and GetProperty send them to the browser.
NPClass sBrowserClass = {
    1, nullptr, DeallocateBrowserObject, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The address of the class serves as the mark; plug-in objects carry a class of their own.
bool IsBrowserObject(NPObject* inObject) { return inObject && inObject->_class == &sBrowserClass; }

// Reads a (found, result) answer into the variant.
bool ReadResult(const std::string& inAnswer, NPVariant* outResult) {
    Reader answer(inAnswer);
    const bool found = answer.U8() != 0;
    const Value value = Value::Read(answer);
    if (found && outResult) ToVariant(value, outResult);
    return found && answer.Good();
}

// ---- Browser functions ----

NPError GetURLNotify(NPP inInstance, const char* inURL, const char* inTarget, void* inNotify) {
    Writer request(kGetURL);
    request.U32(InstanceID(inInstance)).Text(inURL ? inURL : "").Text(inTarget ? inTarget : "");
    request.U8(inNotify != nullptr).U64(uint64_t(uintptr_t(inNotify)));
    // The answer's frame is a temporary that lasts to the end of this statement, long enough for a
    // Reader that looks into it.
    return NPError(Reader(Call(request)).I32());
}

NPError GetURL(NPP inInstance, const char* inURL, const char* inTarget) {
    return GetURLNotify(inInstance, inURL, inTarget, nullptr);
}

NPError PostURLNotify(NPP inInstance, const char* inURL, const char* inTarget, uint32_t inLength, const char* inBuffer,
                      NPBool inFile, void* inNotify) {
    std::string body;
    if (inFile) {
        // The buffer names a file of the plug-in's, read and then deleted; it is read here,
        // where the plug-in's own rights apply, and never by the browser.
        std::string path(inBuffer ? inBuffer : "", inBuffer ? inLength : 0);
        if (path.compare(0, 7, "file://") == 0) path.erase(0, 7);
        std::ifstream file(path, std::ios::binary);
        // An unreadable file leaves the body empty and the request is sent all the same.
        if (file) {
            std::ostringstream bytes;
            bytes << file.rdbuf();
            body = bytes.str();
        }
        if (!path.empty()) std::remove(path.c_str());
    } else if (inBuffer) {
        body.assign(inBuffer, inLength);
    }
    Writer request(kPostURL);
    request.U32(InstanceID(inInstance)).Text(inURL ? inURL : "").Text(inTarget ? inTarget : "").Text(body);
    // The file flag goes along although the body already holds the bytes, so the browser still
    // learns where they came from.
    request.U8(inFile ? 1 : 0).U8(inNotify != nullptr).U64(uint64_t(uintptr_t(inNotify)));
    return NPError(Reader(Call(request)).I32());
}

NPError PostURL(NPP inInstance, const char* inURL, const char* inTarget, uint32_t inLength, const char* inBuffer,
                NPBool inFile) {
    return PostURLNotify(inInstance, inURL, inTarget, inLength, inBuffer, inFile, nullptr);
}

// Compares addresses and does not look into the given stream, so a pointer to one that has already
// ended gives null.
Stream* StreamOf(NPStream* inStream) {
    if (!inStream) return nullptr;
    for (auto& [id, stream] : sStreams)
        if (&stream->stream == inStream) return stream.get();
    return nullptr;
}

NPError RequestRead(NPStream* inStream, NPByteRange* inRanges) {
    Stream* stream = StreamOf(inStream);
    if (!stream) return NPERR_INVALID_PARAM;
    // The ranges come as a linked list, but their number is sent ahead of them, so they are
    // gathered first. Two ranges go out as the count 2 and two pairs of offset and length.
    std::vector<std::pair<int32_t, uint32_t>> ranges;
    for (NPByteRange* range = inRanges; range; range = range->next) ranges.emplace_back(range->offset, range->length);
    Writer request(kRequestRead);
    request.U32(stream->instance).U32(stream->id).U32(uint32_t(ranges.size()));
    for (auto [offset, length] : ranges) request.I32(offset).U32(length);
    return NPError(Reader(Call(request)).I32());
}

// Streams from the plug-in to the browser are not offered: opening one fails and writing takes 0
// bytes.
NPError NewStreamFromPlugin(NPP, NPMIMEType, const char*, NPStream**) { return NPERR_INVALID_PARAM; }
int32_t WriteFromPlugin(NPP, NPStream*, int32_t, void*) { return 0; }

NPError DestroyStream(NPP inInstance, NPStream* inStream, NPReason inReason) {
    Stream* stream = StreamOf(inStream);
    // A stream that is no longer listed has already ended, which is not an error to the plug-in.
    if (!stream) return NPERR_NO_ERROR;
    Writer request(kEndStream);
    // The stream is not erased here; that happens when kDestroyStream arrives or the instance
    // goes.
    request.U32(InstanceID(inInstance)).U32(stream->id).I32(inReason);
    return NPError(Reader(Call(request)).I32());
}

void Status(NPP inInstance, const char* inText) {
    Call(Writer(kStatus).U32(InstanceID(inInstance)).Text(inText ? inText : ""));
}

// The text is held in a static string so the returned pointer outlives this function. The next
// call replaces it.
const char* UserAgent(NPP inInstance) {
    static std::string sAgent;
    const std::string frame = Call(Writer(kUserAgent).U32(InstanceID(inInstance)));
    Reader answer(frame);
    sAgent = std::string(answer.Text());
    return sAgent.c_str();
}

// Uses the C heap, the same one as the strings ToVariant and UTF8FromIdentifier make, so the
// plug-in can free those with MemFree.
void* MemAlloc(uint32_t inSize) { return std::malloc(inSize); }
void MemFree(void* inBlock) { std::free(inBlock); }
uint32_t MemFlush(uint32_t) { return 0; }
void ReloadPlugins(NPBool) {}
void* GetJavaEnv() { return nullptr; }
void* GetJavaPeer(NPP) { return nullptr; }

NPError GetValue(NPP inInstance, NPNVariable inVariable, void* outValue) {
    if (!outValue) return NPERR_INVALID_PARAM;
    // The reader looks into the frame: it must outlive the reads.
    const std::string frame = Call(Writer(kGetValue).U32(InstanceID(inInstance)).I32(inVariable));
    Reader answer(frame);
    const NPError error = NPError(answer.I32());
    const uint32_t value = answer.U32();
    if (error != NPERR_NO_ERROR) return error;
    // For these two variables the answer is the browser's number for an object, and 0 means that
    // there is none: the plug-in gets a null object without an error. Other variables are answered
    // as a flag.
    if (inVariable == NPNVWindowNPObject || inVariable == NPNVPluginElementNPObject) {
        NPObject* object = nullptr;
        if (value != 0) {
            // A new object per request, with a count of 1 that belongs to the plug-in. Asking
            // twice gives two objects, and each sends its own kObjectRelease.
            auto* made = new BrowserObject{{&sBrowserClass, 1}, InstanceID(inInstance), value};
            object = &made->object;
        }
        *static_cast<NPObject**>(outValue) = object;
    } else {
        *static_cast<NPBool*>(outValue) = value != 0;
    }
    return NPERR_NO_ERROR;
}

// The listed settings are accepted without effect and the browser is not told of them.
NPError SetValue(NPP, NPPVariable inVariable, void*) {
    switch (inVariable) {
        case NPPVpluginWindowBool:
        case NPPVpluginTransparentBool:
        case NPPVjavascriptPushCallerBool:
        case NPPVpluginKeepLibraryInMemory: return NPERR_NO_ERROR;
        default: return NPERR_GENERIC_ERROR;
    }
}

void InvalidateRect(NPP inInstance, NPRect* inRect) {
    // Edges are sent as top, left, bottom, right, the same order SetWindow reads its clip in.
    if (!inRect) return;
    Call(Writer(kInvalidate)
             .U32(InstanceID(inInstance))
             .I32(inRect->top)
             .I32(inRect->left)
             .I32(inRect->bottom)
             .I32(inRect->right));
}

void InvalidateRegion(NPP inInstance, void*) {
    // The region itself is not looked at. The whole area is invalidated instead: 32767 is the
    // largest width and height SetWindow accepts.
    NPRect all{0, 0, 32767, 32767};
    InvalidateRect(inInstance, &all);
}

void ForceRedraw(NPP inInstance) { InvalidateRegion(inInstance, nullptr); }

void GetStringIdentifiers(const char** inNames, int32_t inCount, NPIdentifier* outIdentifiers) {
    for (int32_t i = 0; i < inCount; ++i) outIdentifiers[i] = StringIdentifier(inNames[i]);
}

bool IdentifierIsString(NPIdentifier inIdentifier) {
    return inIdentifier && static_cast<Identifier*>(inIdentifier)->isString;
}

// The plug-in owns the copy; strdup takes it from the heap that MemFree returns it to. Number
// identifiers give null.
char* UTF8FromIdentifier(NPIdentifier inIdentifier) {
    if (!IdentifierIsString(inIdentifier)) return nullptr;
    return strdup(static_cast<Identifier*>(inIdentifier)->name.c_str());
}

// A string identifier or null gives 0, the same as the number 0 would.
int32_t IntFromIdentifier(NPIdentifier inIdentifier) {
    if (!inIdentifier || IdentifierIsString(inIdentifier)) return 0;
    return static_cast<Identifier*>(inIdentifier)->number;
}

NPObject* CreateObject(NPP inInstance, NPClass* inClass) {
    if (!inClass) return nullptr;
    // A class without allocate gets a zeroed plain NPObject from calloc, to which the free in
    // ReleaseObject is the counterpart.
    NPObject* object = inClass->allocate ? inClass->allocate(inInstance, inClass)
                                         : static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
    if (!object) return nullptr;
    // Class and count are set after allocate has run, so whatever it put there is replaced. The
    // caller owns the first reference.
    object->_class = inClass;
    object->referenceCount = 1;
    return object;
}

NPObject* RetainObject(NPObject* inObject) {
    if (inObject) ++inObject->referenceCount;
    return inObject;
}

void ReleaseObject(NPObject* inObject) {
    // An object whose count is already 0 is being taken down; a further release from its own
    // deallocate must not start that again.
    if (!inObject || inObject->referenceCount == 0) return;
    if (--inObject->referenceCount > 0) return;
    if (inObject->_class && inObject->_class->deallocate)
        inObject->_class->deallocate(inObject);
    else
        std::free(inObject);
}

// Serves both directions: the plug-in's calls on page objects, and through kScriptInvoke the
// page's calls on the plug-in's object. The class tells them apart: plug-in objects are called
// directly, browser objects over the channel.
bool Invoke(NPP inInstance, NPObject* inObject, NPIdentifier inName, const NPVariant* inArgs, uint32_t inCount,
            NPVariant* outResult) {
    if (!inObject || !IdentifierIsString(inName)) return false;
    if (!IsBrowserObject(inObject)) {
        return inObject->_class && inObject->_class->invoke &&
               inObject->_class->invoke(inObject, inName, inArgs, inCount, outResult);
    }
    auto* object = reinterpret_cast<BrowserObject*>(inObject);
    Writer request(kObjectInvoke);
    // The name is sent as text, since an identifier is an address in this process. The count must
    // match the values that follow.
    request.U32(InstanceID(inInstance)).U32(object->number).Text(static_cast<Identifier*>(inName)->name).U32(inCount);
    for (uint32_t i = 0; i < inCount; ++i) FromVariant(inArgs[i]).Write(request);
    return ReadResult(Call(request), outResult);
}

bool InvokeDefault(NPP, NPObject* inObject, const NPVariant* inArgs, uint32_t inCount, NPVariant* outResult) {
    // Calls without a method name are not passed on to the browser, so its objects report failure.
    if (!inObject || IsBrowserObject(inObject)) return false;
    return inObject->_class && inObject->_class->invokeDefault &&
           inObject->_class->invokeDefault(inObject, inArgs, inCount, outResult);
}

bool Evaluate(NPP inInstance, NPObject* inObject, NPString* inScript, NPVariant* outResult) {
    // The reverse of InvokeDefault: a script can be run on a browser object but not on one of the
    // plug-in's.
    if (!IsBrowserObject(inObject) || !inScript) return false;
    auto* object = reinterpret_cast<BrowserObject*>(inObject);
    Writer request(kObjectEvaluate);
    request.U32(InstanceID(inInstance)).U32(object->number);
    request.Text(std::string_view(inScript->UTF8Characters ? inScript->UTF8Characters : "", inScript->UTF8Length));
    return ReadResult(Call(request), outResult);
}

bool GetProperty(NPP inInstance, NPObject* inObject, NPIdentifier inName, NPVariant* outResult) {
    if (!inObject || !IdentifierIsString(inName)) return false;
    if (!IsBrowserObject(inObject)) {
        return inObject->_class && inObject->_class->getProperty &&
               inObject->_class->getProperty(inObject, inName, outResult);
    }
    // Reading a browser object's property goes over the channel like Invoke; setting, removing and
    // testing one, below, are refused.
    auto* object = reinterpret_cast<BrowserObject*>(inObject);
    Writer request(kObjectGet);
    request.U32(InstanceID(inInstance)).U32(object->number).Text(static_cast<Identifier*>(inName)->name);
    return ReadResult(Call(request), outResult);
}

bool SetProperty(NPP, NPObject* inObject, NPIdentifier inName, const NPVariant* inValue) {
    if (!inObject || IsBrowserObject(inObject)) return false;
    return inObject->_class && inObject->_class->setProperty &&
           inObject->_class->setProperty(inObject, inName, inValue);
}

bool RemoveProperty(NPP, NPObject* inObject, NPIdentifier inName) {
    if (!inObject || IsBrowserObject(inObject)) return false;
    return inObject->_class && inObject->_class->removeProperty && inObject->_class->removeProperty(inObject, inName);
}

bool HasProperty(NPP, NPObject* inObject, NPIdentifier inName) {
    if (!inObject || IsBrowserObject(inObject)) return false;
    return inObject->_class && inObject->_class->hasProperty && inObject->_class->hasProperty(inObject, inName);
}

// False for a browser object, whatever methods it has; a plug-in has to try Invoke to find out.
bool HasMethod(NPP, NPObject* inObject, NPIdentifier inName) {
    if (!inObject || IsBrowserObject(inObject)) return false;
    return inObject->_class && inObject->_class->hasMethod && inObject->_class->hasMethod(inObject, inName);
}

void ReleaseVariantValue(NPVariant* inVariant) {
    if (!inVariant) return;
    // Counterpart of ToVariant: strings go back to the C heap, objects lose one reference, and
    // other types own nothing.
    if (inVariant->type == NPVariantType_String)
        std::free(const_cast<char*>(inVariant->value.stringValue.UTF8Characters));
    else if (inVariant->type == NPVariantType_Object)
        ReleaseObject(inVariant->value.objectValue);
    // Void afterwards, so a second release of the same variant does nothing.
    inVariant->type = NPVariantType_Void;
}

// The object is not passed on; the browser gets just the message.
void SetException(NPObject*, const char* inMessage) { Call(Writer(kException).Text(inMessage ? inMessage : "")); }
void PushPopupsEnabledState(NPP, NPBool) {}
void PopPopupsEnabledState(NPP) {}

void FillBrowserFunctions() {
    // The plug-in can tell from the size how many entries the table has.
    sBrowser.size = sizeof sBrowser;
    sBrowser.version = 16;
    sBrowser.geturl = GetURL;
    sBrowser.posturl = PostURL;
    sBrowser.requestread = RequestRead;
    sBrowser.newstream = NewStreamFromPlugin;
    sBrowser.write = WriteFromPlugin;
    sBrowser.destroystream = DestroyStream;
    sBrowser.status = Status;
    sBrowser.uagent = UserAgent;
    sBrowser.memalloc = MemAlloc;
    sBrowser.memfree = MemFree;
    sBrowser.memflush = MemFlush;
    sBrowser.reloadplugins = ReloadPlugins;
    sBrowser.getJavaEnv = GetJavaEnv;
    sBrowser.getJavaPeer = GetJavaPeer;
    sBrowser.geturlnotify = GetURLNotify;
    sBrowser.posturlnotify = PostURLNotify;
    sBrowser.getvalue = GetValue;
    sBrowser.setvalue = SetValue;
    sBrowser.invalidaterect = InvalidateRect;
    sBrowser.invalidateregion = InvalidateRegion;
    sBrowser.forceredraw = ForceRedraw;
    sBrowser.getstringidentifier = StringIdentifier;
    sBrowser.getstringidentifiers = GetStringIdentifiers;
    sBrowser.getintidentifier = IntIdentifier;
    sBrowser.identifierisstring = IdentifierIsString;
    sBrowser.utf8fromidentifier = UTF8FromIdentifier;
    sBrowser.intfromidentifier = IntFromIdentifier;
    sBrowser.createobject = CreateObject;
    sBrowser.retainobject = RetainObject;
    sBrowser.releaseobject = ReleaseObject;
    sBrowser.invoke = Invoke;
    sBrowser.invokeDefault = InvokeDefault;
    sBrowser.evaluate = Evaluate;
    sBrowser.getproperty = GetProperty;
    sBrowser.setproperty = SetProperty;
    sBrowser.removeproperty = RemoveProperty;
    sBrowser.hasproperty = HasProperty;
    sBrowser.hasmethod = HasMethod;
    sBrowser.releasevariantvalue = ReleaseVariantValue;
    sBrowser.setexception = SetException;
    sBrowser.pushpopupsenabledstate = PushPopupsEnabledState;
    sBrowser.poppopupsenabledstate = PopPopupsEnabledState;
}

// ---- Requests of the browser ----

template <typename T>
T Entry(const char* inName) {
    // The template casts the entry's address to the type the caller names, so that type has to
    // match what the library exports under the name.
    return sLibrary ? reinterpret_cast<T>(FindSharedLibraryEntry(sLibrary, inName)) : nullptr;
}

Instance* FindInstance(uint32_t inID) {
    auto found = sInstances.find(inID);
    return found == sInstances.end() ? nullptr : found->second.get();
}

Stream* FindStream(uint32_t inID) {
    auto found = sStreams.find(inID);
    return found == sStreams.end() ? nullptr : found->second.get();
}

void Answer(const Writer& inAnswer) {
    if (sChannel->Send(inAnswer.Frame()) != MessageChannel::Status::kOK) std::_Exit(0);
}

// Answers with name, description and types, in that order. It reads the library's entry points
// directly and does not need kInitialize to have run.
void Describe() {
    Writer answer(kAnswer);
    auto describe = Entry<NP_GetMIMEDescriptionFunc>("NP_GetMIMEDescription");
    const char* types = describe ? describe() : nullptr;
    // Both start as null, so a plug-in that refuses the question yields an empty text. For the
    // name, the registry then uses the file name.
    const char* name = nullptr;
    const char* description = nullptr;
    if (auto getValue = Entry<NP_GetValueFunc>("NP_GetValue")) {
        getValue(nullptr, NPPVpluginNameString, &name);
        getValue(nullptr, NPPVpluginDescriptionString, &description);
    }
    answer.Text(name ? name : "").Text(description ? description : "").Text(types ? types : "");
    Answer(answer);
}

void New(Reader& inRequest) {
    const uint32_t id = inRequest.U32();
    std::string type(inRequest.Text());
    const uint16_t mode = uint16_t(inRequest.U32());
    // At most 128 name and value pairs are read; the rest is ignored. The loop also ends when the
    // request is cut short.
    const uint32_t count = std::min<uint32_t>(inRequest.U32(), 128);
    std::vector<std::string> names, values;
    for (uint32_t i = 0; i < count && inRequest.Good(); ++i) {
        names.emplace_back(inRequest.Text());
        values.emplace_back(inRequest.Text());
    }
    // The pointers are taken once both lists are complete: a growing vector moves its strings, and
    // short ones carry their characters with them.
    std::vector<char*> argn, argv;
    for (uint32_t i = 0; i < names.size(); ++i) {
        argn.push_back(names[i].data());
        argv.push_back(values[i].data());
    }
    NPError error = NPERR_INVALID_FUNCTABLE_ERROR;
    // An id already in use or a damaged request is refused with the same error as a missing newp.
    if (sPlugin.newp && inRequest.Good() && !FindInstance(id)) {
        auto instance = std::make_unique<Instance>();
        instance->id = id;
        instance->npp.ndata = instance.get();
        Instance* made = instance.get();
        // Listed before newp runs, because the plug-in may call the browser from there and the
        // browser may then send requests for this id.
        sInstances[id] = std::move(instance);
        error = sPlugin.newp(type.data(), &made->npp, mode, int16_t(argn.size()), argn.data(), argv.data(), nullptr);
        if (error != NPERR_NO_ERROR) sInstances.erase(id);
    }
    Answer(Writer(kAnswer).I32(error));
}

void Destroy(uint32_t inID) {
    NPError error = NPERR_INVALID_INSTANCE_ERROR;
    if (Instance* instance = FindInstance(inID)) {
        NPSavedData* saved = nullptr;
        // The plug-in's destroy runs while the instance and its streams are still listed, so calls
        // it makes from there still find them.
        error = sPlugin.destroy ? sPlugin.destroy(&instance->npp, &saved) : NPError(NPERR_INVALID_FUNCTABLE_ERROR);
        // Saved data is never handed back: it is released at once.
        if (saved) {
            std::free(saved->buf);
            std::free(saved);
        }
        // Streams left over from the instance go without a destroystream call. erase returns the
        // next entry, which keeps the loop valid.
        for (auto each = sStreams.begin(); each != sStreams.end();)
            each = each->second->instance == inID ? sStreams.erase(each) : std::next(each);
        sInstances.erase(inID);
    }
    Answer(Writer(kAnswer).I32(error));
}

void SetWindow(Reader& inRequest, int inPassed) {
    Instance* instance = FindInstance(inRequest.U32());
    const int32_t x = inRequest.I32(), y = inRequest.I32();
    const uint32_t width = inRequest.U32(), height = inRequest.U32();
    NPRect clip;
    clip.top = uint16_t(inRequest.I32());
    clip.left = uint16_t(inRequest.I32());
    clip.bottom = uint16_t(inRequest.I32());
    clip.right = uint16_t(inRequest.I32());
    NPError error = NPERR_INVALID_INSTANCE_ERROR;
    // The limit keeps the numbers in range: a row is at most 32767 * 4 = 131068 bytes.
    if (instance && inRequest.Good() && width <= 32767 && height <= 32767) {
        // A descriptor comes along when there is a new surface; without one the old mapping stays
        // in use.
        if (inPassed >= 0) {
            instance->surface = SharedMemory::Map(inPassed, size_t(width) * height * 4);
            // From here on the descriptor is Map's concern, and -1 keeps the end of the function
            // from closing it.
            inPassed = -1;
        }
        // The kept surface may be too small for a new size. One for 100 by 100 has 40000 bytes; at
        // 200 by 100, 80000 are needed, so the plug-in gets a null drawable of size 0 by 0 until a
        // larger surface comes.
        const bool drawable = instance->surface && instance->surface->Size() >= size_t(width) * height * 4;
        instance->drawable = {drawable ? static_cast<uint8_t*>(instance->surface->Data()) : nullptr,
                              drawable ? int32_t(width) : 0, drawable ? int32_t(height) : 0, int32_t(width) * 4};
        // The window points at the drawable beside it in the Instance, so the plug-in may keep
        // using both after setwindow returns.
        instance->window = {&instance->drawable, x, y, width, height, clip, NPWindowTypeDrawable};
        error = sPlugin.setwindow ? sPlugin.setwindow(&instance->npp, &instance->window)
                                  : NPError(NPERR_INVALID_FUNCTABLE_ERROR);
    }
    if (inPassed >= 0) CloseDescriptor(inPassed);
    Answer(Writer(kAnswer).I32(error));
}

void NewStream(Reader& inRequest) {
    const uint32_t instanceID = inRequest.U32(), id = inRequest.U32();
    auto stream = std::make_unique<Stream>();
    stream->id = id;
    stream->instance = instanceID;
    stream->type = std::string(inRequest.Text());
    stream->url = std::string(inRequest.Text());
    // The pointer stays good when the Stream enters the map, because only the owning pointer is
    // moved and not the object.
    stream->stream.url = stream->url.c_str();
    stream->stream.end = inRequest.U32();
    stream->stream.lastmodified = inRequest.U32();
    stream->stream.notifyData = reinterpret_cast<void*>(uintptr_t(inRequest.U64()));
    stream->stream.ndata = stream.get();
    const bool seekable = inRequest.U8() != 0;
    Instance* instance = FindInstance(instanceID);
    // Sent back unchanged when the plug-in sets no type of its own or the stream is refused.
    uint16_t streamType = NP_NORMAL;
    NPError error = NPERR_INVALID_INSTANCE_ERROR;
    if (instance && inRequest.Good() && !FindStream(id)) {
        Stream* made = stream.get();
        // Listed before newstream runs: the plug-in may call RequestRead from inside it, and
        // StreamOf must find the stream by then.
        sStreams[id] = std::move(stream);
        error = sPlugin.newstream
                    ? sPlugin.newstream(&instance->npp, made->type.data(), &made->stream, seekable, &streamType)
                    : NPError(NPERR_INVALID_FUNCTABLE_ERROR);
        // Erased by id, which does no harm if the entry is already gone.
        if (error != NPERR_NO_ERROR) sStreams.erase(id);
    }
    Answer(Writer(kAnswer).I32(error).U32(streamType));
}

// Carries out one request and sends one answer for it, in every case including unknown kinds, as
// the other side waits for one. inPassed is a descriptor that came with the request, or -1;
// whoever takes it over sets it to -1.
void Serve(const std::string& inFrame, int inPassed) {
    Reader request(inFrame);
    switch (request.Kind()) {
        case kDescribe: Describe(); break;
        case kInitialize: {
            auto initialize = Entry<NP_InitializeFunc>("NP_Initialize");
            // Cleared first, so that entries of an earlier kInitialize do not survive one that
            // fails.
            sPlugin = {};
            sPlugin.size = sizeof sPlugin;
            FillBrowserFunctions();
            // A library that did not open shows up here, as no entry point is found.
            const NPError error =
                initialize ? initialize(&sBrowser, &sPlugin) : NPError(NPERR_MODULE_LOAD_FAILED_ERROR);
            Answer(Writer(kAnswer).I32(error));
            break;
        }
        case kShutdown: {
            auto shutdown = Entry<NP_ShutdownFunc>("NP_Shutdown");
            // A missing NP_Shutdown counts as success. The process goes on serving until the
            // channel closes.
            Answer(Writer(kAnswer).I32(shutdown ? shutdown() : NPError(NPERR_NO_ERROR)));
            break;
        }
        case kNew: New(request); break;
        case kDestroy: Destroy(request.U32()); break;
        case kSetWindow:
            SetWindow(request, inPassed);
            // SetWindow has mapped or closed the descriptor by now; closing it again below could
            // hit an unrelated one that has got the same number.
            inPassed = -1;
            break;
        case kNewStream: NewStream(request); break;
        case kWriteReady: {
            Instance* instance = FindInstance(request.U32());
            Stream* stream = FindStream(request.U32());
            // An unknown stream or a missing function reports 0 bytes of room.
            const int32_t ready =
                instance && stream && sPlugin.writeready ? sPlugin.writeready(&instance->npp, &stream->stream) : 0;
            Answer(Writer(kAnswer).I32(ready));
            break;
        }
        case kWrite: {
            Instance* instance = FindInstance(request.U32());
            const uint32_t id = request.U32();
            Stream* stream = FindStream(id);
            const int32_t offset = request.I32();
            const uint32_t length = request.U32(), blockSize = request.U32();
            std::string_view bytes;
            // Block size 0 means that the bytes are in the request itself; otherwise they are in
            // shared memory and just their length is sent.
            if (blockSize == 0) {
                bytes = request.Text();
            } else if (stream) {
                // The block is mapped when its descriptor arrives and is kept with the stream, so
                // later writes need not send one.
                if (inPassed >= 0) {
                    stream->block = SharedMemory::Map(inPassed, blockSize);
                    inPassed = -1;
                }
                // A length beyond the mapping leaves bytes empty: 70000 with a block of 65536 is
                // not given to the plug-in, and the answer is 0 written.
                if (stream->block && length <= stream->block->Size())
                    bytes = std::string_view(static_cast<const char*>(stream->block->Data()), length);
            }
            int32_t written = 0, ready = 0;
            // bytes is a view into the frame or the block, not a copy. The frame stays intact
            // during the plug-in's own calls because Call receives into another string.
            if (instance && stream && sPlugin.write && !bytes.empty() && request.Good()) {
                written = sPlugin.write(&instance->npp, &stream->stream, offset, int32_t(bytes.size()),
                                        const_cast<char*>(bytes.data()));
                // The next write-ready answer rides along, saving the browser a call per write;
                // the plug-in may have ended the stream meanwhile.
                stream = FindStream(id);
                // After a negative result the plug-in is not asked again, and ready stays 0.
                if (stream && written >= 0 && sPlugin.writeready)
                    ready = sPlugin.writeready(&instance->npp, &stream->stream);
            }
            Answer(Writer(kAnswer).I32(written).I32(ready));
            break;
        }
        case kDestroyStream: {
            Instance* instance = FindInstance(request.U32());
            const uint32_t id = request.U32();
            Stream* stream = FindStream(id);
            const NPReason reason = NPReason(request.I32());
            NPError error = NPERR_INVALID_PARAM;
            if (instance && stream) {
                error = sPlugin.destroystream ? sPlugin.destroystream(&instance->npp, &stream->stream, reason)
                                              : NPError(NPERR_INVALID_FUNCTABLE_ERROR);
            }
            // Erased after destroystream has returned, because the plug-in still uses the NPStream
            // in there. This happens whether or not the instance was found.
            sStreams.erase(id);
            Answer(Writer(kAnswer).I32(error));
            break;
        }
        case kStreamAsFile: {
            Instance* instance = FindInstance(request.U32());
            Stream* stream = FindStream(request.U32());
            // Copied into a string to get a closing zero. An empty path reaches the plug-in as
            // null.
            const std::string path(request.Text());
            if (instance && stream && sPlugin.asfile)
                sPlugin.asfile(&instance->npp, &stream->stream, path.empty() ? nullptr : path.c_str());
            Answer(Writer(kAnswer));
            break;
        }
        case kURLNotify: {
            Instance* instance = FindInstance(request.U32());
            const std::string url(request.Text());
            const NPReason reason = NPReason(request.I32());
            // The number that GetURLNotify or PostURLNotify sent out becomes the plug-in's pointer
            // again.
            void* notify = reinterpret_cast<void*>(uintptr_t(request.U64()));
            if (instance && sPlugin.urlnotify) sPlugin.urlnotify(&instance->npp, url.c_str(), reason, notify);
            Answer(Writer(kAnswer));
            break;
        }
        case kHandleEvent: {
            Instance* instance = FindInstance(request.U32());
            NPEvent event{};
            event.what = uint16_t(request.U32());
            event.message = request.U32();
            event.h = request.I32();
            event.v = request.I32();
            event.modifiers = uint16_t(request.U32());
            // An event for an unknown instance, or a plug-in without an event function, counts as
            // not handled.
            const int16_t handled = instance && sPlugin.event ? sPlugin.event(&instance->npp, &event) : 0;
            Answer(Writer(kAnswer).I32(handled));
            break;
        }
        case kScriptInvoke: {
            Instance* instance = FindInstance(request.U32());
            const std::string method(request.Text());
            // At most 64 arguments are read. args is sized from what really arrived, so the count
            // given to the plug-in fits the array.
            const uint32_t count = std::min<uint32_t>(request.U32(), 64);
            std::vector<Value> values;
            for (uint32_t i = 0; i < count && request.Good(); ++i) values.push_back(Value::Read(request));
            std::vector<NPVariant> args(values.size());
            for (size_t i = 0; i < values.size(); ++i) ToVariant(values[i], &args[i]);
            NPObject* object = nullptr;
            bool found = false;
            NPVariant result{};
            // Preset so that a call that fails or is not made is answered as void.
            result.type = NPVariantType_Void;
            if (instance && sPlugin.getvalue &&
                sPlugin.getvalue(&instance->npp, NPPVpluginScriptableNPObject, &object) == NPERR_NO_ERROR && object) {
                found = Invoke(&instance->npp, object, StringIdentifier(method.c_str()), args.data(),
                               uint32_t(args.size()), &result);
                // getvalue hands over a reference to the scripting object; it is given back after
                // the single call.
                ReleaseObject(object);
            }
            for (NPVariant& arg : args) ReleaseVariantValue(&arg);
            Writer answer(kAnswer);
            answer.U8(found ? 1 : 0);
            // The text is copied out of the variant here, so releasing the result has to wait
            // until after this.
            FromVariant(result).Write(answer);
            ReleaseVariantValue(&result);
            Answer(answer);
            break;
        }
        case kScriptHasMethod: {
            Instance* instance = FindInstance(request.U32());
            const std::string method(request.Text());
            NPObject* object = nullptr;
            bool found = false;
            if (instance && sPlugin.getvalue &&
                sPlugin.getvalue(&instance->npp, NPPVpluginScriptableNPObject, &object) == NPERR_NO_ERROR && object) {
                // The same steps as kScriptInvoke, but the method is not run.
                found = HasMethod(&instance->npp, object, StringIdentifier(method.c_str()));
                ReleaseObject(object);
            }
            Answer(Writer(kAnswer).U8(found ? 1 : 0));
            break;
        }
        // Unknown requests are answered too, or the asker would go on waiting.
        default: Answer(Writer(kAnswer).I32(NPERR_GENERIC_ERROR)); break;
    }
    // A descriptor that came with a request that had no use for it would otherwise stay open for
    // the life of the process.
    if (inPassed >= 0) CloseDescriptor(inPassed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolm-plugin-host PLUGIN (started by the browser)\n");
        return 2;
    }
    MessageChannel channel(3);
    sChannel = &channel;
    // The result is not tested here: a failure is reported through the answers to kDescribe and
    // kInitialize.
    sLibrary = OpenSharedLibrary(argv[1]);
    // One buffer for every request: a stream's blocks are big, and a fresh one is zeroed first.
    std::string frame;
    for (;;) {
        // Reset for each frame, so a descriptor from an earlier request is not handed to Serve
        // again.
        int passed = -1;
        // Requests that arrive while the plug-in waits for an answer are taken in Call; this loop
        // sees those that come while no plug-in code is running.
        if (channel.Receive(frame, -1, &passed) != MessageChannel::Status::kOK) break;
        Serve(frame, passed);
    }
    return 0;
}
