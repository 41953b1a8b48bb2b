/*
 * Prints a node tree as indented text, one line per node, and separately wraps a tree construction
 * so that its first failure message is kept. For a dump, ForEachNodeWithDepth walks the tree and
 * AppendNode labels each node by its type, turning numeric tag and attribute ids into names
 * through the static tables or the vocabulary. TreeConstructionWatch shares nothing with the dump:
 * its methods forward to the inner construction through Watch, which records an exception's text
 * and lets the exception travel on.
 */
#include "document/tree/parser/ParserTreeDump.h"

#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"

#include <cctype>
#include <exception>
#include <cstdio>

namespace {

struct DisplayKeyword {
    int16_t display;
    const char* name;
};

// Searched from the top by value, so the order carries no meaning. A display value without a row
// here shows as "?" in an anonymous node's label.
constexpr DisplayKeyword kDisplayKeywords[] = {
    {kDisplayBlock, "block"},
    {kDisplayCompact, "compact"},
    {kDisplayInline, "inline"},
    {kDisplayInlineBlock, "inline-block"},
    {kDisplayInlineTable, "inline-table"},
    {kDisplayListItem, "list-item"},
    {kDisplayNone, "none"},
    {kDisplayRunIn, "run-in"},
    {kDisplayTable, "table"},
    {kDisplayTableCaption, "table-caption"},
    {kDisplayTableCell, "table-cell"},
    {kDisplayTableColumn, "table-column"},
    {kDisplayTableColumnGroup, "table-column-group"},
    {kDisplayTableFooterGroup, "table-footer-group"},
    {kDisplayTableHeaderGroup, "table-header-group"},
    {kDisplayTableRow, "table-row"},
    {kDisplayTableRowGroup, "table-row-group"},
};

// Unlike the token dump's quoting, this keeps non-ASCII text readable as UTF-8 and escapes only
// quotes, backslashes and control characters; a carriage return comes out as \x0D. The continue
// statements in the switch go on to the next character, skipping the tests below it. Null text
// adds nothing, whatever the length.
void AppendEscaped(std::string& out, const UniChar* text, long length) {
    char buffer[12];
    for (long i = 0; text && i < length; ++i) {
        const UniChar c = text[i];
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned(c));
            out += buffer;
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The extra increment then steps over the low half, which would otherwise
            // be reported as a lone surrogate.
            UnicodeText::AppendUTF8(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A lone surrogate has no UTF-8; show its value so that it is not lost.
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
            out += buffer;
        } else {
            UnicodeText::AppendUTF8(out, c);
        }
    }
}

// Counts up to the terminating zero, so the text must have one; null counts as empty.
long Length(const UniChar* text) {
    long n = 0;
    while (text && text[n]) ++n;
    return n;
}

std::string Lower(const char* name) {
    std::string s = name ? name : "";
    // The cast matters for bytes of 128 and above: as negative char values they would be outside
    // what tolower accepts.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Ids from 1 up to, but not including, kTagStaticEnd index the static table directly; all others
// need the vocabulary. Without one, or when it has no name for the id, the result is "#unknown".
// Past that check the vocabulary cannot be null, because a name can only have come from it.
std::string TagName(int16_t tag, ElementList* vocabulary) {
    if (tag >= 1 && tag < kTagStaticEnd) return ElementList::sHTMLElement[tag].name;
    const char* name = vocabulary ? vocabulary->GetTagName(tag) : nullptr;
    if (!name) return "#unknown";
    // An HTML vocabulary gives custom names in upper case; HTML names ignore case.
    return vocabulary->GetTagType() == kElementTypeHTML ? Lower(name) : std::string(name);
}

// Works like TagName, but case folding follows the vocabulary's attribute type, which is asked
// separately from its tag type.
std::string AttributeName(int16_t id, ElementList* vocabulary) {
    if (id >= 1 && id < kAttrStaticEnd) return ElementList::sHTMLAttribute[id].name;
    const char* name = vocabulary ? vocabulary->GetAttributeName(id, 1) : nullptr;
    if (!name) return "#unknown";
    return vocabulary->GetAttributeType() == kElementTypeHTML ? Lower(name) : std::string(name);
}

// Writes the label without indentation or line feed, which DumpTree adds. Only elements, and node
// types not listed in the switch, get past it to the checks below.
void AppendNode(std::string& out, Node* node, ElementList* vocabulary) {
    switch (node->GetNodeType()) {
        case kNodeTypeRoot: out += "#document"; return;
        case kNodeTypeFragment: out += "#fragment"; return;
        case kNodeTypeText: {
            auto* text = static_cast<NodeText*>(node);
            out += '"';
            AppendEscaped(out, text->GetText(), text->GetLength());
            out += '"';
            return;
        }
        case kNodeTypeComment: {
            auto* text = static_cast<NodeText*>(node);
            out += "<!--";
            AppendEscaped(out, text->GetText(), text->GetLength());
            out += "-->";
            return;
        }
        case kNodeTypeCDATA: {
            auto* text = static_cast<NodeText*>(node);
            out += "<![CDATA[";
            AppendEscaped(out, text->GetText(), text->GetLength());
            out += "]]>";
            return;
        }
        case kNodeTypeAttribute: out += "#attribute " + AttributeName(node->GetTag(), vocabulary); return;
        case kNodeTypeElement: break;
    }
    // The special kinds are tested before the ordinary element label, and the first match wins, so
    // a node that is both an inline and a nesting container prints as "<#inline>".
    if (node->IsInlineContainer()) {
        out += "<#inline>";
        return;
    }
    if (node->IsNestingContainer()) {
        out += "<#correction " + TagName(node->GetTag(), vocabulary) + ">";
        return;
    }
    // Only a helper node with tag 0 is labelled by its display value; one with a real tag falls
    // through and prints like an ordinary element.
    if (node->IsHelperNode() && node->GetTag() == 0) {
        const char* display = DisplayKeywordName(NodeDisplay::Of(node));
        out += "<#anonymous ";
        out += *display ? display : "?";
        out += ">";
        return;
    }
    out += "<" + TagName(node->GetTag(), vocabulary);
    for (NodeAttr* a = node->GetFirstAttribute(); a; a = static_cast<NodeAttr*>(a->GetNextSibling())) {
        out += " " + AttributeName(a->GetID(), vocabulary);
        // A null source value leaves the bare attribute name, while an empty one still prints ="".
        if (const UniChar* value = a->GetSourceValue()) {
            out += "=\"";
            AppendEscaped(out, value, Length(value));
            out += '"';
        }
    }
    out += ">";
}

}  // namespace

