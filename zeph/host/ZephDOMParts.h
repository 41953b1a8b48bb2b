#pragma once

// The parts of the DOM Core bindings their files share: prototype slots, class ids and node
// types, the element and document function ids, the message helpers, the document-backed
// property, the bound methods and the live lists. Only zeph/host/ZephDOM*.cpp include it.

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephDOMMessages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// A named namespace: the library compiles several sources to a unit, and the HTML bindings'
// helpers live beside these in the same one.
namespace ZephDOMParts {

// Prototype slots of the DOM interfaces.
enum : int32_t {
    kSlotDOMException = 14,
    kSlotNode = 15,
    kSlotDOMImplementation = 16,
    kSlotAttr = 17,
    kSlotElement = 18,
    kSlotDocument = 19,
    kSlotDocumentFragment = 20,
    kSlotCharacterData = 21,
    kSlotText = 22,
    kSlotComment = 23,
    kSlotNodeList = 24,
    kSlotNamedNodeMap = 25,
    kSlotHTMLDocument = 28,
    kSlotHTMLElement = 29,
};

// Class ids (names in ZephTypeObject's table).
enum : int32_t {
    kClassHTMLElement = 16,
    kClassHTMLDocument = 17,
    kClassDOMImplementation = 73,
    kClassDOMException = 74,
    kClassNode = 75,
    kClassAttr = 76,
    kClassText = 77,
    kClassComment = 78,
    kClassDocumentFragment = 80,
    kClassDocument = 81,
    kClassElement = 82,
    kClassNodeList = 83,
    kClassNamedNodeMap = 84,
};

// The DOMTypes of the nodes that are not elements.
enum : int32_t {
    kTypeAttr = 75,
    kTypeDocument = 76,
    kTypeText = 77,
    kTypeFragment = 78,
    kTypeComment = 79,
    kTypeXMLElement = 80,
    kTypeCDATA = 81,
};

// Element function ids.
enum : int32_t {
    kFnGetAttribute = 8,
    kFnSetAttribute = 9,
    kFnRemoveAttribute = 10,
    kFnGetAttributeNS = 13,
    kFnSetAttributeNS = 14,
    kFnRemoveAttributeNS = 15,
    kFnGetAttributeNode = 16,
    kFnSetAttributeNode = 17,
    kFnRemoveAttributeNode = 18,
    kFnHasAttribute = 21,
    kFnHasAttributeNS = 22,
    kFnGetElementsByTagName = 24,
    kFnGetElementById = 26,
    kFnGetElementsByName = 27,
    kFnNormalize = 43,
    kFnHasAttributes = 44,
    kFnHasChildNodes = 45,
    kFnInsertBefore = 46,
    kFnReplaceChild = 47,
    kFnRemoveChild = 48,
    kFnAppendChild = 49,
    kFnCloneNode = 50,
    kFnIsSameNode = 51,
    kFnIsEqualNode = 52,
    kFnCompareDocumentPosition = 53,
    kFnSubstringData = 54,
    kFnAppendData = 55,
    kFnInsertData = 56,
    kFnDeleteData = 57,
    kFnReplaceData = 58,
    kFnSplitText = 59,
    kFnListItem = 60,
    kFnMapItem = 61,
    kFnSetNamedItem = 62,
    kFnRemoveNamedItem = 63,
    kFnGetElementsByTagNameNS = 67,
    kFnLast = 67,
};

// Document function ids (ZephDocumentFunction).
enum : int32_t {
    kDocGetSelection = 4,
    kDocHasFeature = 5,
    kDocContextual = 6,
    kDocElementFromPoint = 7,
    kDocCreateAttribute = 8,
    kDocCreateAttributeNS = 9,
    kDocCreateElement = 10,
    kDocCreateElementNS = 11,
    kDocCreateDocumentFragment = 12,
    kDocCreateTextNode = 13,
    kDocCreateComment = 14,
    kDocCreateCDATASection = 15,
    kDocCreateProcessingInstruction = 16,
    kDocCreateEntityReference = 17,
    kDocImportNode = 18,
    kDocCreateDocumentType = 19,
    kDocCreateDocument = 20,
    kDocCreateHTMLDocument = 21,
};

constexpr int32_t kROHidden = prReadOnly | prDontEnum;

inline ZephTypeObject* Prototype(Zeph* engine, int32_t slot) {
    ZephTypeObject* prototype = engine->prototypes[size_t(slot)];
    return prototype ? prototype : engine->prototypes[kProtoObject];
}

inline void Send(Zeph* engine, int32_t message, ZephDOMMessage& block) { engine->BroadcastMessage(message, &block); }

// Throws the code the document answered; true when it did.
inline bool Thrown(Zeph* engine, const ZephDOMMessage& block) {
    if (block.code == 0) return false;
    ZephDOM::throwDOMException(engine, block.code);
    return true;
}

inline ZephValue NodeResult(Zeph* engine, const ZephDOMMessage& block) {
    return ZephNode::createNode(engine, block.resultRef, block.resultType, block.resultWrapper, block.documentID);
}

// The answered text as a string value; a missing one is null, or the empty string.
inline ZephValue TextResult(Zeph* engine, ZephDOMMessage& block, bool emptyForMissing) {
    if (block.resultLength < 0) {
        ZephMemory::freeUnicode(block.resultText);
        return emptyForMissing ? ZephValue(ZephGlobals::getString(engine, nullptr, 0)) : ZephGlobals::globalNull;
    }
    return ZephGlobals::getString(engine, block.resultText, block.resultLength);
}

inline void SetText(ZephDOMMessage& block, ZephTypeString* text) {
    block.text = text->getUnicode();
    block.textLength = text->getLength();
}

// An argument that must be a node: a wrapper, or null with a TypeError (undefined, null) or
// DOMException 3 (any other value) pending.
inline ZephNode* NodeArgument(Zeph* engine, ZephList* arguments, int32_t index) {
    ZephTypeObject* object = arguments->getValue(index)->ToObject(engine);
    if (!object || ZephErrors::isError()) return nullptr;
    if (!object->isNode()) {
        ZephDOM::throwDOMException(engine, kDOMHierarchyRequestErr);
        return nullptr;
    }
    return static_cast<ZephNode*>(object);
}

// A namespace argument that names no namespace: undefined, null or the empty string (or
// "*" where the wildcard is allowed).
inline bool IsNoNamespace(ZephValue value, bool wildcard) {
    if (value.isUndefinedOrNull()) return true;
    ZephTypeString* text = value->ToString();
    if (!text || ZephErrors::isError()) {
        ZephErrors::resetError();
        return false;
    }
    return text->getLength() == 0 || (wildcard && text->getLength() == 1 && text->getUnicode()[0] == u'*');
}

// A property whose value lives in the document: each read asks, each write tells.
class ZephDOMProperty final : public ZephEngineProperty {
public:
    enum Kind : int32_t {
        kText,        // a text; a missing one reads as null
        kTextEmpty,   // a text; a missing one reads as the empty string
        kNodeValued,  // a node
        kNumber,      // a 32-bit integer
        kFlag,        // a boolean
        kAttribute,   // the text of an element's attribute (missing: empty)
    };

