// Nesting repair by display: inline containers, anonymous table parts, block-in-inline
// splitting, paragraph corrections and display changes, on small trees built by hand and
// styled by the test style (HTML 4 default displays and the style attribute).

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeNestingCorrection.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/NestingRepair.h"
#include "tests/fakes/FakeLayoutObject.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

const char* DisplayName(int16_t display) {
    switch (display) {
    case kDisplayBlock: return "block";
    case kDisplayInline: return "inline";
    case kDisplayTable: return "table";
    case kDisplayInlineTable: return "inline-table";
    case kDisplayTableRow: return "table-row";
    case kDisplayTableCell: return "table-cell";
    case kDisplayTableRowGroup: return "table-row-group";
    default: return "?";
    }
}

class NestingRepairTest : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakeTreeDocument document;
    std::unique_ptr<Node> root;  // the body, kept by the test
    Node* current = nullptr;
    int16_t corrections = 0;

    NestingRepairTest() {
        root.reset(NodeElement::CreateNode(&document, kTagBody, nullptr, nullptr));
        root->ApplyStyleSheets(0, 0, true);
        current = root.get();
    }

    NestingState State() {
        NestingState state;
        state.current = &current;
        state.correctionCount = &corrections;
        return state;
    }

    NodeElement* Make(int16_t tag, const char* style = nullptr) {
        NodeElement* element = NodeElement::CreateNode(&document, tag, nullptr, nullptr);
        if (style) {
            auto* attribute = new NodeAttr(&document, kAttrStyle);
            attribute->SetSourceValue(style);
            element->AddAttribute(attribute, false);
        }
        return element;
    }

    // Places a node as the parser does: appended to the parent, styled, repaired.
    Node* Place(Node* parent, Node* node) {
        parent->AddLastChild(node);
        node->ApplyStyleSheets(0, 0, true);
        NestingState state = State();
        NestingRepair::AdjustInlineAndBlockNesting(node, state, true);
        NestingRepair::CorrectNesting(node, state, nullptr);
        return node;
    }
    Node* Open(Node* parent, int16_t tag, const char* style = nullptr) {
        Node* node = Place(parent, Make(tag, style));
        current = node;
        return node;
    }
    Node* Text(Node* parent, const char* text) { return Place(parent, new NodeText(&document, text)); }

    // One node a line, two spaces of indent per depth.
    std::string TagName(Node* node) {
        std::string name = document.mElementList->GetTagName(node->GetTag());
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    std::string Dump(Node* top = nullptr) {
        if (!top) top = root.get();
        std::string out;
        Describe(top, 0, out);
        return out;
    }
    void Describe(Node* node, int depth, std::string& out) {
        out.append(size_t(depth) * 2, ' ');
        if (node->IsTextNode()) {
            out += "\"" + Narrow(static_cast<NodeText*>(node)->GetText()) + "\"";
        } else if (node->IsInlineContainer()) {
            out += "<#inline>";
        } else if (node->IsNestingContainer()) {
            out += "<#correction " + TagName(node) + ">";
        } else if (node->IsHelperNode() && node->GetTag() == 0) {
            out += std::string("<#anonymous ") + DisplayName(node->GetDisplayComputedType()) + ">";
        } else if (node->IsElement()) {
            out += "<" + TagName(node) + ">";
        } else {
            out += "?";
        }
        out += "\n";
        for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) Describe(child, depth + 1, out);
    }
};

}  // namespace

TEST_F(NestingRepairTest, GathersInlineContentOfABlockIntoOneContainer) {
    Node* div = Open(root.get(), kTagDiv);
    Text(div, "one ");
    Node* b = Open(div, kTagB);
    Text(b, "two");
    Node* p = Open(div, kTagP);
    Text(p, "three");
    Text(div, "four");
    EXPECT_EQ(Dump(),
              "<body>\n"
              "  <div>\n"
              "    <#inline>\n"
              "      \"one \"\n"
              "      <b>\n"
              "        \"two\"\n"
              "    <p>\n"
              "      <#inline>\n"
              "        \"three\"\n"
              "    <#inline>\n"
              "      \"four\"\n");
    // Each moved node's box knows its container; the text inside b finds it through b.
    Node* container = div->GetFirstChild();
    EXPECT_EQ(FakeLayoutObject::Of(b)->mInlineContainer, container);
    EXPECT_EQ(FakeLayoutObject::Of(b->GetFirstChild())->mInlineContainer, nullptr);
    EXPECT_TRUE(container->IsHelperNode());
    EXPECT_TRUE(NodeDisplay::IsBlock(container));
}

