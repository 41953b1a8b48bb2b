/*
 * Turns tag, attribute and keyword names into 16-bit ids and back, and answers which elements and
 * attributes may go where. A name is sought by binary search in the sorted static tables, where
 * the markup type uses them, and then in the object's own custom list; the Add calls put it there
 * when both miss. A static id is a table row, a custom id is an entry number added to the static
 * end. Tag type, language mask and case rule are shared state behind these answers, and since the
 * custom lists are ordered by the case rule, it has to be settled before names are added.
 */
#include "document/tree/parser/ElementList.h"

#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"
#include "foundation/UnicodeText.h"

#include <cstring>

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

int CompareNames(const char* a, const char* b, bool caseSensitive) {
    return caseSensitive ? std::strcmp(a, b) : CompareNoCase(a, b);
}

template <typename NameOf>
int16_t SearchRows(const char* name, long count, bool caseSensitive, NameOf nameOf) {
    // A null name and a miss both answer 0, which cannot be mistaken for a hit because the search
    // starts at row 1.
    if (!name) return 0;
    long low = 1;
    long high = count - 1;
    while (low <= high) {
        const long middle = (low + high) / 2;
        const int c = CompareNames(name, nameOf(middle), caseSensitive);
        if (c == 0) return int16_t(middle);
        if (c < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return 0;
}

// Names given as UTF-16 are looked up as UTF-8, cut to the lookup's byte limit.
struct UTF8Name {
    char bytes[128];
    UTF8Name(const UniChar* name, long length, long maximumBytes) {
        bytes[0] = 0;
        // The converter is given the size of the buffer, terminator included, so maximumBytes may
        // be at most 127 here. A null name leaves the empty string set above.
        if (name) UnicodeText::UniCharToUTF8(name, length, bytes, maximumBytes + 1);
    }
};

bool StartsWithXmlPrefix(const char* name) {
    const char* prefix = "xml:";
    for (int i = 0; i < 4; ++i) {
        // The test for the terminator comes first, so a name shorter than the prefix, such as
        // "xm", ends the loop without a read past its end.
        if (!name[i] || AsciiLower(name[i]) != prefix[i]) return false;
    }
    return true;
}

const HTMLElementRow* StaticTag(int16_t tag) {
    // Accepts 1 to 111. Zero, negative ids, 112 itself and custom ids, which begin at 113, all
    // give null, and callers use that null as the sign of a name without a table row.
    return (tag >= 1 && tag < kTagStaticEnd) ? &ElementList::sHTMLElement[tag] : nullptr;
}

std::string UpperCopy(const std::string& name) {
    std::string upper = name;
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters pass through untouched.
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

// Display names of the static tables, made eagerly once and shared by all documents.
const std::vector<std::string>& StaticTagDisplayNames() {
    // The list is indexed by tag id, with slot 0 left empty. It never changes after it is built,
    // so GetTagName can hand out c_str() pointers into it.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v(kTagStaticEnd);
        for (int i = 1; i < kTagStaticEnd; ++i) v[i] = UpperCopy(ElementList::sHTMLElement[i].name);
        return v;
    }();
    return names;
}

const std::vector<std::string>& StaticAttributeDisplayNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v(kAttrStaticEnd);
        for (int i = 1; i < kAttrStaticEnd; ++i) {
            const HTMLAttributeRow& row = ElementList::sHTMLAttribute[i];
            // A preset spelling wins over the upper-cased name, so an attribute that has one shows
            // it in HTML mode too.
            v[i] = row.presetDisplayName ? row.presetDisplayName : UpperCopy(row.name);
        }
        return v;
    }();
    return names;
}

// Levels 1 to 5 give bits inside 0x1FF and levels 6 to 8 give bits inside 0xE00, the same two
// groups that SetLanguage tests. Any other level gives an empty mask.
int16_t InitialLanguageMask(int level) {
    switch (level) {
        case 1: return 0x002;
        case 2: return 0x004;
        case 3: return 0x120;
        case 4: return 0x048;
        case 5: return 0x090;
        case 6: return 0x800;
        case 7: return 0x200;
        case 8: return 0x400;
        default: return 0;
    }
}

}  // namespace

ElementList::ElementList(unsigned char namesIgnoreCase) : ElementList(namesIgnoreCase, Preferences::sErrReference) {}

