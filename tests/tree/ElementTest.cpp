// Elements: the factory, the attribute list, cached values, titles and links.

#include "document/tree/NodeA.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeBR.h"
#include "document/tree/NodeBase.h"
#include "document/tree/NodeBlock.h"
#include "document/tree/NodeBody.h"
#include "document/tree/NodeFont.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeFrameset.h"
#include "document/tree/NodeHR.h"
#include "document/tree/NodeHTML.h"
#include "document/tree/NodeHeading.h"
#include "document/tree/NodeLink.h"
#include "document/tree/NodeList.h"
#include "document/tree/NodeListItem.h"
#include "document/tree/NodeMarquee.h"
#include "document/tree/NodeMeta.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeScript.h"
#include "document/tree/NodeStyle.h"
#include "document/tree/NodeTable.h"
#include "document/tree/NodeTableCaption.h"
#include "document/tree/NodeTableCell.h"
#include "document/tree/NodeTableCol.h"
#include "document/tree/NodeTableSection.h"
#include "document/tree/NodeText.h"
#include "document/tree/NodeTitle.h"
#include "document/tree/forms/NodeButton.h"
#include "document/tree/forms/NodeFieldset.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/forms/NodeLabel.h"
#include "document/tree/forms/NodeLegend.h"
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/forms/NodeTextarea.h"
#include "tests/fakes/FakeLayoutObject.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Fixture for the element tests. GoogleTest builds a new one for each test, so the fake document's
// lists and counters start afresh every time. The services are declared before the document, so
// they are constructed first and destroyed last. Elements that a test holds in local smart
// pointers die before the fixture does, so their teardown can still reach the document.
class Element : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakeTreeDocument document;

    // Runs the real factory with no form and a null last argument. The caller owns the result; an
    // element that is to become a child is made with CreateNode directly, because the parent takes
    // it over.
    std::unique_ptr<NodeElement> Make(int16_t tag) {
        return std::unique_ptr<NodeElement>(NodeElement::CreateNode(&document, tag, nullptr, nullptr));
    }

    // Returns a raw pointer because AddAttribute takes the attribute over. With a null value
    // SetSourceValue is not called at all, which differs from setting an empty string.
    NodeAttr* Attribute(int16_t id, const char* value) {
        auto* a = new NodeAttr(&document, id);
        if (value) a->SetSourceValue(value);
        return a;
    }
};

// True for T and for anything derived from it, so a match proves the family and not the exact
// class. Each instantiation is a plain function that the table of classes below can store.
template <typename T>
bool Is(Node* n) {
    return dynamic_cast<T*>(n) != nullptr;
}

}  // namespace

