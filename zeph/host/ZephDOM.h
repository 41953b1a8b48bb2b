#pragma once

// DOM Core as scripts see it: one wrapper per node (elements, the document, attributes, text,
// comments, fragments), the live lists of a node's children and an element's attributes, the
// DOMException objects, and the interface constructors with their constants. A wrapper keeps
// only its node's reference, DOMType and document id; every read, write and call is a
// message of zeph/host/ZephDOMMessages.h that the document answers from its tree.

#include "zeph/host/ZephEvent.h"

#include <cstdint>
#include <string>

class ZephList;

class ZephNode : public ZephEventTarget {
public:
    // nodeType is the W3C number (1 element, 2 attribute, 3 text, 8 comment, 9 document,
    // 11 fragment); documentID -1 takes the engine's current one.
    ZephNode(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t nodeType, ZephTypeObject* prototype,
             int32_t documentID);
    ~ZephNode() override;

    bool isNode() override { return true; }

    // A wrapper makes its members when a script first uses a name of its own;
    // forms and selects answer their controls' and options' names first, the document the
    // names of its forms and images after its own members.
    ZephValue Get(const char* name) override;
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;
    bool HasProperty(const char* name, bool ownOnly) override;
    ZephValue DefaultValue(int32_t hint) override;
    // The document's named elements are left out: none is callable, and each image that
    // finishes loading asks the document for its load handler.
    ZephValue handlerValue(const char* name) override;

    int32_t getNodeRef() const { return mNodeRef; }
    int32_t getDOMType() const { return mDOMType; }
    int32_t getNodeDocumentID() const { return mDocumentID; }
    int32_t getNodeType() const { return mNodeType; }

    // The wrapper of a node the document answered: the cached wrapper when there is one, the
    // document's own for -1, else a new wrapper of the DOMType's class; null for -2. The
    // document is the one that answered (-1: the engine's).
    static ZephValue createNode(Zeph* engine, int32_t nodeRef, int32_t domType, ZephTypeObject* cached,
                                int32_t documentID = -1);
    // A new wrapper for a node that has none yet (the document keeps it in the node).
    static ZephTypeObject* createWrapper(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t documentID = -1);

protected:
    // Binds a function or property of this wrapper's node.
    void putFunction(const char* name, int32_t functionId, int32_t arity, int32_t attributes);

private:
    int32_t mNodeRef;
    int32_t mDOMType;
    int32_t mDocumentID;
    int32_t mNodeType;
    bool mMembersMade;  // the members are there

    void makeMembers();
    void addCoreMembers();
};

namespace ZephDOM {

// The document object of a window engine: a wrapper of the document's root node (-1).
ZephTypeObject* createDocument(Zeph& engine);
// The document object of an XML document's own engine: its root (-1) in that document, with
// the Core document's members and factories.
ZephTypeObject* createXMLDocument(Zeph& engine, int32_t documentID);
// The DOM prototypes (Node, Element, Document, ..., DOMException) with their constants; with
// html off (an XML document's engine) the HTML ones stay null.
void createPrototypes(Zeph& engine, bool html = true);
// The interface constructors (Node, Element, ..., DOMException) as global names on holder.
void createConstructors(Zeph& engine, ZephTypeObject* holder, bool html = true);
// The document object of another document scripts of this engine reach (a detached XML
// document): the one its own engine keeps, so every read answers the same object. Null when
// the document is gone or another origin's.
ZephValue documentOf(Zeph& engine, int32_t documentID);
// The constructor object that names an interface: its prototype is the interface's, so its
// constants read on it; constructing or calling it throws DOMException 9.
ZephTypeObject* newInterfaceConstructor(Zeph& engine, const char* name, ZephTypeObject* prototype);
// Throws a new DOMException with the code; no value.
void throwDOMException(Zeph* engine, int32_t code);
// A new DOMException object (the constructor's and the runtime errors' form).
ZephTypeObject* newDOMException(Zeph* engine, int32_t code, ZephValue message);

// The document's factory functions (createElement, createTextNode, ...); the ids are those
// of ZephDocumentFunction. False when the id is not one of them.
bool callDocumentFunction(Zeph* engine, int32_t functionId, ZephList* arguments, ZephValue& result);

}  // namespace ZephDOM
