#include "document/layout/TextLayoutObject.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/PaintSettings.h"
#include "document/style/CSSIdentifiers.h"
#include "document/style/LayoutProperties.h"
#include "document/style/StyleObject.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/Node.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"
#include "platform/text/UTF.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr UniChar kNoBreakSpace = 0x00A0;
// StyleObject::companion values.
constexpr UInt8 kSmallCapitals = 1;
constexpr UInt8 kWordSpaces = 2;
constexpr UniChar kSharpS = 0x00DF;
// Widths above this mean "no limit": only hard breaks count.
constexpr int32_t kNoLimit = 10000;
// Pre-formatted text starts a new segment after this many line breaks or characters.
constexpr int32_t kMaxSegmentBreaks = 150;
constexpr int32_t kMaxSegmentChars = 4000;

int32_t RoundPixels(double v) { return int32_t(std::lround(v)); }

const LayoutProperties* StyleOf(Node* node) { return node ? node->GetLayoutPropertiesIfAny() : nullptr; }

// The white-space mode as the text style keeps it.
uint8_t WhiteSpaceMode(int16_t keyword) {
    switch (keyword) {
        case kCSSValuePre: return 1;
        case kCSSValueNowrap: return 2;
        case kCSSValuePreWrap: return 3;
        case kCSSValuePreLine: return 4;
        case kCSSValueCellNoWrap: return 5;
        default: return 0;
    }
}

bool IsObjectNode(Node* node) {
    if (!node || !node->IsElement()) return false;
    if (node->IsReplaced()) return true;
    if (node->IsInlineContainer()) return false;
    return node->IsInlineBlock() || node->IsInlineTable();
}

// The floating box made for a ::first-letter: a generated box that floats inside an inline
// container (other generated boxes that float stay beside the containers).
bool IsFirstLetterBox(Node* node) {
    if (!node || !node->IsHelperNode() || !node->HasFlag(Node::kFlagBeforeContentBox)) return false;
    const LayoutObject* box = LayoutObject::Of(node);
    return box && box->IsFloating() && node->GetParent() && node->GetParent()->IsInlineContainer();
}

int32_t BoxTotalHeight(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    return box ? box->GetTotalHeight() : 0;
}

}  // namespace

// ---------------------------------------------------------------- TextLayoutCache

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

// Never destroyed: contexts of trees that outlive main's statics still give their layouts back.
TextLayoutCache& TextLayoutCache::Shared() {
    static TextLayoutCache* pool = new TextLayoutCache;
    return *pool;
}

TextLayout* TextLayoutCache::CreateTextLayout() {
    int32_t i = 0;
    if (!mKept.empty()) {
        i = mKept.back();
        mKept.pop_back();
    } else {
        if (mEmpty.empty()) {
            const size_t old = mEntries.size();
            const size_t grown = std::max<size_t>(32, old * 2);
            if (grown > size_t(INT32_MAX)) return nullptr;
            mEntries.resize(grown);
            // Lowest index on top, so a new pool hands its entries out in order.
            for (size_t e = grown; e > old; --e) mEmpty.push_back(int32_t(e - 1));
        }
        i = mEmpty.back();
        mEmpty.pop_back();
    }
    Entry& entry = mEntries[size_t(i)];
    if (!entry.layout) {
        entry.layout = std::make_unique<TextLayout>();
        mIndex[entry.layout.get()] = i;
    }
    entry.inUse = true;
    ++mInUse;
    return entry.layout.get();
}

void TextLayoutCache::Free(TextLayout* layout) {
    if (!layout) return;
    const auto found = mIndex.find(layout);
    if (found == mIndex.end()) return;
    Entry& entry = mEntries[size_t(found->second)];
    if (!entry.inUse) return;
    layout->TextDeleted();
    entry.inUse = false;
    --mInUse;
    if (int32_t(mKept.size()) >= kKeptFree) {
        const int32_t oldest = mKept.front();
        mKept.pop_front();
        Entry& dropped = mEntries[size_t(oldest)];
        mIndex.erase(dropped.layout.get());
        dropped.layout.reset();
        mEmpty.push_back(oldest);
    }
    mKept.push_back(found->second);
    if (mEntries.size() > size_t(4 * kKeptFree) && size_t(mInUse) * 4 <= mEntries.size()) Shrink();
}

// Moves the entries in use to the front of a pool of about twice their count, the kept ones
// after them; layouts stay where they are, only their entries move.
void TextLayoutCache::Shrink() {
    const size_t size = std::bit_ceil(std::max<size_t>({32, size_t(mInUse) * 2, size_t(GetLayoutCount())}));
    std::vector<Entry> entries;
    entries.reserve(size);
    for (Entry& entry : mEntries)
        if (entry.inUse) entries.push_back(std::move(entry));
    for (int32_t& kept : mKept) {
        entries.push_back(std::move(mEntries[size_t(kept)]));
        kept = int32_t(entries.size()) - 1;
    }
    const size_t withLayouts = entries.size();
    entries.resize(size);
    mEntries = std::move(entries);

    std::unordered_map<const TextLayout*, int32_t> index;
    index.reserve(withLayouts);
    for (size_t i = 0; i < withLayouts; ++i) index[mEntries[i].layout.get()] = int32_t(i);
    mIndex = std::move(index);

    std::vector<int32_t> empty;
    empty.reserve(size - withLayouts);
    for (size_t i = size; i > withLayouts; --i) empty.push_back(int32_t(i - 1));
    mEmpty = std::move(empty);
}

void TextLayoutCache::Free() {
    mEntries.clear();
    mKept.clear();
    mEmpty.clear();
    mIndex.clear();
    mInUse = 0;
}

// ---------------------------------------------------------------- TextLayoutLine

void TextLayoutLine::AddNode(TextLayoutNode* run, int32_t runStart, int32_t runLength) {
    if (mRuns.empty()) start = runStart;
    mRuns.push_back(run);
    length += runLength;
    if (run->IsSpacer()) hasSpacer = true;
    if (LayoutObject* box = LayoutObject::Of(run->node)) {
        if (box->GetPositionKind() != LayoutObject::kPositionStatic || box->IsFloating()) plain = false;
    }
}

TextLayoutNode* TextLayoutLine::GetTextLayoutNode(int32_t index) const {
    return index >= 0 && index < int32_t(mRuns.size()) ? mRuns[size_t(index)] : nullptr;
}

void TextLayoutLine::RemoveTextLayoutNode(int32_t count) {
    if (count < int32_t(mRuns.size())) mRuns.resize(size_t(std::max(count, 0)));
    if (count == 0) mRuns.shrink_to_fit();
    mWidths.clear();
}

void TextLayoutLine::SetCachedWidth(int32_t pieceStart, int32_t pieceLength, bool ink, int32_t pieceWidth) {
    for (CachedWidth& entry : mWidths) {
        if (entry.start == pieceStart && entry.length == pieceLength && entry.ink == ink) {
            entry.width = pieceWidth;
            return;
        }
    }
    mWidths.push_back({pieceStart, pieceLength, ink, pieceWidth});
}

