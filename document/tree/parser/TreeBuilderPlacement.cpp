// The rules for a start tag the vocabulary does not allow where it stands, and the climbs
// over the open elements they use. A rule never rejects markup: it closes open elements,
// makes up the list or table parts the markup left out, moves the element elsewhere, or
// drops it. Each rule answers a Placement that AddNode carries out (see TreeBuilder.h).
//
// The climbs walk parent links from the current node and never move it themselves; the
// elements they pass that should have had an end tag are remembered in a fixed list of 16
// for report 31, so a climb allocates nothing however deep the tree is.

#include "document/tree/parser/TreeBuilder.h"

#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"

namespace {

bool IsOneOf(int16_t tag, short t1, short t2 = -1, short t3 = -1, short t4 = -1, short t5 = -1, short t6 = -1) {
    return tag == t1 || tag == t2 || tag == t3 || tag == t4 || tag == t5 || tag == t6;
}

// The element's attribute with that id as an attribute node, or null.
NodeAttr* AttributeOf(Node* element, int16_t id) { return element ? element->GetAttribute(id) : nullptr; }

}  // namespace

// ---- Rules by the new element's tag ----

TreeBuilder::Placement TreeBuilder::PlaceByTagRule(NodeElement* element, Node* parent) {
    const int16_t tag = element->GetTag();
    const int16_t parentTag = parent ? parent->GetTag() : 0;

    if (IsHeading(tag)) {
        if (CheckNestingAnchor(&mOpenHeading, true)) return {Outcome::kAppend, mOpenHeading->GetParent()};
        return PlaceByParentRule(element, parent);
    }
    switch (tag) {
        case kTagA:
            if (CheckNestingAnchor(&mOpenAnchor, false)) return {Outcome::kAppend, mOpenAnchor->GetParent()};
            return PlaceByParentRule(element, parent);
        case kTagArea: return mOpenMap ? Placement{Outcome::kInsert, mOpenMap} : Placement{Outcome::kDrop, nullptr};
        case kTagParam:
            if (Node* object = PopLevelUntilObjectOrApplet()) return {Outcome::kInsert, object};
            return {Outcome::kDrop, nullptr};
        case kTagOptgroup:
            if (Node* select = PopLevelUntil(kTagSelect)) return {Outcome::kAppend, select};
            return {Outcome::kDrop, nullptr};
        case kTagOption: {
            Node* list = PopLevelUntil(kTagOptgroup);
            if (!list) list = PopLevelUntil(kTagSelect);
            if (list) return {Outcome::kAppend, list};
            return {Outcome::kDrop, nullptr};
        }
        case kTagLi:
        case kTagDd:
        case kTagDt: return PlaceListItem(element, parent);
        case kTagTable: return PlaceTable(element, parent);
        case kTagTd:
        case kTagTh: return PlaceCell(element, parent);
        case kTagTr:
            mImpliedRow = nullptr;
            mImpliedCell = nullptr;
            if (mCurrent == mBody) {
                Error(27, tag, parentTag);
                return {Outcome::kDrop, nullptr};
            }
            if (Node* group = FindOrCreateTableRowGroup()) return {Outcome::kAppend, group};
            return {Outcome::kDrop, nullptr};
        case kTagTbody:
        case kTagThead:
        case kTagTfoot:
            mImpliedRow = nullptr;
            mImpliedCell = nullptr;
            if (Node* table = FindOrCreateTable()) return {Outcome::kAppend, table};
            return {Outcome::kDrop, nullptr};
        case kTagCaption: {
            Node* table = PopLevelUntil(kTagTable);
            if (!table) {
                Error(27, tag, parentTag);
                return {Outcome::kAppend, mCurrent};
            }
            if (ContainsDirectChild(table, kTagCaption)) {
                Error(28, tag, parentTag);
                return {Outcome::kDrop, nullptr};
            }
            Node* first = table->GetFirstChild();
            while (first && !first->IsElement()) first = first->GetNextSibling();  // white space between tags
            if (first && IsOneOf(first->GetTag(), kTagCol, kTagColgroup, kTagTr, kTagTbody, kTagThead, kTagTfoot))
                Error(27, tag, parentTag);
            return {Outcome::kAppend, table};
        }
        case kTagCol:
            if (Node* group = PopLevelUntil(kTagColgroup)) return {Outcome::kAppend, group};
            [[fallthrough]];
        case kTagColgroup: {
            Node* table = PopLevelUntil(kTagTable);
            if (!table) return {Outcome::kDrop, nullptr};
            if (ContainsDirectChild(table, kTagTbody, kTagThead, kTagTfoot)) {
                Error(27, tag, parentTag);
                return {Outcome::kDrop, nullptr};
            }
            return {Outcome::kAppend, table};
        }
        case kTagMap:
            if (IsOneOf(parentTag, kTagTable, kTagTr, kTagTbody, kTagTfoot, kTagThead)) {
                Node* home = mHead ? static_cast<Node*>(mHead) : mBody;
                if (home) return {Outcome::kInsert, home};
                return {Outcome::kDrop, nullptr};
            }
            return PlaceByParentRule(element, parent);
        case kTagP: return PlaceParagraph(element, parent);
        default: return PlaceByParentRule(element, parent);
    }
}

