#include "zeph/host/ZephHTML.h"

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephDOMMessages.h"
#include "zeph/host/ZephHTMLMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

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

ZephTypeObject* SlotPrototype(Zeph* engine, int32_t slot) {
    ZephTypeObject* prototype = engine->prototypes[size_t(slot)];
    return prototype ? prototype : engine->prototypes[kProtoObject];
}

ZephDOMMessage Block(int32_t documentID, int32_t nodeRef, int32_t domType) {
    ZephDOMMessage block;
    block.documentID = documentID;
    block.nodeRef = nodeRef;
    block.domType = domType;
    return block;
}

void Send(Zeph* engine, int32_t message, ZephDOMMessage& block) { engine->BroadcastMessage(message, &block); }

bool Thrown(Zeph* engine, const ZephDOMMessage& block) {
    if (block.code == 0) return false;
    ZephDOM::throwDOMException(engine, block.code);
    return true;
}

ZephValue NodeOf(Zeph* engine, const ZephDOMMessage& block) {
    return ZephNode::createNode(engine, block.resultRef, block.resultType, block.resultWrapper);
}

ZephValue TextOf(Zeph* engine, ZephDOMMessage& block, bool emptyForMissing) {
    if (block.resultLength < 0) {
        ZephMemory::freeUnicode(block.resultText);
        return emptyForMissing ? ZephValue(ZephGlobals::getString(engine, nullptr, 0)) : ZephGlobals::globalNull;
    }
    return ZephGlobals::getString(engine, block.resultText, block.resultLength);
}

// A whole decimal number below 2^32 - 1 starting with a digit; -1 for any other name.
int64_t IndexOf(const char* name) {
    if (!name || *name < '0' || *name > '9') return -1;
    char* end = nullptr;
    const unsigned long long index = std::strtoull(name, &end, 10);
    if (*end != 0 || index >= 4294967295ull) return -1;
    return int64_t(index);
}

// ---- Property records ---------------------------------------------------------------------------

// A member whose value lives in the document: each read asks, each write tells.
class HTMLProperty final : public ZephProperty {
public:
    enum Kind : uint8_t {
        kAttrText,        // an attribute's text (missing: empty)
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
        : ZephProperty(engine, name, ZephGlobals::globalUndefined, attributes | prHost),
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
class HTMLMethodProperty final : public ZephProperty {
public:
    HTMLMethodProperty(Zeph* engine, const char* name, int32_t attributes, ZephTypeObject* owner, int32_t id,
                       int32_t arity, int32_t documentID, int32_t nodeRef, int32_t domType, bool typed)
        : ZephProperty(engine, name, ZephGlobals::globalUndefined, attributes),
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
class LazyObjectProperty final : public ZephProperty {
public:
    using Maker = ZephTypeObject* (*)(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef,
                                      int32_t domType, int32_t argument);

    LazyObjectProperty(Zeph* engine, const char* name, int32_t attributes, Maker maker, ZephTypeObject* owner,
                       int32_t documentID, int32_t nodeRef, int32_t domType, int32_t argument)
        : ZephProperty(engine, name, ZephGlobals::globalUndefined, attributes),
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

// ---- Collections --------------------------------------------------------------------------------

// The wrapper of a looked-up entry: one node, or an Array of the nodes that share a name.
ZephValue NamedEntries(Zeph* engine, ZephDOMMessage& block) {
    if (block.resultRef == -2) return ZephValue();
    if (block.value <= 1) return NodeOf(engine, block);
    const int32_t count = block.value;
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    ZephControl::gcLock(array);
    array->addArrayElement(NodeOf(engine, block));
    for (int32_t i = 1; i < count; ++i) {
        ZephDOMMessage next = block;
        next.offset = i;
        next.resultRef = -2;
        next.resultType = 6;
        next.resultWrapper = nullptr;
        next.value = 0;
        Send(engine, kZephMsgCollectionNamed, next);
        if (next.resultRef == -2) break;
        array->addArrayElement(NodeOf(engine, next));
    }
    ZephControl::gcUnlock(array);
    return array;
}

// The entry of a collection by index, then by name; empty when there is none.
ZephValue LookUp(Zeph* engine, int32_t documentID, int32_t scope, int32_t kind, bool typed, const char* name) {
    if (scope == -2 || !name) return ZephValue();
    const int64_t index = IndexOf(name);
    if (index >= 0) {
        ZephDOMMessage block = Block(documentID, scope, kind);
        block.offset = int32_t(uint32_t(index));
        Send(engine, typed ? kZephMsgTypedItem : kZephMsgCollectionItem, block);
        if (block.resultRef != -2) return NodeOf(engine, block);
    }
    std::u16string wanted(name, name + std::strlen(name));
    ZephDOMMessage block = Block(documentID, scope, kind);
    block.text = wanted.data();
    block.textLength = int32_t(wanted.size());
    block.count = typed ? 1 : 0;
    Send(engine, kZephMsgCollectionNamed, block);
    return NamedEntries(engine, block);
}

// Puts an option made from an object's text, value, defaultSelected and selected (an
// Option, or an option element): at an index (put) or before a node (add).
void SendOption(Zeph* engine, ZephDOMMessage& block, int32_t message, ZephTypeObject* option) {
    ZephValue text = option->Get("text");
    if (!text || ZephErrors::isError()) return;
    ZephValue value = option->Get("value");
    if (!value || ZephErrors::isError()) return;
    ZephValue defaultSelected = option->Get("defaultSelected");
    if (!defaultSelected || ZephErrors::isError()) return;
    ZephValue selected = option->Get("selected");
    if (!selected || ZephErrors::isError()) return;
    ZephTypeString* textString = text.isUndefinedOrNull() ? nullptr : text->ToString();
    if (ZephErrors::isError()) return;
    if (textString) ZephControl::gcLock(textString);
    ZephTypeString* valueString = value.isUndefinedOrNull() ? nullptr : value->ToString();
    if (textString) ZephControl::gcUnlock(textString);
    if (ZephErrors::isError()) return;
    block.text = textString ? textString->getUnicode() : nullptr;
    block.textLength = textString ? textString->getLength() : 0;
    block.text2 = valueString ? valueString->getUnicode() : nullptr;
    block.text2Length = valueString ? valueString->getLength() : -1;
    block.count = (defaultSelected->toBoolValue() ? 1 : 0) | (selected->toBoolValue() ? 2 : 0);
    Send(engine, message, block);
    Thrown(engine, block);
}

// options[i] = option (null removes the option at i).
void PutOption(Zeph* engine, int32_t documentID, int32_t scope, int32_t kind, uint32_t index, ZephValue value) {
    ZephDOMMessage block = Block(documentID, scope, kind);
    block.offset = int32_t(index);
    if (value.isUndefinedOrNull() && value.getType() == 1) {
        Send(engine, kZephMsgRemoveOption, block);
        return;
    }
    if (!value.isObject()) {
        ZephErrors::throwRuntimeError(26);
        return;
    }
    SendOption(engine, block, kZephMsgPutOption, value.asObject());
}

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
class HTMLOptionsCollection final : public HTMLCollection {
public:
    HTMLOptionsCollection(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t scope, int32_t domType)
        : HTMLCollection(engine, owner, documentID, scope, domType, true, kClassOptionsCollection,
                         kZephMsgOptionsLength) {
        ZephTypeObject::Put("options", this, kROHidden, false);
        addProperty(new HTMLProperty(engine, "selectedIndex", prDontEnum, HTMLProperty::kNumber, documentID, scope,
                                     domType, kZephMsgSelectedIndex, kZephMsgSetSelectedIndex));
        method("add", kFnAdd, 2, kROHidden);
        method("remove", kFnRemove, 1, kROHidden);
    }

    void Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) override {
        const int64_t index = IndexOf(name);
        if (index >= 0) {
            PutOption(getEngine(), documentID(), scope(), kind(), uint32_t(index), value);
            return;
        }
        HTMLCollection::Put(name, value, attributes, checkCanPut);
    }
};

ZephTypeObject* MakeCollection(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t,
                               int32_t kind) {
    // Kinds above 1000 are typed: the entries the scope element has of that kind.
    const bool typed = kind >= 1000;
    return new HTMLCollection(engine, owner, documentID, nodeRef, typed ? kind - 1000 : kind, typed,
                              kClassHTMLCollection, 0);
}

ZephTypeObject* MakeOptions(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType,
                            int32_t) {
    return new HTMLOptionsCollection(engine, owner, documentID, nodeRef, domType);
}

// ---- Style ----------------------------------------------------------------------------------------

// An element's style (inline, or computed): every property read and write asks the document.
class HTMLStyle final : public ZephTypeObject {
public:
    HTMLStyle(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType, bool computed)
        : ZephTypeObject(engine, engine->prototypes[kProtoObject]),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mComputed(computed),
          mOwner(owner) {
        setClass(kClassStyle);
        if (owner) owner->gcMark();
        for (const auto& [name, id, arity] :
             {std::tuple{"getPropertyValue", kFnGetPropertyValue, 1}, std::tuple{"setProperty", kFnSetProperty, 2},
              std::tuple{"removeProperty", kFnRemoveProperty, 1}})
            addProperty(
                new HTMLMethodProperty(engine, name, prDontEnum, this, id, arity, documentID, nodeRef, domType, false));
    }

