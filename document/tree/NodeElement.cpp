/*
 * Implements the element node: its attribute list, the values cached from it, link and title
 * lookup, measures, font size, pseudo-element styles and copying. Adding or removing an attribute
 * drops the matching cached value, because the cache may point into that attribute's text, and the
 * next read looks it up again. Initialize sets up event handlers and starts the loads that cannot
 * wait, while Finalize completes the layout properties and loads for the remaining tags.
 * ComputeFontSize needs the parent's size and keyword scale from its caller and keeps its own two
 * results on the element.
 */
#include "document/tree/NodeElement.h"

#include "foundation/Counter.h"

#include "document/tree/CascadeSettings.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <algorithm>

NodeElement::NodeElement(TreeDocument* document, int16_t tag) : Node(document, tag, kNodeTypeElement) {
    if (tag == kTagMap && mDocument) mDocument->AddToNodeList(this, DocumentNodeList::kMaps);
}

NodeElement::~NodeElement() {
    // The head moves on before the attribute is deleted, since its sibling link is gone
    // afterwards. The owner is cleared first, so the dying attribute no longer points at this
    // half-destroyed element.
    while (NodeAttr* attribute = mFirstAttribute) {
        mFirstAttribute = static_cast<NodeAttr*>(attribute->mNextSibling);
        attribute->SetOwner(nullptr);
        delete attribute;
    }
    mLastAttribute = nullptr;
    // Only an element that was ever listed can be on a list: the walk up is skipped for the
    // rest, which keeps destroying a deep tree linear.
    Node* parent = GetParent();
    // The lists hold bare pointers to this element, so it has to leave them before its memory
    // goes. No fallback node is given to take its place.
    if (parent && HasElementFlag(kElementFlagStackListed)) {
        parent->RemoveStackContextNode(this, nullptr);
        parent->RemoveStackContextPositioned(this, nullptr);
        parent->RemoveStackContextFloat(this, nullptr);
    }
    if (mInlineStyleSheet) GetTreeServices().DeleteStyleSheet(mInlineStyleSheet);
}

// ---- Attribute list ----

void NodeElement::AddAttribute(NodeAttr* attribute, bool keepExisting) {
    if (!attribute) return;
    if (attribute->GetNodeType() != kNodeTypeAttribute) {
        DisposeRemovedNode(attribute, mDocument);
        return;
    }
    // An element holds one attribute per id. On a clash keepExisting decides which one survives,
    // and the other is disposed of, so a caller must not use the attribute it passed in after a
    // call with keepExisting true.
    if (NodeAttr* existing = GetAttribute(attribute->GetID())) {
        if (keepExisting) {
            DisposeRemovedNode(attribute, mDocument);
            return;
        }
        RemoveAttribute(existing);
        DisposeRemovedNode(existing, mDocument);
    }
    // The new attribute goes to the end, so the list keeps the order of adding. A replaced
    // attribute therefore loses its old place and the new one comes last.
    attribute->mPrevSibling = mLastAttribute;
    attribute->mNextSibling = nullptr;
    if (mLastAttribute) {
        mLastAttribute->mNextSibling = attribute;
    } else {
        mFirstAttribute = attribute;
    }
    mLastAttribute = attribute;
    attribute->SetOwner(this);
    // A cached "no such attribute" is as stale as a pointer into a removed one.
    AttributeValueChanged(attribute->GetID());
    // An attribute can arrive with a script wrapper already made, for instance when it moves over
    // from another element, so the flag has to be raised here as well.
    if (attribute->GetScriptWrapper()) SetElementFlag(kElementFlagAttributeScripted, true);
}

// Unlinks the attribute and hands it to the caller, who must add it elsewhere or dispose of it.
// Null, a node of another type or an attribute of another element changes nothing and gives null.
NodeAttr* NodeElement::RemoveAttribute(NodeAttr* attribute) {
    if (!attribute || attribute->GetNodeType() != kNodeTypeAttribute || attribute->GetOwner() != this) return nullptr;
    if (attribute->mPrevSibling) {
        attribute->mPrevSibling->mNextSibling = attribute->mNextSibling;
    } else {
        mFirstAttribute = static_cast<NodeAttr*>(attribute->mNextSibling);
    }
    if (attribute->mNextSibling) {
        attribute->mNextSibling->mPrevSibling = attribute->mPrevSibling;
    } else {
        mLastAttribute = static_cast<NodeAttr*>(attribute->mPrevSibling);
    }
    attribute->mPrevSibling = nullptr;
    attribute->mNextSibling = nullptr;
    attribute->SetOwner(nullptr);
    // The cached values may point into the attribute's value.
    ResetCachedValue(attribute->GetID());
    return attribute;
}

