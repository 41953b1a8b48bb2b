// The DOM prototypes with their constants, the interface constructors, and the DOMException
// objects.

#include "zeph/host/ZephDOM.h"

#include "zeph/ZephFunctionFunction.h"
#include "zeph/host/ZephDOMParts.h"
#include "zeph/host/ZephHTML.h"

#include <string>

namespace {

// The DOMException objects' and constructors' toString.
class ZephDOMExceptionFunction final : public ZephFunction {
public:
    explicit ZephDOMExceptionFunction(Zeph* engine) : ZephFunction(engine, "toString", nullptr, 0) {}

    // Reads code through Get, so an object without a numeric code gives plain "DOMException",
    // while an exception with code 9 gives "DOMException: code 9".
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
    // The interface's prototype is also handed to ZephFunction, which makes the constants readable
    // on the constructor. toString and toSource are set on the constructor itself, because a
    // lookup would otherwise go on to that prototype, where DOMException's toString describes an
    // exception.
    ZephObjDOMConstructor(Zeph* engine, const char* name, ZephTypeObject* prototype, bool exception)
        : ZephFunction(engine, name, prototype, exception ? 1 : 0), mException(exception) {
        ZephTypeObject::Put("prototype", prototype, prReadOnly | prDontEnum | prDontDelete, false);
        auto* toString = new ZephFunctionFunction(engine, "toString", ZephFunctionFunction::kToString, 0);
        ZephTypeObject::Put("toString", toString, prDontEnum, false);
        ZephTypeObject::Put("toSource", toString, prDontEnum, false);
    }

    // Answers true even for interfaces that cannot be made, so that new reaches Construct and the
    // script gets the DOM exception.
    bool canConstruct() override { return true; }
    ZephValue Construct(ZephList* arguments, ZephTypeObject*) override { return Make(arguments); }
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override { return Make(arguments); }

private:
    // Serves new and a plain call alike. The DOMException constructor is the one that makes an
    // object instead of throwing: with argument 9 it returns an exception of code 9, without
    // arguments one of code 0.
    ZephValue Make(ZephList* arguments) {
        Zeph* engine = getEngine();
        if (!mException) {
            ZephDOM::throwDOMException(engine, kDOMNotSupportedErr);
            return nullptr;
        }
        const int32_t code = ZephList::countOf(arguments) > 0 ? arguments->getValue(0)->ToInt32() : 0;
        // ToInt32 can raise an error of its own, and then no exception object is made.
        if (ZephErrors::isError()) return nullptr;
        return ZephDOM::newDOMException(engine, code, nullptr);
    }

    bool mException;
};

}  // namespace

ZephTypeObject* ZephDOM::newInterfaceConstructor(Zeph& engine, const char* name, ZephTypeObject* prototype) {
    return new ZephObjDOMConstructor(&engine, name, prototype, false);
}

namespace Core = ZephDOMParts;

// ---- Prototypes, constructors and exceptions ----------------------------------------------------

void ZephDOM::createPrototypes(Zeph& engine, bool html) {
    // Fills a slot with a new prototype; a parentSlot of -1 means the Object prototype. The parent
    // pointer is read at once, so a parent's slot must be filled before its children's: Node
    // before CharacterData, and CharacterData before Text.
    auto make = [&](int32_t slot, int32_t parentSlot) {
        ZephTypeObject* parent =
            parentSlot < 0 ? engine.prototypes[kProtoObject] : engine.prototypes[size_t(parentSlot)];
        engine.prototypes[size_t(slot)] = new ZephTypeObject(&engine, parent);
    };
    constexpr int32_t kConstant = prReadOnly | prDontEnum | prDontDelete;
    make(Core::kSlotDOMException, -1);
    static const char* const kCodes[] = {
        "INDEX_SIZE_ERR",           "DOMSTRING_SIZE_ERR",  "HIERARCHY_REQUEST_ERR",       "WRONG_DOCUMENT_ERR",
        "INVALID_CHARACTER_ERR",    "NO_DATA_ALLOWED_ERR", "NO_MODIFICATION_ALLOWED_ERR", "NOT_FOUND_ERR",
        "NOT_SUPPORTED_ERR",        "INUSE_ATTRIBUTE_ERR", "INVALID_STATE_ERR",           "SYNTAX_ERR",
        "INVALID_MODIFICATION_ERR", "NAMESPACE_ERR",       "INVALID_ACCESS_ERR",          "VALIDATION_ERR",
        "TYPE_MISMATCH_ERR",
    };
    ZephTypeObject* exception = engine.prototypes[Core::kSlotDOMException];
    // The position in the list gives the value: INDEX_SIZE_ERR at 0 becomes 1 and
    // NOT_SUPPORTED_ERR at 8 becomes 9. Reordering the names would change the constants scripts
    // see.
    for (int32_t i = 0; i < 17; ++i) exception->Put(kCodes[i], ZephValue::number(i + 1), kConstant, false);
    exception->Put("name", ZephGlobals::getString(&engine, "DOMException"), prDontEnum, false);
    exception->Put("toString", new ZephDOMExceptionFunction(&engine), prDontEnum, false);

    // Comes before Node, whose parent is taken from the kProtoEventTarget slot.
    ZephEvents::createPrototypes(engine);
    make(Core::kSlotNode, kProtoEventTarget);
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
    ZephTypeObject* node = engine.prototypes[Core::kSlotNode];
    // Again position plus one: ELEMENT_NODE is 1, and DOCUMENT_NODE at 8 is 9. The bound of 12
    // must change with the list.
    for (int32_t i = 0; i < 12; ++i) node->Put(kNodeTypes[i], ZephValue::number(i + 1), kConstant, false);
    // Single bits, so that one result can hold several: contained by and following together make
    // 16 + 4 = 20.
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

    make(Core::kSlotDOMImplementation, -1);
    make(Core::kSlotAttr, Core::kSlotNode);
    make(Core::kSlotElement, Core::kSlotNode);
    make(Core::kSlotDocument, Core::kSlotNode);
    make(Core::kSlotDocumentFragment, Core::kSlotNode);
    make(Core::kSlotCharacterData, Core::kSlotNode);
    make(Core::kSlotText, Core::kSlotCharacterData);
    make(Core::kSlotComment, Core::kSlotCharacterData);
    make(Core::kSlotNodeList, -1);
    make(Core::kSlotNamedNodeMap, -1);
    // An XML document's engine has the DOM Core only.
    if (!html) return;
    // Both take parents made above, so they must follow Document and Element.
    make(Core::kSlotHTMLDocument, Core::kSlotDocument);
    make(Core::kSlotHTMLElement, Core::kSlotElement);
    ZephHTML::createPrototypes(engine);
}