// ---- Rules by the parent's tag ----

TreeBuilder::Placement TreeBuilder::PlaceByParentRule(NodeElement* element, Node* parent) {
    const int16_t tag = element->GetTag();
    const int16_t parentTag = parent ? parent->GetTag() : 0;
    // A block start tag inside an inline element closes it: the block goes to the nearest
    // ancestor that takes blocks.
    auto closeInline = [&]() -> Placement {
        Error(31, parentTag, 0);
        if (Node* place = PopLevelUntilBlockAllowed(nullptr)) return {Outcome::kAppend, place};
        return {Outcome::kDrop, nullptr};
    };

    switch (parentTag) {
        case kTagA: {
            // A link may hold blocks (they nest); a plain anchor may not. Past its first block the
            // link goes on in a nesting correction, which is a link when the element it continues is.
            Node* anchor =
                mCurrent->IsNestingContainer() && mCurrent->GetRealParent() ? mCurrent->GetRealParent() : mCurrent;
            if ((tag == kTagDiv || tag == kTagP) && !anchor->IsLink()) return closeInline();
            return {Outcome::kAppend, mCurrent};
        }
        case kTagB:
        case kTagEm:
        case kTagI:
        case kTagStrong:
            if (tag == kTagDiv || tag == kTagP || tag == kTagCenter) return closeInline();
            return {Outcome::kAppend, mCurrent};
        case kTagDir:
        case kTagDl:
        case kTagMenu:
        case kTagNl:
        case kTagOl:
        case kTagUl: Error(27, tag, parentTag); return {Outcome::kAppend, mCurrent};
        case kTagTable:
        case kTagTbody:
        case kTagThead:
        case kTagTfoot:
        case kTagTr:
        case kTagColgroup: return PlaceInTableContent(element, parent);
        case kTagFont: return PlaceInFont(element, parent);
        case kTagOptgroup:
        case kTagOption:
        case kTagSelect: return {Outcome::kDrop, nullptr};
        case kTagP:
            if (mParser.mXMLSyntax) return {Outcome::kAppend, mCurrent};
            if (Node* paragraph = PopLevelUntil(kTagP)) return {Outcome::kAppend, paragraph->GetParent()};
            if ((tag == kTagDiv || tag == kTagP) && !mCurrent->IsLink()) return closeInline();
            return {Outcome::kAppend, mCurrent};
        default: return {Outcome::kAppend, mCurrent};
    }
}

