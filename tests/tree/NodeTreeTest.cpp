// The node tree: edits, fragments, cloning, the iterator, node references and deep trees.

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeRef.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeInput.h"
#include "tests/fakes/FakeLayoutObject.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks node trees by building them by hand over a fake document and fake services, with no page
// load or parser. Each test makes its nodes, links them with the tree-editing calls, and reads the
// result back through the Children string, a NodeIterator or the counters the fake document keeps.
// Nodes hold the fixture's document by address and report to it when they die, so every tree has
// to be deleted inside the test body. A node linked under a parent goes with that parent; a node
// left out or taken off must be deleted by the test.
class NodeTree : public ::testing::Test {
protected:
    // Declared before the document because members are destroyed in reverse order, so the services
    // are still there while the document goes away.
    FakeTreeServices services;
    FakeTreeDocument document;

    // The caller owns the returned node until it is linked under a parent. Without an id no
    // attribute is made at all, which is why the clone test can expect exactly one attribute on an
    // element made with an id.
    NodeElement* Element(int16_t tag, const char* id = nullptr) {
        NodeElement* e = NodeElement::CreateNode(&document, tag, nullptr, nullptr);
        if (id) {
            auto* a = new NodeAttr(&document, kAttrId);
            a->SetSourceValue(id);
            e->AddAttribute(a, false);
        }
        return e;
    }

    // The children of a node as their id attributes (text as its text), e.g. "A,c,B".
    static std::string Children(Node* parent) {
        // Walks the sibling list forwards and checks the other links on the way, so a list that
        // reads correctly in one direction but is broken in the other still fails the calling
        // test.
        std::string out;
        for (Node* n = parent->GetFirstChild(); n; n = n->GetNextSibling()) {
            if (!out.empty()) out += ",";
            EXPECT_EQ(n->GetParent(), parent);
            if (n->GetNextSibling()) {
                EXPECT_EQ(n->GetNextSibling()->GetPrevSibling(), n);
            }
            // CDATA is asked for by node type in addition to IsTextNode, and both kinds are then
            // read through NodeText. Other nodes show their id attribute.
            const bool text = n->IsTextNode() || n->GetNodeType() == kNodeTypeCDATA;
            out += text ? Narrow(static_cast<NodeText*>(n)->GetText()) : Narrow(n->GetIDAttribute());
        }
        // The two ends must be closed: nothing after the last child and nothing before the first.
        // An empty parent has neither end, so both checks are skipped.
        if (parent->GetLastChild()) {
            EXPECT_EQ(parent->GetLastChild()->GetNextSibling(), nullptr);
        }
        if (parent->GetFirstChild()) {
            EXPECT_EQ(parent->GetFirstChild()->GetPrevSibling(), nullptr);
        }
        return out;
    }
};

}  // namespace