    ZephValue Get(const char* name) override {
        if (!name) return ZephTypeObject::Get(name);
        ZephDOMMessage block = Ask(name, mComputed ? kZephMsgComputedStyleGet : kZephMsgStyleGet);
        switch (block.value) {
            case kZephStyleDone: return TextOf(getEngine(), block, true);
            case kZephStyleNoStyle: ZephMemory::freeUnicode(block.resultText); return ZephGlobals::globalUndefined;
            case kZephStyleNoValue:
                ZephMemory::freeUnicode(block.resultText);
                return ZephGlobals::getString(getEngine(), nullptr, 0);
            default: ZephMemory::freeUnicode(block.resultText); return ZephTypeObject::Get(name);
        }
    }

    bool HasProperty(const char* name, bool ownOnly) override {
        if (ZephTypeObject::HasProperty(name, ownOnly) || !name) return true;
        ZephDOMMessage block = Ask(name, mComputed ? kZephMsgComputedStyleGet : kZephMsgStyleGet);
        ZephMemory::freeUnicode(block.resultText);
        return block.value == kZephStyleDone || block.value == kZephStyleNoValue;
    }

    void Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) override {
        if (!name || mComputed) {
            ZephTypeObject::Put(name, value, attributes, checkCanPut);
            return;
        }
        const char* css = ZephHTML::cssPropertyName(name);
        ZephTypeString* text = nullptr;
        if (!(value.getType() == 1)) {
            text = value->ToString();
            if (!text || ZephErrors::isError()) return;
        }
        std::u16string cssName(css, css + std::strlen(css));
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        block.text = cssName.data();
        block.textLength = int32_t(cssName.size());
        block.text2 = text ? text->getUnicode() : u"";
        block.text2Length = text ? text->getLength() : 0;
        block.value = kZephStyleNoStyle;
        if (mNodeRef != -2) Send(getEngine(), kZephMsgStyleSet, block);
        switch (block.value) {
            case kZephStyleDone:
            case kZephStyleNoStyle: return;
            case 4: ZephErrors::throwRuntimeError(31, css, 12); return;
            case 5: ZephErrors::throwRuntimeError(32, css, 7); return;
            default: ZephTypeObject::Put(name, value, attributes, checkCanPut);
        }
    }

protected:
    void gcMarkReferences() override {
        ZephTypeObject::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    ZephDOMMessage Ask(const char* name, int32_t message) {
        const char* css = ZephHTML::cssPropertyName(name);
        std::u16string cssName(css, css + std::strlen(css));
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        block.text = cssName.data();
        block.textLength = int32_t(cssName.size());
        block.value = kZephStyleNoStyle;
        if (mNodeRef != -2) Send(getEngine(), message, block);
        block.text = nullptr;
        return block;
    }

    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    bool mComputed;
    ZephTypeObject* mOwner;
};

ZephTypeObject* MakeStyle(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType,
                          int32_t computed) {
    return new HTMLStyle(engine, owner, documentID, nodeRef, domType, computed != 0);
}

// ---- Functions ----------------------------------------------------------------------------------

class HTMLFunction final : public ZephFunction {
public:
    HTMLFunction(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t id, int32_t arity, int32_t documentID,
                 int32_t nodeRef, int32_t domType, bool typed)
        : ZephFunction(engine, name, nullptr, arity),
          mOwner(owner),
          mID(id),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mTyped(typed) {
        if (owner) owner->gcMark();
    }

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

protected:
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    ZephValue Table(int32_t message, ZephList* arguments, bool needsIndex, bool answersNode);
    ZephValue Add(ZephList* arguments);

