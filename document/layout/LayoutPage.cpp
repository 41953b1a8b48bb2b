/*
 * Lays out a hand-built node tree in a view of fixed size and prints the resulting boxes as text.
 * A caller hands over the tree with SetRoot, runs LayoutAll, then passes the root to DumpBoxes,
 * which reads geometry but starts no layout. DumpSubtree drives the dump: Prints picks the nodes,
 * DumpBox writes a box's line, and placed boxes inside inline content are dumped by recursion. The
 * helpers append to one shared string, so the order of calls is the order of the output.
 */
#include "document/layout/LayoutPage.h"

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutTable.h"
#include "document/layout/TextLayoutObject.h"
#include "document/style/CSS2Properties.h"
#include "document/values/CSSIdentifiers.h"
#include "document/style/StyleApplication.h"
#include "document/style/StyleObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// A negative size is kept as 0, so a view of -5 by 600 becomes 0 by 600. GetViewSize hands these
// values to layout, where a table without a containing block takes them as its room.
LayoutPage::LayoutPage(int32_t viewWidth, int32_t viewHeight)
    : mViewWidth(std::max(0, viewWidth)), mViewHeight(std::max(0, viewHeight)) {
    LayoutObject::InstallBoxMaker();
    // Its elements are styled without a cascade document: presentational and inline style.
    InstallTreeStyle();
    // Text is measured through the shared cache of the text service's styles; without it every
    // run would be measured in the service's fallback font, whatever the page asks for.
    StyleObject::Initialize();
}

// The tree is deleted in the destructor's body, while mFloats still exists, so a node that reports
// its removal to the page on the way out finds a live registry.
LayoutPage::~LayoutPage() { delete mRoot; }

void LayoutPage::LayoutAll() {
    if (LayoutObject* box = LayoutObject::Of(mRoot)) box->Layout(false);
    mLayoutScheduled = false;
}

// The keep flag is ignored and the node is always deleted, so a caller must not touch it
// afterwards. Its float record goes first, because the registry would otherwise be left with the
// address of a deleted node.
void LayoutPage::AddRemovedNode(Node* node, bool, Node*, Node*) {
    mFloats.ForgetNode(node);
    delete node;
}

namespace {

std::string Lower(const char* text) {
    std::string s = text ? text : "";
    // The cast matters for bytes above 127: where char is signed they are negative, and tolower is
    // undefined for negative values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* KindName(const LayoutObject* box) {
    // Without a default label the compiler can warn when a new kind is missing here; a value
    // outside the list falls through to the question mark.
    switch (LayoutBoxKind(box->GetLayoutID())) {
        case LayoutBoxKind::kBlock: return box->IsInline() ? "inline-block" : "block";
        case LayoutBoxKind::kRunIn: return "run-in";
        case LayoutBoxKind::kMarker: return "marker";
        case LayoutBoxKind::kCompact: return "compact";
        case LayoutBoxKind::kTableRowGroup: return "row-group";
        case LayoutBoxKind::kPlain: return "plain";
        case LayoutBoxKind::kTableRow: return "row";
        case LayoutBoxKind::kTable: return box->IsInline() ? "inline-table" : "table";
        case LayoutBoxKind::kTableColumn: return "column";
        case LayoutBoxKind::kTableCell: return "cell";
        case LayoutBoxKind::kInline: return "inline";
        case LayoutBoxKind::kTableCaption: return "caption";
        case LayoutBoxKind::kListItem: return "list-item";
    }
    return "?";
}

std::string NodeName(Node* node, ElementList* vocabulary) {
    if (node->IsTextNode()) return "#text";
    if (node->GetNodeType() == kNodeTypeCDATA) return "#cdata";
    if (node->IsInlineContainer()) return "#inline";
    const int16_t tag = node->GetTag();
    std::string name;
    // The upper bound keeps the index inside the static tag table. Other tags, 0 included, are
    // looked up in the vocabulary, so the generated-box names below are reached only by a tag of 0
    // that the vocabulary does not name.
    if (tag >= 1 && tag < kTagStaticEnd)
        name = ElementList::sHTMLElement[tag].name;
    else if (const char* custom = vocabulary ? vocabulary->GetTagName(tag) : nullptr)
        name = custom;
    else if (tag != 0)
        name = "#unknown";
    else if (node->HasFlag(Node::kFlagOutsideListMarker))
        name = "#marker";
    else if (node->HasFlag(Node::kFlagBeforeContentBox))
        name = node->IsReplaced() ? "#bullet" : "#before";
    else if (node->HasFlag(Node::kFlagAfterContentBox))
        name = node->IsReplaced() ? "#bullet" : "#after";
    else
        name = "#anonymous";
    // HTML names ignore case and are printed in lower case; names of another vocabulary keep
    // theirs, since case may tell two of them apart.
    if (!vocabulary || vocabulary->GetTagType() == kElementTypeHTML) name = Lower(name.c_str());
    return node->IsNestingContainer() ? "#correction " + name : name;
}

bool Prints(Node* node) {
    if (Node::IsHidden(node, true)) return false;
    // The cast below relies on this test: only text and CDATA nodes are read as NodeText.
    if (node->IsTextNode() || node->GetNodeType() == kNodeTypeCDATA)
        return !static_cast<NodeText*>(node)->ContainsOnlyWhiteSpace();
    return node->IsElement();
}

std::string ColorText(const CSS2Color& color) {
    if (color.keyword == kCSSValueCurrentColor) return "currentcolor";
    // A keyword of 0 means the colour is given by its components. A keyword without a known name
    // is printed by number, such as keyword12.
    if (color.keyword) {
        const char* name = CSS2Properties::GetValueName(CSSValueID(color.keyword));
        return name ? name : "keyword" + std::to_string(color.keyword);
    }
    // Eight characters hold the hash sign, six hex digits and the closing zero. The shift keeps
    // the high byte of a component, so 0xff00 prints as ff.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(color.red >> 8), unsigned(color.green >> 8),
                  unsigned(color.blue >> 8));
    return text;
}