// An id the element does not have turns into a null attribute, which the other overload accepts
// and answers with null.
NodeAttr* NodeElement::RemoveAttribute(int16_t id) { return RemoveAttribute(GetAttribute(id)); }

NodeAttr* NodeElement::GetAttribute(int16_t id) {
    for (Node* a = mFirstAttribute; a; a = a->mNextSibling) {
        if (a->GetTag() == id) return static_cast<NodeAttr*>(a);
    }
    return nullptr;
}

NodeAttr* NodeElement::GetAttribute(const UniChar* name, long length) {
    ElementList* list = mDocument ? mDocument->GetElementList(0) : nullptr;
    // The document's element list turns the name into an id, and 0 means the name is unknown.
    // Without a document no name can be found, even if the attribute is there.
    const int16_t id = list ? list->FindAttribute(name, length) : 0;
    return id ? GetAttribute(id) : nullptr;
}

NodeAttr* NodeElement::GetAttribute(const char* name) {
    ElementList* list = mDocument ? mDocument->GetElementList(0) : nullptr;
    const int16_t id = list ? list->FindAttribute(name) : 0;
    return id ? GetAttribute(id) : nullptr;
}

NodeAttr* NodeElement::GetFirstAttribute() { return mFirstAttribute; }
NodeAttr* NodeElement::GetLastAttribute() { return mLastAttribute; }

long NodeElement::CountAttributes() {
    long count = 0;
    for (Node* a = mFirstAttribute; a; a = a->mNextSibling) ++count;
    return count;
}

NodeAttr* NodeElement::GetAttributeByIndex(long n) {
    // Counting down to 0 finds the nth attribute: for n = 2 the first step leaves 1 and the second
    // leaves 0, which returns the second one. A value past the end runs out of attributes and
    // gives null.
    if (n < 1) return nullptr;
    for (Node* a = mFirstAttribute; a; a = a->mNextSibling) {
        if (--n == 0) return static_cast<NodeAttr*>(a);
    }
    return nullptr;
}

void NodeElement::GetAttributesFrom(NodeElement* other) {
    if (!other || other == this) return;
    // The loop ends because each round takes the first attribute off the other element. It must be
    // unlinked before it is added here, as AddAttribute overwrites its sibling links and owner.
    while (NodeAttr* attribute = other->mFirstAttribute) {
        other->RemoveAttribute(attribute);
        AddAttribute(attribute, true);  // an attribute this element already has is disposed of
    }
}

bool NodeElement::AttributeHasScriptReference() { return HasElementFlag(kElementFlagAttributeScripted); }

// ---- Cached values ----

const UniChar* NodeElement::CachedValue(int16_t id, uint8_t flag, const UniChar*& cache, bool tellDocument) {
    // The flag, not the pointer, says whether the cache is valid, so a missing attribute is
    // remembered as null and is not searched for again.
    if (!HasElementFlag(flag)) {
        cache = nullptr;
        if (NodeAttr* attribute = GetAttribute(id)) attribute->GetValue(&cache);
        SetElementFlag(flag, true);
        if (cache && tellDocument && mDocument) mDocument->RemoveDOMCache(cache);
    }
    return cache;
}

const UniChar* NodeElement::GetIDAttribute() { return CachedValue(kAttrId, kElementFlagIDCached, mCachedID, true); }
const UniChar* NodeElement::GetNameAttribute() {
    return CachedValue(kAttrName, kElementFlagNameCached, mCachedName, true);
}
const UniChar* NodeElement::GetClassAttribute() {
    return CachedValue(kAttrClass, kElementFlagClassCached, mCachedClass, false);
}
void NodeElement::ResetCachedValue(int16_t id) {
    if (id == kAttrId) ResetIDAttribute();
    if (id == kAttrName) ResetNameAttribute();
    if (id == kAttrClass) ResetClassAttribute();
}

void NodeElement::AttributeValueChanged(int16_t id) {
    // The reset has to come first, or the getters below would return the old value. Id and name
    // are read at once so that the document hears of them; class never tells the document and can
    // wait for its next reader.
    ResetCachedValue(id);
    if (id == kAttrId) GetIDAttribute();
    if (id == kAttrName) GetNameAttribute();
}