    ZephTypeObject* mOwner;
    int32_t mID;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    bool mTyped;
};

ZephTypeObject* NewFunction(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t id, int32_t arity,
                            int32_t documentID, int32_t nodeRef, int32_t domType, bool typed) {
    return new HTMLFunction(engine, name, owner, id, arity, documentID, nodeRef, domType, typed);
}

ZephValue HTMLFunction::Table(int32_t message, ZephList* arguments, bool needsIndex, bool answersNode) {
    Zeph* engine = getEngine();
    ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
    if (needsIndex) {
        if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
        block.offset = arguments->getValue(0)->ToInt32();
        if (ZephErrors::isError()) return nullptr;
    }
    Send(engine, message, block);
    if (Thrown(engine, block)) return nullptr;
    return answersNode ? NodeOf(engine, block) : ZephGlobals::globalUndefined;
}

ZephValue HTMLFunction::Add(ZephList* arguments) {
    Zeph* engine = getEngine();
    const int32_t count = ZephList::countOf(arguments);
    if (count < 1) return ZephGlobals::globalUndefined;
    ZephValue option = arguments->getValue(0);
    if (!option.isObject()) {
        ZephDOM::throwDOMException(engine, 11);
        return nullptr;
    }
    ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
    if (count > 1) {
        ZephValue before = arguments->getValue(1);
        if (before.isNumber()) {
            // An index: the option goes before the option at that index (at the end past it).
            block.arg2Ref = -2;
            block.offset = before->ToInt32();
            SendOption(engine, block, kZephMsgAddOption, option.asObject());
            return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
        }
        if (!before.isUndefinedOrNull()) {
            if (!before.isObject()) {
                ZephDOM::throwDOMException(engine, kDOMNotFoundErr);
                return nullptr;
            }
            ZephTypeObject* node = before.asObject();
            if (!node->isNode() || (node->getClass() != 23 && node->getClass() != 69))
                return ZephGlobals::globalUndefined;
            block.arg2Ref = static_cast<ZephNode*>(node)->getNodeRef();
            block.arg2Type = static_cast<ZephNode*>(node)->getDOMType();
        }
    }
    block.offset = -1;
    // An option element being added is moved rather than copied.
    if (option.asObject()->isNode()) {
        auto* element = static_cast<ZephNode*>(option.asObject());
        block.argRef = element->getNodeRef();
        block.argType = element->getDOMType();
        block.argDocumentID = element->getNodeDocumentID();
    }
    SendOption(engine, block, kZephMsgAddOption, option.asObject());
    return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
}

ZephValue HTMLFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = ZephList::countOf(arguments);
    switch (mID) {
        case kFnFocus:
        case kFnBlur:
        case kFnSelect:
        case kFnClick:
        case kFnSubmit:
        case kFnReset: {
            static const int32_t kMessages[] = {kZephMsgFocus, kZephMsgBlur,   kZephMsgSelectText,
                                                kZephMsgClick, kZephMsgSubmit, kZephMsgReset};
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            if (mNodeRef != -2) Send(engine, kMessages[mID], block);
            return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
        }
        case kFnInsertAdjacentHTML:
        case kFnInsertAdjacentText: {
            if (count < 2) return ZephGlobals::globalUndefined;
            ZephTypeString* text = arguments->getValue(1)->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            ZephControl::gcLock(text);
            char* where = arguments->getValue(0)->toCharArray();
            ZephControl::gcUnlock(text);
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(where);
                return nullptr;
            }
            static const char* const kPositions[] = {"beforebegin", "afterbegin", "beforeend", "afterend"};
            int32_t position = -1;
            for (int32_t i = 0; i < 4 && where; ++i) {
                if (std::string_view(where).size() == std::strlen(kPositions[i]) &&
                    std::equal(kPositions[i], kPositions[i] + std::strlen(kPositions[i]), where,
                               [](char a, char b) { return a == char(std::tolower(static_cast<unsigned char>(b))); }))
                    position = i;
            }
            ZephMemory::freeChar(where);
            if (position < 0 || mNodeRef == -2) return ZephGlobals::globalUndefined;
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            block.offset = position;
            block.text = text->getUnicode();
            block.textLength = text->getLength();
            Send(engine, mID == kFnInsertAdjacentHTML ? kZephMsgInsertAdjacentHTML : kZephMsgInsertAdjacentText, block);
            Thrown(engine, block);
            return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
        }
        case kFnContains: {
            if (count < 1) return ZephGlobals::globalUndefined;
            ZephValue other = arguments->getValue(0);
            if (!other.isObject() || !other.asObject()->isNode()) return ZephGlobals::globalFalse;
            auto* node = static_cast<ZephNode*>(other.asObject());
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            block.argDocumentID = node->getNodeDocumentID();
            block.argRef = node->getNodeRef();
            block.argType = node->getDOMType();
            Send(engine, kZephMsgContains, block);
            return ZephValue::boolean(block.value != 0);
        }
        case kFnScrollIntoView: {
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            block.offset = count < 1 || arguments->getValue(0)->toBoolValue() ? 1 : 0;
            Send(engine, kZephMsgScrollIntoView, block);
            return ZephGlobals::globalUndefined;
        }
        case kFnItem:
        case kFnNamedItem:
        case kFnTags: {
            if (count < 1) return ZephGlobals::globalUndefined;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            ZephValue found;
            if (mID == kFnTags) {
                // The elements of the scope with a tag name: a DOM Core list over the scope.
                ZephMemory::freeChar(name);
                ZephTypeObject* object = mOwner ? static_cast<HTMLCollection*>(mOwner)->owner() : nullptr;
                ZephValue lookup = object ? object->Get("getElementsByTagName") : ZephValue();
                if (!lookup || !lookup.isObject()) return ZephGlobals::globalUndefined;
                return lookup.asObject()->Call(arguments, object, nullptr);
            }
            if (mID == kFnNamedItem) {
                found =
                    IndexOf(name) >= 0 ? ZephValue() : LookUp(engine, mDocumentID, mNodeRef, mDOMType, mTyped, name);
            } else {
                found = LookUp(engine, mDocumentID, mNodeRef, mDOMType, mTyped, name);
            }
            ZephMemory::freeChar(name);
            if (ZephErrors::isError()) return nullptr;
            if (mID == kFnNamedItem || count < 2) return found ? found : ZephGlobals::globalNull;
            // item(name, index): the index-th entry of that name.
            const ZephValue base = found ? found : ZephGlobals::globalNull;
            ZephTypeObject* object = base->ToObject(engine);
            if (!object || ZephErrors::isError()) return nullptr;
            char* second = arguments->getValue(1)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(second);
                return nullptr;
            }
            ZephValue result = object->Get(second);
            ZephMemory::freeChar(second);
            return result;
        }
        case kFnToString: {
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            block.text = u"href";
            block.textLength = 4;
            if (mNodeRef != -2) Send(engine, kZephMsgGetAttribute, block);
            return TextOf(engine, block, true);
        }
        case kFnInsertCell: return Table(kZephMsgInsertCell, arguments, true, true);
        case kFnDeleteCell: return Table(kZephMsgDeleteCell, arguments, true, false);
        case kFnInsertRow: return Table(kZephMsgInsertRow, arguments, true, true);
        case kFnDeleteRow: return Table(kZephMsgDeleteRow, arguments, true, false);
        case kFnSectionInsertRow: return Table(kZephMsgSectionInsertRow, arguments, true, true);
        case kFnSectionDeleteRow: return Table(kZephMsgSectionDeleteRow, arguments, true, false);
        case kFnCreateTHead: return Table(kZephMsgCreateTHead, arguments, false, true);
        case kFnDeleteTHead: return Table(kZephMsgDeleteTHead, arguments, false, false);
        case kFnCreateTFoot: return Table(kZephMsgCreateTFoot, arguments, false, true);
        case kFnDeleteTFoot: return Table(kZephMsgDeleteTFoot, arguments, false, false);
        case kFnCreateCaption: return Table(kZephMsgCreateCaption, arguments, false, true);
        case kFnDeleteCaption: return Table(kZephMsgDeleteCaption, arguments, false, false);
        case kFnAdd: return Add(arguments);
        case kFnRemove: {
            if (count < 1) return ZephGlobals::globalUndefined;
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            block.offset = arguments->getValue(0)->ToInt32();
            if (ZephErrors::isError()) return nullptr;
            Send(engine, kZephMsgRemoveOption, block);
            return ZephGlobals::globalUndefined;
        }
        case kFnGetPropertyValue:
        case kFnSetProperty:
        case kFnRemoveProperty: {
            // The style's own functions work on the style they were made for, as its names do.
            ZephTypeObject* style = mOwner;
            if (!style || count < 1) return ZephGlobals::globalUndefined;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            ZephValue result = ZephGlobals::globalUndefined;
            if (mID == kFnGetPropertyValue) {
                result = style->Get(name);
            } else if (mID == kFnSetProperty) {
                style->Put(name, count > 1 ? arguments->getValue(1) : ZephGlobals::globalUndefined);
            } else {
                result = style->Get(name);
                if (result && !ZephErrors::isError()) style->Put(name, ZephGlobals::globalNull);
            }
            ZephMemory::freeChar(name);
            (void)thisObject;
            return ZephErrors::isError() ? ZephValue(nullptr) : result;
        }
        default:
            ZephErrors::messageRuntimeWarning(7, "Unknown HTML element function");
            return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
    }
}

// ---- Member tables -------------------------------------------------------------------------------

enum class M : uint8_t {
    Attr,        // attribute text
    AttrFlag,    // attribute presence
    AttrNumber,  // attribute integer
    Text,        // get / set ids, text (missing: empty)
    Flag,        // get / set ids, boolean
    Number,      // get / set ids, integer
    Node,        // get id, node
    Method,      // function id, arity
    Fixed,       // a stored text
    Collection,  // a collection of the kind (typed: kind + 1000)
    Options,     // the select's options collection
    State,       // readyState
    Content,     // the window (get 0) or document (get 1) a frame shows
};

struct Member {
    const char* name;
    M kind;
    int32_t get = 0;                 // message, function id or collection kind
    int32_t set = 0;                 // message, or the arity of a method
    const char16_t* text = nullptr;  // attribute name or stored text
};

constexpr int32_t kTyped = 1000;

constexpr Member kCommon[] = {
    {"id", M::Attr, 0, 0, u"id"},
    {"className", M::Attr, 0, 0, u"class"},
    {"title", M::Attr, 0, 0, u"title"},
    {"lang", M::Attr, 0, 0, u"lang"},
    {"dir", M::Attr, 0, 0, u"dir"},
    {"name", M::Text, kZephMsgName, kZephMsgSetName},
    {"innerHTML", M::Text, kZephMsgInnerHTML, kZephMsgSetInnerHTML},
    {"outerHTML", M::Text, kZephMsgOuterHTML, 0},
    {"innerText", M::Text, kZephMsgInnerText, kZephMsgSetInnerText},
    {"parentElement", M::Node, kZephMsgParentElement},
    {"offsetWidth", M::Number, kZephMsgOffsetWidth},
    {"offsetHeight", M::Number, kZephMsgOffsetHeight},
    {"offsetLeft", M::Number, kZephMsgOffsetLeft},
    {"offsetTop", M::Number, kZephMsgOffsetTop},
    {"offsetParent", M::Node, kZephMsgOffsetParent},
    {"clientWidth", M::Number, kZephMsgClientWidth},
    {"clientHeight", M::Number, kZephMsgClientHeight},
    {"clientLeft", M::Number, kZephMsgClientLeft},
    {"clientTop", M::Number, kZephMsgClientTop},
    {"scrollWidth", M::Number, kZephMsgScrollWidth},
    {"scrollHeight", M::Number, kZephMsgScrollHeight},
    {"scrollLeft", M::Number, kZephMsgScrollLeft, kZephMsgSetScrollLeft},
    {"scrollTop", M::Number, kZephMsgScrollTop, kZephMsgSetScrollTop},
    {"children", M::Collection, kZephCollectionChildren},
    {"focus", M::Method, kFnFocus, 0},
    {"blur", M::Method, kFnBlur, 0},
    {"click", M::Method, kFnClick, 0},
    {"contains", M::Method, kFnContains, 1},
    {"scrollIntoView", M::Method, kFnScrollIntoView, 1},
    {"insertAdjacentHTML", M::Method, kFnInsertAdjacentHTML, 2},
    {"insertAdjacentText", M::Method, kFnInsertAdjacentText, 2},
};

