/*
 * Builds a plain node tree from the parser's constructs and logs each construct before acting on
 * it. The stack of open elements steers everything: new nodes go under its last entry, a start tag
 * may push, and an end tag cuts the stack back. Describe then turns the result into text that a
 * test can compare.
 */
#include "tests/fakes/FakeTreeBuilder.h"

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/AttributeValues.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserDocument.h"
#include "foundation/UnicodeText.h"

namespace {
TreeDocument* TreeOf(DocumentParser& parser) {
    return parser.GetDocument() ? parser.GetDocument()->GetTreeDocument() : nullptr;
}
std::string Narrow(const UniChar* text, long length) {
    std::string out;
    // Each unit from 128 up becomes one '?', so the output is as long as the input.
    for (long i = 0; i < length; ++i) out.push_back(text[i] < 128 ? char(text[i]) : '?');
    return out;
}
}  // namespace

FakeTreeBuilder::FakeTreeBuilder(DocumentParser& parser, std::string& log) : mParser(parser), mLog(parser, log) {
    mOpen.push_back(parser.GetRootNode());
}

short FakeTreeBuilder::AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                                  unsigned char selfClosing) {
    mLog.AddTagNode(name, length, attributes, count, selfClosing);
    ElementList* vocabulary = mParser.GetVocabulary();
    short tag = vocabulary->FindTag(name, length);
    // Unknown names join the vocabulary, so the matching end tag finds the same id later.
    if (tag == 0) tag = vocabulary->AddTag(name, length);
    // When the root is itself the html element, a html tag met directly under it makes no second
    // one; its attributes reach only the log.
    if (tag == kTagHtml && mOpen.size() == 1 && mOpen[0]->GetTag() == kTagHtml) return tag;
    NodeElement* element = NodeElement::CreateNode(TreeOf(mParser), tag, nullptr, nullptr);
    for (short i = 0; i < count; ++i) {
        short id = vocabulary->FindAttribute(attributes[i].name, attributes[i].nameLength);
        if (id == 0) id = vocabulary->AddAttribute(attributes[i].name, attributes[i].nameLength);
        auto* attribute = new NodeAttr(TreeOf(mParser), element, id);
        if (attributes[i].value) attribute->SetSourceValue(attributes[i].value, attributes[i].valueLength, false);
        element->AddAttribute(attribute, false);
    }
    mOpen.back()->AddLastChild(element);
    // An element that takes no content is never pushed, so what follows becomes its sibling.
    if (!selfClosing && mParser.GetEndTagStatus(tag, 1) != 2) mOpen.push_back(element);
    return tag;
}

void FakeTreeBuilder::AddEndTagNode(const UniChar* name, long length) {
    mLog.AddEndTagNode(name, length);
    const short tag = mParser.GetVocabulary()->FindTag(name, length);
    // Searches from the innermost element outwards and stops before index 0, so the root stays
    // open and mOpen.back() is always valid. With three entries it tries 2, then 1. An end tag
    // without a match is logged and otherwise ignored.
    for (size_t i = mOpen.size(); i-- > 1;) {
        if (mOpen[i]->GetTag() == tag) {
            // Drops the match and everything still open inside it: with root, b, i open, the end
            // of b gives i = 1 and leaves the root alone. This comes before the callback, so nodes
            // added from there land after the closed element, not in it.
            mOpen.resize(i);
            if (mOnElementEnd) mOnElementEnd(tag);
            return;
        }
    }
}

void FakeTreeBuilder::AddTextNode(UniChar* text, long length, unsigned char owned) {
    // The log is told it does not own the text, because the node still has to be made from it; an
    // owned buffer is freed here, last.
    mLog.AddTextNode(text, length, 0);
    mOpen.back()->AddLastChild(new NodeText(TreeOf(mParser), text, length, 0));
    if (owned) UnicodeText::FreeUniCharString(text);
}

void FakeTreeBuilder::AddCommentNode(const UniChar* text, long length) {
    mLog.AddCommentNode(text, length);
    mOpen.back()->AddLastChild(new NodeComment(TreeOf(mParser), text, length));
}

void FakeTreeBuilder::AddCDATANode(const UniChar* text, long length, long column, long line) {
    mLog.AddCDATANode(text, length, column, line);
    mOpen.back()->AddLastChild(new NodeCDATA(TreeOf(mParser), text, length));
}

void FakeTreeBuilder::AddProcessingInfo(const UniChar* text, long length) { mLog.AddProcessingInfo(text, length); }

// Describes the children only, not the node itself, and null gives an empty string. Attributes and
// other node kinds leave no trace.
std::string FakeTreeBuilder::Describe(Node* node) {
    std::string out;
    for (Node* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        switch (child->GetNodeType()) {
            case kNodeTypeElement: {
                // Ids outside the static table, which names added while parsing can have, fall
                // back to entry 0 instead of reading past its end.
                const char* name =
                    ElementList::sHTMLElement[child->GetTag() > 0 && child->GetTag() < kTagStaticEnd ? child->GetTag()
                                                                                                     : 0]
                        .name;
                const std::string tag = name ? name : "?";
                out += "<" + tag + ">" + Describe(child) + "</" + tag + ">";
                break;
            }
            case kNodeTypeText: {
                auto* text = static_cast<NodeText*>(child);
                out += Narrow(text->GetText(), text->GetLength());
                break;
            }
            case kNodeTypeComment: {
                auto* text = static_cast<NodeText*>(child);
                out += "<!--" + Narrow(text->GetText(), text->GetLength()) + "-->";
                break;
            }
            case kNodeTypeCDATA: {
                auto* text = static_cast<NodeText*>(child);
                out += "<![" + Narrow(text->GetText(), text->GetLength()) + "]>";
                break;
            }
            default: break;
        }
    }
    return out;
}
