/*
 * Implements script objects: named and indexed properties, lookup along the prototype chain,
 * conversion to primitives, watch hooks and marking. Property records sit in a doubly linked list
 * that keeps insertion order; an object that grows past a few records also gets a hash table over
 * the same records. addProperty, unlink and deleteAllProperties keep list, table, count and change
 * stamp in step. Script assignments pass through Put, which asks CanPut, then a watch hook, and
 * only then stores. Conversions run through DefaultValue, which calls the object's own valueOf and
 * toString.
 */
#include "zeph/ZephTypeObject.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Indexed by class id, so a new id needs its name at the same position; with too few names the
// array still compiles and ends in null pointers.
const char* const kClassNames[zcLast + 1] = {
    "",
    "Object",
    "Function",
    "Array",
    "String",
    "Boolean",
    "Number",
    "Date",
    "RegExp",
    "Error",
    "Closure",
    "Window",
    "Plugin",
    "PluginArray",
    "MimeType",
    "MimeTypeArray",
    "HTMLElement",
    "HTMLDocument",
    "HTMLCollection",
    "HTMLOptionsCollection",
    "HTMLFormElement",
    "HTMLInputElement",
    "HTMLSelectElement",
    "HTMLOptionElement",
    "HTMLAnchorElement",
    "HTMLAreaElement",
    "HTMLImageElement",
    "HTMLScriptElement",
    "HTMLBodyElement",
    "HTMLParagraphElement",
    "HTMLBRElement",
    "HTMLDivElement",
    "HTMLHeadingElement",
    "HTMLHRElement",
    "HTMLPreElement",
    "HTMLQuoteElement",
    "HTMLStyleElement",
    "HTMLTitleElement",
    "HTMLTableElement",
    "HTMLTableCaptionElement",
    "HTMLTableColElement",
    "HTMLTableSectionElement",
    "HTMLTableRowElement",
    "HTMLTableCellElement",
    "HTMLFrameSetElement",
    "HTMLFrameElement",
    "HTMLIFrameElement",
    "HTMLHtmlElement",
    "HTMLHeadElement",
    "HTMLLinkElement",
    "HTMLMetaElement",
    "HTMLBaseElement",
    "HTMLIsIndexElement",
    "HTMLAppletElement",
    "HTMLObjectElement",
    "HTMLParamElement",
    "HTMLLabelElement",
    "HTMLFieldSetElement",
    "HTMLLegendElement",
    "HTMLUListElement",
    "HTMLOListElement",
    "HTMLDListElement",
    "HTMLDirectoryElement",
    "HTMLMenuElement",
    "HTMLLIElement",
    "HTMLBaseFontElement",
    "HTMLFontElement",
    "HTMLModElement",
    "HTMLMapElement",
    "HTMLOptGroupElement",
    "HTMLTextAreaElement",
    "HTMLButtonElement",
    "HTMLEmbedElement",
    "DOMImplementation",
    "DOMException",
    "Node",
    "Attr",
    "Text",
    "Comment",
    "CharacterData",
    "DocumentFragment",
    "Document",
    "Element",
    "NodeList",
    "NamedNodeMap",
    "JavaPackage",
    "JavaClass",
    "JavaObject",
    "JavaArray",
    "JavaMethod",
    "Image",
    "Option",
    "Event",
    "CSSStyleDeclaration",
    "StyleSelector",
    "StyleClass",
    "Screen",
    "Navigator",
    "Location",
    "History",
    "Math",
    "XMLHttpRequest",
    "DOMParser",
    "XMLSerializer",
};
// The bound comes from zcLast, so a change to the class ids stops the build here.
static_assert(sizeof kClassNames / sizeof kClassNames[0] == 104);

// Objects with at most this many records scan their insertion list instead of hashing:
// most objects are small, and a bucket array would cost more than it saves.
constexpr int32_t kLinearLimit = 8;

// Two records a lookup cannot tell apart: the same index, or the same name.
bool SameKey(const ZephProperty* a, const ZephProperty* b) {
    // An index never equals a name, so a mixed pair is told apart without comparing texts.
    if (a->isIndex() || b->isIndex()) return a->isIndex() && b->isIndex() && a->getIndex() == b->getIndex();
    return std::strcmp(a->getName(), b->getName()) == 0;
}

}  // namespace

