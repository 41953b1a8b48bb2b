#include "zeph/host/ZephDOM.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephFunctionFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephDOMMessages.h"
#include "zeph/host/ZephHTML.h"
#include "zeph/host/ZephHostMessages.h"
#include "zeph/host/ZephHostCalls.h"
#include "zeph/host/ZephHostWorld.h"

#include <cstdlib>
#include <cstring>
#include "foundation/cstringtools.h"
#include <string>
#include <vector>

namespace {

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
    kDocHasFeature = 5,
    kDocCreateAttribute = 8,
    kDocCreateElement = 10,
    kDocCreateElementNS = 11,
    kDocCreateDocumentFragment = 12,
    kDocCreateTextNode = 13,
    kDocCreateComment = 14,
    kDocCreateCDATASection = 15,
    kDocCreateProcessingInstruction = 16,
    kDocCreateEntityReference = 17,
    kDocImportNode = 18,
};

constexpr int32_t kROHidden = prReadOnly | prDontEnum;

ZephTypeObject* Prototype(Zeph* engine, int32_t slot) {
    ZephTypeObject* prototype = engine->prototypes[size_t(slot)];
    return prototype ? prototype : engine->prototypes[kProtoObject];
}

void Send(Zeph* engine, int32_t message, ZephDOMMessage& block) { engine->BroadcastMessage(message, &block); }

// Throws the code the document answered; true when it did.
bool Thrown(Zeph* engine, const ZephDOMMessage& block) {
    if (block.code == 0) return false;
    ZephDOM::throwDOMException(engine, block.code);
    return true;
}

ZephValue NodeResult(Zeph* engine, const ZephDOMMessage& block) {
    return ZephNode::createNode(engine, block.resultRef, block.resultType, block.resultWrapper, block.documentID);
}

// The answered text as a string value; a missing one is null, or the empty string.
ZephValue TextResult(Zeph* engine, ZephDOMMessage& block, bool emptyForMissing) {
    if (block.resultLength < 0) {
        ZephMemory::freeUnicode(block.resultText);
        return emptyForMissing ? ZephValue(ZephGlobals::getString(engine, nullptr, 0)) : ZephGlobals::globalNull;
    }
    return ZephGlobals::getString(engine, block.resultText, block.resultLength);
}

void SetText(ZephDOMMessage& block, ZephTypeString* text) {
    block.text = text->getUnicode();
    block.textLength = text->getLength();
}