TEST_F(Element, FactoryMakesTheClassOfEveryTag) {
    // Only tags with a class of their own are listed, and several tags may share one class. A tag
    // missing here is expected to come out as a plain NodeElement, so a new element class needs a
    // row or the loop below fails.
    const std::map<int16_t, std::function<bool(Node*)>> classes = {
        {kTagA, Is<NodeA>},
        {kTagApplet, Is<NodeObject>},
        {kTagBgsound, Is<NodeObject>},
        {kTagEmbed, Is<NodeObject>},
        {kTagIframe, Is<NodeObject>},
        {kTagImage, Is<NodeObject>},
        {kTagImg, Is<NodeObject>},
        {kTagObject, Is<NodeObject>},
        {kTagSpacer, Is<NodeObject>},
        {kTagBase, Is<NodeBase>},
        {kTagBasefont, Is<NodeFont>},
        {kTagFont, Is<NodeFont>},
        {kTagBody, Is<NodeBody>},
        {kTagBr, Is<NodeBR>},
        {kTagButton, Is<NodeButton>},
        {kTagCaption, Is<NodeTableCaption>},
        {kTagCenter, Is<NodeBlock>},
        {kTagDiv, Is<NodeBlock>},
        {kTagP, Is<NodeBlock>},
        {kTagCol, Is<NodeTableCol>},
        {kTagColgroup, Is<NodeTableCol>},
        {kTagDir, Is<NodeList>},
        {kTagMenu, Is<NodeList>},
        {kTagOl, Is<NodeList>},
        {kTagUl, Is<NodeList>},
        {kTagFieldset, Is<NodeFieldset>},
        {kTagForm, Is<NodeForm>},
        {kTagFrame, Is<NodeFrame>},
        {kTagFrameset, Is<NodeFrameset>},
        {kTagH1, Is<NodeHeading>},
        {kTagH2, Is<NodeHeading>},
        {kTagH3, Is<NodeHeading>},
        {kTagH4, Is<NodeHeading>},
        {kTagH5, Is<NodeHeading>},
        {kTagH6, Is<NodeHeading>},
        {kTagHr, Is<NodeHR>},
        {kTagHtml, Is<NodeHTML>},
        {kTagInput, Is<NodeInput>},
        {kTagLabel, Is<NodeLabel>},
        {kTagLegend, Is<NodeLegend>},
        {kTagLi, Is<NodeListItem>},
        {kTagLink, Is<NodeLink>},
        {kTagXmlStylesheet, Is<NodeLink>},
        {kTagMarquee, Is<NodeMarquee>},
        {kTagMeta, Is<NodeMeta>},
        {kTagScript, Is<NodeScript>},
        {kTagSelect, Is<NodeSelect>},
        {kTagStyle, Is<NodeStyle>},
        {kTagTable, Is<NodeTable>},
        {kTagTbody, Is<NodeTableSection>},
        {kTagTfoot, Is<NodeTableSection>},
        {kTagThead, Is<NodeTableSection>},
        {kTagTr, Is<NodeTableSection>},
        {kTagTd, Is<NodeTableCell>},
        {kTagTh, Is<NodeTableCell>},
        {kTagTextarea, Is<NodeTextarea>},
        {kTagTitle, Is<NodeTitle>},
    };
    // Every id, the static rows and around them: ids without a class give a plain element.
    for (int tag = -2; tag <= kTagStaticEnd + 2; ++tag) {
        SCOPED_TRACE(tag);
        auto e = Make(int16_t(tag));
        // Fatal, because the checks that follow dereference the element.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetTag(), tag);
        EXPECT_EQ(e->GetNodeType(), kNodeTypeElement);
        auto it = classes.find(int16_t(tag));
        if (it != classes.end()) {
            EXPECT_TRUE(it->second(e.get()));
        } else {
            // typeid on the dereferenced pointer gives the dynamic type, so this demands exactly
            // NodeElement. Is<NodeElement> would also accept every subclass and prove nothing.
            EXPECT_EQ(typeid(*e), typeid(NodeElement)) << "no class of its own";
        }
    }
    // The form goes to the form controls.
    auto form = Make(kTagForm);
    // The cast is valid because the table above has just shown that kTagForm produces a NodeForm.
    auto* formNode = static_cast<NodeForm*>(form.get());
    for (int16_t tag : {kTagButton, kTagInput, kTagSelect, kTagTextarea}) {
        // The form travels as the third argument. Each control is destroyed at the end of its
        // round, while the form it points to is still alive.
        std::unique_ptr<Node> control(NodeElement::CreateNode(&document, tag, formNode, nullptr));
        EXPECT_EQ(control->GetForm(), formNode) << tag;
        EXPECT_TRUE(control->IsFormElement());
    }
    // A map registers itself with the document and leaves with its death.
    auto map = Make(kTagMap);
    EXPECT_TRUE(document.InList(map.get(), DocumentNodeList::kMaps));
    // Kept only as an address to look up in the list once the element is gone; it is not
    // dereferenced after the reset.
    Node* raw = map.get();
    map.reset();
    EXPECT_FALSE(document.InList(raw, DocumentNodeList::kMaps));
}

// A copy made into the document joins its list there; deleted before it is ever inserted, it
// must leave the list, or the next walk of the list reads freed memory.
TEST_F(Element, ACopyDeletedBeforeInsertionLeavesTheDocumentsList) {
    struct Case {
        int16_t tag;
        DocumentNodeList list;
    };
    for (const Case& c : {Case{kTagFrame, DocumentNodeList::kFrames}, Case{kTagMap, DocumentNodeList::kMaps}}) {
        auto original = Make(c.tag);
        // Taken while the original is alive and before the copy exists, so the list must return to
        // exactly this content and order.
        const std::vector<Node*> before = document.Listed(c.list);
        Node* copy = original->Clone(false, &document, nullptr);
        ASSERT_NE(copy, nullptr) << c.tag;
        // A copy that never joined the list would make the comparison after the delete pass
        // without showing anything, so this check is fatal.
        ASSERT_TRUE(document.InList(copy, c.list)) << c.tag;
        delete copy;
        const std::vector<Node*> after = document.Listed(c.list);
        EXPECT_EQ(after, before) << c.tag;
        // Reads through every pointer left on the list, so each entry has to be a live node and
        // not just an equal address.
        for (Node* listed : after) EXPECT_EQ(listed->GetTag(), c.tag);
    }
}

