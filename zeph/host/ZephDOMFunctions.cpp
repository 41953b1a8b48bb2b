// The DOM methods' calls: node changes, attributes, character data, look-ups and the list
// and map items, each a message the document answers.

#include "zeph/ZephControl.h"
#include "zeph/host/ZephDOMParts.h"
#include "zeph/host/ZephHostCalls.h"

namespace ZephDOMParts {

// Does the work of appendChild, insertBefore, replaceChild and removeChild, which differ only in
// the message, the second node and the value returned. Call has already checked the argument count
// and turned an insertBefore without a reference node into an append, so a missing second node
// here is a failure.
ZephValue ZephElementFunction::NodeChange(int32_t message, ZephList* arguments) {
    Zeph* engine = getEngine();
    ZephNode* child = NodeArgument(engine, arguments, 0);
    if (!child) return nullptr;
    ZephNode* second = nullptr;
    if (message == kZephMsgInsertBefore || message == kZephMsgReplaceChild) {
        second = NodeArgument(engine, arguments, 1);
        if (!second) return nullptr;
    }
    // A node has to belong to this document before it can be put into the tree. Removal skips the
    // test and leaves the decision to the document, which is sent the child's document id.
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
    // The result is the wrapper the script passed in, so identity is kept. replaceChild(a, b)
    // returns b, the node that was replaced; the other three return the child.
    return message == kZephMsgReplaceChild ? ZephValue(second) : ZephValue(child);
}

// The argument first is the index where this operation's own arguments begin: 0 for the plain
// methods, 1 for the NS forms, whose argument 0 is the namespace. Call has checked that enough
// arguments follow it.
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
            // A reference of -2 stands for no node, so nothing is sent and the result is made from
            // the block as Block() filled it.
            if (mNodeRef != -2) Send(engine, message, block);
            if (id == kFnGetAttribute) return TextResult(engine, block, false);
            if (id == kFnGetAttributeNode) return NodeResult(engine, block);
            if (Thrown(engine, block)) return nullptr;
            return ZephValue::boolean(block.value != 0);
        }
        case kFnSetAttribute: {
            ZephTypeString* name = ZephHostCalls::stringOf(arguments, first);
            if (!name) return nullptr;
            // Converting the value can run script code, so the name is held over that conversion.
            // It is unlocked before the null test, so the failure path releases it too.
            ZephControl::gcLock(name);
            ZephTypeString* value = ZephHostCalls::stringOf(arguments, first + 1);
            ZephControl::gcUnlock(name);
            if (!value) return nullptr;
            SetText(block, name);
            block.text2 = value->getUnicode();
            block.text2Length = value->getLength();
            if (mNodeRef != -2) Send(engine, kZephMsgSetAttribute, block);
            Thrown(engine, block);
            // Null is returned whether or not the document threw. Call tells the cases apart by
            // the pending error: with one it passes null on, without one the script sees
            // undefined.
            return nullptr;
        }
        case kFnSetAttributeNode:
        case kFnRemoveAttributeNode: {
            ZephNode* attribute = NodeArgument(engine, arguments, first);
            if (!attribute) return nullptr;
            if (id == kFnSetAttributeNode) {
                // The type is tested before the document, so a text node from another document
                // throws the hierarchy error and not the wrong-document one.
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

// Arguments are converted in the order the script wrote them, and an error stops before the next
// conversion, so no further script code runs. Except for splitText, the argument counts were
// checked by Call. For example replaceData(2, 3, "x") sends offset 2, count 3 and the text "x".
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
            // splitText is the one operation here that may come without arguments; an offset of -1
            // tells the document that none was given.
            block.offset = ZephList::countOf(arguments) > 0 ? arguments->getValue(0)->ToInt32() : -1;
            message = kZephMsgSplitText;
            break;
        default: return ZephGlobals::globalUndefined;
    }
    // Catches a failure of the last conversion in each case above, which the cases do not test
    // themselves. It has to stay ahead of the send, or the document would be changed with a bad
    // offset or without its text.
    if (ZephErrors::isError()) return nullptr;
    if (text) SetText(block, text);
    Send(engine, message, block);
    if (Thrown(engine, block)) return nullptr;
    if (mFunctionId == kFnSubstringData) return TextResult(engine, block, true);
    if (mFunctionId == kFnSplitText) return NodeResult(engine, block);
    return ZephGlobals::globalUndefined;
}

