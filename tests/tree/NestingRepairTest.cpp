// Nesting repair by display: inline containers, anonymous table parts, block-in-inline
// splitting, paragraph corrections and display changes, on small trees built by hand and
// styled by the test style (HTML 4 default displays and the style attribute).

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeNestingCorrection.h"
#include "document/tree/NodeTableCell.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/NestingRepair.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "tests/fakes/FakeLayoutObject.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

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
    std::string Dump(Node* top = nullptr) { return DumpTree(top ? top : root.get(), document.mElementList.get()); }

    // Gives an element a new style attribute and restyles it, as a script would.
    void Restyle(Node* node, const char* style) {
        if (NodeAttr* old = node->RemoveAttribute(int16_t(kAttrStyle))) delete old;
        auto* attribute = new NodeAttr(&document, kAttrStyle);
        attribute->SetSourceValue(style);
        node->AddAttribute(attribute, false);
        // The old attribute's parsed sheet goes with it, as when a script sets the attribute.
        node->SetInlineStyleSheet(nullptr, true);
        node->ApplyStyleSheets(0, 0, true);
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

TEST_F(NestingRepairTest, CellsOutsideRowsGetAnonymousRowsAndTables) {
    // A td in a div that lays out as a row by style is where it belongs (the row itself
    // gets a table).
    Node* row = Open(root.get(), kTagDiv, "display: table-row");
    Open(row, kTagTd);
    // Without table display the div gets a row and, around it, a table; a second cell
    // joins the row made for the first.
    Node* div = Open(root.get(), kTagDiv);
    Open(div, kTagTd);
    Open(div, kTagTh);
    EXPECT_EQ(Dump(),
              "<body>\n"
              "  <#anonymous table>\n"
              "    <div style=\"display: table-row\">\n"
              "      <td>\n"
              "  <div>\n"
              "    <#anonymous table>\n"
              "      <#anonymous table-row>\n"
              "        <td>\n"
              "        <th>\n");
    // A cell after an anonymous row (not yet in a table) joins it too.
    Node* other = Open(root.get(), kTagDiv);
    Node* anonymousRow = NodeElement::CreateNode(&document, 0, nullptr, nullptr);
    anonymousRow->SetFlag(Node::kFlagHelperNode, true);
    static_cast<NodeElement*>(anonymousRow)->SetComputedDisplay(kDisplayTableRow);
    other->AddLastChild(anonymousRow);
    anonymousRow->ApplyStyleSheets(0, 0, false);
    Node* cell = Open(other, kTagTd);
    EXPECT_EQ(cell->GetParent(), anonymousRow);
}

TEST_F(NestingRepairTest, RowsGroupsAndCaptionsOutsideTablesShareOneAnonymousTable) {
    Node* div = Open(root.get(), kTagDiv);
    Open(div, kTagCaption);
    Open(div, kTagTbody);
    Node* tr = Open(div, kTagTr);
    Open(tr, kTagTd);
    EXPECT_EQ(Dump(div),
              "<div>\n"
              "  <#anonymous table>\n"
              "    <caption>\n"
              "    <tbody>\n"
              "    <tr>\n"
              "      <td>\n");
    // A row inside a row group, and a row group inside an inline table, need nothing.
    Node* table = Open(root.get(), kTagSpan, "display: inline-table");
    Node* group = Open(table, kTagDiv, "display: table-row-group");
    Open(group, kTagTr);
    EXPECT_EQ(group->GetParent(), table);
    EXPECT_EQ(group->GetFirstChild()->GetTag(), kTagTr);
}

TEST_F(NestingRepairTest, TextInATableGoesIntoAnAnonymousCellThatBecomesTheCurrentNode) {
    Node* table = Open(root.get(), kTagTable);
    Text(table, "  ");
    Text(table, "one");
    Node* cell = table->GetLastChild()->GetFirstChild();
    EXPECT_EQ(current, cell);
    // Next content joins the cell of the anonymous row; content after a real row gets a
    // cell of its own in that row.
    current = table;
    Place(table, Make(kTagB));
    EXPECT_EQ(current, cell);
    current = table;
    Node* tr = Open(table, kTagTr);
    Open(tr, kTagTd);
    current = table;
    Text(table, "two");
    EXPECT_EQ(Dump(table),
              "<table>\n"
              "  \"  \"\n"
              "  <#anonymous table-row>\n"
              "    <#anonymous table-cell>\n"
              "      <#inline>\n"
              "        \"one\"\n"
              "        <b>\n"
              "  <tr>\n"
              "    <td>\n"
              "    <#anonymous table-cell>\n"
              "      <#inline>\n"
              "        \"two\"\n");
}

TEST_F(NestingRepairTest, RowGroupsAndRowsHoldOtherContentInAnonymousRowsAndCells) {
    Node* table = Open(root.get(), kTagTable);
    Node* tbody = Open(table, kTagTbody);
    Open(tbody, kTagDiv);
    current = tbody;
    Node* tr = Open(tbody, kTagTr);
    Text(tr, "x");
    // A form may stand anywhere in table structure.
    Open(tr, kTagForm);
    EXPECT_EQ(Dump(tbody),
              "<tbody>\n"
              "  <#anonymous table-row>\n"
              "    <#anonymous table-cell>\n"
              "      <div>\n"
              "  <tr>\n"
              "    <#anonymous table-cell>\n"
              "      <#inline>\n"
              "        \"x\"\n"
              "    <form>\n");
}

TEST_F(NestingRepairTest, FragmentsGetNoAnonymousTablesButRowsStillGetCells) {
    Node* div = Open(root.get(), kTagDiv);
    NestingState state = State();
    state.fragment = true;
    Node* td = Make(kTagTd);
    div->AddLastChild(td);
    td->ApplyStyleSheets(0, 0, true);
    NestingRepair::CorrectNesting(td, state, nullptr);
    EXPECT_EQ(td->GetParent(), div);

    Node* tr = Make(kTagTr);
    div->AddLastChild(tr);
    tr->ApplyStyleSheets(0, 0, true);
    Node* text = new NodeText(&document, "t");
    tr->AddLastChild(text);
    NestingRepair::CorrectNesting(text, state, nullptr);
    EXPECT_EQ(Dump(tr),
              "<tr>\n"
              "  <#anonymous table-cell>\n"
              "    <#inline>\n"
              "      \"t\"\n");

    // A data document, or a parse before the body, is not repaired at all.
    for (bool data : {true, false}) {
        NestingState off = State();
        off.dataDocument = data;
        off.bodyExists = data;
        Node* cell = Make(kTagTd);
        div->AddLastChild(cell);
        cell->ApplyStyleSheets(0, 0, true);
        NestingRepair::CorrectNesting(cell, off, nullptr);
        EXPECT_EQ(cell->GetParent(), div);
    }
}

TEST_F(NestingRepairTest, ABlockInAnInlineElementIsCarriedOnInNestingCorrections) {
    // As the parser builds it: the div is placed in the b, the text after the b in the body.
    Node* b = Open(root.get(), kTagB);
    Text(b, "one");
    Node* div = Make(kTagDiv);
    current = div;
    b->AddLastChild(div);
    div->ApplyStyleSheets(0, 0, true);
    NestingState state = State();
    NestingRepair::AdjustInlineAndBlockNesting(div, state, true);
    bool moved = false;
    NestingRepair::CorrectNesting(div, state, &moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(corrections, 2);
    Text(div, "two");
    Text(root.get(), "three");
    EXPECT_EQ(Dump(),
              "<body>\n"
              "  <#inline>\n"
              "    <b>\n"
              "      \"one\"\n"
              "  <#correction b>\n"
              "    <#correction b>\n"
              "      <div>\n"
              "        <#inline>\n"
              "          \"two\"\n"
              "  <#inline>\n"
              "    \"three\"\n");
    Node* outer = root->GetFirstChild()->GetNextSibling();
    EXPECT_EQ(outer->GetRealParent(), b);
    EXPECT_EQ(outer->GetFirstChild()->GetRealParent(), b);
    EXPECT_EQ(b->GetNestingCorrection(), outer->GetFirstChild());
    EXPECT_TRUE(NodeDisplay::IsBlock(outer));
}

TEST_F(NestingRepairTest, ADisplayChangeToBlockSplitsTheInlineRunAroundIt) {
    Node* b = Open(root.get(), kTagB);
    Text(b, "one");
    Node* span = Open(b, kTagSpan);
    Text(span, "two");
    Text(root.get(), "three");
    Restyle(span, "display: block");
    bool moved = false;
    NestingRepair::DisplayHasChanged(span, false, &moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(Dump(),
              "<body>\n"
              "  <#inline>\n"
              "    <b>\n"
              "      \"one\"\n"
              "  <#correction b>\n"
              "    <#correction b>\n"
              "      <span style=\"display: block\">\n"
              "        <#inline>\n"
              "          \"two\"\n"
              "  <#inline>\n"
              "    \"three\"\n");
}

TEST_F(NestingRepairTest, OutOfFlowContentJoinsThePrecedingInlineRun) {
    Node* div = Open(root.get(), kTagDiv);
    Text(div, "text");
    Node* span = Open(div, kTagSpan, "position: absolute");
    Node* floated = Open(div, kTagImg, "float: left");
    Node* container = div->GetFirstChild();
    EXPECT_EQ(span->GetParent(), container);
    EXPECT_EQ(floated->GetParent(), container);
    EXPECT_EQ(FakeLayoutObject::Of(span)->mInlineContainer, container);
    EXPECT_TRUE(container->HasFlag(Node::kFlagHasPositioned));
    EXPECT_TRUE(div->HasFlag(Node::kFlagHasPositioned));
    EXPECT_TRUE(container->HasFlag(Node::kFlagHasFloats));

    // Not after a run of white space only; and a hidden block drops such a run.
    Node* other = Open(root.get(), kTagDiv);
    Text(other, " ");
    Node* positioned = Open(other, kTagDiv, "position: absolute");
    EXPECT_EQ(positioned->GetParent(), other);
    Node* last = Open(root.get(), kTagDiv);
    Text(last, " ");
    Open(last, kTagDiv, "display: none");
    EXPECT_EQ(Dump(last),
              "<div>\n"
              "  <div style=\"display: none\">\n");
}

TEST_F(NestingRepairTest, BlocksLeaveAnInlineContainerTheyWerePlacedIn) {
    Node* div = Open(root.get(), kTagDiv);
    Text(div, "one");
    Node* container = div->GetFirstChild();
    current = container;
    Node* p = Make(kTagP);
    container->AddLastChild(p);
    p->ApplyStyleSheets(0, 0, true);
    NestingState state = State();
    NestingRepair::AdjustInlineAndBlockNesting(p, state, true);
    EXPECT_EQ(current, div);
    EXPECT_EQ(p->GetParent(), div);
    EXPECT_EQ(p->GetPrevSibling(), container);

    // A block in the middle of a run: what followed it stays after it.
    Node* span = Open(div, kTagSpan);
    Text(div, "two");
    Restyle(span, "display: block");
    NestingRepair::DisplayHasChanged(span, false, nullptr);
    EXPECT_EQ(Dump(div),
              "<div>\n"
              "  <#inline>\n"
              "    \"one\"\n"
              "  <p>\n"
              "  <span style=\"display: block\">\n"
              "  <#inline>\n"
              "    \"two\"\n");
}

TEST_F(NestingRepairTest, DisplayChangesAddAndRemoveInlineContainers) {
    Node* div = Open(root.get(), kTagDiv);
    Node* span = Open(div, kTagSpan);
    Text(span, "x");
    ASSERT_TRUE(div->GetFirstChild()->IsInlineContainer());
    // The span was the container's only content: as a block it takes the container's place,
    // and the text it holds goes into a run of its own.
    Restyle(span, "display: block");
    NestingRepair::DisplayHasChanged(span, false, nullptr);
    EXPECT_EQ(Dump(div),
              "<div>\n"
              "  <span style=\"display: block\">\n"
              "    <#inline>\n"
              "      \"x\"\n");
    // Inline again: it holds its text directly and is gathered into a run of its parent.
    Restyle(span, "display: inline");
    NestingRepair::DisplayHasChanged(span, false, nullptr);
    EXPECT_EQ(Dump(div),
              "<div>\n"
              "  <#inline>\n"
              "    <span style=\"display: inline\">\n"
              "      \"x\"\n");
}

namespace {

// An element that records what its stacking context was told.
class StackingElement : public NodeElement {
public:
    StackingElement(TreeDocument* document, std::string* log, const char* name)
        : NodeElement(document, kTagSpan), mLog(log), mName(name) {}
    void RemoveStackContext(bool) override { *mLog += "-" + mName; }
    void InitStackContext(bool, bool) override { *mLog += "+" + mName; }

private:
    std::string* mLog;
    std::string mName;
};

}  // namespace

TEST_F(NestingRepairTest, RestackingRemakesTheStackingContextsOfTheSubtreeButNotOfListMarkers) {
    std::string log;
    Node* div = Open(root.get(), kTagDiv, "display: table-cell");
    auto* outer = new StackingElement(&document, &log, "outer");
    div->AddLastChild(outer);
    auto* inner = new StackingElement(&document, &log, "inner");
    outer->AddLastChild(inner);
    auto* marker = new StackingElement(&document, &log, "marker");
    marker->SetFlag(Node::kFlagOutsideListMarker, true);
    outer->AddLastChild(marker);
    marker->AddLastChild(new StackingElement(&document, &log, "inMarker"));
    outer->ApplyStyleSheets(0, 0, true);

    log.clear();
    NestingRepair::DisplayHasChanged(outer, true, nullptr);
    // Moved into an inline run (its context follows it); nothing positioned below: no restacking.
    EXPECT_EQ(log, "-outer+outer");
    log.clear();
    outer->SetFlag(Node::kFlagHasPositioned, true);
    NestingRepair::DisplayHasChanged(outer, true, nullptr);
    EXPECT_EQ(log, "-outer-inner+outer+inner");
}

TEST_F(NestingRepairTest, ParagraphCorrectionsCarryOpenInlineElementsPastTheBlock) {
    Node* p = Open(root.get(), kTagP);
    Node* b = Open(p, kTagB);
    NestingState state = State();
    Node* correction = NestingRepair::CorrectNestingP(p, state);
    ASSERT_NE(correction, nullptr);
    EXPECT_EQ(correction->GetPrevSibling(), p);
    EXPECT_EQ(correction->GetTag(), kTagP);
    EXPECT_EQ(correction->GetRealParent(), b);
    EXPECT_EQ(corrections, 1);
    // The inherited style of every element from the block down to the open one, outermost first.
    ASSERT_EQ(services.mStyleInherits.size(), 3u);
    EXPECT_EQ(services.mStyleInherits[0].first, p);
    EXPECT_TRUE(services.mStyleInherits[1].first->IsInlineContainer());
    EXPECT_EQ(services.mStyleInherits[2].first, b);
    EXPECT_EQ(services.mStyleInherits[2].second, correction);

    // Inside a correction already, that correction is the answer.
    Node* inner = Make(kTagP);
    correction->AddLastChild(inner);
    EXPECT_EQ(NestingRepair::CorrectNestingP(inner, state), correction);
    EXPECT_EQ(corrections, 1);

    // In a table cell the correction goes into the cell, with the open element's tag.
    Node* td = Open(root.get(), kTagTd);
    Node* i = Open(td, kTagI);
    Node* inCell = NestingRepair::CorrectNestingP(td, state);
    ASSERT_NE(inCell, nullptr);
    EXPECT_EQ(inCell->GetParent(), td);
    EXPECT_EQ(inCell->GetTag(), kTagI);
    EXPECT_EQ(inCell->GetRealParent(), i);

    // The parse's 16-bit count stops at its top instead of wrapping.
    corrections = INT16_MAX;
    NestingRepair::CorrectNestingP(td, state);
    EXPECT_EQ(corrections, INT16_MAX);

    // Nothing in a data document.
    state.dataDocument = true;
    EXPECT_EQ(NestingRepair::CorrectNestingP(p, state), nullptr);
}

TEST_F(NestingRepairTest, SpansAreReadFromTheAttributesAndCapped) {
    struct Case {
        int16_t tag;
        int16_t attribute;
        const char* value;  // null: absent
        long rowSpan;
        long colSpan;
    };
    const Case cases[] = {
        {kTagTd, kAttrRowspan, nullptr, 1, 1},
        {kTagTd, kAttrRowspan, "3", 3, 1},
        {kTagTd, kAttrRowspan, "0", NodeTableCell::kSpanToEnd, 1},
        // Row spans beyond 16 bits: tables may have more rows than that.
        {kTagTd, kAttrRowspan, "65536", 65536, 1},
        {kTagTd, kAttrRowspan, "70000", 70000, 1},
        {kTagTd, kAttrRowspan, "99999999999999", NodeTableCell::kMaxRowSpan, 1},
        {kTagTd, kAttrRowspan, "-2", 1, 1},
        {kTagTd, kAttrRowspan, "two", 1, 1},
        {kTagTh, kAttrColspan, "3", 1, 3},
        {kTagTh, kAttrColspan, "1000", 1, 1000},
        {kTagTh, kAttrColspan, "1001", 1, 1000},
        {kTagTd, kAttrColspan, "0", 1, NodeTableCell::kSpanToEnd},
        {kTagTd, kAttrRbspan, "4", 1, 4},
        {kTagCol, kAttrSpan, "5", 1, 5},
        {kTagColgroup, kAttrSpan, "0", 1, NodeTableCell::kSpanToEnd},
        {kTagColgroup, kAttrSpan, "1001", 1, 1000},
        {kTagCaption, kAttrColspan, "5", 1, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<NodeElement> element(Make(c.tag));
        if (c.value) {
            auto* attribute = new NodeAttr(&document, c.attribute);
            attribute->SetSourceValue(c.value);
            element->AddAttribute(attribute, false);
        }
        element->ApplyStyleSheets(0, 0, true);
        EXPECT_EQ(element->GetRowSpan(), c.rowSpan) << c.tag << " " << (c.value ? c.value : "-");
        EXPECT_EQ(element->GetColSpan(), c.colSpan) << c.tag << " " << (c.value ? c.value : "-");
    }
    // colspan wins over rbspan; the spans follow the attribute when style is computed again.
    std::unique_ptr<NodeElement> cell(Make(kTagTd));
    for (auto [id, value] : {std::pair<int16_t, const char*>{kAttrRbspan, "4"}, {kAttrColspan, "2"}}) {
        auto* attribute = new NodeAttr(&document, id);
        attribute->SetSourceValue(value);
        cell->AddAttribute(attribute, false);
    }
    cell->ApplyStyleSheets(0, 0, true);
    EXPECT_EQ(cell->GetColSpan(), 2);
    delete cell->RemoveAttribute(int16_t(kAttrColspan));
    cell->ApplyStyleSheets(0, 0, true);
    EXPECT_EQ(cell->GetColSpan(), 4);
}

TEST_F(NestingRepairTest, LeavesTheContentOfTextHoldersWhereItIs) {
    // Text in a textarea, an option, a hidden title, a script or a style takes no part in
    // inline runs, however their boxes lay out.
    for (int16_t tag : {kTagTextarea, kTagOption, kTagTitle, kTagScript, kTagStyle}) {
        Node* holder = Open(root.get(), tag, "display: block");
        if (tag == kTagTitle) holder->SetHidden(true);
        Node* text = Text(holder, "x");
        EXPECT_EQ(text->GetParent(), holder) << tag;
    }
    // The body in the html element stays where it is.
    std::unique_ptr<Node> html(Make(kTagHtml));
    Node* body = Make(kTagBody);
    html->AddLastChild(body);
    html->ApplyStyleSheets(0, 0, true);
    body->ApplyStyleSheets(0, 0, true);
    Restyle(body, "display: inline");
    NestingState state = State();
    NestingRepair::AdjustInlineAndBlockNesting(body, state, true);
    EXPECT_EQ(body->GetParent(), html.get());
}
