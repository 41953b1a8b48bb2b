// Markup: a node and its children written out (innerHTML, outerHTML) and markup parsed into
// a fragment (innerHTML's writes, the HTML answers' insertions).

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeRef.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "scripting/bridge/ScriptDOM.h"
#include "scripting/bridge/ScriptDOMParts.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ScriptDOMParts {

// Converts between the node tree and markup in both directions. For writing, AppendMarkup walks
// the nodes, AppendStartTag writes names and attributes, and text goes through AppendEscaped
// unless its parent takes raw text. For reading, ParseFragment runs the markup through the parser,
// and SetInnerHTML puts the resulting children in place of an element's old ones. Names come from
// the document's vocabulary, and without it nothing is written. The ScriptDOM functions at the end
// offer the same work to callers that have no message block.
void AppendEscaped(std::u16string& out, const UniChar* text, long length, bool attribute) {
    for (long i = 0; text != nullptr && i < length; ++i) {
        const char16_t c = char16_t(text[i]);
        switch (c) {
            case u'&': out += u"&amp;"; break;
            // In an attribute the quote is what could end the value, so it is escaped and angle
            // brackets stay; in text it is the other way round.
            case u'<': out += attribute ? u"<" : u"&lt;"; break;
            case u'>': out += attribute ? u">" : u"&gt;"; break;
            case u'"': out += attribute ? u"&quot;" : u"\""; break;
            case u'\r': out += u'\n'; break;
            case 0xA0: out += u"&nbsp;"; break;
            default: out += c;
        }
    }
}

// Elements whose text is taken as it stands, without character references.
bool IsRawTextElement(int16_t tag, ElementList* vocabulary) {
    // Without a vocabulary or a known name the answer is false, so the text is escaped as usual.
    const char* name = vocabulary != nullptr ? vocabulary->GetTagName(tag) : nullptr;
    if (name == nullptr) return false;
    return stricmp(name, "script") == 0 || stricmp(name, "style") == 0 || stricmp(name, "xmp") == 0 ||
           stricmp(name, "plaintext") == 0 || stricmp(name, "listing") == 0;
}

// The vocabulary must not be null here; the callers test it first.
void AppendStartTag(std::u16string& out, Node* node, ElementList* vocabulary) {
    out += u'<';
    std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
    for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
    out += name;
    for (NodeAttr* attribute = node->GetFirstAttribute(); attribute != nullptr;
         attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
        if (attribute->GetID() <= 0) continue;
        out += u' ';
        out += FromASCII(vocabulary->GetAttributeName(attribute->GetID(), 1));
        // A null value writes the bare name, while an empty one writes the name with empty quotes,
        // so the two stay distinct when the markup is parsed again.
        if (const UniChar* value = attribute->GetSourceValue()) {
            out += u"=\"";
            AppendEscaped(out, value, UnicodeText::UniCharStringLength(value), true);
            out += u'"';
        }
    }
    out += u'>';
}

void AppendMarkup(std::u16string& out, Node* top, ElementList* vocabulary) {
    if (vocabulary == nullptr) return;
    // An explicit stack of (node, closing) entries: markup decides how deep a tree gets.
    std::vector<std::pair<Node*, bool>> stack;
    // Children are pushed last to first, so the first child is popped first. With children A and
    // B, B goes in below A, and everything inside A is written before B comes up.
    for (Node* child = LastOf(top); child != nullptr; child = SiblingOf(child, false)) stack.emplace_back(child, false);
    while (!stack.empty()) {
        auto [node, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            if (vocabulary->GetEndTagStatus(node->GetTag(), 0) == 2) continue;
            std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
            for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
            out += u"</" + name + u">";
            continue;
        }
        switch (node->GetNodeType()) {
            case kNodeTypeComment: {
                auto* text = static_cast<NodeText*>(node);
                out += u"<!--";
                out += SourceText(text->GetText(), text->GetLength());
                out += u"-->";
                break;
            }
            case kNodeTypeText:
            case kNodeTypeCDATA: {
                auto* text = static_cast<NodeText*>(node);
                Node* parent = ParentOf(node);
                // Script and style text is copied without escaping, since a parser would not turn
                // character references there back into characters. Line ends still become
                // newlines.
                if (parent != nullptr && parent->IsElement() && IsRawTextElement(parent->GetTag(), vocabulary)) {
                    for (long i = 0; i < text->GetLength(); ++i)
                        out += text->GetText()[i] == '\r' ? u'\n' : char16_t(text->GetText()[i]);
                } else {
                    AppendEscaped(out, text->GetText(), text->GetLength(), false);
                }
                break;
            }
            case kNodeTypeElement: {
                // An element with a tag number below 1 is left out together with its children.
                if (node->GetTag() < 1) break;
                AppendStartTag(out, node, vocabulary);
                // The closing entry goes in below the children, so it is popped, and the end tag
                // written, after the last of them.
                stack.emplace_back(node, true);
                for (Node* child = LastOf(node); child != nullptr; child = SiblingOf(child, false))
                    stack.emplace_back(child, false);
                break;
            }
            default: break;
        }
    }
}