// Each case gets a fresh parent and three loose nodes. The node being placed is the lower-case c,
// so its position stands out in the expected string.
TEST_F(NodeTree, InsertsChildrenWhereTheEditsSay) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; the
        // parent and the nodes reach them as arguments.
        void (*edit)(Node* parent, Node* a, Node* b, Node* c);
        const char* expected;
    };
    const Case cases[] = {
        // A null reference in AddChildBefore means before the last child, not an append.
        {"before null",
         [](Node* p, Node* a, Node* b, Node* c) {
             p->AddLastChild(a);
             p->AddLastChild(b);
             p->AddChildBefore(c, nullptr);
         },
         "A,c,B"},
        {"after null",
         [](Node* p, Node* a, Node* b, Node* c) {
             p->AddLastChild(a);
             p->AddLastChild(b);
             // Here a null reference does mean an append, unlike in AddChildBefore: the same A and
             // B give A,B,c instead of A,c,B.
             p->AddChildAfter(c, nullptr);
         },
         "A,B,c"},
        {"before null into empty", [](Node* p, Node*, Node*, Node* c) { p->AddChildBefore(c, nullptr); }, "c"},
        {"after first",
         [](Node* p, Node* a, Node* b, Node* c) {
             p->AddLastChild(a);
             p->AddLastChild(b);
             // c lands between two linked nodes, so four links change: a's next, b's previous and
             // both of c's own.
             p->AddChildAfter(c, a);
         },
         "A,c,B"},
        {"first child",
         [](Node* p, Node* a, Node* b, Node* c) {
             p->AddLastChild(a);
             p->AddLastChild(b);
             p->AddFirstChild(c);
         },
         "c,A,B"},
        {"before first",
         [](Node* p, Node* a, Node* b, Node* c) {
             p->AddLastChild(a);
             p->AddLastChild(b);
             // Placing a node before the first child must also move the parent's first-child
             // pointer, or the walk would start at A and miss c.
             p->AddChildBefore(c, a);
         },
         "c,A,B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Node> parent(Element(kTagDiv));
        Node* nodes[] = {Element(kTagP, "A"), Element(kTagP, "B"), Element(kTagP, "c")};
        c.edit(parent.get(), nodes[0], nodes[1], nodes[2]);
        EXPECT_EQ(Children(parent.get()), c.expected);
        // Linked nodes are deleted with the parent at the end of the pass. In "before null into
        // empty" only c is linked, so A and B are still loose and are deleted here.
        for (Node* n : nodes) {
            if (!n->GetParent()) delete n;  // left out by the case
        }
    }
}

TEST_F(NodeTree, InsertingAFragmentMovesItsChildrenAndReturnsItEmpty) {
    std::unique_ptr<Node> parent(Element(kTagDiv));
    Node* a = Element(kTagP, "A");
    Node* b = Element(kTagP, "B");
    parent->AddLastChild(a);
    parent->AddLastChild(b);
    // The fragment keeps an owner of its own because an insertion takes only its children; the
    // fragment node itself never becomes a child of the parent.
    std::unique_ptr<NodeDocFragment> fragment(new NodeDocFragment(&document));
    fragment->AddLastChild(Element(kTagP, "X"));
    fragment->AddLastChild(Element(kTagP, "Y"));
    // The fragment's children go in as a block and in their own order: X and Y placed before B in
    // A,B give A,X,Y,B. The return value is the fragment, not the first node moved.
    EXPECT_EQ(parent->AddChildBefore(fragment.get(), b), fragment.get());
    EXPECT_EQ(Children(parent.get()), "A,X,Y,B");
    EXPECT_EQ(fragment->GetFirstChild(), nullptr);
    EXPECT_EQ(fragment->GetLastChild(), nullptr);

    // An emptied fragment can be filled and inserted again. A null reference in AddChildAfter
    // appends for a fragment as it does for a single node.
    fragment->AddLastChild(Element(kTagP, "Z"));
    EXPECT_EQ(parent->AddChildAfter(fragment.get(), nullptr), fragment.get());
    EXPECT_EQ(Children(parent.get()), "A,X,Y,B,Z");

    // An empty fragment comes back untouched; a null child changes nothing.
    EXPECT_EQ(parent->AddChildBefore(fragment.get(), a), fragment.get());
    EXPECT_EQ(parent->AddChildAfter(nullptr, a), nullptr);
    EXPECT_EQ(Children(parent.get()), "A,X,Y,B,Z");
}