ElementList::ElementList(unsigned char namesIgnoreCase, int validationLevel)
    : mLanguage(InitialLanguageMask(validationLevel)), mNamesIgnoreCase(namesIgnoreCase != 0) {
    if (validationLevel >= 6 && validationLevel <= 8) {
        mTagType = kElementTypeXHTML;
        mAttributeType = kElementTypeXHTML;
    }
    // Must follow the type assignments above, because the case rule is derived from mTagType.
    ComputeCaseSensitive();
}

ElementList::~ElementList() = default;

// HTML names never depend on case; for the other types the constructor's setting decides.
void ElementList::ComputeCaseSensitive() { mCaseSensitive = mTagType != kElementTypeHTML && !mNamesIgnoreCase; }

void ElementList::SetTagType(ElementType type, unsigned char force) {
    // Without force, a document that is already XHTML is not taken back to text or HTML; a change
    // to XML still goes through.
    if (!force && mTagType == kElementTypeXHTML && (type == kElementTypeText || type == kElementTypeHTML)) {
        return;
    }
    mTagType = type;
    // Remembered for SetLanguage, which then keeps a forced HTML tag type even when the mask asks
    // for XHTML.
    if (force) mTypeFixed = true;
}

void ElementList::SetLanguage(int16_t mask) {
    // The preference governs only whether the mask is stored; the types below follow the mask
    // either way.
    if (Preferences::sErrUseDOCTYPE) mLanguage = mask;
    // The groups are tested in order, so a mask with bits in both counts as XHTML. The last branch
    // needs the sign bit with the low twelve bits clear, as in 0x8000; a mask of 0 leaves both
    // types as they were.
    if (mask & 0xE00) {
        mAttributeType = kElementTypeXHTML;
        // With a forced HTML type only the attribute type becomes XHTML, so the two types can
        // differ from here on.
        if (!(mTypeFixed && mTagType == kElementTypeHTML)) mTagType = kElementTypeXHTML;
    } else if (mask & 0x1FF) {
        mTagType = kElementTypeHTML;
        mAttributeType = kElementTypeHTML;
    } else if (mask < 0) {
        mTagType = kElementTypeXML;
        mAttributeType = kElementTypeXML;
    }
    ComputeCaseSensitive();
}

std::unique_ptr<ElementList> ElementList::Clone() const {
    // Level 0 is a neutral start that avoids reading the preferences; each field is then
    // overwritten. A field added to the class has to be copied here as well. The custom lists are
    // copied by value, so ids mean the same in both objects at first, and later additions to one
    // do not show in the other.
    auto copy = std::make_unique<ElementList>(mNamesIgnoreCase ? 1 : 0, 0);
    copy->mTagType = mTagType;
    copy->mAttributeType = mAttributeType;
    copy->mLanguage = mLanguage;
    copy->mCaseSensitive = mCaseSensitive;
    copy->mLenient = mLenient;
    copy->mTypeFixed = mTypeFixed;
    copy->mCustomTags = mCustomTags;
    copy->mCustomAttributes = mCustomAttributes;
    return copy;
}

int32_t ElementList::GetEndTagStatus(int16_t tag, unsigned char force) const {
    const HTMLElementRow* row = StaticTag(tag);
    if (!row) return 1;
    // Outside HTML every element needs its end tag, so one that is empty in the table answers 2 in
    // HTML but 1 in XHTML. With force the table's answer is given for any type.
    if (!force && mTagType != kElementTypeHTML) return 1;
    return row->endTag;
}

int32_t ElementList::GetDOMType(int16_t tag) const {
    if (const HTMLElementRow* row = StaticTag(tag)) return row->domType;
    return mTagType == kElementTypeXML ? 80 : 6;
}

// Answers 1 for allowed, 0 for a child that may not be nested there, -2 for one the current
// language lacks and -1 for a deprecated one. The negative answers are nonzero, so a plain truth
// test accepts them.
int ElementList::IsTagAllowed(int16_t parent, int16_t child) const {
    if (mTagType == kElementTypeXML) return 1;
    const HTMLElementRow* parentRow = StaticTag(parent);
    const HTMLElementRow* childRow = StaticTag(child);
    if (!parentRow || !childRow) return 0;
    if (!(childRow->categories & parentRow->children)) return 0;
    // With an empty language mask this test fails for every row, so a correctly nested child then
    // answers -2.
    if (!(childRow->versions & mLanguage)) return -2;
    if (childRow->deprecated & mLanguage) return -1;
    return 1;
}

