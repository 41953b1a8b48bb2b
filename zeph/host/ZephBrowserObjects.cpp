/*
 * Builds the script objects for location, history, navigator, screen, plug-ins and MIME types, and
 * carries out calls on them. The constructors link property records that hold a message number and
 * add function objects that hold a function id. A call switches on that id, fills a message block
 * on the stack with the engine's document ID and the converted arguments, and broadcasts it.
 * Answers come back through the block, so the values set beforehand stand when nothing answers.
 * Plug-ins and MIME types are known by integer ids, with -1 for none, and get a new wrapper object
 * when read.
 */
#include "zeph/host/ZephBrowserObjects.h"

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephHostMessages.h"
#include "zeph/host/ZephHostCalls.h"
#include "zeph/host/ZephCrossOrigin.h"

namespace {

constexpr int32_t kPluginArrayClass = 13;
constexpr int32_t kPluginClass = 12;
constexpr int32_t kMimeTypeArrayClass = 15;
constexpr int32_t kMimeTypeClass = 14;
constexpr int32_t kScreenClass = 96;
constexpr int32_t kNavigatorClass = 97;
constexpr int32_t kLocationClass = 98;
constexpr int32_t kHistoryClass = 99;

// Uses addProperty instead of Put, so the property keeps the record's own type and the message it
// asks. A null record is skipped.
void Link(ZephTypeObject* object, ZephProperty* record) {
    if (record) object->addProperty(record);
}

// Asks the browser for the id of a plug-in or MIME type. The local id starts as -1, so an
// unanswered broadcast reads as not found. Callers pass either an index with a null name or a name
// with index -1.
int32_t LookUp(Zeph* engine, int32_t message, int32_t index, const char* name) {
    int32_t id = -1;
    ZephIDLookupMessage block{-1, index, name, &id};
    engine->BroadcastMessage(message, &block);
    return id;
}

void AddToString(Zeph* engine, ZephTypeObject* object) {
    if (auto* function = new ZephObjectFunction(engine, "toString", ZephObjectFunction::kToString, 0))
        // The base's Put: read-only host objects refuse scripts' writes through their own.
        object->ZephTypeObject::Put("toString", function, prDontEnum, false);
}

}  // namespace

ZephLocation::ZephLocation(Zeph* engine) : ZephTypeObject(engine, nullptr) {
    setClass(kLocationClass);
    // Another origin's script may write the whole address and nothing else (the table of
    // ZephCrossOrigin.def); the records check the rest.
    using ZephCrossOrigin::Object;
    // Message numbers for reading and writing each part. The write number is the read number plus
    // 8: href is read by 80028 and written by 80036.
    const struct {
        const char* name;
        int32_t get;
        int32_t set;
    } kParts[] = {
        {"hash", 80029, 80037},     {"host", 80030, 80038}, {"hostname", 80031, 80039}, {"href", 80028, 80036},
        {"pathname", 80032, 80040}, {"port", 80033, 80041}, {"protocol", 80034, 80042}, {"search", 80035, 80043},
    };
    // checkBits looks the part up by name, and a name without a row gets both checks, so the
    // spelling here must match the table. A part open for writing alone gets just prReadCheck.
    for (const auto& part : kParts)
        Link(this, new ZephHostCharProperty(engine, part.name,
                                            prDontEnum | ZephCrossOrigin::checkBits(Object::Location, part.name),
                                            part.get, part.set));
    const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kFunctions[] = {
        {"toString", ZephLocationFunction::kToString, 0},
        {"reload", ZephLocationFunction::kReload, 1},
        {"replace", ZephLocationFunction::kReplace, 1},
    };
    // These records guard reading the function from another origin. Calling it is checked
    // separately, in ZephLocationFunction::Call.
    for (const auto& function : kFunctions) {
        auto* value = new ZephLocationFunction(engine, function.name, function.id, function.arity);
        if (value)
            Link(this, new ZephSecureProperty(engine, function.name, value,
                                              prDontEnum | ZephCrossOrigin::checkBits(Object::Location, function.name)));
    }
}

ZephHistory::ZephHistory(Zeph* engine) : ZephTypeObject(engine, engine->prototypes[kProtoObject]) {
    setClass(kHistoryClass);
    Link(this,
         new ZephInt32Property(engine, "length", prReadOnly | prDontEnum | prDontDelete, kZephMsgHistoryLength, 0));
    const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kFunctions[] = {
        {"back", ZephHistoryFunction::kBack, 0},
        {"forward", ZephHistoryFunction::kForward, 0},
        {"go", ZephHistoryFunction::kGo, 1},
    };
    // Plain properties without check bits: the origin test for history functions is made at the
    // call, by mayCall.
    for (const auto& function : kFunctions) {
        if (auto* value = new ZephHistoryFunction(engine, function.name, function.id, function.arity))
            Put(function.name, value, prDontEnum, false);
    }
}

