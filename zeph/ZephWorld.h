#pragma once

// The construction of an engine's built-in world: the prototype objects in the engine's slots,
// their built-in members, and the predefined names on the holder of the predefined names.
//
// The ECMAScript library is made of families (Object, Function, Boolean, Number, String,
// Array, Date, RegExp, Error), each a ZephWorldFamily: what sits in its prototype slot, the
// members hung on that prototype, and the names it defines on the holder. The world runs the
// families in a fixed order; a family is added by registering it (registerFamily), which
// fills its place in that order. The browser objects (window, document, the DOM and HTML
// prototypes and constructors) belong to a higher layer: it plugs them in through
// ZephBrowserWorld (setBrowserWorld). Until it does, a window engine gets the library only.

#include <cstdint>
#include <span>

class Zeph;
class ZephTypeObject;

// A built-in method in a table of them: its name, which built-in of its kind it runs, and its
// length.
struct ZephMethodRow {
    const char* name;
    int32_t id;
    int32_t arity;
};

struct ZephWorldFamily {
    // The family's name; registering a family of a name already listed replaces that entry
    // in place, so the built-in order ("Object", "Function", "Boolean", "Number", "String",
    // "Array", "Date", "Error", "RegExp") is kept. Other names run after these.
    const char* name = nullptr;
    // The prototype slot (ZephPrototypeSlot) the family fills, or -1.
    int32_t slot = -1;
    // Makes the object of that slot with the given prototype (the engine's Object.prototype,
    // or null for Object itself). Null: a plain object.
    ZephTypeObject* (*makePrototype)(Zeph& engine, ZephTypeObject* prototype) = nullptr;
    // Hangs the built-in members on the family's prototype(s); every slot exists by then.
    void (*addPrototypeMembers)(Zeph& engine) = nullptr;
    // Defines the constructor and other global names on the holder; the constructor's
    // prototype gets "constructor" (use ZephWorld::defineConstructor).
    void (*addGlobalNames)(Zeph& engine, ZephTypeObject* holder) = nullptr;
};

// The browser's part of a window or XML document engine, set by the layer that owns the
// window and document objects.
class ZephBrowserWorld {
public:
    virtual ~ZephBrowserWorld() = default;
    // The window's classes: the holder of the predefined names and the global object made
    // on it. Null: plain objects.
    virtual ZephTypeObject* makeWindowPrototype(Zeph&) { return nullptr; }
    virtual ZephTypeObject* makeWindow(Zeph&, ZephTypeObject*) { return nullptr; }
    // Makes the DOM prototype slots (10 to 86) and their members; with html off the HTML
    // slots stay null.
    virtual void createDOMPrototypes(Zeph& engine, bool html) = 0;
    // The window's own properties on the holder (its methods too when the engine is not
    // closing).
    virtual void createWindowProperties(Zeph& engine, ZephTypeObject* holder) = 0;
    // The document, the DOM constructors and the browser objects of a window that is not
    // closing.
    virtual void createDocumentObjects(Zeph& engine, ZephTypeObject* holder) = 0;
    // The document object of an XML document's engine (in its document field) and the DOM
    // Core constructors on the holder.
    virtual void createXMLDocumentObjects(Zeph&, ZephTypeObject*) {}
};

struct ZephWorldOptions {
    bool window = false;      // a document window: the DOM and the browser objects
    bool fullLibrary = true;  // the global names; off: the prototypes and their members only
    uint32_t compatFlags = 0;
};

class ZephWorld {
public:
    // Fills an engine whose prototype slots are empty. Without options: the library of a
    // proxy auto-config engine (no window, full library).
    static void createGlobalProperties(Zeph& engine);
    static void createGlobalProperties(Zeph& engine, const ZephWorldOptions& options);
    // The world of an XML document's engine: the library, the DOM Core and the document object.
    static void createGlobalXMLProperties(Zeph& engine, int32_t documentID);
    static void createPrototypes(Zeph& engine, bool dom, bool html);
    static void createECMAObjects(Zeph& engine, ZephTypeObject* holder);
    // `Closure` on the holder.
    static void createClosure(Zeph& engine, ZephTypeObject* holder);
    // `debug` and `dump`, one function object under both names.
    static void createGlobalConsoleOutput(Zeph& engine);
    // Deletes the world's properties and nulls the slots before a rebuild.
    static void emptyGlobalObject(Zeph& engine);

    // Defines a constructor on the holder (DontEnum) and links it from the prototype in slot
    // (its "constructor", DontEnum).
    static void defineConstructor(Zeph& engine, ZephTypeObject* holder, const char* name, ZephTypeObject* constructor,
                                  int32_t slot);
    // Defines on a constructor the generic form of a prototype method: name(o, ...) applies
    // constructorName.prototype[name] to o with the other arguments.
    static void createGenericMethod(Zeph& engine, ZephTypeObject* constructor, const char* constructorName,
                                    const char* name);
    // Puts a function of the built-in kind Function per row on target under the row's name,
    // with the attributes (DontEnum for ordinary methods, which a script may replace).
    template <class Function>
    static void putMethods(Zeph& engine, ZephTypeObject* target, std::span<const ZephMethodRow> rows,
                           int32_t attributes) {
        putMethods(engine, target, rows, attributes, [](Zeph& e, const ZephMethodRow& row) -> ZephTypeObject* {
            return new Function(&e, row.name, row.id, row.arity);
        });
    }
    static void putMethods(Zeph& engine, ZephTypeObject* target, std::span<const ZephMethodRow> rows,
                           int32_t attributes, ZephTypeObject* (*make)(Zeph& engine, const ZephMethodRow& row));
    // A script-defined function with no parameters made from a body text "{...}".
    static ZephTypeObject* makeScriptFunction(Zeph& engine, const char* name, const char* body);

    // Registration: before engines are made (ZephControl::init registers the library's own).
    static void registerFamily(const ZephWorldFamily& family);
    static void setBrowserWorld(ZephBrowserWorld* browser);
    static ZephBrowserWorld* getBrowserWorld();
};
