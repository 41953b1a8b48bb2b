/*
 * Supplies a block box's text layout, gathers the margin maxima used for its collapsing margins,
 * and answers offset queries through a small cache. A cached offset holds while the document's
 * position generation stays the same; after that ComputeOffset works it out again.
 */
#include "document/layout/LayoutBlock.h"

#include "document/layout/LayoutDocument.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/Node.h"

LayoutBlock::~LayoutBlock() = default;

TextLayoutObject* LayoutBlock::GetTextLayout(short which) {
    if (mNode->IsInlineContainer()) {
        // Created on first request and owned by the block; later calls return the same object.
        if (!mTextLayout) mTextLayout = std::make_unique<TextLayoutObject>(mNode);
        return mTextLayout.get();
    }
    return LayoutObject::GetTextLayout(which);
}

void LayoutBlock::ForgetLines() {
    // Without lines there is nothing to drop, so the layouted flag keeps its value.
    if (!mTextLayout || mTextLayout->GetLineCount() == 0) return;
    mTextLayout->ResetLayout();
    SetLayouted(false);
}

void LayoutBlock::SetBaselineOffset(int32_t offset) {
    LayoutObject::SetBaselineOffset(offset);
    // Both vertical answers go stale here, with and without the relative part; horizontal ones
    // stay valid.
    mOffsets.valid &= uint8_t(~((1u << Slot(true, true)) | (1u << Slot(true, false))));
}

void LayoutBlock::ResetMarginMaxima() {
    mTopMaxPositive = 0;
    mTopMaxNegative = 0;
    mBottomMaxPositive = 0;
    mBottomMaxNegative = 0;
}

void LayoutBlock::FeedTopMargin(int32_t margin) {
    // Negative margins are passed on as magnitudes: -12 reaches the negative maximum as 12, while
    // 0 goes to the positive one.
    if (margin < 0) {
        SetMarginTopMaxNegative(-margin);
    } else {
        SetMarginTopMaxPositive(margin);
    }
}

void LayoutBlock::FeedBottomMargin(int32_t margin) {
    if (margin < 0) {
        SetMarginBottomMaxNegative(-margin);
    } else {
        SetMarginBottomMaxPositive(margin);
    }
}

int32_t LayoutBlock::CurrentGeneration() const {
    LayoutDocument* document = LayoutDocument::Of(mNode);
    return document ? document->GetPositionGeneration() : 0;
}

bool LayoutBlock::KnownOffset(bool vertical, bool withRelative, int32_t& offset) {
    const int32_t generation = CurrentGeneration();
    // One stamp covers every slot, so a new generation invalidates them all at once.
    if (mOffsets.generation != generation) {
        mOffsets.generation = generation;
        mOffsets.valid = 0;
        return false;
    }
    const int slot = Slot(vertical, withRelative);
    if (!(mOffsets.valid & (1u << slot))) return false;
    offset = mOffsets.value[slot];
    return true;
}

int32_t LayoutBlock::CachedOffset(bool vertical, bool withRelative) {
    int32_t offset = 0;
    // A miss has also stamped the current generation, which the value stored below relies on.
    if (KnownOffset(vertical, withRelative, offset)) return offset;
    offset = ComputeOffset(vertical, withRelative);
    // A box under layout may still move: only a finished box keeps its value.
    if (IsLayouted()) {
        const int slot = Slot(vertical, withRelative);
        mOffsets.value[slot] = offset;
        mOffsets.valid |= uint8_t(1u << slot);
    }
    return offset;
}

int32_t LayoutBlock::GetVerticalOffset(bool withRelative) { return CachedOffset(true, withRelative); }
int32_t LayoutBlock::GetHorizontalOffset(bool withRelative) { return CachedOffset(false, withRelative); }