// Returns an empty string, not null, for an unknown value, so callers can test the first character
// without a null check.
const char* DisplayKeywordName(int16_t display) {
    for (const DisplayKeyword& k : kDisplayKeywords) {
        if (k.display == display) return k.name;
    }
    return "";
}

std::string DumpNodeLabel(Node* node, ElementList* vocabulary) {
    std::string out;
    if (node) AppendNode(out, node, vocabulary);
    return out;
}

// Takes the vocabulary from the root's document. A root without a document is still dumped, but
// only names in the static tables can be resolved.
std::string DumpTree(Node* root) {
    TreeDocument* document = root ? root->GetDocument() : nullptr;
    return DumpTree(root, document ? document->GetElementList(0) : nullptr);
}

// Visits parents before children, in document order, without recursion, so a deep tree does not
// use up the stack. For a root A with children B and D, where B holds C, the visits are A 0, B 1,
// C 2, D 1. The links of a node are read after its visit, so the callback must leave the node in
// the tree.
void ForEachNodeWithDepth(Node* root, const std::function<void(Node*, long)>& visit) {
    if (!root) return;
    Node* node = root;
    long depth = 0;
    for (;;) {
        visit(node, depth);
        if (Node* child = node->GetFirstChild()) {
            node = child;
            ++depth;
            continue;
        }
        // Climb to the next sibling of the node or of its nearest ancestor below the root.
        while (node != root && !node->GetNextSibling()) {
            // Every node below the root needs a parent chain that leads back to it, since a null
            // parent is not checked for. In the example above, the climb from C stops at B with
            // depth 1, the depth D then gets.
            node = node->GetParent();
            --depth;
        }
        // Ends the walk at the starting node, so dumping a subtree does not run on into that
        // node's own siblings.
        if (node == root) break;
        node = node->GetNextSibling();
    }
}

std::string DumpTree(Node* root, ElementList* vocabulary) {
    std::string out;
    ForEachNodeWithDepth(root, [&](Node* node, long depth) {
        out.append(size_t(depth) * 2, ' ');
        AppendNode(out, node, vocabulary);
        out += '\n';
    });
    return out;
}

// ---- TreeConstructionWatch ----

TreeConstructionWatch::TreeConstructionWatch(std::unique_ptr<TreeConstruction> inner, std::string& failure)
    : mInner(std::move(inner)), mFailure(failure) {}

// The return type follows the call, so one wrapper serves methods returning void, short or bool.
// Exceptions not derived from std::exception pass through unrecorded.
template <typename Call>
auto TreeConstructionWatch::Watch(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception& e) {
        // An empty string means that nothing has been recorded, so an exception with an empty
        // message gets a substitute text. Later failures do not replace the first.
        if (mFailure.empty()) mFailure = *e.what() ? e.what() : "tree construction failed";
        // Rethrows the same exception object, so callers still see its original type.
        throw;
    }
}

// The inner construction's tag id goes back unchanged. The inner pointer is used unchecked here
// and in the other methods, so it must not be null.
short TreeConstructionWatch::AddTagNode(const UniChar* name, long length, const AttributeValues* attributes,
                                        short count, unsigned char selfClosing) {
    return Watch([&] { return mInner->AddTagNode(name, length, attributes, count, selfClosing); });
}
void TreeConstructionWatch::AddEndTagNode(const UniChar* name, long length) {
    Watch([&] { mInner->AddEndTagNode(name, length); });
}
// Passes the owned flag on untouched and frees nothing, so releasing owned text remains the inner
// construction's task.
void TreeConstructionWatch::AddTextNode(UniChar* text, long length, unsigned char owned) {
    Watch([&] { mInner->AddTextNode(text, length, owned); });
}
void TreeConstructionWatch::AddCommentNode(const UniChar* text, long length) {
    Watch([&] { mInner->AddCommentNode(text, length); });
}
void TreeConstructionWatch::AddCDATANode(const UniChar* text, long length, long column, long line) {
    Watch([&] { mInner->AddCDATANode(text, length, column, line); });
}
void TreeConstructionWatch::AddProcessingInfo(const UniChar* text, long length) {
    Watch([&] { mInner->AddProcessingInfo(text, length); });
}
void TreeConstructionWatch::DocumentTypeRead(const UniChar* text, long length) {
    Watch([&] { mInner->DocumentTypeRead(text, length); });
}
void TreeConstructionWatch::EndOfText() {
    Watch([&] { mInner->EndOfText(); });
}
void TreeConstructionWatch::FinishOpenElements() {
    Watch([&] { mInner->FinishOpenElements(); });
}
bool TreeConstructionWatch::TakeIgnoredObjectEnd() {
    return Watch([&] { return mInner->TakeIgnoredObjectEnd(); });
}
