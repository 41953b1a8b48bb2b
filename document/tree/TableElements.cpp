// The table elements: table, row groups and rows, cells and captions, columns. The table turns
// border, frame and rules into its own borders and keeps what its parts need; each part reads
// it from the nearest table when its own style is computed (the table's start tag always comes
// first).

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeTable.h"
#include "document/tree/NodeTableCaption.h"
#include "document/tree/NodeTableCell.h"
#include "document/tree/NodeTableCol.h"
#include "document/tree/NodeTableSection.h"
#include "document/tree/PresentationalStyle.h"
#include "foundation/settings/PrefsRecords.h"

#include <cstdlib>

using namespace PresentationalStyle;

namespace {

bool IsRowOrSection(int16_t tag) { return tag == kTagTr || tag == kTagTbody || tag == kTagThead || tag == kTagTfoot; }
bool IsSection(int16_t tag) { return tag == kTagTbody || tag == kTagThead || tag == kTagTfoot; }
bool IsCellTag(int16_t tag) { return tag == kTagTd || tag == kTagTh; }
// Relies on the ids from kTagH1 to kTagH6 being consecutive.
bool IsHeadingTag(int16_t tag) { return tag >= kTagH1 && tag <= kTagH6; }

// Sets the sides given; each side a width, a style and a colour.
struct Sides {
    // All sides start as false, so callers name only the ones to draw; SetBorders leaves the
    // others untouched.
    bool top = false, left = false, bottom = false, right = false;
};

void SetBorders(LayoutProperties* style, const Sides& sides, const CSS2Unit& width, int16_t borderStyle,
                const CSS2Color& color) {
    if (sides.top) {
        style->SetBorderWidthTop(&width);
        style->SetBorderStyleTop(borderStyle);
        style->SetBorderColorTop(&color);
    }
    if (sides.left) {
        style->SetBorderWidthLeft(&width);
        style->SetBorderStyleLeft(borderStyle);
        style->SetBorderColorLeft(&color);
    }
    if (sides.bottom) {
        style->SetBorderWidthBottom(&width);
        style->SetBorderStyleBottom(borderStyle);
        style->SetBorderColorBottom(&color);
    }
    if (sides.right) {
        style->SetBorderWidthRight(&width);
        style->SetBorderStyleRight(borderStyle);
        style->SetBorderColorRight(&color);
    }
}

// Whether an element of one of the kinds comes before `node` inside the table: its earlier
// siblings, and (through the sections) the earlier siblings of its ancestors up to the table.
template <typename Kind>
bool PrecededInTable(Node* node, NodeTable* table, Kind kind) {
    // Only siblings are tested, never the node itself or its ancestors. For the first row of a
    // tbody that follows a thead, the row has no earlier sibling, but the climb to the tbody finds
    // the thead and gives true. Stopping at the table keeps content in front of it from counting.
    for (Node* n = node; n && n != table; n = n->GetParent()) {
        for (Node* s = n->GetPrevSibling(); s; s = s->GetPrevSibling()) {
            if (s->IsElement() && kind(s->GetTag())) return true;
        }
    }
    return false;
}

}  // namespace

NodeTable* NodeTable::Of(Node* node) {
    // The search starts at the parent, so a nested table finds the table around it and not itself.
    // It ends at the first table tag, even if the cast then gives null.
    for (Node* up = node ? node->GetParent() : nullptr; up; up = up->GetParent()) {
        if (up->IsElement() && up->GetTag() == kTagTable) return dynamic_cast<NodeTable*>(up);
    }
    return nullptr;
}

// ---- table ----