int ElementList::IsAttributeAllowed(int16_t tag, int16_t attribute) const {
    const HTMLElementRow* row = StaticTag(tag);
    if (mTagType == kElementTypeXML || !row) return 1;
    if ((attribute == kAttrXmlPrefix || attribute == kAttrId) &&
        (mTagType == kElementTypeXHTML || mAttributeType == kElementTypeXHTML)) {
        return 1;
    }
    int found = 1;
    // Passing the 0 separator switches the answer for later matches. In a list of 5, 0, 9, -1,
    // attribute 5 answers 1, attribute 9 answers -1 and any other answers 0.
    for (const int16_t* a = row->attributes; *a != -1; ++a) {
        if (*a == 0) {
            found = -1;
        } else if (*a == attribute) {
            return found;
        }
    }
    return 0;
}

bool ElementList::IsHeadTag(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    return row && (row->categories & kCategoryHeadContent);
}

bool ElementList::IsHeadOnlyTag(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    // Equality rather than a bit test: an element that also belongs to another category is a head
    // tag but not a head-only one.
    return row && row->categories == kCategoryHeadContent;
}

bool ElementList::IsHeadTag(const char* name) { return IsHeadTag(FindTag(name, 0)); }

bool ElementList::IsInlineContentAllowed(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    // Ids without a table row count as both inline and block, in this and the next three tests, so
    // unknown elements are not turned away. The head and table-cell tests answer false for them.
    return !row || (row->children & kCategoryInline);
}

bool ElementList::IsBlockContentAllowed(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    return !row || (row->children & kCategoryBlock);
}

bool ElementList::IsInlineElement(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    return !row || (row->categories & kCategoryInline);
}

bool ElementList::IsBlockElement(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    return !row || (row->categories & kCategoryBlock);
}

bool ElementList::IsTableCellElement(int16_t tag) {
    const HTMLElementRow* row = StaticTag(tag);
    return row && (row->categories & kCategoryTableCell);
}

const char* ElementList::AttributeName(int16_t attribute) {
    return (attribute >= 1 && attribute < kAttrStaticEnd) ? sHTMLAttribute[attribute].name : nullptr;
}

int16_t ElementList::FindTag(const char* name, unsigned char caseSensitive) {
    return SearchRows(name, sHTMLElementCount, caseSensitive, [](long i) { return sHTMLElement[i].name; });
}

int16_t ElementList::FindAttribute(const char* name, unsigned char caseSensitive) {
    return SearchRows(name, sHTMLAttributeCount, caseSensitive, [](long i) { return sHTMLAttribute[i].name; });
}

int16_t ElementList::FindAttributeValue(const char* name, unsigned char caseSensitive) {
    return SearchRows(name, sHTMLAttributeValueCount, caseSensitive, [](long i) { return sHTMLAttributeValue[i]; });
}

