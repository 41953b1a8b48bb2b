// The HTML element and collection functions, and the constructors scripts call by name
// (Image, Option, the DOM text helpers).

#include "zeph/host/ZephHTML.h"

#include "zeph/ZephControl.h"
#include "zeph/ZephFunction.h"
#include "zeph/host/ZephHTMLParts.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace ZephHTMLParts {

// ---- Functions ----------------------------------------------------------------------------------

class HTMLFunction final : public ZephFunction {
public:
    // One native method, tied when it is made to a document, a node and a type. Call works on
    // these and not on its this object: a focus function taken from one element and called on
    // another still addresses the first.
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
    // Call reads mOwner for the tags function and the style functions, so the owner has to stay
    // alive as long as the function can be reached.
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    ZephValue Table(int32_t message, ZephList* arguments, bool needsIndex, bool answersNode);
    ZephValue Add(ZephList* arguments);

    // The collection or style the function was made for, depending on mID; it may be null, and the
    // cases that use it test for that.
    ZephTypeObject* mOwner;
    int32_t mID;
    int32_t mDocumentID;
    // -2 means there is no node. The focus group, the insertAdjacent functions and toString then
    // send no message.
    int32_t mNodeRef;
    int32_t mDOMType;
    // Handed on to LookUp, where it chooses between the typed and the plain item message.
    bool mTyped;
};

// HTMLFunction is defined in this source only, so other code makes its functions through this
// call.
ZephTypeObject* NewFunction(Zeph* engine, const char* name, ZephTypeObject* owner, int32_t id, int32_t arity,
                            int32_t documentID, int32_t nodeRef, int32_t domType, bool typed) {
    return new HTMLFunction(engine, name, owner, id, arity, documentID, nodeRef, domType, typed);
}

// Common body of the table functions: an optional index goes out in offset, and the answer is
// either the node the document made or undefined. The insert and create functions ask for the
// node, the delete functions do not.
ZephValue HTMLFunction::Table(int32_t message, ZephList* arguments, bool needsIndex, bool answersNode) {
    Zeph* engine = getEngine();
    ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
    if (needsIndex) {
        // A missing index ends the call with undefined, and no message is sent.
        if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
        block.offset = arguments->getValue(0)->ToInt32();
        if (ZephErrors::isError()) return nullptr;
    }
    Send(engine, message, block);
    // A null result tells the interpreter that an exception is pending; undefined is an ordinary
    // answer.
    if (Thrown(engine, block)) return nullptr;
    return answersNode ? NodeOf(engine, block) : ZephGlobals::globalUndefined;
}

// Adds an option to a select. The second argument chooses the place: a number is an index, an
// option or group object is the node to insert before, and null, undefined or nothing leaves the
// place open. SendOption then reads the option's four values and sends them with the block.
ZephValue HTMLFunction::Add(ZephList* arguments) {
    Zeph* engine = getEngine();
    const int32_t count = ZephList::countOf(arguments);
    if (count < 1) return ZephGlobals::globalUndefined;
    ZephValue option = arguments->getValue(0);
    // Anything that is not an object raises DOM exception 11 before a message is built.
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
            // Classes 23 and 69 are what classOf gives for types 73 and 57. Any other object as
            // the place makes the call return undefined without adding anything.
            if (!node->isNode() || (node->getClass() != 23 && node->getClass() != 69))
                return ZephGlobals::globalUndefined;
            block.arg2Ref = static_cast<ZephNode*>(node)->getNodeRef();
            block.arg2Type = static_cast<ZephNode*>(node)->getDOMType();
        }
    }
    // -1 says that no index was given, so the place comes from arg2Ref if that was filled in
    // above.
    block.offset = -1;
    // An option element being added is moved rather than copied.
    if (option.asObject()->isNode()) {
        auto* element = static_cast<ZephNode*>(option.asObject());
        block.argRef = element->getNodeRef();
        block.argType = element->getDOMType();
        // The element can belong to another document than the select, so its own document id
        // travels with the reference.
        block.argDocumentID = element->getNodeDocumentID();
    }
    SendOption(engine, block, kZephMsgAddOption, option.asObject());
    return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
}

