// Computed style: initial values, groups made on demand, inheritance through the ancestors,
// pseudo-element styles and the copies between styles.

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeNestingCorrection.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The element has no document and no parent. Whoever calls this has to take it over, either in a
// unique_ptr, as for the roots here, or by adding it to a tree.
NodeElement* Element(int16_t tag) { return NodeElement::CreateNode(nullptr, tag, nullptr, nullptr); }

// The new child belongs to the tree from here on; the pointer returned is only for reaching it and
// must not be deleted.
NodeElement* Append(Node* parent, int16_t tag) {
    NodeElement* child = Element(tag);
    parent->AddLastChild(child);
    return child;
}

// div > p > span, owned by the div, each with its style made as the element's style pass
// makes it: inheritance reads the styles as they stand and makes none.
struct Chain {
    Chain() {
        // Goes from the top down, so each style is made when those above it exist. Without this
        // pass an ancestor would have no style, and inherited reads would end there.
        for (Node* n : {static_cast<Node*>(div.get()), static_cast<Node*>(p), static_cast<Node*>(span)})
            n->GetLayoutProperties();
    }
    // The order of these three members matters: they are initialised as declared, and p needs the
    // div just as span needs p. Moving one up would append to a pointer not yet set.
    std::unique_ptr<NodeElement> div{Element(kTagDiv)};
    NodeElement* p = Append(div.get(), kTagP);
    NodeElement* span = Append(p, kTagSpan);
};

// False for null, so a missing value fails the check instead of crashing it. Exact float
// comparison is enough because the tests read back values they stored, without arithmetic.
bool SameUnit(const CSS2Unit* u, float value, int32_t unit) { return u && u->value == value && u->unit == unit; }

}  // namespace

// Nothing is set on any of the three styles, so each getter has to supply the initial value
// itself.
TEST(LayoutProperties, UnsetPropertiesReadTheirInitialValues) {
    Chain t;
    const LayoutProperties* s = t.span->GetLayoutProperties();
    EXPECT_EQ(s->GetDisplay(), kCSSValueInline);  // the node's own display
    EXPECT_EQ(s->GetPosition(), kCSSValueStatic);
    EXPECT_EQ(s->GetFloat(), kCSSValueNone);
    // Null is how a width reads when it is auto.
    EXPECT_EQ(s->GetWidth(), nullptr);
    // An unset margin is a real 0 pixels and not null, since null is kept for auto.
    EXPECT_TRUE(SameUnit(s->GetMarginTop(), 0, kCSSUnitPixels));
    EXPECT_TRUE(SameUnit(s->GetPaddingLeft(), 0, kCSSUnitPixels));
    // The initial width is 3 pixels although the initial border style is none; the two are read
    // independently.
    EXPECT_TRUE(SameUnit(s->GetBorderWidthBottom(), 3, kCSSUnitPixels));
    EXPECT_EQ(s->GetBorderStyleRight(), kCSSValueNone);
    EXPECT_TRUE(SameUnit(s->GetBackgroundPositionX(), 0, kCSSUnitPercent));
    EXPECT_TRUE(s->GetBackgroundRepeatX() && s->GetBackgroundRepeatY() && s->GetBackgroundScrolling());
    EXPECT_EQ(s->GetVAlign()->keyword, kCSSValueBaseline);
    EXPECT_EQ(s->GetTextAlign(), kCSSValueLeft);
    EXPECT_EQ(s->GetWhiteSpace(), kCSSValueNormal);
    EXPECT_EQ(s->GetColor(), nullptr);  // the document's text colour
    EXPECT_EQ(s->GetLineHeight(), nullptr);
    // Comes after all the reads above: reading must not mark anything as set.
    EXPECT_TRUE(s->IsEmpty());
    // Text-align at the root is left, below it the parent's.
    t.div->GetLayoutProperties()->SetTextAlign(kCSSValueRight);
    // s already answered left for this property above, so the change on the div must reach a style
    // that has been read before.
    EXPECT_EQ(s->GetTextAlign(), kCSSValueRight);
}

TEST(LayoutProperties, MakesOnlyTheGroupOfThePropertySet) {
    // A style without a node has no ancestors to inherit from, which leaves only its own values
    // and the initial ones.
    LayoutProperties s(nullptr);
    const CSS2Color red{0, 0xFFFF, 0, 0};
    s.SetBackgroundColor(&red);
    EXPECT_NE(s.GetBackgroundGroup(), nullptr);
    EXPECT_EQ(s.GetFontGroup(), nullptr);
    EXPECT_EQ(s.GetBackgroundColor()->red, 0xFFFF);
    // Null stored with the mark set is auto, as unset is.
    s.SetWidth(nullptr);
    // The getter answers null both for unset and for auto; only the mark tells the two apart.
    EXPECT_TRUE(s.IsSet(StyleBit::Width));
    EXPECT_EQ(s.GetWidth(), nullptr);
    // Setting a margin to auto and back.
    s.SetMarginLeft(nullptr);
    // For margins, null differs from unset: it means auto, while an unset margin reads 0 pixels
    // again after the reset below.
    EXPECT_EQ(s.GetMarginLeft(), nullptr);
    s.Reset();
    EXPECT_TRUE(SameUnit(s.GetMarginLeft(), 0, kCSSUnitPixels));
    EXPECT_EQ(s.GetBackgroundGroup(), nullptr);
}