void NodeTable::GetHTMLLayoutProperties() {
    // Besides styling the table, this fills mCellPadding, mRules, mCollapse and mBorderColor,
    // which cells, rows and columns read through the getters. A change to any of them affects how
    // those parts draw their edges.
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    ApplyWidthAndHeight(this, style);
    long number = 0;
    if (ReadNumber(this, kAttrHspace, number)) {
        const CSS2Unit margin = Pixels(float(number));
        style->SetMarginLeft(&margin);
        style->SetMarginRight(&margin);
    }
    if (ReadNumber(this, kAttrVspace, number)) {
        const CSS2Unit margin = Pixels(float(number));
        style->SetMarginTop(&margin);
        style->SetMarginBottom(&margin, false);
    }
    // A percentage is taken as a number of pixels: there is nothing for it to be a share of.
    CSS2Unit length;
    mCellPadding = ReadLength(this, kAttrCellpadding, length) ? Pixels(length.value) : Pixels(1);
    const CSS2Unit spacing = ReadLength(this, kAttrCellspacing, length) ? Pixels(length.value) : Pixels(2);
    style->SetBorderSpacing(&spacing, &spacing);
    ApplyBackground(this, style);

    // Comes after hspace, so that align=center has the last word on the left and right margins.
    switch (ReadValueID(this, kAttrAlign)) {
        case kValueLeft: style->SetFloat(kCSSValueLeft); break;
        case kValueRight: style->SetFloat(kCSSValueRight); break;
        case kValueCenter:
            style->SetMarginLeft(nullptr);
            style->SetMarginRight(nullptr);
            break;
        default: break;
    }

    long border = 0;
    int16_t rules = kValueNone;
    int16_t frame = kValueVoid;
    // The value is tried as a number first and as a flag second. border=3 gives width 3 with all
    // rules and a full frame; border=0 reads as a number and keeps no rules and no frame; a value
    // that is only a true flag counts as 1.
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrBorder))) {
        bool flag = false;
        if (attribute->GetValue(border)) {
            if (border >= 1) {
                rules = kValueAll;
                frame = kValueBorder;
            }
        } else if (attribute->GetValue(flag) && flag) {
            border = 1;
            rules = kValueAll;
            frame = kValueBorder;
        } else {
            border = 0;
        }
    }
    // An explicit frame replaces the one border implied. An unknown keyword arrives as 0 and is
    // treated like void below.
    if (GetAttribute(int16_t(kAttrFrame))) frame = ReadValueID(this, kAttrFrame);
    Sides sides;
    bool collapse = true;
    switch (frame) {
        case kValueAbove: sides.top = true; break;
        case kValueBelow: sides.bottom = true; break;
        case kValueHsides: sides.top = sides.bottom = true; break;
        case kValueVsides: sides.left = sides.right = true; break;
        case kValueLhs: sides.left = true; break;
        case kValueRhs: sides.right = true; break;
        case kValueBox: sides.top = sides.left = sides.bottom = sides.right = true; break;
        case kValueVoid:
        case 0: collapse = false; break;
        // Takes the frame that the border attribute implies, along with any keyword not listed. It
        // draws the same four sides as box, but with separate borders, whereas box collapses them.
        default:
            sides.top = sides.left = sides.bottom = sides.right = true;
            collapse = false;
            break;
    }
    // An explicit rules attribute draws the rules between cells in the collapsing model (with
    // frame="void" and rules="all" a grid without a frame), as the default rules of a table
    // border do not.
    if (GetAttribute(int16_t(kAttrRules))) {
        rules = ReadValueID(this, kAttrRules);
        // Can only switch collapsing on: frame=box with rules=none stays collapsed.
        if (rules == kValueGroups || rules == kValueRows || rules == kValueCols || rules == kValueAll) collapse = true;
        // An unreadable rules value also cancels the rules that border brought in, so border=1
        // with such a value keeps its frame but loses the lines between cells.
        if (rules == 0) rules = kValueNone;
    }
    mRules = rules;
    mCollapse = collapse;
    style->SetBorderCollapse(collapse);

    CSS2Color color;
    // The document's text colour stands in when bordercolor is missing or unreadable, or when
    // author colours are off.
    if (!(AuthorColorsAllowed(this) && ReadColor(this, kAttrBordercolor, color))) color = ColorOf(TextColor(this));
    mBorderColor = color;
    if (sides.top || sides.left || sides.bottom || sides.right) {
        // A frame without a positive border still needs a visible line: border=0 with frame=box
        // gives a width of 1. All four widths are set, but only the chosen sides get a style, so
        // border=4 with frame=above styles just the top.
        const CSS2Unit width = Pixels(float(border > 0 ? border : 1));
        style->SetBorderWidthTop(&width);
        style->SetBorderWidthLeft(&width);
        style->SetBorderWidthBottom(&width);
        style->SetBorderWidthRight(&width);
        if (sides.top) style->SetBorderStyleTop(kCSSValueOutset);
        if (sides.left) style->SetBorderStyleLeft(kCSSValueOutset);
        if (sides.bottom) style->SetBorderStyleBottom(kCSSValueOutset);
        if (sides.right) style->SetBorderStyleRight(kCSSValueOutset);
    }
    style->SetBorderColorTop(&color);
    style->SetBorderColorLeft(&color);
    style->SetBorderColorBottom(&color);
    style->SetBorderColorRight(&color);
}

