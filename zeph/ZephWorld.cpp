/*
 * Builds the objects and names a script finds in an engine, driven by one list of families and an
 * optional browser layer, both shared by all engines. Prototypes come first: the slots are set,
 * then members are hung on them, and only then do constructors and global names go on the holder,
 * since those steps read the slots. The two entry points, one for ordinary engines and one for XML
 * documents, share these steps and differ in the browser hooks and extras they add. Emptying
 * undoes the work but keeps the global object, so a world can be built on it again.
 */
#include "zeph/ZephWorld.h"

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephDate.h"
#include "zeph/ZephRegExp.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunctionFunction.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephJava.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephNumberFunction.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephStringFunction.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The index is also the offset from kProtoError: entry 2, RangeError, has its prototype in slot
// kProtoError + 2. The loops over 7 rely on this length and order.
constexpr const char* kErrorNames[] = {
    "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};

// The library's families in the order the world runs them. "Date" and "RegExp" hold their
// slot only until their families register; their prototypes are then plain objects.
std::vector<ZephWorldFamily>& Families() {
    // Filled on the first call, so even the earliest registerFamily finds the built-in entries in
    // place and can replace one.
    static std::vector<ZephWorldFamily> families = [] {
        std::vector<ZephWorldFamily> list;
        list.push_back(ZephGlobalFunction::family());
        list.push_back(ZephObjectFunction::family());
        list.push_back(ZephFunctionFunction::family());
        list.push_back(ZephObjectFunction::booleanFamily());
        list.push_back(ZephNumberFunction::family());
        list.push_back(ZephStringFunction::family());
        list.push_back(ZephArrayFunction::family());
        list.push_back(ZephDateFunction::family());
        list.push_back(ZephRegExp::family());
        return list;
    }();
    return families;
}

// Not owned: nothing here deletes it, so whoever sets it must keep it alive while worlds are
// built.
ZephBrowserWorld* sBrowser = nullptr;

}  // namespace

// The entry keeps the name pointer, not a copy of the text, so the name must outlive the list.
// Adding an entry can move the vector's storage, so a family hook must not register another family
// while a loop over the list is running.
void ZephWorld::registerFamily(const ZephWorldFamily& family) {
    if (!family.name) return;
    for (ZephWorldFamily& entry : Families()) {
        if (std::strcmp(entry.name, family.name) == 0) {
            entry = family;
            return;
        }
    }
    Families().push_back(family);
}

void ZephWorld::setBrowserWorld(ZephBrowserWorld* browser) { sBrowser = browser; }

ZephBrowserWorld* ZephWorld::getBrowserWorld() { return sBrowser; }

void ZephWorld::createGlobalProperties(Zeph& engine) { createGlobalProperties(engine, ZephWorldOptions{}); }

void ZephWorld::createGlobalProperties(Zeph& engine, const ZephWorldOptions& options) {
    ZephErrors::resetError();
    engine.compatFlags = options.compatFlags;
    ZephTypeObject* holder = engine.getGlobalPredefObject();
    createPrototypes(engine, options.window, true);
    // The browser steps depend on the window option alone and run with fullLibrary off too. An
    // engine that is closing still gets its window properties but no document objects.
    const bool browser = options.window && sBrowser;
    if (browser) sBrowser->createWindowProperties(engine, holder);
    if (options.fullLibrary) createECMAObjects(engine, holder);
    if (browser && !engine.closing) sBrowser->createDocumentObjects(engine, holder);
    if (options.fullLibrary) {
        createClosure(engine, holder);
        ZephGlobalFunction::createLibraryExtras(&engine, holder);
        createGlobalConsoleOutput(engine);
        if (ZephJavaBridge* java = ZephJavaBridge::get(); java && options.window)
            java->createGlobalNames(engine, holder);
    }
    engine.gcReached = 1;
    engine.gcProcessed = 0;
}

