/*
 * Builds selector groups from parser calls, and holds the rulesets that pair a selector with its
 * declarations. Calls on the group pass through the chain under construction to the part under
 * construction, either being made on first use. Finishing, or starting the next part or chain,
 * moves the object under construction into its owner's linked list, or deletes it if unusable.
 * Only linked parts and chains are copied, and IsValid wants a linked chain unless the selector is
 * inline, so Finished must come first. Specificity and equality walk a chain from its last part
 * leftwards.
 */
#include "document/style/CSS2Selector.h"

#include "document/style/CSS2Chain.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2Properties.h"

#include <algorithm>

namespace {

// Folds ASCII letters only, so 'A' (65) becomes 'a' (97), while accented letters compare exactly.
UniChar FoldCase(UniChar c) { return (c >= 'A' && c <= 'Z') ? UniChar(c + 32) : c; }

bool EqualNoCase(const CSSText& a, const CSSText& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// Compares position by position, so the same names in another order count as different.
bool SameTexts(const std::vector<CSSText>& a, const std::vector<CSSText>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!EqualNoCase(a[i], b[i])) return false;
    return true;
}

}  // namespace

// ---- CSS2SelectorElement ----

CSS2SelectorElement::CSS2SelectorElement() = default;

// The neighbour links are left out and stay null: a copy that kept them would point into the
// source's list, whose parts belong to another scope.
CSS2SelectorElement::CSS2SelectorElement(const CSS2SelectorElement* s)
    : mTag(s->mTag),
      mRelation(s->mRelation),
      mValid(s->mValid),
      mPseudoClassCount(s->mPseudoClassCount),
      mPseudoElementCount(s->mPseudoElementCount),
      mPseudo(s->mPseudo),
      mHasLanguage(s->mHasLanguage),
      mLanguage(s->mLanguage),
      mIDs(s->mIDs),
      mClasses(s->mClasses),
      mAttributes(s->mAttributes) {}

CSS2SelectorElement::~CSS2SelectorElement() = default;

bool CSS2SelectorElement::IsPseudoElement(int16_t pseudo) {
    switch (pseudo) {
        case kCSSPseudoActive:
        case kCSSPseudoFirstChild:
        case kCSSPseudoFocus:
        case kCSSPseudoHover:
        case kCSSPseudoLang:
        case kCSSPseudoLink:
        case kCSSPseudoVisited: return false;
        default:
            // after, before, first-letter, first-line, and last-child, which has no matching rule
            // of its own and so is counted with them.
            return true;
    }
}

void CSS2SelectorElement::BeforeSimpleSelector() {
    // A pseudo-element must end its part, so p:before.x is marked invalid here and dropped by the
    // scope's Finished.
    if (mPseudoElementCount) mValid = false;
    // A bare .x means *.x; left unset, the part would be deleted as empty by Finished.
    if (mTag == kTagUnset) mTag = kTagUniversal;
}

void CSS2SelectorElement::AddID(const CSSText& id) {
    BeforeSimpleSelector();
    mIDs.push_back(id);
}

void CSS2SelectorElement::AddClass(const CSSText& name) {
    BeforeSimpleSelector();
    mClasses.push_back(name);
}

void CSS2SelectorElement::AddAttribute(int16_t attribute, bool hasValue, int8_t op, const CSSText& value) {
    BeforeSimpleSelector();
    mAttributes.push_back({attribute, value, hasValue, op});
}

void CSS2SelectorElement::SetLanguage(const char* language) {
    BeforeSimpleSelector();
    if (mHasLanguage) return;  // the first :lang() holds
    mHasLanguage = true;
    // A std::string cannot be assigned a null pointer, so null becomes an empty language.
    mLanguage = language ? language : "";
}

void CSS2SelectorElement::AddPseudo(int16_t pseudo) {
    if (mTag == kTagUnset) mTag = kTagUniversal;
    if (IsPseudoElement(pseudo)) {
        ++mPseudoElementCount;
    } else {
        // A pseudo-class may not follow a pseudo-element: p:hover:first-letter stands,
        // p:first-letter:hover does not.
        if (mPseudoElementCount) mValid = false;
        ++mPseudoClassCount;
    }
    mPseudo.push_back(pseudo);
}