void NodeElement::GetHTMLLayoutProperties() {
    // One call clears three flags: 8, 16 and 32 make the mask 56, and the other element flags stay
    // as they are.
    SetElementFlag(kElementFlagIDCached | kElementFlagNameCached | kElementFlagClassCached, false);
    GetIDAttribute();
    GetClassAttribute();
    GetNameAttribute();
}

void NodeElement::ResetIDAttribute() { SetElementFlag(kElementFlagIDCached, false); }
void NodeElement::ResetNameAttribute() { SetElementFlag(kElementFlagNameCached, false); }
void NodeElement::ResetClassAttribute() { SetElementFlag(kElementFlagClassCached, false); }

// ---- Texts and links ----

UniChar* NodeElement::GetTitleString(Point&) {
    // The nearest element from here up that has a title (or datetime) answers; climbing in a
    // loop, however deep the tree.
    for (Node* n = this; n; n = n->GetRealParent()) {
        if (!n->IsElement()) continue;
        NodeAttr* attribute = n->GetAttribute(int16_t(kAttrTitle));
        if (!attribute) attribute = n->GetAttribute(int16_t(kAttrDatetime));
        if (!attribute) continue;
        const UniChar* value = attribute->GetSourceValue();
        // An empty title ends the climb, so an element can hide the title of an ancestor by
        // setting its own to nothing.
        if (!value || !*value) return nullptr;
        return UnicodeText::NewUniCharString(value, -1);
    }
    return nullptr;
}

const char* NodeElement::GetLongDesc(Point&) {
    for (Node* n = this; n; n = n->GetRealParent()) {
        if (!n->IsElement()) continue;
        NodeAttr* attribute = n->GetAttribute(int16_t(kAttrLongdesc));
        if (!attribute) attribute = n->GetAttribute(int16_t(kAttrCite));
        if (!attribute) continue;
        const char* url = nullptr;
        // The first element that has either attribute decides: if its value gives no URL the
        // answer is null, and no ancestor is asked.
        return attribute->GetValue(&url, nullptr, true, nullptr) ? url : nullptr;
    }
    return nullptr;
}

// An anchor without href, such as one that only carries a name, is not a link.
bool NodeElement::IsLink() { return (mTag == kTagA || mTag == kTagLink) && GetAttribute(int16_t(kAttrHref)); }

const char* NodeElement::GetLinkURL(const UniChar** target, const Point* where, bool* sameDocument) {
    // An area gets past this test without an href, which is why href is checked for null below.
    if (!IsLink() && mTag != kTagArea) return Node::GetLinkURL(target, where, sameDocument);
    NodeAttr* href = GetAttribute(int16_t(kAttrHref));
    const char* url = nullptr;
    if (!href || !href->GetValue(&url, mDocument ? mDocument->GetBaseURL() : nullptr, true, sameDocument))
        return nullptr;
    // The target is written only once the URL is known, so on a null return the caller's variable
    // is left untouched. A missing or empty target attribute falls back to the document's base
    // target.
    if (target) {
        const UniChar* value = nullptr;
        if (NodeAttr* t = GetAttribute(int16_t(kAttrTarget))) t->GetValue(&value);
        if (!value || !*value) value = mDocument ? mDocument->GetBaseTarget() : nullptr;
        *target = value;
    }
    return url;
}

bool NodeElement::IsHeadElement() { return ElementList::IsHeadTag(mTag); }
bool NodeElement::IsHeadOnlyElement() { return ElementList::IsHeadOnlyTag(mTag); }

// ---- Geometry and display ----

void NodeElement::GetMinMaxWidth(long& minimum, long& maximum, bool flag) {
    // The layout is asked once and its answer reused until the flag is cleared. Starting at -1
    // means that widths the layout leaves unset do not raise a caller's minimum or maximum of 0 or
    // more.
    if (!HasFlag(kFlagIntrinsicWidthsValid)) {
        mMinWidth = -1;
        mMaxWidth = -1;
        if (mLayout) mLayout->GetMinMaxWidth(&mMinWidth, &mMaxWidth, flag);
        SetFlag(kFlagIntrinsicWidthsValid, true);
    }
    // The results are merged into the caller's values, which can grow but not shrink, so several
    // elements can be measured into one pair.
    if (mMinWidth > minimum) minimum = mMinWidth;
    if (mMaxWidth > maximum) maximum = mMaxWidth;
}

