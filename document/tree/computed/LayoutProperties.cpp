/*
 * Stores the CSS values of one style and answers reads of them, walking up to ancestor styles for
 * properties that inherit. Apart from display and one margin flag, values lie in groups made when
 * first written, and a mark per property tells a set value from one that merely shares the group.
 * Setters make the group, write the field and set the mark; getters want both group and mark, or
 * else give a default or ask the parent. Inherited answers are kept in a table outside the styles,
 * so a change to a style must also drop the answers that came through it. Reads and group sharing
 * use static state without locks and belong on one thread.
 */
#include "document/tree/computed/LayoutProperties.h"

#include "document/tree/CascadeSettings.h"
#include "document/tree/Node.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/PrefsRecords.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A group held by unique_ptr belongs to a single style, so it can be written in place. The pointer
// is null until the matching Create method has run, which is why the setters call that first.
template <typename T>
T* Writable(std::unique_ptr<T>& group) {
    return group.get();
}
// The same call for a group that several styles may hold: after Own the style has a group to
// itself, and a write does not show up in the others. With the two overloads the setter macros can
// name a group without knowing how it is held.
template <typename T>
T* Writable(SharedGroup<T>& group) {
    return group.Own();
}

}  // namespace

// While this is true, reads neither consult nor fill the kept answers, and a style whose node
// holds a different style takes inherited values from the real parent instead of from that other
// style.
bool LayoutProperties::sCheckReflow = false;
// Starts at 1 because an unused table entry has epoch 0, so a fresh entry cannot pass for a
// current one.
uint64_t LayoutProperties::sInheritEpoch = 1;

// The inherited answers of the styles read last. A table of fixed size holds them for all
// styles, found by the style's address: a style that loses its place to another reads
// through to its parent again. One allocation per style cost more than all of a table cell's
// own values.
struct LayoutProperties::InheritCache {
    const LayoutProperties* owner = nullptr;
    uint64_t epoch = 0;  // the answers hold while sInheritEpoch is this
    uint32_t kept = 0;   // one bit per slot
    // Slots before kSlotFirstRecord. The getters read only int16_t and bool values through them,
    // and both come back unchanged from an int16_t.
    int16_t values[kSlotFirstRecord] = {};
    // Pointer answers, with kSlotFirstRecord at index 0. The table does not own what they point
    // to, which is a field in some style's group or a static default, so an answer must be dropped
    // before its group goes away.
    const void* records[kSlotCount - kSlotFirstRecord] = {};
    // The kept field has 32 bits, so slot 31 is the last one that can have a bit of its own.
    static_assert(kSlotCount <= 32);
};

// Different styles can land on the same place, so callers compare the owner before they use or
// clear an entry. A null style is accepted and gives place 0.
LayoutProperties::InheritCache& LayoutProperties::CacheOf(const LayoutProperties* style) {
    constexpr int kBits = 12;
    static InheritCache table[size_t(1) << kBits];
    // The low four address bits are dropped because alignment makes them nearly the same for all
    // styles. The multiplication then spreads neighbouring addresses, and the top bits of the
    // product choose the place: with kBits at 12 there are 4096 places and the shift is 52.
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(style)) >> 4;
    return table[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
}

LayoutProperties::LayoutProperties(Node* node) : mNode(node) {
    // The node supplies the display value without a mark being set, so AddTo does not carry it to
    // another style unless SetDisplay was called.
    if (node) mDisplay = node->GetDisplayComputedType();
}

// Answers kept below may point into this style's groups.
LayoutProperties::~LayoutProperties() { InheritanceChanged(); }

// Other styles meet this one on their way up only if its node holds it, because the walk finds
// ancestors through their nodes. A style not held there, for example one of a pseudo-element, can
// only be the start of a walk, so clearing its own entry is enough.
void LayoutProperties::Changed() {
    if (mNode && mNode->GetLayoutPropertiesIfAny() == this)
        InheritanceChangedAt(mNode);
    else if (InheritCache& cache = CacheOf(this); cache.owner == this)
        cache.kept = 0;
}

void LayoutProperties::InheritanceChangedAt(Node* node) {
    // Answers of other styles may have come through this node if it has children, a nesting
    // correction or pseudo-element styles. Which entries those are is not recorded, so the wide
    // invalidation is used. A null node is treated the same way, as there is nothing to check.
    const bool readThrough = !node || node->GetFirstChild() || node->GetNestingCorrection() ||
                             (node->IsElement() && static_cast<NodeElement*>(node)->HasPseudoElementProperties());
    if (readThrough) {
        InheritanceChanged();
        return;
    }
    const LayoutProperties* own = node->GetLayoutPropertiesIfAny();
    // No other style reads through this node, so only the entry of its own style can be stale. The
    // test of own comes with the owner test because a node may have no style yet, and CacheOf
    // still returns a place for null.
    if (InheritCache& cache = CacheOf(own); own && cache.owner == own) cache.kept = 0;
}

// Takes back the marks but keeps the groups, so a getter that tests the mark answers a default or
// the inherited value although the old field is still there. Display goes back to inline, not to
// the type the constructor took from the node.
void LayoutProperties::Initialize() {
    mDisplay = kCSSValueInline;
    mAuthorMarginBottom = false;
    mSet.reset();
    Changed();
}

// The other half of Initialize: gives up the groups and leaves the marks and display as they are.
// Changed comes first, so that no kept answer outlives the group it points into.
void LayoutProperties::Clear() {
    Changed();
    mBackground.reset();
    mBorder.reset();
    mOutline.reset();
    mBox.reset();
    mPosition.reset();
    mFont.reset();
    mFontFeature.reset();
    mList.reset();
    mTable.reset();
    mContent.reset();
}

// Both halves are needed for a fresh start. With the groups alone gone, an old mark would count
// again as soon as a setter for a neighbouring property made the group anew; with the marks alone
// gone, the groups would stay allocated.
void LayoutProperties::Reset() {
    Clear();
    Initialize();
}