// ---- cells ----

long NodeTableCell::ReadSpan(NodeAttr* attribute, long cap) {
    // Shared by cells and columns. Missing, unreadable and negative values give 1; with a cap of
    // 1000, a span of 5000 gives 1000.
    long span = 1;
    if (!attribute || !attribute->GetValue(span)) return 1;
    // "To the end" stays itself: table layout counts it as one column and stretches it there,
    // so it needs no cap (capping turned colspan=0 into a thousand columns).
    if (span == 0) return kSpanToEnd;
    // Must follow the test for 0, which would otherwise be turned into 1 here.
    if (span < 1) return 1;
    return span > cap ? cap : span;
}

void NodeTableCell::ReadSpans() {
    mRowSpan = int32_t(ReadSpan(GetAttribute(int16_t(kAttrRowspan)), kMaxRowSpan));
    NodeAttr* colspan = GetAttribute(int16_t(kAttrColspan));
    // The second attribute counts only when colspan is absent; a colspan that is present but
    // unreadable gives 1 without looking further.
    if (!colspan) colspan = GetAttribute(int16_t(kAttrRbspan));
    mColSpan = int32_t(ReadSpan(colspan, kMaxColSpan));
}

void NodeTableCell::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    ReadSpans();
    LayoutProperties* style = GetLayoutProperties();
    ApplyWidthAndHeight(this, style);
    ApplyBackground(this, style);
    if (GetAttribute(int16_t(kAttrNowrap))) {
        // A fixed width overrides nowrap, so the text may wrap to fit it. Only a missing or
        // percentage width, or the compatibility setting, lets nowrap through. The width attribute
        // must therefore have been applied before this point.
        const CSS2Unit* width = style->IsSet(StyleBit::Width) ? style->GetWidth() : nullptr;
        if (!width || width->unit == kCSSUnitPercent || CompatibilityPrefs(this).mComN)
            style->SetWhiteSpace(kCSSValueCellNoWrap);
    }

    // The rows and groups above give the alignment the cell does not set itself.
    int16_t textAlign = mTag == kTagTh ? kCSSValueTolmCenter : kCSSValueTolmLeft;
    const CSS2Length* verticalAlign = nullptr;
    bool textFound = false;
    const bool hasHeight = style->IsSet(StyleBit::Height);
    NodeTable* table = nullptr;
    // Climbs from the row outwards, so the nearest set value wins: a row's alignment beats its
    // section's. The walk stops at the first table, which keeps an outer table's rows from
    // reaching the cells of a nested one.
    for (Node* up = GetParent(); up; up = up->GetParent()) {
        if (!up->IsElement()) continue;
        if (up->GetTag() == kTagTable) {
            table = dynamic_cast<NodeTable*>(up);
            break;
        }
        if (!IsRowOrSection(up->GetTag())) continue;
        LayoutProperties* rowStyle = up->GetLayoutPropertiesIfAny();
        if (!rowStyle) continue;
        if (!textFound && rowStyle->IsSet(StyleBit::TextAlign)) {
            textAlign = rowStyle->GetTextAlign();
            textFound = true;
        }
        if (!verticalAlign && rowStyle->IsSet(StyleBit::VAlign)) verticalAlign = rowStyle->GetVAlign();
        // This changes the styles of the row and its sections, not the cell's: a height on the
        // cell displaces theirs.
        if (hasHeight) rowStyle->Unset(StyleBit::Height);
    }
    // Inherited values go in first so that the cell's own attributes, applied below, overwrite
    // them. A cell with align=left in a row with align=right ends up left.
    style->SetTextAlign(textAlign);
    if (verticalAlign) {
        const CSS2Length copy = *verticalAlign;
        style->SetVAlign(&copy);
    } else {
        SetVerticalAlign(style, kCSSValueMiddle);
    }
    bool textSet = false;
    bool verticalSet = false;
    ApplyCellAlignment(this, style, textSet, verticalSet);

    if (!table || mTag == kTagCaption) return;
    const CSS2Unit padding = Pixels(float(GetPixels(table->GetCellPadding(), 0)));
    style->SetPaddingTop(&padding);
    style->SetPaddingLeft(&padding);
    style->SetPaddingBottom(&padding);
    style->SetPaddingRight(&padding);
    const int16_t rules = table->GetRules();
    // Cells draw lines for all and cols only; rules=rows and rules=groups are left to the rows,
    // sections and columns.
    if (rules != kValueAll && rules != kValueCols) return;
    const bool collapse = table->GetCollapse();
    Sides sides;
    // Collapsed, the first cell of a row and the cells of the first row leave that edge to
    // the table's frame.
    sides.left = !collapse;
    // Becomes true at the first td or th found before this cell, so in a collapsed row every cell
    // but the first draws its left line.
    for (Node* s = GetPrevSibling(); s && !sides.left; s = s->GetPrevSibling())
        sides.left = s->IsElement() && IsCellTag(s->GetTag());
    // Starts from the row, since the cell's own siblings say nothing about what lies above it.
    sides.top = rules != kValueCols && (!collapse || PrecededInTable(GetParent(), table, IsRowOrSection));
    // When collapsed, each inner line is drawn once, by the cell to its right or below it. In a 2
    // by 2 grid with rules=all, the first cell draws nothing, the one beside it its left, the one
    // below its top, and the last cell both.
    sides.bottom = sides.right = !collapse;
    SetBorders(style, sides, Pixels(1), collapse ? kCSSValueSolid : kCSSValueInset, table->GetBorderColor());
}

