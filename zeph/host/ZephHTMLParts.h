#pragma once

// The parts of the HTML DOM bindings their files share: prototype slots and class ids, the
// element function ids, the message helpers, the member records, and the collection class
// (its functions reach the element that owns it). Only zeph/host/ZephHTML*.cpp include it.

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephDOMMessages.h"
#include "zeph/host/ZephHTMLMessages.h"

#include <cstdint>
#include <cstdlib>

// A named namespace: the library compiles several sources to a unit, and DOM Core's
// helpers live beside these in the same one.
namespace ZephHTMLParts {

constexpr int32_t kROHidden = prReadOnly | prDontEnum;

// Prototype slots: HTMLElement is DOM Core's 29; the classes from HTMLCollection (18) to
// HTMLEmbedElement (72) follow from slot 30.
constexpr int32_t kSlotHTMLElement = 29;
constexpr int32_t kFirstClassSlot = 30;
constexpr int32_t kFirstSlotClass = 18;
constexpr int32_t kLastSlotClass = 72;

constexpr int32_t kClassHTMLCollection = 18;
constexpr int32_t kClassOptionsCollection = 19;
constexpr int32_t kClassOption = 91;
constexpr int32_t kClassStyle = 93;

// Function ids of the HTML element functions.
enum : int32_t {
    kFnFocus = 0,
    kFnBlur = 1,
    kFnSelect = 2,
    kFnClick = 3,
    kFnSubmit = 4,
    kFnReset = 5,
    kFnInsertAdjacentHTML = 6,
    kFnInsertAdjacentText = 7,
    kFnContains = 11,
    kFnScrollIntoView = 12,
    kFnItem = 23,
    kFnTags = 24,
    kFnNamedItem = 25,
    kFnToString = 28,
    kFnInsertCell = 29,
    kFnDeleteCell = 30,
    kFnInsertRow = 31,
    kFnDeleteRow = 32,
    kFnSectionInsertRow = 33,
    kFnSectionDeleteRow = 34,
    kFnCreateTHead = 35,
    kFnDeleteTHead = 36,
    kFnCreateTFoot = 37,
    kFnDeleteTFoot = 38,
    kFnCreateCaption = 39,
    kFnDeleteCaption = 40,
    kFnAdd = 41,
    kFnRemove = 42,
    kFnGetPropertyValue = 100,
    kFnSetProperty = 101,
    kFnRemoveProperty = 102,
};

inline ZephTypeObject* SlotPrototype(Zeph* engine, int32_t slot) {
    ZephTypeObject* prototype = engine->prototypes[size_t(slot)];
    return prototype ? prototype : engine->prototypes[kProtoObject];
}

inline ZephDOMMessage Block(int32_t documentID, int32_t nodeRef, int32_t domType) {
    ZephDOMMessage block;
    block.documentID = documentID;
    block.nodeRef = nodeRef;
    block.domType = domType;
    return block;
}

inline void Send(Zeph* engine, int32_t message, ZephDOMMessage& block) { engine->BroadcastMessage(message, &block); }

inline bool Thrown(Zeph* engine, const ZephDOMMessage& block) {
    if (block.code == 0) return false;
    ZephDOM::throwDOMException(engine, block.code);
    return true;
}

inline ZephValue NodeOf(Zeph* engine, const ZephDOMMessage& block) {
    return ZephNode::createNode(engine, block.resultRef, block.resultType, block.resultWrapper);
}

inline ZephValue TextOf(Zeph* engine, ZephDOMMessage& block, bool emptyForMissing) {
    if (block.resultLength < 0) {
        ZephMemory::freeUnicode(block.resultText);
        return emptyForMissing ? ZephValue(ZephGlobals::getString(engine, nullptr, 0)) : ZephGlobals::globalNull;
    }
    return ZephGlobals::getString(engine, block.resultText, block.resultLength);
}

// A whole decimal number below 2^32 - 1 starting with a digit; -1 for any other name.
inline int64_t IndexOf(const char* name) {
    if (!name || !IsAsciiDigit(*name)) return -1;
    char* end = nullptr;
    const unsigned long long index = std::strtoull(name, &end, 10);
    if (*end != 0 || index >= 4294967295ull) return -1;
    return int64_t(index);
}

// ---- Property records ---------------------------------------------------------------------------

// A member whose value lives in the document: each read asks, each write tells.
class HTMLProperty final : public ZephEngineProperty {
public:
    enum Kind : uint8_t {
        kAttrText,        // an attribute's text (missing: empty)
        kAttrURL,         // an address attribute, resolved against the page's base (missing: empty)
        kAttrFlag,        // an attribute's presence
        kAttrNumber,      // an attribute's integer
        kText,            // a text (missing: empty)
        kTextOrNull,      // a text (missing: null)
        kFlag,            // a boolean
        kNumber,          // a 32-bit integer
        kNode,            // a node
        kReadyState,      // a load state, as its name
        kWindow,          // the window a frame shows
        kWindowDocument,  // that window's document, through the window's own access check
    };