bool TextLayoutLine::GetCachedWidth(int32_t pieceStart, int32_t pieceLength, bool ink, int32_t& pieceWidth) const {
    if (pieceLength == 0) {
        pieceWidth = 0;
        return true;
    }
    for (const CachedWidth& entry : mWidths) {
        if (entry.start == pieceStart && entry.length == pieceLength && entry.ink == ink) {
            pieceWidth = entry.width;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- TextLayoutObject: life

TextLayoutObject::TextLayoutObject(Node* container) : mContainer(container), mPool(&TextLayoutCache::Shared()) {
    mFlags = kLastLineDirty | kOnlyWhiteSpace | kAfterWhiteSpace | kAtBlockStart;
    Node* block = GetContainerBlock();
    const LayoutProperties* style = StyleOf(block);
    Set(kLeftToRight, !style || style->GetLTRDirection());
    // Quirks: a line of replaced objects and white space gets no strut unless the page is in
    // standards mode, where line feeds count as white only inside table cells.
    LayoutDocument* document = LayoutDocument::Of(container);
    if (document && document->IsStandardsMode())
        Set(kLineFeedsWhiteInCells, true);
    else
        Set(kCollapseObjectOnlyLines, true);
    if (LayoutObject* box = LayoutObject::Of(block); box && box->GetLayoutID() == int32_t(LayoutBoxKind::kMarker))
        Set(kFloatsIgnored, true);
    CreateTextLayoutObject();
    InitializeProperties();
}

TextLayoutObject::~TextLayoutObject() { RemoveTextLayoutList(); }

Node* TextLayoutObject::GetContainerBlock() const {
    if (mContainer && mContainer->IsInlineContainer() && mContainer->GetParent()) return mContainer->GetParent();
    return mContainer;
}

void TextLayoutObject::ReadContainerProperties() {
    Node* block = GetContainerBlock();
    const LayoutProperties* style = StyleOf(block);
    mTextAlign = style ? style->GetTextAlign() : 0;
    mLineHeight = -1;
    if (style && style->IsSet(StyleBit::LineHeight)) {
        const CSS2Unit* value = style->GetLineHeight();
        if (value && (value->unit == kCSSUnitEm || value->unit == kCSSUnitEx || value->unit == kCSSUnitPixels))
            mLineHeight = int32_t(block->GetLineHeight());
    }
}

void TextLayoutObject::InitializeProperties() {
    // The floating box of a ::first-letter holds the letter alone: the pseudo-elements of the
    // block it was made for do not apply to it again.
    if (IsFirstLetterBox(GetContainerBlock())) {
        ReadContainerProperties();
        return;
    }
    bool needLine = true, needLetter = true;
    for (Node* n = GetContainerBlock(); n && n->HasFlag(Node::kFlagTextLayoutNotFinalised); n = n->GetParent()) {
        if (needLine && n->GetPseudoElementProperties(kCSSPseudoFirstLine)) {
            needLine = false;
            Set(kHasFirstLine, true);
            mFirstLineElement = n;
        }
        if (needLetter) {
            if (const LayoutProperties* letter = n->GetPseudoElementProperties(kCSSPseudoFirstLetter)) {
                needLetter = false;
                Set(kHasFirstLetter, true);
                mFirstLetterElement = n;
                const int16_t f = letter->GetFloat();
                Set(kFirstLetterFloats, f == kCSSValueLeft || f == kCSSValueRight);
            }
        }
        if (!needLine && !needLetter) break;
    }
    ReadContainerProperties();
}

void TextLayoutObject::ResetLayout() {
    mLines.clear();
    ForgetNodeInfo();
    mRuns.clear();
    mFirstLineStyles.clear();
    mFirstLetterStyle = nullptr;
    mStyles.clear();
    std::fill(mInterned.begin(), mInterned.end(), nullptr);
    mInternedCount = 0;
    mText.reset();
    mTextLength = 0;
    mTextCapacity = 0;
    mY = 0;
    mLeft = mRight = 0;
    mFirstLetterLength = 0;
    Set(kLastLineDirty | kOnlyWhiteSpace | kAfterWhiteSpace | kAtBlockStart, true);
    Set(kNonBlankTextSeen | kHasRelativeInline | kHasTextShadow | kInlineContentPending | kFirstLetterRemoved |
            kPendingNoWrap | kPendingNoWrapSpacer | kOnlyASpace,
        false);
    ResetTextLayoutList();
    ReadContainerProperties();
}

void TextLayoutObject::Finalize() {
    for (Node* n = GetContainerBlock(); n && n->HasFlag(Node::kFlagTextLayoutNotFinalised); n = n->GetParent())
        n->SetFlag(Node::kFlagTextLayoutNotFinalised, false);
}

// ---------------------------------------------------------------- segments

void TextLayoutObject::CreateTextLayoutObject() {
    if (!mSegments.empty()) mSegments.back().length = mTextLength - mSegments.back().start;
    TextLayoutSegment segment;
    segment.layout = mPool->CreateTextLayout();
    segment.start = mTextLength;
    mSegments.push_back(segment);
    mCurrentSegment = int32_t(mSegments.size()) - 1;
    mBreakCount = 0;
}

void TextLayoutObject::RemoveTextLayoutList() {
    for (TextLayoutSegment& segment : mSegments) mPool->Free(segment.layout);
    mSegments.clear();
    mCurrentSegment = 0;
    mBreakCount = 0;
}

void TextLayoutObject::ResetTextLayoutList() {
    RemoveTextLayoutList();
    CreateTextLayoutObject();
}

int32_t TextLayoutObject::FindSegment(int32_t position) {
    if (mSegments.empty()) return -1;
    mSegments.back().length = mTextLength - mSegments.back().start;
    int32_t i = std::clamp(mCurrentSegment, 0, int32_t(mSegments.size()) - 1);
    if (position >= mTextLength) {
        i = int32_t(mSegments.size()) - 1;
    } else {
        while (i > 0 && position < mSegments[size_t(i)].start) --i;
        while (i + 1 < int32_t(mSegments.size()) && position >= mSegments[size_t(i + 1)].start) ++i;
    }
    mCurrentSegment = i;
    return i;
}

// ---------------------------------------------------------------- collecting

bool TextLayoutObject::Append(const UniChar* chars, int32_t count, StyleObject* style) {
    if (count <= 0) return false;
    if (int64_t(mTextLength) + count > INT32_MAX / 2) return false;
    const int32_t oldLength = mTextLength;
    int32_t sharp = 0;
    const int32_t transform = style ? style->transform : 0;
    const bool upper = style && (style->smallCaps || transform == 2);
    if (upper)
        for (int32_t i = 0; i < count; ++i) sharp += chars[i] == kSharpS;
    const int32_t need = oldLength + count + sharp;
    if (need > mTextCapacity) {
        // Above 4095 characters the buffer grows by half its need (at least 4096): a block's
        // text arrives a piece at a time, and growing by a fixed step copied a megabyte
        // paragraph of many elements some hundred times.
        const int32_t capacity =
            need <= 4095 ? need * 2 : int32_t(std::min<int64_t>(INT32_MAX, int64_t(need) + std::max(4096, need / 2)));
        std::unique_ptr<UniChar[]> grown(new (std::nothrow) UniChar[size_t(capacity)]);
        if (!grown) return false;
        if (oldLength) std::memcpy(grown.get(), mText.get(), size_t(oldLength) * sizeof(UniChar));
        mText = std::move(grown);
        mTextCapacity = capacity;
        for (TextLayoutSegment& segment : mSegments)
            if (segment.layout && segment.layout->Text()) segment.layout->TextMoved(mText.get() + segment.start);
    }
    UniChar* out = mText.get() + oldLength;
    UniChar before = oldLength ? mText[size_t(oldLength - 1)] : UniChar(' ');
    for (int32_t i = 0; i < count; ++i) {
        UniChar c = chars[i];
        if (upper) {
            if (c == kSharpS) {
                *out++ = 'S';
                *out++ = 'S';
                before = 'S';
                continue;
            }
            c = UnicodeText::ToUpper(c);
        } else if (transform == 3) {
            c = UnicodeText::ToLower(c);
        } else if (transform == 1 && !IsHTMLSpace(c) && (IsHTMLSpace(before) || before == kNoBreakSpace)) {
            c = UnicodeText::ToUpper(c);
        }
        before = chars[i];
        *out++ = c;
    }
    mTextLength = int32_t(out - mText.get());
    TextLayoutSegment& last = mSegments.back();
    last.length = mTextLength - last.start;
    if (last.layout) {
        if (last.start >= oldLength || !last.layout->Text())
            last.layout->SetTextPointerLocation(mText.get() + last.start, 0, last.length);
        else
            last.layout->TextInserted(oldLength - last.start, mTextLength - oldLength);
    }
    Set(kAtBlockStart, false);
    return true;
}

namespace {

// The text properties a ::first-line or ::first-letter carries, in the order they are copied
// (font-size is handled by the caller, which knows what a relative size compounds on).
constexpr StyleBit kPseudoTextProperties[] = {
    StyleBit::LTRDirection, StyleBit::FontFamily,    StyleBit::FontVariant, StyleBit::TextTransform,
    StyleBit::FontStretch,  StyleBit::FontStyle,     StyleBit::FontWeight,  StyleBit::TextDecoration,
    StyleBit::WhiteSpace,   StyleBit::LetterSpacing, StyleBit::WordSpacing, StyleBit::Color,
};

// The text properties that choose the font, and so its ascent and descent.
constexpr StyleBit kFontProperties[] = {StyleBit::FontFamily, StyleBit::FontStretch, StyleBit::FontStyle,
                                        StyleBit::FontWeight};

// Copies one text property of `props` into a text style; pixel lengths are taken at `level`.
void CopyTextProperty(StyleBit bit, const LayoutProperties& props, Node* level, StyleObject* style) {
    switch (bit) {
        case StyleBit::LTRDirection: style->ltr = props.GetLTRDirection(); break;
        case StyleBit::FontFamily: style->SetFont(props.GetFontFamily()); break;
        case StyleBit::FontVariant: style->smallCaps = props.GetFontVariant() == kCSSValueSmallCaps; break;
        case StyleBit::TextTransform:
            switch (props.GetTextTransform()) {
                case kCSSValueCapitalize: style->transform = 1; break;
                case kCSSValueUppercase: style->transform = 2; break;
                case kCSSValueLowercase: style->transform = 3; break;
                default: style->transform = 0; break;
            }
            break;
        case StyleBit::FontStretch: style->SetStretch(props.GetFontStretch()); break;
        case StyleBit::FontStyle: style->SetStyle(props.GetFontStyle()); break;
        case StyleBit::FontWeight: style->SetWeight(props.GetFontWeight()); break;
        case StyleBit::TextDecoration: style->decoration = UInt8(props.GetTextDecoration() & 0x1F); break;
        case StyleBit::WhiteSpace: style->whiteSpace = WhiteSpaceMode(props.GetWhiteSpace()); break;
        case StyleBit::LetterSpacing:
            if (const CSS2Unit* letter = props.GetLetterSpacing(); letter && level)
                style->SetLetterSpacing(SInt32(level->GetPixels(*letter, 0)));
            break;
        case StyleBit::WordSpacing:
            if (const CSS2Unit* word = props.GetWordSpacing(); word && level)
                style->wordSpacing = SInt16(std::clamp<long>(level->GetPixels(*word, 0), -2048, 2047));
            break;
        case StyleBit::Color:
            if (const CSS2Color* color = props.GetColor(); color && color->keyword == 0) {
                style->SetColor(RGBColor{color->red, color->green, color->blue});
            } else if (color && (color->keyword == kCSSValueLinkColor || color->keyword == kCSSValueVisitedLinkColor ||
                                 color->keyword == kCSSValueActiveLinkColor)) {
                // The link codes stand for the page's link colours.
                RGBColor rgb;
                if (PaintSettings::ResolveColor(level, *color, rgb) == PaintSettings::kColorRGB) style->SetColor(rgb);
            }
            break;
        default: break;
    }
}

// A page's size below a point draws nothing; a text style's size 0 would be the default.
void SetTextSize(StyleObject* style, float size) {
    const SInt16 points = SInt16(std::clamp(size, 0.0f, 1023.0f));
    if (points == 0)
        style->SetZeroFontSize();
    else
        style->SetFontSize(points);
}

}  // namespace

bool TextLayoutObject::ApplyStyles(Node* styleNode, StyleObject* style) {
    const LayoutProperties* props = StyleOf(styleNode);
    const float fontSize = styleNode ? styleNode->GetFontSize() : 12;
    SetTextSize(style, fontSize);
    if (!props) return false;
    // Each getter answers the inherited or initial value where nothing is set here.
    for (StyleBit bit : kPseudoTextProperties) CopyTextProperty(bit, *props, styleNode, style);
    return props->GetTextShadow() != nullptr;
}

float TextLayoutObject::XHeightRatio(Node* styleNode) {
    // Only what picks the face: letter spacing in ex would otherwise ask this again.
    StyleObject style;
    SetTextSize(&style, styleNode ? styleNode->GetFontSize() : 12);
    if (const LayoutProperties* props = StyleOf(styleNode))
        for (StyleBit bit : {StyleBit::FontFamily, StyleBit::FontStretch, StyleBit::FontStyle, StyleBit::FontWeight})
            CopyTextProperty(bit, *props, styleNode, &style);
    TextStyleRef text = style.GetStyleObject();
    if (!text || text->size <= 0) return 0.5f;
    return float(text->GetXHeight() / text->size);
}

namespace {

// A pseudo-element style made for a run keeps what the run's own style was made for: small
// capitals stay at 4/5 of the size, word-spaced spaces keep the word spacing.
void FollowCompanion(StyleObject* style, const StyleObject* run) {
    if (!run) return;
    if (run->companion == kSmallCapitals && style->smallCaps)
        style->SetFontSize(SInt16(int32_t(style->GetKey().GetSize()) * 4 / 5));
    else if (run->companion == kWordSpaces && style->wordSpacing != 0)
        style->SetLetterSpacing(style->wordSpacing);
}

}  // namespace

bool TextLayoutObject::ApplyPseudoStyles(StyleObject* style, Node* owner, Node* node, short pseudo) {
    const LayoutProperties* own = owner ? owner->GetPseudoElementProperties(pseudo) : nullptr;
    if (!own) return false;
    // 1. Everything the element that carries the pseudo-element computes.
    const bool shadow = ApplyStyles(owner, style);
    const float ownerSize = owner->GetFontSize();
    float size = ownerSize;
    // The levels between that element and the text, outermost first.
    Node* styleNode = node && !node->IsElement() ? node->GetParent() : node;
    if (styleNode && styleNode->IsInlineContainer() && styleNode->GetParent()) styleNode = styleNode->GetParent();
    std::vector<Node*> levels;
    for (Node* n = styleNode; n && n != owner; n = n->GetParent()) levels.push_back(n);
    if (!levels.empty() && levels.back()->GetParent() != owner) levels.clear();  // not inside the owner
    std::reverse(levels.begin(), levels.end());
    bool levelSetsSize = false;
    for (Node* level : levels)
        if (const LayoutProperties* props = StyleOf(level); props && props->IsSet(StyleBit::FontSize))
            levelSetsSize = true;
    // 2. The pseudo-element's own properties. A first letter's size builds on the first
    // line's when the element sets one.
    if (pseudo == kCSSPseudoFirstLetter)
        if (const LayoutProperties* line = owner->GetPseudoElementProperties(kCSSPseudoFirstLine);
            line && line->IsSet(StyleBit::FontSize))
            size = owner->CalcFontSize(line->GetFontSize(), size, size);
    if (own->IsSet(StyleBit::FontSize)) size = owner->CalcFontSize(own->GetFontSize(), size, size);
    for (StyleBit bit : kPseudoTextProperties)
        if (own->IsSet(bit)) CopyTextProperty(bit, *own, owner, style);
    // 3. What each level down to the text sets itself. A level with its own size sizes the
    // text from the element's size: the pseudo-element's size does not compound into it.
    if (levelSetsSize) size = ownerSize;
    for (Node* level : levels) {
        const LayoutProperties* props = StyleOf(level);
        if (!props) continue;
        if (props->IsSet(StyleBit::FontSize)) size = level->CalcFontSize(props->GetFontSize(), size, size);
        for (StyleBit bit : kPseudoTextProperties)
            if (props->IsSet(bit)) CopyTextProperty(bit, *props, level, style);
    }
    SetTextSize(style, size);
    return shadow;
}

namespace {

// What makes two text styles draw and lay out alike: everything but the measured space width.
bool SameTextStyle(const StyleObject& a, const StyleObject& b) {
    return a.GetKey() == b.GetKey() && a.wordSpacing == b.wordSpacing && a.whiteSpace == b.whiteSpace &&
           a.smallCaps == b.smallCaps && a.decoration == b.decoration && a.transform == b.transform && a.ltr == b.ltr &&
           a.imposedWidth == b.imposedWidth && a.companion == b.companion;
}

size_t HashTextStyle(const StyleObject& style) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    const StyleKey& key = style.GetKey();
    mix(key.GetFont());
    mix(uint64_t(uint32_t(key.GetSize())) << 32 | uint32_t(key.GetLetterSpacing()));
    mix(uint64_t(uint32_t(key.GetImposeWidth())) << 32 | uint32_t(key.GetRed()) << 16 | uint32_t(key.GetGreen()) << 8 |
        key.GetBlue());
    mix(uint64_t(uint16_t(style.wordSpacing)) << 48 | uint64_t(style.whiteSpace) << 40 |
        uint64_t(style.decoration) << 32 | uint64_t(style.transform) << 24 | uint64_t(style.companion) << 16 |
        uint64_t(uint16_t(style.imposedWidth)));
    return size_t(hash ^ (hash >> 29));
}

size_t HashNode(const Node* node) { return size_t((uint64_t(uintptr_t(node)) >> 4) * 0x9E3779B97F4A7C15ull >> 20); }

}  // namespace

StyleObject* TextLayoutObject::NewStyle() {
    mStyles.push_back(std::make_unique<StyleObject>());
    return mStyles.back().get();
}

StyleObject* TextLayoutObject::Intern(const StyleObject& style) {
    if (mInterned.size() < 2 * (mInternedCount + 1)) {
        std::vector<StyleObject*> grown(std::max<size_t>(16, mInterned.size() * 2), nullptr);
        for (StyleObject* kept : mInterned) {
            if (!kept) continue;
            size_t at = HashTextStyle(*kept) & (grown.size() - 1);
            while (grown[at]) at = (at + 1) & (grown.size() - 1);
            grown[at] = kept;
        }
        mInterned = std::move(grown);
    }
    const size_t mask = mInterned.size() - 1;
    size_t at = HashTextStyle(style) & mask;
    for (; mInterned[at]; at = (at + 1) & mask)
        if (SameTextStyle(*mInterned[at], style)) return mInterned[at];
    StyleObject* made = NewStyle();
    made->Set(style);
    mInterned[at] = made;
    ++mInternedCount;
    return made;
}

TextLayoutObject::NodeInfo& TextLayoutObject::InfoOf(const Node* node) {
    if (mNodeInfo.size() < 2 * (mNodeInfoCount + 1)) {
        std::vector<NodeInfo> grown(std::max<size_t>(64, mNodeInfo.size() * 2));
        for (NodeInfo& kept : mNodeInfo) {
            if (kept.generation != mNodeGeneration) continue;
            size_t at = HashNode(kept.node) & (grown.size() - 1);
            while (grown[at].generation == mNodeGeneration) at = (at + 1) & (grown.size() - 1);
            grown[at] = kept;
        }
        mNodeInfo = std::move(grown);
    }
    const size_t mask = mNodeInfo.size() - 1;
    size_t at = HashNode(node) & mask;
    for (; mNodeInfo[at].generation == mNodeGeneration; at = (at + 1) & mask)
        if (mNodeInfo[at].node == node) return mNodeInfo[at];
    NodeInfo& made = mNodeInfo[at];
    made = NodeInfo{};
    made.node = node;
    made.generation = mNodeGeneration;
    ++mNodeInfoCount;
    return made;
}

void TextLayoutObject::ForgetNodeInfo() {
    mNodeInfoCount = 0;
    if (++mNodeGeneration == 0) {
        // Wrapped: entries of generation 0 would read as current.
        std::fill(mNodeInfo.begin(), mNodeInfo.end(), NodeInfo{});
        mNodeGeneration = 1;
    }
}

TextLayoutObject::TextStyles TextLayoutObject::MakeStyles(Node* styleNode) {
    StyleObject style;
    const float fontSize = styleNode ? styleNode->GetFontSize() : 12;
    if (ApplyStyles(styleNode, &style)) Set(kHasTextShadow, true);
    TextStyles made;
    made.main = Intern(style);
    if (style.smallCaps) {
        StyleObject small;
        small.Set(style);
        small.SetFontSize(SInt16(int32_t(fontSize) * 4 / 5));
        small.companion = kSmallCapitals;
        made.smallCaps = Intern(small);
    }
    if (style.wordSpacing != 0) {
        StyleObject spacer;
        spacer.Set(style);
        spacer.SetLetterSpacing(style.wordSpacing);
        spacer.companion = kWordSpaces;
        made.space = Intern(spacer);
    }
    return made;
}

TextLayoutObject::TextStyles TextLayoutObject::StylesOf(Node* styleNode) {
    if (!styleNode) return MakeStyles(nullptr);
    if (NodeInfo& known = InfoOf(styleNode); known.hasStyles) return known.styles;
    const TextStyles made = MakeStyles(styleNode);
    NodeInfo& info = InfoOf(styleNode);  // making the styles may have asked of other nodes
    info.styles = made;
    info.hasStyles = true;
    return made;
}

bool TextLayoutObject::UpdateStyles(Node* within) {
    if (Has(kHasFirstLine) || Has(kHasFirstLetter)) return false;
    const auto inside = [within](Node* node) {
        if (!within) return true;
        for (Node* n = node; n; n = n->GetParent()) {
            if (n == within) return true;
        }
        return false;
    };
    ForgetNodeInfo();
    // Runs of equal styles share one, so a run's new style is made apart and the run given it:
    // once for each style and node its runs had.
    std::unordered_map<const StyleObject*, std::unordered_map<const Node*, StyleObject*>> remade;
    for (const std::unique_ptr<TextLayoutNode>& run : mRuns) {
        Node* node = run->node;
        StyleObject* old = run->style;
        if (!node || !old || run->IsSpacer() || run->IsObject()) continue;
        if (node->GetNodeType() != kNodeTypeText && node->GetNodeType() != kNodeTypeCDATA) continue;
        if (!inside(node)) continue;
        Node* styleNode = node->GetParent();
        if (styleNode && styleNode->IsInlineContainer() && styleNode->GetParent()) styleNode = styleNode->GetParent();
        StyleObject*& style = remade[old][styleNode];
        if (!style) {
            StyleObject fresh;
            fresh.Set(*old);
            const SInt32 size = old->GetKey().GetSize();
            if (ApplyStyles(styleNode, &fresh)) Set(kHasTextShadow, true);
            // The companions keep what they were made for: small capitals their smaller size,
            // word-spaced spaces the word spacing as letter spacing.
            if (fresh.companion == kSmallCapitals && size > 0)
                fresh.SetFontSize(SInt16(size));
            else if (fresh.companion == kWordSpaces)
                fresh.SetLetterSpacing(fresh.wordSpacing);
            style = Intern(fresh);
        }
        run->style = style;
        for (int32_t pos = run->start; pos < run->End();) {
            const int32_t s = FindSegment(pos);
            if (s < 0) break;
            const TextLayoutSegment& segment = mSegments[size_t(s)];
            const int32_t segEnd = s + 1 < int32_t(mSegments.size()) ? mSegments[size_t(s + 1)].start : mTextLength;
            const int32_t pieceEnd = std::min(run->End(), segEnd);
            if (pieceEnd <= pos) break;
            if (segment.layout)
                segment.layout->SetRunStyle(style->GetStyleObject(), pos - segment.start, pieceEnd - pos);
            pos = pieceEnd;
        }
    }
    return true;
}

void TextLayoutObject::StartInlineNodes(Node*) {
    Set(kInlineContentPending, true);
    // The floating ::first-letter box stands first in the container when it was made: the
    // letter is then left out of the first text.
    Node* first = mContainer ? mContainer->GetFirstChild() : nullptr;
    Set(kFloatingFirstLetterMade, IsFirstLetterBox(first));
}

void TextLayoutObject::FinishInlineNodes(Node*) {
    if (TextLayoutLine* line = GetLastLine()) {
        line->left = mLeft - ContentLeft();
        line->right = mRight - ContentLeft();
        CalcLineDimensions(line);
        PositionInlineBlocks(line);
        if (line->length > 0)
            if (int32_t s = FindSegment(line->End() - 1); s >= 0 && mSegments[size_t(s)].layout)
                mSegments[size_t(s)].layout->SetSoftLineBreak(line->End() - mSegments[size_t(s)].start);
    }
    Set(kInlineContentPending, false);
    if (!mPool->KeepsShapes())
        for (TextLayoutSegment& segment : mSegments)
            if (segment.layout) segment.layout->ReleaseShapes();
}

void TextLayoutObject::AddNode(Node* node) {
    if (!node) return;
    const NodeType type = node->GetNodeType();
    if (type == kNodeTypeText || type == kNodeTypeCDATA) {
        AddTextNode(node);
        return;
    }
    LayoutObject* box = LayoutObject::Of(node);
    if (node->IsReplaced() || (box && (box->IsBlock() || box->IsTable())))
        AddBlockNode(node);
    else
        AddInlineNode(node);
}

void TextLayoutObject::AddText(const UniChar* chars, int32_t count, StyleObject* style, StyleObject* smallCaps,
                               Node* node, uint8_t runFlags) {
    if (count <= 0) return;
    const int32_t start = mTextLength;
    if (!Append(chars, count, style)) return;
    const int32_t added = mTextLength - start;
    for (int32_t i = 0; i < added; ++i) {
        if (mText[size_t(start + i)] > 0x20) {
            Set(kNonBlankTextSeen, true);
            break;
        }
    }
    if (smallCaps) {
        // Characters that were capitals already keep the full size; the changed ones shrink.
        const bool allSmall = style->transform == 3;
        int32_t i = 0, k = 0;  // k walks the source, i the buffer
        while (i < added) {
            const int32_t pieceStart = i;
            auto isSmall = [&](int32_t source) {
                return allSmall || UnicodeText::ToUpper(chars[source]) != chars[source] || chars[source] == kSharpS;
            };
            const bool small = isSmall(k);
            while (i < added && k < count && isSmall(k) == small) {
                i += chars[k] == kSharpS ? 2 : 1;
                ++k;
            }
            RenderText(start + pieceStart, i - pieceStart, small ? smallCaps : style, node, runFlags);
        }
        return;
    }
    RenderText(start, added, style, node, runFlags);
}

void TextLayoutObject::AddTextNode(Node* node) {
    auto* textNode = static_cast<NodeText*>(node);
    const UniChar* text = textNode->GetText();
    int32_t length = int32_t(std::min<long>(textNode->GetLength(), INT32_MAX / 4));
    if (!text || length <= 0) return;
    if (!Has(kNonBlankTextSeen)) {
        if (mTextLength == 0)
            Set(kAfterWhiteSpace, true);
        else if (mTextLength == 1 && !mRuns.empty() && mRuns.back()->IsSpacer() && mRuns.back()->IsNoWrap())
            Set(kAfterWhiteSpace, true);
    }
    Node* styleNode = node->GetParent();
    if (styleNode && styleNode->IsInlineContainer() && styleNode->GetParent()) styleNode = styleNode->GetParent();
    const TextStyles styles = StylesOf(styleNode);
    StyleObject* const style = styles.main;
    StyleObject* const smallCaps = styles.smallCaps;
    StyleObject* const space = styles.space;
    const uint8_t mode = style->whiteSpace;
    const uint8_t runFlags = (mode == 1 || mode == 2 || mode == 5) ? TextLayoutNode::kNoWrap : 0;

    // A carriage return opening the block's content is dropped.
    if (Has(kAtBlockStart) && text[0] == '\r' && node->GetParent() == mContainer && !node->GetPrevSibling()) {
        ++text;
        --length;
        if (length == 0) return;
    }
    if (Has(kHasFirstLetter) && Has(kFirstLetterFloats) && Has(kFloatingFirstLetterMade) && mTextLength == 0 &&
        !Has(kFirstLetterRemoved)) {
        // The floating box holds the first letter: leave it out here.
        const int32_t letter = GetFirstLetter(text, length);
        if (letter > 0) {
            Set(kFirstLetterRemoved, true);
            text += letter;
            length -= letter;
            if (length == 0) return;
        }
    }

    if (mode == 1 || mode == 3) {
        // Pre-formatted: unchanged, with a new segment now and then at a run of breaks.
        int32_t flushed = 0, scanned = 0;
        for (int32_t i = 0; i < length; ++i) {
            const UniChar c = text[i];
            if (c != '\n' && c != '\r') {
                ++scanned;
                continue;
            }
            ++mBreakCount;
            if (scanned > kMaxSegmentChars || mBreakCount > kMaxSegmentBreaks) {
                int32_t end = i + 1;
                while (end < length && (text[end] == '\n' || text[end] == '\r')) ++end;
                AddText(text + flushed, end - flushed, style, smallCaps, node, runFlags);
                CreateTextLayoutObject();
                flushed = end;
                i = end - 1;
                scanned = 0;
            }
        }
        AddText(text + flushed, length - flushed, style, smallCaps, node, runFlags);
        return;
    }

    // Collapsing modes: a line feed (and in pre-line a carriage return) is a hard break; other
    // white space collapses to one space.
    static const UniChar kSpace = ' ';
    const bool preLine = mode == 4;
    int32_t pending = 0;  // start of the text not appended yet
    for (int32_t i = 0; i < length; ++i) {
        const UniChar c = text[i];
        if (c == '\n' || (preLine && c == '\r')) {
            AddText(text + pending, i + 1 - pending, style, smallCaps, node, runFlags);
            pending = i + 1;
            Set(kAfterWhiteSpace, true);
            if (++mBreakCount > kMaxSegmentBreaks) CreateTextLayoutObject();
            continue;
        }
        if (!IsHTMLSpace(c)) {
            Set(kAfterWhiteSpace, false);
            continue;
        }
        const bool single = !space && i > 0 && i + 1 < length && !IsHTMLSpace(text[i - 1]) && !IsHTMLSpace(text[i + 1]);
        if (single) {
            if (c != ' ') {
                AddText(text + pending, i - pending, style, smallCaps, node, runFlags);
                AddText(&kSpace, 1, style, smallCaps, node, runFlags);
                pending = i + 1;
            }
            continue;
        }
        if (!Has(kAfterWhiteSpace)) {
            AddText(text + pending, i - pending, style, smallCaps, node, runFlags);
            AddText(&kSpace, 1, space ? space : style, space ? nullptr : smallCaps, node, runFlags);
            Set(kAfterWhiteSpace, true);
        }
        pending = i + 1;
    }
    if (pending < length) AddText(text + pending, length - pending, style, smallCaps, node, runFlags);
}

void TextLayoutObject::AddSpace(Node* node, StyleObject* style, uint8_t runFlags) {
    static const UniChar kSpace = ' ';
    AddText(&kSpace, 1, style, nullptr, node, runFlags);
}

void TextLayoutObject::AddSpaceNode(Node* node) {
    Node* styleNode = node;
    if (styleNode && !styleNode->IsElement()) styleNode = styleNode->GetParent();
    StyleObject* style = StylesOf(styleNode).main;
    uint8_t flags = 0;
    if (style->whiteSpace == 2 && node && node->GetParent()) {
        LayoutObject* parentBox = LayoutObject::Of(node->GetParent());
        if (parentBox && parentBox->ContentWidth() < 1) flags = TextLayoutNode::kNoWrap;
    }
    AddSpace(node, style, flags);
    if (mTextLength == 1) Set(kOnlyASpace, true);
}

void TextLayoutObject::AddBlockNode(Node* node) {
    StyleObject boxStyle;
    boxStyle.Set(*StylesOf(node).main);
    LayoutObject* box = LayoutObject::Of(node);
    boxStyle.SetImposeWidth(box ? std::max(box->GetTotalWidth(), 0) : 0);
    boxStyle.transform = 0;
    boxStyle.smallCaps = false;
    StyleObject* style = Intern(boxStyle);
    const UniChar nbsp = kNoBreakSpace;
    uint8_t flags = TextLayoutNode::kNoWrap;
    flags |= node->IsReplaced() ? TextLayoutNode::kReplaced : TextLayoutNode::kInlineBlock;
    const uint8_t mode = style->whiteSpace;
    if (mode != 1 && mode != 2 && mode != 5) flags |= TextLayoutNode::kWrapsBetween;
    AddText(&nbsp, 1, style, nullptr, node, flags);
    Set(kAfterWhiteSpace, false);
}

void TextLayoutObject::AddInlineNode(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    const bool relative = box && box->GetPositionKind() == LayoutObject::kPositionRelative;
    if (relative) {
        if (TextLayoutLine* line = GetLastLine()) line->plain = false;
        Set(kHasRelativeInline, true);
    }
    if (box && (relative || !node->GetFirstChild())) {
        TextLayoutLine* line = GetLastLine();
        box->SetTop(ContentTop() + (line ? line->top : mY));
        box->SetLeft(ContentLeft() + GetCurrXPos());
    }
}

void TextLayoutObject::AddMarginBorderPadding(Node* node, int32_t width, bool startEdge, bool endEdge) {
    if (!node || node->IsReplaced()) return;
    StyleObject edge;
    edge.Set(*StylesOf(node).main);
    edge.SetImposeWidth(std::max(width, 0));
    edge.imposedWidth = SInt16(std::clamp(width, -32768, 32767));
    edge.transform = 0;
    edge.smallCaps = false;
    StyleObject* style = Intern(edge);
    const UniChar nbsp = kNoBreakSpace;
    uint8_t flags = TextLayoutNode::kNoWrap;
    if (startEdge) flags |= TextLayoutNode::kLeftSpacer;
    if (endEdge) flags |= TextLayoutNode::kRightSpacer;
    if (!startEdge && !endEdge) flags |= TextLayoutNode::kLeftSpacer;
    // An edge is no text: a space after it still collapses with one before it, or at the
    // start of the line.
    AddText(&nbsp, 1, style, nullptr, node, flags);
}

// The bounds are asked for the container: asked for the float itself, the registry would
// skip the float's own record and the line would not make room for it.
void TextLayoutObject::AddFloatNode(Node*) {
    if (TextLayoutLine* line = GetLastLine()) InitializeLine(line, nullptr);
}

// ---------------------------------------------------------------- container geometry

int32_t TextLayoutObject::ContentTop() const {
    LayoutObject* box = LayoutObject::Of(mContainer);
    return box ? box->GetContentTop() : 0;
}

int32_t TextLayoutObject::ContentLeft() const {
    LayoutObject* box = LayoutObject::Of(mContainer);
    return box ? box->GetContentLeft() : 0;
}

int32_t TextLayoutObject::ContentRight() const {
    LayoutObject* box = LayoutObject::Of(mContainer);
    return box ? box->GetContentRight() : 0;
}

// ---------------------------------------------------------------- breaking and measuring

int32_t TextLayoutObject::BreakLine(TextLayout* layout, int32_t start, int32_t width) {
    if (!layout || !layout->Text() || layout->Length() == 0) return -1;
    const UniChar* text = layout->Text();
    const int32_t end = layout->Length();
    start = std::max(start, 0);
    width = std::max(width, 1);
    const bool limited = width <= 9999;
    const double allowed = limited ? double(width) : 1e12;
    int32_t brk = start;
    OSStatus status = layout->BreakLine(start, allowed, true, &brk);
    if (brk <= start) {
        const int32_t minimum = CalcMinWidth(layout, start, width + 1);
        if (minimum < 1 || (limited && width < minimum)) return -1;
        status = layout->BreakLine(start, minimum, true, &brk);
        if (status == kTextLineBreakInWord || brk <= start) return -1;
        return brk;
    }
    if (limited && status == kTextLineBreakInWord) {
        // The service broke inside a word: break after the last of these that fits instead.
        int32_t k = brk - 1;
        while (k > start) {
            const UniChar c = text[k];
            if (c == '-' || c == ' ' || c == ';' || c == ',' || c == '?' || c == '=') break;
            --k;
        }
        layout->ClearSoftLineBreaks(start + 1, brk);
        if (k <= start) return -1;
        brk = k + 1;
        layout->SetSoftLineBreak(brk);
        return brk;
    }
    if (brk == end && text[end - 1] == ' ') {
        bool allWhite = true;
        for (int32_t k = start; k < end - 1 && allWhite; ++k)
            allWhite = IsHTMLSpace(text[k]) || text[k] == kNoBreakSpace;
        if (allWhite) {
            int32_t w = 0, h = 0, a = 0;
            int32_t trimmed = end;
            while (trimmed > start && IsHTMLSpace(text[trimmed - 1])) --trimmed;
            MeasureLine(layout, start, trimmed - start, &w, &h, &a, false, false);
            if (w > width) layout->SetSoftLineBreak(brk);
            return brk;
        }
    }
    if (limited && brk > 0 && brk < end && text[brk] != ' ' && text[brk - 1] == ' ') {
        bool onlySpacesAfter = true;
        for (int32_t k = brk + 1; k < end && onlySpacesAfter; ++k) onlySpacesAfter = text[k] == ' ';
        if (onlySpacesAfter) {
            // A one-letter last word would stand alone on the next line: keep it on this one
            // when 32 more pixels take it.
            int32_t wider = brk;
            const OSStatus again = layout->BreakLine(start, allowed + 32, true, &wider);
            int32_t trimmed = brk;
            while (trimmed > start && IsHTMLSpace(text[trimmed - 1])) --trimmed;
            int32_t w = 0, h = 0, a = 0;
            MeasureLine(layout, start, trimmed - start, &w, &h, &a, false, false);
            if (again == noErr && wider > brk && w <= width) return wider;
            int32_t restored = brk;
            (void)layout->BreakLine(start, allowed, true, &restored);
            return restored;
        }
    }
    return brk;
}

int32_t TextLayoutObject::CalcMinWidth(TextLayout* layout, int32_t start, int32_t minimum) {
    if (!layout || !layout->Text()) return -1;
    const UniChar* text = layout->Text();
    const int32_t end = layout->Length();
    int32_t low = std::max(minimum, 1), high = kNoLimit;
    bool accepted = false;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        int32_t brk = start;
        const OSStatus status = layout->BreakLine(start, middle, false, &brk);
        bool ok = status != kTextLineBreakInWord && brk > start;
        if (ok) {
            ok = brk == 0 || brk >= end || text[brk - 1] < 0x21 || text[brk - 1] > 0x7F ||
                 UnicodeText::MayWrap(text[brk]);
            for (int32_t k = start + 1; !ok && k < brk; ++k) ok = UnicodeText::MayWrap(text[k]);
        }
        if (ok) {
            high = middle;
            accepted = true;
        } else {
            low = middle + 1;
        }
    }
    return accepted ? low : -1;
}

void TextLayoutObject::MeasureLine(TextLayout* layout, int32_t start, int32_t length, int32_t* width, int32_t* height,
                                   int32_t* ascent, bool ink, bool plusOne) {
    *width = *height = *ascent = 0;
    if (!layout || length == 0) return;
    TextTrapezoid t;
    if (layout->GetGlyphBounds(start, length, &t) != noErr) return;
    const int32_t ulx = RoundPixels(t.upperLeftX), uly = RoundPixels(t.upperLeftY);
    const int32_t urx = RoundPixels(t.upperRightX), ury = RoundPixels(t.upperRightY);
    const int32_t lrx = RoundPixels(t.lowerRightX), lry = RoundPixels(t.lowerRightY);
    const int32_t llx = RoundPixels(t.lowerLeftX);
    const int32_t top = std::min(uly, ury);
    int32_t w = ink ? std::max(urx, lrx) - std::min(llx, ulx) : lrx - llx;
    *width = std::abs(w);
    *height = lry - top;
    *ascent = std::abs(top);
    if (plusOne) {
        ++*height;
        ++*ascent;
    }
}

void TextLayoutObject::MeasureLine(TextLayout* layout, int32_t start, int32_t length, int32_t* width, int32_t* height,
                                   int32_t* ascent, TextLayoutLine* line) {
    const UniChar* text = layout ? layout->Text() : nullptr;
    while (text && length > 0 && IsHTMLSpace(text[start + length - 1])) --length;
    int32_t cached = 0;
    if (line && line->GetCachedWidth(start, length, false, cached)) {
        *width = cached;
        *height = line->textHeight;
        *ascent = line->textAscent;
        return;
    }
    MeasureLine(layout, start, length, width, height, ascent, false, false);
    if (line) line->SetCachedWidth(start, length, false, *width);
}

int32_t TextLayoutObject::LeftOffset(const TextLayoutLine* line, int32_t end, bool keepTrailing) {
    if (!line || end <= line->start) return 0;
    const int32_t s = FindSegment(line->start);
    if (s < 0 || !mSegments[size_t(s)].layout) return 0;
    const TextLayoutSegment& segment = mSegments[size_t(s)];
    int32_t length = end - line->start;
    if (!keepTrailing)
        while (length > 0 && IsHTMLSpace(mText[size_t(line->start + length - 1)])) --length;
    int32_t w = 0, h = 0, a = 0;
    MeasureLine(segment.layout, line->start - segment.start, length, &w, &h, &a, false, false);
    return w;
}

namespace {

// The character at `i` (a surrogate pair read as one) and the number of units it takes.
uint32_t CharacterAt(const UniChar* text, int32_t length, int32_t i, int32_t* units) {
    const uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        *units = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    }
    *units = 1;
    return c;
}

// The index after the run of punctuation starting at `i`.
int32_t SkipPunctuation(const UniChar* text, int32_t length, int32_t i) {
    while (i < length) {
        int32_t units = 1;
        if (!IsLetterPunctuation(CharacterAt(text, length, i, &units))) break;
        i += units;
    }
    return i;
}

}  // namespace