long CSS2SelectorElement::GetSpecificity() const {
    long total = 0;
    for (const CSS2SelectorElement* p = this; p; p = p->mPrevious) {
        // Universal (-1) and unset (-42) tags are negative and add nothing. For div
        // p.note:first-line, the last part gives 1 + 1 + 16 = 18 and div adds 1, making 19.
        total += (p->mTag >= 0 ? 1 : 0) + p->mPseudoElementCount;
        total += 16 * (long(p->mAttributes.size()) + long(p->mClasses.size()) + p->mPseudoClassCount +
                       (p->mHasLanguage ? 1 : 0));
        total += 256 * long(p->mIDs.size());
        // Testing after each part stops the walk early, so a very long chain cannot keep growing
        // the sum.
        if (total >= kMaxSpecificity) return kMaxSpecificity;
    }
    return total;
}

bool CSS2SelectorElement::IsEqual(const CSS2SelectorElement* other) const {
    const CSS2SelectorElement* a = this;
    const CSS2SelectorElement* b = other;
    for (; a && b; a = a->mPrevious, b = b->mPrevious) {
        // Equal list sizes are settled first because the attribute loop below indexes both lists
        // by one counter.
        if (a->mTag != b->mTag || a->mRelation != b->mRelation || a->mPseudoClassCount != b->mPseudoClassCount ||
            a->mPseudoElementCount != b->mPseudoElementCount || a->mIDs.size() != b->mIDs.size() ||
            a->mClasses.size() != b->mClasses.size() || a->mAttributes.size() != b->mAttributes.size())
            return false;
        if (a->mHasLanguage != b->mHasLanguage || a->mLanguage != b->mLanguage) return false;
        if (a->mPseudo != b->mPseudo || !SameTexts(a->mClasses, b->mClasses) || !SameTexts(a->mIDs, b->mIDs))
            return false;
        // Attribute tests: same attribute, operator and presence, values without regard to case.
        for (size_t i = 0; i < a->mAttributes.size(); ++i) {
            const CSS2AttributeTest& x = a->mAttributes[i];
            const CSS2AttributeTest& y = b->mAttributes[i];
            if (x.attribute != y.attribute || x.op != y.op || x.hasValue != y.hasValue ||
                !EqualNoCase(x.value, y.value))
                return false;
        }
    }
    // Both chains must run out together: p against div p leaves one part over and is unequal. A
    // null other is unequal too.
    return !a && !b;
}

// ---- CSS2SelectorScope ----

CSS2SelectorScope::CSS2SelectorScope() = default;

CSS2SelectorScope::CSS2SelectorScope(const CSS2SelectorScope* source) {
    for (const CSS2SelectorElement* p = source->mFirst; p; p = p->mNext) {
        auto* copy = new CSS2SelectorElement(p);
        AppendLink(mFirst, mLast, copy);
    }
}

CSS2SelectorScope::~CSS2SelectorScope() {
    delete mCurrent;
    DeleteLinks(mFirst);
}

void CSS2SelectorScope::Finished() {
    if (!mCurrent) return;
    CSS2SelectorElement* part = mCurrent;
    // Cleared first, so a second call finds nothing to do and the part has one owner at a time.
    mCurrent = nullptr;
    if (!part->mValid || part->mTag == CSS2SelectorElement::kTagUnset) {
        delete part;
        return;
    }
    AppendLink(mFirst, mLast, part);
}

void CSS2SelectorScope::NewElement() {
    Finished();
    mCurrent = new CSS2SelectorElement();
}

CSS2SelectorElement* CSS2SelectorScope::Current() {
    if (!mCurrent) mCurrent = new CSS2SelectorElement();
    return mCurrent;
}

void CSS2SelectorScope::AddElement(int16_t tag) { Current()->AddElement(tag); }

// The relation is stored on the right-hand part, so NewElement must come before this call: for ul
// > li it is li that holds kChild.
void CSS2SelectorScope::NewChild() { Current()->mRelation = CSS2SelectorElement::kChild; }

void CSS2SelectorScope::NewAdjacent(bool general) {
    Current()->mRelation = general ? CSS2SelectorElement::kGeneralSibling : CSS2SelectorElement::kAdjacent;
}

// ---- CSS2Selector ----

CSS2Selector::CSS2Selector(unsigned char isInline) : mFlags(uint8_t(kFlagValid | (isInline ? kFlagInline : 0))) {}