long NodeElement::CountLines() {
    // Elements with a text layout of their own give its line count; the others add up their
    // descendants'. Walked without recursion.
    long lines = 0;
    NodeIterator walk(this, nullptr);
    Node* n = this;
    while (n) {
        bool descend = true;
        if (n->IsElement()) {
            NodeLayoutBox* box = n->GetLayoutObject();
            const long own = box ? box->CountTextLines() : -1;
            // An own count of 0 still counts as an answer and keeps the walk out of the subtree;
            // only a negative one sends it down to the children, whose lines would otherwise be
            // counted twice.
            if (own >= 0) {
                lines += own;
                descend = false;
            }
        } else {
            lines += n->CountLines();
        }
        n = walk.GetNext(descend ? 1 : 0, nullptr);
    }
    return lines;
}

int16_t NodeElement::GetDisplayType() { return kDisplayInline; }
int16_t NodeElement::GetDisplayComputedType() { return mComputedDisplay; }
void NodeElement::ResetComputedDisplayType() { mComputedDisplay = kDisplayInline; }

// ---- Life cycle ----

void NodeElement::Initialize(bool load, bool handlers) {
    Node::Initialize(load, handlers);
    // Handlers first: an image that comes from the cache may finish loading at once.
    if (handlers) InitializeEventHandler();
    // These are the tags that Finalize leaves out, so the two tests must be changed together or an
    // element loads twice or not at all.
    if (load && (mTag == kTagImg || mTag == kTagImage || mTag == kTagIframe)) LoadObject(false);
}

void NodeElement::InitializeEventHandler() {
    if (!mDocument) return;
    for (Node* n = GetFirstAttribute(); n; n = n->GetNextSibling()) {
        auto* attribute = static_cast<NodeAttr*>(n);
        const int16_t id = attribute->GetID();
        // The range check must stand before the table lookup: custom and negative ids have no
        // entry in sHTMLAttribute.
        if (id <= 0 || id >= kAttrStaticEnd || ElementList::sHTMLAttribute[id].kind != kAttrKindScript) continue;
        const UniChar* text = nullptr;
        attribute->GetValue(&text);
        // When the document refuses a handler, the remaining attributes are not tried.
        if (text && *text && !mDocument->DefineEventHandler(this, id, text, -1)) return;
    }
}

void NodeElement::Finalize() {
    FinishRenderLayoutProperties();
    if (mTag != kTagImg && mTag != kTagImage && mTag != kTagIframe) LoadObject(false);
}

namespace {

// The style slot of a pseudo-element id: 2 after, 3 before, 5 first-letter, 6 first-line.
int PseudoSlot(short pseudo) {
    switch (pseudo) {
        case 2: return 0;
        case 3: return 1;
        case 5: return 2;
        case 6: return 3;
        // Both callers test for -1 before they index the four-entry array.
        default: return -1;
    }
}

}  // namespace

LayoutProperties* NodeElement::GetPseudoElementProperties(short pseudo) {
    const int slot = PseudoSlot(pseudo);
    return slot < 0 ? nullptr : mPseudoElementProperties[slot].get();
}

LayoutProperties* NodeElement::CreatePseudoElementProperties(short pseudo) {
    const int slot = PseudoSlot(pseudo);
    if (slot < 0) return nullptr;
    // An existing style is kept and returned, so a second call for the same pseudo-element adds to
    // what earlier rules set.
    if (!mPseudoElementProperties[slot]) mPseudoElementProperties[slot] = std::make_unique<LayoutProperties>(this);
    return mPseudoElementProperties[slot].get();
}

StyleSheet* NodeElement::GetInlineStyleSheet() { return mInlineStyleSheet; }

namespace {

// The multiple of the medium size a font-size value gives, from the parent's (0 when the
// parent's size does not follow from a keyword): the absolute keywords start a new one, the
// relative values and an unset size carry the parent's on, lengths end it.
float KeywordScale(const CSS2Length* value, float parentScale) {
    if (!value) return parentScale;
    // A keyword takes precedence over the number. With a parent scale of 1.5, larger gives 1.8 and
    // smaller gives 1.25; a parent scale of 0 stays 0 for both.
    if (value->keyword) {
        switch (value->keyword) {
            case kCSSValueXxSmall: return 0.6f;
            case kCSSValueXSmall: return 0.75f;
            case kCSSValueSmall: return 0.89f;
            case kCSSValueLarge: return 1.2f;
            case kCSSValueXLarge: return 1.5f;
            case kCSSValueXxLarge: return 2;
            case kCSSValueXxxLarge: return 3;
            case kCSSValueLarger: return parentScale * 1.2f;
            case kCSSValueSmaller: return parentScale / 1.2f;
            default: return 1;
        }
    }
    if (value->value < 0) return 1;
    // At a parent scale of 1.2, both 150% and 1.5em give 1.8.
    if (value->unit == kCSSUnitPercent) return parentScale * value->value / 100;
    if (value->unit == kCSSUnitEm) return parentScale * value->value;
    return 0;
}

// Text set in the monospace family alone reads as large as proportional text at a smaller
// size: its medium size is 13/16 of the reader's font size, as in other browsers.
bool MonospaceOnly(const LayoutProperties* style) {
    const FontFamilyList* family = style ? style->GetFontFamily() : nullptr;
    // A family list that names a font before monospace does not count, so it keeps the full medium
    // size.
    return family && family->generic == kCSSValueMonospace && family->names.empty();
}

}  // namespace

