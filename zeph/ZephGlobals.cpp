/*
 * Builds and holds the values that all documents share: a hidden engine, constant strings and the
 * prototype objects for Math, crypto, navigator and screen. init makes them once, with the hidden
 * engine active for the time being, and shutdown forgets them. They are held in statics, so gcMark
 * has to mark them during a collection. The string helpers hand out the shared empty string where
 * they can, and otherwise make a string in the engine they are given or in the hidden one.
 */
#include "zeph/ZephGlobals.h"

#include "platform/framework/LListener.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNumberFunction.h"
#include "zeph/ZephWorld.h"

#include <cmath>
#include <cstring>
#include <limits>

Zeph* ZephGlobals::zeph = nullptr;
ZephTypeString* ZephGlobals::globalEmptyString = nullptr;
ZephTypeString* ZephGlobals::globalCommaString = nullptr;
ZephTypeObject* ZephGlobals::globalProtoMath = nullptr;
ZephTypeObject* ZephGlobals::globalProtoCrypto = nullptr;
ZephTypeObject* ZephGlobals::globalProtoNavigator = nullptr;
ZephTypeObject* ZephGlobals::globalProtoScreen = nullptr;
// Index into languages; 0 selects "en" until another code is set.
int32_t ZephGlobals::sLanguageCode = 0;

namespace {

// One slot for each unit value below 256, filled on first use by getUnitString.
ZephTypeString* sUnitStrings[256] = {};

}  // namespace

// Language codes index this table by position, so an entry must not be moved or removed; code 19,
// for example, is "zh_TW".
const char* const ZephGlobals::languages[50] = {
    "en", "fr", "de", "it",    "nl", "sv",    "es",    "da",    "pt",    "no",    "iw", "ja", "ar",
    "fi", "el", "is", "mt",    "tr", "hr",    "zh_TW", "ur",    "hi",    "th",    "ko", "lt", "pl",
    "hu", "et", "lv", "se",    "fo", "fa_IR", "ru",    "zh_CN", "nl_BE", "ga_IE", "",   "",   "cs",
    "sk", "sl", "",   "sr_YU", "mk", "bg",    "uk_UA", "be_BY", "uz",    "",      "",
};

namespace {

// The platform the navigator reports: this program runs on Linux.
#if defined(__x86_64__)
constexpr const char* kPlatform = "Linux x86_64";
#elif defined(__aarch64__)
constexpr const char* kPlatform = "Linux aarch64";
#else
constexpr const char* kPlatform = "Linux";
#endif

}  // namespace