namespace {

// The groups that styles made last hold, each held here too, so that the next style with the
// same values takes one of them in place of its own. A few places cover a table's columns.
template <typename T>
class RecentGroups {
public:
    // True when the style now holds another group than before.
    bool Share(SharedGroup<T>& group) {
        if (!group) return false;
        // Meeting the very same group ends the search, since the style already shares it. An equal
        // but separate group is exchanged for the held one, and the true result tells the caller
        // that pointers into the former group can no longer be used.
        for (const SharedGroup<T>& held : mHeld) {
            if (held.get() == group.get()) return false;
            if (held && held->SameValues(*group.get())) {
                group = held;
                return true;
            }
        }
        // Nothing equal was held, so this group is now offered to later styles. Being held here
        // makes it a shared group, so the style's next write goes to a copy and the held values
        // stay as they were compared. The places are used in a ring, 0, 1, 2, 3 and then 0 again:
        // a fifth distinct group pushes out the first.
        mHeld[mNext] = group;
        mNext = (mNext + 1) % kPlaces;
        return false;
    }

private:
    static constexpr size_t kPlaces = 4;
    SharedGroup<T> mHeld[kPlaces];
    size_t mNext = 0;
};

}  // namespace

// Border and box groups hold no answers of inherited reads; the text feature and content
// groups do (colour, spacing, indent, quotes), so kept answers are dropped when either is
// given up: they may point into it.
void LayoutProperties::ShareEqualGroups() {
    static RecentGroups<BorderProperties> borders;
    static RecentGroups<BoxProperties> boxes;
    static RecentGroups<FontFeatureProperties> features;
    static RecentGroups<ContentProperties> contents;
    borders.Share(mBorder);
    boxes.Share(mBox);
    // The result is stored first, and contents.Share stands to the left of the || below, so both
    // groups are offered on every call. In the opposite order a shared feature group would keep
    // the content group from being offered at all.
    const bool featuresShared = features.Share(mFontFeature);
    if (contents.Share(mContent) || featuresShared) Changed();
}

bool LayoutProperties::CreateBackgroundProperties() {
    // An existing group is left alone, so setters can call this each time without losing fields
    // written earlier.
    if (!mBackground) mBackground = std::make_unique<BackgroundProperties>();
    return true;
}
bool LayoutProperties::CreateBorderProperties() {
    // No node is handed over here or for the box group, unlike the font, list, table and content
    // groups: no border or box property is read through the parents.
    mBorder.Own();
    return true;
}
bool LayoutProperties::CreateOutlineProperties() {
    if (!mOutline) mOutline = std::make_unique<OutlineProperties>();
    return true;
}
bool LayoutProperties::CreateBoxProperties() {
    mBox.Own();
    return true;
}
bool LayoutProperties::CreatePositionProperties() {
    if (!mPosition) mPosition = std::make_unique<PositionProperties>();
    return true;
}
bool LayoutProperties::CreateFontProperties() {
    if (!mFont) mFont = std::make_unique<FontProperties>(mNode);
    return true;
}
bool LayoutProperties::CreateFontFeatureProperties() {
    // Setters still go through Writable after this call, because that is where a group shared with
    // other styles is copied.
    mFontFeature.Make(mNode);
    return true;
}
bool LayoutProperties::CreateListProperties() {
    if (!mList) mList = std::make_unique<ListProperties>(mNode);
    return true;
}
bool LayoutProperties::CreateTableProperties() {
    if (!mTable) mTable = std::make_unique<TableProperties>(mNode);
    return true;
}
bool LayoutProperties::CreateContentProperties() {
    mContent.Make(mNode);
    return true;
}

const LayoutProperties* LayoutProperties::GetParentLayoutProperties(const LayoutProperties* asking, Node* node) {
    if (!node) return nullptr;
    if (!sCheckReflow) {
        // A node that holds another style than the asking one makes that style the next step: this
        // is how a pseudo-element inherits from its own element. If the node holds none, null is
        // returned and the walk ends.
        const LayoutProperties* own = node->GetLayoutPropertiesIfAny();
        if (own != asking) return own;
    }
    // A parent without a style also gives null and ends the walk, even if styles lie further up;
    // the read then answers the initial value.
    Node* parent = node->GetRealParent();
    return parent ? parent->GetLayoutPropertiesIfAny() : nullptr;
}

template <typename T>
bool LayoutProperties::Kept(InheritSlot slot, T& value) const {
    const InheritCache& cache = CacheOf(this);
    // Another style may have taken the place, the epoch may have moved on, or this slot may not
    // have been filled yet. In each case value is left untouched and the caller goes on with its
    // step.
    if (cache.owner != this || cache.epoch != sInheritEpoch || !(cache.kept & (1u << slot))) return false;
    // The type picks the array, so a getter's type and its slot have to agree: pointer types need
    // a slot from kSlotFirstRecord on, plain values one before it. A mismatch would index outside
    // the array.
    if constexpr (std::is_pointer_v<T>)
        value = static_cast<T>(cache.records[slot - kSlotFirstRecord]);
    else
        value = T(cache.values[slot]);
    return true;
}

template <typename T>
void LayoutProperties::Keep(InheritSlot slot, T value) const {
    InheritCache& cache = CacheOf(this);
    // Taking over a place clears only the bits. The old values and records can stay, since they
    // are not read until their bit is set again. The method can be const because the table lies
    // outside the style.
    if (cache.owner != this || cache.epoch != sInheritEpoch) {
        cache.owner = this;
        cache.epoch = sInheritEpoch;
        cache.kept = 0;
    }
    if constexpr (std::is_pointer_v<T>)
        cache.records[slot - kSlotFirstRecord] = value;
    else
        cache.values[slot] = int16_t(value);
    cache.kept |= 1u << slot;
}