// The collapsed borders of a table as the pieces painting draws, in drawing order.
void DumpBorderPieces(LayoutTable& table, std::string& out, int indent) {
    int32_t top = table.GetTop() + table.GetMarginTop();
    // Both flags are needed, because the table's constructor sets kCaptionOnTop whether or not
    // there is a caption. With a top of 10, a margin of 5 and a caption 20 high, the borders start
    // at 35.
    if ((table.GetTableFlags() & LayoutTable::kHasCaption) && (table.GetTableFlags() & LayoutTable::kCaptionOnTop))
        top += table.GetCaptionHeight();
    for (const TableBorderSection& piece : TableBorderSections(table, table.GetLeft() + table.GetMarginLeft(), top)) {
        const char* style = CSS2Properties::GetValueName(CSSValueID(piece.style));
        out.append(size_t(indent), ' ');
        out += "border " + std::to_string(piece.x1) + ',' + std::to_string(piece.y1) + ' ' + std::to_string(piece.x2) +
               ',' + std::to_string(piece.y2) + ' ' + std::to_string(piece.width) + ' ' + (style ? style : "?") + ' ' +
               ColorText(piece.color) + " p=" + std::to_string(piece.priority) + '\n';
    }
}

// One box's line.
void DumpBox(std::string& out, Node* node, int depth, ElementList* vocabulary) {
    LayoutObject* box = LayoutObject::Of(node);
    out.append(std::size_t(depth) * 2, ' ');
    out += node->IsTextNode() ? "text" : KindName(box);
    out += ' ';
    out += NodeName(node, vocabulary);
    if (LayoutBlock* block = box->AsBlock()) {
        // Left and top are those of the margin box, so the margins are added to the position and
        // taken off the total size. A box at left 0 with a total width of 100 and side margins of
        // 8 prints x 8 and width 84.
        const int32_t x = box->GetLeft() + box->GetMarginLeft();
        const int32_t y = box->GetTop() + box->GetMarginTop();
        const int32_t w = box->GetTotalWidth() - box->GetMarginLeft() - box->GetMarginRight();
        const int32_t h = box->GetTotalHeight() - box->GetMarginTop() - box->GetMarginBottom();
        out += ' ' + std::to_string(x) + ',' + std::to_string(y) + ' ' + std::to_string(w) + 'x' + std::to_string(h);
        if (box->GetMarginTop() || box->GetMarginRight() || box->GetMarginBottom() || box->GetMarginLeft())
            out += " margin=" + std::to_string(box->GetMarginTop()) + ',' + std::to_string(box->GetMarginRight()) +
                   ',' + std::to_string(box->GetMarginBottom()) + ',' + std::to_string(box->GetMarginLeft());
        if (box->GetPositionKind() == LayoutObject::kPositionAbsolute) out += " absolute";
        if (box->GetPositionKind() == LayoutObject::kPositionFixed) out += " fixed";
        if (box->GetHorizontalRelativeOffset() || box->GetVerticalRelativeOffset())
            out += " relative=" + std::to_string(box->GetHorizontalRelativeOffset()) + ',' +
                   std::to_string(box->GetVerticalRelativeOffset());
        if (box->GetFloatKind() == LayoutObject::kFloatLeft) out += " float=left";
        if (box->GetFloatKind() == LayoutObject::kFloatRight) out += " float=right";
        const uint8_t bars = block->GetScrollbars();
        if (bars) {
            out += " scroll=";
            if (bars & LayoutBlock::kScrollbarHorizontal) out += 'h';
            if (bars & LayoutBlock::kScrollbarVertical) out += 'v';
        }
    }
    // A box stays without the layouted flag when its layout returns early, as a table's does once
    // the nesting depth is no longer allowed.
    if (!box->IsLayouted() && !node->IsTextNode()) out += " unlaid";
    out += '\n';
}

}  // namespace

