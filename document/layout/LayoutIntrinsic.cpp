// Intrinsic widths: the narrowest width a box takes without overflow (minimum) and the width it
// takes without any line break (maximum). Shrink-to-fit widths and table columns ask for them;
// nothing is laid out. Blocks add their own edges around what their children report; the
// inline content of an inline container is walked word by word and measured with the
// stand-alone text measuring.
//
// The results only ever grow: callers start them at -1 or 0 and each box raises them.
// Some values follow long-standing behaviour on purpose: a measured word carries a pixel of
// slack (none for the last word of a text node: a box as wide as its text, a cell with one word,
// is as wide as that text, and lines take text that fits to the rounded pixel), a max-width
// raises the preferred width instead of capping it, and the floats of a block add the running
// maximum once per float.

#include "document/layout/LayoutBlock.h"

#include "document/layout/LayoutNodes.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using LayoutNodes::ClipsOverflow;

bool BorderShown(int16_t kind) { return kind != kCSSValueNone && kind != kCSSValueHidden; }

// A width property in pixels against 0: a percentage (or an unset value) counts as -1.
int32_t IntrinsicLength(const LayoutObject* box, const CSS2Unit* value) {
    if (!value || value->unit == kCSSUnitPercent) return -1;
    return box->GetPixels(value, 0);
}

// Boxes that the inline walk takes whole: floats, blocks, tables and replaced elements.
bool IsAtomic(Node* node, const LayoutObject* box) {
    return node->IsReplaced() || (box && (box->IsFloating() || box->IsBlock() || box->IsTable()));
}

using LayoutNodes::kNoBreakSpace;

// The image button is the one form control that is drawn as its picture alone.
constexpr DOMType kImageInputDOMType = 74;

int32_t Clamp32(long value) { return int32_t(std::clamp<long>(value, INT32_MIN / 2, INT32_MAX / 2)); }

// One open inline element of the walk.
struct OpenInline {
    Node* node;
    int32_t rightEdge;
    bool breakAfter;
    StyleObject* style;
};

// The open elements of every walk under way (an atomic box inside measures its own content
// while the outer walk waits), over text styles kept from one walk to the next: a table asks
// this of every cell, and each walk made a list and a style per level.
class OpenInlines {
public:
    OpenInlines() : mBase(sEntries.size()) {}
    ~OpenInlines() { sEntries.resize(mBase); }
    OpenInlines(const OpenInlines&) = delete;
    OpenInlines& operator=(const OpenInlines&) = delete;

    size_t Size() const { return sEntries.size() - mBase; }
    OpenInline& Back() { return sEntries.back(); }
    void PopBack() { sEntries.pop_back(); }
    // A new level with a style as new.
    OpenInline& Push(Node* node, int32_t rightEdge, bool breakAfter) {
        const size_t at = sEntries.size();
        if (sStyles.size() <= at) {
            sStyles.push_back(std::make_unique<StyleObject>());
        } else {
            static const StyleObject blank;
            sStyles[at]->Set(blank);
        }
        sEntries.push_back({node, rightEdge, breakAfter, sStyles[at].get()});
        return sEntries.back();
    }

private:
    static inline std::vector<OpenInline> sEntries;
    static inline std::vector<std::unique_ptr<StyleObject>> sStyles;  // one per depth, as deep as walks went
    size_t mBase;
};

// The running state of the inline walk: the current line (for the maximum) and the current
// unbreakable run (for the minimum), the word being collected and the space that ended the
// content so far.
class InlineWidths {
public:
    explicit InlineWidths(int32_t indent) : mLine(indent), mRun(indent) {}

    void Add(int32_t width) {
        mLine += width;
        mRun += width;
        mTrailingSpace = 0;
    }
    void EndRun() {
        mMinimum = std::max(mMinimum, mRun);
        mRun = 0;
    }
    void EndLine() {
        mMaximum = std::max(mMaximum, mLine);
        mMinimum = std::max(mMinimum, mRun);
        mLine = mRun = 0;
        mTrailingSpace = 0;
    }
    int32_t& Run() { return mRun; }
    int32_t& Line() { return mLine; }
    void SetTrailingSpace(int32_t width) { mTrailingSpace = width; }