// Searches the sorted ids and reaches each name through entries, where the id is also the
// position. The caseSensitive argument has to match the rule the list was ordered with, or the
// halving can miss a name that is there.
int16_t ElementList::FindCustom(const char* name, const CustomNames& list, unsigned char caseSensitive, long* index) {
    long low = 0;
    long high = long(list.order.size()) - 1;
    while (name && low <= high) {
        const long middle = (low + high) / 2;
        const ElementDef& entry = list.entries[size_t(list.order[size_t(middle)])];
        const int c = CompareNames(name, entry.name.c_str(), caseSensitive);
        if (c == 0) return entry.id;
        if (c < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    // On a miss, low is the first position whose name sorts after the new one. With "a", "c", "e"
    // in the list, "d" moves low to 2, just before "e". An empty list gives 0, and on a hit *index
    // is not written.
    if (index) *index = low;
    return 0;
}

int16_t ElementList::FindTag(const char* name) const {
    if (!name) return 0;
    if (mTagType == kElementTypeHTML || mTagType == kElementTypeXHTML) {
        if (int16_t id = FindTag(name, StaticTagsCaseSensitive())) return id;
    }
    // The first custom name has list id 1 and so becomes tag id 113.
    if (int16_t id = FindCustom(name, mCustomTags, mCaseSensitive, nullptr)) return int16_t(kTagStaticEnd + id);
    return 0;
}

int16_t ElementList::FindTag(const UniChar* name, long length) const {
    return FindTag(UTF8Name(name, length, 127).bytes);
}

int16_t ElementList::FindAttribute(const char* name) const {
    if (!name) return 0;
    if (mTagType == kElementTypeHTML || mTagType == kElementTypeXHTML) {
        if (int16_t id = FindAttribute(name, 0)) return id;
        // Reached only when the name has no row of its own, so all remaining names with this
        // prefix share one id and never enter the custom list.
        if (StartsWithXmlPrefix(name)) return kAttrXmlPrefix;
    } else if (mTagType == kElementTypeXML) {
        if (int16_t id = FindAttribute(name, StaticTagsCaseSensitive())) return id;
    }
    if (int16_t id = FindCustom(name, mCustomAttributes, mCaseSensitive, nullptr)) return int16_t(kAttrStaticEnd + id);
    return 0;
}

int16_t ElementList::FindAttribute(const UniChar* name, long length) const {
    return FindAttribute(UTF8Name(name, length, 63).bytes);
}

// Answers the list id of an existing or new name, 0 when the list is full, or -1 when memory runs
// out. AddTag and AddAttribute turn these into public ids.
int16_t ElementList::AddCustom(const char* name, CustomNames& list, long maximum) {
    long index = 0;
    if (int16_t id = FindCustom(name, list, mCaseSensitive, &index)) return id;
    const long count = long(list.order.size());
    if (count >= maximum) return 0;  // the caller answers the generic unknown id
    try {
        // The sentinel takes position 0, so that the entry with id n sits at entries[n].
        if (list.entries.empty()) list.entries.push_back(ElementDef{" ", std::string(), 0});
        const int16_t id = int16_t(count + 1);
        list.entries.push_back(ElementDef{name, std::string(), id});
        // Only the sorted ids shift; index comes from the failed search above, which keeps the
        // order intact without sorting again.
        list.order.insert(list.order.begin() + index, id);
        return id;
    } catch (const std::bad_alloc&) {
        // Undoes the entry if the insertion into order failed after it was appended. With two
        // names the size is 3 counting the sentinel, and 4 means the new entry got in and must go,
        // or the next id would no longer match its position.
        if (list.entries.size() > size_t(count + 1)) list.entries.pop_back();
        return -1;  // a failed growth: the name is treated as unknown
    }
}

int16_t ElementList::AddTag(const char* name) {
    if (!name || !*name) return 0;
    if (mTagType == kElementTypeHTML || mTagType == kElementTypeXHTML) {
        if (int16_t id = FindTag(name, StaticTagsCaseSensitive())) return id;
    } else if (CompareNoCase(name, "xml-stylesheet") == 0) {
        return kTagXmlStylesheet;
    }
    const int16_t id = AddCustom(name, mCustomTags, kMaxCustomTags);
    if (id < 0) return 0;
    if (id == 0) return kUnknownCustomTag;
    // Cannot reach the generic id: the cap is 32654, and 112 + 32654 is 32766, one below 0x7FFF.
    return int16_t(kTagStaticEnd + id);
}

int16_t ElementList::AddTag(const UniChar* name, long length) { return AddTag(UTF8Name(name, length, 127).bytes); }

int16_t ElementList::AddAttribute(const char* name) {
    if (!name || !*name) return 0;
    if (mTagType == kElementTypeHTML || mTagType == kElementTypeXHTML || mTagType == kElementTypeXML) {
        if (int16_t id = FindAttribute(name, StaticTagsCaseSensitive())) return id;
        if ((mTagType == kElementTypeXHTML || mAttributeType == kElementTypeXHTML) && StartsWithXmlPrefix(name)) {
            return kAttrXmlPrefix;
        }
    }
    const int16_t id = AddCustom(name, mCustomAttributes, kMaxCustomAttributes);
    if (id < 0) return 0;
    if (id == 0) return kUnknownCustomAttribute;
    return int16_t(kAttrStaticEnd + id);
}

int16_t ElementList::AddAttribute(const UniChar* name, long length) {
    return AddAttribute(UTF8Name(name, length, 127).bytes);
}

namespace {

ElementDef* CustomEntry(CustomNames& list, long id) {
    // Id 0 would be the sentinel, so it is refused; an empty list refuses every id.
    return (id >= 1 && size_t(id) < list.entries.size()) ? &list.entries[size_t(id)] : nullptr;
}

}  // namespace

// The result belongs to this object or to the shared tables and must not be freed. A pointer to a
// custom name goes into its list entry, so adding another name can invalidate it.
const char* ElementList::GetTagName(int16_t tag) {
    const bool display = mTagType == kElementTypeHTML;
    if (StaticTag(tag)) return display ? StaticTagDisplayNames()[tag].c_str() : sHTMLElement[tag].name;
    if (tag <= kTagStaticEnd || tag == kUnknownCustomTag) return nullptr;
    ElementDef* entry = CustomEntry(mCustomTags, tag - kTagStaticEnd);
    if (!entry) return nullptr;
    if (!display) return entry->name.c_str();
    // An empty displayName means it has not been made yet, which works because AddTag refuses
    // empty names.
    if (entry->displayName.empty()) entry->displayName = UpperCopy(entry->name);
    return entry->displayName.c_str();
}

const char* ElementList::GetAttributeName(int16_t attribute, unsigned char lowerCase) {
    const bool display = mTagType == kElementTypeHTML && !lowerCase;
    if (attribute >= 1 && attribute < kAttrStaticEnd) {
        const HTMLAttributeRow& row = sHTMLAttribute[attribute];
        // The DOM event names keep their mixed-case spelling in every type.
        if (!lowerCase && row.presetDisplayName && attribute != kAttrOnmousewheel) return row.presetDisplayName;
        // The attribute excluded above still shows its preset in HTML, through the display list;
        // other types get the row's own name.
        return display ? StaticAttributeDisplayNames()[attribute].c_str() : row.name;
    }
    if (attribute <= kAttrStaticEnd || attribute == kUnknownCustomAttribute) return nullptr;
    ElementDef* entry = CustomEntry(mCustomAttributes, attribute - kAttrStaticEnd);
    if (!entry) return nullptr;
    if (!display) return entry->name.c_str();
    if (entry->displayName.empty()) entry->displayName = UpperCopy(entry->name);
    return entry->displayName.c_str();
}

int16_t ElementList::GetAttributeValueID(int16_t tag, int16_t attribute, const UniChar* value, long length,
                                         unsigned char* invalid) const {
    // Cleared first, so every early return below reports the value as not invalid.
    if (invalid) *invalid = 0;
    if (mTagType != kElementTypeHTML && mTagType != kElementTypeXHTML) return 0;
    if (attribute < 1 || attribute >= kAttrStaticEnd || !value) return 0;
    const HTMLAttributeRow& row = sHTMLAttribute[attribute];
    int32_t kind = row.kind;
    const int16_t* allowed = row.allowed;
    if (kind == kAttrKindByElement) {
        const HTMLAttributeRule* rule = row.rules;
        if (!rule) return 0;
        // The first record is the default and stays chosen unless a later one names this tag. The
        // scan stops where the attribute changes, so it relies on the records of one attribute
        // being adjacent.
        const HTMLAttributeRule* chosen = rule;
        for (const HTMLAttributeRule* r = rule + 1; r->attribute == attribute; ++r) {
            if (r->tag == tag) {
                chosen = r;
                break;
            }
        }
        kind = chosen->kind;
        allowed = chosen->allowed;
    }
    if (kind != kAttrKindEnumerated) return 0;

    // Values longer than the buffer are cut and so not found, as for every name lookup.
    char text[64];
    UnicodeText::UniCharToUTF8(value, length, text, sizeof text);
    // HTML gives list types "a" and "A" different meanings, so the type of li and ol is matched by
    // case in every mode.
    const bool caseSensitive =
        (mCaseSensitive && !mLenient) || (attribute == kAttrType && (tag == kTagLi || tag == kTagOl));
    const int16_t id = FindAttributeValue(text, caseSensitive);
    // Text that is no keyword at all answers 0 and leaves the flag clear; the flag is only for
    // known keywords in the wrong place.
    if (!id) return 0;
    if (invalid) {
        *invalid = 1;
        // A keyword the element does not list still answers its id, with the flag set. A null list
        // allows nothing, so the flag stays set.
        for (const int16_t* a = allowed; a && *a; ++a) {
            if (*a == id) *invalid = 0;
        }
    }
    return id;
}

int16_t ElementList::GetAttributeValueID(int16_t tag, int16_t attribute, const UniChar* value,
                                         unsigned char* invalid) const {
    return GetAttributeValueID(tag, attribute, value, value ? UnicodeText::UniCharStringLength(value) : 0, invalid);
}
