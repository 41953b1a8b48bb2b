// Character data nodes: editing text, white space, splitting and merging.

#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises character data nodes on a fake document: edits by offset, the white-space answer,
// splitting, merging and visibility. Single nodes come from Text and are owned by the returned
// pointer. Tests that need siblings or a parent build a small tree, and that tree owns its nodes.
// Nodes remember their length and white-space answer, so several tests ask once before an edit and
// again after it to show that the remembered value is not stale.
class NodeTextTest : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakeTreeDocument document;

    std::unique_ptr<NodeText> Text(const char* text) { return std::make_unique<NodeText>(&document, text); }
};

}  // namespace

TEST_F(NodeTextTest, EditsTextByOffsetAndIgnoresOffsetsOutside) {
    struct Case {
        const char* name;
        const char* start;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(NodeText&);
        // Its size also serves as the expected length, so the table keeps to plain one-byte
        // characters.
        const char* expected;
    };
    // A length of -1 takes the text up to its terminator, while a given length wins over it: 3 out
    // of xyz1 leaves xyz. Offsets and counts differ at the end: deleting 100 characters from
    // offset 4 of abcdef is cut to two, but a start at or past the length leaves the text alone.
    const Case cases[] = {
        {"append", "abc", [](NodeText& t) { t.AppendText(U16("de"), -1); }, "abcde"},
        {"append null", "abc", [](NodeText& t) { t.AppendText(nullptr, 3); }, "abc"},
        {"insert inside", "abc", [](NodeText& t) { t.InsertText(1, U16("XY"), 2); }, "aXYbc"},
        {"insert at the length appends", "abc", [](NodeText& t) { t.InsertText(3, U16("d"), 1); }, "abcd"},
        {"insert past the end", "abc", [](NodeText& t) { t.InsertText(4, U16("d"), 1); }, "abc"},
        {"delete", "abcdef", [](NodeText& t) { t.DeleteText(1, 2); }, "adef"},
        {"delete past the end is cut", "abcdef", [](NodeText& t) { t.DeleteText(4, 100); }, "abcd"},
        {"delete outside", "abc", [](NodeText& t) { t.DeleteText(3, 1); }, "abc"},
        {"replace", "abcdef", [](NodeText& t) { t.ReplaceText(2, 2, U16("XYZ"), -1); }, "abXYZef"},
        {"shorten", "abcdef", [](NodeText& t) { t.SetLength(2); }, "ab"},
        {"never lengthens", "abc", [](NodeText& t) { t.SetLength(10); }, "abc"},
        {"set", "abc", [](NodeText& t) { t.SetText(U16("xyz1"), 3); }, "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = Text(c.start);
        text->GetLength();  // caches the length, which each edit must keep right
        c.edit(*text);
        EXPECT_EQ(Narrow(text->GetText()), c.expected);
        EXPECT_EQ(text->GetLength(), long(std::string(c.expected).size()));
    }
}

TEST_F(NodeTextTest, AnswersWhiteSpaceWithoutLineFeeds) {
    EXPECT_TRUE(Text(" \t\r ")->ContainsOnlyWhiteSpace());
    EXPECT_TRUE(Text("\f")->ContainsOnlyWhiteSpace());
    EXPECT_FALSE(Text(" \n ")->ContainsOnlyWhiteSpace()) << "line breaks come as carriage returns";
    // Null text of length zero counts as white space only, since nothing in it speaks against it.
    EXPECT_TRUE(std::make_unique<NodeText>(&document, nullptr, 0, 0)->ContainsOnlyWhiteSpace());
    auto text = Text("   ");
    EXPECT_TRUE(text->ContainsOnlyWhiteSpace());
    text->AppendText(U16("x"), 1);
    EXPECT_FALSE(text->ContainsOnlyWhiteSpace()) << "an edit drops the cached answer";
}

TEST_F(NodeTextTest, SplitsAtAnOffsetInsideTheText) {
    std::unique_ptr<Node> parent(NodeElement::CreateNode(&document, kTagP, nullptr, nullptr));
    auto* text = new NodeText(&document, "hello");
    parent->AddLastChild(text);
    // The new node takes the part from the offset on and is linked in right behind the old one, so
    // the parent owns it.
    NodeText* tail = text->SplitText(2);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Narrow(text->GetText()), "he");
    EXPECT_EQ(Narrow(tail->GetText()), "llo");
    EXPECT_EQ(text->GetNextSibling(), tail);
    EXPECT_EQ(tail->GetParent(), parent.get());

    EXPECT_EQ(tail->SplitText(3), nullptr) << "at the length there is nothing to split off";
    EXPECT_EQ(tail->SplitText(-1), nullptr);
    // Offset zero is allowed, unlike the length: the whole text moves to the new node and the old
    // one stays in the tree, empty.
    std::unique_ptr<NodeText> whole(text->SplitText(0));
    ASSERT_NE(whole, nullptr);
    // The split linked the new node into the parent, so it has to be taken out again; otherwise
    // both the parent and the unique_ptr would delete it.
    parent->RemoveChild(whole.get());
    EXPECT_EQ(Narrow(whole->GetText()), "he");
    EXPECT_EQ(text->GetLength(), 0);

    // The count is cut at the end of llo, while a start at the length gives null and not an empty
    // string.
    EXPECT_EQ(Take(tail->Substring(1, 10)), "lo");
    EXPECT_EQ(tail->Substring(3, 1), nullptr);
}

TEST_F(NodeTextTest, NormalizeMergesFollowingTextUpToAnElement) {
    std::unique_ptr<Node> parent(NodeElement::CreateNode(&document, kTagP, nullptr, nullptr));
    auto* first = new NodeText(&document, "a");
    parent->AddLastChild(first);
    parent->AddLastChild(new NodeText(&document, "b"));
    parent->AddLastChild(new NodeText(&document, "c"));
    parent->AddLastChild(NodeElement::CreateNode(&document, kTagB, nullptr, nullptr));
    parent->AddLastChild(new NodeText(&document, "d"));
    // True means that something was merged. The texts b and c are taken in, then the element stops
    // the walk, so d stays a node of its own.
    EXPECT_TRUE(first->Normalize());
    EXPECT_EQ(Narrow(first->GetText()), "abc");
    EXPECT_EQ(first->GetNextSibling()->GetTag(), kTagB);
    EXPECT_EQ(document.mRemovedNodesDeleted, 2) << "merged nodes go to the document";
    // The next sibling is now the element, so a second call finds nothing to merge.
    EXPECT_FALSE(first->Normalize());
}

TEST_F(NodeTextTest, CommentsAreAlwaysHiddenAndTextFollowsItsParent) {
    std::unique_ptr<NodeComment> comment(new NodeComment(&document, U16("note"), -1));
    // Holds without a parent, so it does not come from one.
    EXPECT_TRUE(comment->IsHidden());
    std::unique_ptr<Node> script(NodeElement::CreateNode(&document, kTagScript, nullptr, nullptr));
    auto* cdata = new NodeCDATA(&document, U16("x < y"), -1);
    script->AddLastChild(cdata);
    EXPECT_FALSE(cdata->IsHidden());
    script->SetHidden(true);
    // Nothing was set on the text node itself; its answer changes with the script element's.
    EXPECT_TRUE(cdata->IsHidden());
    // The copy has no parent, so the test owns it, while the original stays with the script
    // element.
    std::unique_ptr<NodeCDATA> copy(static_cast<NodeCDATA*>(cdata->Clone(false, nullptr, nullptr)));
    EXPECT_EQ(Narrow(copy->GetText()), "x < y");
    EXPECT_EQ(copy->mLine, 0);
}