void ZephGlobals::init(LListener* listener) {
    // A second call does nothing, so the shared values keep their identity while documents refer
    // to them.
    if (zeph) return;
    // The hidden engine: no document, never closed, a limit no script reaches.
    zeph = new Zeph(-1, 65536, nullptr, nullptr, nullptr, nullptr, false, 0, false);
    if (!zeph) return;
    zeph->kind = zkShared;
    if (listener) zeph->AddListener(listener);
    // The hidden engine is the active document only while its objects are built. The previous
    // document and call ID are put back at the end, so a return added in between would leave later
    // calls working on the wrong engine.
    Zeph* previous = ZephControl::setActiveDocument(zeph);
    const char* previousCallID = ZephControl::setCallID(nullptr);

    // Has to come first: createConstString and getString answer empty texts with this object.
    globalEmptyString = new ZephTypeString(zeph);
    if (globalEmptyString) globalEmptyString->setConstant();
    globalCommaString = createConstString(",");

    // The hidden engine holds the ECMAScript prototypes and their members, and no names.
    ZephWorldOptions prototypesOnly;
    prototypesOnly.fullLibrary = false;
    // Fills the prototype table, so it must run before kProtoObject is read from it; the four
    // objects below inherit from that prototype.
    ZephWorld::createGlobalProperties(*zeph, prototypesOnly);
    ZephTypeObject* objectPrototype = zeph->prototypes[kProtoObject];
    globalProtoMath = new ZephTypeObject(zeph, objectPrototype);
    globalProtoCrypto = new ZephTypeObject(zeph, objectPrototype);
    globalProtoNavigator = new ZephTypeObject(zeph, objectPrototype);
    globalProtoScreen = new ZephTypeObject(zeph, objectPrototype);

    if (globalProtoMath) {
        static const struct {
            const char* name;
            double value;
        } kMath[] = {
            {"E", 2.718281828459045},        {"LN10", 2.302585092994046},    {"LN2", 0.6931471805599453},
            {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
            {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
        };
        for (const auto& constant : kMath)
            globalProtoMath->Put(constant.name, getNumber(zeph, constant.value), kConstantAttributes, true);
        ZephMathFunction::addMathFunctions(globalProtoMath);
    }
    if (globalProtoCrypto) ZephCryptoFunction::addCryptoFunctions(globalProtoCrypto);
    if (globalProtoNavigator) {
        constexpr int32_t kNavigatorAttributes = prReadOnly | prDontDelete;
        const struct {
            const char* name;
            ZephTypeString* value;
        } kNavigator[] = {
            {"appCodeName", createConstString("Mozilla")}, {"productSub", createConstString("20060521")},
            {"platform", createConstString(kPlatform)},    {"cpuClass", createConstString("Intel")},
            {"oscpu", createConstString(kPlatform)},       {"systemLanguage", getSystemLanguage()},
        };
        for (const auto& entry : kNavigator)
            globalProtoNavigator->Put(entry.name, entry.value, kNavigatorAttributes, true);
    }
    if (globalProtoScreen) {
        // Made in the shared engine: their messages are the program's (document id -1).
        const struct {
            const char* name;
            int32_t message;
        } kScreen[] = {
            {"availHeight", 80052}, {"availLeft", 80053},  {"availTop", 80054}, {"availWidth", 80055},
            {"colorDepth", 80056},  {"pixelDepth", 80056}, {"height", 80057},   {"width", 80058},
        };
        // The records are given a message number in place of a value. colorDepth and pixelDepth
        // share 80056, so they ask for the same figure.
        for (const auto& value : kScreen) {
            if (auto* record =
                    new ZephInt32Property(zeph, value.name, prReadOnly | prDontEnum | prDontDelete, value.message, 0))
                globalProtoScreen->addProperty(record);
        }
    }

    ZephControl::setCallID(previousCallID);
    ZephControl::setActiveDocument(previous);
}

// Forgets the pointers and deletes nothing itself. The unit table has to be cleared too, or
// getUnitString would go on handing out strings of the old engine. With zeph null again, init can
// build everything anew.
void ZephGlobals::shutdown() {
    for (ZephTypeString*& unit : sUnitStrings) unit = nullptr;
    zeph = nullptr;
    globalEmptyString = globalCommaString = nullptr;
    globalProtoMath = globalProtoCrypto = globalProtoNavigator = globalProtoScreen = nullptr;
}

// Before the shared empty string exists, an empty text gets an object of its own.
ZephTypeString* ZephGlobals::getString(Zeph* engine, const char* text) {
    if ((!text || !*text) && globalEmptyString) return globalEmptyString;
    return new ZephTypeString(engine, text);
}

// Takes over the units in every case: they are freed here when the shared empty string is returned
// and passed on to the new string otherwise. The caller must not free or reuse them.
ZephTypeString* ZephGlobals::getString(Zeph* engine, char16_t* units, int32_t length) {
    if ((!units || length < 1) && globalEmptyString) {
        ZephMemory::freeUnicode(units);
        return globalEmptyString;
    }
    return new ZephTypeString(engine, units, length, false);
}

// Unlike getString, this does not free the units, not even when the length is zero or less, so
// they remain the caller's to release.
ZephTypeString* ZephGlobals::copyString(Zeph* engine, const char16_t* units, int32_t length) {
    if (length <= 0) return globalEmptyString;
    auto* string = new ZephTypeString(engine, const_cast<char16_t*>(units), length, true);
    if (!string) ZephErrors::messageRuntimeError(1);
    return string;
}

ZephTypeString* ZephGlobals::createConstString(const char* text) {
    if ((!text || !*text) && globalEmptyString) return globalEmptyString;
    auto* string = new ZephTypeString(zeph, text);
    if (string) string->setConstant();
    return string;
}

ZephTypeString* ZephGlobals::getUnitString(Zeph* engine, char16_t unit) {
    // Larger units, and calls while there is no hidden engine, get a fresh string in the caller's
    // engine.
    if (unit >= 256 || !zeph) return new ZephTypeString(engine, &unit, 1, true);
    // A reference to the slot, so the assignment below fills the table and the next request for
    // this unit finds the same object.
    ZephTypeString*& shared = sUnitStrings[unit];
    if (!shared) {
        shared = new ZephTypeString(zeph, &unit, 1, true);
        if (!shared) return nullptr;
        shared->setConstant();
        shared->gcMark();
    }
    return shared;
}

void ZephGlobals::setSystemLanguageCode(int32_t code) { sLanguageCode = code; }

ZephTypeString* ZephGlobals::getSystemLanguage() {
    // Codes outside 0 to 49 would read past the table, so they give the empty string.
    if (sLanguageCode < 0 || sLanguageCode >= 50) return globalEmptyString;
    return createConstString(languages[sLanguageCode]);
}

// Marks the shared values as roots, since a static pointer alone does not show the collector that
// they are in use. A new shared static has to be added to the list here, or its object could be
// collected while still referred to.
void ZephGlobals::gcMark() {
    if (!zeph) return;
    zeph->gcReached = 1;
    ZephType* const values[] = {globalEmptyString, globalCommaString,    globalProtoMath,
                                globalProtoCrypto, globalProtoNavigator, globalProtoScreen};
    for (ZephType* value : values) {
        if (value) value->gcMark();
    }
    for (ZephTypeString* unit : sUnitStrings) {
        // Slots stay null until their unit is first asked for.
        if (unit) unit->gcMark();
    }
}
