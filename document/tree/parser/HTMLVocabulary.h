#pragma once

// Ids of the static markup vocabulary: tags, attributes and attribute-value keywords. Each
// enum is made from its table (HTMLTags.def, HTMLAttributes.def, HTMLAttributeValues.def), so
// the ids are the table rows and cannot drift from the names. Ids are 16-bit values; 0 is
// none. Custom names of a document get ids after the static rows (ElementList).

#include <cstdint>

enum HTMLTagID : int16_t {
    kTagNone = 0,
#define TOLM_TAG(ident, name, ...) kTag##ident,
#include "document/tree/parser/HTMLTags.def"
#undef TOLM_TAG
    kTagStaticEnd  // one past the last static row: the first custom tag id is kTagStaticEnd + 1
};

enum HTMLAttributeID : int16_t {
    kAttrNone = 0,
#define TOLM_ATTR(ident, name, kind, separator) kAttr##ident,
#include "document/tree/parser/HTMLAttributes.def"
#undef TOLM_ATTR
    kAttrStaticEnd  // one past the last static row; custom attributes start at kAttrStaticEnd + 1
};

enum HTMLAttributeValueID : int16_t {
    kNoValueID = 0,  // kValueNone is the keyword "none"
#define TOLM_VALUE(ident, name) kValue##ident,
#include "document/tree/parser/HTMLAttributeValues.def"
#undef TOLM_VALUE
    kValueStaticEnd
};

static_assert(kTagStaticEnd == 112, "the element table has rows 1 to 111");
static_assert(kAttrStaticEnd == 173, "the attribute table has rows 1 to 172");
static_assert(kValueStaticEnd == 173, "the value table has rows 1 to 172");
static_assert(kTagTable == 97 && kTagTr == 105 && kTagXmp == 111, "tag ids are the table rows");
static_assert(kAttrHref == 66 && kAttrXmlPrefix == 171 && kAttrXmlns == 172, "attribute ids are the table rows");

// ElementType: what kind of markup a document's vocabulary reads.
enum ElementType : int32_t {
    kElementTypeText = 0,
    kElementTypeHTML = 1,
    kElementTypeXHTML = 2,
    kElementTypeXML = 3,
};

// Attribute value kinds (the attribute table's third column).
enum HTMLAttributeKind : int32_t {
    kAttrKindText = 1,
    kAttrKindEnumerated = 2,
    kAttrKindCharacter = 3,
    kAttrKindURI = 4,
    kAttrKindByElement = 5,
    kAttrKindColor = 6,
    kAttrKindBoolean = 7,
    kAttrKindLength = 8,
    kAttrKindNumber = 9,
    kAttrKindDateTime = 10,
    kAttrKindToken = 11,
    kAttrKindScript = 12,
    kAttrKindStyle = 13,
    kAttrKindMultiLength = 14,
    kAttrKindPixels = 15,
};

// Element categories and allowed-child categories (bits of the element table).
enum HTMLCategory : int32_t {
    kCategoryBlock = 0x1,
    kCategoryInline = 0x2,
    kCategoryOption = 0x4,
    kCategoryOptionGroup = 0x8,
    kCategoryTableRow = 0x10,
    kCategoryTableCell = 0x20,
    kCategoryTableRowGroup = 0x40,
    kCategoryTableCaption = 0x80,
    kCategoryTableColumn = 0x100,
    kCategoryTableColumnGroup = 0x200,
    kCategoryListItem = 0x400,
    kCategoryDefinitionItem = 0x800,
    kCategoryObjectParameter = 0x1000,
    kCategoryFrameContent = 0x2000,
    kCategoryHeadContent = 0x4000,
    kCategoryMapArea = 0x8000,
    kCategoryBody = 0x10000,
    kCategoryLabel = 0x20000,
};