    ZephDOMProperty(Zeph* engine, const char* name, int32_t attributes, Kind kind, int32_t documentID, int32_t nodeRef,
                    int32_t domType, int32_t getID, int32_t setID, std::u16string argument = {})
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, attributes | prHost),
          mKind(kind),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mGetID(getID),
          mSetID(setID),
          mArgument(std::move(argument)) {}

    ZephValue getValue() override {
        if (readCheckFailed()) return nullptr;
        Zeph* engine = getEngine();
        ZephDOMMessage block = Block();
        if (mKind == kAttribute) {
            block.text = mArgument.data();
            block.textLength = int32_t(mArgument.size());
        } else if (!mArgument.empty()) {
            block.text = mArgument.data();
            block.textLength = int32_t(mArgument.size());
        }
        if (mNodeRef != -2) Send(engine, mGetID, block);
        if (Thrown(engine, block)) return nullptr;
        switch (mKind) {
            case kText: return TextResult(engine, block, false);
            case kTextEmpty:
            case kAttribute: return TextResult(engine, block, true);
            case kNodeValued: return NodeResult(engine, block);
            case kNumber: return ZephValue::number(block.value);
            case kFlag: return ZephValue::boolean(block.value != 0);
        }
        return ZephGlobals::globalUndefined;
    }