// Dispatches on mID. Cases that can fail return a null value if an error is pending and otherwise
// an answer, often undefined.
ZephValue HTMLFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    // Script can re-enter native functions without end, so the stack is checked before any work is
    // done.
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
            // Indexed directly by mID, so the ids from kFnFocus to kFnReset must be 0 to 5 in the
            // order of this table. A new id may not be put between them without a matching entry
            // here.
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
            // Converting the other argument can allocate or run script, and so start a collection.
            // The lock keeps the text alive until that conversion is over.
            ZephControl::gcLock(text);
            char* where = arguments->getValue(0)->toCharArray();
            ZephControl::gcUnlock(text);
            if (ZephErrors::isError()) {
                // The converted characters belong to this function, so each way out has to free
                // them.
                ZephMemory::freeChar(where);
                return nullptr;
            }
            static const char* const kPositions[] = {"beforebegin", "afterbegin", "beforeend", "afterend"};
            int32_t position = -1;
            // Finds the place without regard to case. The lengths are compared first, which keeps
            // std::equal inside the script's text. "BeforeEnd" has 9 characters, matches only the
            // length of "beforeend", and gives position 2.
            for (int32_t i = 0; i < 4 && where; ++i) {
                if (std::string_view(where).size() == std::strlen(kPositions[i]) &&
                    std::equal(kPositions[i], kPositions[i] + std::strlen(kPositions[i]), where,
                               [](char a, char b) { return a == char(std::tolower(static_cast<unsigned char>(b))); }))
                    position = i;
            }
            ZephMemory::freeChar(where);
            // An unknown place word is ignored: the call returns undefined and raises no error.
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
            // A value that is not a node cannot be inside the element, so the answer is false
            // without asking the document.
            if (!other.isObject() || !other.asObject()->isNode()) return ZephGlobals::globalFalse;
            auto* node = static_cast<ZephNode*>(other.asObject());
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            // The other node's document is sent as well, because a reference is only meaningful
            // together with its document.
            block.argDocumentID = node->getNodeDocumentID();
            block.argRef = node->getNodeRef();
            block.argType = node->getDOMType();
            Send(engine, kZephMsgContains, block);
            return ZephValue::boolean(block.value != 0);
        }
        case kFnScrollIntoView: {
            ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
            // The conditional covers the whole "or": without an argument offset is 1, with true it
            // is 1, with false it is 0.
            block.offset = count < 1 || arguments->getValue(0)->toBoolValue() ? 1 : 0;
            Send(engine, kZephMsgScrollIntoView, block);
            return ZephGlobals::globalUndefined;
        }
        case kFnItem:
        case kFnNamedItem:
        case kFnTags: {
            if (count < 1) return ZephGlobals::globalUndefined;
            // Converted for all three functions, and a failing conversion ends the call here. tags
            // passes on the original arguments, so it frees this copy at once.
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            ZephValue found;
            if (mID == kFnTags) {
                // The elements of the scope with a tag name: a DOM Core list over the scope.
                ZephMemory::freeChar(name);
                // The cast relies on tags being made only for collections. The search starts from
                // the object that owns the collection, and the method is found by name on it, so a
                // script's replacement would be called.
                ZephTypeObject* object = mOwner ? static_cast<HTMLCollection*>(mOwner)->owner() : nullptr;
                ZephValue lookup = object ? object->Get("getElementsByTagName") : ZephValue();
                if (!lookup || !lookup.isObject()) return ZephGlobals::globalUndefined;
                // The owner is passed as this, so the search covers that object's subtree.
                return lookup.asObject()->Call(arguments, object, nullptr);
            }
            if (mID == kFnNamedItem) {
                // A name that reads as an index is not looked up here: namedItem("3") gives null,
                // while item("3") takes the entry at index 3 and, if there is none, tries "3" as a
                // name.
                found =
                    IndexOf(name) >= 0 ? ZephValue() : LookUp(engine, mDocumentID, mNodeRef, mDOMType, mTyped, name);
            } else {
                found = LookUp(engine, mDocumentID, mNodeRef, mDOMType, mTyped, name);
            }
            ZephMemory::freeChar(name);
            if (ZephErrors::isError()) return nullptr;
            // An empty look-up becomes null for scripts. namedItem ignores further arguments; item
            // goes on only when a second one is present.
            if (mID == kFnNamedItem || count < 2) return found ? found : ZephGlobals::globalNull;
            // item(name, index): the index-th entry of that name.
            const ZephValue base = found ? found : ZephGlobals::globalNull;
            // LookUp gives an Array when several entries share the name, so item("a", 1) reads
            // member "1" of that Array, the second entry called "a".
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
            // A link turns into its address as text, so the href attribute is requested and its
            // value is the answer.
            block.text = u"href";
            block.textLength = 4;
            if (mNodeRef != -2) Send(engine, kZephMsgGetAttribute, block);
            return TextOf(engine, block, true);
        }
        // The two flags say whether argument 0 is needed as an index and whether the new node is
        // returned. Creating and deleting heads, feet and captions needs no index, since no
        // position has to be chosen.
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
            // The option is named by its index; a failed conversion returns before anything is
            // removed.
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
            // Without a style or a property name there is nothing to work on, and the answer is
            // undefined.
            if (!style || count < 1) return ZephGlobals::globalUndefined;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            ZephValue result = ZephGlobals::globalUndefined;
            if (mID == kFnGetPropertyValue) {
                // Goes through the style's ordinary Get and Put, so these functions and direct
                // member access give the same values.
                result = style->Get(name);
            } else if (mID == kFnSetProperty) {
                // A missing value is written as undefined, not skipped.
                style->Put(name, count > 1 ? arguments->getValue(1) : ZephGlobals::globalUndefined);
            } else {
                // The old value is read before the write because it is the result of the call. If
                // reading fails, the property is left as it was.
                result = style->Get(name);
                if (result && !ZephErrors::isError()) style->Put(name, ZephGlobals::globalNull);
            }
            ZephMemory::freeChar(name);
            (void)thisObject;
            // An error from Get or Put takes precedence over a value already read.
            return ZephErrors::isError() ? ZephValue(nullptr) : result;
        }
        default:
            ZephErrors::messageRuntimeWarning(7, "Unknown HTML element function");
            return ZephErrors::isError() ? ZephValue(nullptr) : ZephGlobals::globalUndefined;
    }
}