TEST_F(NestingRepairTest, BlocksAndInlinesThatNeedNoRepairAreLeftAlone) {
    Node* div = Open(root.get(), kTagDiv);
    Node* p = Open(div, kTagP);
    Node* span = Open(p, kTagSpan);
    Open(span, kTagEm);
    EXPECT_EQ(Dump(),
              "<body>\n"
              "  <div>\n"
              "    <p>\n"
              "      <#inline>\n"
              "        <span>\n"
              "          <em>\n");
    // Comments and hidden nodes are not repaired.
    Node* comment = new NodeComment(&document, U16("c"), 1);
    Place(div, comment);
    EXPECT_EQ(comment->GetParent(), div);
}

TEST_F(NestingRepairTest, CorrectionsLinkToTheElementTheyContinueWhicheverDiesFirst) {
    Node* b = Open(root.get(), kTagB);
    auto* first = new NodeNestingCorrection(&document, kTagB, b);
    auto* second = new NodeNestingCorrection(&document, kTagB, b);
    root->AddLastChild(first);
    root->AddLastChild(second);
    EXPECT_TRUE(first->IsHelperNode());
    EXPECT_EQ(first->GetDisplayComputedType(), kDisplayBlock);
    EXPECT_EQ(b->GetNestingCorrection(), first);
    EXPECT_EQ(first->GetRealParent(), b);
    EXPECT_EQ(second->GetRealParent(), b);
    ASSERT_EQ(document.mNestingCorrections.size(), 2u);
    EXPECT_EQ(document.mNestingCorrections[0], std::make_pair(static_cast<Node*>(first), b));
    ASSERT_EQ(services.mStyleCopies.size(), 2u);
    EXPECT_EQ(services.mStyleCopies[0], std::make_pair(b, static_cast<Node*>(first)));

    // The first correction goes: the element links to the next one; the registry forgets it.
    delete root->RemoveChild(first);
    EXPECT_EQ(b->GetNestingCorrection(), second);
    ASSERT_EQ(document.mNestingCorrections.size(), 1u);
    // The element goes: the remaining correction answers its ordinary parent.
    delete b->GetParent()->RemoveChild(b);
    EXPECT_EQ(second->GetContinuedNode(), nullptr);
    EXPECT_EQ(second->GetRealParent(), root.get());
}

TEST_F(NestingRepairTest, ClonesCopyTheContentOfContainersButNotTheContainers) {
    Node* div = Open(root.get(), kTagDiv);
    Text(div, "one");
    Node* b = Open(div, kTagB);
    Text(b, "two");
    auto* correction = new NodeNestingCorrection(&document, kTagB, b);
    div->AddLastChild(correction);
    correction->AddLastChild(Make(kTagP));

    std::unique_ptr<Node> copy(div->Clone(true, nullptr, nullptr));
    EXPECT_EQ(Dump(copy.get()),
              "<div>\n"
              "  \"one\"\n"
              "  <b>\n"
              "    \"two\"\n"
              "  <p>\n");
    // A container copied alone gives a fragment of its content; a shallow copy gives nothing.
    Node* container = div->GetFirstChild();
    EXPECT_EQ(container->Clone(false, nullptr, nullptr), nullptr);
    std::unique_ptr<Node> fragment(container->Clone(true, nullptr, nullptr));
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->GetNodeType(), kNodeTypeFragment);
    EXPECT_EQ(Narrow(static_cast<NodeText*>(fragment->GetFirstChild())->GetText()), "one");
    EXPECT_EQ(fragment->GetLastChild()->GetTag(), kTagB);
}