    void setValue(ZephValue value) override {
        if (mSetID == 0 || writeCheckFailed()) return;
        Zeph* engine = getEngine();
        ZephTypeString* text = value->ToString();
        if (!text || ZephErrors::isError()) return;
        ZephDOMMessage block = Block();
        if (mKind == kAttribute) {
            block.text = mArgument.data();
            block.textLength = int32_t(mArgument.size());
            block.text2 = text->getUnicode();
            block.text2Length = text->getLength();
        } else {
            SetText(block, text);
        }
        if (mNodeRef != -2) Send(engine, mSetID, block);
        Thrown(engine, block);
    }

private:
    ZephDOMMessage Block() const {
        ZephDOMMessage block;
        block.documentID = mDocumentID;
        block.nodeRef = mNodeRef;
        block.domType = mDOMType;
        return block;
    }

    Kind mKind;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    int32_t mGetID;
    int32_t mSetID;
    std::u16string mArgument;  // the attribute's name, or the name a list looks for
};

// The DOM methods: each object is bound to one node (or list) for its whole life, whatever
// this it is called with.
class ZephElementFunction final : public ZephFunction {
public:
    ZephElementFunction(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t functionId, int32_t arity,
                        int32_t documentID, int32_t nodeRef, int32_t domType)
        : ZephFunction(engine, name, nullptr, arity),
          mFunctionId(functionId),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mDocumentID(documentID),
          mOwner(owner) {
        if (owner) owner->gcMark();
    }

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

protected:
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    ZephDOMMessage Block() const {
        ZephDOMMessage block;
        block.documentID = mDocumentID;
        block.nodeRef = mNodeRef;
        block.domType = mDOMType;
        return block;
    }
    ZephValue NodeChange(int32_t message, ZephList* arguments);
    // The attribute operation id, with its arguments from index first on.
    ZephValue Attribute(int32_t id, ZephList* arguments, int32_t first);
    ZephValue CharacterData(ZephList* arguments);
    ZephValue Lookup(ZephList* arguments);

    int32_t mFunctionId;
    int32_t mNodeRef;
    int32_t mDOMType;
    int32_t mDocumentID;
    ZephTypeObject* mOwner;
};

// A method of a wrapper, made the first time it is read: a page holds thousands of wrappers
// whose methods are mostly never touched. Once made (or replaced) it is an ordinary value.
class ZephMethodProperty final : public ZephEngineProperty {
public:
    ZephMethodProperty(Zeph* engine, const char* name, int32_t attributes, ZephTypeObject* owner, int32_t functionId,
                       int32_t arity, int32_t documentID, int32_t nodeRef, int32_t domType)
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, attributes),
          mOwner(owner),
          mFunctionId(functionId),
          mArity(arity),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType) {}

    ZephValue getValue() override {
        if (!mMade) {
            mMade = true;
            ZephProperty::setValue(new ZephElementFunction(getEngine(), getName(), mOwner, mFunctionId, mArity,
                                                           mDocumentID, mNodeRef, mDOMType));
        }
        return ZephProperty::getValue();
    }

    void setValue(ZephValue value) override {
        mMade = true;
        ZephProperty::setValue(value);
    }

private:
    ZephTypeObject* mOwner;  // the record lives in the owner: it needs no marking from here
    int32_t mFunctionId;
    int32_t mArity;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    bool mMade = false;
};

// The live lists: a node's children, an element's attributes (a named node map), and the
// elements with a tag name or a name. Nothing is cached: every read asks the document.
class ZephNodeList final : public ZephTypeObject {
public:
    ZephNodeList(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t kind,
                 std::u16string name = {})
        : ZephTypeObject(engine, Prototype(engine, kind == kZephListAttributes ? kSlotNamedNodeMap : kSlotNodeList)),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mKind(kind),
          mOwner(owner) {
        setClass(kind == kZephListAttributes ? kClassNamedNodeMap : kClassNodeList);
        if (owner) owner->gcMark();
        const bool map = kind == kZephListAttributes;
        addProperty(new ZephDOMProperty(engine, "length", kROHidden, ZephDOMProperty::kNumber, documentID, nodeRef,
                                        kind, map ? kZephMsgMapLength : kZephMsgListLength, 0, name));
        auto put = [&](const char* method, int32_t id, int32_t arity) {
            addProperty(new ZephMethodProperty(engine, method, kROHidden, this, id, arity, documentID, nodeRef, kind));
        };
        if (!map) {
            put("item", kFnListItem, 1);
        } else {
            auto* item = new ZephElementFunction(engine, "item", this, kFnMapItem, 1, documentID, nodeRef, kind);
            ZephTypeObject::Put("item", item, kROHidden, false);
            ZephTypeObject::Put("getNamedItem", item, kROHidden, false);
            put("setNamedItem", kFnSetNamedItem, 1);
            put("removeNamedItem", kFnRemoveNamedItem, 1);
        }
        mName = std::move(name);
    }