    // The measured word plus its slack; the word is forgotten.
    void FlushWord(StyleObject* style, int32_t slack, bool endOfNode) {
        if (mWord.empty()) return;
        const int32_t width =
            Clamp32(TextLayoutObject::MeasureStdText(mWord.data(), long(mWord.size()), style, nullptr, nullptr));
        mWord.clear();
        if (endOfNode && width == 0 && mLine == 0) return;
        Add(width + slack);
    }
    void AddChar(UniChar c) { mWord.push_back(c); }

    void Finish(long* minimum, long* maximum) {
        if (mTrailingSpace > 0) {
            if (mTrailingSpace < mRun) mRun -= mTrailingSpace;
            if (mLine > mTrailingSpace) mLine -= mTrailingSpace;
        }
        mMinimum = std::max(mMinimum, mRun);
        mMaximum = std::max(mMaximum, mLine);
        if (mMinimum > *minimum) *minimum = mMinimum;
        if (mMaximum > *maximum) *maximum = mMaximum;
    }

private:
    int32_t mLine;
    int32_t mRun;
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;
    int32_t mTrailingSpace = 0;
    // The word being collected: a cell's words fit the room inside, longer ones move out.
    class Word {
    public:
        bool empty() const { return mLength == 0; }
        size_t size() const { return mLength; }
        const UniChar* data() const { return mLength <= kShort ? mShort : mLong.data(); }
        void clear() { mLength = 0; }
        void push_back(UniChar c) {
            if (mLength < kShort) {
                mShort[mLength++] = c;
                return;
            }
            if (mLength == kShort) mLong.assign(mShort, mShort + kShort);
            mLong.push_back(c);
            ++mLength;
        }

    private:
        static constexpr size_t kShort = 48;
        UniChar mShort[kShort];
        std::vector<UniChar> mLong;
        size_t mLength = 0;
    };
    Word mWord;
};

struct WhiteSpaceSwitches {
    bool wraps;
    bool collapses;
    bool returnBreaks;  // a carriage return ends the line instead of counting as a space
};

WhiteSpaceSwitches SwitchesOf(const StyleObject* style) {
    switch (style ? style->whiteSpace : 0) {
        case 1: return {false, false, true};  // pre
        case 2:                               // nowrap
        case 5: return {false, true, false};  // a table cell's nowrap
        case 3: return {true, false, true};   // pre-wrap
        case 4: return {false, true, true};   // pre-line: no wrap, as it always measured
        default: return {true, true, false};
    }
}

bool IsTextNode(Node* node) { return node->IsTextNode() || node->GetNodeType() == kNodeTypeCDATA; }

bool IsWhite(UniChar c, bool returnIsSpace) {
    return c == '\t' || c == '\f' || c == ' ' || (c == '\r' && returnIsSpace);
}

}  // namespace

void LayoutBlock::GetMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (mNode->IsHidden()) return;
    if (mNode->IsInlineContainer())
        GetInlineMinMaxWidth(minimum, maximum);
    else
        GetBlockMinMaxWidth(minimum, maximum, flag);
}