// Each inherited property set on the div reaches the span; each non-inherited one does not.
TEST(LayoutProperties, InheritedPropertiesReachDescendantsAndOthersDoNot) {
    // These values are captured by reference in the lambdas below and passed by address, so they
    // must live until the loop at the end is done.
    const CSS2Unit px5{5, kCSSUnitPixels};
    const CSS2Color blue{0, 0, 0, 0xFFFF};
    FontFamilyList family;
    family.generic = kCSSValueSerif;
    family.names.push_back(MakeCSSText("Times"));
    QuotesList quotes{MakeCSSText("<"), MakeCSSText(">")};
    // set is applied to the div, and readsSet is then asked of both the span and the div. It must
    // be false for an initial value, or the rows that do not inherit could not be told from those
    // that do.
    struct Case {
        const char* name;
        std::function<void(LayoutProperties*)> set;
        std::function<bool(const LayoutProperties*)> readsSet;  // true when the span reads the set value
        bool inherited;
    };
    // The last column states what these getters do, not what CSS says in general: GetFontSize
    // answers null on the span when only the div has a size, so font-size is listed with the
    // properties that do not inherit. Neither does text-decoration.
    const Case cases[] = {
        {"font-style", [](LayoutProperties* s) { s->SetFontStyle(kCSSValueItalic); },
         [](const LayoutProperties* s) { return s->GetFontStyle() == kCSSValueItalic; }, true},
        {"font-weight", [](LayoutProperties* s) { s->SetFontWeight(kCSSValueBold); },
         [](const LayoutProperties* s) { return s->GetFontWeight() == kCSSValueBold; }, true},
        {"font-variant", [](LayoutProperties* s) { s->SetFontVariant(kCSSValueSmallCaps); },
         [](const LayoutProperties* s) { return s->GetFontVariant() == kCSSValueSmallCaps; }, true},
        {"font-stretch", [](LayoutProperties* s) { s->SetFontStretch(kCSSValueCondensed); },
         [](const LayoutProperties* s) { return s->GetFontStretch() == kCSSValueCondensed; }, true},
        {"font-family", [&](LayoutProperties* s) { s->SetFontFamily(&family); },
         [&](const LayoutProperties* s) { return s->GetFontFamily() && *s->GetFontFamily() == family; }, true},
        {"text-transform", [](LayoutProperties* s) { s->SetTextTransform(kCSSValueUppercase); },
         [](const LayoutProperties* s) { return s->GetTextTransform() == kCSSValueUppercase; }, true},
        {"text-indent", [&](LayoutProperties* s) { s->SetTextIndent(&px5); },
         [](const LayoutProperties* s) { return SameUnit(s->GetTextIndent(), 5, kCSSUnitPixels); }, true},
        {"letter-spacing", [&](LayoutProperties* s) { s->SetLetterSpacing(&px5); },
         [](const LayoutProperties* s) { return SameUnit(s->GetLetterSpacing(), 5, kCSSUnitPixels); }, true},
        {"word-spacing", [&](LayoutProperties* s) { s->SetWordSpacing(&px5); },
         [](const LayoutProperties* s) { return SameUnit(s->GetWordSpacing(), 5, kCSSUnitPixels); }, true},
        {"list-style-type", [](LayoutProperties* s) { s->SetListStyleType(kCSSValueSquare); },
         [](const LayoutProperties* s) { return s->GetListStyleType() == kCSSValueSquare; }, true},
        {"list-style-position", [](LayoutProperties* s) { s->SetListStylePosition(kCSSValueInside); },
         [](const LayoutProperties* s) { return s->GetListStylePosition() == kCSSValueInside; }, true},
        {"list-style-image", [](LayoutProperties* s) { s->SetListStyleImage("http://x.test/b.png"); },
         [](const LayoutProperties* s) {
             // Null is tested first because a std::string must not be built from it; the
             // comparison is then by text and not by address.
             return s->GetListStyleImage() && std::string(s->GetListStyleImage()) == "http://x.test/b.png";
         },
         true},
        {"border-collapse", [](LayoutProperties* s) { s->SetBorderCollapse(true); },
         [](const LayoutProperties* s) { return s->GetBorderCollapse(); }, true},
        {"border-spacing", [&](LayoutProperties* s) { s->SetBorderSpacing(&px5, &px5); },
         [](const LayoutProperties* s) { return SameUnit(s->GetBorderSpacingV(), 5, kCSSUnitPixels); }, true},
        {"caption-side", [](LayoutProperties* s) { s->SetCaptionSide(kCSSValueBottom); },
         [](const LayoutProperties* s) { return s->GetCaptionSide() == kCSSValueBottom; }, true},
        {"empty-cells", [](LayoutProperties* s) { s->SetShowEmptyCells(false); },
         [](const LayoutProperties* s) { return !s->GetShowEmptyCells(); }, true},
        {"color", [&](LayoutProperties* s) { s->SetColor(&blue); },
         [](const LayoutProperties* s) { return s->GetColor() && s->GetColor()->blue == 0xFFFF; }, true},
        {"cursor", [](LayoutProperties* s) { s->SetCursor(kCSSValuePointer); },
         [](const LayoutProperties* s) { return s->GetCursor() == kCSSValuePointer; }, true},
        {"direction", [](LayoutProperties* s) { s->SetLTRDirection(false); },
         [](const LayoutProperties* s) { return !s->GetLTRDirection(); }, true},
        {"visibility", [](LayoutProperties* s) { s->SetVisibility(kCSSValueHidden); },
         [](const LayoutProperties* s) { return s->GetVisibility() == kCSSValueHidden; }, true},
        {"quotes", [&](LayoutProperties* s) { s->SetQuotes(&quotes); },
         [](const LayoutProperties* s) { return s->GetQuotes() && s->GetQuotes()->size() == 2; }, true},
        {"white-space", [](LayoutProperties* s) { s->SetWhiteSpace(kCSSValuePre); },
         [](const LayoutProperties* s) { return s->GetWhiteSpace() == kCSSValuePre; }, true},
        {"text-shadow",
         [&](LayoutProperties* s) {
             // The list lives only until this lambda returns, while the reads come later, so
             // readsSet asks just whether there is a shadow.
             TextShadowList l(1);
             s->SetTextShadow(&l);
         },
         [](const LayoutProperties* s) { return s->GetTextShadow() != nullptr; }, true},
        {"margin-top", [&](LayoutProperties* s) { s->SetMarginTop(&px5); },
         [](const LayoutProperties* s) { return SameUnit(s->GetMarginTop(), 5, kCSSUnitPixels); }, false},
        {"width", [&](LayoutProperties* s) { s->SetWidth(&px5); },
         [](const LayoutProperties* s) { return s->GetWidth() != nullptr; }, false},
        {"position", [](LayoutProperties* s) { s->SetPosition(kCSSValueRelative); },
         [](const LayoutProperties* s) { return s->GetPosition() == kCSSValueRelative; }, false},
        {"overflow", [](LayoutProperties* s) { s->SetOverflow(kCSSValueHidden); },
         [](const LayoutProperties* s) { return s->GetOverflow() == kCSSValueHidden; }, false},
        {"text-decoration", [](LayoutProperties* s) { s->SetTextDecoration(kDecorationUnderline); },
         [](const LayoutProperties* s) { return s->GetTextDecoration() == kDecorationUnderline; }, false},
        {"table-layout", [](LayoutProperties* s) { s->SetFixedTableLayout(true); },
         [](const LayoutProperties* s) { return s->GetFixedTableLayout(); }, false},
        {"background-color", [&](LayoutProperties* s) { s->SetBackgroundColor(&blue); },
         [](const LayoutProperties* s) { return s->GetBackgroundColor() != nullptr; }, false},
        {"font-size",
         [](LayoutProperties* s) {
             // Local to the lambda like the shadow list, and likewise checked only for being
             // there.
             CSS2Length l{kCSSValueLarge, 0, 0};
             s->SetFontSize(&l);
         },
         [](const LayoutProperties* s) { return s->GetFontSize() != nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain t;
        // All three styles exist by now, so the span cannot have copied the value when its own
        // style was made.
        c.set(t.div->GetLayoutProperties());
        // The span's own style groups, made before and after, must not matter.
        t.span->GetLayoutProperties()->SetOutlineStyle(kCSSValueSolid);
        // For a property that does not inherit, this demands that the span does not read the div's
        // value.
        EXPECT_EQ(c.readsSet(t.span->GetLayoutProperties()), c.inherited);
        // Guards the rows expected to be false: a setter that did nothing would pass the line
        // above, but not this one.
        EXPECT_TRUE(c.readsSet(t.div->GetLayoutProperties()));
    }
}

// A plain number is a factor that each element applies to its own font size, so it can be handed
// down unchanged; a length is not handed down by this getter.
TEST(LayoutProperties, LineHeightInheritsOnlyAsANumber) {
    Chain t;
    const CSS2Unit number{1.5f, kCSSUnitNumber};
    t.div->GetLayoutProperties()->SetLineHeight(&number);
    EXPECT_TRUE(SameUnit(t.span->GetLayoutProperties()->GetLineHeight(), 1.5f, kCSSUnitNumber));
    // The p's font group, made after the div's line height, carries a copy of it.
    const CSS2Length large{kCSSValueLarge, 0, 0};
    // Gives the p a group of its own between div and span. The property set in it is the font
    // size, so the line height must still come through from the div.
    t.p->GetLayoutProperties()->SetFontSize(&large);
    EXPECT_TRUE(SameUnit(t.span->GetLayoutProperties()->GetLineHeight(), 1.5f, kCSSUnitNumber));

    // A new chain, so that neither the number nor the p's font group affects the second half.
    Chain u;
    const CSS2Unit px20{20, kCSSUnitPixels};
    u.div->GetLayoutProperties()->SetLineHeight(&px20);
    // The 20 pixels stop at the div: the span reads null, the same as when nothing is set, while
    // the div still reads its own value.
    EXPECT_EQ(u.span->GetLayoutProperties()->GetLineHeight(), nullptr);
    EXPECT_TRUE(SameUnit(u.div->GetLayoutProperties()->GetLineHeight(), 20, kCSSUnitPixels));
}

// The div is red and the p green and bold. The style made for the p takes the weight from the p,
// but its colour is the div's red, so colour skips the element itself.
TEST(LayoutProperties, PseudoElementStylesInheritFromTheirElementButColourFromItsParent) {
    Chain t;
    const CSS2Color red{0, 0xFFFF, 0, 0};
    const CSS2Color green{0, 0, 0xFFFF, 0};
    t.div->GetLayoutProperties()->SetColor(&red);
    t.p->GetLayoutProperties()->SetColor(&green);
    t.p->GetLayoutProperties()->SetFontWeight(kCSSValueBold);
    LayoutProperties* before = t.p->CreatePseudoElementProperties(3);
    ASSERT_NE(before, nullptr);
    // The element keeps the style it made: asking again must give the same object.
    EXPECT_EQ(t.p->GetPseudoElementProperties(3), before);
    EXPECT_EQ(t.p->CreatePseudoElementProperties(4), nullptr);  // first-child has no style
    EXPECT_EQ(before->GetFontWeight(), kCSSValueBold);
    EXPECT_EQ(before->GetColor()->red, 0xFFFF);
}

// Copies from the p's style into a separate one and checks a property from several groups,
// together with the author mark that goes along with the bottom margin.
TEST(LayoutProperties, AddToCopiesSetPropertiesButNotTheBorderColourLists) {
    Chain t;
    LayoutProperties* from = t.p->GetLayoutProperties();
    from->SetDisplay(kCSSValueBlock);
    const CSS2Unit px7{7, kCSSUnitPixels};
    // The second argument marks the margin as set by the author; GetAuthorMarginBottom reads the
    // mark back from the copy.
    from->SetMarginBottom(&px7, true);
    from->SetFontStyle(kCSSValueItalic);
    ColorList colors{{0, 1, 2, 3}};
    from->SetBorderColorsTop(&colors);
    // Built for the span but apart from the span's own style, so it starts with nothing set and
    // whatever is marked in it came from AddTo.
    LayoutProperties to(t.span);
    from->AddTo(&to);
    EXPECT_EQ(to.GetDisplay(), kCSSValueBlock);
    EXPECT_TRUE(SameUnit(to.GetMarginBottom(), 7, kCSSUnitPixels));
    EXPECT_TRUE(to.GetAuthorMarginBottom());
    EXPECT_EQ(to.GetFontStyle(), kCSSValueItalic);
    // Asks for the mark and not the value, so this shows that the list was never set in the copy.
    EXPECT_FALSE(to.IsSet(StyleBit::BorderColorsTop));
    // Reset keeps display inline until the style pass sets it again.
    from->Reset();
    EXPECT_EQ(from->GetDisplay(), kCSSValueInline);
}

// Styles with equal border, box, text feature and content values hold one group of each;
// every writer of any group gives the style it writes a copy of its own, and the others keep
// their values.
TEST(LayoutProperties, EqualGroupsAreSharedUntilOneIsWritten) {
    const CSS2Unit px1{1, kCSSUnitPixels}, px9{9, kCSSUnitPixels};
    const CSS2Color grey{0, 0x8000, 0x8000, 0x8000}, red{0, 0xFFFF, 0, 0};
    const CSS2Length middle{kCSSValueMiddle, 0, kCSSUnitNumber}, top{kCSSValueTop, 0, kCSSUnitNumber};
    const ColorList colors{grey, red};
    // Gives a style the same values each time, spread over the groups that can be shared.
    // ShareEqualGroups has to come last: a write after it would split the group off again.
    auto cell = [&](LayoutProperties& s) {
        // The four setters have the same signature, which lets one list of member pointers hold
        // them all; each gets 1 pixel.
        for (auto set : {&LayoutProperties::SetBorderWidthTop, &LayoutProperties::SetBorderWidthRight,
                         &LayoutProperties::SetPaddingLeft, &LayoutProperties::SetPaddingBottom})
            (s.*set)(&px1);
        s.SetBorderStyleTop(kCSSValueInset);
        s.SetBorderColorTop(&grey);
        s.SetBorderColorsLeft(&colors);
        s.SetMarginBottom(&px1, false);
        s.SetTextAlign(kCSSValueRight);
        s.SetVAlign(&middle);
        s.SetColor(&grey);
        s.ShareEqualGroups();
    };
    using Style = LayoutProperties;
    // A write must change something the cell values do not already have, since written has to be
    // false for the styles left alone. That is why the margin is set to auto and the border colour
    // list, which the cells do have, is taken away.
    struct Writer {
        const char* name;
        std::function<void(Style&)> write;
        std::function<bool(const Style&)> written;  // reads the written value
    };
    const std::vector<Writer> writers = {
        {"border colour", [&](Style& s) { s.SetBorderColorRight(&red); },
         [](const Style& s) { return s.GetBorderColorRight() != nullptr; }},
        {"border colour list", [&](Style& s) { s.SetBorderColorsLeft(nullptr); },
         [](const Style& s) { return s.GetBorderColorsLeft() == nullptr; }},
        {"border width", [&](Style& s) { s.SetBorderWidthTop(&px9); },
         [](const Style& s) { return SameUnit(s.GetBorderWidthTop(), 9, kCSSUnitPixels); }},
        {"border style", [&](Style& s) { s.SetBorderStyleTop(kCSSValueSolid); },
         [](const Style& s) { return s.GetBorderStyleTop() == kCSSValueSolid; }},
        {"margin", [&](Style& s) { s.SetMarginLeft(nullptr); },
         [](const Style& s) { return s.GetMarginLeft() == nullptr; }},
        {"margin-bottom", [&](Style& s) { s.SetMarginBottom(&px9, true); },
         [](const Style& s) { return SameUnit(s.GetMarginBottom(), 9, kCSSUnitPixels); }},
        {"padding", [&](Style& s) { s.SetPaddingLeft(&px9); },
         [](const Style& s) { return SameUnit(s.GetPaddingLeft(), 9, kCSSUnitPixels); }},
        {"width", [&](Style& s) { s.SetWidth(&px9); }, [](const Style& s) { return s.GetWidth() != nullptr; }},
        {"max-height", [&](Style& s) { s.SetMaxHeight(&px9); },
         [](const Style& s) { return s.GetMaxHeight() != nullptr; }},
        {"text-align", [&](Style& s) { s.SetTextAlign(kCSSValueCenter); },
         [](const Style& s) { return s.GetTextAlign() == kCSSValueCenter; }},
        {"letter-spacing", [&](Style& s) { s.SetLetterSpacing(&px9); },
         [](const Style& s) { return SameUnit(s.GetLetterSpacing(), 9, kCSSUnitPixels); }},
        {"text-indent", [&](Style& s) { s.SetTextIndent(&px9); },
         [](const Style& s) { return SameUnit(s.GetTextIndent(), 9, kCSSUnitPixels); }},
        {"vertical-align", [&](Style& s) { s.SetVAlign(&top); },
         [](const Style& s) { return s.GetVAlign()->keyword == kCSSValueTop; }},
        {"colour", [&](Style& s) { s.SetColor(&red); }, [&](const Style& s) { return *s.GetColor() == red; }},
        {"visibility", [&](Style& s) { s.SetVisibility(kCSSValueHidden); },
         [](const Style& s) { return s.GetVisibility() == kCSSValueHidden; }},
    };
    for (const auto& [name, write, written] : writers) {
        SCOPED_TRACE(name);
        Style first(nullptr), second(nullptr), third(nullptr);
        // Three equal styles: the second is written to, while the first and third show that their
        // values and their sharing survive.
        for (Style* s : {&first, &second, &third}) cell(*s);
        ASSERT_NE(first.GetBorderGroup(), nullptr);
        // Compares addresses, not values: two equal but separate groups would fail here.
        EXPECT_EQ(second.GetBorderGroup(), first.GetBorderGroup());
        EXPECT_EQ(second.GetBoxGroup(), first.GetBoxGroup());
        // A writer changes a single group, so the second style parts with that one only; which
        // group it is differs from row to row.
        write(second);
        EXPECT_TRUE(written(second));
        // The neighbours read what they had.
        for (const Style* s : {&first, &third}) {
            // If the write had gone into the shared group, the neighbour would read the new value
            // here.
            EXPECT_FALSE(written(*s));
            EXPECT_TRUE(s->GetBorderGroup()->SameValues(*third.GetBorderGroup()));
            EXPECT_TRUE(SameUnit(s->GetBorderWidthTop(), 1, kCSSUnitPixels));
            EXPECT_EQ(*s->GetBorderColorTop(), grey);
            EXPECT_EQ(s->GetBorderColorRight(), nullptr);
            EXPECT_EQ(*s->GetBorderColorsLeft(), colors);
            EXPECT_TRUE(SameUnit(s->GetPaddingLeft(), 1, kCSSUnitPixels));
            EXPECT_TRUE(SameUnit(s->GetMarginBottom(), 1, kCSSUnitPixels));
            EXPECT_EQ(s->GetWidth(), nullptr);
            EXPECT_NE(s->GetMarginLeft(), nullptr);
            EXPECT_EQ(s->GetTextAlign(), kCSSValueRight);
            EXPECT_EQ(s->GetVAlign()->keyword, kCSSValueMiddle);
            EXPECT_EQ(*s->GetColor(), grey);
        }
        // The first and third must still share with each other: the write gave a copy to the
        // writer, not to everyone.
        EXPECT_EQ(first.GetBorderGroup(), third.GetBorderGroup());
        EXPECT_EQ(first.GetBoxGroup(), third.GetBoxGroup());
        // A reset lets go of the groups without touching the others'.
        first.Reset();
        EXPECT_TRUE(SameUnit(third.GetPaddingBottom(), 1, kCSSUnitPixels));
        EXPECT_EQ(third.GetBorderStyleTop(), kCSSValueInset);
        EXPECT_EQ(*third.GetColor(), grey);
    }
    // Values that differ anywhere keep their own group.
    Style plain(nullptr), other(nullptr);
    // Stays in scope to the end, so that its shared groups are there to be compared with when the
    // other style looks for an equal one.
    cell(plain);
    other.SetBorderWidthTop(&px1);
    // The cells have 1 pixel here and no 9 anywhere, so one differing side is enough to keep the
    // groups apart, although the top widths agree.
    other.SetBorderWidthRight(&px9);
    other.ShareEqualGroups();
    EXPECT_NE(other.GetBorderGroup(), plain.GetBorderGroup());
    EXPECT_TRUE(SameUnit(other.GetBorderWidthRight(), 9, kCSSUnitPixels));
}

// A style that takes an equal group in place of its own gives its own up: the answers its
// descendants kept from it (their colour) must not point into the group given up.
TEST(LayoutProperties, AnswersKeptFromAGroupGivenUpAreReadAgain) {
    const CSS2Color red{0, 0xFFFF, 0, 0}, blue{0, 0, 0, 0xFFFF};
    Chain t;
    LayoutProperties earlier(t.p);  // a style with the same values, shared first
    earlier.SetColor(&red);
    // Puts this style's group up for sharing first, so that p's equal one is the group given up
    // later.
    earlier.ShareEqualGroups();
    LayoutProperties* own = t.p->GetLayoutProperties();
    own->SetColor(&red);
    // The read is needed for its effect: it leaves the span with an answer that points into the
    // group p holds at this moment.
    EXPECT_EQ(*t.span->GetLayoutProperties()->GetColor(), red);  // kept, pointing into p's group
    // Equal values exist already in the earlier style, so p switches to that group and lets its
    // own go. The colour does not change, only the place where it lies.
    own->ShareEqualGroups();
    // Groups made now take the memory of the one given up.
    std::vector<std::unique_ptr<LayoutProperties>> others;
    for (int i = 0; i < 8; ++i) {
        // Kept in the vector so that all eight hold their memory at once, which makes it likely
        // that one lands where p's old group was.
        others.push_back(std::make_unique<LayoutProperties>(nullptr));
        others.back()->SetColor(&blue);
    }
    // An answer left pointing at the old place could now read blue.
    EXPECT_EQ(*t.span->GetLayoutProperties()->GetColor(), red);
}

// Inherited reads walk the ancestors in a loop: a tree deeper than any stack still answers.
TEST(LayoutProperties, InheritedReadsOfVeryDeepTreesDoNotRecurse) {
    std::unique_ptr<NodeElement> root(Element(kTagDiv));
    // Both values are set at the root only, so each read at the leaf has to pass every level in
    // between.
    root->GetLayoutProperties()->SetCursor(kCSSValueHelp);
    const CSS2Unit number{1.25f, kCSSUnitNumber};
    root->GetLayoutProperties()->SetLineHeight(&number);
    Node* leaf = root.get();
    // One call frame per level would run out of stack at this depth.
    for (int i = 0; i < 200000; ++i) {
        leaf = Append(leaf, kTagSpan);
        // Every level needs a style, because an inherited read ends at an ancestor that has none.
        leaf->GetLayoutProperties();
    }
    EXPECT_EQ(leaf->GetLayoutProperties()->GetCursor(), kCSSValueHelp);
    EXPECT_TRUE(SameUnit(leaf->GetLayoutProperties()->GetLineHeight(), 1.25f, kCSSUnitNumber));
    // Set nowhere, so this read goes all the way to the root and must end there with null.
    EXPECT_EQ(leaf->GetLayoutProperties()->GetColor(), nullptr);
}

// An inherited read is kept in the styles it passed: whatever changes what a style inherits
// must be seen by the next read there, never an answer kept from before.
TEST(LayoutProperties, InheritedReadsFollowChangesAfterTheyWereKept) {
    const CSS2Color blue{0, 0, 0, 0xFFFF};
    const CSS2Color red{0, 0xFFFF, 0, 0};
    FontFamilyList times;
    times.names.push_back(MakeCSSText("Times"));
    FontFamilyList courier;
    courier.names.push_back(MakeCSSText("Courier"));
    // before prepares the styles, then the test reads the span so that answers are kept, and
    // change makes them out of date. readsNew must be false for the old answer, or a row would
    // prove nothing.
    struct Case {
        const char* name;
        std::function<void(Chain&)> before;  // the styles as the first read finds them
        std::function<void(Chain&)> change;
        std::function<bool(const LayoutProperties*)> readsNew;  // the span's read after the change
    };
    const Case cases[] = {
        {"an ancestor sets the property", [](Chain&) {},
         [](Chain& t) { t.div->GetLayoutProperties()->SetFontWeight(kCSSValueBold); },
         [](const LayoutProperties* s) { return s->GetFontWeight() == kCSSValueBold; }},
        {"a nearer ancestor sets it over a farther one",
         [](Chain& t) { t.div->GetLayoutProperties()->SetCursor(kCSSValueHelp); },
         [](Chain& t) { t.p->GetLayoutProperties()->SetCursor(kCSSValuePointer); },
         [](const LayoutProperties* s) { return s->GetCursor() == kCSSValuePointer; }},
        {"the setting ancestor is styled anew",
         [](Chain& t) { t.div->GetLayoutProperties()->SetVisibility(kCSSValueHidden); },
         [](Chain& t) { t.div->GetLayoutProperties()->Reset(); },
         [](const LayoutProperties* s) { return s->GetVisibility() == kCSSValueVisible; }},
        {"the setting ancestor unsets it", [](Chain& t) { t.p->GetLayoutProperties()->SetTextAlign(kCSSValueCenter); },
         [](Chain& t) { t.p->GetLayoutProperties()->Unset(StyleBit::TextAlign); },
         [](const LayoutProperties* s) { return s->GetTextAlign() == kCSSValueLeft; }},
        // The record read first lies in a group the reset deletes.
        {"a record is replaced after its group went",
         [&](Chain& t) { t.div->GetLayoutProperties()->SetFontFamily(&times); },
         [&](Chain& t) {
             // The reset deletes the group that held the first list, so an answer kept from it
             // would point at freed memory; the new list lies in a new group.
             t.div->GetLayoutProperties()->Reset();
             t.div->GetLayoutProperties()->SetFontFamily(&courier);
         },
         [&](const LayoutProperties* s) { return s->GetFontFamily() && *s->GetFontFamily() == courier; }},
        {"the span moves under another parent", [&](Chain& t) { t.p->GetLayoutProperties()->SetColor(&red); },
         [&](Chain& t) {
             // A sibling of p with another colour. It is styled before the span moves, so that the
             // span's read can pass through it at once.
             NodeElement* other = Append(t.div.get(), kTagEm);
             other->GetLayoutProperties()->SetColor(&blue);
             // Taking the child out does not delete it: the same node is added elsewhere on the
             // next line. From here on p's red no longer applies.
             t.p->RemoveChild(t.span);
             other->AddLastChild(t.span);
         },
         [](const LayoutProperties* s) { return s->GetColor() && s->GetColor()->blue == 0xFFFF; }},
        {"a parent gets a style of its own",
         [](Chain& t) { t.div->GetLayoutProperties()->SetListStyleType(kCSSValueSquare); },
         [](Chain& t) {
             // A new em between p and the span, styled only later: until then the span's
             // reads end there; once it has a style they go past it again.
             t.p->RemoveChild(t.span);
             NodeElement* em = Append(t.p, kTagEm);
             em->AddLastChild(t.span);
             // Besides checking the initial value, this read makes the span keep disc as its
             // answer, which must be dropped when em gets its style.
             EXPECT_EQ(t.span->GetLayoutProperties()->GetListStyleType(), kCSSValueDisc);
             // Sets no property: making the style is the change itself, because it joins the span
             // to the ancestors again and square comes through.
             em->GetLayoutProperties();
         },
         [](const LayoutProperties* s) { return s->GetListStyleType() == kCSSValueSquare; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain t;
        c.before(t);
        LayoutProperties* span = t.span->GetLayoutProperties();
        // Every inherited property read once, so that each is kept along the chain.
        span->GetFontWeight();
        // The results are not used. These reads only make sure there is an old answer to go wrong,
        // for each property that a case above changes.
        span->GetCursor();
        span->GetVisibility();
        span->GetTextAlign();
        span->GetFontFamily();
        span->GetColor();
        span->GetListStyleType();
        c.change(t);
        // Asks for the style again instead of using the pointer from before the change.
        EXPECT_TRUE(c.readsNew(t.span->GetLayoutProperties()));
    }
}

// The answers are kept for far fewer styles than a page has, in places shared by address: a
// style whose place another took reads through again and never finds the other's answers.
TEST(LayoutProperties, StylesThatShareAPlaceForTheirAnswersReadTheirOwn) {
    // The two colours differ in their blue part, 0xFFFF against 0, which is what the check below
    // tells them apart by.
    const CSS2Color blue{0, 0, 0, 0xFFFF};
    const CSS2Color red{0, 0xFFFF, 0, 0};
    std::unique_ptr<NodeElement> root(Element(kTagDiv));
    NodeElement* parents[2] = {Append(root.get(), kTagDiv), Append(root.get(), kTagDiv)};
    parents[0]->GetLayoutProperties()->SetColor(&red);
    parents[1]->GetLayoutProperties()->SetColor(&blue);
    std::vector<NodeElement*> cells;
    // Cells alternate between the parents: even ones inherit red and odd ones blue. An answer
    // taken from a neighbour in the list would therefore be the wrong colour.
    for (int i = 0; i < 20000; ++i) {
        cells.push_back(Append(parents[i % 2], kTagSpan));
        cells.back()->GetLayoutProperties();
    }
    // The first pass fills the places and overwrites many of them; the second starts with what the
    // first left behind.
    for (int pass = 0; pass < 2; ++pass) {
        // Counted rather than checked one by one, so that a failure prints one line per pass and
        // not thousands.
        int wrong = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const CSS2Color* color = cells[i]->GetLayoutProperties()->GetColor();
            if (color == nullptr || color->blue != (i % 2 ? 0xFFFF : 0)) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "pass " << pass;
    }
}

// A pseudo-element style keeps its reads too: its element's changes and its own reach them.
TEST(LayoutProperties, PseudoElementReadsFollowTheirElementAndThemselves) {
    Chain t;
    LayoutProperties* after = t.p->CreatePseudoElementProperties(2);
    ASSERT_NE(after, nullptr);
    // This first read also leaves an answer in the pseudo-element's style, which the change on the
    // p must then drop.
    EXPECT_EQ(after->GetFontStyle(), kCSSValueNormal);
    t.p->GetLayoutProperties()->SetFontStyle(kCSSValueItalic);
    EXPECT_EQ(after->GetFontStyle(), kCSSValueItalic);
    after->SetFontStyle(kCSSValueOblique);
    // Its own value now wins over the italic it read from its element a moment ago.
    EXPECT_EQ(after->GetFontStyle(), kCSSValueOblique);
    EXPECT_EQ(t.span->GetLayoutProperties()->GetFontStyle(), kCSSValueItalic);  // the element's own, not the pseudo's
}

// A change at an element with nothing below it drops only its own kept answers, yet it still
// reaches the styles that read through it without being below it.
TEST(LayoutProperties, ChangesAtAChildlessElementReachWhatReadsThroughIt) {
    struct Case {
        const char* name;
        // Builds what the case needs and gives back the style to watch. The chain owns the nodes,
        // so the pointer is good only while that chain lives.
        std::function<LayoutProperties*(Chain&)> reader;  // a style whose reads pass the span's
    };
    const Case cases[] = {
        {"its pseudo-element style", [](Chain& t) { return t.span->CreatePseudoElementProperties(kCSSPseudoAfter); }},
        {"a nesting correction that continues it",
         [](Chain& t) {
             // The correction hangs under the div and not under the span, yet it names the span as
             // the element it continues. A change that looked only at the span's children would
             // miss it.
             auto* correction = new NodeNestingCorrection(nullptr, kTagSpan, t.span);
             t.div->AddLastChild(correction);
             return correction->GetLayoutProperties();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain t;
        LayoutProperties* reader = c.reader(t);
        ASSERT_NE(reader, nullptr);
        // Leaves an answer from before the change; without this read the next check would pass
        // even if nothing were ever dropped.
        EXPECT_EQ(reader->GetFontStyle(), kCSSValueNormal);
        t.span->GetLayoutProperties()->SetFontStyle(kCSSValueItalic);
        EXPECT_EQ(reader->GetFontStyle(), kCSSValueItalic);
        t.span->GetLayoutProperties()->Reset();
        // The reset has to reach the reader just as the set did: the italic kept from the read
        // before must not stay.
        EXPECT_EQ(reader->GetFontStyle(), kCSSValueNormal);
    }
}