ZephNavigator::ZephNavigator(Zeph* engine) : ZephTypeObject(engine, ZephGlobals::globalProtoNavigator) {
    setClass(kNavigatorClass);
    // Lacks prDontEnum, so a for-in loop over navigator lists these members, unlike those of
    // location and history.
    constexpr int32_t kAttributes = prReadOnly | prDontDelete;
    if (auto* function = new ZephNavigatorFunction(engine, "javaEnabled", ZephNavigatorFunction::kJavaEnabled, 0))
        Put("javaEnabled", function, kAttributes, false);
    Link(this, new ZephROBoolProperty(engine, "cookieEnabled", kAttributes, kZephMsgNavigatorCookies));
    Link(this, new ZephROBoolProperty(engine, "onLine", kAttributes, kZephMsgNavigatorOnLine));
    const struct {
        const char* name;
        int32_t message;
    } kStrings[] = {
        {"language", kZephMsgNavigatorLanguage},
        {"browserLanguage", kZephMsgNavigatorLanguage},
        {"userLanguage", 80018},
        {"userAgent", kZephMsgUserAgent},
        {"appName", kZephMsgAppName},
        {"appVersion", kZephMsgAppVersion},
        {"appMinorVersion", kZephMsgAppMinorVersion},
        {"vendor", kZephMsgVendor},
        {"vendorSub", kZephMsgVendorSub},
        {"product", kZephMsgProduct},
    };
    for (const auto& entry : kStrings)
        Link(this, new ZephROStringProperty(engine, entry.name, kAttributes, entry.message));
    // The flag picks the kind of list: true for MIME types, false for plug-ins.
    if (auto* mimeTypes = new ZephPluginArray(engine, true)) Put("mimeTypes", mimeTypes, kAttributes, false);
    if (auto* plugins = new ZephPluginArray(engine, false)) Put("plugins", plugins, kAttributes, false);
}

ZephScreen::ZephScreen(Zeph* engine) : ZephTypeObject(engine, ZephGlobals::globalProtoScreen) {
    setClass(kScreenClass);
}

// One class serves both lists; mMimeTypes picks the class number here and the messages in Get and
// HasProperty. Members go in through ZephTypeObject::Put, because an unqualified Put would reach
// this class's own, which raises an error.
ZephPluginArray::ZephPluginArray(Zeph* engine, bool mimeTypes)
    : ZephTypeObject(engine, nullptr), mMimeTypes(mimeTypes) {
    setClass(mimeTypes ? kMimeTypeArrayClass : kPluginArrayClass);
    Link(this, new ZephInt32Property(engine, "length", prReadOnly | prDontEnum,
                                     mimeTypes ? kZephMsgMimeTypeCount : kZephMsgPluginCount, 0));
    AddToString(engine, this);
    if (auto* item = new ZephArrayFunction(engine, "item", ZephArrayFunction::kItem, 2)) {
        ZephTypeObject::Put("item", item, prDontEnum, false);
        ZephTypeObject::Put("namedItem", item, prDontEnum, false);
    }
    if (!mimeTypes) {
        if (auto* refresh = new ZephNavigatorFunction(engine, "refresh", ZephNavigatorFunction::kRefresh, 1))
            ZephTypeObject::Put("refresh", refresh, prDontEnum, false);
    }
}

// Tries the existing records first, then an entry by index, then an entry by name. An entry that
// happens to be named length is therefore hidden by the record. For the name "0", index 0 is asked
// first, and if that gives -1, "0" is tried as an entry's name.
ZephValue ZephPluginArray::Get(const char* name) {
    if (findProperty(name)) return ZephTypeObject::Get(name);
    Zeph* engine = getEngine();
    const int32_t byIndex = mMimeTypes ? kZephMsgMimeTypeByIndex : kZephMsgPluginByIndex;
    const int32_t byName = mMimeTypes ? kZephMsgMimeTypeByName : kZephMsgPluginByName;
    int32_t id = -1;
    if (const int64_t index = ZephHostCalls::indexOf(name); index >= 0)
        id = LookUp(engine, byIndex, int32_t(index), nullptr);
    if (id == -1) id = LookUp(engine, byName, -1, name);
    if (id == -1) return ZephGlobals::globalUndefined;
    ZephTypeObject* entry = mMimeTypes ? static_cast<ZephTypeObject*>(new ZephMimeType(engine, id))
                                       : static_cast<ZephTypeObject*>(new ZephPlugin(engine, id));
    if (!entry) return ZephGlobals::globalUndefined;
    return entry;
}