constexpr Member kForm[] = {
    {"elements", M::Collection, kTyped + kZephCollectionForm},
    {"length", M::Number, kZephMsgTypedLength},
    {"submit", M::Method, kFnSubmit, 0},
    {"reset", M::Method, kFnReset, 0},
    {"item", M::Method, kFnItem, 2},
    {"namedItem", M::Method, kFnNamedItem, 1},
    {"action", M::Attr, 0, 0, u"action"},
    {"encoding", M::Attr, 0, 0, u"enctype"},
    {"enctype", M::Attr, 0, 0, u"enctype"},
    {"method", M::Attr, 0, 0, u"method"},
    {"target", M::Attr, 0, 0, u"target"},
    {"acceptCharset", M::Attr, 0, 0, u"accept-charset"},
};

constexpr Member kControl[] = {
    {"value", M::Text, kZephMsgValue, kZephMsgSetValue},
    {"defaultValue", M::Text, kZephMsgDefaultValue, kZephMsgSetDefaultValue},
    {"disabled", M::Flag, kZephMsgDisabled, kZephMsgSetDisabled},
    {"form", M::Node, kZephMsgForm},
    {"accessKey", M::Attr, 0, 0, u"accesskey"},
    {"tabIndex", M::AttrNumber, 0, 0, u"tabindex"},
};

constexpr Member kCheckable[] = {
    {"checked", M::Flag, kZephMsgChecked, kZephMsgSetChecked},
    {"status", M::Flag, kZephMsgChecked, kZephMsgSetChecked},
    {"defaultChecked", M::Flag, kZephMsgDefaultChecked, kZephMsgSetDefaultChecked},
};

constexpr Member kTextInput[] = {
    {"readOnly", M::AttrFlag, 0, 0, u"readonly"},
    {"maxLength", M::AttrNumber, 0, 0, u"maxlength"},
    {"size", M::Attr, 0, 0, u"size"},
    {"select", M::Method, kFnSelect, 0},
};

constexpr Member kInputCommon[] = {
    {"accept", M::Attr, 0, 0, u"accept"},
    {"align", M::Attr, 0, 0, u"align"},
    {"alt", M::Attr, 0, 0, u"alt"},
    {"src", M::Attr, 0, 0, u"src"},
    {"useMap", M::Attr, 0, 0, u"usemap"},
    {"complete", M::Flag, kZephMsgImageComplete},
    {"readyState", M::State},
};

constexpr Member kSelect[] = {
    {"options", M::Options},
    {"length", M::Number, kZephMsgTypedLength, kZephMsgOptionsLength},
    {"selectedIndex", M::Number, kZephMsgSelectedIndex, kZephMsgSetSelectedIndex},
    {"multiple", M::AttrFlag, 0, 0, u"multiple"},
    {"size", M::AttrNumber, 0, 0, u"size"},
    {"add", M::Method, kFnAdd, 2},
    {"remove", M::Method, kFnRemove, 1},
    {"item", M::Method, kFnItem, 2},
};

constexpr Member kOption[] = {
    {"value", M::Text, kZephMsgValue, kZephMsgSetValue},
    {"disabled", M::Flag, kZephMsgDisabled, kZephMsgSetDisabled},
    {"selected", M::Flag, kZephMsgSelected, kZephMsgSetSelected},
    {"defaultSelected", M::Flag, kZephMsgDefaultSelected, kZephMsgSetDefaultSelected},
    {"index", M::Number, kZephMsgOptionIndex},
    {"text", M::Text, kZephMsgOptionText, kZephMsgSetOptionText},
    {"label", M::Attr, 0, 0, u"label"},
    {"form", M::Node, kZephMsgForm},
};

constexpr Member kTextArea[] = {
    {"type", M::Fixed, 0, 0, u"textarea"},  {"readOnly", M::AttrFlag, 0, 0, u"readonly"},
    {"cols", M::AttrNumber, 0, 0, u"cols"}, {"rows", M::AttrNumber, 0, 0, u"rows"},
    {"select", M::Method, kFnSelect, 0},
};

constexpr Member kLabel[] = {
    {"htmlFor", M::Attr, 0, 0, u"for"},
    {"accessKey", M::Attr, 0, 0, u"accesskey"},
    {"form", M::Node, kZephMsgForm},
};

constexpr Member kFormPart[] = {
    {"form", M::Node, kZephMsgForm},
    {"align", M::Attr, 0, 0, u"align"},
};

constexpr Member kOptGroup[] = {
    {"label", M::Attr, 0, 0, u"label"},
    {"disabled", M::AttrFlag, 0, 0, u"disabled"},
};

constexpr Member kLinkParts[] = {
    {"hash", M::Text, kZephMsgLinkHash, kZephMsgLinkHash + 1},
    {"host", M::Text, kZephMsgLinkHost, kZephMsgLinkHost + 1},
    {"hostname", M::Text, kZephMsgLinkHostname, kZephMsgLinkHostname + 1},
    {"pathname", M::Text, kZephMsgLinkPathname, kZephMsgLinkPathname + 1},
    {"port", M::Text, kZephMsgLinkPort, kZephMsgLinkPort + 1},
    {"protocol", M::Text, kZephMsgLinkProtocol, kZephMsgLinkProtocol + 1},
    {"search", M::Text, kZephMsgLinkSearch, kZephMsgLinkSearch + 1},
    {"href", M::Attr, 0, 0, u"href"},
    {"target", M::Attr, 0, 0, u"target"},
    {"toString", M::Method, kFnToString, 0},
};

constexpr Member kAnchor[] = {
    {"text", M::Text, kZephMsgInnerText, kZephMsgSetInnerText},
    {"rel", M::Attr, 0, 0, u"rel"},
    {"type", M::Attr, 0, 0, u"type"},
    {"charset", M::Attr, 0, 0, u"charset"},
    {"hreflang", M::Attr, 0, 0, u"hreflang"},
    {"accessKey", M::Attr, 0, 0, u"accesskey"},
};

constexpr Member kArea[] = {
    {"alt", M::Attr, 0, 0, u"alt"},
    {"coords", M::Attr, 0, 0, u"coords"},
    {"shape", M::Attr, 0, 0, u"shape"},
    {"noHref", M::AttrFlag, 0, 0, u"nohref"},
};

constexpr Member kImage[] = {
    {"src", M::Text, kZephMsgImageSrc, kZephMsgSetImageSrc},
    {"complete", M::Flag, kZephMsgImageComplete},
    {"width", M::Number, kZephMsgImageWidth, kZephMsgSetImageWidth},
    {"height", M::Number, kZephMsgImageHeight, kZephMsgSetImageHeight},
    {"alt", M::Attr, 0, 0, u"alt"},
    {"align", M::Attr, 0, 0, u"align"},
    {"border", M::Attr, 0, 0, u"border"},
    {"hspace", M::Attr, 0, 0, u"hspace"},
    {"vspace", M::Attr, 0, 0, u"vspace"},
    {"longDesc", M::Attr, 0, 0, u"longdesc"},
    {"useMap", M::Attr, 0, 0, u"usemap"},
    {"isMap", M::AttrFlag, 0, 0, u"ismap"},
    {"lowsrc", M::Attr, 0, 0, u"lowsrc"},
    {"lowSrc", M::Attr, 0, 0, u"lowsrc"},
    {"readyState", M::State},
};

constexpr Member kTable[] = {
    {"rows", M::Collection, kTyped + kZephCollectionTableRows},
    {"tBodies", M::Collection, kTyped + kZephCollectionBodies},
    {"caption", M::Node, kZephMsgCaption},
    {"tHead", M::Node, kZephMsgTHead},
    {"tFoot", M::Node, kZephMsgTFoot},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"align", M::Attr, 0, 0, u"align"},
    {"border", M::Attr, 0, 0, u"border"},
    {"cellPadding", M::Attr, 0, 0, u"cellpadding"},
    {"cellSpacing", M::Attr, 0, 0, u"cellspacing"},
    {"frame", M::Attr, 0, 0, u"frame"},
    {"rules", M::Attr, 0, 0, u"rules"},
    {"summary", M::Attr, 0, 0, u"summary"},
    {"width", M::Attr, 0, 0, u"width"},
    {"insertRow", M::Method, kFnInsertRow, 1},
    {"deleteRow", M::Method, kFnDeleteRow, 1},
    {"createTHead", M::Method, kFnCreateTHead, 0},
    {"deleteTHead", M::Method, kFnDeleteTHead, 0},
    {"createTFoot", M::Method, kFnCreateTFoot, 0},
    {"deleteTFoot", M::Method, kFnDeleteTFoot, 0},
    {"createCaption", M::Method, kFnCreateCaption, 0},
    {"deleteCaption", M::Method, kFnDeleteCaption, 0},
};

