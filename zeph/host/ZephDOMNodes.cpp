// The node wrappers: their members, made on first use, the names an element answers beyond
// its own (a form's controls, the document's forms, a plug-in's methods), and the wrapper of
// each kind of node.

#include "zeph/host/ZephDOM.h"

#include "zeph/host/ZephDOMParts.h"
#include "zeph/host/ZephHTML.h"
#include "zeph/host/ZephHostMessages.h"

#include <string>
#include <vector>

namespace P = ZephDOMParts;

// ---- Node wrappers ----------------------------------------------------------------------------

ZephNode::ZephNode(Zeph* engine, int32_t nodeRef, int32_t domType, int32_t nodeType, ZephTypeObject* prototype,
                   int32_t documentID)
    : ZephEventTarget(engine, prototype ? prototype : P::Prototype(engine, P::kSlotNode)),
      mNodeRef(nodeRef),
      mDOMType(domType),
      mDocumentID(documentID != -1 ? documentID : engine->getDocumentID()),
      mNodeType(nodeType),
      mMembersMade(false) {
    setClass(P::kClassNode);
    switch (nodeType) {
        case 1: setClass(domType == P::kTypeXMLElement ? P::kClassElement : ZephHTML::classOf(domType)); break;
        case 2: setClass(P::kClassAttr); break;
        case 3: setClass(P::kClassText); break;
        case 8: setClass(P::kClassComment); break;
        case 11: setClass(P::kClassDocumentFragment); break;
        default: break;
    }
}