void NodeTableCell::FinishRenderLayoutProperties() {
    // Removes the bottom margin of a paragraph or heading that ends a cell, so it adds no space
    // under the text. This needs the children to exist, so it can't be done when the cell's own
    // attributes are read.
    NodeElement::FinishRenderLayoutProperties();
    if (!IsCellTag(mTag) || IsHidden()) return;
    Node* last = GetLastChildNonPosElementNode();
    while (last && !last->IsElement()) last = last->GetPrevNonPosElementNode(true);
    if (!last || !(last->GetTag() == kTagP || IsHeadingTag(last->GetTag()))) return;
    LayoutProperties* style = last->GetLayoutPropertiesIfAny();
    // A bottom margin the author gave is kept.
    if (style && style->GetAuthorMarginBottom()) return;
    // The property goes through the page document, while the line below clears the bit in the
    // style already computed. Without a page document only the latter happens.
    if (ElementDocument* document = ElementDocumentOf(this)) document->SetCSSProperty(last, "margin-bottom", "0");
    if (style) style->Unset(StyleBit::MarginBottom);
}

void NodeTableCaption::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    // Any other keyword, or none, leaves the caption side as it was.
    switch (ReadValueID(this, kAttrAlign)) {
        case kValueBottom: style->SetCaptionSide(kCSSValueBottom); break;
        case kValueLeft: style->SetCaptionSide(kCSSValueLeft); break;
        case kValueRight: style->SetCaptionSide(kCSSValueRight); break;
        case kValueTop: style->SetCaptionSide(kCSSValueTop); break;
        default: break;
    }
}

// ---- rows and groups ----