constexpr Member kSection[] = {
    {"rows", M::Collection, kTyped + kZephCollectionSectionRows},
    {"align", M::Attr, 0, 0, u"align"},
    {"vAlign", M::Attr, 0, 0, u"valign"},
    {"ch", M::Attr, 0, 0, u"char"},
    {"chOff", M::Attr, 0, 0, u"charoff"},
    {"insertRow", M::Method, kFnSectionInsertRow, 1},
    {"deleteRow", M::Method, kFnSectionDeleteRow, 1},
};

constexpr Member kRow[] = {
    {"cells", M::Collection, kTyped + kZephCollectionCells},
    {"rowIndex", M::Number, kZephMsgRowIndex},
    {"sectionRowIndex", M::Number, kZephMsgSectionRowIndex},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"align", M::Attr, 0, 0, u"align"},
    {"vAlign", M::Attr, 0, 0, u"valign"},
    {"ch", M::Attr, 0, 0, u"char"},
    {"chOff", M::Attr, 0, 0, u"charoff"},
    {"insertCell", M::Method, kFnInsertCell, 1},
    {"deleteCell", M::Method, kFnDeleteCell, 1},
};

constexpr Member kCell[] = {
    {"cellIndex", M::Number, kZephMsgCellIndex},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"abbr", M::Attr, 0, 0, u"abbr"},
    {"align", M::Attr, 0, 0, u"align"},
    {"axis", M::Attr, 0, 0, u"axis"},
    {"ch", M::Attr, 0, 0, u"char"},
    {"chOff", M::Attr, 0, 0, u"charoff"},
    {"headers", M::Attr, 0, 0, u"headers"},
    {"height", M::Attr, 0, 0, u"height"},
    {"scope", M::Attr, 0, 0, u"scope"},
    {"vAlign", M::Attr, 0, 0, u"valign"},
    {"width", M::Attr, 0, 0, u"width"},
    {"colSpan", M::AttrNumber, 0, 0, u"colspan"},
    {"rowSpan", M::AttrNumber, 0, 0, u"rowspan"},
    {"noWrap", M::AttrFlag, 0, 0, u"nowrap"},
};

constexpr Member kCaption[] = {{"align", M::Attr, 0, 0, u"align"}};

constexpr Member kColumn[] = {
    {"align", M::Attr, 0, 0, u"align"},   {"ch", M::Attr, 0, 0, u"char"},     {"chOff", M::Attr, 0, 0, u"charoff"},
    {"vAlign", M::Attr, 0, 0, u"valign"}, {"width", M::Attr, 0, 0, u"width"}, {"span", M::AttrNumber, 0, 0, u"span"},
};

constexpr Member kFrame[] = {
    {"src", M::Attr, 0, 0, u"src"},
    {"frameBorder", M::Attr, 0, 0, u"frameborder"},
    {"longDesc", M::Attr, 0, 0, u"longdesc"},
    {"marginHeight", M::Attr, 0, 0, u"marginheight"},
    {"marginWidth", M::Attr, 0, 0, u"marginwidth"},
    {"scrolling", M::Attr, 0, 0, u"scrolling"},
    {"noResize", M::AttrFlag, 0, 0, u"noresize"},
    {"contentWindow", M::Content, 0},
    {"contentDocument", M::Content, 1},
    {"readyState", M::State},
    {"width", M::Attr, 0, 0, u"width"},
    {"height", M::Attr, 0, 0, u"height"},
    {"align", M::Attr, 0, 0, u"align"},
};

constexpr Member kFrameSet[] = {
    {"cols", M::Attr, 0, 0, u"cols"}, {"rows", M::Attr, 0, 0, u"rows"}, {"readyState", M::State}};

constexpr Member kBody[] = {
    {"background", M::Attr, 0, 0, u"background"},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"text", M::Attr, 0, 0, u"text"},
    {"link", M::Attr, 0, 0, u"link"},
    {"aLink", M::Attr, 0, 0, u"alink"},
    {"vLink", M::Attr, 0, 0, u"vlink"},
};

constexpr Member kAligned[] = {{"align", M::Attr, 0, 0, u"align"}};

constexpr Member kScript[] = {
    {"text", M::Text, kZephMsgInnerHTML, kZephMsgSetInnerHTML},
    {"src", M::Attr, 0, 0, u"src"},
    {"type", M::Attr, 0, 0, u"type"},
    {"charset", M::Attr, 0, 0, u"charset"},
    {"defer", M::AttrFlag, 0, 0, u"defer"},
    {"readyState", M::State},
};

constexpr Member kTitle[] = {{"text", M::Text, kZephMsgTitle, kZephMsgSetTitle}};

constexpr Member kLink[] = {
    {"href", M::Attr, 0, 0, u"href"},
    {"rel", M::Attr, 0, 0, u"rel"},
    {"rev", M::Attr, 0, 0, u"rev"},
    {"type", M::Attr, 0, 0, u"type"},
    {"media", M::Attr, 0, 0, u"media"},
    {"target", M::Attr, 0, 0, u"target"},
    {"charset", M::Attr, 0, 0, u"charset"},
    {"hreflang", M::Attr, 0, 0, u"hreflang"},
    {"readyState", M::State},
};

constexpr Member kStyleElement[] = {{"media", M::Attr, 0, 0, u"media"}, {"type", M::Attr, 0, 0, u"type"}};

constexpr Member kMeta[] = {
    {"content", M::Attr, 0, 0, u"content"},
    {"httpEquiv", M::Attr, 0, 0, u"http-equiv"},
    {"scheme", M::Attr, 0, 0, u"scheme"},
};

constexpr Member kFont[] = {
    {"color", M::Attr, 0, 0, u"color"}, {"face", M::Attr, 0, 0, u"face"}, {"size", M::Attr, 0, 0, u"size"}};

constexpr Member kList[] = {
    {"compact", M::AttrFlag, 0, 0, u"compact"},
    {"type", M::Attr, 0, 0, u"type"},
    {"start", M::AttrNumber, 0, 0, u"start"},
};

constexpr Member kListItem[] = {{"type", M::Attr, 0, 0, u"type"}, {"value", M::AttrNumber, 0, 0, u"value"}};

constexpr Member kMap[] = {{"areas", M::Collection, 12}};

constexpr Member kHR[] = {
    {"align", M::Attr, 0, 0, u"align"},
    {"size", M::Attr, 0, 0, u"size"},
    {"width", M::Attr, 0, 0, u"width"},
    {"noShade", M::AttrFlag, 0, 0, u"noshade"},
};

constexpr Member kEmbedded[] = {
    {"src", M::Attr, 0, 0, u"src"},     {"data", M::Attr, 0, 0, u"data"},         {"type", M::Attr, 0, 0, u"type"},
    {"width", M::Attr, 0, 0, u"width"}, {"height", M::Attr, 0, 0, u"height"},     {"align", M::Attr, 0, 0, u"align"},
    {"code", M::Attr, 0, 0, u"code"},   {"codeBase", M::Attr, 0, 0, u"codebase"},
};

const char16_t* InputType(int32_t domType) {
    switch (domType) {
        case 61: return u"button";
        case 62: return u"checkbox";
        case 63: return u"file";
        case 64: return u"hidden";
        case 65: return u"password";
        case 66: return u"radio";
        case 67: return u"reset";
        case 70: return u"submit";
        case 74: return u"image";
        default: return u"text";
    }
}

// A new string of a fixed ASCII text (getString of units would take the units over).
ZephValue ASCIIString(Zeph* engine, const char16_t* text) {
    std::string bytes;
    for (const char16_t* c = text; c && *c; ++c) bytes += char(*c);
    return ZephGlobals::getString(engine, bytes.c_str());
}