// li, dd and dt: an open item of the same list ends; otherwise the item goes into the nearest
// list, which is made up (report 29) when there is none.
TreeBuilder::Placement TreeBuilder::PlaceListItem(NodeElement* element, Node*) {
    const int16_t tag = element->GetTag();
    const bool isLi = tag == kTagLi;
    const int16_t missing = isLi ? kTagUl : kTagDl;
    auto appendWithoutList = [&]() -> Placement {
        Error(29, missing, 0);
        return {Outcome::kAppend, mCurrent};
    };

    ElementList* vocabulary = mParser.GetVocabulary();
    if (vocabulary && vocabulary->GetEndTagStatus(tag, 0) == 3) {
        Node* open = isLi ? PopLevelList(kTagLi, kTagMenu, kTagUl, kTagOl, kTagDir, kTagNl)
                          : PopLevelList(kTagDd, kTagDt, kTagDl);
        if (open && !IsFragment(open)) return {Outcome::kAppend, open->GetParent()};
    }

    const int16_t currentTag = mCurrent->GetTag();
    const bool currentIsItem = IsOneOf(currentTag, kTagLi, kTagDd, kTagDt);
    Node* list;
    if (currentIsItem || (!NodeDisplay::IsFloated(mCurrent) && !mCurrent->IsPositioned())) {
        list = isLi ? PopLevelUntil(kTagMenu, kTagUl, kTagOl, kTagDir, kTagNl) : PopLevelUntil(kTagDl);
        if (!list) return appendWithoutList();
    } else {
        list = mCurrent;  // a floated or positioned box keeps its items
    }

    if (mCurrent->IsLink()) return {Outcome::kAppend, mCurrent};

    const int16_t listTag = list->GetTag();
    Node* place = nullptr;
    if ((listTag == kTagUl || listTag == kTagOl) && currentTag == kTagDiv && mCurrent->GetParent() == list) {
        place = mCurrent;
    } else if ((listTag == kTagUl || listTag == kTagOl) && currentTag == kTagSpan) {
        Node* span = mCurrent;
        while (span && span->IsNestingContainer()) span = span->GetRealParent();
        Node* container = span ? span->GetParent() : nullptr;
        if (span && span->GetTag() == kTagSpan && container && container->IsInlineContainer() &&
            container->GetParent() == list)
            place = mCurrent;
        else
            place = PopLevelUntilBlockAllowed(list);
    } else if (mCurrent == list || mCurrent->IsNestingContainer() || mCurrent->GetParent() == list) {
        place = list;
    } else {
        place = PopLevelUntilBlockAllowed(list);
    }
    if (!place) return appendWithoutList();
    return {Outcome::kAppend, place};
}

// A table start tag where a table may not stand: inside table structure it ends up in the
// table or row (reports 29 for the row and cell it lacks); elsewhere it goes to the nearest
// ancestor that takes blocks.
TreeBuilder::Placement TreeBuilder::PlaceTable(NodeElement*, Node*) {
    mImpliedRow = nullptr;
    mImpliedCell = nullptr;
    if (mImpliedTable) {
        for (Node* n = mCurrent; n; n = n->GetParent()) {
            if (n == mImpliedTable) {
                mCurrent = n;
                mImpliedTable = nullptr;
                break;
            }
            if (!NodeDisplay::IsTableCell(n) && !NodeDisplay::IsRowGroup(NodeDisplay::Of(n)) && !n->IsHelperNode())
                break;
        }
    }
    const int16_t currentTag = mCurrent->GetTag();
    if (currentTag == kTagTable) {
        Error(29, kTagTr, 0);
        Error(29, kTagTd, 0);
        // An empty table is closed: the new table follows it.
        if (!mCurrent->GetFirstChild()) CloseNode(kTagTable);
        return {Outcome::kAppend, mCurrent};
    }
    if (currentTag == kTagTr) {
        Error(29, kTagTd, 0);
        return {Outcome::kAppend, mCurrent};
    }
    if (!mCurrent->IsLink()) {
        if (Node* place = PopLevelUntilBlockAllowed(nullptr)) return {Outcome::kAppend, place};
    }
    return {Outcome::kAppend, mCurrent};
}

// td and th: into the nearest row, made up with its row group and table when missing.
TreeBuilder::Placement TreeBuilder::PlaceCell(NodeElement* element, Node*) {
    if (mImpliedCell) {
        mImpliedRow = nullptr;
        Node* cell = mImpliedCell;
        mImpliedCell = nullptr;
        // The cell made up for stray content that turned out to be a lone empty element (an
        // input, an image) takes the place of this cell: the content that follows goes there.
        // An inline container around it is only the box model's wrapper.
        Node* only = cell->GetFirstChild();
        bool lone = only && only == cell->GetLastChild();
        if (lone && only->IsInlineContainer()) {
            Node* inner = only->GetFirstChild();
            lone = inner && inner == only->GetLastChild();
            only = inner;
        }
        if (lone && !only->GetFirstChild()) {
            delete element;
            mCurrent = cell;
            return {Outcome::kDone, nullptr};
        }
    }
    if (mImpliedRow) {
        CloseNode(kTagTr);
        mImpliedRow = nullptr;
    }
    if (Node* row = FindOrCreateTableRow()) return {Outcome::kAppend, row};
    return {Outcome::kDrop, nullptr};
}

