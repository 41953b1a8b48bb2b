// The node wrappers: their members, made on first use, the names an element answers beyond
// its own (a form's controls, the document's forms, a plug-in's methods), and the wrapper of
// each kind of node.

#include "zeph/host/ZephDOM.h"

#include "zeph/host/ZephDOMParts.h"
#include "zeph/host/ZephHTML.h"
#include "zeph/host/ZephHostMessages.h"

#include <string>
#include <vector>

namespace Core = ZephDOMParts;

// ---- Node wrappers ----------------------------------------------------------------------------

ZephNode::ZephNode(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t nodeType, ZephTypeObject* prototype,
                   int32_t documentID)
    : ZephEventTarget(engine, prototype ? prototype : Core::Prototype(engine, Core::kSlotNode)),
      mNodeRef(nodeRef),
      mDOMType(domType),
      mDocumentID(documentID != -1 ? documentID : engine->getDocumentID()),
      mNodeType(nodeType),
      mMembersMade(false) {
    // Node types without a case below, such as 4 (CDATA), keep this general class.
    setClass(Core::kClassNode);
    switch (nodeType) {
        // The class is settled here although addCoreMembers sets it again: a wrapper no script has
        // used yet has no members but must already report what it is. Only HTML elements look it
        // up by DOMType.
        case 1: setClass(domType == Core::kTypeXMLElement ? Core::kClassElement : ZephHTML::classOf(domType)); break;
        case 2: setClass(Core::kClassAttr); break;
        case 3: setClass(Core::kClassText); break;
        case 8: setClass(Core::kClassComment); break;
        case 11: setClass(Core::kClassDocumentFragment); break;
        default: break;
    }
}

