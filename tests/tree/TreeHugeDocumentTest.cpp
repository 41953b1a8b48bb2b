// Pages far beyond what people write: the tree builder must survive them with its tree intact
// and bounded. No timing here (bench/TreeBuilderBench.cpp measures speed).

#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "document/tree/parser/TreeBuilder.h"
#include "tests/fakes/FakeParserDocument.h"
#include "tests/fakes/FakeTreeServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

struct TreeShape {
    long maxDepth = 0;             // of any node, the document element at 0
    std::map<int16_t, long> tags;  // elements by tag
    long texts = 0;
};

// Walks by the links, as deep trees need.
TreeShape Shape(Node* root) {
    TreeShape shape;
    Node* node = root;
    long depth = 0;
    while (node) {
        shape.maxDepth = std::max(shape.maxDepth, depth);
        if (node->IsElement()) ++shape.tags[node->GetTag()];
        if (node->IsTextNode()) ++shape.texts;
        if (node->GetFirstChild()) {
            node = node->GetFirstChild();
            ++depth;
            continue;
        }
        while (node != root && !node->GetNextSibling()) {
            node = node->GetParent();
            --depth;
        }
        node = node == root ? nullptr : node->GetNextSibling();
    }
    return shape;
}

class HugeDocument : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakePageLoad load{kElementTypeHTML, "utf-8"};
    std::string failure;

    void Parse(const std::string& page) {
        load.mParser->SetTreeConstructionMaker([this](DocumentParser& thread) {
            return std::make_unique<TreeConstructionWatch>(std::make_unique<TreeBuilder>(thread), failure);
        });
        load.AddBytes(page);
        load.Finish();
        ASSERT_EQ(failure, "");
        ASSERT_NE(load.mDocument.mRoot, nullptr);
    }
};

TEST_F(HugeDocument, HundredThousandNestedDivsStayInTheTreeBelowTheDepthCap) {
    constexpr long kDivs = 100000;
    std::string page = "<title>deep</title>";
    for (long i = 0; i < kDivs; ++i) page += "<div>";
    page += "end";
    Parse(page);
    TreeShape shape = Shape(load.mDocument.mRoot);
    // Every div is kept: the ones past the cap are placed at it, closed.
    EXPECT_EQ(shape.tags[kTagDiv], kDivs);
    // html, body, the capped levels, then at most an inline container and the text.
    EXPECT_LE(shape.maxDepth, TreeBuilder::kMaxDepth + 2);
    EXPECT_GE(shape.maxDepth, TreeBuilder::kMaxDepth - 2);
    EXPECT_GE(shape.texts, 2);  // the title's and "end"
    // The cap is a repair, so it is reported.
    EXPECT_GT(load.mDocument.mReportRecords.size(), 1u);
}

TEST_F(HugeDocument, TwentyThousandRowTableKeepsEveryRow) {
    constexpr long kRows = 20000;
    std::string page = "<title>rows</title><table>";
    for (long i = 0; i < kRows; ++i) page += "<tr><td>" + std::to_string(i) + "<td>cell";
    page += "</table><p>after";
    Parse(page);
    TreeShape shape = Shape(load.mDocument.mRoot);
    EXPECT_EQ(shape.tags[kTagTable], 1);
    EXPECT_EQ(shape.tags[kTagTbody], 1);
    EXPECT_EQ(shape.tags[kTagTr], kRows);
    EXPECT_EQ(shape.tags[kTagTd], 2 * kRows);
    EXPECT_EQ(shape.tags[kTagP], 1);
    EXPECT_LE(shape.maxDepth, 8);
}

}  // namespace