// ---- Image and Option ---------------------------------------------------------------------------

class HTMLImageConstructor final : public ZephFunction {
public:
    // The prototype is stored as a constant property of the constructor, which also keeps it
    // reachable; no separate field is needed.
    HTMLImageConstructor(Zeph* engine, ZephTypeObject* prototype) : ZephFunction(engine, "Image", nullptr, 2) {
        ZephTypeObject::Put("prototype", prototype, kConstantAttributes, false);
    }

    bool canConstruct() override { return true; }
    // Image(...) without new does the same as new Image(...).
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) override {
        return Construct(arguments, scope);
    }

    // A new image element outside the tree: it loads when its src is set and can be put
    // into the page like any element.
    ZephValue Construct(ZephList* arguments, ZephTypeObject*) override {
        Zeph* engine = getEngine();
        // The new element belongs to the engine's own document; -1 and 76 address that document,
        // as no node exists yet.
        ZephDOMMessage block = Block(engine->getDocumentID(), -1, 76);
        Send(engine, kZephMsgNewImage, block);
        // -2 is the "no node" answer, here meaning that no image was made. Scripts get null and no
        // exception.
        if (block.resultRef == -2) return ZephGlobals::globalNull;
        ZephValue image = NodeOf(engine, block);
        ZephTypeObject* object = image.isObject() ? image.asObject() : nullptr;
        if (!object) return image;
        const int32_t count = ZephList::countOf(arguments);
        // Writing width or height can run conversions that allocate, while the new wrapper is held
        // by nothing but this function. The lock spans both writes.
        ZephControl::gcLock(object);
        // Null and undefined count as not given, so new Image(null, 50) sets the height alone. An
        // error while setting the width skips the height.
        if (count > 0 && !arguments->getValue(0).isUndefinedOrNull()) object->Put("width", arguments->getValue(0));
        if (count > 1 && !ZephErrors::isError() && !arguments->getValue(1).isUndefinedOrNull())
            object->Put("height", arguments->getValue(1));
        ZephControl::gcUnlock(object);
        return ZephErrors::isError() ? ZephValue(nullptr) : image;
    }
};