// The members are made when a script first uses a name of the wrapper: most wrappers are made
// for nodes that are only moved around, and each member is a record of its own.
void ZephNode::addCoreMembers() {
    // Two sorts of member follow. What cannot change for this node is stored as a plain value;
    // what the tree may change becomes a record that asks the document on each read, so a moved or
    // edited node never shows stale data.
    Zeph* engine = getEngine();
    const int32_t nodeType = mNodeType;
    const int32_t domType = mDOMType;
    // Each record carries the document id, node reference and DOMType, so it can send its messages
    // without the wrapper. A setID of 0 means writes are dropped: ZephDOMProperty::setValue
    // returns before it sends anything.
    auto property = [&](const char* name, int32_t attributes, Core::ZephDOMProperty::Kind kind, int32_t getID,
                        int32_t setID) {
        addProperty(
            new Core::ZephDOMProperty(engine, name, attributes, kind, mDocumentID, mNodeRef, mDOMType, getID, setID));
    };
    // The qualified call goes past ZephNode::Put and its option handling straight to the base
    // object's storage.
    ZephTypeObject::Put("nodeType", ZephValue::number(nodeType), Core::kROHidden, false);
    // These node types have one name for all their nodes, so it is stored once. Elements,
    // attributes and the remaining types get nullptr here and ask the document with
    // kZephMsgNodeName instead.
    const char* fixedName = nodeType == 3    ? "#text"
                            : nodeType == 4  ? "#cdata-section"
                            : nodeType == 8  ? "#comment"
                            : nodeType == 9  ? "#document"
                            : nodeType == 11 ? "#document-fragment"
                                             : nullptr;
    if (fixedName)
        ZephTypeObject::Put("nodeName", ZephGlobals::getString(engine, fixedName), Core::kROHidden, false);
    else
        property("nodeName", Core::kROHidden, Core::ZephDOMProperty::kText, kZephMsgNodeName, 0);
    // Every node type gets this record, also those that have no value: the document then leaves
    // resultLength negative, which a kText property reads as null.
    property("nodeValue", prDontEnum, Core::ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
    // Only the null namespace exists.
    ZephTypeObject::Put("namespaceURI", ZephGlobals::globalNull, Core::kROHidden, false);
    ZephTypeObject::Put("localName", ZephGlobals::globalNull, Core::kROHidden, false);
    ZephTypeObject::Put("prefix", ZephGlobals::globalNull, Core::kROHidden, false);
    property("parentNode", Core::kROHidden, Core::ZephDOMProperty::kNodeValued, kZephMsgParentNode, 0);
    property("firstChild", Core::kROHidden, Core::ZephDOMProperty::kNodeValued, kZephMsgFirstChild, 0);
    property("lastChild", Core::kROHidden, Core::ZephDOMProperty::kNodeValued, kZephMsgLastChild, 0);
    property("previousSibling", Core::kROHidden, Core::ZephDOMProperty::kNodeValued, kZephMsgPreviousSibling, 0);
    property("nextSibling", Core::kROHidden, Core::ZephDOMProperty::kNodeValued, kZephMsgNextSibling, 0);
    // The list object is made on the first read and kept, so two reads of childNodes give the same
    // object, while its contents are asked for anew each time.
    addProperty(new Core::ZephListProperty(engine, "childNodes", this, mDocumentID, mNodeRef, kZephListChildren));
    if (nodeType == 1)
        addProperty(new Core::ZephListProperty(engine, "attributes", this, mDocumentID, mNodeRef, kZephListAttributes));
    else
        ZephTypeObject::Put("attributes", ZephGlobals::globalNull, Core::kROHidden, false);
    // Documents (9) and document types (10) keep null as their owner. Any other node gets its
    // document's object, looked up once, when the members are made.
    ZephValue owner = ZephGlobals::globalNull;
    if (nodeType != 9 && nodeType != 10) {
        owner = engine->getDocument();
        // A node of a detached document, such as a parsed XML one, must name that document and not
        // the page the engine runs in.
        if (mDocumentID != engine->getDocumentID()) owner = ZephDOM::documentOf(*engine, mDocumentID);
    }
    ZephTypeObject::Put("ownerDocument", owner, Core::kROHidden, false);
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kNodeFunctions[] = {
        {"appendChild", Core::kFnAppendChild, 1},
        {"normalize", Core::kFnNormalize, 0},
        {"hasAttributes", Core::kFnHasAttributes, 0},
        {"hasChildNodes", Core::kFnHasChildNodes, 0},
        {"insertBefore", Core::kFnInsertBefore, 2},
        {"replaceChild", Core::kFnReplaceChild, 2},
        {"removeChild", Core::kFnRemoveChild, 1},
        {"cloneNode", Core::kFnCloneNode, 1},
        {"isSameNode", Core::kFnIsSameNode, 1},
        {"isEqualNode", Core::kFnIsEqualNode, 1},
        {"compareDocumentPosition", Core::kFnCompareDocumentPosition, 1},
    };
    // Only a small record is added per name; ZephMethodProperty builds the function object when a
    // script first reads it.
    for (const auto& function : kNodeFunctions)
        putFunction(function.name, function.id, function.arity, Core::kROHidden);

    switch (nodeType) {
        case 1: {
            setClass(domType == Core::kTypeXMLElement ? Core::kClassElement : Core::kClassHTMLElement);
            // Unlike nodeName, a missing answer reads as the empty string here, because the kind
            // is kTextEmpty and not kText.
            addProperty(new Core::ZephDOMProperty(engine, "tagName", Core::kROHidden, Core::ZephDOMProperty::kTextEmpty,
                                                  mDocumentID, mNodeRef, mDOMType, kZephMsgTagName, 0));
            static const struct {
                const char* name;
                int32_t id;
                int32_t arity;
            } kElementFunctions[] = {
                {"getElementsByTagName", Core::kFnGetElementsByTagName, 1},
                {"getElementsByTagNameNS", Core::kFnGetElementsByTagNameNS, 2},
                {"getAttribute", Core::kFnGetAttribute, 1},
                {"setAttribute", Core::kFnSetAttribute, 2},
                {"removeAttribute", Core::kFnRemoveAttribute, 1},
                {"getAttributeNS", Core::kFnGetAttributeNS, 2},
                {"setAttributeNS", Core::kFnSetAttributeNS, 3},
                {"removeAttributeNS", Core::kFnRemoveAttributeNS, 2},
                {"getAttributeNode", Core::kFnGetAttributeNode, 1},
                {"setAttributeNode", Core::kFnSetAttributeNode, 1},
                {"removeAttributeNode", Core::kFnRemoveAttributeNode, 1},
                {"hasAttribute", Core::kFnHasAttribute, 1},
                {"hasAttributeNS", Core::kFnHasAttributeNS, 2},
            };
            for (const auto& function : kElementFunctions)
                putFunction(function.name, function.id, function.arity, Core::kROHidden);
            // For HTML elements the class that belongs to the DOMType replaces the general one set
            // at the top of this case.
            if (domType != Core::kTypeXMLElement) setClass(ZephHTML::classOf(domType));
            break;
        }
        case 2:
            setClass(Core::kClassAttr);
            // An attribute's name and value use the same messages as nodeName and nodeValue, so
            // both spellings read and write the same text.
            property("name", Core::kROHidden, Core::ZephDOMProperty::kText, kZephMsgNodeName, 0);
            property("value", prDontEnum, Core::ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
            property("specified", Core::kROHidden, Core::ZephDOMProperty::kFlag, kZephMsgSpecified, 0);
            property("ownerElement", Core::kROHidden, Core::ZephDOMProperty::kNodeValued, kZephMsgOwnerElement, 0);
            break;
        case 3:
        case 8: {
            setClass(nodeType == 3 ? Core::kClassText : Core::kClassComment);
            // data and nodeValue share their messages too: a write through one is seen by the next
            // read of the other, and length follows because it is also asked for on each read.
            property("data", prDontEnum, Core::ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
            property("length", Core::kROHidden, Core::ZephDOMProperty::kNumber, kZephMsgDataLength, 0);
            static const struct {
                const char* name;
                int32_t id;
                int32_t arity;
            } kDataFunctions[] = {
                {"substringData", Core::kFnSubstringData, 2}, {"appendData", Core::kFnAppendData, 1},
                {"insertData", Core::kFnInsertData, 2},       {"deleteData", Core::kFnDeleteData, 2},
                {"replaceData", Core::kFnReplaceData, 3},
            };
            for (const auto& function : kDataFunctions)
                putFunction(function.name, function.id, function.arity, Core::kROHidden);
            if (nodeType == 3) putFunction("splitText", Core::kFnSplitText, 1, Core::kROHidden);
            break;
        }
        case 11: setClass(Core::kClassDocumentFragment); break;
        default: break;
    }
}

// Runs when the wrapper is destroyed, so the document must drop its pointer during this broadcast;
// afterwards the address is no longer valid.
ZephNode::~ZephNode() {
    // The document forgets the wrapper (and may let a removed node go) unless the engine is
    // closing. A document that is gone meanwhile has no node that still holds the wrapper.
    Zeph* engine = getEngine();
    // A negative reference is the root (-1) or no node (-2); neither is reported.
    if (!engine || engine->closing || mNodeRef < 0) return;
    ZephDOMMessage block;
    block.documentID = mDocumentID;
    block.nodeRef = mNodeRef;
    block.domType = mDOMType;
    // resultWrapper is normally an answer; in this message it is an input that tells the document
    // which object is going away.
    block.resultWrapper = this;
    engine->BroadcastMessage(kZephMsgWrapperDeleted, &block);
}

// The flag is set before any member is added. Get, Put and HasProperty call makeMembers while it
// is false, so a member added through one of them would otherwise start the work again without
// end.
void ZephNode::makeMembers() {
    mMembersMade = true;
    addCoreMembers();
    if (mNodeType == 1 && mDOMType != Core::kTypeXMLElement) ZephHTML::addElementMembers(*this);
}

namespace {

// A method of the scripting object of the plug-in that an embed or object element shows: a
// call goes to the plug-in with the arguments as plain values, and its answer comes back.
class ZephPluginMethod final : public ZephFunction {
public:
    // The method keeps its own copy of the name and the element's ids, not the wrapper, so it does
    // not depend on the wrapper staying alive.
    ZephPluginMethod(Zeph* engine, const char* name, int32_t documentID, int32_t nodeRef)
        : ZephFunction(engine, name, nullptr, 0), mName(name), mDocumentID(documentID), mNodeRef(nodeRef) {}

    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override {
        std::vector<ZephPluginValue> values;
        // An entry is added before the type is looked at, so an argument of a type without a case
        // still holds its place with the default value and later arguments do not shift.
        for (int32_t i = 0; i < ZephList::countOf(arguments); ++i) {
            const ZephValue argument = arguments->getValue(i);
            ZephPluginValue& value = values.emplace_back();
            switch (argument.getType()) {
                case 1: value.kind = 1; break;
                case 2: value.kind = 2, value.flag = argument.getBoolean(); break;
                case 4: value.kind = 4, value.number = argument.getNumber(); break;
                case 3: {
                    // Value types and plug-in kinds are numbered differently: a string is type 3
                    // but kind 5, since kind 3 is an integer in the answers. The text is copied
                    // into the value before the buffer is freed.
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
        // The block points at locals and at mName, so the receiver may use these pointers only
        // while the broadcast lasts.
        ZephPluginCallMessage block{mDocumentID, mNodeRef, mName.c_str(), &values, &found, &result};
        getEngine()->BroadcastMessage(kZephMsgPluginInvoke, &block);
        switch (result.kind) {
            case 1: return ZephValue::null();
            case 2: return ZephValue::boolean(result.flag);
            // Integers and doubles arrive in separate fields, but a script sees one number type
            // for both.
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

// The order decides which meaning of a name wins: named items of types with named access, then,
// for a document or plug-in element, names that the ordinary members lack, and last the ordinary
// lookup.
ZephValue ZephNode::Get(const char* name) {
    if (!mMembersMade) makeMembers();
    // Named items come before the element's own members here, so in a type with named access a
    // control called "nodeName" hides the property of that name.
    if (name && ZephHTML::hasNamedAccess(mDOMType)) {
        ZephValue found = ZephHTML::namedItem(getEngine(), mDocumentID, mNodeRef, mDOMType, name);
        // An error raised by the lookup ends it as well, so that it is not buried under a later
        // answer.
        if (found || ZephErrors::isError()) return found;
    }
    // For the document the order is reversed: its members and prototype chain win. The base
    // HasProperty is called because ZephNode's own would ask for the named item too.
    if (mNodeType == 9 && name && !ZephEventTarget::HasProperty(name, false)) {
        ZephValue found = ZephHTML::namedItem(getEngine(), mDocumentID, mNodeRef, mDOMType, name);
        if (found || ZephErrors::isError()) return found;
    }
    // A name the element lacks may be a method of its plug-in's scripting object.
    if (MayShowPlugin(mDOMType) && name && !ZephEventTarget::HasProperty(name, false)) {
        // This asks only whether the method exists, hence the null arguments and result; the call
        // itself is made later by ZephPluginMethod.
        uint8_t found = 0;
        ZephPluginCallMessage block{mDocumentID, mNodeRef, name, nullptr, &found, nullptr};
        getEngine()->BroadcastMessage(kZephMsgPluginHasMethod, &block);
        // The method object is not stored on the wrapper, so each read makes a new one and two
        // reads do not compare as identical.
        if (found)
            if (auto* method = new ZephPluginMethod(getEngine(), name, mDocumentID, mNodeRef)) return method;
    }
    return ZephEventTarget::Get(name);
}

// For the document this skips the named items that Get would try, so an element whose name happens
// to be that of a handler is not returned as the handler.
ZephValue ZephNode::handlerValue(const char* name) {
    if (mNodeType != 9) return Get(name);
    if (!mMembersMade) makeMembers();
    return ZephEventTarget::Get(name);
}

// The members must exist before the write. If a script's first use is node.nodeValue = "x", the
// base Put then finds the document-backed record, whose setValue sends kZephMsgSetNodeValue;
// without it the text would not reach the document.
void ZephNode::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (!mMembersMade) makeMembers();
    // For these two DOMTypes putOptionByName gets the first chance; true means it handled the
    // write, false lets it go on as an ordinary property.
    if ((mDOMType == 68 || mDOMType == 69) &&
        ZephHTML::putOptionByName(getEngine(), mDocumentID, mNodeRef, mDOMType, name, value))
        return;
    ZephEventTarget::Put(name, value, attributes, checkCanPut);
}

// Named items count even when ownOnly is set. Plug-in methods are not asked about, so Get can
// return one for a name that is reported absent here.
bool ZephNode::HasProperty(const char* name, bool ownOnly) {
    if (!mMembersMade) makeMembers();
    if (ZephEventTarget::HasProperty(name, ownOnly)) return true;
    if (!name || (!ZephHTML::hasNamedAccess(mDOMType) && mNodeType != 9)) return false;
    const bool found = static_cast<bool>(ZephHTML::namedItem(getEngine(), mDocumentID, mNodeRef, mDOMType, name));
    // Testing for a name must not throw, so an error from the lookup is cleared and only the
    // answer is kept.
    if (ZephErrors::isError()) ZephErrors::resetError();
    return found;
}

ZephValue ZephNode::DefaultValue(int32_t hint) {
    // A link's own toString gives its address.
    if (!mMembersMade) makeMembers();
    return ZephEventTarget::DefaultValue(hint);
}

void ZephNode::putFunction(const char* name, int32_t functionId, int32_t arity, int32_t attributes) {
    addProperty(new Core::ZephMethodProperty(getEngine(), name, attributes, this, functionId, arity, mDocumentID,
                                             mNodeRef, mDOMType));
}

// Turns a document's answer into a script value. The cached wrapper comes first, so that one node
// keeps one object and scripts can compare nodes for identity.
ZephValue ZephNode::createNode(Zeph* engine, int32_t nodeRef, int32_t domType, ZephTypeObject* cached,
                               int32_t documentID) {
    if (cached) return cached;
    if (nodeRef == -2) return ZephGlobals::globalNull;
    // A documentID of -1 stands for the engine's own document, as it does in the constructor.
    const bool own = documentID == -1 || documentID == engine->getDocumentID();
    // The root is never wrapped afresh when its document object is at hand. With own id 5,
    // reference -1 in document 5 gives engine->document, while -1 in document 9 goes to
    // documentOf.
    if (nodeRef == -1 && own && engine->document) return engine->document;
    if (nodeRef == -1 && !own) return ZephDOM::documentOf(*engine, documentID);
    ZephTypeObject* wrapper = createWrapper(engine, nodeRef, domType, documentID);
    return wrapper ? ZephValue(wrapper) : ZephGlobals::globalNull;
}

// Picks nodeType and prototype from the DOMType: 77 (kTypeText) gives nodeType 3 and the Text
// prototype. It does not look for an existing wrapper, so two calls for one node give two objects;
// createNode avoids that through its cached argument.
ZephTypeObject* ZephNode::createWrapper(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t documentID) {
    if (!engine) return nullptr;
    switch (domType) {
        case Core::kTypeAttr:
            return new ZephNode(engine, nodeRef, domType, 2, Core::Prototype(engine, Core::kSlotAttr), documentID);
        case Core::kTypeText:
            return new ZephNode(engine, nodeRef, domType, 3, Core::Prototype(engine, Core::kSlotText), documentID);
        case Core::kTypeComment:
            return new ZephNode(engine, nodeRef, domType, 8, Core::Prototype(engine, Core::kSlotComment), documentID);
        case Core::kTypeFragment:
            return new ZephNode(engine, nodeRef, domType, 11, Core::Prototype(engine, Core::kSlotDocumentFragment),
                                documentID);
        case Core::kTypeXMLElement:
            return new ZephNode(engine, nodeRef, domType, 1, Core::Prototype(engine, Core::kSlotElement), documentID);
        // A null prototype makes the constructor fall back to the general Node prototype, here and
        // in the cases for 82 to 86.
        case Core::kTypeCDATA: return new ZephNode(engine, nodeRef, domType, 4, nullptr, documentID);
        case 82: return new ZephNode(engine, nodeRef, domType, 10, nullptr, documentID);
        case 83: return new ZephNode(engine, nodeRef, domType, 12, nullptr, documentID);
        case 84: return new ZephNode(engine, nodeRef, domType, 6, nullptr, documentID);
        case 85: return new ZephNode(engine, nodeRef, domType, 5, nullptr, documentID);
        case 86: return new ZephNode(engine, nodeRef, domType, 7, nullptr, documentID);
        // Any DOMType without a case is taken for an HTML element with nodeType 1, so a new kind
        // of node that is not an element needs its own case above.
        default: return new ZephNode(engine, nodeRef, domType, 1, ZephHTML::prototypeOf(engine, domType), documentID);
    }
}