void ZephWorld::createGlobalXMLProperties(Zeph& engine, int32_t documentID) {
    ZephErrors::resetError();
    engine.compatFlags = 0;
    engine.documentID = documentID;
    // The global object is a plain object standing on the holder, a plain object without
    // prototype.
    if (!engine.globalObject) engine.globalObject = new ZephTypeObject(&engine, new ZephTypeObject(&engine, nullptr));
    ZephTypeObject* holder = engine.getGlobalPredefObject();
    // Without a holder the function stops before any prototype is made, leaving the slots as they
    // were.
    if (!holder) return;
    // DOM on and HTML off: an XML document gets the DOM prototypes while its HTML slots stay null.
    createPrototypes(engine, true, false);
    createECMAObjects(engine, holder);
    if (sBrowser) sBrowser->createXMLDocumentObjects(engine, holder);
    createGlobalConsoleOutput(engine);
    engine.gcReached = 1;
    engine.gcProcessed = 0;
}

// The order matters: Object's prototype is the base of the others, Closure's stands on Function's,
// and members are added only after all slots are set.
void ZephWorld::createPrototypes(Zeph& e, bool dom, bool html) {
    auto& slots = e.prototypes;
    auto make = [&](int32_t slot, ZephTypeObject* prototype) {
        // The first family that claims the slot and has a maker wins. Makers run only for Object's
        // slot and those from kProtoFunction to kProtoRegExp; a family with another slot has just
        // its other two hooks called.
        for (const ZephWorldFamily& family : Families()) {
            if (family.slot == slot && family.makePrototype) {
                slots[size_t(slot)] = family.makePrototype(e, prototype);
                return;
            }
        }
        slots[size_t(slot)] = new ZephTypeObject(&e, prototype);
    };
    make(kProtoObject, nullptr);
    ZephTypeObject* object = slots[kProtoObject];
    for (int32_t slot = kProtoFunction; slot <= kProtoRegExp; ++slot) make(slot, object);
    slots[kProtoClosure] = new ZephTypeObject(&e, slots[kProtoFunction]);
    for (int i = 0; i < 7; ++i) {
        // The first pass stores Error's prototype, which the later passes use as their base, so
        // TypeError's prototype stands on Error's and that one on Object's. Error must therefore
        // stay first in kErrorNames.
        ZephTypeObject* base = i == 0 ? object : slots[kProtoError];
        auto* prototype = new ZephNativeError(&e, base);
        if (!prototype) continue;
        ZephTypeString* name = ZephGlobals::getString(&e, kErrorNames[i]);
        prototype->Put("message", name, prDontEnum, false);
        prototype->Put("name", name, prDontEnum, false);
        slots[size_t(kProtoError + i)] = prototype;
    }
    // Without a browser layer the slots between Closure and the errors are set to null, so no
    // pointer from an earlier world stays in them.
    if (dom && sBrowser)
        sBrowser->createDOMPrototypes(e, html);
    else
        for (int32_t slot = kProtoClosure + 1; slot < kProtoError; ++slot) slots[size_t(slot)] = nullptr;

    for (const ZephWorldFamily& family : Families()) {
        if (family.addPrototypeMembers) family.addPrototypeMembers(e);
    }
    // The built-in list has no entry for the errors, so their members are added by a direct call.
    ZephObjectFunction::createErrorMembers(&e);
}