int32_t TextLayoutObject::GetFirstLetter(const UniChar* text, int32_t length) {
    int32_t i = 0;
    while (i < length && IsHTMLSpace(text[i])) {
        if (text[i] == '\n') return 0;
        ++i;
    }
    if (i >= length) return i;
    // Punctuation before and after the letter belongs to it.
    i = SkipPunctuation(text, length, i);
    if (i >= length) return i;
    int32_t units = 1;
    CharacterAt(text, length, i, &units);
    return SkipPunctuation(text, length, i + units);
}

// ---------------------------------------------------------------- filling lines

void TextLayoutObject::SetLineFromPiece(TextLayoutLine* line, int32_t end, int32_t width, int32_t height,
                                        int32_t ascent, StyleObject* style, bool grow) {
    line->length = end - line->start;
    line->textAscent = ascent;
    if (!grow || width > line->width + line->widthAdjustment) {
        line->width = width;
        if (style && style->imposedWidth < 0) line->widthAdjustment += style->imposedWidth;
    }
    line->textHeight = height;
    Set(kLastLineDirty, true);
}

void TextLayoutObject::RenderText(int32_t start, int32_t length, StyleObject* style, Node* node, uint8_t runFlags) {
    Set(kLastLineDirty, true);
    if (start < 0 || length < 1) return;
    const bool spacer = (runFlags & (TextLayoutNode::kLeftSpacer | TextLayoutNode::kRightSpacer)) != 0;
    if (length > 1 || !(mText[size_t(start)] == ' ' || (spacer && style && style->imposedWidth < 0)))
        Set(kOnlyWhiteSpace, false);

    // The run's style on its characters, segment by segment.
    for (int32_t pos = start; pos < start + length;) {
        const int32_t s = FindSegment(pos);
        const TextLayoutSegment& segment = mSegments[size_t(s)];
        const int32_t segEnd = s + 1 < int32_t(mSegments.size()) ? mSegments[size_t(s + 1)].start : mTextLength;
        const int32_t pieceEnd = std::min(start + length, segEnd);
        if (segment.layout && style)
            segment.layout->SetRunStyle(style->GetStyleObject(), pos - segment.start, pieceEnd - pos);
        if (pieceEnd <= pos) break;
        pos = pieceEnd;
    }
    auto made = std::make_unique<TextLayoutNode>();
    TextLayoutNode* run = made.get();
    run->node = node;
    run->style = style;
    run->start = start;
    run->length = length;
    run->flags = runFlags;
    mRuns.push_back(std::move(made));

    const int32_t runEnd = start + length;
    const int32_t s = FindSegment(runEnd - 1);
    const TextLayoutSegment segment = mSegments[size_t(s)];
    TextLayout* layout = segment.layout;
    const int32_t S = segment.start;

    if (!GetLastLine()) {
        NewLine(node);
        if (mTextLength == 1 && mText[0] == '\n') {
            // A block that is one line feed gets one empty line of its font's height.
            TextLayoutLine* line = GetLastLine();
            int32_t w = 0, h = 0, a = 0;
            if (layout) {
                TextLayout probe;
                static const UniChar kX = 'X';
                probe.SetTextPointerLocation(&kX, 0, 1);
                if (style) probe.SetRunStyle(style->GetStyleObject(), 0, 1);
                MeasureLine(&probe, 0, 1, &w, &h, &a, false, false);
                layout->SetSoftLineBreak(1);
            }
            line->start = 0;
            line->length = 1;
            line->width = 0;
            line->textHeight = h;
            line->textAscent = a;
            NewLine(node);
            return;
        }
    }
    TextLayoutLine* line = GetLastLine();
    line->AddNode(run, start, length);
    ApplyFirstLineStyles();
    if (!layout) return;

    const int32_t available = std::max(mRight - mLeft, 0);
    if (!(runFlags & TextLayoutNode::kNoWrap)) {
        if (Has(kPendingNoWrap) && !Has(kPendingNoWrapSpacer)) {
            const int32_t brk = BreakLine(layout, line->start - S, available);
            if (brk >= 0 && brk + S <= start && start > line->start) {
                // The no-wrap text before this run and this run do not fit together.
                int32_t ignored = 0;
                (void)layout->BreakLine(line->start - S, kNoLimit * 1e8, true, &ignored);
                line->length = start - line->start;
                line = NewLine(node);
                layout->SetSoftLineBreak(start - S);
            }
        }
        Set(kPendingNoWrap | kPendingNoWrapSpacer, false);
        while (line->start < runEnd) {
            const int32_t p = line->start;
            int32_t brk = BreakLine(layout, p - S, available);
            if (brk < 0) {
                CheckFloat(layout, S, line, p);
                const int32_t room = std::max(mRight - mLeft, 0);
                const int32_t minimum = CalcMinWidth(layout, p - S, room);
                if (minimum < 1) {
                    // No break fits even 10,000 pixels: the overlong word stays whole and the
                    // line ends at the first opportunity after it, so the text after it still wraps.
                    brk = runEnd - S;
                    for (int32_t o = p - S + 1; o < runEnd - S; ++o) {
                        if (layout->IsBreakOpportunity(o)) {
                            brk = o;
                            break;
                        }
                    }
                } else {
                    for (int32_t w = minimum; brk < 0 && w <= kNoLimit; ++w) brk = BreakLine(layout, p - S, w);
                    if (brk < 0) brk = runEnd - S;
                }
            }
            const int32_t b = std::min(brk + S, std::max(runEnd, p + 1));
            int32_t w = 0, h = 0, a = 0;
            MeasureLine(layout, p - S, b - p, &w, &h, &a, line);
            SetLineFromPiece(line, b, w, h, a, style, true);
            const bool endsInBreak = b == mTextLength && (mText[size_t(b - 1)] == '\n' || mText[size_t(b - 1)] == '\r');
            if (b < runEnd || endsInBreak) {
                if (endsInBreak) layout->SetSoftLineBreak(b - S);
                line = NewLine(node);
                continue;
            }
            break;
        }
        return;
    }

    // No-wrap: the chain of no-wrap runs ending with this one moves as one piece.
    int32_t sequence = start;
    const bool wrapsBetween = (runFlags & TextLayoutNode::kWrapsBetween) != 0;
    for (int32_t i = int32_t(mRuns.size()) - 2; i >= 0 && mRuns[size_t(i)]->IsNoWrap(); --i) {
        if (wrapsBetween && mRuns[size_t(i)]->WrapsBetween()) break;
        sequence = mRuns[size_t(i)]->start;
    }
    int32_t p = std::max(sequence, line->start);
    const bool replaced = (runFlags & TextLayoutNode::kReplaced) != 0;
    while (p < runEnd) {
        int32_t brk = BreakLine(layout, p - S, kNoLimit);
        if (brk < 0) {
            CheckFloat(layout, S, line, p);
            brk = runEnd - S;
        }
        const int32_t b = std::max(std::min(brk + S, runEnd), p + 1);
        int32_t w = 0, h = 0, a = 0;
        MeasureLine(layout, p - S, b - p, &w, &h, &a, line);
        if (mTextLength == 1 && replaced) {
            if (LayoutObject* box = LayoutObject::Of(node)) w = std::min(w, box->GetTotalWidth());
        }
        if (p > line->start) {
            int32_t lw = 0, lh = 0, la = 0;
            MeasureLine(layout, line->start - S, b - line->start, &lw, &lh, &la, line);
            if (lw > available && !spacer) {
                // Something precedes the sequence and both do not fit: the line ends before it.
                int32_t bw = 0, bh = 0, ba = 0;
                MeasureLine(layout, line->start - S, p - line->start, &bw, &bh, &ba, line);
                line->length = p - line->start;
                line->width = bw;
                line->textAscent = ba;
                line->textHeight = bh;
                line = NewLine(node);
                layout->SetSoftLineBreak(p - S);
                MeasureLine(layout, p - S, b - p, &w, &h, &a, line);
            } else {
                w = lw;
                h = lh;
                a = la;
            }
        } else if (w > available + 1) {
            const bool skip =
                Has(kPendingNoWrap) && !replaced && !(start > 0 && mText[size_t(start - 1)] == kNoBreakSpace);
            if (!skip) {
                int32_t left = 0, right = 0;
                if (GetFloatInfo(ContentTop() + line->top, node, left, right)) {
                    LayoutDocument* document = LayoutDocument::Of(mContainer);
                    const int32_t y = ContentTop() + line->top;
                    const int32_t fit =
                        document ? document->GetFloatRegistry().Clearance(y, mContainer, w, nullptr, 0) : y;
                    if (fit != y) {
                        line->top = fit - ContentTop();
                        mY = line->top;
                        InitializeLine(line, node);
                        PositionInlineBlocks(line);
                    }
                }
            }
        }
        if (p == line->start && IsObjectNode(node)) FitObjectBesideFloats(line, node, w);
        SetLineFromPiece(line, b, w, h, a, style, false);
        const bool endsInBreak = b == mTextLength && (mText[size_t(b - 1)] == '\n' || mText[size_t(b - 1)] == '\r');
        if (b < runEnd || endsInBreak) {
            if (endsInBreak) layout->SetSoftLineBreak(b - S);
            line = NewLine(node);
        }
        p = b;
    }
    Set(kPendingNoWrap, true);
    Set(kPendingNoWrapSpacer, spacer);
}