void AddMembers(ZephNode& wrapper, std::span<const Member> members) {
    Zeph* engine = wrapper.getEngine();
    const int32_t id = wrapper.getNodeDocumentID();
    const int32_t ref = wrapper.getNodeRef();
    const int32_t type = wrapper.getDOMType();
    for (const Member& member : members) {
        if (wrapper.findProperty(member.name)) continue;  // a class's own member before a common one of the same name
        auto property = [&](HTMLProperty::Kind kind, int32_t get, int32_t set) {
            wrapper.addProperty(new HTMLProperty(engine, member.name, set ? prDontEnum : kROHidden, kind, id, ref, type,
                                                 get, set, member.text));
        };
        switch (member.kind) {
            case M::Attr: property(HTMLProperty::kAttrText, kZephMsgGetAttribute, kZephMsgSetAttribute); break;
            case M::AttrFlag: property(HTMLProperty::kAttrFlag, kZephMsgAttributeFlag, kZephMsgSetAttributeFlag); break;
            case M::AttrNumber:
                property(HTMLProperty::kAttrNumber, kZephMsgAttributeNumber, kZephMsgSetAttributeNumber);
                break;
            case M::Text: property(HTMLProperty::kText, member.get, member.set); break;
            case M::Flag: property(HTMLProperty::kFlag, member.get, member.set); break;
            case M::Number: property(HTMLProperty::kNumber, member.get, member.set); break;
            case M::Node: property(HTMLProperty::kNode, member.get, 0); break;
            case M::Method:
                wrapper.addProperty(new HTMLMethodProperty(engine, member.name, prDontEnum, &wrapper, member.get,
                                                           member.set, id, ref, type, false));
                break;
            case M::Fixed:
                wrapper.ZephTypeObject::Put(member.name, ASCIIString(engine, member.text), kROHidden, false);
                break;
            case M::Collection:
                wrapper.addProperty(new LazyObjectProperty(engine, member.name, kROHidden, MakeCollection, &wrapper, id,
                                                           ref, type, member.get));
                break;
            case M::Options:
                wrapper.addProperty(
                    new LazyObjectProperty(engine, member.name, kROHidden, MakeOptions, &wrapper, id, ref, type, 0));
                break;
            case M::State: property(HTMLProperty::kReadyState, kZephMsgReadyState, 0); break;
            case M::Content:
                property(member.get == 0 ? HTMLProperty::kWindow : HTMLProperty::kWindowDocument, kZephMsgFrameContent,
                         0);
                break;
        }
    }
}

void PutType(ZephNode& wrapper, const char16_t* type) {
    wrapper.ZephTypeObject::Put("type", ASCIIString(wrapper.getEngine(), type), kROHidden, false);
}

// The style name table: script names in byte order, each with its CSS name.
struct StyleName {
    const char* script;
    const char* css;
};

constexpr StyleName kStyleNames[] = {
    {"align", "float"},
    {"backgroundAttachment", "background-attachment"},
    {"backgroundColor", "background-color"},
    {"backgroundImage", "background-image"},
    {"backgroundPosition", "background-position"},
    {"backgroundRepeat", "background-repeat"},
    {"borderBottom", "border-bottom"},
    {"borderBottomColor", "border-bottom-color"},
    {"borderBottomStyle", "border-bottom-style"},
    {"borderBottomWidth", "border-bottom-width"},
    {"borderCollapse", "border-collapse"},
    {"borderColor", "border-color"},
    {"borderLeft", "border-left"},
    {"borderLeftColor", "border-left-color"},
    {"borderLeftStyle", "border-left-style"},
    {"borderLeftWidth", "border-left-width"},
    {"borderRight", "border-right"},
    {"borderRightColor", "border-right-color"},
    {"borderRightStyle", "border-right-style"},
    {"borderRightWidth", "border-right-width"},
    {"borderSpacing", "border-spacing"},
    {"borderStyle", "border-style"},
    {"borderTop", "border-top"},
    {"borderTopColor", "border-top-color"},
    {"borderTopStyle", "border-top-style"},
    {"borderTopWidth", "border-top-width"},
    {"borderWidth", "border-width"},
    {"captionSide", "caption-side"},
    {"counterIncrement", "counter-increment"},
    {"counterReset", "counter-reset"},
    {"cssFloat", "float"},
    {"cueAfter", "cue-after"},
    {"cueBefore", "cue-before"},
    {"emptyCells", "empty-cells"},
    {"fontFamily", "font-family"},
    {"fontSize", "font-size"},
    {"fontSizeAdjust", "font-size-adjust"},
    {"fontStretch", "font-stretch"},
    {"fontStyle", "font-style"},
    {"fontVariant", "font-variant"},
    {"fontWeight", "font-weight"},
    {"letterSpacing", "letter-spacing"},
    {"lineHeight", "line-height"},
    {"listStyle", "list-style"},
    {"listStyleImage", "list-style-image"},
    {"listStylePosition", "list-style-position"},
    {"listStyleType", "list-style-type"},
    {"marginBottom", "margin-bottom"},
    {"marginLeft", "margin-left"},
    {"marginRight", "margin-right"},
    {"marginTop", "margin-top"},
    {"markerOffset", "marker-offset"},
    {"maxHeight", "max-height"},
    {"maxWidth", "max-width"},
    {"minHeight", "min-height"},
    {"minWidth", "min-width"},
    {"outlineColor", "outline-color"},
    {"outlineStyle", "outline-style"},
    {"outlineWidth", "outline-width"},
    {"paddingBottom", "padding-bottom"},
    {"paddingLeft", "padding-left"},
    {"paddingRight", "padding-right"},
    {"paddingTop", "padding-top"},
    {"pageBreakAfter", "page-break-after"},
    {"pageBreakBefore", "page-break-before"},
    {"pageBreakInside", "page-break-inside"},
    {"pauseAfter", "pause-after"},
    {"pauseBefore", "pause-before"},
    {"pitchRange", "pitch-range"},
    {"playDuring", "play-during"},
    {"speakHeader", "speak-header"},
    {"speakNumeral", "speak-numeral"},
    {"speakPunctuation", "speak-punctuation"},
    {"speechRate", "speech-rate"},
    {"styleFloat", "float"},
    {"tableLayout", "table-layout"},
    {"textAlign", "text-align"},
    {"textDecoration", "text-decoration"},
    {"textIndent", "text-indent"},
    {"textShadow", "text-shadow"},
    {"textTransform", "text-transform"},
    {"unicodeBidi", "unicode-bidi"},
    {"verticalAlign", "vertical-align"},
    {"voiceFamily", "voice-family"},
    {"whiteSpace", "white-space"},
    {"wordSpacing", "word-spacing"},
    {"zIndex", "z-index"},
};
static_assert(std::size(kStyleNames) == 87);

constexpr bool StyleNamesSorted() {
    for (size_t i = 1; i < std::size(kStyleNames); ++i) {
        if (std::string_view(kStyleNames[i - 1].script) >= std::string_view(kStyleNames[i].script)) return false;
    }
    return true;
}
static_assert(StyleNamesSorted());

// ---- Image and Option ---------------------------------------------------------------------------

class HTMLImageConstructor final : public ZephFunction {
public:
    HTMLImageConstructor(Zeph* engine, ZephTypeObject* prototype) : ZephFunction(engine, "Image", nullptr, 2) {
        ZephTypeObject::Put("prototype", prototype, kConstantAttributes, false);
    }

    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) override {
        return Construct(arguments, scope);
    }

    // A new image element outside the tree: it loads when its src is set and can be put
    // into the page like any element.
    ZephValue Construct(ZephList* arguments, ZephTypeObject*) override {
        Zeph* engine = getEngine();
        ZephDOMMessage block = Block(engine->getDocumentID(), -1, 76);
        Send(engine, kZephMsgNewImage, block);
        if (block.resultRef == -2) return ZephGlobals::globalNull;
        ZephValue image = NodeOf(engine, block);
        ZephTypeObject* object = image.isObject() ? image.asObject() : nullptr;
        if (!object) return image;
        const int32_t count = ZephList::countOf(arguments);
        ZephControl::gcLock(object);
        if (count > 0 && !arguments->getValue(0).isUndefinedOrNull()) object->Put("width", arguments->getValue(0));
        if (count > 1 && !ZephErrors::isError() && !arguments->getValue(1).isUndefinedOrNull())
            object->Put("height", arguments->getValue(1));
        ZephControl::gcUnlock(object);
        return ZephErrors::isError() ? ZephValue(nullptr) : image;
    }
};

constexpr int32_t kClassDOMParser = 102;
constexpr int32_t kClassXMLSerializer = 103;