    HTMLProperty(Zeph* engine, const char* name, int32_t attributes, Kind kind, int32_t documentID, int32_t nodeRef,
                 int32_t domType, int32_t getID, int32_t setID, const char16_t* attribute = nullptr)
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, attributes | prHost),
          mAttribute(attribute),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mGetID(getID),
          mSetID(setID),
          mKind(kind) {}

    ZephValue getValue() override {
        if (readCheckFailed()) return nullptr;
        Zeph* engine = getEngine();
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        if (mAttribute) {
            block.text = mAttribute;
            block.textLength = int32_t(std::char_traits<char16_t>::length(mAttribute));
        }
        if (mKind == kReadyState) block.value = 4;
        if (mKind == kAttrURL) block.value = 1;  // asks for the absolute address
        if (mNodeRef != -2) Send(engine, mGetID, block);
        if (Thrown(engine, block)) return nullptr;
        switch (mKind) {
            case kReadyState: {
                static const char* const kStates[] = {"uninitialized", "loading", "loaded", "interactive"};
                const bool known = block.value >= 0 && block.value < 4;
                return ZephGlobals::getString(engine, known ? kStates[block.value] : "complete");
            }
            case kWindow: return block.resultWrapper ? ZephValue(block.resultWrapper) : ZephGlobals::globalNull;
            case kWindowDocument:
                // A frame of another site refuses its document as its window refuses it.
                return block.resultWrapper ? block.resultWrapper->Get("document") : ZephGlobals::globalNull;
            case kAttrText:
            case kAttrURL:
            case kText: return TextOf(engine, block, true);
            case kTextOrNull: return TextOf(engine, block, false);
            case kAttrFlag:
            case kFlag: return ZephValue::boolean(block.value != 0);
            case kAttrNumber:
            case kNumber: return ZephValue::number(block.value);
            case kNode: return NodeOf(engine, block);
        }
        return ZephGlobals::globalUndefined;
    }

    void setValue(ZephValue value) override {
        if (mSetID == 0 || writeCheckFailed()) return;
        Zeph* engine = getEngine();
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        if (mAttribute) {
            block.text = mAttribute;
            block.textLength = int32_t(std::char_traits<char16_t>::length(mAttribute));
        }
        ZephTypeString* text = nullptr;
        switch (mKind) {
            case kAttrFlag:
            case kFlag: block.offset = value->toBoolValue() ? 1 : 0; break;
            case kAttrNumber:
            case kNumber: block.offset = value->ToInt32(); break;
            default:
                text = value->ToString();
                if (!text) return;
                if (mAttribute) {
                    block.text2 = text->getUnicode();
                    block.text2Length = text->getLength();
                } else {
                    block.text = text->getUnicode();
                    block.textLength = text->getLength();
                }
                break;
        }
        if (ZephErrors::isError()) return;
        if (mNodeRef != -2) Send(engine, mSetID, block);
        Thrown(engine, block);
    }

private:
    const char16_t* mAttribute;  // a static name
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    int32_t mGetID;
    int32_t mSetID;
    Kind mKind;
};

ZephTypeObject* NewFunction(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t id, int32_t arity,
                            int32_t documentID, int32_t nodeRef, int32_t domType, bool typed);

// A method made the first time it is read; afterwards an ordinary value.
class HTMLMethodProperty final : public ZephEngineProperty {
public:
    HTMLMethodProperty(Zeph* engine, const char* name, int32_t attributes, ZephTypeObject* owner, int32_t id,
                       int32_t arity, int32_t documentID, int32_t nodeRef, int32_t domType, bool typed)
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, attributes),
          mOwner(owner),
          mID(id),
          mArity(arity),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mTyped(typed) {}

    ZephValue getValue() override {
        if (!mMade) {
            mMade = true;
            ZephProperty::setValue(
                NewFunction(getEngine(), getName(), mOwner, mID, mArity, mDocumentID, mNodeRef, mDOMType, mTyped));
        }
        return ZephProperty::getValue();
    }

    void setValue(ZephValue value) override {
        mMade = true;
        ZephProperty::setValue(value);
    }

private:
    ZephTypeObject* mOwner;  // the record lives in the owner: no marking needed from here
    int32_t mID;
    int32_t mArity;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    bool mTyped;
    bool mMade = false;
};

// A member holding an object made the first time it is read (a collection, a style).
class LazyObjectProperty final : public ZephEngineProperty {
public:
    using Maker = ZephTypeObject* (*)(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef,
                                      int32_t domType, int32_t argument);