// One hook of one object. The newest has no prev, as the head of the list is kept in WatchLists;
// the handler is an object, which addToWatchList makes sure of and watch relies on.
struct ZephTypeObject::WatchRecord {
    WatchRecord* prev;
    WatchRecord* next;
    std::string name;
    ZephValue handler;
};

// A field that changes the object's size stops the build here; watch hooks sit in a side table and
// cost the object only a flag.
static_assert(sizeof(ZephTypeObject) == 112);

namespace {

// The watch hooks of each object that has any, newest first.
std::unordered_map<const ZephTypeObject*, ZephTypeObject::WatchRecord*>& WatchLists() {
    // Made on the first call and never destroyed, so an object deleted while the program shuts
    // down can still find its hooks.
    static auto* lists = new std::unordered_map<const ZephTypeObject*, ZephTypeObject::WatchRecord*>;
    return *lists;
}

}  // namespace

ZephTypeObject::ZephTypeObject(Zeph* engine, ZephTypeObject* prototype)
    : ZephType(engine, zeObject), mPrototype(prototype) {
    if (mPrototype) mPrototype->gcMark();
}

ZephTypeObject::~ZephTypeObject() {
    deleteAllProperties();
    // The nodes belong to this object, but the objects they name belong to the collector and are
    // not deleted here.
    while (mScopeList) {
        ScopeNode* next = mScopeList->next;
        delete mScopeList;
        mScopeList = next;
    }
    if (!mHasWatches) return;
    // mHasWatches is set only while the map holds a non-empty list for this object, so the result
    // of find needs no test.
    const auto at = WatchLists().find(this);
    for (WatchRecord* record = at->second; record;) {
        WatchRecord* next = record->next;
        delete record;
        record = next;
    }
    // The map is keyed by address: an entry left behind would hand its freed records to a later
    // object made at the same place.
    WatchLists().erase(at);
}

ZephValue ZephTypeObject::ToPrimitive(int32_t hint) {
    ZephValue result = DefaultValue(hint);
    if (!result || ZephErrors::isError()) return nullptr;
    if (result->getType() == zeObject || result->getType() == zeReference) {
        ZephErrors::throwRuntimeError(4);
        return nullptr;
    }
    return result;
}

// An object whose valueOf answers the object itself and whose toString answers "12" becomes 12:
// DefaultValue passes over the first result, and the text is then converted.
ZephValue ZephTypeObject::ToNumber() {
    ZephValue primitive = ToPrimitive(zeNumber);
    if (!primitive || ZephErrors::isError()) return nullptr;
    return primitive->ToNumber();
}

ZephTypeString* ZephTypeObject::ToString() {
    ZephValue primitive = ToPrimitive(zeString);
    if (!primitive || ZephErrors::isError()) return nullptr;
    return primitive->ToString();
}

// NaN is also an ordinary result, so a caller has to ask ZephErrors::isError to know whether the
// conversion failed.
double ZephTypeObject::toNumValue() {
    ZephValue number = ToNumber();
    if (!number || ZephErrors::isError()) return NAN;
    return number->toNumValue();
}

ZephValue ZephTypeObject::DefaultValue(int32_t hint) {
    // Without a hint only a Date asks toString first; other objects start with valueOf.
    const bool stringFirst = hint == zeString || (hint != zeNumber && mClassID == zcDate);
    const char* const order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        // A missing or uncallable method answers null without an error: the next one is tried.
        ZephList arguments(getEngine());
        ZephValue result = invokeMethod(name, &arguments);
        // An error raised by the first method ends the search, so the second one cannot hide it.
        if (ZephErrors::isError()) return nullptr;
        if (result && result->isPrimitive()) return result;
    }
    ZephErrors::throwRuntimeError(4);
    return nullptr;
}

// The nearest record of the name decides: an inherited ReadOnly property blocks the assignment,
// while an own writable one hides a ReadOnly one behind it.
bool ZephTypeObject::CanPut(const char* name) {
    for (ZephTypeObject* object = this; object; object = object->mPrototype) {
        if (ZephProperty* record = object->findProperty(name)) return !(record->getAttributes() & prReadOnly);
    }
    return true;
}