namespace {

// The boxes of a subtree from node on, node at the given depth.
void DumpSubtree(std::string& out, Node* top, short topDepth, ElementList* vocabulary) {
    NodeIterator walk(top, nullptr);
    short depth = topDepth;
    Node* node = top;
    while (node) {
        // A node that is not printed takes its whole subtree with it, as the walk below does not
        // enter its children.
        const bool prints = Prints(node) && LayoutObject::Of(node);
        if (prints) {
            DumpBox(out, node, depth, vocabulary);
            LayoutObject* box = LayoutObject::Of(node);
            // Layout sets the table's place and caption height, which the pieces are computed
            // from, so a table not laid out is left alone. The indent is passed in spaces, not
            // levels: at depth 1 the pieces start after 4 spaces.
            if (box->IsTable() && box->IsLayouted() && static_cast<LayoutTable*>(box)->IsCollapsing())
                DumpBorderPieces(*static_cast<LayoutTable*>(box), out, (depth + 1) * 2);
            // An inline container's lines and runs stand for its content; the floats,
            // positioned boxes and inline-blocks among it follow the lines with their own
            // content.
            if (node->IsInlineContainer()) {
                if (TextLayoutObject* text = box->GetTextLayout(0)) text->DumpLines(out, (depth + 1) * 2);
                NodeIterator inner(node, nullptr);
                for (Node* n = inner.GetNext(); n;) {
                    // Comparing with the container keeps it from being dumped as its own content,
                    // which could recurse without end.
                    LayoutObject* placed = n != node && Prints(n) ? LayoutObject::Of(n) : nullptr;
                    if (placed && placed->AsBlock() &&
                        (placed->IsFloating() || placed->IsPositioned() || placed->IsInline())) {
                        // The box is printed one level below the container, however deeply it sits
                        // inside inline elements.
                        DumpSubtree(out, n, short(depth + 1), vocabulary);
                        // The recursion has printed everything in this box, so its children are
                        // passed over; entering them would print nested floats twice.
                        n = inner.GetNext(0, nullptr);
                    } else {
                        n = inner.GetNext();
                    }
                }
                // The container's content is already out, so the outer walk skips it, and the
                // continue keeps the step at the end of the loop from advancing a second time.
                node = walk.GetNext(0, &depth);
                continue;
            }
        }
        node = walk.GetNext(prints ? 1 : 0, &depth);
    }
}

}  // namespace

std::string DumpBoxes(Node* root, ElementList* vocabulary) {
    std::string out;
    // A null root gives an empty string.
    if (root) DumpSubtree(out, root, 0, vocabulary);
    return out;
}