// These two ids mark the objects DOMTextConstructor makes. DOMTextFunction compares them to check
// what it was called on.
constexpr int32_t kClassDOMParser = 102;
constexpr int32_t kClassXMLSerializer = 103;

// DOMParser's parseFromString and XMLSerializer's serializeToString: a text becomes a new XML
// document of the page's, a node of any document its markup.
class DOMTextFunction final : public ZephFunction {
public:
    // One class serves both directions. The flag also sets the declared number of parameters, 2
    // for parsing and 1 for serializing.
    DOMTextFunction(Zeph* engine, const char* name, bool parse)
        : ZephFunction(engine, name, nullptr, parse ? 2 : 1), mParse(parse) {}

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) override {
        Zeph* engine = getEngine();
        const int32_t count = ZephList::countOf(arguments);
        const int32_t owner = mParse ? kClassDOMParser : kClassXMLSerializer;
        // Called on an object of another class, or without an argument, the function returns
        // undefined and sends nothing.
        if (!thisObject || thisObject->getClass() != owner || count < 1) return ZephGlobals::globalUndefined;
        ZephDOMMessage block;
        block.documentID = engine->getDocumentID();
        if (!mParse) {
            ZephValue value = arguments->getValue(0);
            if (!value.isObject() || !value.asObject()->isNode()) return ZephGlobals::globalUndefined;
            auto* node = static_cast<ZephNode*>(value.asObject());
            // The node is named by its own document, which need not be the page's;
            // block.documentID stays the page's, where the request is made.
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
        // An exception the document answered with is raised in the script before the result is
        // looked at.
        if (Thrown(engine, block)) return nullptr;
        // The answer is the id of the new document, which is turned into its script object; 0
        // means that none was made and gives null.
        return block.value != 0 ? ZephDOM::documentOf(*engine, block.value) : ZephGlobals::globalNull;
    }

private:
    bool mParse;
};

// new DOMParser() and new XMLSerializer() (called without new, the same): plain objects of
// their class whose one method lives on the prototype.
class DOMTextConstructor final : public ZephFunction {
public:
    // The prototype is kept twice: as the property scripts see, and in mPrototype, which Construct
    // uses for each new object.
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
        // The object holds no state besides its class and prototype, so one instance can be used
        // for any number of calls.
        auto* made = new ZephTypeObject(getEngine(), mPrototype);
        made->setClass(mParse ? kClassDOMParser : kClassXMLSerializer);
        return made;
    }

protected:
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        // Marked separately from the property, since Construct reads the field directly.
        if (mPrototype) mPrototype->gcMark();
    }

private:
    ZephTypeObject* mPrototype;
    bool mParse;
};