// The walk stops at the first style that decides the value or kept it from an earlier read;
// every style passed on the way keeps the answer. The styles passed are stacked on one list
// shared by all reads (a read inside a step stacks above and takes its own off again).
template <typename T, typename Step>
T LayoutProperties::ReadInherited(InheritSlot slot, T initial, Step step) const {
    T value = initial;
    if (sCheckReflow) {
        // A comparison resolves through the real parents: a pseudo-element's answer differs
        // from the one kept, and nothing found here is kept.
        for (const LayoutProperties* s = this; s;) {
            const LayoutProperties* next = nullptr;
            if (step(s, value, next, slot)) return value;
            s = next;
        }
        return initial;
    }
    // Take a cell, its row and their table, where only the table sets the property. The cell and
    // the row are passed and stacked, the table's step decides, and both then keep the table's
    // value. The next read of either ends at Kept on its first turn. The table keeps nothing for
    // itself, as its own group answers at once.
    static std::vector<std::pair<const LayoutProperties*, InheritSlot>> passed;
    const size_t base = passed.size();
    for (const LayoutProperties* s = this; s;) {
        if (s->Kept(slot, value)) break;
        const LayoutProperties* next = nullptr;
        // The step may switch the slot for the rest of the walk, as the one in GetWhiteSpace does.
        // This style was asked under the old slot, so its answer has to be kept under that one.
        const InheritSlot at = slot;
        if (step(s, value, next, slot)) break;
        passed.emplace_back(s, at);
        s = next;
        // A chain that ends undecided has an answer too. The initial value is kept for the styles
        // passed, so an unset property does not walk to the top again on the next read.
        if (!s) value = initial;
    }
    // The entries run from the asking style upwards. If two of them fall on the same place in the
    // table, the later one takes it and the other walks again when it is next read.
    for (size_t i = base; i < passed.size(); ++i) passed[i].first->Keep(passed[i].second, value);
    passed.resize(base);
    return value;
}

// ---- The setter and getter shapes ----
//
// Setters write through Writable: a group the style shares with others is copied first.
// Inherited getters walk up through GetParentLayoutProperties (ReadInherited) until a style
// that set the property: the depth of the tree never reaches the stack.

// The step of an inherited read of a property kept in a group: the style's own value when set
// there, else the style it inherits from.
#define TOLM_INHERIT_STEP(Name, Type, group, read)                                            \
    [](const LayoutProperties* s, Type& value, const LayoutProperties*& next, InheritSlot&) { \
        if (s->group && s->IsSet(StyleBit::Name)) {                                           \
            value = read;                                                                     \
            return true;                                                                      \
        }                                                                                     \
        next = GetParentLayoutProperties(s, s->mNode);                                        \
        return false;                                                                         \
    }

// The getter does not look at the parents. It needs the mark as well as the group: after
// SetBorderStyleTop alone the border group exists, yet GetBorderStyleLeft still answers the
// initial kCSSValueNone.
#define TOLM_STYLE_VALUE(Name, group, Create, field, Type, initial) \
    void LayoutProperties::Set##Name(Type value) {                  \
        Create();                                                   \
        Writable(group)->field = value;                             \
        Mark(StyleBit::Name);                                       \
    }                                                               \
    Type LayoutProperties::Get##Name() const { return group && IsSet(StyleBit::Name) ? group->field : Type(initial); }

// The getter starts the walk at this style, whose own step tests group and mark. A property added
// with this macro needs a kSlot constant of the same name placed before kSlotFirstRecord, as its
// answer is kept as a plain value.
#define TOLM_STYLE_INHERITED_VALUE(Name, group, Create, field, Type, initial)                                          \
    void LayoutProperties::Set##Name(Type value) {                                                                     \
        Create();                                                                                                      \
        Writable(group)->field = value;                                                                                \
        Mark(StyleBit::Name);                                                                                          \
    }                                                                                                                  \
    Type LayoutProperties::Get##Name() const {                                                                         \
        return ReadInherited<Type>(kSlot##Name, Type(initial), TOLM_INHERIT_STEP(Name, Type, group, s->group->field)); \
    }

// A CSS2Unit kept inline in its group: the getter answers the field's address or a default.
#define TOLM_STYLE_UNIT(Name, group, Create, field, initial)              \
    void LayoutProperties::Set##Name(const CSS2Unit* value) {             \
        Create();                                                         \
        if (value) Writable(group)->field = *value;                       \
        Mark(StyleBit::Name);                                             \
    }                                                                     \
    const CSS2Unit* LayoutProperties::Get##Name() const {                 \
        return group && IsSet(StyleBit::Name) ? &group->field : &initial; \
    }

// An owned record (std::optional): null stored with the mark set is a valid value.
#define TOLM_STYLE_RECORD(Name, group, Create, field, Type, initial)                            \
    void LayoutProperties::Set##Name(const Type* value) {                                       \
        Create();                                                                               \
        DisplayProperties::Set(Writable(group)->field, value);                                  \
        Mark(StyleBit::Name);                                                                   \
    }                                                                                           \
    const Type* LayoutProperties::Get##Name() const {                                           \
        return group && IsSet(StyleBit::Name) ? DisplayProperties::Get(group->field) : initial; \
    }

// The pointer returned leads into the group of whichever style decided, perhaps a distant
// ancestor, so it must not be held past a change to that style. A null record with its mark set
// decides too, and hides what the ancestors have. The slot must be one for pointers.
#define TOLM_STYLE_INHERITED_RECORD(Name, group, Create, field, Type)                              \
    void LayoutProperties::Set##Name(const Type* value) {                                          \
        Create();                                                                                  \
        DisplayProperties::Set(Writable(group)->field, value);                                     \
        Mark(StyleBit::Name);                                                                      \
    }                                                                                              \
    const Type* LayoutProperties::Get##Name() const {                                              \
        return ReadInherited<const Type*>(                                                         \
            kSlot##Name, nullptr,                                                                  \
            TOLM_INHERIT_STEP(Name, const Type*, group, DisplayProperties::Get(s->group->field))); \
    }

// A null string empties the field but still sets the mark, which records that there is to be no
// image. Only the setter is shared: the background image is read from its own style alone, the
// list image through the ancestors.
#define TOLM_STYLE_STRING(Name, group, Create, field)   \
    void LayoutProperties::Set##Name(const char* url) { \
        Create();                                       \
        if (url)                                        \
            Writable(group)->field = url;               \
        else                                            \
            Writable(group)->field.reset();             \
        Mark(StyleBit::Name);                           \
    }