// Puts the constructors on holder and links them back through their prototypes' constructor
// property. createPrototypes must have run first: without a Node prototype this returns at once
// and defines nothing.
void ZephDOM::createConstructors(Zeph& engine, ZephTypeObject* holder, bool html) {
    auto define = [&](const char* name, int32_t slot, ZephTypeObject* constructor) {
        holder->Put(name, constructor, prDontEnum, false);
        if (ZephTypeObject* prototype = engine.prototypes[size_t(slot)])
            prototype->Put("constructor", constructor, prDontEnum, false);
    };
    if (!engine.prototypes[Core::kSlotNode]) return;
    auto* exception =
        new ZephObjDOMConstructor(&engine, "DOMException", engine.prototypes[Core::kSlotDOMException], true);
    define("DOMException", Core::kSlotDOMException, exception);
    // A second name for the same object, so the two compare equal in scripts.
    holder->Put("ExceptionCode", exception, prDontEnum, false);
    // Node is a plain ZephFunction with an empty name, not a ZephObjDOMConstructor, so calling it
    // does not go through Make.
    auto* node = new ZephFunction(&engine, "", engine.prototypes[Core::kSlotNode], 0);
    node->Put("prototype", engine.prototypes[Core::kSlotNode], prReadOnly | prDontEnum | prDontDelete, false);
    define("Node", Core::kSlotNode, node);
    holder->Put("NodeType", node, prDontEnum, false);
    static const struct {
        const char* name;
        int32_t slot;
    } kInterfaces[] = {
        {"Event", kProtoEvent},
        {"MutationEvent", kProtoMutationEvent},
        {"DOMImplementation", Core::kSlotDOMImplementation},
        {"Attr", Core::kSlotAttr},
        {"Element", Core::kSlotElement},
        {"Document", Core::kSlotDocument},
        {"DocumentFragment", Core::kSlotDocumentFragment},
        {"CharacterData", Core::kSlotCharacterData},
        {"Text", Core::kSlotText},
        {"Comment", Core::kSlotComment},
        {"NodeList", Core::kSlotNodeList},
        {"NamedNodeMap", Core::kSlotNamedNodeMap},
        {"HTMLDocument", Core::kSlotHTMLDocument},
        {"HTMLElement", Core::kSlotHTMLElement},
    };
    for (const auto& interface : kInterfaces) {
        // createPrototypes makes no HTMLDocument or HTMLElement prototype for an XML document, and
        // an empty slot gets no constructor.
        if (!engine.prototypes[size_t(interface.slot)]) continue;
        define(interface.name, interface.slot,
               new ZephObjDOMConstructor(&engine, interface.name, engine.prototypes[size_t(interface.slot)], false));
    }
    if (html) ZephHTML::createConstructors(engine, holder);
}

// Builds the object without throwing it, for Make to return and throwDOMException to throw. The
// code is stored as given, not limited to 1 through 17, and an empty message becomes undefined.
// The named constants come from the prototype.
ZephTypeObject* ZephDOM::newDOMException(Zeph* engine, int32_t code, ZephValue message) {
    auto* exception = new ZephTypeObject(engine, Core::Prototype(engine, Core::kSlotDOMException));
    exception->setClass(Core::kClassDOMException);
    exception->Put("code", ZephValue::number(code), prDontEnum, false);
    exception->Put("message", message ? message : ZephGlobals::globalUndefined, prDontEnum, false);
    return exception;
}

// Raises the exception and then returns to its C++ caller, which has to stop by itself, as Make
// does with its empty return value.
void ZephDOM::throwDOMException(Zeph* engine, int32_t code) {
    ZephErrors::throwException(newDOMException(engine, code, nullptr));
}