void LayoutBlock::GetBlockMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (IsPositioned()) return;
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    const bool replaced = mNode->IsReplaced();
    const int32_t mbp = GetMBP(false);
    int32_t width = -1;
    int32_t minWidth = -1;
    int32_t maxWidth = -1;
    if (replaced) {
        int32_t w = 0;
        int32_t h = 0;
        CalcReplacedElementDimensions(style ? style->GetWidth() : nullptr, style ? style->GetHeight() : nullptr,
                                      nullptr, nullptr, nullptr, nullptr, 0, 0, w, h);
        width = w;
    } else if (style) {
        width = IntrinsicLength(this, style->GetWidth());
        minWidth = IntrinsicLength(this, style->GetMinWidth());
        maxWidth = IntrinsicLength(this, style->GetMaxWidth());
    }
    const int32_t start = width >= 1 ? mbp + width : mbp;
    int32_t low = start;
    int32_t high = start;

    const bool marquee = mNode->GetTag() == kTagMarquee;
    const bool widthAuto = !style || !style->GetWidth();
    bool consult = flag || (width < 1 && !replaced && (!ClipsOverflow(style) || (widthAuto && !marquee)));
    // Anonymous boxes (inline containers, generated boxes) always answer from their content.
    if (!consult && !replaced && mNode->GetTag() == 0) consult = true;
    if (consult) {
        long childMin = -1;
        long childMax = -1;
        long floatSum = 0;
        for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
            child->GetMinMaxWidth(childMin, childMax, false);
            const LayoutObject* box = Of(child);
            // Long-standing behaviour: each float adds the running maximum, not its own width.
            if (box && box->IsFloating() && !Node::IsHidden(child, true)) floatSum += childMax;
        }
        if (floatSum > 0 && floatSum > childMax) childMax = floatSum;
        low = std::max(Clamp32(mbp + childMin), start);
        high = std::max(start, Clamp32(mbp + childMax));
    }
    if (IsFloating() && *maximum >= 1) high = Clamp32(long(high) + *maximum);
    if (low > *minimum) *minimum = low;
    if (high > *maximum) *maximum = high;
    if (minWidth >= 1) {
        *minimum = std::max<long>(*minimum, mbp + minWidth);
        *maximum = std::max<long>(*maximum, mbp + minWidth);
    }
    // A max-width raises the preferred width; it does not cap it.
    if (maxWidth >= 1) *maximum = std::max<long>(*maximum, mbp + maxWidth);
}

