#pragma once

// ElementList: a document's markup vocabulary. Tag and attribute names become 16-bit ids
// once, when they are read; the rest of the program works with ids. The fixed part is the
// static element, attribute and attribute-value tables (HTMLTags.def, HTMLAttributes.def,
// HTMLAttributeValues.def); names outside them (custom tags of an XML document, proprietary or
// misspelled markup) go into two sorted lists of this object and get ids after the static rows.
//
// Custom ids are capped: a page can add at most kMaxCustomTags tag names and
// kMaxCustomAttributes attribute names. Past the cap every new name answers the one generic
// id kUnknownCustomTag (kUnknownCustomAttribute), so ids never wrap onto the static rows and a
// page cannot grow the lists without bound.

#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/toolbox/Types.h"

#include <memory>
#include <string>
#include <vector>

// One row of the static element table.
struct HTMLElementRow {
    const char* name;           // lower case; rows sorted with strcmp
    int32_t domType;            // the kind of the element as scripts see it
    int32_t endTag;             // 1 end tag required, 2 empty, 3 end tag optional
    int16_t versions;           // language-mask bits of the versions that have it
    int16_t deprecated;         // language-mask bits of the versions that deprecate it
    int32_t categories;         // HTMLCategory bits
    int32_t children;           // allowed child categories
    const int16_t* attributes;  // allowed attribute ids, ended by -1; a 0 separates the
                                // standard ones from tolerated proprietary ones
};

// Per-element value rules of an attribute whose kind depends on the element.
struct HTMLAttributeRule {
    int16_t attribute;  // the records of one attribute follow each other
    int16_t tag;        // 0 in the first record: applies to every element not listed
    int32_t kind;
    int32_t separator;
    const int16_t* allowed;  // zero-terminated value ids, or null
};

// One row of the static attribute table.
struct HTMLAttributeRow {
    const char* name;                // lower case; rows sorted in byte order
    const char* presetDisplayName;   // the four event names with a fixed spelling, else null
    int32_t kind;                    // HTMLAttributeKind
    int32_t separator;               // ',' or ' ' between several values, 1 for coords, else 0
    const int16_t* allowed;          // allowed value ids (kind 2), zero-terminated, or null
    const HTMLAttributeRule* rules;  // kind 5: its first record, else null
};

// A custom name of a document.
struct ElementDef {
    std::string name;         // UTF-8, as first added
    std::string displayName;  // upper-case copy, made on first use in HTML mode
    int16_t id = 0;           // 1 for the first name added, then in order of addition
};

// The custom names of one kind. Entries are kept in id order (entry 0 is a sentinel, " " with
// id 0) and found by name through a separate sorted list of ids: a new name moves two-byte
// ids, not whole entries, so even the largest list a page may build stays quick to grow.
struct CustomNames {
    std::vector<ElementDef> entries;
    std::vector<int16_t> order;  // ids sorted by name (strcmp, or without case)
};

class ElementList {
public:
    static const HTMLElementRow* const sHTMLElement;
    static const long sHTMLElementCount;  // 112, counting the unused row 0
    static const HTMLAttributeRow* const sHTMLAttribute;
    static const long sHTMLAttributeCount;  // 173, counting the unused row 0
    static const char* const* const sHTMLAttributeValue;
    static const long sHTMLAttributeValueCount;  // 173, counting the empty entry 0

    // The id answered for every custom name past the cap (see the file comment).
    static constexpr int16_t kUnknownCustomTag = 0x7FFF;
    static constexpr int16_t kUnknownCustomAttribute = 0x7FFF;
    static constexpr long kMaxCustomTags = kUnknownCustomTag - 1 - kTagStaticEnd;
    static constexpr long kMaxCustomAttributes = kUnknownCustomAttribute - 1 - kAttrStaticEnd;