// DOMParser's parseFromString and XMLSerializer's serializeToString: a text becomes a new XML
// document of the page's, a node of any document its markup.
class DOMTextFunction final : public ZephFunction {
public:
    DOMTextFunction(Zeph* engine, const char* name, bool parse)
        : ZephFunction(engine, name, nullptr, parse ? 2 : 1), mParse(parse) {}

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) override {
        Zeph* engine = getEngine();
        const int32_t count = ZephList::countOf(arguments);
        const int32_t owner = mParse ? kClassDOMParser : kClassXMLSerializer;
        if (!thisObject || thisObject->getClass() != owner || count < 1) return ZephGlobals::globalUndefined;
        ZephDOMMessage block;
        block.documentID = engine->getDocumentID();
        if (!mParse) {
            ZephValue value = arguments->getValue(0);
            if (!value.isObject() || !value.asObject()->isNode()) return ZephGlobals::globalUndefined;
            auto* node = static_cast<ZephNode*>(value.asObject());
            block.argDocumentID = node->getNodeDocumentID();
            block.argRef = node->getNodeRef();
            block.argType = node->getDOMType();
            Send(engine, kZephMsgSerialize, block);
            if (Thrown(engine, block)) return nullptr;
            return TextOf(engine, block, true);
        }
        ZephTypeString* text = arguments->getValue(0)->ToString();
        if (!text || ZephErrors::isError()) return nullptr;
        block.text = text->getUnicode();
        block.textLength = text->getLength();
        Send(engine, kZephMsgParseXML, block);
        if (Thrown(engine, block)) return nullptr;
        ZephTypeObject* document = block.value != 0 ? ZephDOM::createXMLDocument(*engine, block.value) : nullptr;
        return document ? ZephValue(document) : ZephGlobals::globalNull;
    }

private:
    bool mParse;
};

// new DOMParser() and new XMLSerializer() (called without new, the same): plain objects of
// their class whose one method lives on the prototype.
class DOMTextConstructor final : public ZephFunction {
public:
    DOMTextConstructor(Zeph* engine, bool parse, ZephTypeObject* prototype)
        : ZephFunction(engine, parse ? "DOMParser" : "XMLSerializer", nullptr, 0),
          mPrototype(prototype),
          mParse(parse) {
        ZephTypeObject::Put("prototype", prototype, kConstantAttributes, false);
    }

    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) override {
        return Construct(arguments, scope);
    }
    ZephValue Construct(ZephList*, ZephTypeObject*) override {
        auto* made = new ZephTypeObject(getEngine(), mPrototype);
        made->setClass(mParse ? kClassDOMParser : kClassXMLSerializer);
        return made;
    }

protected:
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        if (mPrototype) mPrototype->gcMark();
    }

private:
    ZephTypeObject* mPrototype;
    bool mParse;
};

class HTMLOptionConstructor final : public ZephFunction {
public:
    HTMLOptionConstructor(Zeph* engine, ZephTypeObject* prototype)
        : ZephFunction(engine, "Option", nullptr, 4), mPrototype(prototype) {
        ZephTypeObject::Put("prototype", prototype, kConstantAttributes, false);
    }

    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) override {
        return Construct(arguments, scope);
    }

    // A plain object with the four values an options collection reads when it is put in.
    ZephValue Construct(ZephList* arguments, ZephTypeObject*) override {
        Zeph* engine = getEngine();
        const int32_t count = ZephList::countOf(arguments);
        ZephValue texts[2] = {ZephGlobals::getString(engine, nullptr, 0), ZephGlobals::getString(engine, nullptr, 0)};
        for (int32_t i = 0; i < 2 && i < count; ++i) {
            ZephTypeString* text = arguments->getValue(i)->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            texts[i] = text;
        }
        const bool defaultSelected = count > 2 && arguments->getValue(2)->toBoolValue();
        const bool selected = count > 3 && arguments->getValue(3)->toBoolValue();
        auto* option = new ZephTypeObject(engine, mPrototype);
        option->setClass(kClassOption);
        option->Put("text", texts[0], prDontEnum);
        option->Put("value", texts[1], prDontEnum);
        option->Put("defaultSelected", ZephValue::boolean(defaultSelected), prDontEnum);
        option->Put("selected", ZephValue::boolean(selected), prDontEnum);
        option->Put("index", ZephValue::number(-1), kROHidden);
        return option;
    }

protected:
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        if (mPrototype) mPrototype->gcMark();
    }

private:
    ZephTypeObject* mPrototype;
};

}  // namespace ZephHTMLParts

namespace P = ZephHTMLParts;

int32_t ZephHTML::classOf(int32_t domType) {
    switch (domType) {
        case 10: return 20;
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 70:
        case 71:
        case 74: return 21;
        case 68:
        case 69: return 22;
        case 73: return 23;
        case 11: return 24;
        case 12: return 25;
        case 13: return 26;
        case 17: return 27;
        case 16: return 28;
        case 18: return 29;
        case 19: return 30;
        case 21: return 31;
        case 22: return 32;
        case 20: return 33;
        case 23: return 34;
        case 24: return 35;
        case 25: return 36;
        case 26: return 37;
        case 27: return 38;
        case 28: return 39;
        case 29: return 40;
        case 30: return 41;
        case 31: return 42;
        case 32: return 43;
        case 39: return 44;
        case 40: return 45;
        case 41: return 46;
        case 33: return 47;
        case 34: return 48;
        case 35: return 49;
        case 36: return 50;
        case 37: return 51;
        case 38: return 52;
        case 14: return 53;
        case 42: return 54;
        case 43: return 55;
        case 44: return 56;
        case 45: return 57;
        case 46: return 58;
        case 47: return 59;
        case 48: return 60;
        case 49: return 61;
        case 50: return 62;
        case 51: return 63;
        case 52: return 64;
        case 53: return 65;
        case 54: return 66;
        case 55: return 67;
        case 56: return 68;
        case 57: return 69;
        case 72: return 70;
        case 58:
        case 59:
        case 60: return 71;
        case 15: return 72;
        default: return 16;
    }
}

ZephTypeObject* ZephHTML::prototypeOf(Zeph* engine, int32_t domType) {
    const int32_t classID = classOf(domType);
    if (classID < P::kFirstSlotClass || classID > P::kLastSlotClass)
        return P::SlotPrototype(engine, P::kSlotHTMLElement);
    ZephTypeObject* own = engine->prototypes[size_t(P::kFirstClassSlot + classID - P::kFirstSlotClass)];
    return own ? own : P::SlotPrototype(engine, P::kSlotHTMLElement);
}

void ZephHTML::addElementMembers(ZephNode& wrapper) {
    const int32_t type = wrapper.getDOMType();
    switch (type) {
        case 10: P::AddMembers(wrapper, P::kForm); break;
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 70:
        case 71:
        case 74:
            P::PutType(wrapper, P::InputType(type));
            P::AddMembers(wrapper, P::kControl);
            if (type == 62 || type == 66) P::AddMembers(wrapper, P::kCheckable);
            if (type == 65 || type == 71) P::AddMembers(wrapper, P::kTextInput);
            P::AddMembers(wrapper, P::kInputCommon);
            break;
        case 68:
        case 69:
            P::PutType(wrapper, type == 69 ? u"select-multiple" : u"select-one");
            P::AddMembers(wrapper, P::kSelect);
            P::AddMembers(wrapper, P::kControl);
            break;
        case 72:
            P::AddMembers(wrapper, P::kTextArea);
            P::AddMembers(wrapper, P::kControl);
            break;
        case 58:
        case 59:
        case 60:
            P::PutType(wrapper, type == 58 ? u"submit" : type == 59 ? u"reset" : u"button");
            P::AddMembers(wrapper, P::kControl);
            break;
        case 73: P::AddMembers(wrapper, P::kOption); break;
        case 57: P::AddMembers(wrapper, P::kOptGroup); break;
        case 44: P::AddMembers(wrapper, P::kLabel); break;
        case 45:
        case 46:
        case 38: P::AddMembers(wrapper, P::kFormPart); break;
        case 11:
            P::AddMembers(wrapper, P::kAnchor);
            P::AddMembers(wrapper, P::kLinkParts);
            break;
        case 12:
            P::AddMembers(wrapper, P::kArea);
            P::AddMembers(wrapper, P::kLinkParts);
            break;
        case 13: P::AddMembers(wrapper, P::kImage); break;
        case 27: P::AddMembers(wrapper, P::kTable); break;
        case 28: P::AddMembers(wrapper, P::kCaption); break;
        case 29: P::AddMembers(wrapper, P::kColumn); break;
        case 30: P::AddMembers(wrapper, P::kSection); break;
        case 31: P::AddMembers(wrapper, P::kRow); break;
        case 32: P::AddMembers(wrapper, P::kCell); break;
        case 39: P::AddMembers(wrapper, P::kFrameSet); break;
        case 40:
        case 41: P::AddMembers(wrapper, P::kFrame); break;
        case 14:
        case 15:
        case 42: P::AddMembers(wrapper, P::kEmbedded); break;
        case 16: P::AddMembers(wrapper, P::kBody); break;
        case 17: P::AddMembers(wrapper, P::kScript); break;
        case 18:
        case 21:
        case 22: P::AddMembers(wrapper, P::kAligned); break;
        case 20: P::AddMembers(wrapper, P::kHR); break;
        case 26: P::AddMembers(wrapper, P::kTitle); break;
        case 35: P::AddMembers(wrapper, P::kLink); break;
        case 25: P::AddMembers(wrapper, P::kStyleElement); break;
        case 36: P::AddMembers(wrapper, P::kMeta); break;
        case 53:
        case 54: P::AddMembers(wrapper, P::kFont); break;
        case 47:
        case 48:
        case 49:
        case 50:
        case 51: P::AddMembers(wrapper, P::kList); break;
        case 52: P::AddMembers(wrapper, P::kListItem); break;
        case 56: P::AddMembers(wrapper, P::kMap); break;
        default: break;
    }
    P::AddMembers(wrapper, P::kCommon);
    Zeph* engine = wrapper.getEngine();
    const int32_t id = wrapper.getNodeDocumentID();
    const int32_t ref = wrapper.getNodeRef();
    // Every element below, for pages of the old object model (a site setting).
    if (engine->compatFlags & 1)
        wrapper.addProperty(new P::LazyObjectProperty(engine, "all", P::kROHidden, P::MakeCollection, &wrapper, id, ref,
                                                      type, kZephCollectionAll));
    wrapper.addProperty(
        new P::LazyObjectProperty(engine, "style", P::kROHidden, P::MakeStyle, &wrapper, id, ref, type, 0));
    wrapper.addProperty(
        new P::LazyObjectProperty(engine, "currentStyle", P::kROHidden, P::MakeStyle, &wrapper, id, ref, type, 1));
    wrapper.ZephTypeObject::Put("document", engine->getDocument() ? engine->getDocument() : ZephGlobals::globalNull,
                                P::kROHidden, false);
}