// Any node put on any list is taken off by its teardown, with or without a parent; a detached
// node that was never listed does not bother the document at all.
TEST_F(Element, TeardownTakesAnyListedNodeOffItsListsAndSkipsTheRest) {
    Node* text = new NodeText(&document, "x");
    Node* element = Make(kTagDiv).release();
    document.AddToNodeList(text, DocumentNodeList::kImageHolders);
    document.AddToNodeList(element, DocumentNodeList::kForms);
    // The div now stands on two lists, and its single deletion has to clear both.
    document.AddToNodeList(element, DocumentNodeList::kBlinking);
    delete text;
    delete element;
    EXPECT_TRUE(document.Listed(DocumentNodeList::kImageHolders).empty());
    EXPECT_TRUE(document.Listed(DocumentNodeList::kForms).empty());
    EXPECT_TRUE(document.Listed(DocumentNodeList::kBlinking).empty());
    // The document is told once per node, not once per list: one entry for the text and one for
    // the div, although the div was on two lists.
    EXPECT_EQ(document.mRemovedNodesTold.size(), 2u);

    // Neither of these nodes was ever listed, so the count of two must not move.
    Make(kTagSpan).reset();
    delete new NodeText(&document, "y");
    EXPECT_EQ(document.mRemovedNodesTold.size(), 2u);
}

TEST_F(Element, KeepsOneAttributePerIdInTheOrderAdded) {
    auto p = Make(kTagP);
    NodeAttr* first = Attribute(kAttrAlign, "left");
    // With false as the second argument, a new attribute replaces one that has the same id.
    p->AddAttribute(first, false);
    p->AddAttribute(Attribute(kAttrTitle, "t"), false);
    NodeAttr* replacement = Attribute(kAttrAlign, "right");
    // The list goes from align, title to title, align: the old align is taken out and the new one
    // is appended, so the count stays at 2.
    p->AddAttribute(replacement, false);
    EXPECT_EQ(p->CountAttributes(), 2);
    EXPECT_EQ(p->GetLastAttribute(), replacement) << "the new one goes last";
    EXPECT_EQ(p->GetAttribute(int16_t(kAttrAlign)), replacement);
    EXPECT_EQ(document.mRemovedNodesDeleted, 1) << "the old one went to the document";

    NodeAttr* dropped = Attribute(kAttrAlign, "center");
    // With true the existing attribute wins. The rejected one also goes to the document, which
    // raises the counter from 1 to 2, so the pointer must not be used afterwards.
    p->AddAttribute(dropped, true);
    EXPECT_EQ(p->GetAttribute(int16_t(kAttrAlign)), replacement) << "keep-existing drops the new one";
    EXPECT_EQ(document.mRemovedNodesDeleted, 2);

    // Indexes start at 1. With two attributes, 1 and 2 are valid, while 0 and 3 give null.
    EXPECT_EQ(p->GetAttributeByIndex(0), nullptr);
    EXPECT_EQ(p->GetAttributeByIndex(p->CountAttributes()), p->GetLastAttribute());
    EXPECT_EQ(p->GetAttributeByIndex(3), nullptr);
    EXPECT_EQ(p->GetAttribute("ALIGN"), replacement);
    // Title has moved to the front because align was added again behind it. This overload takes
    // the length of the name, here 5.
    EXPECT_EQ(p->GetAttribute(U16("title"), 5), p->GetFirstAttribute());
    EXPECT_EQ(p->GetAttribute("nosuch"), nullptr);

    // Removal hands the attribute back to the caller, who must free it, and clears its owner.
    std::unique_ptr<NodeAttr> removed(p->RemoveAttribute(int16_t(kAttrTitle)));
    EXPECT_EQ(removed->GetOwner(), nullptr);
    EXPECT_EQ(p->GetFirstAttribute(), replacement);
    EXPECT_EQ(p->RemoveAttribute(removed.get()), nullptr) << "no longer on the list";

    // Moving all attributes: those this element already has are dropped.
    auto other = Make(kTagDiv);
    other->AddAttribute(Attribute(kAttrAlign, "center"), false);
    other->AddAttribute(Attribute(kAttrId, "x"), false);
    // This element holds align=right and the other holds align=center and id=x. Only the id moves
    // over, so the count goes from 1 to 2, align stays right and the other element ends up empty.
    p->GetAttributesFrom(other.get());
    EXPECT_EQ(other->CountAttributes(), 0);
    EXPECT_EQ(p->CountAttributes(), 2);
    EXPECT_EQ(Narrow(p->GetIDAttribute()), "x");
    EXPECT_EQ(Narrow(p->GetAttribute(int16_t(kAttrAlign))->GetSourceValue()), "right");
}