CSS2Selector::CSS2Selector(const CSS2Selector* source) : mFlags(source->mFlags) {
    for (const CSS2SelectorScope* s = source->mFirst; s; s = s->mNext) {
        auto* copy = new CSS2SelectorScope(s);
        AppendLink(mFirst, mLast, copy);
    }
}

CSS2Selector::~CSS2Selector() {
    delete mCurrent;
    DeleteLinks(mFirst);
}

CSS2SelectorScope* CSS2Selector::Scope() {
    if (!mCurrent) mCurrent = new CSS2SelectorScope();
    return mCurrent;
}

void CSS2Selector::Finished() {
    if (!mCurrent) return;
    CSS2SelectorScope* scope = mCurrent;
    mCurrent = nullptr;
    scope->Finished();
    // One chain without a usable part invalidates the whole group, not just that chain.
    if (!scope->HasParts()) {
        delete scope;
        SetInvalid();
        return;
    }
    AppendLink(mFirst, mLast, scope);
}

void CSS2Selector::NewSelector() {
    Finished();
    // The next chain exists from here on, so a group ending in "," has an empty chain and
    // is refused.
    mCurrent = new CSS2SelectorScope();
}

bool CSS2Selector::CurrentHasParts() const { return mCurrent && (mCurrent->HasParts() || mCurrent->HasCurrentPart()); }

void CSS2Selector::NewElement() { Scope()->NewElement(); }
void CSS2Selector::AddElement(int16_t tag) { Scope()->AddElement(tag); }
void CSS2Selector::AddAttribute(int16_t attribute, unsigned char hasValue, signed char op, const CSSText& value) {
    Scope()->Current()->AddAttribute(attribute, hasValue, op, value);
}
void CSS2Selector::AddPseudo(int16_t pseudo) { Scope()->Current()->AddPseudo(pseudo); }
void CSS2Selector::AddLanguage(const char* language) { Scope()->Current()->SetLanguage(language); }
void CSS2Selector::AddClass(const CSSText& name) { Scope()->Current()->AddClass(name); }
void CSS2Selector::AddID(const CSSText& id) { Scope()->Current()->AddID(id); }

void CSS2Selector::NewChild() {
    // A child relation before any chain has begun has no left side, so the group is refused.
    if (!mCurrent)
        SetInvalid();
    else
        mCurrent->NewChild();
}

void CSS2Selector::NewAdjacent(unsigned char general) {
    if (!mCurrent)
        SetInvalid();
    else
        mCurrent->NewAdjacent(general);
}

bool CSS2Selector::IsValid() const { return (mFlags & kFlagValid) && (mFirst || IsInline()); }

// ---- CSS2Ruleset ----

CSS2Ruleset::CSS2Ruleset(int16_t media) : mMedia(media) {}

CSS2Ruleset::CSS2Ruleset(const CSS2Ruleset* source) : mMedia(source->mMedia) {
    if (source->mSelector) mSelector = std::make_unique<CSS2Selector>(source->mSelector.get());
    for (const CSS2Declaration* d = source->mFirstDeclaration; d; d = d->mNext) AddDeclaration(new CSS2Declaration(d));
}

CSS2Ruleset::~CSS2Ruleset() { CSS2Declaration::DeleteChain(mFirstDeclaration); }

// Takes ownership on every path. A refused selector is deleted at once and the ruleset keeps the
// one it had, so the caller must not use the pointer afterwards.
void CSS2Ruleset::SetSelector(CSS2Selector* selector) {
    if (!selector || !selector->IsValid()) {
        delete selector;
        return;
    }
    mSelector.reset(selector);
}

// Takes over a whole chain of declarations, appending the valid ones in their order and deleting
// the rest.
void CSS2Ruleset::AddDeclaration(CSS2Declaration* first) {
    while (first) {
        // The next link is read before the declaration is relinked or deleted, and next's back
        // link is cleared so that it never points at a deleted one.
        CSS2Declaration* next = first->mNext;
        first->mNext = first->mPrevious = nullptr;
        if (next) next->mPrevious = nullptr;
        if (!first->IsValid()) {
            delete first;
        } else {
            AppendLink(mFirstDeclaration, mLastDeclaration, first);
        }
        first = next;
    }
}