// The members are made when a script first uses a name of the wrapper: most wrappers are made
// for nodes that are only moved around, and each member is a record of its own.
void ZephNode::addCoreMembers() {
    Zeph* engine = getEngine();
    const int32_t nodeType = mNodeType;
    const int32_t domType = mDOMType;
    auto property = [&](const char* name, int32_t attributes, P::ZephDOMProperty::Kind kind, int32_t getID,
                        int32_t setID) {
        addProperty(
            new P::ZephDOMProperty(engine, name, attributes, kind, mDocumentID, mNodeRef, mDOMType, getID, setID));
    };
    ZephTypeObject::Put("nodeType", ZephValue::number(nodeType), P::kROHidden, false);
    const char* fixedName = nodeType == 3    ? "#text"
                            : nodeType == 4  ? "#cdata-section"
                            : nodeType == 8  ? "#comment"
                            : nodeType == 9  ? "#document"
                            : nodeType == 11 ? "#document-fragment"
                                             : nullptr;
    if (fixedName)
        ZephTypeObject::Put("nodeName", ZephGlobals::getString(engine, fixedName), P::kROHidden, false);
    else
        property("nodeName", P::kROHidden, P::ZephDOMProperty::kText, kZephMsgNodeName, 0);
    property("nodeValue", prDontEnum, P::ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
    // Only the null namespace exists.
    ZephTypeObject::Put("namespaceURI", ZephGlobals::globalNull, P::kROHidden, false);
    ZephTypeObject::Put("localName", ZephGlobals::globalNull, P::kROHidden, false);
    ZephTypeObject::Put("prefix", ZephGlobals::globalNull, P::kROHidden, false);
    property("parentNode", P::kROHidden, P::ZephDOMProperty::kNodeValued, kZephMsgParentNode, 0);
    property("firstChild", P::kROHidden, P::ZephDOMProperty::kNodeValued, kZephMsgFirstChild, 0);
    property("lastChild", P::kROHidden, P::ZephDOMProperty::kNodeValued, kZephMsgLastChild, 0);
    property("previousSibling", P::kROHidden, P::ZephDOMProperty::kNodeValued, kZephMsgPreviousSibling, 0);
    property("nextSibling", P::kROHidden, P::ZephDOMProperty::kNodeValued, kZephMsgNextSibling, 0);
    addProperty(new P::ZephListProperty(engine, "childNodes", this, mDocumentID, mNodeRef, kZephListChildren));
    if (nodeType == 1)
        addProperty(new P::ZephListProperty(engine, "attributes", this, mDocumentID, mNodeRef, kZephListAttributes));
    else
        ZephTypeObject::Put("attributes", ZephGlobals::globalNull, P::kROHidden, false);
    ZephValue owner = ZephGlobals::globalNull;
    if (nodeType != 9 && nodeType != 10) {
        owner = engine->getDocument();
        if (mDocumentID != engine->getDocumentID()) {
            ZephTypeObject* other = ZephDOM::createXMLDocument(*engine, mDocumentID);
            owner = other ? ZephValue(other) : ZephGlobals::globalNull;
        }
    }
    ZephTypeObject::Put("ownerDocument", owner, P::kROHidden, false);
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kNodeFunctions[] = {
        {"appendChild", P::kFnAppendChild, 1},
        {"normalize", P::kFnNormalize, 0},
        {"hasAttributes", P::kFnHasAttributes, 0},
        {"hasChildNodes", P::kFnHasChildNodes, 0},
        {"insertBefore", P::kFnInsertBefore, 2},
        {"replaceChild", P::kFnReplaceChild, 2},
        {"removeChild", P::kFnRemoveChild, 1},
        {"cloneNode", P::kFnCloneNode, 1},
        {"isSameNode", P::kFnIsSameNode, 1},
        {"isEqualNode", P::kFnIsEqualNode, 1},
        {"compareDocumentPosition", P::kFnCompareDocumentPosition, 1},
    };
    for (const auto& function : kNodeFunctions) putFunction(function.name, function.id, function.arity, P::kROHidden);

    switch (nodeType) {
        case 1: {
            setClass(domType == P::kTypeXMLElement ? P::kClassElement : P::kClassHTMLElement);
            addProperty(new P::ZephDOMProperty(engine, "tagName", P::kROHidden, P::ZephDOMProperty::kTextEmpty,
                                               mDocumentID, mNodeRef, mDOMType, kZephMsgTagName, 0));
            static const struct {
                const char* name;
                int32_t id;
                int32_t arity;
            } kElementFunctions[] = {
                {"getElementsByTagName", P::kFnGetElementsByTagName, 1},
                {"getElementsByTagNameNS", P::kFnGetElementsByTagNameNS, 2},
                {"getAttribute", P::kFnGetAttribute, 1},
                {"setAttribute", P::kFnSetAttribute, 2},
                {"removeAttribute", P::kFnRemoveAttribute, 1},
                {"getAttributeNS", P::kFnGetAttributeNS, 2},
                {"setAttributeNS", P::kFnSetAttributeNS, 3},
                {"removeAttributeNS", P::kFnRemoveAttributeNS, 2},
                {"getAttributeNode", P::kFnGetAttributeNode, 1},
                {"setAttributeNode", P::kFnSetAttributeNode, 1},
                {"removeAttributeNode", P::kFnRemoveAttributeNode, 1},
                {"hasAttribute", P::kFnHasAttribute, 1},
                {"hasAttributeNS", P::kFnHasAttributeNS, 2},
            };
            for (const auto& function : kElementFunctions)
                putFunction(function.name, function.id, function.arity, P::kROHidden);
            if (domType != P::kTypeXMLElement) setClass(ZephHTML::classOf(domType));
            break;
        }
        case 2:
            setClass(P::kClassAttr);
            property("name", P::kROHidden, P::ZephDOMProperty::kText, kZephMsgNodeName, 0);
            property("value", prDontEnum, P::ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
            property("specified", P::kROHidden, P::ZephDOMProperty::kFlag, kZephMsgSpecified, 0);
            property("ownerElement", P::kROHidden, P::ZephDOMProperty::kNodeValued, kZephMsgOwnerElement, 0);
            break;
        case 3:
        case 8: {
            setClass(nodeType == 3 ? P::kClassText : P::kClassComment);
            property("data", prDontEnum, P::ZephDOMProperty::kText, kZephMsgNodeValue, kZephMsgSetNodeValue);
            property("length", P::kROHidden, P::ZephDOMProperty::kNumber, kZephMsgDataLength, 0);
            static const struct {
                const char* name;
                int32_t id;
                int32_t arity;
            } kDataFunctions[] = {
                {"substringData", P::kFnSubstringData, 2}, {"appendData", P::kFnAppendData, 1},
                {"insertData", P::kFnInsertData, 2},       {"deleteData", P::kFnDeleteData, 2},
                {"replaceData", P::kFnReplaceData, 3},
            };
            for (const auto& function : kDataFunctions)
                putFunction(function.name, function.id, function.arity, P::kROHidden);
            if (nodeType == 3) putFunction("splitText", P::kFnSplitText, 1, P::kROHidden);
            break;
        }
        case 11: setClass(P::kClassDocumentFragment); break;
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
    if (mNodeType == 1 && mDOMType != P::kTypeXMLElement) ZephHTML::addElementMembers(*this);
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
    addProperty(new P::ZephMethodProperty(getEngine(), name, attributes, this, functionId, arity, mDocumentID, mNodeRef,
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
        case P::kTypeAttr:
            return new ZephNode(engine, nodeRef, domType, 2, P::Prototype(engine, P::kSlotAttr), documentID);
        case P::kTypeText:
            return new ZephNode(engine, nodeRef, domType, 3, P::Prototype(engine, P::kSlotText), documentID);
        case P::kTypeComment:
            return new ZephNode(engine, nodeRef, domType, 8, P::Prototype(engine, P::kSlotComment), documentID);
        case P::kTypeFragment:
            return new ZephNode(engine, nodeRef, domType, 11, P::Prototype(engine, P::kSlotDocumentFragment),
                                documentID);
        case P::kTypeXMLElement:
            return new ZephNode(engine, nodeRef, domType, 1, P::Prototype(engine, P::kSlotElement), documentID);
        case P::kTypeCDATA: return new ZephNode(engine, nodeRef, domType, 4, nullptr, documentID);
        case 82: return new ZephNode(engine, nodeRef, domType, 10, nullptr, documentID);
        case 83: return new ZephNode(engine, nodeRef, domType, 12, nullptr, documentID);
        case 84: return new ZephNode(engine, nodeRef, domType, 6, nullptr, documentID);
        case 85: return new ZephNode(engine, nodeRef, domType, 5, nullptr, documentID);
        case 86: return new ZephNode(engine, nodeRef, domType, 7, nullptr, documentID);
        default: return new ZephNode(engine, nodeRef, domType, 1, ZephHTML::prototypeOf(engine, domType), documentID);
    }
}