TEST_F(NodeTree, RemovesOnlyItsOwnChildren) {
    std::unique_ptr<Node> parent(Element(kTagDiv));
    std::unique_ptr<Node> other(Element(kTagDiv));
    Node* a = Element(kTagP, "A");
    Node* b = Element(kTagP, "B");
    Node* c = Element(kTagP, "C");
    parent->AddLastChild(a);
    parent->AddLastChild(b);
    parent->AddLastChild(c);
    // b belongs to another parent, so the call must answer null and leave the real parent's list
    // as it was.
    EXPECT_EQ(other->RemoveChild(b), nullptr);
    EXPECT_EQ(Children(parent.get()), "A,B,C");
    // RemoveChild unlinks the node without deleting it, so from here the test owns b. Its parent
    // and sibling links must be cleared, or it would still point into the tree it left.
    std::unique_ptr<Node> removed(parent->RemoveChild(b));
    EXPECT_EQ(removed.get(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(Children(parent.get()), "A,C");
    // Takes the last child and then the only one left, so that both end pointers of the parent
    // have to come back to null.
    delete parent->RemoveChild(c);
    delete parent->RemoveChild(a);
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_EQ(parent->GetLastChild(), nullptr);
}

TEST_F(NodeTree, TellsTheDocumentWhenANodeInTheTreeDies) {
    // The top is made with the root node type; p counts as in the tree because its parents lead up
    // to this node. The detached element has no such chain.
    auto* root = new Node(&document, 0, kNodeTypeRoot);
    Node* body = Element(kTagBody);
    Node* p = Element(kTagP);
    root->AddLastChild(body);
    body->AddLastChild(p);
    EXPECT_TRUE(p->IsInTree());
    std::unique_ptr<Node> detached(Element(kTagP));
    EXPECT_FALSE(detached->IsInTree());
    delete root;
    // Every node that still had a parent or children was forgotten by the document.
    EXPECT_EQ(document.mRemovedNodesTold.size(), 3u);
}

// A tagged element gets its number from the document's vocabulary, as the table does with 27.
// Text, attribute and comment nodes answer 77, 75 and 79, while an element with tag 0 and a
// fragment both answer 6.
TEST_F(NodeTree, AnswersDOMTypesFromTheVocabulary) {
    std::unique_ptr<Node> table(Element(kTagTable));
    std::unique_ptr<NodeText> text(new NodeText(&document, "x"));
    std::unique_ptr<Node> untagged(Element(0));
    std::unique_ptr<NodeAttr> attribute(new NodeAttr(&document, kAttrId));
    std::unique_ptr<NodeComment> comment(new NodeComment(&document, U16("c"), -1));
    std::unique_ptr<NodeDocFragment> fragment(new NodeDocFragment(&document));
    EXPECT_EQ(table->GetDOMType(), 27);
    EXPECT_EQ(text->GetDOMType(), 77);
    EXPECT_EQ(untagged->GetDOMType(), 6);
    EXPECT_EQ(attribute->GetDOMType(), 75);
    EXPECT_EQ(comment->GetDOMType(), 79);
    EXPECT_EQ(fragment->GetDOMType(), 6);
    // Without a document there is no vocabulary to ask.
    std::unique_ptr<Node> orphan(NodeElement::CreateNode(nullptr, kTagTable, nullptr, nullptr));
    // The tag is still the table tag, but without a vocabulary the answer falls back to 6, the
    // same as for an untagged element.
    EXPECT_EQ(orphan->GetDOMType(), 6);
}

// The tree is form > div > (input, text, helper span > b). A deep clone must copy all of it but
// the helper and what lies inside it.
TEST_F(NodeTree, ClonesSubtreesWithAttributesAndTheirForm) {
    std::unique_ptr<Node> form(Element(kTagForm, "f"));
    NodeElement* input = Element(kTagInput, "i");
    // Set on the original so that the copy can be checked for carrying its flags over.
    input->SetFlag(Node::kFlagDisabled, true);
    Node* div = Element(kTagDiv, "d");
    div->AddLastChild(input);
    div->AddLastChild(new NodeText(&document, "label"));
    Node* helper = Element(kTagSpan, "h");
    helper->SetFlag(Node::kFlagHelperNode, true);
    helper->AddLastChild(Element(kTagB, "inside-helper"));
    div->AddLastChild(helper);
    form->AddLastChild(div);

    std::unique_ptr<Node> copy(form->Clone(true, nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    // The copy must be of the same class as the original, not a plain element with the same tag;
    // the input below is checked in the same way.
    EXPECT_NE(dynamic_cast<NodeForm*>(copy.get()), nullptr);
    Node* divCopy = copy->GetFirstChild();
    ASSERT_NE(divCopy, nullptr);
    EXPECT_EQ(Children(divCopy), "i,label") << "the helper node and its content are not copied";
    auto* inputCopy = dynamic_cast<NodeInput*>(divCopy->GetFirstChild());
    ASSERT_NE(inputCopy, nullptr);
    // The copied input has to name the copied form. If it kept the original one, the two trees
    // would stay tied together and the pointer would outlive the original form.
    EXPECT_EQ(inputCopy->GetForm(), static_cast<NodeForm*>(copy.get()));
    EXPECT_TRUE(inputCopy->HasFlag(Node::kFlagDisabled));
    EXPECT_EQ(inputCopy->CountAttributes(), 1);
    // The same id must lead to a different attribute object in each tree, since each element goes
    // away on its own.
    EXPECT_NE(inputCopy->GetAttribute(int16_t(kAttrId)), input->GetAttribute(int16_t(kAttrId)));

    // A helper node gives null even when it is the node Clone is called on, so a caller must be
    // ready for a null result.
    EXPECT_EQ(helper->Clone(true, nullptr, nullptr), nullptr);
    std::unique_ptr<Node> shallow(div->Clone(false, nullptr, nullptr));
    EXPECT_EQ(shallow->GetFirstChild(), nullptr);

    std::unique_ptr<NodeDocFragment> fragment(new NodeDocFragment(&document));
    fragment->AddLastChild(new NodeText(&document, "t"));
    // A length of -1 leaves the measuring of the text to the node; the copy below reads back as
    // "c".
    fragment->AddLastChild(new NodeCDATA(&document, U16("c"), -1));
    std::unique_ptr<Node> fragmentCopy(fragment->Clone(true, nullptr, nullptr));
    EXPECT_EQ(Children(fragmentCopy.get()), "t,c");
    // The copy of a CDATA node stays CDATA. Children prints text and CDATA alike, so the type
    // needs a check of its own.
    EXPECT_EQ(fragmentCopy->GetLastChild()->GetNodeType(), kNodeTypeCDATA);
}

TEST_F(NodeTree, ChangeSizeOnlyRedrawsWhenTheSizeIsKept) {
    std::unique_ptr<Node> parent(Element(kTagDiv));
    Node* child = Element(kTagSpan);
    parent->AddLastChild(child);
    FakeLayoutObject* box = FakeLayoutObject::Of(child);
    ASSERT_NE(box, nullptr);
    // Gives the fake box a known content size of 20 by 10, which the sizes passed to ChangeSize
    // are compared with.
    box->mContentWidth = 20;
    box->mContentHeight = 10;
    // Both flags start as valid so that the later checks show them being cleared, not merely never
    // set.
    child->SetFlag(Node::kFlagIntrinsicWidthsValid, true);
    parent->SetFlag(Node::kFlagIntrinsicWidthsValid, true);

    // 20 by 10 is the size the box already has, so a redraw is enough and no reflow may be asked
    // for.
    child->ChangeSize(20, 10, nullptr);
    EXPECT_EQ(document.mRefreshes, 1);
    EXPECT_TRUE(document.mReflows.empty());

    // The width goes from 20 to 30, which needs a reflow. The kept widths become invalid on the
    // child and also on the parent, whose own widths depend on its content.
    child->ChangeSize(30, 10, nullptr);
    EXPECT_EQ(document.mReflows.size(), 1u);
    EXPECT_FALSE(child->HasFlag(Node::kFlagIntrinsicWidthsValid));
    EXPECT_FALSE(parent->HasFlag(Node::kFlagIntrinsicWidthsValid));

    // Data of a non-replaced element that is not its background changes nothing.
    int data = 0;
    // The width differs again, yet the reflow count has to stay at the 1 left by the call before.
    child->ChangeSize(40, 10, &data);
    EXPECT_EQ(document.mReflows.size(), 1u);
}

TEST_F(NodeTree, IteratesSubtreesInDocumentOrder) {
    // div#r > (p#a > (b#a1, i#a2), p#b > (u#b1))
    std::unique_ptr<Node> root(Element(kTagDiv, "r"));
    Node* a = Element(kTagP, "a");
    Node* b = Element(kTagP, "b");
    root->AddLastChild(a);
    root->AddLastChild(b);
    a->AddLastChild(Element(kTagB, "a1"));
    a->AddLastChild(Element(kTagI, "a2"));
    b->AddLastChild(Element(kTagU, "b1"));
    std::unique_ptr<Node> after(Element(kTagP, "outside"));

    // Joins the ids of the visited nodes, each followed by a space. The start node is not visited
    // itself, so an empty string means the walk found nothing.
    auto walk = [](Node* start, Node* stop, bool backwards) {
        NodeIterator it(start, stop);
        std::string out;
        for (Node* n = backwards ? it.GetPrev() : it.GetNext(); n; n = backwards ? it.GetPrev() : it.GetNext())
            out += Narrow(n->GetIDAttribute()) + " ";
        return out;
    };
    EXPECT_EQ(walk(root.get(), nullptr, false), "a a1 a2 b b1 ");
    // Walking backwards is not the forward order reversed: a parent still comes before its
    // children, and only the siblings are taken from last to first.
    EXPECT_EQ(walk(root.get(), nullptr, true), "b b1 a a2 a1 ");
    EXPECT_EQ(walk(a, nullptr, false), "a1 a2 ") << "never leaves the start's subtree";
    EXPECT_EQ(walk(a->GetFirstChild(), nullptr, false), "") << "a leaf's walk ends at once";
    // With an explicit stop the walk may leave the start's subtree. From a it goes on to b and
    // ends before b1, which is the stop and is not returned.
    EXPECT_EQ(walk(a, b->GetFirstChild(), false), "a1 a2 b ") << "an explicit stop ends the walk there";

    // Tag filter over the walk: every p of the subtree.
    NodeIterator it(root.get(), nullptr);
    int paragraphs = 0;
    // Each comparison adds 0 or 1, and a and b are the two matches.
    for (Node* n = it.GetNext(); n; n = it.GetNext()) paragraphs += n->GetTag() == kTagP;
    EXPECT_EQ(paragraphs, 2);

    // Skipping the inside of a node keeps the depth unchanged.
    NodeIterator skip(root.get(), nullptr);
    short depth = 0;
    // With 1 the iterator goes down into the children, with 0 it steps over them. The depth counts
    // from the start node: the step from root to a takes it from 0 to 1.
    EXPECT_EQ(skip.GetNext(1, &depth), a);
    EXPECT_EQ(depth, 1);
    // Steps over a1 and a2 straight to a's sibling b, so the depth stays at 1. The next step goes
    // down to b1 at depth 2, and after that the subtree is used up.
    EXPECT_EQ(skip.GetNext(0, &depth), b);
    EXPECT_EQ(depth, 1);
    EXPECT_NE(skip.GetNext(1, &depth), nullptr);
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(skip.GetNext(1, &depth), nullptr);
}

TEST_F(NodeTree, NodeReferencesFindLiveNodesOnly) {
    Node* root = new Node(&document, 0, kNodeTypeRoot);
    Node* p = Element(kTagP);
    root->AddLastChild(p);
    // The count is shared by all nodes of the process, so the test compares with this starting
    // value and not with zero.
    const long live = NodeRef::CountLive();
    const NodeRef ref = NodeRef::For(p);
    EXPECT_GT(ref.GetValue(), 0);
    EXPECT_EQ(NodeRef::For(p), ref) << "a node keeps its reference";
    EXPECT_EQ(ref.Resolve(), p);
    // kDocument stands for whatever root is passed to Resolve, so it needs that argument. The
    // references of ordinary nodes are found without one.
    EXPECT_EQ(NodeRef(NodeRef::kDocument).Resolve(root), root);
    EXPECT_EQ(root->GetNodeReference(), NodeRef::kDocument) << "scripts name the root -1";
    // kNone and kSeveral name no single node, so they give null even when a root is passed.
    EXPECT_EQ(NodeRef(NodeRef::kNone).Resolve(root), nullptr);
    EXPECT_EQ(NodeRef(NodeRef::kSeveral).Resolve(root), nullptr);
    EXPECT_EQ(NodeRef::For(nullptr).GetValue(), NodeRef::kNone);
    // A number that was given to no node must end in null, not in a read outside the table of
    // references.
    EXPECT_EQ(NodeRef(0x7FFFFFFF).Resolve(), nullptr);

    // A reference does not keep its node alive. Once p is deleted, ref still holds its number but
    // finds nothing, and the live count is back at its starting value.
    delete root->RemoveChild(p);
    EXPECT_EQ(ref.Resolve(), nullptr) << "a stale reference finds no node";
    EXPECT_EQ(NodeRef::CountLive(), live);
    // A new node may take the slot, but under a new generation: the old reference stays dead.
    std::unique_ptr<Node> q(Element(kTagP));
    const NodeRef fresh = NodeRef::For(q.get());
    EXPECT_NE(fresh, ref);
    EXPECT_EQ(ref.Resolve(), nullptr);
    EXPECT_EQ(fresh.Resolve(), q.get());
    delete root;
}

TEST_F(NodeTree, ScriptWrappersAreMadeOnceWithTheNodesReference) {
    std::unique_ptr<Node> p(Element(kTagP));
    // The null answer must not be remembered: the same node gets its wrapper as soon as an engine
    // is there.
    EXPECT_EQ(p->GetScriptReference(), nullptr) << "no engine, no wrapper";
    document.mHasEngine = true;
    ZephTypeObject* wrapper = p->GetScriptReference();
    EXPECT_NE(wrapper, nullptr);
    EXPECT_EQ(p->GetScriptReference(), wrapper);
    // An assertion that ends the test, because the next lines read entry 0 of the recorded lists.
    ASSERT_EQ(services.mWrappersMade, 1);
    // The wrapper was made with the node's reference number, and that number has to lead back to
    // the same node.
    EXPECT_EQ(NodeRef(services.mWrapperNodeReferences[0]).Resolve(), p.get());
    EXPECT_EQ(services.mWrapperDOMTypes[0], 18);
}

// Markup decides how deep a tree gets; none of these may recurse per level.
TEST_F(NodeTree, HandlesOneHundredThousandNestedElements) {
    // Deep enough that one stack frame per level would overrun a usual thread stack, so each call
    // below has to walk with a loop.
    constexpr int kDepth = 100000;
    auto* root = new Node(&document, 0, kNodeTypeRoot);
    Node* deepest = root;
    for (int i = 0; i < kDepth; ++i) {
        Node* e = Element(i % 2 ? kTagSpan : kTagDiv);
        deepest->AddLastChild(e);
        deepest = e;
    }
    deepest->AddLastChild(new NodeText(&document, "bottom"));

    NodeIterator it(root, nullptr);
    int count = 0;
    for (Node* n = it.GetNext(); n; n = it.GetNext()) ++count;
    // 100,000 elements and the one text node; the root is the start of the walk and is not
    // counted.
    EXPECT_EQ(count, kDepth + 1);

    // The only text sits at the very bottom, so the call has to get through all the levels to find
    // it.
    EXPECT_EQ(Take(root->GetText(100)), "bottom");
    Point where;
    EXPECT_EQ(deepest->GetTitleString(where), nullptr);
    EXPECT_EQ(root->GetFirstChild()->CountLines(), 0);
    // These two calls have no result to compare; coming back from them without running out of
    // stack is the check.
    root->TreeMayHaveChanged();
    root->NodesMayHaveChanged();

    Node* copy = root->GetFirstChild()->Clone(true, nullptr, nullptr);
    NodeIterator copyWalk(copy, nullptr);
    int copied = 0;
    for (Node* n = copyWalk.GetNext(); n; n = copyWalk.GetNext()) ++copied;
    // The walk starts at the copy of the first element, which is not counted: 99,999 further
    // elements and the text make 100,000.
    EXPECT_EQ(copied, kDepth);
    // Deleting is part of the test as well: both trees have to be taken down without a nested
    // destructor call for every level.
    delete copy;
    delete root;
}

// The answers the walks to the top keep must not outlive what made them true: a removal, a
// measure of widths, a chain that grows above a node already walked.
TEST_F(NodeTree, KeptWalkAnswersFollowTheTree) {
    auto* root = new Node(&document, 0, kNodeTypeRoot);
    std::unique_ptr<Node> owner(root);
    Node* chain[4];
    Node* at = root;
    // The loop variable is a reference to the array slot, so the loop fills the chain as it links
    // it: chain[0] is under the root and chain[3] is the deepest.
    for (Node*& n : chain) {
        n = Element(kTagDiv);
        at->AddLastChild(n);
        at = n;
    }
    EXPECT_TRUE(chain[3]->IsUnder(root));
    // A new level under a node known to be under the top is under it at once.
    Node* leaf = Element(kTagDiv);
    chain[3]->AddLastChild(leaf);
    EXPECT_TRUE(leaf->IsUnder(root));
    // Taken off the tree (a node in the middle), the kept answer no longer holds below it.
    std::unique_ptr<Node> cut(root->GetFirstChild()->GetFirstChild());
    chain[0]->RemoveChild(cut.get());
    EXPECT_FALSE(leaf->IsUnder(root));
    EXPECT_TRUE(leaf->IsUnder(cut.get()));
    EXPECT_FALSE(chain[0]->IsUnder(cut.get()));
    // release gives the branch back to the tree; if cut kept it, the branch would be deleted
    // twice.
    chain[0]->AddLastChild(cut.release());
    EXPECT_TRUE(leaf->IsUnder(root));

    // Widths: the walk from a leaf clears the chain; once the chain is measured again, a walk
    // from below reaches the top again although it passed that way before.
    auto measureAll = [&] {
        // Marks the whole path from leaf to root as measured, six nodes in all. validCount below
        // counts along the same path.
        for (Node* n = leaf; n; n = n->GetParent()) n->SetFlag(Node::kFlagIntrinsicWidthsValid, true);
    };
    auto validCount = [&] {
        int valid = 0;
        for (Node* n = leaf; n; n = n->GetParent()) valid += n->HasFlag(Node::kFlagIntrinsicWidthsValid) ? 1 : 0;
        return valid;
    };
    measureAll();
    // The call clears the flag on the node and on all its ancestors, so the count goes from 6 to
    // 0.
    leaf->NodeMayHaveChanged();
    EXPECT_EQ(validCount(), 0);
    measureAll();
    chain[3]->NodeMayHaveChanged();
    EXPECT_EQ(validCount(), 1);  // the leaf below keeps its widths
    // Everything above the leaf is already clear, but the leaf's own flag is still set and has to
    // go too.
    leaf->NodeMayHaveChanged();
    EXPECT_EQ(validCount(), 0);

    // A detached chain walked on its own, then put under a measured tree: the walk from its
    // bottom goes on into the tree.
    Node* top = Element(kTagDiv);
    Node* bottom = Element(kTagDiv);
    top->AddLastChild(bottom);
    // This walks up from leaf, so the detached pair of top and bottom is not touched.
    measureAll();
    // The first walk ends at top, which has no parent yet. The second one passes the same two
    // nodes and must still go on through leaf to the root.
    bottom->NodeMayHaveChanged();
    leaf->AddLastChild(top);
    bottom->NodeMayHaveChanged();
    EXPECT_EQ(validCount(), 0);
}