    ZephValue Get(const char* name) override {
        if (ZephProperty* own = findProperty(name)) return own->getValue();
        return item(name, true);
    }

    // Own members keep their ReadOnly rule; new names cannot be added to a list.
    void Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) override {
        if (findProperty(name)) {
            ZephTypeObject::Put(name, value, attributes, checkCanPut);
            return;
        }
        ZephErrors::throwRuntimeError(24, name);
    }

    // The item of a wholly numeric name (an index) or, in a map, of an attribute name; with
    // fallback, other names go to the prototype chain, else they are null.
    ZephValue item(const char* name, bool fallback) {
        Zeph* engine = getEngine();
        ZephDOMMessage block;
        block.documentID = mDocumentID;
        block.nodeRef = mNodeRef;
        block.domType = mKind;
        if (!mName.empty()) {
            block.text = mName.data();
            block.textLength = int32_t(mName.size());
        }
        const bool map = mKind == kZephListAttributes;
        if (mNodeRef != -2 && name && IsAsciiDigit(*name)) {
            char* end = nullptr;
            const unsigned long long index = std::strtoull(name, &end, 10);
            if (*end == 0 && index < 4294967295ull) {
                block.offset = int32_t(uint32_t(index));
                Send(engine, map ? kZephMsgMapItem : kZephMsgListItem, block);
                return block.resultRef == -2 ? ZephGlobals::globalNull : NodeResult(engine, block);
            }
            if (!map) return fallback ? ZephTypeObject::Get(name) : ZephValue(ZephGlobals::globalNull);
        }
        if (mNodeRef != -2 && map && name) {
            std::u16string wanted(name, name + std::strlen(name));
            block.text2 = wanted.data();
            block.text2Length = int32_t(wanted.size());
            Send(engine, kZephMsgMapNamedItem, block);
            if (block.resultRef != -2) return NodeResult(engine, block);
        }
        return fallback ? ZephTypeObject::Get(name) : ZephValue(ZephGlobals::globalNull);
    }

    // `i in list` is true for each index the list has now (scripts test the end of a list so).
    bool HasProperty(const char* name, bool ownOnly) override {
        if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
        if (!name || !IsAsciiDigit(*name)) return false;
        ZephValue found = item(name, false);
        if (ZephErrors::isError()) {
            ZephErrors::resetError();
            return false;
        }
        return found && found->getType() == zeObject;
    }

protected:
    void gcMarkReferences() override {
        ZephTypeObject::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mKind;
    ZephTypeObject* mOwner;
    std::u16string mName;
};

inline ZephValue NewList(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t kind,
                         std::u16string name = {}) {
    return new ZephNodeList(engine, owner, documentID, nodeRef, kind, std::move(name));
}

// A wrapper's childNodes or attributes: the one list object, made the first time it is read.
class ZephListProperty final : public ZephEngineProperty {
public:
    ZephListProperty(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef,
                     int32_t kind)
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, kROHidden),
          mOwner(owner),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mKind(kind) {}

    ZephValue getValue() override {
        if (!mMade) {
            mMade = true;
            ZephProperty::setValue(NewList(getEngine(), mOwner, mDocumentID, mNodeRef, mKind));
        }
        return ZephProperty::getValue();
    }

    void setValue(ZephValue value) override {
        mMade = true;
        ZephProperty::setValue(value);
    }

private:
    ZephTypeObject* mOwner;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mKind;
    bool mMade = false;
};

inline std::u16string Units(ZephTypeString* text) {
    return std::u16string(text->getUnicode(), size_t(text->getLength()));
}

}  // namespace ZephDOMParts