void TextLayoutObject::ApplyFirstLineStyles() {
    if (!Has(kHasFirstLine) && !Has(kHasFirstLetter)) return;
    if (mLines.size() != 1 || mTextLength == 0) return;
    TextLayoutLine* line = mLines[0].get();
    if (line->length == 0 && line->GetNodeCount() == 0) return;
    if (mText[size_t(line->start)] == '\n') return;
    const int32_t s = FindSegment(0);
    TextLayout* layout = mSegments[size_t(s)].layout;
    if (!layout) return;
    if (Has(kHasFirstLine)) {
        Node* owner = mFirstLineElement ? mFirstLineElement : GetContainerBlock();
        const LayoutProperties* pseudo = owner ? owner->GetPseudoElementProperties(kCSSPseudoFirstLine) : nullptr;
        for (int32_t i = 0; pseudo && i < line->GetNodeCount(); ++i) {
            TextLayoutNode* run = line->GetTextLayoutNode(i);
            if (run->IsObject() || run->IsSpacer()) continue;
            // Indexed by run: objects and spacers keep an empty place, so later runs find theirs.
            if (size_t(i) >= mFirstLineStyles.size()) mFirstLineStyles.resize(size_t(i) + 1, nullptr);
            if (!mFirstLineStyles[size_t(i)]) {
                StyleObject* style = NewStyle();
                if (ApplyPseudoStyles(style, owner, run->node, kCSSPseudoFirstLine)) Set(kHasTextShadow, true);
                FollowCompanion(style, run->style);
                mFirstLineStyles[size_t(i)] = style;
            }
            const int32_t from = std::max(run->start, line->start);
            layout->SetRunStyle(mFirstLineStyles[size_t(i)]->GetStyleObject(), from, run->End() - from);
        }
    }
    if (Has(kHasFirstLetter) && !Has(kFirstLetterRemoved)) {
        Node* owner = mFirstLetterElement ? mFirstLetterElement : GetContainerBlock();
        const LayoutProperties* pseudo = owner ? owner->GetPseudoElementProperties(kCSSPseudoFirstLetter) : nullptr;
        if (pseudo && !mFirstLetterStyle && !mRuns.empty()) {
            StyleObject* style = NewStyle();
            if (ApplyPseudoStyles(style, owner, mRuns.front()->node, kCSSPseudoFirstLetter)) Set(kHasTextShadow, true);
            FollowCompanion(style, mRuns.front()->style);
            mFirstLetterStyle = style;
        }
        if (mFirstLetterStyle) {
            mFirstLetterLength = std::min(GetFirstLetter(mText.get(), mTextLength), 15);
            if (mFirstLetterLength > 0) layout->SetRunStyle(mFirstLetterStyle->GetStyleObject(), 0, mFirstLetterLength);
        }
    }
}