void NodeTableSection::GetHTMLLayoutProperties() {
    // Serves rows as well as sections; mTag tells them apart. Alignment set here reaches the cells
    // through the style bits they test while climbing, so the two flags filled below go unread.
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    ApplyWidthAndHeight(this, style, false, mTag == kTagTr);
    ApplyBackground(this, style);
    bool textSet = false;
    bool verticalSet = false;
    ApplyCellAlignment(this, style, textSet, verticalSet);

    NodeTable* table = NodeTable::Of(this);
    if (!table) return;
    const bool row = mTag == kTagTr;
    // Each kind answers to one value: rows to rules=rows, sections to rules=groups. With rules=all
    // the cells draw the lines instead.
    if (table->GetRules() != (row ? kValueRows : kValueGroups)) return;
    const bool collapse = table->GetCollapse();
    Sides sides;
    // Collapsed, only the top edge is drawn, and only if something precedes it: three rows give
    // two lines, above the second and the third, and the outer edges stay with the frame. For a
    // section only earlier sections count, not loose rows.
    sides.top = !collapse || PrecededInTable(this, table, row ? IsRowOrSection : IsSection);
    sides.bottom = !collapse;
    SetBorders(style, sides, Pixels(1), kCSSValueSolid, table->GetBorderColor());
}

// ---- columns ----

NodeTableCol::~NodeTableCol() { FreeWidths(); }

// Both arrays are owned by the column and released with free, so they must come from malloc.
// Clearing the pointers allows repeated calls.
void NodeTableCol::FreeWidths() {
    std::free(mWidths);
    std::free(mComputedWidth);
    mWidths = nullptr;
    mComputedWidth = nullptr;
}

void NodeTableCol::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    mSpan = int32_t(NodeTableCell::ReadSpan(GetAttribute(int16_t(kAttrSpan)), NodeTableCell::kMaxColSpan));
    LayoutProperties* style = GetLayoutProperties();
    bool textSet = false;
    bool verticalSet = false;
    ApplyCellAlignment(this, style, textSet, verticalSet);
    // Computing the style again must drop the old list and also the width cached by GetWidth,
    // which would otherwise outlive the values it was made from.
    FreeWidths();
    if (NodeAttr* width = GetAttribute(int16_t(kAttrWidth))) {
        MultiLengthValue* list = nullptr;
        // On success the column takes over the list and frees it later.
        if (width->GetValue(&list)) mWidths = list;
    }

    NodeTable* table = NodeTable::Of(this);
    if (!table) return;
    const int16_t rules = table->GetRules();
    // rules=cols applies to both col and colgroup, rules=groups to colgroup alone.
    if (!(rules == kValueCols || (rules == kValueGroups && mTag == kTagColgroup))) return;
    const bool collapse = table->GetCollapse();
    Sides sides;
    auto isColumn = [](int16_t tag) { return tag == kTagCol || tag == kTagColgroup; };
    sides.left = !collapse || PrecededInTable(this, table, isColumn);
    sides.right = !collapse;
    SetBorders(style, sides, Pixels(1), kCSSValueSolid, table->GetBorderColor());
}

// Columns count from 1, because entry 0 of the list holds the number of entries. With two entries,
// columns 1 and 2 come from the list and column 3 falls back to the computed width. Null means no
// width is known. The pointer is good only until the next FreeWidths.
const MultiLengthValue* NodeTableCol::GetWidth(short column) {
    if (mWidths && column >= 1 && column <= mWidths[0].value) return &mWidths[column];
    if (!mComputedWidth) {
        LayoutProperties* style = GetLayoutPropertiesIfAny();
        if (!style || !style->IsSet(StyleBit::Width) || !style->GetWidth()) return nullptr;
        const CSS2Unit* width = style->GetWidth();
        mComputedWidth = static_cast<MultiLengthValue*>(std::malloc(2 * sizeof(MultiLengthValue)));
        if (!mComputedWidth) return nullptr;
        // Same layout as the attribute's list: entry 0 holds the count, here 1, and entry 1 the
        // width.
        mComputedWidth[0] = {0, 1};
        // Fractions are cut off, so 33.7 percent is stored as 33.
        if (width->unit == kCSSUnitPercent)
            mComputedWidth[1] = {MultiLengthValue::kPercentage, int32_t(width->value)};
        else
            mComputedWidth[1] = {MultiLengthValue::kAbsolute, int32_t(GetPixels(*width, 0))};
    }
    return &mComputedWidth[1];
}
