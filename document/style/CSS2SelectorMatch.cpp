// Matching a selector chain against a node of the document tree, from the subject part
// leftwards. Ancestor and sibling relations are tried by recursion over the chain's parts, so
// the depth is bounded by the selector's length, never by the tree's. A chain with more than
// one descendant or sibling relation could try the same part against the same node once per
// way of reaching it (exponential in the chain's length): such a match remembers which parts
// failed against which nodes and does not try them again.

#include "document/style/CSS2Selector.h"

#include "document/style/StyleDocument.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <utility>

namespace {

UniChar Fold(UniChar c) { return (c >= 'A' && c <= 'Z') ? UniChar(c + 32) : c; }

bool EqualNoCase(const UniChar* a, long an, const UniChar* b, long bn) {
    if (an != bn) return false;
    for (long i = 0; i < an; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Whether word is one of the white-space separated words of text.
bool HasWord(const UniChar* text, const UniChar* word, bool caseSensitive) {
    // Both strings end at a zero character. An empty word is refused here, which also keeps the
    // empty run after trailing space from counting as a match.
    const long wn = UnicodeText::UniCharStringLength(word);
    if (!text || wn == 0) return false;
    for (long i = 0; text[i];) {
        while (text[i] && IsHTMLSpace(text[i])) ++i;
        const long start = i;
        while (text[i] && !IsHTMLSpace(text[i])) ++i;
        if (i - start == wn) {
            bool same = true;
            for (long k = 0; k < wn && same; ++k)
                same = caseSensitive ? text[start + k] == word[k] : Fold(text[start + k]) == Fold(word[k]);
            if (same) return true;
        }
    }
    return false;
}

// Both texts are measured to their terminating zero. The caller replaces a null attribute value
// with an empty string before coming here.
bool AttributeMatches(const CSS2AttributeTest& test, const UniChar* value) {
    const long vn = UnicodeText::UniCharStringLength(value);
    const UniChar* t = test.value.data();
    const long tn = UnicodeText::UniCharStringLength(t);
    switch (test.op) {
        case 0: return EqualNoCase(value, vn, t, tn);
        case 1: return HasWord(value, t, false);
        case 2: return tn <= vn && EqualNoCase(value, tn, t, tn);
        // For .pdf against file.pdf, vn is 8 and tn is 4, so the comparison starts at index 4. The
        // length test keeps that offset from going negative.
        case 3: return tn <= vn && EqualNoCase(value + (vn - tn), tn, t, tn);
        case 4:
            for (long i = 0; i + tn <= vn; ++i)
                if (EqualNoCase(value + i, tn, t, tn)) return true;
            return false;
        // The test value en matches en and en-US, where value[2] is the hyphen, but not eng.
        // Testing tn < vn keeps value[tn] inside the text.
        case -1: return EqualNoCase(value, vn, t, tn) || (tn < vn && value[tn] == '-' && EqualNoCase(value, tn, t, tn));
        default: return false;
    }
}

bool IsGeneratedBox(const Node* node) {
    return node->HasFlag(Node::kFlagBeforeContentBox) || node->HasFlag(Node::kFlagAfterContentBox) ||
           node->HasFlag(Node::kFlagOutsideListMarker);
}

// Whether a relation that tries many nodes (descendant, general sibling) joins some part left
// of this one: only then can the same part meet the same node by more than one way.
bool RetriesLeft(const CSS2SelectorElement* part) {
    // Each part's mRelation joins it to the part on its left, so the leftmost one's is ignored.
    // The chain a b c counts two and needs the memory of failures; a > b c counts one and does
    // not.
    int loops = 0;
    for (const CSS2SelectorElement* p = part; p && p->mPrevious; p = p->mPrevious) {
        if (p->mRelation == CSS2SelectorElement::kDescendant || p->mRelation == CSS2SelectorElement::kGeneralSibling)
            if (++loops > 1) return true;
    }
    return false;
}

}  // namespace

bool CSS2SelectorElement::TagDecides(const Node* node) {
    return node && node->GetNodeType() == kNodeTypeElement && !IsGeneratedBox(node);
}

// False for null, non-elements and generated boxes means undecided, not matched: Match still has
// to test those.
bool CSS2SelectorElement::TagRulesOut(int16_t tag, const Node* node) {
    return tag != kTagUniversal && TagDecides(node) && node->GetTag() != tag;
}

// Pairs of part and node that failed during one top-level match. The case rule and document stay
// the same throughout, so a failure holds for the rest of it. Successes need no entry, because the
// left part is the last thing tested and a true result returns straight to the top.
struct CSS2SelectorElement::Failures {
    struct Hash {
        std::size_t operator()(const std::pair<const CSS2SelectorElement*, Node*>& key) const {
            return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
        }
    };
    std::unordered_set<std::pair<const CSS2SelectorElement*, Node*>, Hash> seen;
};

bool CSS2SelectorElement::Match(Node* node, bool caseSensitive, StyleDocument* document, short& pseudoFlags) const {
    if (TagRulesOut(mTag, node)) return false;
    // The fifth argument selects the private overload; null there means no failures are recorded,
    // which is enough when no part can meet the same node twice.
    if (!RetriesLeft(this)) return Match(node, caseSensitive, document, pseudoFlags, nullptr);
    Failures failed;
    return Match(node, caseSensitive, document, pseudoFlags, &failed);
}

bool CSS2SelectorElement::MatchLeft(const CSS2SelectorElement* left, Node* node, bool caseSensitive,
                                    StyleDocument* document, Failures* failed) const {
    // The left parts report no pseudo-elements: only the subject's count.
    short discarded = 0;
    if (!failed) return left->Match(node, caseSensitive, document, discarded, nullptr);
    const auto key = std::make_pair(left, node);
    if (failed->seen.count(key)) return false;
    if (left->Match(node, caseSensitive, document, discarded, failed)) return true;
    failed->seen.insert(key);
    return false;
}

// Tests this part against node, then hands the part on its left to MatchLeft. A true result
// therefore covers this part and everything left of it.
bool CSS2SelectorElement::Match(Node* node, bool caseSensitive, StyleDocument* document, short& pseudoFlags,
                                Failures* failed) const {
    if (!node || node->GetNodeType() != kNodeTypeElement) return false;
    const bool before = node->HasFlag(Node::kFlagBeforeContentBox);
    const bool after = node->HasFlag(Node::kFlagAfterContentBox);
    const bool marker = node->HasFlag(Node::kFlagOutsideListMarker);
    Node* parent = node->GetRealParent();
    // Given that the node is a generated box, the condition holds when the marker flag is set:
    // such a box matches as its parent does.
    if (IsGeneratedBox(node) && !((before || after) && !marker))
        return Match(parent, caseSensitive, document, pseudoFlags, failed);

    // The target is -1 for an ordinary node or a part without pseudos, 0 for a before or after box
    // that the pseudos do not name, and 1 for the box they do name. With p:before, the before box
    // gives 1 and the after box 0.
    int target = -1;
    if ((before || after) && !mPseudo.empty()) {
        target = 0;
        for (int16_t p : mPseudo)
            if ((p == kCSSPseudoAfter && after) || (p == kCSSPseudoBefore && before)) target = 1;
    }
    if (mTag != kTagUniversal) {
        // A part with a tag is tried again on the parent, whose tag is the one to compare; there
        // :before only sets its pseudoFlags bit.
        if (target == 1) return Match(parent, caseSensitive, document, pseudoFlags, failed);
        if (target == 0 || mTag != node->GetTag()) return false;
    }
    // For a universal part naming this box, classes, ids and attributes are read from the parent;
    // the tests further down still use node.
    Node* m = target == 1 ? parent : node;
    if (!m) return false;

    if (!mClasses.empty()) {
        const UniChar* classes = m->GetClassAttribute();
        if (!classes) return false;
        for (const CSSText& c : mClasses)
            if (!HasWord(classes, c.data(), caseSensitive)) return false;
    }
    for (const CSSText& id : mIDs) {
        const UniChar* own = m->GetIDAttribute();
        if (!own) return false;
        const bool same = caseSensitive ? UnicodeText::UniCharStringCompare(own, id.data()) == 0
                                        : EqualNoCase(own, UnicodeText::UniCharStringLength(own), id.data(),
                                                      UnicodeText::UniCharStringLength(id.data()));
        if (!same) return false;
    }
    for (const CSS2AttributeTest& test : mAttributes) {
        NodeAttr* attribute = m->GetAttribute(test.attribute);
        if (!attribute) return false;
        if (test.hasValue) {
            // A present attribute without a source value is compared as empty text, not treated as
            // absent.
            static const UniChar kEmpty[1] = {0};
            const UniChar* value = attribute->GetSourceValue();
            if (!AttributeMatches(test, value ? value : kEmpty)) return false;
        }
    }

    // Without a document this is false and the quirks reading applies.
    const bool standards = document && document->IsStandardsMode();
    for (int16_t pseudo : mPseudo) {
        switch (pseudo) {
            case kCSSPseudoActive:
            case kCSSPseudoHover: {
                // In quirks mode a bare :hover or :active is read as meant for links only.
                const bool bare =
                    (mTag == kTagUniversal || mTag == kTagA) && mClasses.empty() && mIDs.empty() && mAttributes.empty();
                // In quirks mode *:hover and a:hover fail on a non-link before the mark is set;
                // li:hover and .x:hover go on.
                if (!standards && bare && !node->IsLink()) return false;
                const bool isHover = pseudo == kCSSPseudoHover;
                node->SetFlag(isHover ? Node::kFlagStyleUsesHover : Node::kFlagStyleUsesActive, true);
                if (!node->HasFlag(isHover ? Node::kFlagHoverCount : Node::kFlagActiveCount)) return false;
                break;
            }
            case kCSSPseudoFocus:
                node->SetFlag(Node::kFlagStyleUsesFocus, true);
                if (!node->HasFlag(Node::kFlagFocusCount)) return false;
                break;
            case kCSSPseudoFirstChild:
                if (node->GetPrevNonTextSibling()) return false;
                // The first child inside an inline container counts as first only if the container
                // has no earlier sibling either.
                if (parent && parent->IsInlineContainer() && parent->GetPrevNonTextSibling()) return false;
                break;
            case kCSSPseudoLink:
                // Together with the :visited case, this makes a link match exactly one of the two.
                if (!node->IsLink() || node->HasFlag(Node::kFlagVisited)) return false;
                break;
            case kCSSPseudoVisited:
                if (!node->IsLink() || !node->HasFlag(Node::kFlagVisited)) return false;
                break;
            // These four cases cannot fail, they only add a bit. The bits are added before the
            // language and relation tests, so they count only when the match returns true.
            case kCSSPseudoAfter: pseudoFlags |= kMatchAfter; break;
            case kCSSPseudoBefore: pseudoFlags |= kMatchBefore; break;
            case kCSSPseudoFirstLetter: pseudoFlags |= kMatchFirstLetter; break;
            case kCSSPseudoFirstLine: pseudoFlags |= kMatchFirstLine; break;
            default: return false;  // last-child and the like have no matching rule
        }
    }

    if (mHasLanguage) {
        const UniChar* language = nullptr;
        for (Node* n = node; n && !language; n = n->GetRealParent()) {
            // The search stops at the first ancestor that is no element; an empty lang is passed
            // over in favour of one further up.
            if (n->GetNodeType() != kNodeTypeElement) break;
            if (NodeAttr* attribute = n->GetAttribute(kAttrLang))
                if (attribute->GetSourceValue() && attribute->GetSourceValue()[0])
                    language = attribute->GetSourceValue();
        }
        std::vector<UniChar> fallback;
        if (!language && document && document->GetLanguage()) {
            // The cast keeps a byte above 0x7F from widening as a negative value where char is
            // signed. The fallback vector is declared outside this block because language points
            // into it.
            for (const char* c = document->GetLanguage(); *c; ++c) fallback.push_back(static_cast<unsigned char>(*c));
            fallback.push_back(0);
            language = fallback.data();
        }
        if (!language) return false;
        CSSText wanted = MakeCSSText(mLanguage.c_str());
        CSS2AttributeTest test;
        // Operator -1 is the hyphen prefix test, so :lang(en) accepts en-US.
        test.op = -1;
        test.value = wanted;
        if (!AttributeMatches(test, language)) return false;
    }

    // The relation to the part on the left.
    const CSS2SelectorElement* left = mPrevious;
    if (!left) return true;
    Relation relation = mRelation;
    // Object elements the markup parser left out of the tree: leading "object" parts stand
    // for them and count as matched, joined by descendant or child relations only.
    if (left->mTag == kTagObject) {
        long ignored = node->GetIgnoredObjectTags();
        const CSS2SelectorElement* joint = this;
        // With object object p and one ignored object, the loop consumes the nearer object: joint
        // becomes that part, left the farther one, and joint's relation is then tried from node
        // itself.
        while (left && ignored > 0 && left->mTag == kTagObject &&
               (joint->mRelation == kDescendant || joint->mRelation == kChild)) {
            joint = left;
            left = left->mPrevious;
            --ignored;
        }
        if (!left) return true;
        relation = joint->mRelation;
    }
    switch (relation) {
        // The parent may be null here: Match returns false for it.
        case kChild: return MatchLeft(left, parent, caseSensitive, document, failed);
        case kDescendant:
            for (Node* a = parent; a; a = a->GetRealParent())
                if (MatchLeft(left, a, caseSensitive, document, failed)) return true;
            return false;
        case kAdjacent: {
            Node* previous = node->GetPrevNonTextSibling();
            if (previous) return MatchLeft(left, previous, caseSensitive, document, failed);
            // For the first child of an inline container, the adjacent node is whatever precedes
            // the container; a null sibling there fails in Match.
            if (parent && parent->IsInlineContainer())
                return MatchLeft(left, parent->GetPrevNonTextSibling(), caseSensitive, document, failed);
            return false;
        }
        case kGeneralSibling:
            for (Node* s = node->GetPrevNonTextSibling(); s; s = s->GetPrevNonTextSibling())
                if (MatchLeft(left, s, caseSensitive, document, failed)) return true;
            return false;
    }
    return false;
}