// Asks for the id alone and makes no entry object.
bool ZephPluginArray::HasProperty(const char* name, bool ownOnly) {
    if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
    return LookUp(getEngine(), mMimeTypes ? kZephMsgMimeTypeByName : kZephMsgPluginByName, -1, name) != -1;
}

void ZephPluginArray::Put(const char*, ZephValue, int32_t, bool) { ZephErrors::throwRuntimeError(24); }

ZephPlugin::ZephPlugin(Zeph* engine, int32_t pluginID) : ZephTypeObject(engine, nullptr), mPluginID(pluginID) {
    setClass(kPluginClass);
    constexpr int32_t kAttributes = prReadOnly | prDontEnum;
    Link(this, new ZephROIDCharProperty(engine, "description", kAttributes, 80071, pluginID));
    Link(this, new ZephROIDCharProperty(engine, "filename", kAttributes, 80070, pluginID));
    Link(this, new ZephROIDCharProperty(engine, "name", kAttributes, 80069, pluginID));
    Link(this, new ZephROIDInt32Property(engine, "length", kAttributes, 80072, pluginID));
    AddToString(engine, this);
}

// Beyond its records, a plug-in answers to indexes into its MIME types. For "0" the browser is
// asked for entry 0 of this plug-in and answers with a MIME type id, which a new object then
// wraps. Other names and unanswered indexes give undefined.
ZephValue ZephPlugin::Get(const char* name) {
    if (findProperty(name)) return ZephTypeObject::Get(name);
    const int64_t index = ZephHostCalls::indexOf(name);
    if (index < 0) return ZephGlobals::globalUndefined;
    int32_t id = -1;
    ZephPluginMimeTypeMessage block{-1, mPluginID, int32_t(index), &id};
    getEngine()->BroadcastMessage(kZephMsgPluginMimeType, &block);
    if (id == -1) return ZephGlobals::globalUndefined;
    auto* mimeType = new ZephMimeType(getEngine(), id);
    return mimeType ? ZephValue(mimeType) : ZephGlobals::globalUndefined;
}

void ZephPlugin::Put(const char*, ZephValue, int32_t, bool) { ZephErrors::throwRuntimeError(24); }

ZephMimeType::ZephMimeType(Zeph* engine, int32_t mimeTypeID) : ZephTypeObject(engine, nullptr) {
    setClass(kMimeTypeClass);
    constexpr int32_t kAttributes = prReadOnly | prDontEnum;
    Link(this, new ZephROIDCharProperty(engine, "description", kAttributes, 80062, mimeTypeID));
    Link(this, new ZephROIDCharProperty(engine, "suffixes", kAttributes, 80063, mimeTypeID));
    Link(this, new ZephROIDCharProperty(engine, "type", kAttributes, 80064, mimeTypeID));
    // The plug-in object is made when this record is read, not now. A plug-in likewise makes its
    // MIME types on demand, so the two can refer to each other without building objects endlessly.
    Link(this, new ZephROPluginProperty(engine, "enabledPlugin", kAttributes, mimeTypeID));
    AddToString(engine, this);
}