TextLayoutLine* TextLayoutObject::NewLine(Node* node) {
    TextLayoutLine* last = GetLastLine();
    if (last) {
        last->left = mLeft - ContentLeft();
        last->right = mRight - ContentLeft();
        const int32_t end = last->End();
        if (end < mTextLength && mText[size_t(end)] == '\n') {
            bool holds = false;
            for (int32_t k = last->start; k < end && !holds; ++k) holds = mText[size_t(k)] == '\n';
            if (!holds) ++last->length;
        }
        CalcLineDimensions(last);
        PositionInlineBlocks(last);
        mY = last->top + last->GetLineHeight();
        if (last->length > 0) {
            const int32_t s = FindSegment(last->End() - 1);
            if (s >= 0 && mSegments[size_t(s)].layout && last->End() - mSegments[size_t(s)].start > 0)
                mSegments[size_t(s)].layout->SetSoftLineBreak(last->End() - mSegments[size_t(s)].start);
        }
    }
    auto made = std::make_unique<TextLayoutLine>();
    TextLayoutLine* line = made.get();
    line->top = mY;
    line->start = last ? last->End() : 0;
    mLines.push_back(std::move(made));
    InitializeLine(line, node);
    if (last) {
        const int32_t end = last->End();
        int32_t keep = last->GetNodeCount();
        for (int32_t i = 0; i < last->GetNodeCount(); ++i) {
            TextLayoutNode* run = last->GetTextLayoutNode(i);
            if (run->End() > end) {
                const int32_t from = std::max(run->start, end);
                line->AddNode(run, from, run->End() - from);
            }
            if (run->start >= end && keep > i) keep = i;
        }
        if (keep < last->GetNodeCount()) last->RemoveTextLayoutNode(keep);
        line->start = end;
        if (mLines.size() == 2 && Has(kHasFirstLine)) {
            // Text that wrapped off the first line loses the ::first-line style.
            for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
                TextLayoutNode* run = line->GetTextLayoutNode(i);
                const int32_t from = std::max(run->start, end);
                const int32_t s = FindSegment(from);
                const TextLayoutSegment& segment = mSegments[size_t(s)];
                if (segment.layout && run->style && run->End() > from)
                    segment.layout->SetRunStyle(run->style->GetStyleObject(), from - segment.start, run->End() - from);
            }
        }
    }
    ApplyFirstLineStyles();
    return line;
}