    // The validation level (1 to 8) gives the initial language mask; levels 6 to 8 make the
    // document XHTML. namesIgnoreCase is the negation of the case-sensitive-names setting.
    explicit ElementList(unsigned char namesIgnoreCase);
    ElementList(unsigned char namesIgnoreCase, int validationLevel);
    virtual ~ElementList();

    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;

    void SetTagType(ElementType type, unsigned char force);
    void SetLanguage(int16_t mask);
    std::unique_ptr<ElementList> Clone() const;

    ElementType GetTagType() const { return mTagType; }
    ElementType GetAttributeType() const { return mAttributeType; }
    int16_t GetLanguage() const { return mLanguage; }
    bool IsCaseSensitive() const { return mCaseSensitive; }
    bool IsLenient() const { return mLenient; }
    void SetLenient(bool lenient) { mLenient = lenient; }

    // Static-table questions; ids outside the table answer the custom-tag defaults.
    int32_t GetEndTagStatus(int16_t tag, unsigned char force) const;
    int32_t GetDOMType(int16_t tag) const;
    int IsTagAllowed(int16_t parent, int16_t child) const;
    int IsAttributeAllowed(int16_t tag, int16_t attribute) const;
    static bool IsHeadTag(int16_t tag);
    static bool IsHeadOnlyTag(int16_t tag);
    static bool IsHeadTag(const char* name);
    static bool IsInlineContentAllowed(int16_t tag);
    static bool IsBlockContentAllowed(int16_t tag);
    static bool IsInlineElement(int16_t tag);
    static bool IsBlockElement(int16_t tag);
    static bool IsTableCellElement(int16_t tag);
    static const char* AttributeName(int16_t attribute);

    // Binary searches of the static tables over rows 1 to count-1; the row or 0.
    static int16_t FindTag(const char* name, unsigned char caseSensitive);
    static int16_t FindAttribute(const char* name, unsigned char caseSensitive);
    static int16_t FindAttributeValue(const char* name, unsigned char caseSensitive);

    // Binary search of a custom list; the entry's id, or 0 with the place in the sorted
    // order where the name belongs in *index.
    static int16_t FindCustom(const char* name, const CustomNames& list, unsigned char caseSensitive, long* index);

    int16_t FindTag(const char* name) const;
    int16_t FindTag(const UniChar* name, long length) const;
    int16_t FindAttribute(const char* name) const;
    int16_t FindAttribute(const UniChar* name, long length) const;
    int16_t AddTag(const char* name);
    int16_t AddTag(const UniChar* name, long length);
    int16_t AddAttribute(const char* name);
    int16_t AddAttribute(const UniChar* name, long length);

    const char* GetTagName(int16_t tag);
    const char* GetAttributeName(int16_t attribute, unsigned char lowerCase);

    // The keyword id of an enumerated attribute value (0 when it is none); with an invalid
    // flag, also whether the value is outside the values the element allows.
    int16_t GetAttributeValueID(int16_t tag, int16_t attribute, const UniChar* value, long length,
                                unsigned char* invalid = nullptr) const;
    int16_t GetAttributeValueID(int16_t tag, int16_t attribute, const UniChar* value,
                                unsigned char* invalid = nullptr) const;

    long CountCustomTags() const { return long(mCustomTags.order.size()); }
    long CountCustomAttributes() const { return long(mCustomAttributes.order.size()); }

private:
    bool StaticTagsCaseSensitive() const { return mCaseSensitive && !mLenient; }
    int16_t AddCustom(const char* name, CustomNames& list, long maximum);
    void ComputeCaseSensitive();

    ElementType mTagType = kElementTypeHTML;
    ElementType mAttributeType = kElementTypeHTML;
    int16_t mLanguage = 0;
    bool mNamesIgnoreCase = true;
    bool mCaseSensitive = false;
    bool mLenient = false;
    bool mTypeFixed = false;
    CustomNames mCustomTags;
    CustomNames mCustomAttributes;
};
