#pragma once

// The browser's part of a window engine's world: the window (zeph/host/ZephWindow.h) with its
// own properties and methods, the browser objects (location, history, navigator, screen,
// external; zeph/host/ZephBrowserObjects.h) and the document object with its writing methods
// (write, writeln, open, close), its factories (createElement, ...) and the DOM of
// zeph/host/ZephDOM.h. Every one of them is a message to the document.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

#include <cstdint>

class ZephHostWorld final : public ZephBrowserWorld {
public:
    // Plugs the world into every window engine made from now on.
    static void install();

    ZephTypeObject* makeWindowPrototype(Zeph& engine) override;
    ZephTypeObject* makeWindow(Zeph& engine, ZephTypeObject* prototype) override;
    void createDOMPrototypes(Zeph& engine, bool html) override;
    void createWindowProperties(Zeph& engine, ZephTypeObject* holder) override;
    void createDocumentObjects(Zeph& engine, ZephTypeObject* holder) override;
    void createXMLDocumentObjects(Zeph& engine, ZephTypeObject* holder) override;
};

// The document's methods: they act on the engine's current document, whatever this is.
class ZephDocumentFunction final : public ZephFunction {
public:
    enum : int32_t {
        kWrite = 0,
        kWriteln = 1,
        kOpen = 2,
        kClose = 3,
        kGetSelection = 4,
        kHasFeature = 5,
        kContextual = 6,
        kElementFromPoint = 7,
        kCreateAttribute = 8,
        kCreateAttributeNS = 9,
        kCreateElement = 10,
        kCreateElementNS = 11,
        kCreateDocumentFragment = 12,
        kCreateTextNode = 13,
        kCreateComment = 14,
        kCreateCDATASection = 15,
        kCreateProcessingInstruction = 16,
        kCreateEntityReference = 17,
        kImportNode = 18,
        kCreateDocumentType = 19,
        kCreateDocument = 20,
        kCreateHTMLDocument = 21,
    };

    ZephDocumentFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    // The factories every document has (createElement ... importNode), on a document object.
    static void putFactories(Zeph& engine, ZephTypeObject* document);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};