void ZephTypeObject::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (!name || !value) return;
    if (checkCanPut && !CanPut(name)) return;  // ReadOnly: dropped silently, as ECMAScript asks
    // The hook may replace value. It also runs script that can add or delete properties, so the
    // record is looked up only afterwards.
    if (mHasWatches && watch(name, value)) return;
    if (ZephProperty* record = findProperty(name)) {
        record->setValue(value);
        // An unchecked store defines the property anew and sets its attributes; a script's
        // assignment leaves them alone.
        if (!checkCanPut) record->setAttributes(attributes);
        return;
    }
    // A script assigning a name of the shared holder (NaN = 1) changes the value, not what
    // the name is: it stays DontEnum and DontDelete.
    if (checkCanPut && mPrototype && isSharedHolder(mPrototype)) {
        if (const ZephProperty* held = mPrototype->findProperty(name)) attributes |= held->getAttributes();
    }
    ZephProperty* record = new ZephProperty(name, value, attributes);
    if (record) addProperty(record);
}

// A name found nowhere gives undefined here, whereas getPropertyValue answers an empty value,
// which lets its callers tell a missing property from one that holds undefined.
ZephValue ZephTypeObject::Get(const char* name) {
    if (ZephProperty* record = findProperty(name)) return record->getValue();
    if (mPrototype) return mPrototype->Get(name);
    return ZephGlobals::globalUndefined;
}

bool ZephTypeObject::HasProperty(const char* name, bool ownOnly) { return getProperty(name, ownOnly) != nullptr; }

ZephValue ZephTypeObject::Construct(ZephList*, ZephTypeObject*) {
    ZephErrors::throwRuntimeError(9);
    return nullptr;
}

ZephValue ZephTypeObject::Call(ZephList*, ZephTypeObject*, ZephTypeObject*) {
    ZephErrors::throwRuntimeError(10);
    return nullptr;
}

bool ZephTypeObject::HasInstance(ZephValue) {
    ZephErrors::throwRuntimeError(27);
    return false;
}

ZephValue ZephTypeObject::Match(ZephTypeString*, int32_t) { return nullptr; }

// Answers true, as deleting a missing name does; Delete comes here only while mDenseElements is
// set.
ZephValue ZephTypeObject::deleteDense(uint32_t) { return ZephGlobals::globalTrue; }

ZephValue ZephTypeObject::Delete(const char* name) {
    uint32_t index;
    // Tested before findProperty, whose search for an index spreads the dense elements into
    // records.
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) return deleteDense(index);
    ZephProperty* record = findProperty(name);
    if (!record) {
        // The global object's NaN, Infinity and undefined and Math's constants live on shared
        // holders behind them; to a script they are its own, and they cannot be deleted.
        if (mPrototype && isSharedHolder(mPrototype)) {
            const ZephProperty* held = mPrototype->findProperty(name);
            if (held && (held->getAttributes() & prDontDelete)) return ZephGlobals::globalFalse;
        }
        return ZephGlobals::globalTrue;
    }
    if (record->getAttributes() & prDontDelete) return ZephGlobals::globalFalse;
    // The record leaves list and table before it is freed, or later lookups would read freed
    // memory.
    unlink(record);
    delete record;
    return ZephGlobals::globalTrue;
}

// Compares the prototype itself, so an object given another prototype no longer counts its names
// as its own. Math is decided first, by class, and needs no engine.
bool ZephTypeObject::isSharedHolder(const ZephTypeObject* prototype) const {
    if (mClassID == zcMath) return prototype == ZephGlobals::globalProtoMath;
    const Zeph* engine = getEngine();
    return engine && engine->globalObject == this && prototype == engine->getGlobalPredefObject();
}

// An id out of range becomes zcEmpty, so mClassID stays a valid index of the class names.
void ZephTypeObject::setClass(int32_t classID) { mClassID = (classID < 0 || classID > zcLast) ? zcEmpty : classID; }

const char* ZephTypeObject::getClassName(int32_t classID) {
    if (classID < 0 || classID > zcLast) return kClassNames[zcEmpty];
    return kClassNames[classID];
}

void ZephTypeObject::setPrimitiveValue(ZephValue value) {
    mPrimitiveValue = value;
    // This object may have been marked earlier in the cycle and is then not visited again; without
    // the mark here the sweep could free the value while it is in use.
    if (value) value->gcMark();
}

// The chain must stay free of loops: CanPut, Get and getProperty follow it until they meet a null
// prototype.
void ZephTypeObject::setPrototype(ZephTypeObject* prototype) {
    mPrototype = prototype;
    if (prototype) prototype->gcMark();
}