// ---- Background ----

TOLM_STYLE_VALUE(BackgroundScrolling, mBackground, CreateBackgroundProperties, scroll, bool, true)
TOLM_STYLE_RECORD(BackgroundColor, mBackground, CreateBackgroundProperties, color, CSS2Color, nullptr)
TOLM_STYLE_STRING(BackgroundImage, mBackground, CreateBackgroundProperties, image)

const char* LayoutProperties::GetBackgroundImage() const {
    // An unset image and one set to null look the same to the caller. AddTo tells them apart by
    // the mark and passes the null on, which overrides an image in the target.
    return mBackground && IsSet(StyleBit::BackgroundImage) && mBackground->image ? mBackground->image->c_str()
                                                                                 : nullptr;
}

// Both axes share one mark, so after this call the two getters answer from the group together;
// there is no state in which only one of them is set.
void LayoutProperties::SetBackgroundPosition(const CSS2Unit* x, const CSS2Unit* y) {
    CreateBackgroundProperties();
    mBackground->SetPosition(x, y);
    Mark(StyleBit::BackgroundPosition);
}
// Gives the address of the group's field or of a static default and so is never null. The repeat
// getters below follow the same pattern with true as their default.
const CSS2Unit* LayoutProperties::GetBackgroundPositionX() const {
    return mBackground && IsSet(StyleBit::BackgroundPosition) ? &mBackground->positionX : &BackgroundProperties::sPosX;
}
const CSS2Unit* LayoutProperties::GetBackgroundPositionY() const {
    return mBackground && IsSet(StyleBit::BackgroundPosition) ? &mBackground->positionY : &BackgroundProperties::sPosY;
}

void LayoutProperties::SetBackgroundRepeat(bool x, bool y) {
    CreateBackgroundProperties();
    mBackground->repeatX = x;
    mBackground->repeatY = y;
    Mark(StyleBit::BackgroundRepeat);
}
bool LayoutProperties::GetBackgroundRepeatX() const {
    return mBackground && IsSet(StyleBit::BackgroundRepeat) ? mBackground->repeatX : true;
}
bool LayoutProperties::GetBackgroundRepeatY() const {
    return mBackground && IsSet(StyleBit::BackgroundRepeat) ? mBackground->repeatY : true;
}

// ---- Borders ----

TOLM_STYLE_RECORD(BorderColorTop, mBorder, CreateBorderProperties, colorTop, CSS2Color, nullptr)
TOLM_STYLE_RECORD(BorderColorLeft, mBorder, CreateBorderProperties, colorLeft, CSS2Color, nullptr)
TOLM_STYLE_RECORD(BorderColorBottom, mBorder, CreateBorderProperties, colorBottom, CSS2Color, nullptr)
TOLM_STYLE_RECORD(BorderColorRight, mBorder, CreateBorderProperties, colorRight, CSS2Color, nullptr)
TOLM_STYLE_RECORD(BorderColorsTop, mBorder, CreateBorderProperties, colorsTop, ColorList, nullptr)
TOLM_STYLE_RECORD(BorderColorsLeft, mBorder, CreateBorderProperties, colorsLeft, ColorList, nullptr)
TOLM_STYLE_RECORD(BorderColorsBottom, mBorder, CreateBorderProperties, colorsBottom, ColorList, nullptr)
TOLM_STYLE_RECORD(BorderColorsRight, mBorder, CreateBorderProperties, colorsRight, ColorList, nullptr)
TOLM_STYLE_UNIT(BorderWidthTop, mBorder, CreateBorderProperties, widthTop, BorderProperties::sWidthTop)
TOLM_STYLE_UNIT(BorderWidthLeft, mBorder, CreateBorderProperties, widthLeft, BorderProperties::sWidthLeft)
TOLM_STYLE_UNIT(BorderWidthBottom, mBorder, CreateBorderProperties, widthBottom, BorderProperties::sWidthBottom)
TOLM_STYLE_UNIT(BorderWidthRight, mBorder, CreateBorderProperties, widthRight, BorderProperties::sWidthRight)
TOLM_STYLE_VALUE(BorderStyleTop, mBorder, CreateBorderProperties, styleTop, int16_t, kCSSValueNone)
TOLM_STYLE_VALUE(BorderStyleLeft, mBorder, CreateBorderProperties, styleLeft, int16_t, kCSSValueNone)
TOLM_STYLE_VALUE(BorderStyleBottom, mBorder, CreateBorderProperties, styleBottom, int16_t, kCSSValueNone)
TOLM_STYLE_VALUE(BorderStyleRight, mBorder, CreateBorderProperties, styleRight, int16_t, kCSSValueNone)

// ---- Box ----

TOLM_STYLE_RECORD(MarginTop, mBox, CreateBoxProperties, marginTop, CSS2Unit, &BoxProperties::sMarginTop)
TOLM_STYLE_RECORD(MarginLeft, mBox, CreateBoxProperties, marginLeft, CSS2Unit, &BoxProperties::sMarginLeft)
TOLM_STYLE_RECORD(MarginRight, mBox, CreateBoxProperties, marginRight, CSS2Unit, &BoxProperties::sMarginRight)

void LayoutProperties::SetMarginBottom(const CSS2Unit* margin, bool author) {
    CreateBoxProperties();
    DisplayProperties::Set(mBox.Own()->marginBottom, margin);
    // The flag lies in the style and not in the box group, so ShareEqualGroups can join two equal
    // boxes whose flags differ and each style keeps its own. The last call decides it.
    mAuthorMarginBottom = author;
    Mark(StyleBit::MarginBottom);
}
const CSS2Unit* LayoutProperties::GetMarginBottom() const {
    return mBox && IsSet(StyleBit::MarginBottom) ? DisplayProperties::Get(mBox->marginBottom)
                                                 : &BoxProperties::sMarginBottom;
}

