/*
 * Gives the script objects of an HTML page their class, their prototype and the members of
 * document and window. classOf maps a DOM type to a class id, and prototypeOf uses that id to pick
 * a slot of the engine's prototype table, which createPrototypes has to fill beforehand. The
 * document and window members mostly carry a message id and the document id, so a value is asked
 * of the document when a script reads it. namedItem and putOptionByName turn a property name into
 * a collection look-up or an option write, chosen by DOM type.
 */
#include "zeph/host/ZephHTML.h"

#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephMessages.h"
#include "zeph/host/ZephHTMLParts.h"

namespace P = ZephHTMLParts;

// Several types can share a class: 58, 59 and 60 all give 71, and a type without a case gives 16.
// HTMLFunction::Add compares against the results for types 73 and 57, which are 23 and 69, so a
// renumbering here has to be carried over there.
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

// The slot is the class id's distance from kFirstSlotClass added to kFirstClassSlot, the same sum
// createPrototypes uses to store it. Classes outside the range and slots still empty fall back to
// the HTMLElement prototype.
ZephTypeObject* ZephHTML::prototypeOf(Zeph* engine, int32_t domType) {
    const int32_t classID = classOf(domType);
    if (classID < P::kFirstSlotClass || classID > P::kLastSlotClass)
        return P::SlotPrototype(engine, P::kSlotHTMLElement);
    ZephTypeObject* own = engine->prototypes[size_t(P::kFirstClassSlot + classID - P::kFirstSlotClass)];
    return own ? own : P::SlotPrototype(engine, P::kSlotHTMLElement);
}

ZephValue ZephHTML::contextual(Zeph& engine, ZephList* arguments) { return P::Contextual(&engine, arguments); }

void ZephHTML::addWindowMembers(Zeph& engine, ZephTypeObject* holder) {
    // The last two arguments are the read and write messages; 0 means there is no write message.
    holder->addProperty(new P::HTMLProperty(&engine, "frameElement", P::kROHidden, P::HTMLProperty::kNode,
                                            engine.documentID, -1, 9, kZephMsgFrameElement, 0));
}

void ZephHTML::addDocumentMembers(Zeph& engine, ZephTypeObject* document) {
    const int32_t id = engine.documentID;
    // Shared form of the text members. Node reference -1 with type 76 addresses the document
    // itself rather than an element in it.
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
    // Scripts see document.all only if the lowest flag bit is set: flags 3 add it, flags 2 do not.
    if (engine.compatFlags & 1)
        document->addProperty(new P::LazyObjectProperty(&engine, "all", P::kROHidden, P::MakeCollection, document, id,
                                                        -1, 76, kZephCollectionAll));
    // MakeCollection treats kinds from 1000 up as typed and subtracts 1000, so the plain kinds 13,
    // 14, 15 and 17 reach the collection unchanged.
    for (const auto& collection : kCollections)
        document->addProperty(new P::LazyObjectProperty(&engine, collection.name, P::kROHidden, P::MakeCollection,
                                                        document, id, -1, 76, collection.kind));
    document->addProperty(new P::HTMLProperty(&engine, "readyState", P::kROHidden, P::HTMLProperty::kReadyState, id, -1,
                                              76, kZephMsgReadyState, 0));
    document->addProperty(new P::HTMLProperty(&engine, "activeElement", P::kROHidden, P::HTMLProperty::kNode, id, -1,
                                              76, kZephMsgActiveElement, 0));
    // plugins is the embeds collection under a second name.
    document->Put("plugins", document->Get("embeds"), P::kROHidden, false);
    // A fixed string stored once, not a message, so it is the same for every document.
    document->Put("compatMode", ZephGlobals::getString(&engine, "CSS1Compat"), P::kROHidden, false);
    // The page's script style rules, by tag, class and id; listed by a for-in loop.
    document->Put("classes", P::MakeStyleArray(&engine, 0, 0), 0, false);
    document->Put("ids", P::MakeStyleArray(&engine, kZephMsgIdRuleGet, kZephMsgIdRuleSet), 0, false);
    document->Put("tags", P::MakeStyleArray(&engine, kZephMsgTagRuleGet, kZephMsgTagRuleSet), 0, false);
    static const struct {
        const char* name;
        int32_t get;
    } kColours[] = {
        {"alinkColor", kZephMsgActiveLinkColor},  {"bgColor", kZephMsgBackgroundColor},
        {"fgColor", kZephMsgTextColor},           {"linkColor", kZephMsgLinkColor},
        {"vlinkColor", kZephMsgVisitedLinkColor},
    };
    // The write message is taken to be the read message plus one. The message ids of each colour
    // must stay adjacent and in that order.
    for (const auto& colour : kColours) text(colour.name, colour.get, colour.get + 1, prDontEnum | prWriteCheck);
}

bool ZephHTML::hasNamedAccess(int32_t domType) { return domType == 10 || domType == 68 || domType == 69; }

// Type 76 searches the whole document, untyped; type 10 searches the controls of that one form.
// Any other type is treated like a select, where "2" is looked up as an index and "red" gives an
// empty value.
ZephValue ZephHTML::namedItem(Zeph* engine, int32_t documentID, int32_t nodeRef, int32_t domType, const char* name) {
    if (domType == 76) return P::LookUp(engine, documentID, -1, 76, false, name);
    if (domType == 10) return P::LookUp(engine, documentID, nodeRef, kZephCollectionForm, true, name);
    // A select answers its options by index only.
    if (P::IndexOf(name) < 0) return ZephValue();
    return P::LookUp(engine, documentID, nodeRef, domType, true, name);
}

bool ZephHTML::putOptionByName(Zeph* engine, int32_t documentID, int32_t nodeRef, int32_t domType, const char* name,
                               ZephValue value) {
    // IndexOf answers in 64 bits so that a negative result can mean "not an index" and still leave
    // room for unsigned 32-bit indexes.
    const int64_t index = P::IndexOf(name);
    if (index < 0) return false;
    P::PutOption(engine, documentID, nodeRef, domType, uint32_t(index), value);
    // True means the name was an index, not that the write succeeded: PutOption raises an error
    // for a value that is neither null nor an object, and that error is then pending.
    return true;
}

// Fills the slots in ascending class order. Classes up to kClassOptionsCollection inherit from the
// plain object prototype and later ones from the HTMLElement prototype, so that one must already
// exist.
void ZephHTML::createPrototypes(Zeph& engine) {
    ZephTypeObject* element = engine.prototypes[P::kSlotHTMLElement];
    for (int32_t classID = P::kFirstSlotClass; classID <= P::kLastSlotClass; ++classID) {
        ZephTypeObject* parent = classID <= P::kClassOptionsCollection ? engine.prototypes[kProtoObject] : element;
        // The options collection inherits from the prototype in the first slot, which an earlier
        // turn of this loop has made.
        if (classID == P::kClassOptionsCollection) parent = engine.prototypes[size_t(P::kFirstClassSlot)];
        engine.prototypes[size_t(P::kFirstClassSlot + classID - P::kFirstSlotClass)] =
            new ZephTypeObject(&engine, parent ? parent : engine.prototypes[kProtoObject]);
    }
    // Behaviours are not supported: adding one answers no id, removing one succeeds.
    if (element) {
        element->Put("addBehavior", new ZephGlobalFunction(&engine, "addBehavior", ZephGlobalFunction::kZero, 1),
                     prDontEnum, false);
        element->Put("removeBehavior", new ZephGlobalFunction(&engine, "removeBehavior", ZephGlobalFunction::kTrue, 1),
                     prDontEnum, false);
    }
}