// Each byte shifts the sum by four bits; bits that reach the top four are folded into bits 4 to 7
// and cleared, so the result stays below 2^28. "ab" gives 0x61, then 0x610 + 0x62 = 0x672. Bytes
// are read unsigned, so the hash does not depend on the sign of char.
uint32_t ZephTypeObject::hashCode(const char* name) {
    if (!name) return 0;
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h = (h << 4) + *p;
        const uint32_t g = h & 0xF0000000u;
        if (g) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

ZephProperty* ZephTypeObject::findIndexProperty(uint32_t index) const {
    spreadElements();
    // This number is one past the highest array index, so its record is kept by name.
    // ParseArrayIndex has to refuse the text, or the two finders would call each other without
    // end.
    if (index == 0xFFFFFFFFu) return findProperty("4294967295");
    if (mBuckets) {
        const uint32_t mask = mBucketCount - 1;
        // The mask wraps the probe round because the bucket count is a power of two. The loop
        // needs a free slot to end on a miss; addProperty drops the table rather than fill the
        // last one.
        for (uint32_t at = bucketOf(ZephProperty::indexHash(index));; at = (at + 1) & mask) {
            ZephProperty* r = mBuckets[at];
            if (!r) return nullptr;
            if (r->mIsIndex && r->mKey == index) return r;
        }
    }
    for (ZephProperty* r = mNewest; r; r = r->mOlder) {
        if (r->mIsIndex && r->mKey == index) return r;
    }
    return nullptr;
}

ZephProperty* ZephTypeObject::findProperty(const char* name) const {
    if (!name || mCount == 0) return nullptr;
    uint32_t index;
    // Index records are hashed by number and not by text, so a name that reads as an index has to
    // take the other path.
    if (ZephProperty::ParseArrayIndex(name, &index)) return findIndexProperty(index);
    if (mBuckets) {
        const uint32_t hash = hashCode(name);
        const uint32_t mask = mBucketCount - 1;
        for (uint32_t at = bucketOf(hash);; at = (at + 1) & mask) {
            ZephProperty* r = mBuckets[at];
            if (!r) return nullptr;
            if (r->matches(name, hash)) return r;
        }
    }
    // A few records: comparing names costs less than hashing one. Newest first, so a later
    // record of the same name hides an earlier one as the table (newest first along its
    // probe) would.
    for (ZephProperty* r = mNewest; r; r = r->mOlder) {
        if (!r->mIsIndex && r->mName.first() == name[0] && r->sameName(name)) return r;
    }
    return nullptr;
}

// The record may belong to a prototype: changing it changes the property for each object that
// inherits it.
ZephProperty* ZephTypeObject::getProperty(const char* name, bool ownOnly) const {
    if (ZephProperty* record = findProperty(name)) return record;
    if (ownOnly) return nullptr;
    for (const ZephTypeObject* object = mPrototype; object; object = object->mPrototype) {
        if (ZephProperty* record = object->findProperty(name)) return record;
    }
    return nullptr;
}

ZephValue ZephTypeObject::getPropertyValue(const char* name) {
    ZephProperty* record = getProperty(name, false);
    return record ? record->getValue() : nullptr;
}

void ZephTypeObject::linkIntoBuckets(ZephProperty* record) {
    // Linear probing. A record of the same name met on the way gives up its slot and goes on
    // probing, so the newest of one name is the first a lookup finds.
    const uint32_t mask = mBucketCount - 1;
    // Stays right after a swap below, because only records of equal hash change places. If an
    // older "a" sits in slot 5, a newer "a" takes slot 5 and the older one goes on to the next
    // free slot.
    const uint32_t hash = record->tableHash();
    for (uint32_t at = bucketOf(hash);; at = (at + 1) & mask) {
        ZephProperty*& slot = mBuckets[at];
        if (!slot) {
            slot = record;
            return;
        }
        if (slot->tableHash() == hash && SameKey(slot, record)) std::swap(slot, record);
    }
}

bool ZephTypeObject::growBuckets() {
    // At most half the slots taken: a lookup that misses then reads two or three records.
    uint32_t count = mBucketCount ? mBucketCount * 2 : 16;
    while (count < uint32_t(mCount) * 2) count *= 2;
    // The new block is obtained before the old one is freed, so a failure leaves the present table
    // usable. The ninth record asks for the first table: 16 is less than 18, so it gets 32 slots,
    // and the seventeenth record doubles that to 64.
    auto** buckets = static_cast<ZephProperty**>(ZephMemory::allocBlock(count * sizeof(ZephProperty*)));
    if (!buckets) return false;
    std::memset(buckets, 0, count * sizeof(ZephProperty*));
    if (mBuckets) ZephMemory::freeBlock(mBuckets, mBucketCount * sizeof(ZephProperty*));
    mBuckets = buckets;
    mBucketCount = count;
    // Goes from oldest to newest, so that the newest record of a name ends up first on its probe.
    // The record addProperty has just put in the list is entered here too.
    for (ZephProperty* r = mOldest; r; r = r->mNewer) linkIntoBuckets(r);
    return true;
}

// On true the object owns the record and will delete it; on false it stays with the caller.
bool ZephTypeObject::addProperty(ZephProperty* record) {
    if (!record) return false;
    spreadElements();
    // A record has one pair of list pointers, so linking it a second time would break the list it
    // is already in.
    if (record->mLinked) {
        ZephErrors::messageRuntimeWarning(7, "Property already in use");
        return false;
    }
    record->mLinked = true;
    // The counter is shared by all objects and moves with each change, so a stamp taken before a
    // change differs from the one after it.
    mRecordStamp = ++ZephProperty::linkChanges;
    record->mOlder = mNewest;
    record->mNewer = nullptr;
    if (mNewest)
        mNewest->mNewer = record;
    else
        mOldest = record;
    mNewest = record;
    ++mCount;
    // An object that had a table keeps it when few records are left: its records are found
    // through it, new ones too.
    if (!mBuckets && mCount <= kLinearLimit) return true;
    // A table that cannot grow (memory short) takes records up to its last free slot, then
    // the object drops its table and scans its list: slower, still correct.
    if (!mBuckets || uint32_t(mCount) * 2 > mBucketCount) {
        if (growBuckets()) return true;
        // mCount already includes the new record. With 32 slots the 31st record still goes in and
        // leaves one free; the 32nd would fill the table, and a lookup that misses would never
        // stop. Without a table the count is 0, and the drop does nothing.
        if (uint32_t(mCount) >= mBucketCount) {
            dropBuckets();
            return true;
        }
    }
    linkIntoBuckets(record);
    return true;
}

void ZephTypeObject::dropBuckets() {
    if (mBuckets) ZephMemory::freeBlock(mBuckets, mBucketCount * sizeof(ZephProperty*));
    mBuckets = nullptr;
    mBucketCount = 0;
}

void ZephTypeObject::unlinkFromBuckets(ZephProperty* record) {
    const uint32_t mask = mBucketCount - 1;
    uint32_t hole = bucketOf(record->tableHash());
    while (mBuckets[hole] && mBuckets[hole] != record) hole = (hole + 1) & mask;
    // A free slot met first means the table does not hold the record, so there is nothing to close
    // up.
    if (!mBuckets[hole]) return;
    // Backward shift: each record further along the run that may sit in the hole moves into
    // it, so no probe stops early at the emptied slot, and records of one name keep their order.
    for (uint32_t at = (hole + 1) & mask; mBuckets[at]; at = (at + 1) & mask) {
        const uint32_t home = bucketOf(mBuckets[at]->tableHash());
        // The record may move when its home is not in the cyclic range (hole, at].
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            mBuckets[hole] = mBuckets[at];
            hole = at;
        }
    }
    mBuckets[hole] = nullptr;
}