TEST_F(Element, CachesIdNameAndClassUntilReset) {
    auto e = Make(kTagA);
    // The two leading blanks are not part of the id that is read back.
    e->AddAttribute(Attribute(kAttrId, "  first"), false);
    e->AddAttribute(Attribute(kAttrName, "n"), false);
    EXPECT_EQ(Narrow(e->GetIDAttribute()), "first");
    EXPECT_EQ(Narrow(e->GetNameAttribute()), "n");
    EXPECT_EQ(e->GetClassAttribute(), nullptr);
    // Reading the id and the name reports each to the document, in the order they were read. The
    // absent class adds no entry.
    EXPECT_EQ(document.mDOMCacheDrops, (std::vector<std::string>{"first", "n"}));
    // A value changed in place is followed at once (the old pointer would be freed memory),
    // and the document forgets the new id as not found.
    e->GetAttribute(int16_t(kAttrId))->SetSourceValue("second");
    EXPECT_EQ(Narrow(e->GetIDAttribute()), "second");
    EXPECT_EQ(document.mDOMCacheDrops.back(), "second");
    delete e->RemoveAttribute(int16_t(kAttrName));
    EXPECT_EQ(e->GetNameAttribute(), nullptr) << "removing the attribute drops the cached pointer";
    // A class added after "no class" was cached is seen, as is one replaced by another.
    e->AddAttribute(Attribute(kAttrClass, "c1"), false);
    EXPECT_EQ(Narrow(e->GetClassAttribute()), "c1");
    e->AddAttribute(Attribute(kAttrClass, "c2"), false);
    EXPECT_EQ(Narrow(e->GetClassAttribute()), "c2");
    // The presentational step reads all three again and tells the document the id and name.
    e->AddAttribute(Attribute(kAttrName, "n2"), false);
    // Cleared so that the next check sees only what GetHTMLLayoutProperties reports.
    document.mDOMCacheDrops.clear();
    e->GetHTMLLayoutProperties();
    EXPECT_EQ(document.mDOMCacheDrops, (std::vector<std::string>{"second", "n2"}));
    EXPECT_EQ(Narrow(e->GetClassAttribute()), "c2");
}