// p: the open paragraph ends; inline formatting left open before it is carried on in a
// nesting correction.
TreeBuilder::Placement TreeBuilder::PlaceParagraph(NodeElement* element, Node* parent) {
    const int16_t parentTag = parent ? parent->GetTag() : 0;
    if (parentTag == kTagOption || IsHeading(parentTag)) {
        Error(27, element->GetTag(), parentTag);
        return {Outcome::kDrop, nullptr};
    }
    bool foundP = false;
    Node* place = PopLevelP(foundP);
    if (foundP) {
        if (!place) return PlaceByParentRule(element, parent);
        if (mCurrent->GetTag() == kTagSpan) {
            AddToTree(element, true);
            return {Outcome::kDone, nullptr};
        }
        return {Outcome::kAppend, place};
    }
    if (place && place->IsNestingContainer()) {
        int levels = 0;
        for (Node* n = mCurrent; n && n != place && !n->IsInlineContainer(); n = n->GetParent()) {
            ++levels;
            if (!n->IsNestingContainer() && n->GetPrevNonPosOrFloatElementNode(true)) return {Outcome::kAppend, place};
        }
        if (levels > 1) {
            delete element;  // a paragraph deep inside carried formatting would only split it again
            return {Outcome::kDone, nullptr};
        }
        return {Outcome::kAppend, place};
    }
    if (place) return {Outcome::kAppend, place};
    return PlaceByParentRule(element, parent);
}

// An element inside table structure that no table part may hold.
TreeBuilder::Placement TreeBuilder::PlaceInTableContent(NodeElement* element, Node* parent) {
    const int16_t tag = element->GetTag();
    Error(27, tag, parent ? parent->GetTag() : 0);

    bool hiddenInput = false;
    if (tag == kTagInput) {
        ElementList* vocabulary = mParser.GetVocabulary();
        NodeAttr* type = AttributeOf(element, kAttrType);
        const UniChar* value = type ? type->GetSourceValue() : nullptr;
        hiddenInput =
            vocabulary && value && vocabulary->GetAttributeValueID(kTagInput, kAttrType, value) == kValueHidden;
    }
    if (hiddenInput && mOpenForm) return {Outcome::kInsert, mOpenForm};

    Node* table = FindParentNode(kTagTable);
    if (!table) return {Outcome::kDrop, nullptr};

    if (tag == kTagForm || hiddenInput) {
        // Kept where it stands, empty, so that it takes no room in the table.
        if (!AttributeOf(element, kAttrStyle)) {
            NodeAttr* style = new NodeAttr(mDocument, element, kAttrStyle);
            style->SetSourceValue("display:hidden");
            element->AddAttribute(style, false);
        }
        AddToTree(element, true);
        return {Outcome::kDone, nullptr};
    }

    if (tag == kTagSpan) {
        // Whether the span is a table cell is a matter of its style, so it is styled once with
        // the current node as a provisional parent.
        StyleUnderCurrentNode(element);
    }
    if (IsOneOf(tag, kTagUl, kTagOl, kTagDl, kTagFont, kTagCenter, kTagP) ||
        (tag == kTagSpan && !NodeDisplay::IsTableCell(element)))
        return {Outcome::kDrop, nullptr};

    if (mImpliedTable) {
        Node* after = mImpliedTable->GetParent();
        mImpliedTable = nullptr;
        if (after) return {Outcome::kAppend, after};
    }

    if (tag == kTagBr || tag == kTagA) {
        if (mCurrent->GetTag() == kTagTable && !mCurrent->GetFirstChild()) {
            // Marks the table as not empty, so that a table start tag no longer closes it.
            const UniChar zero[1] = {0};
            mCurrent->AddLastChild(new NodeComment(mDocument, zero, 1));
        }
        AddToTree(table->GetParent(), element, table);
        return {Outcome::kDone, nullptr};
    }

    mImpliedRow = nullptr;
    Node* row = PopLevelUntil(kTagTr);
    if (!row) {
        row = FindOrCreateTableRow();
        if (!row) return {Outcome::kDrop, nullptr};
        mImpliedRow = row;
    }
    NodeElement* cell = NodeElement::CreateNode(mDocument, kTagTd, nullptr, nullptr);
    if (!cell) return {Outcome::kAppend, row};
    mImpliedCell = cell;
    if (!AddToTree(row, cell, nullptr)) {
        mImpliedCell = nullptr;
        return {Outcome::kAppend, row};
    }
    return {Outcome::kAppend, cell};
}