float NodeElement::ComputeFontSize(float parentSize, float& keywordScale) {
    SetFlag(kFlagFontSizeCached, true);
    CascadeSettings* document = GetCascadeSettings(this);
    const float base =
        std::max(document ? document->GetFontSize() : float(Preferences::sFontSize), float(Preferences::sFontMinSize));
    const LayoutProperties* style = GetLayoutProperties();
    // In quirks mode a table does not take the font size around it, unless a table cell
    // around it sets one.
    if (mComputedDisplay == kCSSValueTable && !style->IsSet(StyleBit::FontSize) &&
        (!document || document->GetDoctypeLevel() < 4)) {
        bool cellSetsSize = false;
        for (Node* n = GetParent(); n && !cellSetsSize; n = n->GetParent()) {
            const LayoutProperties* s = n->GetLayoutPropertiesIfAny();
            cellSetsSize = NodeDisplay::IsTableCell(n) && s && s->IsSet(StyleBit::FontSize);
        }
        if (!cellSetsSize) {
            // This must happen before parentScale is taken below, so that the table starts from
            // the reader's size as if its parent were medium.
            parentSize = base;
            keywordScale = 1;
        }
    }
    const CSS2Length* value = style->GetFontSize();
    // The parent's scale is saved because keywordScale is about to become this element's own, and
    // both are needed below.
    const float parentScale = keywordScale;
    keywordScale = KeywordScale(value, parentScale);
    // With a base of 16 a monospace-only element gets a medium of 13. If its size is unset under a
    // medium parent, the scale stays 1 and the parent size becomes 13 instead of 16, provided the
    // minimum is not higher.
    const float medium = MonospaceOnly(style) ? base * 13 / 16 : base;
    // A size that follows from a keyword follows this element's family, also where the
    // parent's family differs.
    if (keywordScale > 0 && parentScale > 0)
        parentSize = std::max(parentScale * medium, float(Preferences::sFontMinSize));
    mCachedFontSize = CalcFontSize(value, keywordScale > 0 ? medium : base, parentSize);
    mCachedKeywordScale = keywordScale;
    return mCachedFontSize;
}

void NodeElement::SetInlineStyleSheet(StyleSheet* sheet, bool) {
    // Setting the same sheet again must not delete the one being kept. Otherwise the element takes
    // over the new sheet and deletes the old; null just clears it.
    if (sheet == mInlineStyleSheet) return;
    if (mInlineStyleSheet) GetTreeServices().DeleteStyleSheet(mInlineStyleSheet);
    mInlineStyleSheet = sheet;
}

Node* NodeElement::CloneSelf(TreeDocument* document, NodeForm* form) {
    if (IsHelperNode()) return nullptr;
    NodeElement* copy = CreateNode(document, mTag, form, nullptr);
    if (!copy) return nullptr;
    // Each element deletes its own sheet, so the copy needs a sheet of its own and cannot share
    // this one.
    if (mInlineStyleSheet)
        copy->SetInlineStyleSheet(GetTreeServices().CopyStyleSheet(mInlineStyleSheet, document), true);
    copy->SetFlag(kFlagSelected, HasFlag(kFlagSelected));
    copy->SetFlag(kFlagDisabled, HasFlag(kFlagDisabled));
    // Attributes are cloned for the target document, and one that cannot be cloned is left out.
    // Passing false lets a cloned attribute replace one the new element already has.
    for (Node* a = mFirstAttribute; a; a = a->mNextSibling) {
        if (Node* attributeCopy = a->Clone(false, document, nullptr))
            copy->AddAttribute(static_cast<NodeAttr*>(attributeCopy), false);
    }
    return copy;
}