TextLayoutLine* TextLayoutObject::NewLine() {
    if (!mSegments.empty() && mSegments.back().layout && mTextLength > mSegments.back().start)
        mSegments.back().layout->SetSoftLineBreak(mTextLength - mSegments.back().start);
    return NewLine(nullptr);
}

bool TextLayoutObject::GetFloatInfo(int32_t y, Node* node, int32_t& left, int32_t& right) {
    left = right = FloatRegistry::kNoFloat;
    if (Has(kFloatsIgnored)) return false;
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    if (!document) return false;
    int32_t height = 0;
    if (node && (node->GetNodeType() == kNodeTypeText || node->GetNodeType() == kNodeTypeCDATA))
        height = int32_t(node->GetLineHeight());
    return document->GetFloatRegistry().GetFloatInfo(y, node ? node : mContainer, left, right, node, height);
}

void TextLayoutObject::InitializeLine(TextLayoutLine* line, Node* node) {
    Set(kLastLineDirty, true);
    Node* who = node;
    if (!who || IsObjectNode(who)) who = mContainer;
    const int32_t cl = ContentLeft(), cr = ContentRight();
    int32_t left = 0, right = 0;
    if (!GetFloatInfo(ContentTop() + line->top, who, left, right)) {
        mLeft = cl;
        mRight = cr;
    } else {
        if (left == FloatRegistry::kNoFloat || (left >= 0 && left < cl)) left = cl;
        if (right == FloatRegistry::kNoFloat || (right >= 0 && right > cr)) right = cr;
        mLeft = left;
        mRight = right;
    }
    if (!mLines.empty() && line == mLines.front().get()) {
        Node* block = GetContainerBlock();
        const LayoutProperties* style = StyleOf(block);
        if (style && style->IsSet(StyleBit::TextIndent))
            if (const CSS2Unit* indent = style->GetTextIndent()) {
                LayoutObject* blockBox = LayoutObject::Of(block);
                const int32_t indentPx = int32_t(block->GetPixels(*indent, blockBox ? blockBox->ContentWidth() : 0));
                if (Has(kLeftToRight))
                    mLeft += indentPx;
                else
                    mRight -= indentPx;
            }
    }
    line->left = mLeft - cl;
    line->right = mRight - cl;
}

void TextLayoutObject::CheckFloat(TextLayout* layout, int32_t segStart, TextLayoutLine* line, int32_t start) {
    int32_t left = 0, right = 0;
    const int32_t y = ContentTop() + mY;
    if (!GetFloatInfo(y, mContainer, left, right)) return;
    const int32_t minimum = CalcMinWidth(layout, start - segStart, std::max(mRight - mLeft, 1));
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    if (minimum < 1 || !document) return;
    const int32_t fit = document->GetFloatRegistry().Clearance(y, mContainer, minimum, nullptr, 0);
    if (fit == y) return;
    mY = fit - ContentTop();
    line->top = mY;
    InitializeLine(line, nullptr);
    PositionInlineBlocks(line);
}

void TextLayoutObject::FitObjectBesideFloats(TextLayoutLine* line, Node* node, int32_t width) {
    const LayoutObject* box = LayoutObject::Of(node);
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    if (!box || !document || Has(kFloatsIgnored)) return;
    FloatRegistry& floats = document->GetFloatRegistry();
    const int32_t height = std::max(box->GetTotalHeight(), 1);
    const auto narrow = [&](int32_t y) {
        // The band over the box's whole height: a float that starts below the line's top
        // but beside the box narrows the line too.
        int32_t left = 0, right = 0;
        if (!floats.GetFloatInfo(y, mContainer, left, right, mContainer, height)) return true;
        if (left != FloatRegistry::kNoFloat) mLeft = std::max(mLeft, left);
        if (right != FloatRegistry::kNoFloat) mRight = std::min(mRight, right);
        line->left = mLeft - ContentLeft();
        line->right = mRight - ContentLeft();
        return mRight - mLeft >= width;
    };
    const int32_t y = ContentTop() + line->top;
    if (narrow(y)) return;
    const int32_t fit = floats.Clearance(y, mContainer, width, nullptr, height);
    if (fit <= y) return;
    line->top = fit - ContentTop();
    mY = line->top;
    InitializeLine(line, node);
    narrow(fit);
    PositionInlineBlocks(line);
}

void TextLayoutObject::SetYPos(int32_t y, int32_t minimumWidth) {
    if (mLines.empty()) NewLine(nullptr);
    TextLayoutLine* line = NewLine(nullptr);
    // Closing the last line put the context's y below it; the new line starts at y instead.
    mY = y - ContentTop();
    line->top = mY;
    InitializeLine(line, nullptr);
    if (minimumWidth > 0 && minimumWidth > mRight - mLeft) {
        if (LayoutDocument* document = LayoutDocument::Of(mContainer)) {
            const int32_t fit = document->GetFloatRegistry().Clearance(y, mContainer, 1, mContainer, 0);
            if (fit > y) {
                mY = fit - ContentTop();
                line->top = mY;
                InitializeLine(line, nullptr);
            }
        }
    }
    if (!mSegments.empty() && mSegments.back().layout && mTextLength > mSegments.back().start)
        mSegments.back().layout->SetSoftLineBreak(mTextLength - mSegments.back().start);
}

// ---------------------------------------------------------------- line heights

namespace {

// The vertical-align of a node: keyword, or a length and its unit.
CSS2Length VerticalAlignOf(Node* node) {
    const LayoutProperties* style = StyleOf(node);
    const CSS2Length* value = style && style->IsSet(StyleBit::VAlign) ? style->GetVAlign() : nullptr;
    if (!value) return CSS2Length{kCSSValueBaseline, 0, kCSSUnitNumber};
    return *value;
}

int32_t LengthShift(Node* node, const CSS2Length& value, int32_t fontSize) {
    switch (value.unit) {
        case kCSSUnitEm: return int32_t(float(fontSize) * value.value);
        case kCSSUnitEx: return int32_t(float(fontSize) * value.value * TextLayoutObject::XHeightRatio(node));
        case kCSSUnitPercent: return int32_t(node->GetLineHeight() * value.value / 100);
        default: return int32_t(value.value);
    }
}

bool IsFormControl(Node* node) { return node && node->IsFormElement(); }

// An inline table: its first row's baseline, not its bottom, stands on the line's baseline.
bool IsInlineTable(Node* node) {
    const LayoutObject* box = LayoutObject::Of(node);
    return box && box->IsTable();
}

// An inline box: the content area with half the leading above and half below (the odd pixel
// below; a negative leading shrinks the box).
void AddLeading(int32_t ascent, int32_t descent, int32_t leading, int32_t* above, int32_t* below) {
    const int32_t top = leading >= 0 ? leading / 2 : -((1 - leading) / 2);
    *above = ascent + top;
    *below = descent + (leading - top);
}

}  // namespace

void TextLayoutObject::ContentExtents(Node* node, int32_t* ascent, int32_t* descent) {
    // Every line asks this of each inline element around its text: only what chooses the
    // font and its size is read, not the whole text style.
    StyleObject style;
    SetTextSize(&style, node ? node->GetFontSize() : 12);
    if (const LayoutProperties* props = StyleOf(node))
        for (StyleBit bit : kFontProperties) CopyTextProperty(bit, *props, node, &style);
    double a = 0, d = 0;
    if (TextStyleRef text = style.GetStyleObject()) text->GetExtents(&a, &d);
    // Rounded as the measured text is, so that a line of one font has no extra pixel.
    *ascent = RoundPixels(a);
    *descent = RoundPixels(d);
}

void TextLayoutObject::KeptContentExtents(Node* node, int32_t* ascent, int32_t* descent) {
    NodeInfo& info = InfoOf(node);
    if (!info.hasExtents) {
        // The text style made for the node's own text has the font and size asked for here.
        TextStyleRef text = info.hasStyles ? info.styles.main->GetStyleObject() : nullptr;
        if (text) {
            double a = 0, d = 0;
            text->GetExtents(&a, &d);
            info.ascent = RoundPixels(a);
            info.descent = RoundPixels(d);
        } else {
            ContentExtents(node, &info.ascent, &info.descent);
        }
        info.hasExtents = true;
    }
    *ascent = info.ascent;
    *descent = info.descent;
}