// The record must be in this object's list. It is only taken out, not deleted: the caller owns it
// afterwards and may add it again, as its links and mLinked are reset.
void ZephTypeObject::unlink(ZephProperty* record) {
    if (mBuckets) unlinkFromBuckets(record);
    if (record->mNewer)
        record->mNewer->mOlder = record->mOlder;
    else
        mNewest = record->mOlder;
    if (record->mOlder)
        record->mOlder->mNewer = record->mNewer;
    else
        mOldest = record->mNewer;
    record->mNewer = record->mOlder = nullptr;
    record->mLinked = false;
    mRecordStamp = ++ZephProperty::linkChanges;
    // An emptied object gives its table back and starts again with the plain list.
    if (--mCount == 0) dropBuckets();
}

void ZephTypeObject::deleteAllProperties() {
    // Turns dense elements into records first, so the loop below frees them with the rest.
    spreadElements();
    mRecordStamp = ++ZephProperty::linkChanges;
    ZephProperty* record = mNewest;
    while (record) {
        ZephProperty* older = record->mOlder;
        delete record;
        record = older;
    }
    mNewest = mOldest = nullptr;
    mCount = 0;
    dropBuckets();
}

void ZephTypeObject::addPropertyNames(ZephNameEnum* list) const {
    // Deepest prototype first; a unique list prepends, which leaves the own names in insertion
    // order in front of each prototype's names.
    if (mPrototype) mPrototype->addPropertyNames(list);
    spreadElements();
    // With own names a, then b, and p on the prototype, p is added first, then b, then a;
    // prepending makes that a, b, p.
    for (ZephProperty* r = mNewest; r; r = r->mOlder) list->addName(r->getName());
}