void ZephHTML::addDocumentMembers(Zeph& engine, ZephTypeObject* document) {
    const int32_t id = engine.documentID;
    auto text = [&](const char* name, int32_t get, int32_t set, int32_t attributes) {
        document->addProperty(
            new P::HTMLProperty(&engine, name, attributes, P::HTMLProperty::kText, id, -1, 76, get, set));
    };
    text("title", kZephMsgTitle, kZephMsgSetTitle, prDontEnum | prReadCheck | prWriteCheck);
    text("cookie", kZephMsgCookie, kZephMsgSetCookie, prDontEnum | prReadCheck | prWriteCheck);
    document->addProperty(new ZephHostCharProperty(&engine, "URL", P::kROHidden | prReadCheck, kZephMsgDocumentURL, 0));
    text("referrer", kZephMsgReferrer, 0, P::kROHidden | prReadCheck);
    text("lastModified", kZephMsgLastModified, 0, P::kROHidden | prReadCheck);
    static const struct {
        const char* name;
        int32_t kind;
    } kCollections[] = {
        {"images", 13},
        {"forms", kZephCollectionForm},
        {"links", kZephCollectionLinks},
        {"anchors", kZephCollectionAnchors},
        {"applets", 14},
        {"embeds", 15},
        {"scripts", 17},
    };
    if (engine.compatFlags & 1)
        document->addProperty(new P::LazyObjectProperty(&engine, "all", P::kROHidden, P::MakeCollection, document, id,
                                                        -1, 76, kZephCollectionAll));
    for (const auto& collection : kCollections)
        document->addProperty(new P::LazyObjectProperty(&engine, collection.name, P::kROHidden, P::MakeCollection,
                                                        document, id, -1, 76, collection.kind));
    document->addProperty(new P::HTMLProperty(&engine, "readyState", P::kROHidden, P::HTMLProperty::kReadyState, id, -1,
                                              76, kZephMsgReadyState, 0));
    document->addProperty(new P::HTMLProperty(&engine, "activeElement", P::kROHidden, P::HTMLProperty::kNode, id, -1,
                                              76, kZephMsgActiveElement, 0));
    // plugins is the embeds collection under a second name.
    document->Put("plugins", document->Get("embeds"), P::kROHidden, false);
    document->Put("compatMode", ZephGlobals::getString(&engine, "CSS1Compat"), P::kROHidden, false);
    static const struct {
        const char* name;
        int32_t get;
    } kColours[] = {
        {"alinkColor", kZephMsgActiveLinkColor},  {"bgColor", kZephMsgBackgroundColor},
        {"fgColor", kZephMsgTextColor},           {"linkColor", kZephMsgLinkColor},
        {"vlinkColor", kZephMsgVisitedLinkColor},
    };
    for (const auto& colour : kColours) text(colour.name, colour.get, colour.get + 1, prDontEnum | prWriteCheck);
}

bool ZephHTML::hasNamedAccess(int32_t domType) { return domType == 10 || domType == 68 || domType == 69; }

ZephValue ZephHTML::namedItem(Zeph* engine, int32_t documentID, int32_t nodeRef, int32_t domType, const char* name) {
    if (domType == 76) return P::LookUp(engine, documentID, -1, 76, false, name);
    if (domType == 10) return P::LookUp(engine, documentID, nodeRef, kZephCollectionForm, true, name);
    // A select answers its options by index only.
    if (P::IndexOf(name) < 0) return ZephValue();
    return P::LookUp(engine, documentID, nodeRef, domType, true, name);
}

bool ZephHTML::putOptionByName(Zeph* engine, int32_t documentID, int32_t nodeRef, int32_t domType, const char* name,
                               ZephValue value) {
    const int64_t index = P::IndexOf(name);
    if (index < 0) return false;
    P::PutOption(engine, documentID, nodeRef, domType, uint32_t(index), value);
    return true;
}

void ZephHTML::createPrototypes(Zeph& engine) {
    ZephTypeObject* element = engine.prototypes[P::kSlotHTMLElement];
    for (int32_t classID = P::kFirstSlotClass; classID <= P::kLastSlotClass; ++classID) {
        ZephTypeObject* parent = classID <= P::kClassOptionsCollection ? engine.prototypes[kProtoObject] : element;
        if (classID == P::kClassOptionsCollection) parent = engine.prototypes[size_t(P::kFirstClassSlot)];
        engine.prototypes[size_t(P::kFirstClassSlot + classID - P::kFirstSlotClass)] =
            new ZephTypeObject(&engine, parent ? parent : engine.prototypes[kProtoObject]);
    }
}

void ZephHTML::createConstructors(Zeph& engine, ZephTypeObject* holder) {
    for (int32_t classID = P::kFirstSlotClass; classID <= P::kLastSlotClass; ++classID) {
        ZephTypeObject* prototype = engine.prototypes[size_t(P::kFirstClassSlot + classID - P::kFirstSlotClass)];
        if (!prototype) return;
        // The interface objects answer instanceof through their prototype.
        auto* constructor = new ZephFunction(&engine, ZephTypeObject::getClassName(classID), nullptr, 0);
        constructor->Put("prototype", prototype, kConstantAttributes, false);
        prototype->Put("constructor", constructor, prDontEnum, false);
        holder->Put(ZephTypeObject::getClassName(classID), constructor, prDontEnum, false);
    }
    ZephTypeObject* image = prototypeOf(&engine, 13);
    holder->Put("Image", new P::HTMLImageConstructor(&engine, image), prDontEnum, false);
    auto* option = new ZephTypeObject(&engine, engine.prototypes[kProtoObject]);
    holder->Put("Option", new P::HTMLOptionConstructor(&engine, option), prDontEnum, false);
    for (const bool parse : {true, false}) {
        auto* prototype = new ZephTypeObject(&engine, engine.prototypes[kProtoObject]);
        const char* method = parse ? "parseFromString" : "serializeToString";
        prototype->Put(method, new P::DOMTextFunction(&engine, method, parse), prDontEnum, false);
        auto* constructor = new P::DOMTextConstructor(&engine, parse, prototype);
        prototype->Put("constructor", constructor, prDontEnum, false);
        holder->Put(parse ? "DOMParser" : "XMLSerializer", constructor, prDontEnum, false);
    }
}

const char* ZephHTML::cssPropertyName(const char* scriptName) {
    if (!scriptName) return nullptr;
    const std::string_view wanted(scriptName);
    const auto* end = std::end(P::kStyleNames);
    const auto* found =
        std::lower_bound(std::begin(P::kStyleNames), end, wanted,
                         [](const P::StyleName& entry, std::string_view name) { return entry.script < name; });
    return found != end && found->script == wanted ? found->css : scriptName;
}