// An argument that must be a node: a wrapper, or null with a TypeError (undefined, null) or
// DOMException 3 (any other value) pending.
ZephNode* NodeArgument(Zeph* engine, ZephList* arguments, int32_t index) {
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
bool IsNoNamespace(ZephValue value, bool wildcard) {
    if (value.isUndefinedOrNull()) return true;
    ZephTypeString* text = value->ToString();
    if (!text || ZephErrors::isError()) {
        ZephErrors::resetError();
        return false;
    }
    return text->getLength() == 0 || (wildcard && text->getLength() == 1 && text->getUnicode()[0] == u'*');
}

// A property whose value lives in the document: each read asks, each write tells.
class ZephDOMProperty final : public ZephProperty {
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
        : ZephProperty(engine, name, ZephGlobals::globalUndefined, attributes | prHost),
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
class ZephMethodProperty final : public ZephProperty {
public:
    ZephMethodProperty(Zeph* engine, const char* name, int32_t attributes, ZephTypeObject* owner, int32_t functionId,
                       int32_t arity, int32_t documentID, int32_t nodeRef, int32_t domType)
        : ZephProperty(engine, name, ZephGlobals::globalUndefined, attributes),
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
        if (mNodeRef != -2 && name && *name >= '0' && *name <= '9') {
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

ZephValue NewList(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t kind,
                  std::u16string name = {}) {
    return new ZephNodeList(engine, owner, documentID, nodeRef, kind, std::move(name));
}

// A wrapper's childNodes or attributes: the one list object, made the first time it is read.
class ZephListProperty final : public ZephProperty {
public:
    ZephListProperty(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef,
                     int32_t kind)
        : ZephProperty(engine, name, ZephGlobals::globalUndefined, kROHidden),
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

std::u16string Units(ZephTypeString* text) { return std::u16string(text->getUnicode(), size_t(text->getLength())); }

ZephValue ZephElementFunction::NodeChange(int32_t message, ZephList* arguments) {
    Zeph* engine = getEngine();
    ZephNode* child = NodeArgument(engine, arguments, 0);
    if (!child) return nullptr;
    ZephNode* second = nullptr;
    if (message == kZephMsgInsertBefore || message == kZephMsgReplaceChild) {
        second = NodeArgument(engine, arguments, 1);
        if (!second) return nullptr;
    }
    if (message != kZephMsgRemoveChild && child->getNodeDocumentID() != mDocumentID) {
        ZephDOM::throwDOMException(engine, kDOMWrongDocumentErr);
        return nullptr;
    }
    ZephDOMMessage block = Block();
    block.argDocumentID = child->getNodeDocumentID();
    block.argRef = child->getNodeRef();
    block.argType = child->getDOMType();
    if (second) {
        block.arg2Ref = second->getNodeRef();
        block.arg2Type = second->getDOMType();
    }
    Send(engine, message, block);
    if (Thrown(engine, block)) return nullptr;
    return message == kZephMsgReplaceChild ? ZephValue(second) : ZephValue(child);
}

ZephValue ZephElementFunction::Attribute(int32_t id, ZephList* arguments, int32_t first) {
    Zeph* engine = getEngine();
    ZephDOMMessage block = Block();
    switch (id) {
        case kFnGetAttribute:
        case kFnRemoveAttribute:
        case kFnHasAttribute:
        case kFnGetAttributeNode: {
            ZephTypeString* name = ZephHostCalls::stringOf(arguments, first);
            if (!name) return nullptr;
            SetText(block, name);
            const int32_t message = id == kFnGetAttribute      ? kZephMsgGetAttribute
                                    : id == kFnRemoveAttribute ? kZephMsgRemoveAttribute
                                    : id == kFnHasAttribute    ? kZephMsgHasAttribute
                                                               : kZephMsgAttributeNode;
            if (mNodeRef != -2) Send(engine, message, block);
            if (id == kFnGetAttribute) return TextResult(engine, block, false);
            if (id == kFnGetAttributeNode) return NodeResult(engine, block);
            if (Thrown(engine, block)) return nullptr;
            return ZephValue::boolean(block.value != 0);
        }
        case kFnSetAttribute: {
            ZephTypeString* name = ZephHostCalls::stringOf(arguments, first);
            if (!name) return nullptr;
            ZephControl::gcLock(name);
            ZephTypeString* value = ZephHostCalls::stringOf(arguments, first + 1);
            ZephControl::gcUnlock(name);
            if (!value) return nullptr;
            SetText(block, name);
            block.text2 = value->getUnicode();
            block.text2Length = value->getLength();
            if (mNodeRef != -2) Send(engine, kZephMsgSetAttribute, block);
            Thrown(engine, block);
            return nullptr;
        }
        case kFnSetAttributeNode:
        case kFnRemoveAttributeNode: {
            ZephNode* attribute = NodeArgument(engine, arguments, first);
            if (!attribute) return nullptr;
            if (id == kFnSetAttributeNode) {
                if (attribute->getDOMType() != kTypeAttr) {
                    ZephDOM::throwDOMException(engine, kDOMHierarchyRequestErr);
                    return nullptr;
                }
                if (attribute->getNodeDocumentID() != mDocumentID) {
                    ZephDOM::throwDOMException(engine, kDOMWrongDocumentErr);
                    return nullptr;
                }
            }
            block.argRef = attribute->getNodeRef();
            block.argType = attribute->getDOMType();
            Send(engine, id == kFnSetAttributeNode ? kZephMsgSetAttributeNode : kZephMsgRemoveAttributeNode, block);
            if (Thrown(engine, block)) return nullptr;
            return NodeResult(engine, block);
        }
        default: return ZephGlobals::globalUndefined;
    }
}

ZephValue ZephElementFunction::CharacterData(ZephList* arguments) {
    Zeph* engine = getEngine();
    ZephDOMMessage block = Block();
    int32_t message = 0;
    ZephTypeString* text = nullptr;
    switch (mFunctionId) {
        case kFnSubstringData:
        case kFnDeleteData:
            block.offset = arguments->getValue(0)->ToInt32();
            if (ZephErrors::isError()) return nullptr;
            block.count = arguments->getValue(1)->ToInt32();
            message = mFunctionId == kFnSubstringData ? kZephMsgSubstringData : kZephMsgDeleteData;
            break;
        case kFnAppendData:
            text = ZephHostCalls::stringOf(arguments, 0);
            message = kZephMsgAppendData;
            break;
        case kFnInsertData:
            block.offset = arguments->getValue(0)->ToInt32();
            if (ZephErrors::isError()) return nullptr;
            text = ZephHostCalls::stringOf(arguments, 1);
            message = kZephMsgInsertData;
            break;
        case kFnReplaceData:
            block.offset = arguments->getValue(0)->ToInt32();
            if (ZephErrors::isError()) return nullptr;
            block.count = arguments->getValue(1)->ToInt32();
            if (ZephErrors::isError()) return nullptr;
            text = ZephHostCalls::stringOf(arguments, 2);
            message = kZephMsgReplaceData;
            break;
        case kFnSplitText:
            block.offset = ZephList::countOf(arguments) > 0 ? arguments->getValue(0)->ToInt32() : -1;
            message = kZephMsgSplitText;
            break;
        default: return ZephGlobals::globalUndefined;
    }
    if (ZephErrors::isError()) return nullptr;
    if (text) SetText(block, text);
    Send(engine, message, block);
    if (Thrown(engine, block)) return nullptr;
    if (mFunctionId == kFnSubstringData) return TextResult(engine, block, true);
    if (mFunctionId == kFnSplitText) return NodeResult(engine, block);
    return ZephGlobals::globalUndefined;
}

ZephValue ZephElementFunction::Lookup(ZephList* arguments) {
    Zeph* engine = getEngine();
    ZephTypeString* name = ZephHostCalls::stringOf(arguments, 0);
    if (!name) return nullptr;
    if (mFunctionId == kFnGetElementById) {
        ZephDOMMessage block = Block();
        SetText(block, name);
        Send(engine, kZephMsgElementByID, block);
        return NodeResult(engine, block);
    }
    const int32_t kind = mFunctionId == kFnGetElementsByName ? kZephListByName : kZephListByTagName;
    return NewList(engine, mOwner, mDocumentID, mNodeRef, kind, Units(name));
}

ZephValue ZephElementFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = ZephList::countOf(arguments);
    // The arguments each operation needs; with fewer the call is undefined and sends nothing.
    auto needs = [&](int32_t wanted) { return count >= wanted; };
    ZephValue result = ZephGlobals::globalUndefined;
    switch (mFunctionId) {
        case kFnNormalize: {
            ZephDOMMessage block = Block();
            Send(engine, kZephMsgNormalize, block);
            break;
        }
        case kFnHasAttributes:
        case kFnHasChildNodes: {
            ZephDOMMessage block = Block();
            Send(engine, mFunctionId == kFnHasAttributes ? kZephMsgHasAttributes : kZephMsgHasChildNodes, block);
            return ZephValue::boolean(block.value != 0);
        }
        case kFnAppendChild:
            if (needs(1)) result = NodeChange(kZephMsgAppendChild, arguments);
            break;
        case kFnInsertBefore:
            if (!needs(1)) break;
            result = count < 2 || arguments->getValue(1).isUndefinedOrNull()
                         ? NodeChange(kZephMsgAppendChild, arguments)
                         : NodeChange(kZephMsgInsertBefore, arguments);
            break;
        case kFnReplaceChild:
            if (needs(2)) result = NodeChange(kZephMsgReplaceChild, arguments);
            break;
        case kFnRemoveChild:
            if (needs(1)) result = NodeChange(kZephMsgRemoveChild, arguments);
            break;
        case kFnCloneNode: {
            ZephDOMMessage block = Block();
            block.offset = count > 0 && arguments->getValue(0)->toBoolValue() ? 1 : 0;
            Send(engine, kZephMsgCloneNode, block);
            return NodeResult(engine, block);
        }
        case kFnIsSameNode:
        case kFnIsEqualNode:
        case kFnCompareDocumentPosition: {
            if (!needs(1)) break;
            ZephTypeObject* object = arguments->getValue(0)->ToObject(engine);
            if (!object || ZephErrors::isError()) return nullptr;
            if (!object->isNode()) break;
            auto* other = static_cast<ZephNode*>(object);
            const bool same = other->getNodeRef() == mNodeRef && other->getDOMType() == mDOMType &&
                              other->getNodeDocumentID() == mDocumentID;
            if (mFunctionId == kFnIsSameNode || (mFunctionId == kFnIsEqualNode && same))
                return ZephValue::boolean(same);
            ZephDOMMessage block = Block();
            block.argDocumentID = other->getNodeDocumentID();
            block.argRef = other->getNodeRef();
            block.argType = other->getDOMType();
            Send(engine, mFunctionId == kFnIsEqualNode ? kZephMsgIsEqualNode : kZephMsgComparePosition, block);
            if (Thrown(engine, block)) return nullptr;
            return mFunctionId == kFnIsEqualNode ? ZephValue::boolean(block.value != 0)
                                                 : ZephValue::number(block.value);
        }
        case kFnGetAttribute:
        case kFnRemoveAttribute:
        case kFnHasAttribute:
        case kFnGetAttributeNode:
        case kFnSetAttributeNode:
        case kFnRemoveAttributeNode:
            if (needs(1)) result = Attribute(mFunctionId, arguments, 0);
            break;
        case kFnSetAttribute:
            if (needs(2)) result = Attribute(mFunctionId, arguments, 0);
            break;
        case kFnGetAttributeNS:
        case kFnRemoveAttributeNS:
        case kFnHasAttributeNS:
        case kFnSetAttributeNS: {
            // Only the null namespace exists: with it the plain form runs on the other arguments.
            const int32_t wanted = mFunctionId == kFnSetAttributeNS ? 3 : 2;
            if (!needs(wanted)) break;
            if (!IsNoNamespace(arguments->getValue(0), false)) {
                if (mFunctionId == kFnSetAttributeNS) {
                    ZephDOM::throwDOMException(engine, kDOMNamespaceErr);
                    return nullptr;
                }
                if (mFunctionId == kFnGetAttributeNS) return ZephGlobals::getString(engine, nullptr, 0);
                if (mFunctionId == kFnHasAttributeNS) return ZephGlobals::globalFalse;
                break;
            }
            const int32_t plain = mFunctionId == kFnGetAttributeNS      ? kFnGetAttribute
                                  : mFunctionId == kFnRemoveAttributeNS ? kFnRemoveAttribute
                                  : mFunctionId == kFnHasAttributeNS    ? kFnHasAttribute
                                                                        : kFnSetAttribute;
            result = Attribute(plain, arguments, 1);
            if (mFunctionId == kFnRemoveAttributeNS && result) result = ZephGlobals::globalUndefined;
            break;
        }
        case kFnGetElementsByTagName:
        case kFnGetElementById:
        case kFnGetElementsByName:
            if (needs(1)) result = Lookup(arguments);
            break;
        case kFnGetElementsByTagNameNS:
            if (!needs(2)) break;
            if (IsNoNamespace(arguments->getValue(0), true)) {
                ZephTypeString* name = ZephHostCalls::stringOf(arguments, 1);
                if (!name) return nullptr;
                return NewList(engine, mOwner, mDocumentID, mNodeRef, kZephListByTagName, Units(name));
            }
            return NewList(engine, mOwner, mDocumentID, -2, kZephListEmpty);
        case kFnSubstringData:
        case kFnDeleteData:
        case kFnInsertData:
            if (needs(2)) result = CharacterData(arguments);
            break;
        case kFnAppendData:
            if (needs(1)) result = CharacterData(arguments);
            break;
        case kFnReplaceData:
            if (needs(3)) result = CharacterData(arguments);
            break;
        case kFnSplitText: result = CharacterData(arguments); break;
        case kFnListItem:
        case kFnMapItem: {
            if (!needs(1) || !mOwner) break;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            result = static_cast<ZephNodeList*>(mOwner)->item(name, false);
            ZephMemory::freeChar(name);
            break;
        }
        case kFnSetNamedItem: {
            if (!needs(1)) break;
            ZephNode* attribute = NodeArgument(engine, arguments, 0);
            if (!attribute) return nullptr;
            if (attribute->getNodeDocumentID() != mDocumentID) {
                ZephDOM::throwDOMException(engine, kDOMWrongDocumentErr);
                return nullptr;
            }
            ZephDOMMessage block = Block();
            block.argRef = attribute->getNodeRef();
            block.argType = attribute->getDOMType();
            Send(engine, kZephMsgMapSetNamedItem, block);
            if (Thrown(engine, block)) return nullptr;
            return NodeResult(engine, block);
        }
        case kFnRemoveNamedItem: {
            if (!needs(1)) break;
            ZephTypeString* name = ZephHostCalls::stringOf(arguments, 0);
            if (!name) return nullptr;
            ZephDOMMessage block = Block();
            block.text2 = name->getUnicode();
            block.text2Length = name->getLength();
            Send(engine, kZephMsgMapRemoveNamedItem, block);
            if (Thrown(engine, block)) return nullptr;
            return NodeResult(engine, block);
        }
        default: ZephErrors::messageRuntimeWarning(7, "Unknown DOM element function"); break;
    }
    if (ZephErrors::isError()) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

// The DOMException objects' and constructors' toString.
class ZephDOMExceptionFunction final : public ZephFunction {
public:
    explicit ZephDOMExceptionFunction(Zeph* engine) : ZephFunction(engine, "toString", nullptr, 0) {}

    ZephValue Call(ZephList*, ZephTypeObject* thisObject, ZephTypeObject*) override {
        std::string text = "DOMException";
        if (thisObject) {
            ZephValue code = thisObject->Get("code");
            if (code && code.isNumber()) text += ": code " + std::to_string(int32_t(code.getNumber()));
        }
        return ZephGlobals::getString(getEngine(), text.c_str());
    }
};

// The interface constructors: constructing or calling them throws DOMException 9; the
// interface's constants are read on them through their own prototype.
class ZephObjDOMConstructor final : public ZephFunction {
public:
    ZephObjDOMConstructor(Zeph* engine, const char* name, ZephTypeObject* prototype, bool exception)
        : ZephFunction(engine, name, prototype, exception ? 1 : 0), mException(exception) {
        ZephTypeObject::Put("prototype", prototype, prReadOnly | prDontEnum | prDontDelete, false);
        auto* toString = new ZephFunctionFunction(engine, "toString", ZephFunctionFunction::kToString, 0);
        ZephTypeObject::Put("toString", toString, prDontEnum, false);
        ZephTypeObject::Put("toSource", toString, prDontEnum, false);
    }

    bool canConstruct() override { return true; }
    ZephValue Construct(ZephList* arguments, ZephTypeObject*) override { return Make(arguments); }
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override { return Make(arguments); }

private:
    ZephValue Make(ZephList* arguments) {
        Zeph* engine = getEngine();
        if (!mException) {
            ZephDOM::throwDOMException(engine, kDOMNotSupportedErr);
            return nullptr;
        }
        const int32_t code = ZephList::countOf(arguments) > 0 ? arguments->getValue(0)->ToInt32() : 0;
        if (ZephErrors::isError()) return nullptr;
        return ZephDOM::newDOMException(engine, code, nullptr);
    }

    bool mException;
};

}  // namespace

// ---- Node wrappers ----------------------------------------------------------------------------

ZephNode::ZephNode(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t nodeType, ZephTypeObject* prototype,
                   int32_t documentID)
    : ZephEventTarget(engine, prototype ? prototype : Prototype(engine, kSlotNode)),
      mNodeRef(nodeRef),
      mDOMType(domType),
      mDocumentID(documentID != -1 ? documentID : engine->getDocumentID()),
      mNodeType(nodeType),
      mMembersMade(false) {
    setClass(kClassNode);
    switch (nodeType) {
        case 1: setClass(domType == kTypeXMLElement ? kClassElement : ZephHTML::classOf(domType)); break;
        case 2: setClass(kClassAttr); break;
        case 3: setClass(kClassText); break;
        case 8: setClass(kClassComment); break;
        case 11: setClass(kClassDocumentFragment); break;
        default: break;
    }
}

// The members are made when a script first uses a name of the wrapper: most wrappers are made
// for nodes that are only moved around, and each member is a record of its own.
void ZephNode::addCoreMembers() {
    Zeph* engine = getEngine();
    const int32_t nodeType = mNodeType;
    const int32_t domType = mDOMType;
    auto property = [&](const char* name, int32_t attributes, ZephDOMProperty::Kind kind, int32_t getID,
                        int32_t setID) {
        addProperty(new ZephDOMProperty(engine, name, attributes, kind, mDocumentID, mNodeRef, mDOMType, getID, setID));
    };
    ZephTypeObject::Put("nodeType", ZephValue::number(nodeType), kROHidden, false);
    const char* fixedName = nodeType == 3    ? "#text"
                            : nodeType == 4  ? "#cdata-section"
                            : nodeType == 8  ? "#comment"
                            : nodeType == 9  ? "#document"
                            : nodeType == 11 ? "#document-fragment"
                                             : nullptr;
    if (fixedName)
        ZephTypeObject::Put("nodeName", ZephGlobals::getString(engine, fixedName), kROHidden, false);
    else
        property("nodeName", kROHidden, ZephDOMProperty::kText, kZephMsgNodeName, 0);
    property("nodeValue", prDontEnum, ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
    // Only the null namespace exists.
    ZephTypeObject::Put("namespaceURI", ZephGlobals::globalNull, kROHidden, false);
    ZephTypeObject::Put("localName", ZephGlobals::globalNull, kROHidden, false);
    ZephTypeObject::Put("prefix", ZephGlobals::globalNull, kROHidden, false);
    property("parentNode", kROHidden, ZephDOMProperty::kNodeValued, kZephMsgParentNode, 0);
    property("firstChild", kROHidden, ZephDOMProperty::kNodeValued, kZephMsgFirstChild, 0);
    property("lastChild", kROHidden, ZephDOMProperty::kNodeValued, kZephMsgLastChild, 0);
    property("previousSibling", kROHidden, ZephDOMProperty::kNodeValued, kZephMsgPreviousSibling, 0);
    property("nextSibling", kROHidden, ZephDOMProperty::kNodeValued, kZephMsgNextSibling, 0);
    addProperty(new ZephListProperty(engine, "childNodes", this, mDocumentID, mNodeRef, kZephListChildren));
    if (nodeType == 1)
        addProperty(new ZephListProperty(engine, "attributes", this, mDocumentID, mNodeRef, kZephListAttributes));
    else
        ZephTypeObject::Put("attributes", ZephGlobals::globalNull, kROHidden, false);
    ZephValue owner = ZephGlobals::globalNull;
    if (nodeType != 9 && nodeType != 10) {
        owner = engine->getDocument();
        if (mDocumentID != engine->getDocumentID()) {
            ZephTypeObject* other = ZephDOM::createXMLDocument(*engine, mDocumentID);
            owner = other ? ZephValue(other) : ZephGlobals::globalNull;
        }
    }
    ZephTypeObject::Put("ownerDocument", owner, kROHidden, false);
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kNodeFunctions[] = {
        {"appendChild", kFnAppendChild, 1},
        {"normalize", kFnNormalize, 0},
        {"hasAttributes", kFnHasAttributes, 0},
        {"hasChildNodes", kFnHasChildNodes, 0},
        {"insertBefore", kFnInsertBefore, 2},
        {"replaceChild", kFnReplaceChild, 2},
        {"removeChild", kFnRemoveChild, 1},
        {"cloneNode", kFnCloneNode, 1},
        {"isSameNode", kFnIsSameNode, 1},
        {"isEqualNode", kFnIsEqualNode, 1},
        {"compareDocumentPosition", kFnCompareDocumentPosition, 1},
    };
    for (const auto& function : kNodeFunctions) putFunction(function.name, function.id, function.arity, kROHidden);

    switch (nodeType) {
        case 1: {
            setClass(domType == kTypeXMLElement ? kClassElement : kClassHTMLElement);
            addProperty(new ZephDOMProperty(engine, "tagName", kROHidden, ZephDOMProperty::kTextEmpty, mDocumentID,
                                            mNodeRef, mDOMType, kZephMsgTagName, 0));
            static const struct {
                const char* name;
                int32_t id;
                int32_t arity;
            } kElementFunctions[] = {
                {"getElementsByTagName", kFnGetElementsByTagName, 1},
                {"getElementsByTagNameNS", kFnGetElementsByTagNameNS, 2},
                {"getAttribute", kFnGetAttribute, 1},
                {"setAttribute", kFnSetAttribute, 2},
                {"removeAttribute", kFnRemoveAttribute, 1},
                {"getAttributeNS", kFnGetAttributeNS, 2},
                {"setAttributeNS", kFnSetAttributeNS, 3},
                {"removeAttributeNS", kFnRemoveAttributeNS, 2},
                {"getAttributeNode", kFnGetAttributeNode, 1},
                {"setAttributeNode", kFnSetAttributeNode, 1},
                {"removeAttributeNode", kFnRemoveAttributeNode, 1},
                {"hasAttribute", kFnHasAttribute, 1},
                {"hasAttributeNS", kFnHasAttributeNS, 2},
            };
            for (const auto& function : kElementFunctions)
                putFunction(function.name, function.id, function.arity, kROHidden);
            if (domType != kTypeXMLElement) setClass(ZephHTML::classOf(domType));
            break;
        }
        case 2:
            setClass(kClassAttr);
            property("name", kROHidden, ZephDOMProperty::kText, kZephMsgNodeName, 0);
            property("value", prDontEnum, ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
            property("specified", kROHidden, ZephDOMProperty::kFlag, kZephMsgSpecified, 0);
            property("ownerElement", kROHidden, ZephDOMProperty::kNodeValued, kZephMsgOwnerElement, 0);
            break;
        case 3:
        case 8: {
            setClass(nodeType == 3 ? kClassText : kClassComment);
            property("data", prDontEnum, ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
            property("length", kROHidden, ZephDOMProperty::kNumber, kZephMsgDataLength, 0);
            static const struct {
                const char* name;
                int32_t id;
                int32_t arity;
            } kDataFunctions[] = {
                {"substringData", kFnSubstringData, 2}, {"appendData", kFnAppendData, 1},
                {"insertData", kFnInsertData, 2},       {"deleteData", kFnDeleteData, 2},
                {"replaceData", kFnReplaceData, 3},
            };
            for (const auto& function : kDataFunctions)
                putFunction(function.name, function.id, function.arity, kROHidden);
            if (nodeType == 3) putFunction("splitText", kFnSplitText, 1, kROHidden);
            break;
        }
        case 11: setClass(kClassDocumentFragment); break;
        default: break;
    }
}

ZephNode::~ZephNode() {
    // The document forgets the wrapper (and may let a removed node go) unless the engine is
    // closing. A document that is gone meanwhile has no node that still holds the wrapper.
    Zeph* engine = getEngine();
    if (!engine || engine->closing || mNodeRef < 0) return;
    ZephDOMMessage block;
    block.documentID = mDocumentID;
    block.nodeRef = mNodeRef;
    block.domType = mDOMType;
    block.resultWrapper = this;
    engine->BroadcastMessage(kZephMsgWrapperDeleted, &block);
}

void ZephNode::makeMembers() {
    mMembersMade = true;
    addCoreMembers();
    if (mNodeType == 1 && mDOMType != kTypeXMLElement) ZephHTML::addElementMembers(*this);
}

namespace {

// A method of the scripting object of the plug-in that an embed or object element shows: a
// call goes to the plug-in with the arguments as plain values, and its answer comes back.
class ZephPluginMethod final : public ZephFunction {
public:
    ZephPluginMethod(Zeph* engine, const char* name, int32_t documentID, int32_t nodeRef)
        : ZephFunction(engine, name, nullptr, 0), mName(name), mDocumentID(documentID), mNodeRef(nodeRef) {}

    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override {
        std::vector<ZephPluginValue> values;
        for (int32_t i = 0; i < ZephList::countOf(arguments); ++i) {
            const ZephValue argument = arguments->getValue(i);
            ZephPluginValue& value = values.emplace_back();
            switch (argument.getType()) {
                case 1: value.kind = 1; break;
                case 2: value.kind = 2, value.flag = argument.getBoolean(); break;
                case 4: value.kind = 4, value.number = argument.getNumber(); break;
                case 3: {
                    value.kind = 5;
                    char* text = argument.toCharArray();
                    if (text) value.text = text;
                    ZephMemory::freeChar(text);
                    break;
                }
                default: break;
            }
        }
        uint8_t found = 0;
        ZephPluginValue result;
        ZephPluginCallMessage block{mDocumentID, mNodeRef, mName.c_str(), &values, &found, &result};
        getEngine()->BroadcastMessage(kZephMsgPluginInvoke, &block);
        switch (result.kind) {
            case 1: return ZephValue::null();
            case 2: return ZephValue::boolean(result.flag);
            case 3: return ZephValue::number(result.integer);
            case 4: return ZephValue::number(result.number);
            case 5: {
                ZephValue text = ZephGlobals::getString(getEngine(), result.text.c_str());
                return text ? text : ZephGlobals::globalUndefined;
            }
            default: return ZephGlobals::globalUndefined;
        }
    }

private:
    std::string mName;
    int32_t mDocumentID;
    int32_t mNodeRef;
};

// The DOMTypes of embed and object elements a plug-in may show.
bool MayShowPlugin(int32_t domType) { return domType == 15 || domType == 42; }

}  // namespace

ZephValue ZephNode::Get(const char* name) {
    if (!mMembersMade) makeMembers();
    if (name && ZephHTML::hasNamedAccess(mDOMType)) {
        ZephValue found = ZephHTML::namedItem(getEngine(), mDocumentID, mNodeRef, mDOMType, name);
        if (found || ZephErrors::isError()) return found;
    }
    if (mNodeType == 9 && name && !ZephEventTarget::HasProperty(name, false)) {
        ZephValue found = ZephHTML::namedItem(getEngine(), mDocumentID, mNodeRef, mDOMType, name);
        if (found || ZephErrors::isError()) return found;
    }
    // A name the element lacks may be a method of its plug-in's scripting object.
    if (MayShowPlugin(mDOMType) && name && !ZephEventTarget::HasProperty(name, false)) {
        uint8_t found = 0;
        ZephPluginCallMessage block{mDocumentID, mNodeRef, name, nullptr, &found, nullptr};
        getEngine()->BroadcastMessage(kZephMsgPluginHasMethod, &block);
        if (found)
            if (auto* method = new ZephPluginMethod(getEngine(), name, mDocumentID, mNodeRef)) return method;
    }
    return ZephEventTarget::Get(name);
}

void ZephNode::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (!mMembersMade) makeMembers();
    if ((mDOMType == 68 || mDOMType == 69) &&
        ZephHTML::putOptionByName(getEngine(), mDocumentID, mNodeRef, mDOMType, name, value))
        return;
    ZephEventTarget::Put(name, value, attributes, checkCanPut);
}

bool ZephNode::HasProperty(const char* name, bool ownOnly) {
    if (!mMembersMade) makeMembers();
    if (ZephEventTarget::HasProperty(name, ownOnly)) return true;
    if (!name || (!ZephHTML::hasNamedAccess(mDOMType) && mNodeType != 9)) return false;
    const bool found = static_cast<bool>(ZephHTML::namedItem(getEngine(), mDocumentID, mNodeRef, mDOMType, name));
    if (ZephErrors::isError()) ZephErrors::resetError();
    return found;
}

ZephValue ZephNode::DefaultValue(int32_t hint) {
    // A link's own toString gives its address.
    if (!mMembersMade) makeMembers();
    return ZephEventTarget::DefaultValue(hint);
}

void ZephNode::putFunction(const char* name, int32_t functionId, int32_t arity, int32_t attributes) {
    addProperty(new ZephMethodProperty(getEngine(), name, attributes, this, functionId, arity, mDocumentID, mNodeRef,
                                       mDOMType));
}

ZephValue ZephNode::createNode(Zeph* engine, int32_t nodeRef, int32_t domType, ZephTypeObject* cached,
                               int32_t documentID) {
    if (cached) return cached;
    if (nodeRef == -2) return ZephGlobals::globalNull;
    const bool own = documentID == -1 || documentID == engine->getDocumentID();
    if (nodeRef == -1 && own && engine->document) return engine->document;
    if (nodeRef == -1 && !own) {
        ZephTypeObject* document = ZephDOM::createXMLDocument(*engine, documentID);
        return document ? ZephValue(document) : ZephGlobals::globalNull;
    }
    ZephTypeObject* wrapper = createWrapper(engine, nodeRef, domType, documentID);
    return wrapper ? ZephValue(wrapper) : ZephGlobals::globalNull;
}

ZephTypeObject* ZephNode::createWrapper(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t documentID) {
    if (!engine) return nullptr;
    switch (domType) {
        case kTypeAttr: return new ZephNode(engine, nodeRef, domType, 2, Prototype(engine, kSlotAttr), documentID);
        case kTypeText: return new ZephNode(engine, nodeRef, domType, 3, Prototype(engine, kSlotText), documentID);
        case kTypeComment:
            return new ZephNode(engine, nodeRef, domType, 8, Prototype(engine, kSlotComment), documentID);
        case kTypeFragment:
            return new ZephNode(engine, nodeRef, domType, 11, Prototype(engine, kSlotDocumentFragment), documentID);
        case kTypeXMLElement:
            return new ZephNode(engine, nodeRef, domType, 1, Prototype(engine, kSlotElement), documentID);
        case kTypeCDATA: return new ZephNode(engine, nodeRef, domType, 4, nullptr, documentID);
        case 82: return new ZephNode(engine, nodeRef, domType, 10, nullptr, documentID);
        case 83: return new ZephNode(engine, nodeRef, domType, 12, nullptr, documentID);
        case 84: return new ZephNode(engine, nodeRef, domType, 6, nullptr, documentID);
        case 85: return new ZephNode(engine, nodeRef, domType, 5, nullptr, documentID);
        case 86: return new ZephNode(engine, nodeRef, domType, 7, nullptr, documentID);
        default: return new ZephNode(engine, nodeRef, domType, 1, ZephHTML::prototypeOf(engine, domType), documentID);
    }
}

// ---- The document, prototypes, constructors and exceptions ------------------------------------

ZephTypeObject* ZephDOM::createDocument(Zeph& engine) {
    auto* document =
        new ZephNode(&engine, -1, kTypeDocument, 9, Prototype(&engine, kSlotHTMLDocument), engine.documentID);
    document->setClass(kClassHTMLDocument);
    const int32_t id = engine.documentID;
    document->Put("doctype", ZephGlobals::globalNull, kROHidden, false);
    auto* implementation = new ZephTypeObject(&engine, Prototype(&engine, kSlotDOMImplementation));
    implementation->setClass(kClassDOMImplementation);
    implementation->Put("hasFeature", new ZephDocumentFunction(&engine, "hasFeature", kDocHasFeature, 2), prDontEnum,
                        false);
    document->Put("implementation", implementation, kROHidden, false);
    document->addProperty(new ZephDOMProperty(&engine, "documentElement", kROHidden, ZephDOMProperty::kNodeValued, id,
                                              -1, kTypeDocument, kZephMsgDocumentElement, 0));
    document->addProperty(new ZephDOMProperty(&engine, "body", kROHidden, ZephDOMProperty::kNodeValued, id, -1,
                                              kTypeDocument, kZephMsgDocumentBody, 0));
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kLookups[] = {
        {"getElementById", kFnGetElementById, 1},
        {"getElementsByTagName", kFnGetElementsByTagName, 1},
        {"getElementsByTagNameNS", kFnGetElementsByTagNameNS, 2},
        {"getElementsByName", kFnGetElementsByName, 1},
    };
    for (const auto& lookup : kLookups)
        document->Put(lookup.name,
                      new ZephElementFunction(&engine, lookup.name, document, lookup.id, lookup.arity, id, -1, 0),
                      kROHidden, false);
    ZephHTML::addDocumentMembers(engine, document);
    return document;
}

ZephTypeObject* ZephDOM::createXMLDocument(Zeph& engine, int32_t documentID) {
    auto* document = new ZephNode(&engine, -1, kTypeDocument, 9, Prototype(&engine, kSlotDocument), documentID);
    if (!document) return nullptr;
    document->setClass(kClassDocument);
    document->Put("doctype", ZephGlobals::globalNull, kROHidden, false);
    document->addProperty(new ZephDOMProperty(&engine, "documentElement", kROHidden, ZephDOMProperty::kNodeValued,
                                              documentID, -1, kTypeDocument, kZephMsgDocumentElement, 0));
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kLookups[] = {
        {"getElementById", kFnGetElementById, 1},
        {"getElementsByTagName", kFnGetElementsByTagName, 1},
        {"getElementsByTagNameNS", kFnGetElementsByTagNameNS, 2},
    };
    for (const auto& lookup : kLookups)
        document->Put(
            lookup.name,
            new ZephElementFunction(&engine, lookup.name, document, lookup.id, lookup.arity, documentID, -1, 0),
            kROHidden, false);
    return document;
}

void ZephDOM::createPrototypes(Zeph& engine) {
    auto make = [&](int32_t slot, int32_t parentSlot) {
        ZephTypeObject* parent =
            parentSlot < 0 ? engine.prototypes[kProtoObject] : engine.prototypes[size_t(parentSlot)];
        engine.prototypes[size_t(slot)] = new ZephTypeObject(&engine, parent);
    };
    constexpr int32_t kConstant = prReadOnly | prDontEnum | prDontDelete;
    make(kSlotDOMException, -1);
    static const char* const kCodes[] = {
        "INDEX_SIZE_ERR",           "DOMSTRING_SIZE_ERR",  "HIERARCHY_REQUEST_ERR",       "WRONG_DOCUMENT_ERR",
        "INVALID_CHARACTER_ERR",    "NO_DATA_ALLOWED_ERR", "NO_MODIFICATION_ALLOWED_ERR", "NOT_FOUND_ERR",
        "NOT_SUPPORTED_ERR",        "INUSE_ATTRIBUTE_ERR", "INVALID_STATE_ERR",           "SYNTAX_ERR",
        "INVALID_MODIFICATION_ERR", "NAMESPACE_ERR",       "INVALID_ACCESS_ERR",          "VALIDATION_ERR",
        "TYPE_MISMATCH_ERR",
    };
    ZephTypeObject* exception = engine.prototypes[kSlotDOMException];
    for (int32_t i = 0; i < 17; ++i) exception->Put(kCodes[i], ZephValue::number(i + 1), kConstant, false);
    exception->Put("name", ZephGlobals::getString(&engine, "DOMException"), prDontEnum, false);
    exception->Put("toString", new ZephDOMExceptionFunction(&engine), prDontEnum, false);

    ZephEvents::createPrototypes(engine);
    make(kSlotNode, kProtoEventTarget);
    static const char* const kNodeTypes[] = {
        "ELEMENT_NODE",
        "ATTRIBUTE_NODE",
        "TEXT_NODE",
        "CDATA_SECTION_NODE",
        "ENTITY_REFERENCE_NODE",
        "ENTITY_NODE",
        "PROCESSING_INSTRUCTION_NODE",
        "COMMENT_NODE",
        "DOCUMENT_NODE",
        "DOCUMENT_TYPE_NODE",
        "DOCUMENT_FRAGMENT_NODE",
        "NOTATION_NODE",
    };
    ZephTypeObject* node = engine.prototypes[kSlotNode];
    for (int32_t i = 0; i < 12; ++i) node->Put(kNodeTypes[i], ZephValue::number(i + 1), kConstant, false);
    static const struct {
        const char* name;
        int32_t value;
    } kPositions[] = {
        {"DOCUMENT_POSITION_DISCONNECTED", 1},  {"DOCUMENT_POSITION_PRECEDING", 2},
        {"DOCUMENT_POSITION_FOLLOWING", 4},     {"DOCUMENT_POSITION_CONTAINS", 8},
        {"DOCUMENT_POSITION_CONTAINED_BY", 16}, {"DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC", 32},
    };
    for (const auto& position : kPositions)
        node->Put(position.name, ZephValue::number(position.value), kConstant, false);

    make(kSlotDOMImplementation, -1);
    make(kSlotAttr, kSlotNode);
    make(kSlotElement, kSlotNode);
    make(kSlotDocument, kSlotNode);
    make(kSlotDocumentFragment, kSlotNode);
    make(kSlotCharacterData, kSlotNode);
    make(kSlotText, kSlotCharacterData);
    make(kSlotComment, kSlotCharacterData);
    make(kSlotNodeList, -1);
    make(kSlotNamedNodeMap, -1);
    make(kSlotHTMLDocument, kSlotDocument);
    make(kSlotHTMLElement, kSlotElement);
    ZephHTML::createPrototypes(engine);
}

void ZephDOM::createConstructors(Zeph& engine, ZephTypeObject* holder) {
    auto define = [&](const char* name, int32_t slot, ZephTypeObject* constructor) {
        holder->Put(name, constructor, prDontEnum, false);
        if (ZephTypeObject* prototype = engine.prototypes[size_t(slot)])
            prototype->Put("constructor", constructor, prDontEnum, false);
    };
    if (!engine.prototypes[kSlotNode]) return;
    auto* exception = new ZephObjDOMConstructor(&engine, "DOMException", engine.prototypes[kSlotDOMException], true);
    define("DOMException", kSlotDOMException, exception);
    holder->Put("ExceptionCode", exception, prDontEnum, false);
    auto* node = new ZephFunction(&engine, "", engine.prototypes[kSlotNode], 0);
    node->Put("prototype", engine.prototypes[kSlotNode], prReadOnly | prDontEnum | prDontDelete, false);
    define("Node", kSlotNode, node);
    holder->Put("NodeType", node, prDontEnum, false);
    static const struct {
        const char* name;
        int32_t slot;
    } kInterfaces[] = {
        {"DOMImplementation", kSlotDOMImplementation},
        {"Attr", kSlotAttr},
        {"Element", kSlotElement},
        {"Document", kSlotDocument},
        {"DocumentFragment", kSlotDocumentFragment},
        {"CharacterData", kSlotCharacterData},
        {"Text", kSlotText},
        {"Comment", kSlotComment},
        {"NodeList", kSlotNodeList},
        {"NamedNodeMap", kSlotNamedNodeMap},
        {"HTMLDocument", kSlotHTMLDocument},
        {"HTMLElement", kSlotHTMLElement},
    };
    for (const auto& interface : kInterfaces)
        define(interface.name, interface.slot,
               new ZephObjDOMConstructor(&engine, interface.name, engine.prototypes[size_t(interface.slot)], false));
    ZephHTML::createConstructors(engine, holder);
}

ZephTypeObject* ZephDOM::newDOMException(Zeph* engine, int32_t code, ZephValue message) {
    auto* exception = new ZephTypeObject(engine, Prototype(engine, kSlotDOMException));
    exception->setClass(kClassDOMException);
    exception->Put("code", ZephValue::number(code), prDontEnum, false);
    exception->Put("message", message ? message : ZephGlobals::globalUndefined, prDontEnum, false);
    return exception;
}

void ZephDOM::throwDOMException(Zeph* engine, int32_t code) {
    ZephErrors::throwException(newDOMException(engine, code, nullptr));
}

// ---- The document's factories -------------------------------------------------------------------

bool ZephDOM::callDocumentFunction(Zeph* engine, int32_t functionId, ZephList* arguments, ZephValue& result) {
    const int32_t count = ZephList::countOf(arguments);
    result = ZephGlobals::globalUndefined;
    ZephDOMMessage block;
    block.documentID = engine->getDocumentID();
    block.nodeRef = -1;
    block.domType = kTypeDocument;
    auto textNode = [&](int32_t message, int32_t index) {
        ZephTypeString* text = ZephHostCalls::stringOf(arguments, index);
        if (!text) {
            result = nullptr;
            return;
        }
        SetText(block, text);
        Send(engine, message, block);
        result = Thrown(engine, block) ? ZephValue(nullptr) : NodeResult(engine, block);
    };
    switch (functionId) {
        case kDocHasFeature: {
            if (count < 1) return true;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                result = nullptr;
                return true;
            }
            Send(engine, kZephMsgDOMFeatures, block);
            const int32_t flags = block.value;
            // Versions: none, "1.0" or "2.0" (and numbers reading 1 or 2).
            bool versionOK = true;
            if (count > 1 && !arguments->getValue(1).isUndefinedOrNull()) {
                char* version = arguments->getValue(1)->toCharArray();
                if (version && *version) {
                    const double number = std::strtod(version, nullptr);
                    versionOK = number == 1 || number == 2;
                }
                ZephMemory::freeChar(version);
            }
            auto is = [&](const char* feature) { return name && stricmp(name, feature) == 0; };
            bool has = false;
            if (versionOK && (flags & 1)) {
                has = is("Core") || (is("HTML") && (flags & 2)) || (is("XML") && (flags & 4)) ||
                      (is("XHTML") && (flags & 6) == 6);
            }
            ZephMemory::freeChar(name);
            result = ZephValue::boolean(has);
            return true;
        }
        case kDocCreateElement:
        case kDocCreateElementNS: {
            int32_t index = 0;
            if (functionId == kDocCreateElementNS) {
                if (count < 2) return true;
                index = 1;  // a namespace other than the null one is not kept
            } else if (count < 1) {
                return true;
            }
            textNode(kZephMsgCreateElement, index);
            return true;
        }
        case kDocCreateAttribute:
            if (count >= 1) textNode(kZephMsgCreateAttribute, 0);
            return true;
        case kDocCreateTextNode:
            if (count >= 1) textNode(kZephMsgCreateText, 0);
            return true;
        case kDocCreateComment:
            if (count >= 1) textNode(kZephMsgCreateComment, 0);
            return true;
        case kDocCreateDocumentFragment:
            Send(engine, kZephMsgCreateFragment, block);
            result = NodeResult(engine, block);
            return true;
        case kDocCreateCDATASection:
        case kDocCreateEntityReference:
        case kDocCreateProcessingInstruction:
            if (count >= (functionId == kDocCreateProcessingInstruction ? 2 : 1)) {
                throwDOMException(engine, kDOMNotSupportedErr);
                result = nullptr;
            }
            return true;
        case kDocImportNode: {
            if (count < 1) return true;
            ZephNode* node = NodeArgument(engine, arguments, 0);
            if (!node) {
                result = nullptr;
                return true;
            }
            block.argDocumentID = node->getNodeDocumentID();
            block.argRef = node->getNodeRef();
            block.argType = node->getDOMType();
            block.offset = count > 1 && arguments->getValue(1)->toBoolValue() ? 1 : 0;
            Send(engine, kZephMsgImportNode, block);
            result = Thrown(engine, block) ? ZephValue(nullptr) : NodeResult(engine, block);
            return true;
        }
        default: return false;
    }
}