void TextLayoutObject::LeadedExtents(Node* node, int32_t* above, int32_t* below) {
    if (NodeInfo& known = InfoOf(node); known.hasLeaded) {
        *above = known.above;
        *below = known.below;
        return;
    }
    int32_t ascent = 0, descent = 0;
    KeptContentExtents(node, &ascent, &descent);
    // A "normal" line height is the height of the font's text: no leading.
    const int32_t leading = node->IsLineHeightNormal() ? 0 : int32_t(node->GetLineHeight()) - (ascent + descent);
    AddLeading(ascent, descent, leading, above, below);
    NodeInfo& info = InfoOf(node);
    info.above = *above;
    info.below = *below;
    info.hasLeaded = true;
}

void TextLayoutObject::PseudoExtents(StyleObject* style, Node* owner, short pseudo, int32_t* above, int32_t* below) {
    double a = 0, d = 0;
    if (TextStyleRef text = style->GetStyleObject()) text->GetExtents(&a, &d);
    const int32_t ascent = RoundPixels(a), descent = RoundPixels(d);
    const float size = float(style->GetKey().GetSize());
    // The pseudo-element's line height, or the one it inherits: a number (or "normal") is
    // taken at the pseudo-element's own font size, a length as the owner computed it.
    const CSS2Unit* value = nullptr;
    if (const LayoutProperties* props = owner->GetPseudoElementProperties(pseudo))
        if (props->IsSet(StyleBit::LineHeight)) value = props->GetLineHeight();
    for (Node* n = owner; !value && n; n = n->GetParent()) {
        const LayoutProperties* props = StyleOf(n);
        if (props && props->IsSet(StyleBit::LineHeight)) value = props->GetLineHeight();
    }
    int32_t leading = 0;
    if (value && value->unit == kCSSUnitNumber)
        leading = int32_t(owner->CalcLineHeight(value, size)) - (ascent + descent);
    else if (value && value->unit != kCSSUnitNormal)
        leading = int32_t(owner->GetLineHeight()) - (ascent + descent);
    AddLeading(ascent, descent, leading, above, below);
}

void TextLayoutObject::CalcLineDimensions(TextLayoutLine* line) {
    if (!Has(kLastLineDirty) && line == GetLastLine()) return;
    if (line == GetLastLine()) Set(kLastLineDirty, false);
    Node* block = GetContainerBlock();
    const int32_t end = line->End();
    int32_t H = line->start == 0 ? mLineHeight : -1;
    int32_t cap = 0;
    if (LayoutObject* blockBox = LayoutObject::Of(block); blockBox && blockBox->HasFixedHeight()) {
        if (blockBox->ContentHeight() > 1) cap = blockBox->ContentHeight();
    }
    auto capped = [&](int32_t h) { return cap > 0 ? std::min(h, cap) : h; };
    int32_t objectRuns = 0, formRuns = 0;
    bool allReplaced = true;
    int32_t runs = 0;
    for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
        TextLayoutNode* run = line->GetTextLayoutNode(i);
        if (run->start >= end) continue;
        ++runs;
        if (run->IsObject()) {
            const int32_t h = capped(BoxTotalHeight(run->node));
            H = std::max(H, h);
            if (IsFormControl(run->node)) {
                if (BoxTotalHeight(run->node) >= 1) ++formRuns;
            } else {
                ++objectRuns;
                if (run->flags & TextLayoutNode::kInlineBlock) allReplaced = false;
            }
        }
    }
    if (H < 0) H = mLineHeight;
    bool countForms = false;
    if (formRuns) {
        if (!objectRuns) {
            objectRuns = formRuns;
            countForms = true;
        } else if (allReplaced) {
            countForms = true;
        }
    }
    bool noStrut = false;
    bool objectOnly = false;
    if (Has(kCollapseObjectOnlyLines) && objectRuns > 0 && allReplaced) {
        objectOnly = true;
        for (int32_t i = 0; i < line->GetNodeCount() && objectOnly; ++i) {
            TextLayoutNode* run = line->GetTextLayoutNode(i);
            if (run->start >= end) continue;
            if (run->IsObject() && (!IsFormControl(run->node) || countForms)) continue;
            if (run->IsSpacer()) continue;
            const int32_t from = std::max(run->start, line->start), to = std::min(run->End(), end);
            for (int32_t k = from; k < to && objectOnly; ++k) objectOnly = IsHTMLSpace(mText[size_t(k)]);
        }
    }
    int32_t above = 0, below = 0;
    if (objectOnly) {
        H = 0;
        noStrut = true;
    } else if (block) {
        // The strut: every line holds an empty inline box with the block's font and line height.
        LeadedExtents(block, &above, &below);
    }
    if (!noStrut && line->start == 0 && !mLines.empty() && line == mLines.front().get()) {
        // The boxes of the first line and first letter, of their own fonts, stand on the first
        // line's baseline.
        int32_t pseudoAbove = 0, pseudoBelow = 0;
        if (mFirstLineElement)
            for (StyleObject* style : mFirstLineStyles)
                if (style) {
                    PseudoExtents(style, mFirstLineElement, kCSSPseudoFirstLine, &pseudoAbove, &pseudoBelow);
                    above = std::max(above, pseudoAbove);
                    below = std::max(below, pseudoBelow);
                }
        Node* letterOwner = mFirstLetterElement ? mFirstLetterElement : GetContainerBlock();
        if (mFirstLetterStyle && mFirstLetterLength > 0 && letterOwner) {
            PseudoExtents(mFirstLetterStyle, letterOwner, kCSSPseudoFirstLetter, &pseudoAbove, &pseudoBelow);
            above = std::max(above, pseudoAbove);
            below = std::max(below, pseudoBelow);
        }
    }
    // Boxes aligned with the line's top or bottom are placed after the rest, even alone on a
    // line: the strut stays on the baseline.
    uint8_t state = 0;
    const int32_t descent = line->textHeight - line->textAscent;
    if (H < 0) H = 0;
    const Node* previous = nullptr;
    for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
        TextLayoutNode* run = line->GetTextLayoutNode(i);
        if (run->start >= end) continue;
        // The runs of one node in a row (a text's words and the space after them) change
        // nothing after the first: its boxes' shifts and extents are the same each time.
        if (run->node == previous) continue;
        previous = run->node;
        int32_t shift = 0;
        CalcMaxHeight(run->node, block, shift, H, above, below, descent, state, noStrut);
    }
    if (state & 0x80) state = 0;
    if (above + below < H) {
        // Boxes aligned with the line's top or bottom, taller than the rest.
        const int32_t D = H - above - below;
        if (state == 1) {
            below += D;
        } else if (state == 2) {
            above += D;
        } else {
            above += D / 2;
            below += D - D / 2;
        }
    }
    if (state != 0)
        for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
            TextLayoutNode* run = line->GetTextLayoutNode(i);
            if (run->start < end) CalcTopBottom(run->node, block, H, above, below);
        }
    int32_t topExtra = above - line->textAscent;
    int32_t bottomExtra = below - descent;
    if (runs == 0 && line->length == 0 && line->start > 0) {
        // The empty line after a closing line feed holds nothing, not even a strut.
        topExtra = -line->textAscent;
        bottomExtra = -descent;
    } else if (runs == 0) {
        // A line without runs (a block of one line feed) keeps the height of its measured text.
        topExtra = std::max(topExtra, 0);
        bottomExtra = std::max(bottomExtra, 0);
    }
    if (mMarkerBaseline > 0 && !mLines.empty() && line == mLines.front().get() &&
        topExtra + line->textAscent < mMarkerBaseline)
        topExtra = mMarkerBaseline - line->textAscent;  // a taller marker beside it
    line->topExtra = topExtra;
    line->bottomExtra = bottomExtra;
}

void TextLayoutObject::CalcMaxHeight(Node* node, Node* container, int32_t& shift, int32_t& H, int32_t& above,
                                     int32_t& below, int32_t d, uint8_t& state, bool noStrut) {
    if (!node || node == container) return;
    Node* parent = node->GetParent();
    // The boxes of the inline elements around this one are on the line too, and their
    // vertical alignment moves this one with them.
    if (!noStrut && parent) CalcMaxHeight(parent, container, shift, H, above, below, d, state, false);
    if (!node->IsElement()) {
        H = std::max(H, above + below);
        return;
    }
    const int32_t fs = int32_t(node->GetFontSize());
    const int32_t pfs = parent ? int32_t(parent->GetFontSize()) : fs;
    const int32_t pq = pfs / 4;
    LayoutObject* box = LayoutObject::Of(node);
    const CSS2Length align = VerticalAlignOf(node);
    const bool ignoreTopBottom = (state & 0x80) != 0;
    // Offsets are kept relative to the parent's box: drawing sums them up the chain.
    const int32_t shiftBefore = shift;
    LayoutObject* parentBox = LayoutObject::Of(parent);
    const bool parentInline = parent != container && parentBox && parentBox->IsInline() && !parentBox->IsBlock();
    if (IsObjectNode(node)) {
        int32_t h = BoxTotalHeight(node);
        // How far an inline table reaches below the baseline (its first row's baseline stands
        // on it); PositionInlineBlocks places it so.
        int32_t drop = 0;
        switch (align.keyword) {
            case kCSSValueBaseline:
                if (IsFormControl(node) && node->GetDOMType() != DOMType(74))
                    shift -= fs / 4;
                else if (IsInlineTable(node))
                    drop = std::clamp(h - int32_t(node->GetTopToBaseline(true)), 0, h);
                break;
            case kCSSValueSub: shift -= pfs / 4; break;
            case kCSSValueSuper: shift += (2 * pfs) / 5; break;
            case kCSSValueMiddle:
                if (!noStrut) shift += (pfs - d) / 2 - h / 2;
                break;
            // The box's top with the top of the parent's text, its bottom with the bottom of it.
            case kCSSValueTextTop:
            case kCSSValueTextBottom: {
                int32_t parentAscent = 0, parentDescent = 0;
                if (parent) KeptContentExtents(parent, &parentAscent, &parentDescent);
                shift += align.keyword == kCSSValueTextTop ? parentAscent - h : -parentDescent;
                break;
            }
            case kCSSValueTop:
            case kCSSValueBottom:
                if (!ignoreTopBottom) {
                    state |= align.keyword == kCSSValueTop ? 1 : 2;
                    H = std::max(H, h);
                    h = 0;
                }
                break;
            case 0: shift += LengthShift(node, align, fs); break;
            default: break;
        }
        below = std::max(below, drop - shift);
        above = std::max(above, h - drop + shift);
        if (box) box->SetBaselineOffset(parentInline ? shift - shiftBefore : shift);
    } else {
        int32_t ascent = 0, descent = 0;
        LeadedExtents(node, &ascent, &descent);
        int32_t parentAscent = 0, parentDescent = 0;
        if (parent && (align.keyword == kCSSValueTextTop || align.keyword == kCSSValueTextBottom))
            KeptContentExtents(parent, &parentAscent, &parentDescent);
        switch (align.keyword) {
            case kCSSValueSub: shift -= pq; break;
            case kCSSValueSuper: shift += (2 * pfs) / 5; break;
            // The box's middle half the parent's x-height (a quarter of its font size) up.
            case kCSSValueMiddle: shift += pfs / 4 - (ascent - descent) / 2; break;
            // The box's top with the top of the parent's text, its bottom with the bottom of it.
            case kCSSValueTextTop: shift += parentAscent - ascent; break;
            case kCSSValueTextBottom: shift += descent - parentDescent; break;
            case kCSSValueTop:
            case kCSSValueBottom:
                if (!ignoreTopBottom) {
                    state |= align.keyword == kCSSValueTop ? 1 : 2;
                    H = std::max(H, ascent + descent);
                    ascent = descent = 0;
                }
                break;
            case 0: shift += LengthShift(node, align, fs); break;
            default: break;
        }
        below = std::max(below, descent - shift);
        above = std::max(above, ascent + shift);
        if (box) box->SetBaselineOffset(parentInline ? shift - shiftBefore : shift);
    }
    H = std::max(H, above + below);
}