// Paddings lie inline in the group, so null is not a value for them: SetPaddingTop(nullptr) sets
// the mark and leaves the field as it was. The widths and heights that follow are optional
// records, where null can be stored and is also the answer when unset.
TOLM_STYLE_UNIT(PaddingTop, mBox, CreateBoxProperties, paddingTop, BoxProperties::sPaddingTop)
TOLM_STYLE_UNIT(PaddingLeft, mBox, CreateBoxProperties, paddingLeft, BoxProperties::sPaddingLeft)
TOLM_STYLE_UNIT(PaddingBottom, mBox, CreateBoxProperties, paddingBottom, BoxProperties::sPaddingBottom)
TOLM_STYLE_UNIT(PaddingRight, mBox, CreateBoxProperties, paddingRight, BoxProperties::sPaddingRight)
TOLM_STYLE_RECORD(Width, mBox, CreateBoxProperties, width, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(MinWidth, mBox, CreateBoxProperties, minWidth, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(MaxWidth, mBox, CreateBoxProperties, maxWidth, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(Height, mBox, CreateBoxProperties, height, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(MinHeight, mBox, CreateBoxProperties, minHeight, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(MaxHeight, mBox, CreateBoxProperties, maxHeight, CSS2Unit, nullptr)

// ---- Position ----

TOLM_STYLE_RECORD(Top, mPosition, CreatePositionProperties, top, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(Left, mPosition, CreatePositionProperties, left, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(Bottom, mPosition, CreatePositionProperties, bottom, CSS2Unit, nullptr)
TOLM_STYLE_RECORD(Right, mPosition, CreatePositionProperties, right, CSS2Unit, nullptr)
TOLM_STYLE_VALUE(Position, mPosition, CreatePositionProperties, position, int16_t, kCSSValueStatic)
TOLM_STYLE_VALUE(Float, mPosition, CreatePositionProperties, floating, int16_t, kCSSValueNone)
TOLM_STYLE_RECORD(ZIndex, mPosition, CreatePositionProperties, zIndex, int32_t, nullptr)
TOLM_STYLE_VALUE(Clear, mPosition, CreatePositionProperties, clear, int16_t, kCSSValueNone)

// ---- Font ----

TOLM_STYLE_INHERITED_VALUE(FontStretch, mFontFeature, CreateFontFeatureProperties, stretch, int16_t, kCSSValueNormal)
TOLM_STYLE_INHERITED_VALUE(FontStyle, mFont, CreateFontProperties, style, int16_t, kCSSValueNormal)
TOLM_STYLE_INHERITED_VALUE(FontVariant, mFontFeature, CreateFontFeatureProperties, variant, int16_t, kCSSValueNormal)
TOLM_STYLE_INHERITED_VALUE(FontWeight, mFont, CreateFontProperties, weight, int16_t, kCSSValueNormal)
TOLM_STYLE_RECORD(FontSize, mFont, CreateFontProperties, size, CSS2Length, nullptr)
TOLM_STYLE_INHERITED_RECORD(FontFamily, mFont, CreateFontProperties, family, FontFamilyList)
TOLM_STYLE_INHERITED_VALUE(TextTransform, mFontFeature, CreateFontFeatureProperties, transform, int16_t, kCSSValueNone)
TOLM_STYLE_INHERITED_VALUE(TextAlign, mFontFeature, CreateFontFeatureProperties, align, int16_t, kCSSValueLeft)
TOLM_STYLE_VALUE(TextDecoration, mFont, CreateFontProperties, decoration, int16_t, 0)
TOLM_STYLE_INHERITED_RECORD(TextShadow, mFont, CreateFontProperties, shadow, TextShadowList)
TOLM_STYLE_INHERITED_RECORD(WordSpacing, mFontFeature, CreateFontFeatureProperties, wordSpacing, CSS2Unit)
TOLM_STYLE_INHERITED_RECORD(LetterSpacing, mFontFeature, CreateFontFeatureProperties, letterSpacing, CSS2Unit)

void LayoutProperties::SetTextIndent(const CSS2Unit* indent) {
    CreateFontFeatureProperties();
    // A null indent leaves the field alone but the mark is still set, so the style then answers
    // with its own field and no longer with its parent's.
    if (indent) Writable(mFontFeature)->textIndent = *indent;
    Mark(StyleBit::TextIndent);
}
const CSS2Unit* LayoutProperties::GetTextIndent() const {
    // Written by hand because the answer is the address of an inline unit, which neither inherited
    // macro gives. The chain ends in a static default, so callers do not get null.
    return ReadInherited<const CSS2Unit*>(
        kSlotTextIndent, &FontFeatureProperties::sTextIndent,
        TOLM_INHERIT_STEP(TextIndent, const CSS2Unit*, mFontFeature, &s->mFontFeature->textIndent));
}

void LayoutProperties::SetWhiteSpace(int16_t whiteSpace) {
    CreateFontProperties();
    mFont->whiteSpace = whiteSpace;
    Mark(StyleBit::WhiteSpace);
}

// The answer read with and without honourMarkers is kept apart: the walk goes on without
// honouring from the first table box or marker it passes.
int16_t LayoutProperties::GetWhiteSpace(bool honourMarkers) const {
    // Under the honoured slot the first style with a usable value decides. Under the plain slot
    // kCSSValueCellNoWrap is passed over, and other values count only when there is no document or
    // its mComN is set; otherwise the walk goes on to the parent.
    auto step = [](const LayoutProperties* s, int16_t& value, const LayoutProperties*& next, InheritSlot& slot) {
        const bool honour = slot == kSlotWhiteSpaceHonoured;
        // Set before the tests because both undecided exits below rely on it.
        next = GetParentLayoutProperties(s, s->mNode);
        // A negative whiteSpace counts as unset even when its mark is there.
        if (s->mFont && s->IsSet(StyleBit::WhiteSpace) && s->mFont->whiteSpace >= 0) {
            const int16_t v = s->mFont->whiteSpace;
            if (honour || v != kCSSValueCellNoWrap) {
                CascadeSettings* document = GetCascadeSettings(s->mNode);
                const bool comN = !document || document->GetCompatibilityPrefs().mComN;
                if (honour || comN) {
                    value = v;
                    return true;
                }
            }
            return false;  // read on with honourMarkers false
        }
        // Unset: only a box that is not a table passes the honouring on.
        const NodeLayoutBox* box = s->mNode ? s->mNode->GetLayoutObject() : nullptr;
        // Say a cell is asked with honouring and neither it, its row nor the table has a value. At
        // the table the slot turns plain, so a kCSSValueCellNoWrap on a cell around that table is
        // passed over and does not reach the inner text. A node without a layout box counts as no
        // table and leaves the slot as it is; once plain, the slot does not turn back.
        if (!(honour && !(box && box->IsTable()))) slot = kSlotWhiteSpacePlain;
        return false;
    };
    return ReadInherited<int16_t>(honourMarkers ? kSlotWhiteSpaceHonoured : kSlotWhiteSpacePlain, kCSSValueNormal,
                                  step);
}

void LayoutProperties::SetLineHeight(const CSS2Unit* lineHeight) {
    CreateFontProperties();
    DisplayProperties::Set(mFont->lineHeight, lineHeight);
    Mark(StyleBit::LineHeight);
}

const CSS2Unit* LayoutProperties::GetLineHeight() const {
    // The style's own value is given as stored, whatever its unit, and may be null. The unit test
    // further down applies only to heights taken from an ancestor.
    if (mFont && IsSet(StyleBit::LineHeight)) return DisplayProperties::Get(mFont->lineHeight);
    // A font group copies its parent's line height when it is made, so the nearest ancestor
    // with a font group decides even when it set no line height itself.
    for (Node* n = mNode ? mNode->GetRealParent() : nullptr; n; n = n->GetParent()) {
        // This walk is separate from ReadInherited: nothing is kept, so each read of an unset line
        // height climbs again. The first step goes to the real parent and later ones through
        // GetParent.
        const LayoutProperties* style = n->GetLayoutProperties();
        // A font group with an empty line height is passed over. The first one that has a height
        // ends the search: a plain number such as 1.5 or the normal unit is handed on, while a
        // height in another unit gives null and ancestors further up are not asked.
        if (style && style->mFont && style->mFont->lineHeight)
            return style->mFont->lineHeight->unit == kCSSUnitNumber || style->mFont->lineHeight->unit == kCSSUnitNormal
                       ? &*style->mFont->lineHeight
                       : nullptr;
    }
    return nullptr;
}

// ---- Lists ----

TOLM_STYLE_INHERITED_VALUE(ListStyleType, mList, CreateListProperties, type, int16_t, kCSSValueDisc)
TOLM_STYLE_INHERITED_VALUE(ListStylePosition, mList, CreateListProperties, position, int16_t, kCSSValueOutside)
TOLM_STYLE_STRING(ListStyleImage, mList, CreateListProperties, image)
TOLM_STYLE_RECORD(MarkerOffset, mList, CreateListProperties, markerOffset, CSS2Unit, nullptr)

const char* LayoutProperties::GetListStyleImage() const {
    // A list image set to null ends the walk with null, so a list can switch off the image of the
    // list around it. The text belongs to the deciding style's list group and lives no longer than
    // that.
    return ReadInherited<const char*>(
        kSlotListStyleImage, nullptr,
        TOLM_INHERIT_STEP(ListStyleImage, const char*, mList, s->mList->image ? s->mList->image->c_str() : nullptr));
}

// ---- Tables ----

TOLM_STYLE_INHERITED_VALUE(BorderCollapse, mTable, CreateTableProperties, collapse, bool, false)
TOLM_STYLE_INHERITED_VALUE(CaptionSide, mTable, CreateTableProperties, captionSide, int16_t, kCSSValueTop)
TOLM_STYLE_INHERITED_VALUE(ShowEmptyCells, mTable, CreateTableProperties, showEmptyCells, bool, true)
TOLM_STYLE_VALUE(FixedTableLayout, mTable, CreateTableProperties, fixedLayout, bool, false)

void LayoutProperties::SetBorderSpacing(const CSS2Unit* horizontal, const CSS2Unit* vertical) {
    CreateTableProperties();
    // Each axis may be null and then keeps what the group holds. The single mark covers both, so
    // setting one axis also stops the other from being inherited.
    if (horizontal) mTable->spacingH = *horizontal;
    if (vertical) mTable->spacingV = *vertical;
    Mark(StyleBit::BorderSpacing);
}
const CSS2Unit* LayoutProperties::GetBorderSpacingH() const {
    // The two axes share a mark but need a slot each, because the kept answers are different
    // addresses. Both walks stop at the same style.
    return ReadInherited<const CSS2Unit*>(
        kSlotBorderSpacingH, &TableProperties::sSpacingH,
        TOLM_INHERIT_STEP(BorderSpacing, const CSS2Unit*, mTable, &s->mTable->spacingH));
}
const CSS2Unit* LayoutProperties::GetBorderSpacingV() const {
    return ReadInherited<const CSS2Unit*>(
        kSlotBorderSpacingV, &TableProperties::sSpacingV,
        TOLM_INHERIT_STEP(BorderSpacing, const CSS2Unit*, mTable, &s->mTable->spacingV));
}

// ---- Outline ----

TOLM_STYLE_RECORD(OutlineColor, mOutline, CreateOutlineProperties, color, CSS2Color, nullptr)
TOLM_STYLE_UNIT(OutlineWidth, mOutline, CreateOutlineProperties, width, OutlineProperties::sBorderWidth)
TOLM_STYLE_VALUE(OutlineStyle, mOutline, CreateOutlineProperties, style, int16_t, kCSSValueNone)

// ---- Content ----

void LayoutProperties::SetColor(const CSS2Color* color) {
    CreateContentProperties();
    DisplayProperties::Set(Writable(mContent)->color, color);
    Mark(StyleBit::Color);
}

// Unlike the other inherited properties, a pseudo-element style reads the colour of its
// element's parent, not of the element.
const CSS2Color* LayoutProperties::GetColor() const {
    // The style's own colour is tested before the table rule, so a table with a colour set keeps
    // it in every kind of page.
    auto step = [](const LayoutProperties* s, const CSS2Color*& value, const LayoutProperties*& next, InheritSlot&) {
        if (s->mContent && s->IsSet(StyleBit::Color)) {
            value = DisplayProperties::Get(s->mContent->color);
            return true;
        }
        Node* node = s->mNode;
        // Leaving next null ends the walk, and the answer is the initial null.
        if (!node) return false;
        // A table in a page without a recognised doctype starts again from the document's
        // text colour.
        if (node->GetTag() == kTagTable && node->IsElement()) {
            CascadeSettings* document = GetCascadeSettings(node);
            // Missing settings count as doctype level 0. Returning true with null is a decision
            // and not a gap: with a red body and an uncoloured table at level 0, a cell and its
            // row both keep null and the walk does not reach the body.
            if (!document || document->GetDoctypeLevel() == 0) {
                value = nullptr;
                return true;
            }
        }
        Node* parent = node->GetRealParent();
        next = parent ? parent->GetLayoutProperties() : nullptr;
        return false;
    };
    return ReadInherited<const CSS2Color*>(kSlotColor, nullptr, step);
}

// Sharing a group does not mean inheriting alike. Cursor, direction, visibility and quotes are
// read through the parents, while overflow, clip, content and the counters answer from this style
// only.
TOLM_STYLE_INHERITED_VALUE(Cursor, mContent, CreateContentProperties, cursor, int16_t, kCSSValueAuto)
TOLM_STYLE_INHERITED_VALUE(LTRDirection, mContent, CreateContentProperties, ltr, bool, true)
TOLM_STYLE_VALUE(Overflow, mContent, CreateContentProperties, overflow, int16_t, kCSSValueVisible)
TOLM_STYLE_INHERITED_VALUE(Visibility, mContent, CreateContentProperties, visibility, int16_t, kCSSValueVisible)
TOLM_STYLE_VALUE(UnicodeBidi, mContent, CreateContentProperties, unicodeBidi, int16_t, kCSSValueNormal)
TOLM_STYLE_RECORD(Clip, mContent, CreateContentProperties, clip, CSS2Rect, nullptr)
TOLM_STYLE_INHERITED_RECORD(Quotes, mContent, CreateContentProperties, quotes, QuotesList)
TOLM_STYLE_RECORD(Content, mContent, CreateContentProperties, content, ContentList, nullptr)
TOLM_STYLE_RECORD(CounterReset, mContent, CreateContentProperties, counterReset, CounterList, nullptr)
TOLM_STYLE_RECORD(CounterIncrement, mContent, CreateContentProperties, counterIncrement, CounterList, nullptr)

void LayoutProperties::SetDisplay(int16_t display) {
    // Display lies in the style itself and needs no group. The value holds even without the mark;
    // the mark makes AddTo copy it.
    mDisplay = display;
    Mark(StyleBit::Display);
}

void LayoutProperties::SetVAlign(const CSS2Length* align) {
    CreateContentProperties();
    // As with the text indent, null sets the mark and leaves the field as it is. Unlike the
    // indent, the getter does not ask the parents.
    if (align) Writable(mContent)->vAlign = *align;
    Mark(StyleBit::VAlign);
}
const CSS2Length* LayoutProperties::GetVAlign() const {
    return mContent && IsSet(StyleBit::VAlign) ? &mContent->vAlign : &ContentProperties::sVAlign;
}

// ---- Copies ----

void LayoutProperties::AddTo(LayoutProperties* t) const {
    // Marked values are read with the getters and written with the target's setters, so the target
    // gets marks and groups of its own and its kept answers follow. A marked property overrides
    // the target's value; one that is not marked here leaves the target's as it was.
    if (!t) return;
    using B = StyleBit;
    if (IsSet(B::BackgroundScrolling)) t->SetBackgroundScrolling(GetBackgroundScrolling());
    if (IsSet(B::BackgroundColor)) t->SetBackgroundColor(GetBackgroundColor());
    if (IsSet(B::BackgroundImage)) t->SetBackgroundImage(GetBackgroundImage());
    if (IsSet(B::BackgroundPosition)) t->SetBackgroundPosition(GetBackgroundPositionX(), GetBackgroundPositionY());
    if (IsSet(B::BackgroundRepeat)) t->SetBackgroundRepeat(GetBackgroundRepeatX(), GetBackgroundRepeatY());
    if (IsSet(B::BorderColorTop)) t->SetBorderColorTop(GetBorderColorTop());
    if (IsSet(B::BorderColorLeft)) t->SetBorderColorLeft(GetBorderColorLeft());
    if (IsSet(B::BorderColorBottom)) t->SetBorderColorBottom(GetBorderColorBottom());
    if (IsSet(B::BorderColorRight)) t->SetBorderColorRight(GetBorderColorRight());
    if (IsSet(B::BorderWidthTop)) t->SetBorderWidthTop(GetBorderWidthTop());
    if (IsSet(B::BorderWidthLeft)) t->SetBorderWidthLeft(GetBorderWidthLeft());
    if (IsSet(B::BorderWidthBottom)) t->SetBorderWidthBottom(GetBorderWidthBottom());
    if (IsSet(B::BorderWidthRight)) t->SetBorderWidthRight(GetBorderWidthRight());
    if (IsSet(B::BorderStyleTop)) t->SetBorderStyleTop(GetBorderStyleTop());
    if (IsSet(B::BorderStyleLeft)) t->SetBorderStyleLeft(GetBorderStyleLeft());
    if (IsSet(B::BorderStyleBottom)) t->SetBorderStyleBottom(GetBorderStyleBottom());
    if (IsSet(B::BorderStyleRight)) t->SetBorderStyleRight(GetBorderStyleRight());
    if (IsSet(B::MarginTop)) t->SetMarginTop(GetMarginTop());
    if (IsSet(B::MarginLeft)) t->SetMarginLeft(GetMarginLeft());
    // The author flag travels with the margin, as the setter would otherwise have nothing to say
    // where the value came from.
    if (IsSet(B::MarginBottom)) t->SetMarginBottom(GetMarginBottom(), mAuthorMarginBottom);
    if (IsSet(B::MarginRight)) t->SetMarginRight(GetMarginRight());
    if (IsSet(B::PaddingTop)) t->SetPaddingTop(GetPaddingTop());
    if (IsSet(B::PaddingLeft)) t->SetPaddingLeft(GetPaddingLeft());
    if (IsSet(B::PaddingBottom)) t->SetPaddingBottom(GetPaddingBottom());
    if (IsSet(B::PaddingRight)) t->SetPaddingRight(GetPaddingRight());
    if (IsSet(B::Width)) t->SetWidth(GetWidth());
    if (IsSet(B::MinWidth)) t->SetMinWidth(GetMinWidth());
    if (IsSet(B::MaxWidth)) t->SetMaxWidth(GetMaxWidth());
    if (IsSet(B::Height)) t->SetHeight(GetHeight());
    if (IsSet(B::MinHeight)) t->SetMinHeight(GetMinHeight());
    if (IsSet(B::MaxHeight)) t->SetMaxHeight(GetMaxHeight());
    if (IsSet(B::Top)) t->SetTop(GetTop());
    if (IsSet(B::Left)) t->SetLeft(GetLeft());
    if (IsSet(B::Bottom)) t->SetBottom(GetBottom());
    if (IsSet(B::Right)) t->SetRight(GetRight());
    if (IsSet(B::Position)) t->SetPosition(GetPosition());
    if (IsSet(B::Float)) t->SetFloat(GetFloat());
    if (IsSet(B::ZIndex)) t->SetZIndex(GetZIndex());
    if (IsSet(B::Clear)) t->SetClear(GetClear());
    if (IsSet(B::TextDecoration)) t->SetTextDecoration(GetTextDecoration());
    if (IsSet(B::MarkerOffset)) t->SetMarkerOffset(GetMarkerOffset());
    if (IsSet(B::FixedTableLayout)) t->SetFixedTableLayout(GetFixedTableLayout());
    if (IsSet(B::OutlineColor)) t->SetOutlineColor(GetOutlineColor());
    if (IsSet(B::OutlineWidth)) t->SetOutlineWidth(GetOutlineWidth());
    if (IsSet(B::OutlineStyle)) t->SetOutlineStyle(GetOutlineStyle());
    if (IsSet(B::Display)) t->SetDisplay(mDisplay);
    if (IsSet(B::Overflow)) t->SetOverflow(GetOverflow());
    if (IsSet(B::UnicodeBidi)) t->SetUnicodeBidi(GetUnicodeBidi());
    if (IsSet(B::VAlign)) t->SetVAlign(GetVAlign());
    if (IsSet(B::Clip)) t->SetClip(GetClip());
    if (IsSet(B::Content)) t->SetContent(GetContent());
    if (IsSet(B::CounterReset)) t->SetCounterReset(GetCounterReset());
    if (IsSet(B::CounterIncrement)) t->SetCounterIncrement(GetCounterIncrement());
    // The inherited properties are copied by InheritTo alone, so the two lists do not overlap.
    InheritTo(t);
}

// Called by itself, this hands on only the properties a child would take from its parent, and
// leaves the target's box, borders and position untouched. The mark is tested first because these
// getters climb to the ancestors: without the test, an inherited value would be written into the
// target as if it had been set.
void LayoutProperties::InheritTo(LayoutProperties* t) const {
    if (!t) return;
    using B = StyleBit;
    if (IsSet(B::BorderCollapse)) t->SetBorderCollapse(GetBorderCollapse());
    if (IsSet(B::BorderSpacing)) t->SetBorderSpacing(GetBorderSpacingH(), GetBorderSpacingV());
    if (IsSet(B::CaptionSide)) t->SetCaptionSide(GetCaptionSide());
    if (IsSet(B::Color)) t->SetColor(GetColor());
    if (IsSet(B::LTRDirection)) t->SetLTRDirection(GetLTRDirection());
    if (IsSet(B::Cursor)) t->SetCursor(GetCursor());
    if (IsSet(B::ShowEmptyCells)) t->SetShowEmptyCells(GetShowEmptyCells());
    if (IsSet(B::FontStretch)) t->SetFontStretch(GetFontStretch());
    if (IsSet(B::FontStyle)) t->SetFontStyle(GetFontStyle());
    if (IsSet(B::FontVariant)) t->SetFontVariant(GetFontVariant());
    if (IsSet(B::FontWeight)) t->SetFontWeight(GetFontWeight());
    // The font size is copied with the inherited properties although its getter does not climb: on
    // a style that sets none it answers null.
    if (IsSet(B::FontSize)) t->SetFontSize(GetFontSize());
    if (IsSet(B::TextShadow)) t->SetTextShadow(GetTextShadow());
    if (IsSet(B::FontFamily)) t->SetFontFamily(GetFontFamily());
    if (IsSet(B::LineHeight)) t->SetLineHeight(GetLineHeight());
    if (IsSet(B::LetterSpacing)) t->SetLetterSpacing(GetLetterSpacing());
    if (IsSet(B::WordSpacing)) t->SetWordSpacing(GetWordSpacing());
    if (IsSet(B::ListStyleType)) t->SetListStyleType(GetListStyleType());
    if (IsSet(B::ListStylePosition)) t->SetListStylePosition(GetListStylePosition());
    if (IsSet(B::ListStyleImage)) t->SetListStyleImage(GetListStyleImage());
    if (IsSet(B::Quotes)) t->SetQuotes(GetQuotes());
    if (IsSet(B::TextAlign)) t->SetTextAlign(GetTextAlign());
    if (IsSet(B::TextIndent)) t->SetTextIndent(GetTextIndent());
    if (IsSet(B::TextTransform)) t->SetTextTransform(GetTextTransform());
    if (IsSet(B::Visibility)) t->SetVisibility(GetVisibility());
    // Read with honouring so that a kCSSValueCellNoWrap set here is copied as it is. Under the
    // plain slot it would be passed over, and the value of some ancestor would be written to the
    // target instead.
    if (IsSet(B::WhiteSpace)) t->SetWhiteSpace(GetWhiteSpace(true));
}