TEST_F(Element, AnswersTitlesAndLinksFromItselfOrAbove) {
    // Builds a div titled "outer" that holds a span, which in turn holds an em with an empty title
    // and a text. The raw children belong to their parents and go when the div is freed.
    auto div = Make(kTagDiv);
    div->AddAttribute(Attribute(kAttrTitle, "outer"), false);
    NodeElement* span = NodeElement::CreateNode(&document, kTagSpan, nullptr, nullptr);
    div->AddLastChild(span);
    NodeElement* emptyTitle = NodeElement::CreateNode(&document, kTagEm, nullptr, nullptr);
    emptyTitle->AddAttribute(Attribute(kAttrTitle, ""), false);
    span->AddLastChild(emptyTitle);
    auto* text = new NodeText(&document, "x");
    span->AddLastChild(text);

    Point where;
    // Neither the text nor the span has a title, so the question climbs to the div.
    EXPECT_EQ(Take(text->GetTitleString(where)), "outer");
    EXPECT_EQ(Take(span->GetTitleString(where)), "outer");
    EXPECT_EQ(emptyTitle->GetTitleString(where), nullptr) << "an empty title hides the ancestor's";

    auto a = Make(kTagA);
    EXPECT_FALSE(a->IsLink()) << "an a without href";
    a->AddAttribute(Attribute(kAttrHref, "other.html#top"), false);
    EXPECT_TRUE(a->IsLink());
    auto* inside = new NodeText(&document, "link text");
    a->AddLastChild(inside);
    const UniChar* target = nullptr;
    // Starts as true so that the false expected below must have been written by the call.
    bool same = true;
    // The text is not a link itself, so the answer comes from the a above it. The relative href is
    // resolved against the folder of the page and keeps its fragment.
    EXPECT_EQ(std::string(inside->GetLinkURL(&target, nullptr, &same)), "http://example.test/dir/other.html#top");
    EXPECT_EQ(target, nullptr);
    EXPECT_FALSE(same);

    auto area = Make(kTagArea);
    area->AddAttribute(Attribute(kAttrHref, "/map"), false);
    area->AddAttribute(Attribute(kAttrTarget, "frame2"), false);
    // An area does not count as a link here, yet it still gives a URL and a target.
    EXPECT_FALSE(area->IsLink());
    EXPECT_EQ(std::string(area->GetLinkURL(&target, nullptr, nullptr)), "http://example.test/map");
    EXPECT_EQ(Narrow(target), "frame2");

    auto base = Make(kTagA);
    base->AddAttribute(Attribute(kAttrHref, "#"), false);
    const U16 baseTarget("main");
    // The extra element copies the terminating zero, since the target is later read as a
    // zero-terminated string.
    document.mBaseTarget.assign(baseTarget.get(), baseTarget.get() + baseTarget.length() + 1);
    EXPECT_EQ(std::string(base->GetLinkURL(&target, nullptr, &same)), "http://example.test/dir/page.html");
    // An href of only "#" resolves to the page itself, without a fragment, and is reported as the
    // same document.
    EXPECT_TRUE(same);
    // This a has no target attribute, so the document's base target is used. The variable still
    // held "frame2" from the area, so a call that left it alone would fail here.
    EXPECT_EQ(Narrow(target), "main");

    auto q = Make(kTagQ);
    q->AddAttribute(Attribute(kAttrCite, "quote.html"), false);
    EXPECT_EQ(std::string(q->GetLongDesc(where)), "http://example.test/dir/quote.html");
}

TEST_F(Element, CachesIntrinsicWidthsAndCountsLines) {
    auto div = Make(kTagDiv);
    FakeLayoutObject* box = FakeLayoutObject::Of(div.get());
    box->mMinWidth = 30;
    box->mMaxWidth = 200;
    // The call only raises the values passed in: the minimum stays at 50 because the box offers
    // 30, and the maximum goes from 10 to 200.
    long minimum = 50;
    long maximum = 10;
    div->GetMinMaxWidth(minimum, maximum, false);
    EXPECT_EQ(minimum, 50);
    EXPECT_EQ(maximum, 200);
    div->GetMinMaxWidth(minimum, maximum, false);
    EXPECT_EQ(box->mMinMaxAsked, 1) << "cached until the tree changes";
    // Drops the cached widths, so the next call asks the box a second time.
    div->NodeMayHaveChanged();
    div->GetMinMaxWidth(minimum, maximum, false);
    EXPECT_EQ(box->mMinMaxAsked, 2);

    // Lines: an element with its own text layout gives its count; others add their children's.
    NodeElement* p1 = NodeElement::CreateNode(&document, kTagP, nullptr, nullptr);
    NodeElement* p2 = NodeElement::CreateNode(&document, kTagP, nullptr, nullptr);
    // Lines are set on the two paragraphs only, so the div has to add them up: 3 + 2 = 5.
    FakeLayoutObject::Of(p1)->mTextLines = 3;
    FakeLayoutObject::Of(p2)->mTextLines = 2;
    div->AddLastChild(p1);
    div->AddLastChild(p2);
    EXPECT_EQ(div->CountLines(), 5);
    EXPECT_EQ(div->GetDisplayComputedType(), kDisplayInline);
}
