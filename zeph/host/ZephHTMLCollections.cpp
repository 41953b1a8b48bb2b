// The live HTML collections (forms, images, rows, cells, a form's elements) and a select's
// options collection: each read, write and look-up asks the document.

#include "zeph/host/ZephHTML.h"

#include "zeph/ZephArray.h"
#include "zeph/ZephControl.h"
#include "zeph/host/ZephHTMLParts.h"

#include <cstring>

namespace ZephHTMLParts {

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

}  // namespace ZephHTMLParts