// Parses markup as the children of a new fragment of the document (null when it failed).
Node* ParseFragment(Document& document, const std::u16string& markup, bool keepBody) {
    char* bytes = UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(markup.data()), long(markup.size()));
    if (bytes == nullptr) return nullptr;
    UnicodeText text(false);
    // Must name the encoding of the bytes made above, since the text converts them back as they
    // are added.
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    text.AddData(bytes, long(std::strlen(bytes)));
    std::free(bytes);
    Node* fragment = nullptr;
    {
        // The inner block ends the parser before the fragment's children are moved about. A parser
        // without a thread leaves fragment null, which is reported as failure.
        Parser parser(&document, nullptr, &text, document.GetElementList(), nullptr, 1, 0, nullptr, 1);
        parser.NewData();
        if (parser.GetThread() != nullptr) fragment = parser.GetThread()->GetDocumentFragment();
    }
    if (fragment == nullptr) return nullptr;
    // A body the parser made around the markup gives its children instead.
    if (!keepBody) {
        for (Node* child = fragment->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (!child->IsElement() || child->GetTag() != kTagBody) continue;
            std::vector<Node*> others;
            // Collected before any removal, because removing a child changes the sibling links
            // this loop follows. The list includes the body itself.
            for (Node* c = fragment->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) others.push_back(c);
            for (Node* c : others) fragment->RemoveChild(c);
            // Each removal makes the next child the first, so the order is kept: a body with p and
            // ul gives a fragment with p and ul.
            while (Node* inner = child->GetFirstChild()) {
                child->RemoveChild(inner);
                fragment->AddLastChild(inner);
            }
            // The body is empty by now, so its former children are not handed over with it.
            for (Node* c : others) document.AddRemovedNodes(c, nullptr, nullptr);
            // The loop must end here: child has left the fragment, and its sibling link no longer
            // leads through it.
            break;
        }
    }
    return fragment;
}

void DOMAnswerer::SetInnerHTML(Node* element) {
    if (element == nullptr || !element->IsElement()) return;
    const std::u16string markup = Text(mBlock.text, mBlock.textLength);
    const bool hadChildren = element->GetFirstChild() != nullptr;
    // Empty markup for an element without children changes nothing, so neither the stamp nor the
    // layout is disturbed.
    if (markup.empty() && !hadChildren) return;
    // Parsed before the old children go, so a failed parse leaves the element as it was. The root
    // element keeps a parsed body, as the body belongs directly under it.
    Node* fragment = markup.empty() ? nullptr : ParseFragment(mDocument, markup, element->IsRootElement(true));
    if (!markup.empty() && fragment == nullptr) return;
    // The old children pass to the document's removed nodes, since scripts may still hold them.
    while (Node* child = element->GetFirstChild()) {
        element->RemoveChild(child);
        mDocument.AddRemovedNodes(child, element, nullptr);
    }
    if (fragment != nullptr) {
        element->AddLastChild(fragment);  // moves the fragment's children
        mDocument.AddRemovedNode(fragment, false, nullptr, nullptr);
    }
    // Raised before the test below, because a script can also hold a list on an element outside
    // the tree.
    ++sTreeStamp;
    if (!IsInTree(element)) return;
    ChildrenChanged(element, element, false);
    TreeChanged(element, nullptr);
}

}  // namespace ScriptDOMParts

namespace Core = ScriptDOMParts;

std::u16string ScriptDOM::InnerMarkup(Document& document, Node* node) {
    std::u16string markup;
    Core::AppendMarkup(markup, node, document.GetElementList());
    return markup;
}

// Any body around the markup is dropped in favour of its children. The result is null when parsing
// failed, so callers must test it.
Node* ScriptDOM::ParseMarkup(Document& document, const std::u16string& markup) {
    return Core::ParseFragment(document, markup, false);
}

std::u16string ScriptDOM::NodeMarkup(Document& document, int32_t nodeRef) {
    Node* node = nodeRef == NodeRef::kDocument ? document.GetRootNode() : NodeRef(nodeRef).Resolve(nullptr);
    ElementList* vocabulary = document.GetElementList();
    // The reference is resolved without a root, so it may lead to another document's node. That is
    // refused, as its tag numbers would be looked up in the wrong vocabulary.
    if (node == nullptr || vocabulary == nullptr || node->GetDocument() != static_cast<TreeDocument*>(&document))
        return {};
    if (!node->IsElement()) return InnerMarkup(document, node);
    std::u16string markup;
    Core::AppendStartTag(markup, node, vocabulary);
    Core::AppendMarkup(markup, node, vocabulary);
    if (vocabulary->GetEndTagStatus(node->GetTag(), 0) != 2) {
        std::u16string name = Core::FromASCII(vocabulary->GetTagName(node->GetTag()));
        for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
        markup += u"</" + name + u">";
    }
    return markup;
}