// The base gets a null value because getValue produces the value on each read.
ZephROPluginProperty::ZephROPluginProperty(Zeph* engine, const char* name, int32_t attributes, int32_t mimeTypeID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mMimeTypeID(mimeTypeID) {}

// Without an engine or an answer pluginID stays -1, and the early return then keeps a null engine
// from reaching the ZephPlugin constructor.
ZephValue ZephROPluginProperty::getValue() {
    int32_t pluginID = -1;
    ZephHostIDInt32 block{-1, mMimeTypeID, nullptr, &pluginID};
    if (Zeph* engine = getEngine()) engine->BroadcastMessage(kZephMsgMimeTypePlugin, &block);
    if (pluginID == -1) return ZephGlobals::globalNull;
    auto* plugin = new ZephPlugin(getEngine(), pluginID);
    return plugin ? ZephValue(plugin) : ZephGlobals::globalNull;
}

void ZephROPluginProperty::setValue(ZephValue) { ZephErrors::throwRuntimeError(23); }

ZephLocationFunction::ZephLocationFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// The this object is ignored: messages name the document of the engine that made the function, so
// a reload function taken off its location still acts on that document. The stack and origin
// checks come before any argument is converted or message sent, and a refusal returns an empty
// value.
ZephValue ZephLocationFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    if (!ZephCrossOrigin::mayCall(this, ZephCrossOrigin::Object::Location)) return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
        case kToString: {
            // The browser leaves the address in block.text, which this function must free, and
            // does so after getString has made the script's string. A null string is reported as
            // runtime error 1.
            ZephHostCharGet block{engine->getDocumentID(), nullptr};
            engine->BroadcastMessage(kZephMsgLocationHref, &block);
            ZephTypeString* text = ZephGlobals::getString(engine, block.text);
            ZephMemory::freeChar(block.text);
            if (!text) ZephErrors::messageRuntimeError(1);
            return text ? ZephValue(text) : ZephValue();
        }
        case kReload: {
            // The argument is optional: reload() sends 0 and reload(true) sends 1. If converting
            // it raises an error, nothing is sent.
            uint8_t force = 0;
            if (ZephList::countOf(arguments) > 0) {
                force = arguments->getValue(0)->toBoolValue() ? 1 : 0;
                if (ZephErrors::isError()) return nullptr;
            }
            ZephReloadMessage block{engine->getDocumentID(), force};
            engine->BroadcastMessage(kZephMsgReload, &block);
            return ZephHostCalls::done();
        }
        case kReplace: {
            if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
            // The converted text is freed here on both paths, so the error test encloses just the
            // broadcast and does not return early.
            char* text = arguments->getValue(0)->toCharArray();
            if (!ZephErrors::isError()) {
                ZephHostCharSet block{engine->getDocumentID(), text};
                engine->BroadcastMessage(kZephMsgReplaceLocation, &block);
            }
            ZephMemory::freeChar(text);
            return ZephHostCalls::done();
        }
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Location function"); return ZephHostCalls::done();
    }
}

ZephHistoryFunction::ZephHistoryFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// Checks in the same order as ZephLocationFunction::Call, but asks about the History object, for
// which the table opens nothing. A script of another document therefore has to pass the
// same-origin check.
ZephValue ZephHistoryFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    if (!ZephCrossOrigin::mayCall(this, ZephCrossOrigin::Object::History)) return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
        case kBack:
        case kForward: {
            ZephDocumentMessage block{engine->getDocumentID()};
            engine->BroadcastMessage(mFunctionId == kBack ? kZephMsgHistoryBack : kZephMsgHistoryForward, &block);
            return ZephHostCalls::done();
        }
        case kGo: {
            if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
            ZephValue where = arguments->getValue(0);
            // A number is a distance and other values are taken as text, with the unused field
            // left at 0 or null. So go(-1) sends delta -1 and null text, while go("-1") sends
            // delta 0 and the text "-1".
            if (where.isNumber()) {
                const int32_t delta = where.ToInt32();
                if (ZephErrors::isError()) return nullptr;
                ZephHistoryGoMessage block{engine->getDocumentID(), delta, nullptr};
                engine->BroadcastMessage(kZephMsgHistoryGo, &block);
                return ZephHostCalls::done();
            }
            char* text = where.toCharArray();
            if (!ZephErrors::isError()) {
                ZephHistoryGoMessage block{engine->getDocumentID(), 0, text};
                engine->BroadcastMessage(kZephMsgHistoryGo, &block);
            }
            ZephMemory::freeChar(text);
            return ZephHostCalls::done();
        }
        default: ZephErrors::messageRuntimeWarning(7, "Unknown History function"); return ZephHostCalls::done();
    }
}

ZephNavigatorFunction::ZephNavigatorFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// Serves navigator.javaEnabled and also the refresh function of the plug-in list.
ZephValue ZephNavigatorFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
        case kJavaEnabled: {
            // The browser answers through the pointer, so an unanswered question comes out as
            // false.
            uint8_t flag = 0;
            ZephHostBool block{engine->getDocumentID(), &flag};
            engine->BroadcastMessage(kZephMsgNavigatorJava, &block);
            return flag ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
        }
        case kRefresh: {
            uint8_t reload = 0;
            if (ZephList::countOf(arguments) > 0) {
                reload = arguments->getValue(0)->toBoolValue() ? 1 : 0;
                if (ZephErrors::isError()) return nullptr;
            }
            ZephFlagMessage block{engine->getDocumentID(), reload};
            engine->BroadcastMessage(kZephMsgRefreshPlugins, &block);
            return ZephHostCalls::done();
        }
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Navigator function"); return ZephHostCalls::done();
    }
}