// An element a font may not hold: when the font repeats an outer font exactly, the element
// goes into the outer one, so that repeated fonts do not pile up around every block.
TreeBuilder::Placement TreeBuilder::PlaceInFont(NodeElement*, Node* parent) {
    Node* outer = parent ? parent->GetRealParent() : nullptr;
    while (outer && outer->IsNestingContainer()) outer = outer->GetRealParent();
    if (!outer || outer->GetTag() != kTagFont || parent->CountAttributes() != outer->CountAttributes())
        return {Outcome::kAppend, mCurrent};
    for (NodeAttr* a = parent->GetFirstAttribute(); a; a = static_cast<NodeAttr*>(a->GetNextSibling())) {
        NodeAttr* b = outer->GetAttribute(a->GetID());
        if (!b || UnicodeText::UniCharStringCompareEmpty(a->GetSourceValue(), b->GetSourceValue()) != 0)
            return {Outcome::kAppend, mCurrent};
    }
    return {Outcome::kAppend, outer};
}

// ---- Climbs ----

void TreeBuilder::Record(RecordedTags& recorded, Node* node, bool tbodyToo) {
    const int16_t tag = node->GetTag();
    if (tag <= 0 || node->IsNestingContainer()) return;
    if (tag == kTagTbody && !tbodyToo) return;
    ElementList* vocabulary = mParser.GetVocabulary();
    if (vocabulary && vocabulary->GetEndTagStatus(tag, 0) != 1) return;
    if (ElementList::IsBlockElement(tag)) recorded.blockRecorded = true;
    if (recorded.count < int(sizeof(recorded.tags) / sizeof(recorded.tags[0]))) recorded.tags[recorded.count++] = tag;
}

void TreeBuilder::ReportRecorded(const RecordedTags& recorded, Node* result) {
    if (recorded.count == 0) return;
    for (int i = 0; i < recorded.count; ++i) Error(31, recorded.tags[i], 0);
    EndTagFinished(mCurrent, result);
}

Node* TreeBuilder::PopLevelUntil(short t1, short t2, short t3, short t4, short t5, short t6) {
    RecordedTags recorded;
    for (Node* n = mCurrent; n; n = n->GetParent()) {
        const int16_t tag = n->GetTag();
        if (IsOneOf(tag, t1, t2, t3, t4, t5, t6) || IsFragment(n)) {
            ReportRecorded(recorded, n);
            return n;
        }
        if (tag == kTagTable) return nullptr;
        if (tag == kTagSelect && t1 != kTagTr && t1 != kTagTable) return nullptr;
        Record(recorded, n, false);
        if (t1 == kTagForm && recorded.blockRecorded) return nullptr;
    }
    return nullptr;
}

Node* TreeBuilder::PopLevelList(short item, short s1, short s2, short s3, short s4, short s5) {
    RecordedTags recorded;
    for (Node* n = mCurrent; n; n = n->GetParent()) {
        const int16_t tag = n->IsNestingContainer() ? int16_t(0) : n->GetTag();
        if (tag == item || IsFragment(n)) {
            ReportRecorded(recorded, n);
            return n;
        }
        if (tag == kTagTable || IsOneOf(tag, s1, s2, s3, s4, s5)) return nullptr;
        if (NodeDisplay::IsBlock(n) && tag != kTagP && !n->IsInlineContainer()) return nullptr;
        Record(recorded, n, true);
    }
    return nullptr;
}