// getElementById asks the document at once and answers a node. The other look-ups send nothing
// here: they make a list that keeps the node reference, the kind and the name. The NS look-up does
// not come through here, since its name is argument 1.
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

// Entry point of every method bound with this class; mFunctionId picks the operation. A case that
// breaks goes through the error check at the end, while one that returns has settled its own
// result. Too few arguments leave the result undefined. The stack test comes first because
// argument conversions can call back into scripts and nest further calls.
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
            // A missing, undefined or null reference node means append, so insertBefore(n, null)
            // puts n last. It is decided here because NodeChange takes a missing second node as a
            // failure.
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
            // The deep flag travels in offset: cloneNode() and cloneNode(false) send 0,
            // cloneNode(true) sends 1.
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
            // An object that is not a node leaves the result undefined. The test has to come
            // before the cast below, which checks nothing itself.
            if (!object->isNode()) break;
            auto* other = static_cast<ZephNode*>(object);
            // Identity is the reference, type and document id together, not the wrapper's address.
            // All three are needed, since a reference is only read along with its type and
            // document: -1 is the root in every document.
            const bool same = other->getNodeRef() == mNodeRef && other->getDOMType() == mDOMType &&
                              other->getNodeDocumentID() == mDocumentID;
            // isSameNode is always answered here, and isEqualNode only when both are the same
            // node. Everything else goes to the document, including a position comparison of a
            // node with itself.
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
            // For any other namespace nothing is sent: setting throws, reading gives an empty
            // string, testing gives false, and removing does nothing and stays undefined.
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
            // Index 1 skips the namespace. For setAttributeNS(null, "id", "x") the plain form
            // reads the name from argument 1 and the value from argument 2.
            result = Attribute(plain, arguments, 1);
            // The plain removal answers a boolean, which the NS form hides. A null result is left
            // alone and goes to the check at the end.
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
            // Another namespace matches nothing, yet the script still gets a list object and not
            // null, so code that reads its length or items keeps working. Reference -2 ties the
            // list to no node.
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
        // No argument count is asked for, because CharacterData handles a missing offset itself.
        case kFnSplitText: result = CharacterData(arguments); break;
        case kFnListItem:
        case kFnMapItem: {
            // The owner is cast to a list without a test, so these two ids may only be bound to
            // functions whose owner is a ZephNodeList.
            if (!needs(1) || !mOwner) break;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            // Index and name both reach the list as characters: item(0) passes "0". The buffer is
            // freed only after the list has used it, and on the error path above as well.
            result = static_cast<ZephNodeList*>(mOwner)->item(name, false);
            ZephMemory::freeChar(name);
            break;
        }
        case kFnSetNamedItem: {
            if (!needs(1)) break;
            ZephNode* attribute = NodeArgument(engine, arguments, 0);
            if (!attribute) return nullptr;
            // The attribute has to come from this document. The block therefore carries only its
            // reference and type, and no document id.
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
            // The name goes in text2 here, not through SetText as in removeAttribute.
            block.text2 = name->getUnicode();
            block.text2Length = name->getLength();
            Send(engine, kZephMsgMapRemoveNamedItem, block);
            if (Thrown(engine, block)) return nullptr;
            return NodeResult(engine, block);
        }
        // An unknown id only warns; the result is still undefined from the start of the call.
        default: ZephErrors::messageRuntimeWarning(7, "Unknown DOM element function"); break;
    }
    // An error raised in any case that broke out wins over its result. After that a null result,
    // such as the one setAttribute gives, becomes undefined, so past this point null means
    // failure.
    if (ZephErrors::isError()) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

}  // namespace ZephDOMParts