// Needs the global object and the prototypes in place: "self" stores the first, and the last loop
// writes through the seven error slots.
void ZephWorld::createECMAObjects(Zeph& e, ZephTypeObject* holder) {
    // prReadOnly is left out, so a script may assign to these three names but not delete or
    // enumerate them.
    constexpr int32_t kValue = prDontEnum | prDontDelete;
    holder->Put("NaN", ZephGlobals::globalNAN, kValue, false);
    holder->Put("Infinity", ZephGlobals::globalPosInfinity, kValue, false);
    holder->Put("undefined", ZephGlobals::globalUndefined, kValue, false);
    holder->Put("self", e.globalObject, prReadOnly | prDontEnum, false);
    holder->Put("eval", new ZephGlobalFunction(&e, "eval", ZephGlobalFunction::kEval, 1), kConstantAttributes, false);

    for (const ZephWorldFamily& family : Families()) {
        if (family.addGlobalNames) family.addGlobalNames(e, holder);
    }

    ZephObjError* errors[7] = {};
    for (int i = 0; i < 7; ++i) errors[i] = new ZephObjError(&e, kErrorNames[i], e.prototypes[size_t(kProtoError + i)]);
    for (int i = 0; i < 7; ++i) holder->Put(kErrorNames[i], errors[i], prDontEnum, false);
    for (int i = 0; i < 7; ++i) e.prototypes[size_t(kProtoError + i)]->Put("constructor", errors[i], prDontEnum, false);
}

void ZephWorld::createClosure(Zeph& e, ZephTypeObject* holder) {
    defineConstructor(e, holder, "Closure", new ZephObjClosure(&e), kProtoClosure);
}

void ZephWorld::createGlobalConsoleOutput(Zeph& e) {
    ZephTypeObject* holder = e.getGlobalPredefObject();
    auto* debug = new ZephGlobalFunction(&e, "debug", ZephGlobalFunction::kDebug, 1);
    if (!holder || !debug) return;
    holder->Put("debug", debug, prDontEnum, false);
    holder->Put("dump", debug, prDontEnum, false);
}

// The global object and its holder stay and lose only their properties, so pointers to them remain
// good for the rebuild.
void ZephWorld::emptyGlobalObject(Zeph& e) {
    if (e.globalObject) {
        e.globalObject->deleteAllProperties();
        if (ZephTypeObject* holder = e.globalObject->getPrototype()) holder->deleteAllProperties();
    }
    e.document = nullptr;
    e.prototypes.fill(nullptr);
}

// A null constructor defines nothing; an empty slot skips only the link back from the prototype.
// The slot is used directly as an index, so a family's -1 must not be passed.
void ZephWorld::defineConstructor(Zeph& e, ZephTypeObject* holder, const char* name, ZephTypeObject* constructor,
                                  int32_t slot) {
    if (!constructor) return;
    holder->Put(name, constructor, prDontEnum, false);
    if (ZephTypeObject* prototype = e.prototypes[size_t(slot)])
        prototype->Put("constructor", constructor, prDontEnum, false);
}

ZephTypeObject* ZephWorld::makeScriptFunction(Zeph& e, const char* name, const char* body) {
    return new ZephNativeFunction(&e, name, {}, body, false, -1, 0, nullptr, nullptr, false);
}

void ZephWorld::putMethods(Zeph& engine, ZephTypeObject* target, std::span<const ZephMethodRow> rows,
                           int32_t attributes, ZephTypeObject* (*make)(Zeph& engine, const ZephMethodRow& row)) {
    for (const ZephMethodRow& row : rows) {
        // A row whose function could not be made is skipped and the rest still go in.
        if (ZephTypeObject* function = make(engine, row)) target->Put(row.name, function, attributes, false);
    }
}

// For "Array" and "join", calling join(o, "-") collects "-" into args and applies
// Array.prototype["join"] to o. The lookup happens at each call, so a method a script has replaced
// is used here too. Both names are pasted into the source unescaped: the constructor's must be a
// plain identifier, and the method's must hold no quote or backslash.
void ZephWorld::createGenericMethod(Zeph& e, ZephTypeObject* constructor, const char* constructorName,
                                    const char* name) {
    if (!constructor) return;
    std::string body = "{var args=Array.prototype.slice.call(arguments,1);return ";
    body += constructorName;
    body += ".prototype[\"";
    body += name;
    body += "\"].apply(arguments[0],args);}";
    if (ZephTypeObject* function = makeScriptFunction(e, name, body.c_str()))
        constructor->Put(name, function, prDontEnum, false);
}