// Finds the method along the prototype chain and calls it with this object as its this value. Null
// stands for a missing method, a value that is not an object and a failed call alike; only the
// pending error marks the failure.
ZephValue ZephTypeObject::invokeMethod(const char* name, ZephList* arguments) {
    ZephValue method = getPropertyValue(name);
    if (!method || ZephErrors::isError() || method->getType() != zeObject) return nullptr;
    ZephValue result = method.asObject()->Call(arguments, this, nullptr);
    return ZephErrors::isError() ? nullptr : result;
}

void ZephTypeObject::pushReverseScope(ZephTypeObject* object) {
    // Put in front, so the object pushed last comes first in the list.
    auto* node = new ScopeNode{object, mScopeList};
    mScopeList = node;
    if (object) object->gcMark();
}

// Answers true when the store must be dropped, false when Put goes on with value. If x holds 1 and
// 5 is assigned, the handler gets "x", 1 and 5; if it answers 6, Put stores 6.
bool ZephTypeObject::watch(const char* name, ZephValue& value) {
    if (!mHasWatches) return false;
    WatchRecord* record = WatchLists().at(this);
    while (record && record->name != name) record = record->next;
    if (!record) return false;
    ZephList arguments(getEngine());
    arguments.addValue(ZephTypeString::fromName(getEngine(), name));
    arguments.addValue(Get(name));
    arguments.addValue(value);
    if (ZephErrors::isError()) return true;
    // The handler may remove its own hook, which deletes the record, so record must not be used
    // after this call.
    ZephValue result = record->handler.asObject()->Call(&arguments, this, nullptr);
    if (ZephErrors::isError() || !result) return true;
    value = result;
    return false;
}

void ZephTypeObject::addToWatchList(const char* name, ZephValue handler) {
    // Anything but an object is refused, because watch calls the handler without testing its type.
    if (!name || !handler || handler->getType() != zeObject) return;
    handler->gcMark();
    // Creates an empty entry for an object's first hook; the record added below fills it before
    // the flag is set.
    WatchRecord*& list = WatchLists()[this];
    for (WatchRecord* r = list; r; r = r->next) {
        if (r->name == name) {
            // A name has at most one hook: a second handler takes the place of the first.
            r->handler = handler;
            return;
        }
    }
    auto* record = new WatchRecord{nullptr, list, name, handler};
    if (list) list->prev = record;
    list = record;
    mHasWatches = true;
}

void ZephTypeObject::removeFromWatchList(const char* name) {
    if (!name || !mHasWatches) return;
    const auto at = WatchLists().find(this);
    for (WatchRecord* r = at->second; r; r = r->next) {
        if (r->name != name) continue;
        if (r->prev)
            r->prev->next = r->next;
        else
            at->second = r->next;
        if (r->next) r->next->prev = r->prev;
        delete r;
        // The record is freed, so the loop must not step on from it; names are unique, so no other
        // can match.
        break;
    }
    // Entry and flag go together with the last hook, since watch and the destructor take the flag
    // as proof of an entry.
    if (!at->second) {
        WatchLists().erase(at);
        mHasWatches = false;
    }
}

// Each kind of value an object holds has to be marked here; a new field that refers to values
// needs its own line, or the sweep may free them while in use.
void ZephTypeObject::gcMarkReferences() {
    if (mPrimitiveValue) mPrimitiveValue->gcMark();
    if (mPrototype) mPrototype->gcMark();
    for (ZephProperty* r = mNewest; r; r = r->mOlder) r->gcMark();
    for (ScopeNode* n = mScopeList; n; n = n->next) {
        if (n->object) n->object->gcMark();
    }
    if (mHasWatches) {
        // The side table is not seen by the collector itself, so a handler that nothing else
        // refers to lives only through this loop.
        for (WatchRecord* w = WatchLists().at(this); w; w = w->next) w->handler->gcMark();
    }
}