Node* TreeBuilder::PopLevelP(bool& foundP) {
    foundP = false;
    RecordedTags recorded;
    Node* end = nullptr;
    // Under XHTML rules the node that ends the climb is reported too; only the elements
    // climbed over decide whether formatting has to be carried on past it.
    int climbedOver = 0;
    for (Node* n = mCurrent; n; n = n->GetParent()) {
        const int16_t tag = n->GetTag();
        if (tag == kTagTable || tag == kTagButton) return nullptr;
        if (IsFragment(n)) {
            end = n;
            break;
        }
        const bool endsClimb =
            tag == kTagP || ElementList::IsBlockElement(tag) || NodeDisplay::IsBlock(n) || NodeDisplay::IsTableCell(n);
        if (endsClimb) {
            Node* parent = n->GetParent();
            if (n->IsInlineContainer() && parent && parent->GetTag() == kTagP) continue;
            climbedOver = recorded.count;
            // The body a paragraph goes into is not left open by it (a page without a body
            // start tag gets here): it is neither reported nor counted as unclosed.
            if (mParser.mXHTMLRules && n != mBody) {
                Record(recorded, n, false);
                if (recorded.count > climbedOver) mUnclosedReported = true;
            }
            if (tag == kTagP) foundP = true;
            end = n;
            break;
        }
        Record(recorded, n, false);
    }
    if (!end) return nullptr;
    if (IsFragment(end)) climbedOver = recorded.count;

    if (climbedOver == 0) {
        if (foundP) {
            Node* parent = end->GetParent();
            if (recorded.count > 0)
                ReportRecorded(recorded, parent);
            else
                EndTagFinished(mCurrent, parent);
            return parent;
        }
        ReportRecorded(recorded, end);
        return end;
    }
    if (foundP) {
        ReportRecorded(recorded, end->GetParent());
        return end->GetParent();
    }
    if (mParser.IsDataDocument()) {
        ReportRecorded(recorded, end);
        return end;
    }
    NestingState state = MakeNestingState();
    Node* correction = NestingRepair::CorrectNestingP(end, state);
    ReportRecorded(recorded, correction ? correction : end);
    return correction;
}

Node* TreeBuilder::PopLevelUntilBlockAllowed(Node* stop) {
    for (Node* n = mCurrent; n; n = n->GetParent()) {
        if (n == stop) return n;
        const int16_t tag = n->GetTag();
        if (!n->IsInlineContainer()) {
            if (ElementList::IsBlockContentAllowed(tag) && (NodeDisplay::IsBlock(n) || NodeDisplay::IsTableCell(n)))
                return n;
            if (tag == kTagTd || tag == kTagTh) return n;
        }
        if (tag == kTagSpan || IsFragment(n)) return n;
    }
    return nullptr;
}

Node* TreeBuilder::PopLevelUntilObjectOrApplet() {
    for (Node* n = mCurrent; n; n = n->GetParent()) {
        if (n->GetTag() == kTagObject || n->GetTag() == kTagApplet || IsFragment(n)) return n;
    }
    return nullptr;
}

bool TreeBuilder::CheckNestingAnchor(Node** open, bool heading) {
    if (*open) {
        for (Node* n = mCurrent; n; n = n->GetParent()) {
            if (n == *open) return true;
            // Inline containers only gather the heading's inline content: they are passed.
            if (heading && !n->IsInlineContainer() && !NodeDisplay::IsInline(n) && n->GetTag() != kTagP) break;
        }
    }
    *open = nullptr;
    return false;
}

Node* TreeBuilder::FindOrCreateTable() {
    if (Node* table = PopLevelUntil(kTagTable)) return table;
    Error(29, kTagTable, 0);
    Node* place = PopLevelUntilBlockAllowed(nullptr);
    if (!place) return nullptr;
    NodeElement* table = NodeElement::CreateNode(mDocument, kTagTable, nullptr, nullptr);
    if (!table) return nullptr;
    mImpliedTable = table;
    if (!AddToTree(place, table, nullptr)) {
        mImpliedTable = nullptr;
        return nullptr;
    }
    return table;
}

Node* TreeBuilder::FindOrCreateTableRowGroup() {
    if (Node* group = PopLevelUntil(kTagTbody, kTagThead, kTagTfoot)) return group;
    Node* table = FindOrCreateTable();
    if (!table) return nullptr;
    NodeElement* group = NodeElement::CreateNode(mDocument, kTagTbody, nullptr, nullptr);
    if (!group || !AddToTree(table, group, nullptr)) return nullptr;
    return group;
}

Node* TreeBuilder::FindOrCreateTableRow() {
    if (Node* row = PopLevelUntil(kTagTr)) return row;
    Error(29, kTagTr, 0);
    Node* group = FindOrCreateTableRowGroup();
    if (!group) return nullptr;
    NodeElement* row = NodeElement::CreateNode(mDocument, kTagTr, nullptr, nullptr);
    if (!row || !AddToTree(group, row, nullptr)) return nullptr;
    return row;
}

bool TreeBuilder::ContainsDirectChild(Node* parent, short t1, short t2, short t3) {
    for (Node* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (child->IsElement() && IsOneOf(child->GetTag(), t1, t2, t3)) return true;
    }
    return false;
}