    LazyObjectProperty(Zeph* engine, const char* name, int32_t attributes, Maker maker, ZephTypeObject* owner,
                       int32_t documentID, int32_t nodeRef, int32_t domType, int32_t argument)
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, attributes),
          mMaker(maker),
          mOwner(owner),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mArgument(argument) {}

    ZephValue getValue() override {
        if (!mMade) {
            mMade = true;
            if (ZephTypeObject* made = mMaker(getEngine(), mOwner, mDocumentID, mNodeRef, mDOMType, mArgument))
                ZephProperty::setValue(made);
            else
                ZephProperty::setValue(ZephGlobals::globalNull);
        }
        return ZephProperty::getValue();
    }

    void setValue(ZephValue value) override {
        mMade = true;
        ZephProperty::setValue(value);
    }

private:
    Maker mMaker;
    ZephTypeObject* mOwner;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    int32_t mArgument;
    bool mMade = false;
};

// ---- Collections (ZephHTMLCollections.cpp) ------------------------------------------------------

// The wrapper of a looked-up entry: one node, or an Array of the nodes that share a name.
ZephValue NamedEntries(Zeph* engine, ZephDOMMessage& block);
ZephValue LookUp(Zeph* engine, int32_t documentID, int32_t scope, int32_t kind, bool typed, const char* name);
void SendOption(Zeph* engine, ZephDOMMessage& block, int32_t message, ZephTypeObject* option);
void PutOption(Zeph* engine, int32_t documentID, int32_t scope, int32_t kind, uint32_t index, ZephValue value);
ZephTypeObject* MakeCollection(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t,
                               int32_t typed);
ZephTypeObject* MakeOptions(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType,
                            int32_t);

class HTMLCollection : public ZephTypeObject {
public:
    HTMLCollection(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t scope, int32_t kind, bool typed,
                   int32_t classID, int32_t setLengthID)
        : ZephTypeObject(engine, SlotPrototype(engine, kFirstClassSlot + classID - kFirstSlotClass)),
          mDocumentID(documentID),
          mScope(scope),
          mKind(kind),
          mTyped(typed),
          mOwner(owner) {
        setClass(classID);
        if (owner) owner->gcMark();
        addProperty(new HTMLProperty(engine, "length", setLengthID ? prDontEnum : kROHidden, HTMLProperty::kNumber,
                                     documentID, scope, kind, typed ? kZephMsgTypedLength : kZephMsgCollectionLength,
                                     setLengthID));
        method("item", kFnItem, 2);
        method("namedItem", kFnNamedItem, 1);
        method("tags", kFnTags, 1);
    }

    ZephValue Get(const char* name) override {
        if (ZephProperty* own = findProperty(name)) return own->getValue();
        ZephValue found = LookUp(getEngine(), mDocumentID, mScope, mKind, mTyped, name);
        if (found || ZephErrors::isError()) return found;
        return ZephTypeObject::Get(name);
    }

    bool HasProperty(const char* name, bool ownOnly) override {
        if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
        const bool found = static_cast<bool>(LookUp(getEngine(), mDocumentID, mScope, mKind, mTyped, name));
        if (ZephErrors::isError()) ZephErrors::resetError();
        return found;
    }

    // Own members keep their ReadOnly rule; no name can be added.
    void Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) override {
        if (findProperty(name)) {
            ZephTypeObject::Put(name, value, attributes, checkCanPut);
            return;
        }
        ZephErrors::throwRuntimeError(24, name);
    }

    bool canCall() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override {
        if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
        char* name = arguments->getValue(0)->toCharArray();
        if (ZephErrors::isError()) {
            ZephMemory::freeChar(name);
            return nullptr;
        }
        ZephValue result = Get(name);
        ZephMemory::freeChar(name);
        return result;
    }

    int32_t documentID() const { return mDocumentID; }
    // The wrapper of the scope (the document for the document's collections).
    ZephTypeObject* owner() const { return mOwner; }
    int32_t scope() const { return mScope; }
    int32_t kind() const { return mKind; }
    bool typed() const { return mTyped; }

protected:
    void method(const char* name, int32_t id, int32_t arity, int32_t attributes = prDontEnum) {
        addProperty(
            new HTMLMethodProperty(getEngine(), name, attributes, this, id, arity, mDocumentID, mScope, mKind, mTyped));
    }

    void gcMarkReferences() override {
        ZephTypeObject::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    int32_t mDocumentID;
    int32_t mScope;
    int32_t mKind;
    bool mTyped;
    ZephTypeObject* mOwner;
};

// A select's options: written by index and by length.
// ---- Style (ZephHTMLStyle.cpp) --------------------------------------------------------------------

// The document's tags (get and set ids of the tag rules) or ids (of the id rules), or with
// both 0 its classes.
ZephTypeObject* MakeStyleArray(Zeph* engine, int32_t getID, int32_t setID);
// document.contextual: a rule for the selectors of the rule styles given, in order.
ZephValue Contextual(Zeph* engine, ZephList* arguments);
ZephTypeObject* MakeStyle(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType,
                          int32_t computed);

}  // namespace ZephHTMLParts