void LayoutBlock::GetInlineMinMaxWidth(long* minimum, long* maximum) {
    // The container block (the inline container's parent) gives the text its style and indent.
    Node* block = mNode->GetParent() ? mNode->GetParent() : mNode;
    const LayoutProperties* blockStyle = block->GetLayoutPropertiesIfAny();
    const CSS2Unit* indent = blockStyle ? blockStyle->GetTextIndent() : nullptr;
    const int32_t indentPixels = indent && indent->unit != kCSSUnitPercent ? GetPixels(indent, 0) : 0;
    InlineWidths widths(indentPixels);

    OpenInlines open;
    TextLayoutObject::ApplyStyles(block, open.Push(mNode, 0, false).style);

    bool previousWhite = false;
    Node* previousAtomic = nullptr;  // the atomic box the last content came from
    const auto closeTo = [&](Node* parent) {
        // One entry leaves per level the walk climbs.
        while (open.Size() > 1 && open.Back().node != parent) {
            const OpenInline& entry = open.Back();
            widths.Add(entry.rightEdge);
            const bool wraps = SwitchesOf(entry.style).wraps;
            if (entry.breakAfter && wraps) widths.EndRun();
            open.PopBack();
        }
    };

    Node* node = mNode->GetFirstChild();
    while (node) {
        closeTo(node->GetParent());
        StyleObject* style = open.Back().style;
        const WhiteSpaceSwitches ws = SwitchesOf(style);
        LayoutObject* box = Of(node);
        bool descend = false;
        if (Node::IsHidden(node, true) || node->GetNodeType() == kNodeTypeComment) {
            // Takes no room.
        } else if (IsTextNode(node)) {
            auto* text = static_cast<NodeText*>(node);
            const UniChar* chars = text->GetText();
            const long length = chars ? text->GetLength() : 0;
            const bool lineBreakOnly = length == 1 && (chars[0] == '\n' || (chars[0] == '\r' && ws.returnBreaks));
            const bool afterAtomicOnly = previousAtomic && previousAtomic == node->GetPrevSibling() && ws.collapses &&
                                         text->ContainsOnlyWhiteSpace() &&
                                         (!node->GetNextSibling() ||
                                          !(node->GetNextSibling()->IsElement() || IsTextNode(node->GetNextSibling())));
            if (!lineBreakOnly && !afterAtomicOnly) {
                for (long i = 0; i < length; ++i) {
                    UniChar c = chars[i];
                    if (c == '\n' || (c == '\r' && ws.returnBreaks)) {
                        widths.FlushWord(style, 1, false);
                        widths.EndLine();
                        previousWhite = true;
                        continue;
                    }
                    if (IsWhite(c, !ws.returnBreaks)) {
                        widths.FlushWord(style, 1, false);
                        if (ws.wraps) widths.EndRun();
                        if (!(ws.collapses && previousWhite)) {
                            const int32_t space = Clamp32(TextLayoutObject::MeasureSpaceWidth(style));
                            widths.Line() += space;
                            if (!ws.wraps) widths.Run() += space;
                            widths.SetTrailingSpace(space);
                        }
                        previousWhite = true;
                        continue;
                    }
                    const bool capitalFirst = previousWhite || i == 0;
                    previousWhite = false;
                    switch (style ? style->transform : 0) {
                        case 2: c = UnicodeText::ToUpper(c); break;
                        case 3: c = UnicodeText::ToLower(c); break;
                        case 1:
                            if (capitalFirst) c = UnicodeText::ToUpper(c);
                            break;
                        default: break;
                    }
                    if (style && style->smallCaps) c = UnicodeText::ToUpper(c);
                    widths.AddChar(c);
                    if (ws.wraps && UnicodeText::MayWrap(chars[i])) {
                        widths.FlushWord(style, 1, false);
                        widths.EndRun();
                    }
                }
                widths.FlushWord(style, 0, true);
            }
            previousAtomic = nullptr;
        } else if (!node->IsElement() || (box && box->IsPositioned()) || node->IsPositioned()) {
            // Out of the flow: no room in the line.
        } else if (box && box->IsFloating()) {
            long floatMin = -1;
            long floatMax = -1;
            node->GetMinMaxWidth(floatMin, floatMax, false);
            widths.Run() = std::max(widths.Run(), Clamp32(floatMin));
            widths.Line() += Clamp32(std::max(0L, floatMax));
            widths.SetTrailingSpace(0);
            widths.EndRun();  // the next word starts a run of its own
            previousWhite = false;
        } else if (IsAtomic(node, box)) {
            long atomicMin = -1;
            long atomicMax = -1;
            node->GetMinMaxWidth(atomicMin, atomicMax, false);
            const int32_t low = Clamp32(std::max(0L, atomicMin));
            if (ws.wraps)
                widths.Run() = std::max(widths.Run(), low);
            else
                widths.Run() += low;
            widths.Line() += Clamp32(std::max(0L, atomicMax));
            widths.SetTrailingSpace(0);
            if (node->IsFormElement() && node->GetDOMType() != kImageInputDOMType) {
                const UniChar nbsp = kNoBreakSpace;
                widths.Line() += Clamp32(TextLayoutObject::MeasureStdText(&nbsp, 1, style, nullptr, nullptr));
            }
            previousAtomic = node;
            previousWhite = false;
        } else if (box && node->GetLayoutPropertiesIfAny()) {
            // An inline element: its left edge now, its right edge when it closes.
            const LayoutProperties* props = node->GetLayoutPropertiesIfAny();
            const auto edge = [&](const CSS2Unit* margin, const CSS2Unit* padding, int16_t borderStyle,
                                  const CSS2Unit* border) {
                int32_t sum = box->GetPixels(margin, 0) + box->GetPixels(padding, 0);
                if (BorderShown(borderStyle)) sum += box->GetPixels(border, 0);
                return sum;
            };
            const int32_t left = edge(props->GetMarginLeft(), props->GetPaddingLeft(), props->GetBorderStyleLeft(),
                                      props->GetBorderWidthLeft());
            const int32_t right = edge(props->GetMarginRight(), props->GetPaddingRight(), props->GetBorderStyleRight(),
                                       props->GetBorderWidthRight());
            if (left) widths.Add(left);
            Node* before = node->GetPrevSibling();
            const bool breakAfter = before && (before->IsInlineBlock() || before->IsInlineTable());
            TextLayoutObject::ApplyStyles(node, open.Push(node, right, breakAfter).style);
            descend = node->GetFirstChild() != nullptr;
            if (!descend) closeTo(node->GetParent());
        }

        // Next in document order, inside the container.
        if (descend) {
            node = node->GetFirstChild();
            continue;
        }
        while (node && node != mNode && !node->GetNextSibling()) node = node->GetParent();
        node = node && node != mNode ? node->GetNextSibling() : nullptr;
    }
    closeTo(mNode);
    widths.Finish(minimum, maximum);
}