class HTMLOptionConstructor final : public ZephFunction {
public:
    // This prototype is one made for Option alone and not that of option elements, because what
    // Construct returns is no node.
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
        // Both texts start as strings, so an omitted argument never leaves an undefined value in
        // the option.
        ZephValue texts[2] = {ZephGlobals::getString(engine, nullptr, 0), ZephGlobals::getString(engine, nullptr, 0)};
        for (int32_t i = 0; i < 2 && i < count; ++i) {
            ZephTypeString* text = arguments->getValue(i)->ToString();
            // Converting an argument can run script and fail. The first failure ends the call, so
            // the second argument is then not converted.
            if (!text || ZephErrors::isError()) return nullptr;
            texts[i] = text;
        }
        // Later arguments are optional and count as false. new Option("A", "1", false, true) gives
        // defaultSelected false and selected true, which SendOption packs as 0 | 2 = 2.
        const bool defaultSelected = count > 2 && arguments->getValue(2)->toBoolValue();
        const bool selected = count > 3 && arguments->getValue(3)->toBoolValue();
        auto* option = new ZephTypeObject(engine, mPrototype);
        option->setClass(kClassOption);
        option->Put("text", texts[0], prDontEnum);
        option->Put("value", texts[1], prDontEnum);
        option->Put("defaultSelected", ZephValue::boolean(defaultSelected), prDontEnum);
        option->Put("selected", ZephValue::boolean(selected), prDontEnum);
        // The object is in no list, hence -1. SendOption reads the other four members and not this
        // one.
        option->Put("index", ZephValue::number(-1), kROHidden);
        return option;
    }

protected:
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        // Each option made later takes its prototype from this field, so it must survive every
        // collection the constructor survives.
        if (mPrototype) mPrototype->gcMark();
    }

private:
    ZephTypeObject* mPrototype;
};

}  // namespace ZephHTMLParts

namespace P = ZephHTMLParts;

// Must run after createPrototypes, whose slots it reads. It puts one constructor per class on the
// holder, then Image, Option, DOMParser and XMLSerializer.
void ZephHTML::createConstructors(Zeph& engine, ZephTypeObject* holder) {
    for (int32_t classID = P::kFirstSlotClass; classID <= P::kLastSlotClass; ++classID) {
        ZephTypeObject* prototype = engine.prototypes[size_t(P::kFirstClassSlot + classID - P::kFirstSlotClass)];
        // The first empty slot ends the whole function, so Image, Option and the text helpers are
        // not installed in that case either.
        if (!prototype) return;
        // The interface objects answer instanceof through their prototype.
        ZephTypeObject* constructor =
            ZephDOM::newInterfaceConstructor(engine, ZephTypeObject::getClassName(classID), prototype);
        if (!constructor) return;
        // Links the prototype back to its constructor, so that an element's constructor member
        // leads to the same object as the global name.
        prototype->Put("constructor", constructor, prDontEnum, false);
        holder->Put(ZephTypeObject::getClassName(classID), constructor, prDontEnum, false);
    }
    // Type 13 maps to class 26, so images made by script share the prototype of image elements in
    // the page.
    ZephTypeObject* image = prototypeOf(&engine, 13);
    holder->Put("Image", new P::HTMLImageConstructor(&engine, image), prDontEnum, false);
    // A fresh object based on the plain object prototype. What Option makes is copied by its
    // values when added, unlike an option element, which Add sends by reference.
    auto* option = new ZephTypeObject(&engine, engine.prototypes[kProtoObject]);
    holder->Put("Option", new P::HTMLOptionConstructor(&engine, option), prDontEnum, false);
    // The first turn makes DOMParser, the second XMLSerializer; each gets its own prototype, which
    // carries its single method.
    for (const bool parse : {true, false}) {
        auto* prototype = new ZephTypeObject(&engine, engine.prototypes[kProtoObject]);
        const char* method = parse ? "parseFromString" : "serializeToString";
        prototype->Put(method, new P::DOMTextFunction(&engine, method, parse), prDontEnum, false);
        auto* constructor = new P::DOMTextConstructor(&engine, parse, prototype);
        prototype->Put("constructor", constructor, prDontEnum, false);
        holder->Put(parse ? "DOMParser" : "XMLSerializer", constructor, prDontEnum, false);
    }
}
