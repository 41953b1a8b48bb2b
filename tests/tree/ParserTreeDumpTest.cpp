// The tree dump: every kind of node on its own line at its depth, escapes, made-up nodes, and
// a tree far deeper than any stack.

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Stand-ins for the nesting repair's node classes: all the dump asks is the virtuals.
class InlineContainer : public NodeElement {
public:
    // Made with tag 0, so the dump has no tag name to show and must go by the virtual; it prints
    // #inline.
    explicit InlineContainer(TreeDocument* document) : NodeElement(document, 0) { SetFlag(kFlagHelperNode, true); }
    bool IsInlineContainer() override { return true; }
};

class NestingCorrection : public NodeElement {
public:
    // Unlike the inline container this one keeps a real tag, which the dump prints after the word
    // correction, as in "#correction b".
    NestingCorrection(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {
        SetFlag(kFlagHelperNode, true);
    }
    bool IsNestingContainer() override { return true; }
};

class TreeDump : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakeTreeDocument document;

    NodeElement* Element(int16_t tag) { return NodeElement::CreateNode(&document, tag, nullptr, nullptr); }
    NodeText* Text(const char* utf8) {
        U16 text(utf8);
        return new NodeText(&document, text.get(), text.length(), 0);
    }
    void Attribute(NodeElement* element, int16_t id, const char* value) {
        auto* a = new NodeAttr(&document, id);
        // A null value leaves the attribute without one, and the dump then shows the bare name, as
        // for "selected" below.
        if (value) {
            U16 text(value);
            a->SetSourceValue(text.get(), text.length(), false);
        }
        element->AddAttribute(a, false);
    }
};

// Covers each form of line once. A line is indented by two spaces per level and there are no
// closing tags, so the indent alone shows where a node belongs.
TEST_F(TreeDump, ShowsEveryKindOfNodeAtItsDepth) {
    std::unique_ptr<NodeElement> html(Element(kTagHtml));
    NodeElement* body = Element(kTagBody);
    html->AddLastChild(body);
    Attribute(body, kAttrBgcolor, "white");
    Attribute(body, kAttrClass, "a \"b\" c\\d");
    NodeElement* option = Element(kTagOption);
    Attribute(option, kAttrSelected, nullptr);
    body->AddLastChild(option);
    // Tab and newline get short escapes, while the return and the byte 1 are written in hex as
    // \x0D and \x01. The characters of two, three and four UTF-8 bytes come out unchanged; the
    // last one takes two UTF-16 units, which must be joined again.
    option->AddLastChild(Text("one\ttwo\nthree\rfour\x01 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // Quotes are escaped inside a comment just as they are in text and attribute values.
    U16 comment("note \"x\"");
    body->AddLastChild(new NodeComment(&document, comment.get(), comment.length()));
    U16 cdata("a]b");
    body->AddLastChild(new NodeCDATA(&document, cdata.get(), cdata.length()));
    NodeElement* row = Element(0);
    row->SetFlag(Node::kFlagHelperNode, true);
    // An untagged helper is shown by its computed display, here as "#anonymous table-row", so the
    // display must be set before the dump.
    row->SetComputedDisplay(kDisplayTableRow);
    body->AddLastChild(row);
    auto* container = new InlineContainer(&document);
    row->AddLastChild(container);
    container->AddLastChild(Text("x"));
    auto* correction = new NestingCorrection(&document, kTagB);
    body->AddLastChild(correction);
    // This document stores new names in lower case: MyTag and Data-X are dumped as mytag and
    // data-x.
    NodeElement* custom = Element(document.GetElementList(0)->AddTag("MyTag"));
    Attribute(custom, document.GetElementList(0)->AddAttribute("Data-X"), "1");
    correction->AddLastChild(custom);
    html->AddLastChild(Element(kTagP));

    EXPECT_EQ(DumpTree(html.get()),
              "<html>\n"
              "  <body bgcolor=\"white\" class=\"a \\\"b\\\" c\\\\d\">\n"
              "    <option selected>\n"
              "      \"one\\ttwo\\nthree\\x0Dfour\\x01 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"\n"
              "    <!--note \\\"x\\\"-->\n"
              "    <![CDATA[a]b]]>\n"
              "    <#anonymous table-row>\n"
              "      <#inline>\n"
              "        \"x\"\n"
              "    <#correction b>\n"
              "      <mytag data-x=\"1\">\n"
              "  <p>\n");
}

TEST_F(TreeDump, StartsAtAnySubtreeAndShowsFragments) {
    std::unique_ptr<NodeDocFragment> fragment(new NodeDocFragment(&document));
    NodeElement* div = Element(kTagDiv);
    fragment->AddLastChild(div);
    div->AddLastChild(Element(kTagSpan));
    // An empty text node still gets its line, shown as a pair of quotes, so it can be told from no
    // node at all.
    fragment->AddLastChild(Text(""));
    EXPECT_EQ(DumpTree(fragment.get()), "#fragment\n  <div>\n    <span>\n  \"\"\n");
    // The subtree alone: the siblings after it are not part of it.
    EXPECT_EQ(DumpTree(div), "<div>\n  <span>\n");
    EXPECT_EQ(DumpTree(nullptr), "");
}

TEST_F(TreeDump, KeepsCustomNamesAsWrittenInXML) {
    // Uses a second document of XML type in place of the fixture's, because the document type
    // decides whether the case of a name is kept.
    FakeTreeDocument xml(kElementTypeXML);
    std::unique_ptr<NodeElement> element(
        NodeElement::CreateNode(&xml, xml.GetElementList(0)->AddTag("MyTag"), nullptr, nullptr));
    EXPECT_EQ(DumpTree(element.get()), "<MyTag>\n");
}

// The indent makes a dump grow with the square of the depth, so the tree is only a few
// thousand levels deep; it is dumped on a thread whose stack a recursive walk would overrun.
TEST_F(TreeDump, DumpsADeepTreeOnASmallStack) {
    // With two spaces per level the indents alone add up to 5999 * 6000, about 36 million
    // characters.
    constexpr int kDepth = 6000;
    std::unique_ptr<NodeElement> root(Element(kTagDiv));
    Node* at = root.get();
    // Starts at 1 because the root is already the first level, which makes 6000 elements in all.
    for (int i = 1; i < kDepth; ++i) {
        Node* child = Element(kTagDiv);
        at->AddLastChild(child);
        at = child;
    }
    // A thread function takes and returns only a void pointer, so this struct carries the tree in
    // and the dump out.
    struct Job {
        Node* root;
        std::string dump;
    } job{root.get(), {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 128 KB over 6000 levels leaves about 21 bytes for each, less than any call frame needs, so a
    // recursive walk would run out of stack.
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    // The test must stop here if the thread was not started, since there would be nothing to join.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* data) -> void* {
                      auto* j = static_cast<Job*>(data);
                      j->dump = DumpTree(j->root);
                      return nullptr;
                  },
                  &job),
              0);
    // The dump may be read only after the join; until then the other thread is still writing to
    // job, which lives on this stack.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The deepest element is at depth 5999, so its line begins with 11998 spaces.
    const std::string last = std::string(size_t(kDepth - 1) * 2, ' ') + "<div>\n";
    // Guards the subtraction below, which is unsigned and would wrap round if the dump were
    // shorter than its expected last line.
    ASSERT_GE(job.dump.size(), last.size());
    EXPECT_EQ(job.dump.substr(job.dump.size() - last.size()), last);
    // One newline per element shows that no level was lost or dumped twice.
    EXPECT_EQ(std::count(job.dump.begin(), job.dump.end(), '\n'), kDepth);
}

}  // namespace
