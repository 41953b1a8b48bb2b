// The text layout object of an inline container: its life and segments, and the runs and
// text styles collected from the container's inline content; stand-alone strings and the dump
// of its lines. The lines are broken and filled in TextLayoutLines.cpp and given their heights in
// TextLayoutLineHeights.cpp; the shared pool of text layouts is in TextLayoutCache.cpp.

#include "document/layout/TextLayoutObject.h"

#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/PaintSettings.h"
#include "document/layout/TextLayoutSteps.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/NodeText.h"
#include "foundation/UnicodeText.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"

#include <algorithm>
#include <cstring>

using namespace TextLayoutSteps;

namespace {

// StyleObject::companion values.
constexpr UInt8 kSmallCapitals = 1;
constexpr UInt8 kWordSpaces = 2;
constexpr UniChar kSharpS = 0x00DF;
// Pre-formatted text starts a new segment after this many line breaks or characters.
constexpr int32_t kMaxSegmentBreaks = 150;
constexpr int32_t kMaxSegmentChars = 4000;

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

// The floating box made for a ::first-letter: a generated box that floats inside an inline
// container (other generated boxes that float stay beside the containers).
bool IsFirstLetterBox(Node* node) {
    if (!node || !node->IsHelperNode() || !node->HasFlag(Node::kFlagBeforeContentBox)) return false;
    const LayoutObject* box = LayoutObject::Of(node);
    return box && box->IsFloating() && node->GetParent() && node->GetParent()->IsInlineContainer();
}

}  // namespace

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

const TextLayoutObject::Pseudos& TextLayoutObject::GetPseudos() const {
    static const Pseudos kNone;
    return mPseudos ? *mPseudos : kNone;
}

TextLayoutObject::Pseudos& TextLayoutObject::OwnPseudos() {
    if (!mPseudos) mPseudos = std::make_unique<Pseudos>();
    return *mPseudos;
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
            OwnPseudos().lineElement = n;
        }
        if (needLetter) {
            if (const LayoutProperties* letter = n->GetPseudoElementProperties(kCSSPseudoFirstLetter)) {
                needLetter = false;
                Set(kHasFirstLetter, true);
                OwnPseudos().letterElement = n;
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
    if (mPseudos) {
        mPseudos->lineStyles.clear();
        mPseudos->letterStyle = nullptr;
        mPseudos->letterLength = 0;
    }
    mStyles.clear();
    std::fill(mInterned.begin(), mInterned.end(), nullptr);
    mInternedCount = 0;
    mText.reset();
    mTextLength = 0;
    mTextCapacity = 0;
    mY = 0;
    mLeft = mRight = 0;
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

namespace TextLayoutSteps {

// The text properties a ::first-line or ::first-letter carries, in the order they are copied
// (font-size is handled by the caller, which knows what a relative size compounds on).
constexpr StyleBit kPseudoTextProperties[] = {
    StyleBit::LTRDirection, StyleBit::FontFamily,    StyleBit::FontVariant, StyleBit::TextTransform,
    StyleBit::FontStretch,  StyleBit::FontStyle,     StyleBit::FontWeight,  StyleBit::TextDecoration,
    StyleBit::WhiteSpace,   StyleBit::LetterSpacing, StyleBit::WordSpacing, StyleBit::Color,
};

// Copies one text property of `props` into a text style; pixel lengths are taken at `level`.
void CopyTextProperty(StyleBit bit, const LayoutProperties& props, Node* level, StyleObject* style) {
    switch (bit) {
        case StyleBit::LTRDirection: style->ltr = props.GetLTRDirection(); break;
        case StyleBit::FontFamily: style->SetFont(props.GetFontFamily()); break;
        case StyleBit::FontVariant: style->smallCaps = props.GetFontVariant() == kCSSValueSmallCaps; break;
        case StyleBit::TextTransform: style->SetTransform(props.GetTextTransform()); break;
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

}  // namespace TextLayoutSteps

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

namespace TextLayoutSteps {

// A pseudo-element style made for a run keeps what the run's own style was made for: small
// capitals stay at 4/5 of the size, word-spaced spaces keep the word spacing.
void FollowCompanion(StyleObject* style, const StyleObject* run) {
    if (!run) return;
    if (run->companion == kSmallCapitals && style->smallCaps)
        style->SetFontSize(SInt16(int32_t(style->GetKey().GetSize()) * 4 / 5));
    else if (run->companion == kWordSpaces && style->wordSpacing != 0)
        style->SetLetterSpacing(style->wordSpacing);
}

}  // namespace TextLayoutSteps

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
        // Small at first, as the node table below: a table has a text layout in every cell, and
        // most cells' one style fits in the two places the context keeps in itself.
        std::vector<StyleObject*> kept(mInterned.begin(), mInterned.end());
        const size_t size = std::max<size_t>(2, mInterned.size() * 2);
        mInterned.clear();
        mInterned.resize(size);
        for (StyleObject* old : kept) {
            if (!old) continue;
            size_t at = HashTextStyle(*old) & (size - 1);
            while (mInterned[at]) at = (at + 1) & (size - 1);
            mInterned[at] = old;
        }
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
        // Four places hold the one or two nodes of most table cells; 64 took 3.5 KB a cell.
        std::vector<NodeInfo> grown(std::max<size_t>(4, mNodeInfo.size() * 2));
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
    // What the layout found out about its nodes serves only the layout: a page of short cells
    // kept some 450 bytes a cell of it.
    std::vector<NodeInfo>().swap(mNodeInfo);
    ForgetNodeInfo();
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
    if (const std::vector<StyleObject*>& styles = GetPseudos().lineStyles;
        firstLine && size_t(index) < styles.size() && styles[size_t(index)])
        return styles[size_t(index)]->GetKey().GetSize();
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