void TextLayoutObject::CalcTopBottom(Node* node, Node* container, int32_t H, int32_t above, int32_t below) {
    (void)H;
    for (Node* n = node; n && n != container; n = n->GetParent()) {
        if (!n->IsElement()) continue;
        const CSS2Length align = VerticalAlignOf(n);
        if (align.keyword != kCSSValueTop && align.keyword != kCSSValueBottom) continue;
        LayoutObject* box = LayoutObject::Of(n);
        if (!box) continue;
        if (IsObjectNode(n)) {
            const int32_t h = BoxTotalHeight(n);
            const int32_t b = IsFormControl(n) ? h - int32_t(n->GetTopToBaseline(true)) : 0;
            box->SetBaselineOffset(align.keyword == kCSSValueBottom ? b - below : above - (h - b));
        } else {
            // The inline box's top (its ascent with half the leading) at the line's top, or its
            // bottom at the line's bottom.
            int32_t ascent = 0, descent = 0;
            LeadedExtents(n, &ascent, &descent);
            box->SetBaselineOffset(align.keyword == kCSSValueBottom ? descent - below : above - ascent);
        }
    }
}

void TextLayoutObject::CalcTopBottom(Node* node, Node* container, int32_t delta) {
    for (Node* n = node; n && n != container; n = n->GetParent()) {
        if (!IsObjectNode(n)) continue;
        const CSS2Length align = VerticalAlignOf(n);
        if (align.keyword != kCSSValueTop && align.keyword != kCSSValueBottom) continue;
        if (LayoutObject* box = LayoutObject::Of(n)) box->SetBaselineOffset(box->GetBaselineOffset() + delta);
    }
}

void TextLayoutObject::PositionInlineBlocks(TextLayoutLine* line) {
    const int32_t contentLeft = ContentLeft(), contentTop = ContentTop();
    Node* lastTextNode = nullptr;
    const int32_t lineLeft = line->left + contentLeft + GetLineAlignmentOffset(line);
    for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
        TextLayoutNode* run = line->GetTextLayoutNode(i);
        if (!run->node) continue;
        if (!run->IsObject()) {
            if (run->node == lastTextNode) continue;
            lastTextNode = run->node;
            LayoutObject* box = LayoutObject::Of(run->node);
            if (!box || box->IsBlock() || box->IsTable()) continue;
            const int32_t x = LeftOffset(line, std::max(run->start, line->start), true) + lineLeft;
            box->SetTop(line->top + contentTop);
            box->SetLeft(x);
            for (Node* n = run->node; n && n != mContainer && !n->GetPrevNonPosOrFloatElementNode(false);) {
                n = n->GetParent();
                LayoutObject* up = LayoutObject::Of(n);
                if (!n || n == mContainer || !up || up->IsBlock() || up->IsTable()) break;
                up->SetLeft(x);
            }
            continue;
        }
        LayoutObject* box = LayoutObject::Of(run->node);
        if (!box) continue;
        const int32_t x = LeftOffset(line, std::max(run->start, line->start), true) + lineLeft;
        const int32_t h = box->GetTotalHeight();
        int32_t y = line->top + line->topExtra + line->textAscent + contentTop - h;
        if (IsFormControl(run->node) ||
            (IsInlineTable(run->node) && VerticalAlignOf(run->node).keyword == kCSSValueBaseline))
            y += h - int32_t(run->node->GetTopToBaseline(true));
        // The subtree of an inline-block was laid out where the line started: it moves along.
        box->MoveNodeBy(x - box->GetLeft(), y - box->GetTop());
    }
}

// ---------------------------------------------------------------- queries

TextLayoutLine* TextLayoutObject::GetLine(int32_t index) const {
    return index >= 0 && index < int32_t(mLines.size()) ? mLines[size_t(index)].get() : nullptr;
}

const TextLayoutNode* TextLayoutObject::GetRun(int32_t index) const {
    return index >= 0 && index < int32_t(mRuns.size()) ? mRuns[size_t(index)].get() : nullptr;
}

int32_t TextLayoutObject::GetContentHeight(bool recompute) {
    TextLayoutLine* last = GetLastLine();
    if (recompute && Has(kInlineContentPending) && last) {
        last->left = mLeft - ContentLeft();
        last->right = mRight - ContentLeft();
        CalcLineDimensions(last);
    }
    if ((Has(kOnlyASpace) && mTextLength < 2) || !last) return 0;
    if (last->textHeight == 0 && last->length == 0) return last->top;
    return last->top + last->GetLineHeight();
}

int32_t TextLayoutObject::GetWidth() const {
    int32_t widest = 0;
    for (const auto& line : mLines) widest = std::max(widest, line->width + line->widthAdjustment);
    return widest;
}

int32_t TextLayoutObject::GetCurrXPos() const {
    const TextLayoutLine* last = GetLastLine();
    return last ? last->left + last->width + last->widthAdjustment : 0;
}

int32_t TextLayoutObject::GetLineHeight(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    return line ? line->GetLineHeight() : 0;
}

int32_t TextLayoutObject::GetTopToBaseline(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    return line ? line->GetTopToBaseline() : 0;
}

int32_t TextLayoutObject::GetYPos(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    return ContentTop() + (line ? line->top : 0);
}

int32_t TextLayoutObject::GetLineRemaining(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    if (!line) return 0;
    if (line->GetNodeCount() <= 2) {
        bool allSpacers = true;
        for (int32_t i = 0; i < line->GetNodeCount(); ++i)
            allSpacers = allSpacers && line->GetTextLayoutNode(i)->IsSpacer();
        if (allSpacers) return line->right - line->left;
    }
    return line->right - line->left - (line->width + line->widthAdjustment);
}

int32_t TextLayoutObject::GetLineAlignmentOffset(const TextLayoutLine* line) const {
    if (!line) return 0;
    const int32_t remaining = line->right - line->left - (line->width + line->widthAdjustment);
    if (remaining < 1) return 0;
    switch (mTextAlign) {
        case kCSSValueRight:
        case kCSSValueTolmRight: return remaining;
        case kCSSValueCenter:
        case kCSSValueTolmCenter: return remaining / 2;
        default: return 0;  // justify included: lines are not stretched
    }
}

int32_t TextLayoutObject::GetLineContentLeft(const TextLayoutLine* line) const {
    return ContentLeft() + (line ? line->left : 0) + GetLineAlignmentOffset(line);
}

// ---------------------------------------------------------------- stand-alone strings

namespace {

struct StdText {
    TextLayout* layout = nullptr;
    std::unique_ptr<StyleObject> sansSerif;
};

StdText& Std() {
    static StdText std;
    return std;
}

TextLayout* StdLayout() {
    StdText& s = Std();
    if (!s.layout) s.layout = TextLayoutCache::Shared().CreateTextLayout();
    return s.layout;
}

}  // namespace

bool TextLayoutObject::SetStdText(const UniChar* text, long length, StyleObject* style) {
    TextLayout* layout = StdLayout();
    if (!layout) return false;
    if (length < 1) length = text ? UnicodeText::UniCharStringLength(text) : 0;
    layout->SetTextPointerLocation(text, 0, int32_t(std::min<long>(length, INT32_MAX)));
    if (style) layout->SetRunStyle(style->GetStyleObject(), 0, -1);
    return true;
}

bool TextLayoutObject::SetStdText(const UniChar* text, long length, int16_t pointSize, const RGBColor* color) {
    StdText& s = Std();
    if (!s.sansSerif) {
        s.sansSerif = std::make_unique<StyleObject>();
        s.sansSerif->SetFont(kCSSValueSansSerif, {});
    }
    s.sansSerif->SetFontSize(pointSize);
    s.sansSerif->SetColor(color ? *color : RGBColor{0, 0, 0});
    return SetStdText(text, length, s.sansSerif.get());
}

long TextLayoutObject::GetStdTextWidth(long count, long* ascent, long* height) {
    TextLayout* layout = Std().layout;
    int32_t w = 0, h = 0, a = 0;
    if (layout && count > 0)
        MeasureLine(layout, 0, int32_t(std::min<long>(count, layout->Length())), &w, &h, &a, false, false);
    if (ascent) *ascent = a;
    if (height) *height = h;
    return w;
}

void TextLayoutObject::DrawStdText(const Rect& clip, long x, long y, long count) {
    TextLayout* layout = Std().layout;
    if (!layout || count == 0) return;
    layout->DrawText(0, count < 0 ? -1 : int32_t(std::min<long>(count, layout->Length())), double(x), double(y), &clip);
}

long TextLayoutObject::MeasureStdText(const UniChar* text, long length, StyleObject* style, long* ascent,
                                      long* height) {
    if (ascent) *ascent = 0;
    if (height) *height = 0;
    if (length < 1) return 0;
    if (!SetStdText(text, length, style)) return 0;
    return GetStdTextWidth(length, ascent, height);
}

long TextLayoutObject::MeasureSpaceWidth(StyleObject* style) {
    if (!style) return 0;
    if (style->spaceWidth) return style->spaceWidth;
    static const UniChar kSpace[] = {' ', 0};
    const long width = MeasureStdText(kSpace, 1, style, nullptr, nullptr);
    if (width > 0 && width <= 127) style->spaceWidth = UInt8(width);
    return width;
}

// ---------------------------------------------------------------- dumping

// The size a run's text is drawn at: its ::first-line style's on the first line.
int32_t TextLayoutObject::DrawnStyleSize(bool firstLine, int32_t index, const TextLayoutNode* run) const {
    if (firstLine && size_t(index) < mFirstLineStyles.size() && mFirstLineStyles[size_t(index)])
        return mFirstLineStyles[size_t(index)]->GetKey().GetSize();
    return run->style ? run->style->GetKey().GetSize() : 0;
}

void TextLayoutObject::DumpLines(std::string& out, int indent) {
    const int32_t contentTop = ContentTop();
    const int32_t contentLeft = ContentLeft();
    const std::string pad(size_t(std::max(indent, 0)), ' ');
    auto quoted = [&](int32_t from, int32_t to) {
        std::string text = "\"";
        for (int32_t k = from; k < to; ++k) {
            const UniChar c = mText[size_t(k)];
            if (c == '\n')
                text += "\\n";
            else if (c == '\r')
                text += "\\r";
            else if (c == '\t')
                text += "\\t";
            else if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c == kNoBreakSpace) {
                text += "\\u00a0";
            } else {
                UnicodeText::AppendUTF8(text, c);
            }
        }
        return text + "\"";
    };
    for (const auto& line : mLines) {
        const TextLayoutLine& l = *line;
        const bool firstLine = line.get() == mLines.front().get();
        out += pad + "line x=" + std::to_string(GetLineContentLeft(&l)) + " y=" + std::to_string(contentTop + l.top) +
               " width=" + std::to_string(l.width + l.widthAdjustment) +
               " height=" + std::to_string(l.GetLineHeight()) + " baseline=" + std::to_string(l.GetTopToBaseline()) +
               " bounds=" + std::to_string(contentLeft + l.left) + ".." + std::to_string(contentLeft + l.right) + "\n";
        for (int32_t i = 0; i < l.GetNodeCount(); ++i) {
            const TextLayoutNode* run = l.GetTextLayoutNode(i);
            const int32_t from = std::max(run->start, l.start), to = std::min(run->End(), l.End());
            if (to <= from && run->length > 0) continue;
            std::string kind = "text";
            if (run->flags & TextLayoutNode::kReplaced)
                kind = "replaced";
            else if (run->flags & TextLayoutNode::kInlineBlock)
                kind = "inline-block";
            else if (run->IsSpacer())
                kind = "edge";
            out += pad + "  run " + kind + " x=" + std::to_string(GetLineContentLeft(&l) + LeftOffset(&l, from, true)) +
                   " size=" + std::to_string(DrawnStyleSize(firstLine, i, run)) + (run->IsNoWrap() ? " nowrap" : "") +
                   " " + quoted(from, to) + "\n";
        }
    }
}
