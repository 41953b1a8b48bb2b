#include "document/layout/FloatRegistry.h"

#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"

#include <algorithm>

namespace {

int KindOf(const FloatRegistry::FloatRecord& record) {
    const LayoutObject* box = LayoutObject::Of(record.floatNode);
    return box ? box->GetFloatKind() : LayoutObject::kFloatNone;
}

// The record's bottom, moved down by a negative bottom margin: a float pulled up by its own
// margin still keeps its box's height free.
int32_t BottomWithoutNegativeMargin(const FloatRegistry::FloatRecord& record) {
    const LayoutObject* box = LayoutObject::Of(record.floatNode);
    const int32_t margin = box ? box->GetMarginBottom() : 0;
    return margin < 0 ? record.bottom - margin : record.bottom;
}

// Whether the float counts against self: walking up from the float, reaching the context or
// the top counts, reaching self (the float is inside self) does not.
bool OutsideSelf(Node* floatNode, Node* self, Node* context) {
    if (!self) return true;
    for (Node* n = floatNode->GetParent(); n; n = n->GetParent()) {
        if (n == self) return false;
        if (n == context) return true;
    }
    return true;
}

// Whether context is the float's base or one of the boxes between the float and its base.
bool Encloses(Node* context, const FloatRegistry::FloatRecord& record) {
    if (context == record.baseNode) return true;
    for (Node* n = record.floatNode->GetParent(); n; n = n->GetParent()) {
        if (n == context) return true;
        if (n == record.baseNode) return false;
    }
    return false;
}

Node* FloatContextOf(Node* node) { return node ? node->GetFloatBaseNode() : nullptr; }

}  // namespace

template <class Visit>
void FloatRegistry::ForEachRecordBeside(int32_t y, Node* floatContext, Node* self, Visit visit) const {
    const std::size_t count = mRecords.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kGroup == 0 && Skips(i, y)) {
            i += kGroup - 1;
            continue;
        }
        const FloatRecord& record = mRecords[i];
        if (!record.floatNode || record.floatNode == self || record.baseNode != floatContext) continue;
        visit(record);
    }
}

FloatRegistry::FloatRegistry() = default;
FloatRegistry::~FloatRegistry() = default;

FloatRegistry::FloatRecord* FloatRegistry::Find(Node* floatNode) {
    auto it = mIndex.find(floatNode);
    return it == mIndex.end() ? nullptr : &mRecords[it->second];
}

const FloatRegistry::FloatRecord& FloatRegistry::GetRecord(int32_t index) const {
    if (std::size_t(mLive) != mRecords.size()) Compact();
    return mRecords[std::size_t(index)];
}

void FloatRegistry::Compact() const {
    std::size_t kept = 0;
    for (const FloatRecord& record : mRecords) {
        if (record.floatNode) mRecords[kept++] = record;
    }
    mRecords.resize(kept);
    mIndex.clear();
    mReach.assign((kept + kGroup - 1) / kGroup, INT32_MIN);
    for (std::size_t i = 0; i < kept; ++i) {
        mIndex[mRecords[i].floatNode] = i;
        mReach[i / kGroup] = std::max(mReach[i / kGroup], Reach(mRecords[i]));
    }
}

int32_t FloatRegistry::Reach(const FloatRecord& record) {
    const int32_t top = record.top < INT32_MAX ? record.top + 1 : record.top;
    return std::max({top, record.bottom, BottomWithoutNegativeMargin(record)});
}

void FloatRegistry::Raise(std::size_t index) {
    if (mReach.size() <= index / kGroup) mReach.resize(index / kGroup + 1, INT32_MIN);
    mReach[index / kGroup] = std::max(mReach[index / kGroup], Reach(mRecords[index]));
}

void FloatRegistry::EndLayoutRun() {
    if (mRunDepth > 0 && --mRunDepth == 0) {
        for (int k = 0; k < 2; ++k) mMemoNode[k] = mMemoPrevious[k] = nullptr;
        // Clearing empties every bucket even when nothing is kept: a page's many short runs
        // (one a table cell) would each pay for the buckets of its biggest.
        if (!mFlowBefore.empty()) mFlowBefore.clear();
    }
}

bool FloatRegistry::RecallFlowBefore(Node* node, Node*& before) const {
    if (mRunDepth == 0) return false;
    auto it = mFlowBefore.find(node);
    if (it == mFlowBefore.end()) return false;
    before = it->second;
    return true;
}

void FloatRegistry::RememberFlowBefore(Node* node, Node* before, bool known) {
    if (mRunDepth == 0) return;
    if (known)
        mFlowBefore[node] = before;
    else
        mFlowBefore.erase(node);
}

void FloatRegistry::ForgetNode(Node* node) {
    RemoveFloatNode(node);
    // The tree does not change during a run, so this is the rare case: everything goes.
    if (!mFlowBefore.empty()) mFlowBefore.clear();
}

Node* FloatRegistry::PreviousInFlow(Node* node, bool inlineToo) {
    if (mRunDepth == 0) return node->GetPrevNonPosOrFloatElementNode(inlineToo);
    const int k = inlineToo ? 1 : 0;
    if (node == mMemoNode[k]) return mMemoPrevious[k];
    // A box right after the last one remembered (nothing in the flow between them) has the
    // same previous sibling, since that box itself is out of the flow.
    Node* previous = nullptr;
    for (Node* n = node->GetPrevSibling(); n; n = n->GetPrevSibling()) {
        if (n == mMemoNode[k]) {
            previous = mMemoPrevious[k];
            break;
        }
        if (Node::TakesPartInFlow(n, inlineToo, true)) {
            previous = n;
            break;
        }
    }
    if (!Node::TakesPartInFlow(node, inlineToo, true)) {
        mMemoNode[k] = node;
        mMemoPrevious[k] = previous;
    }
    return previous;
}

void FloatRegistry::Measure(FloatRecord& record) {
    const LayoutObject* box = LayoutObject::Of(record.floatNode);
    if (!box) {
        record.top = 0;
        record.bottom = 0;
        return;
    }
    record.top = box->GetTop();
    // A float never sits inside the margin gap above it.
    if (Node* previous = PreviousInFlow(record.floatNode, false)) {
        const LayoutObject* previousBox = LayoutObject::Of(previous);
        const int32_t margin = previousBox ? previousBox->GetMarginBottom() : 0;
        if (margin > 0) record.top -= margin;
    }
    record.bottom = box->GetBottom();
}

void FloatRegistry::AddFloatNode(Node* floatNode) {
    if (!floatNode || Find(floatNode)) return;
    FloatRecord record{floatNode, floatNode->GetFloatBaseNode(), 0, 0};
    Measure(record);
    record.bottom = std::max(record.bottom, record.top);
    if (mRecords.capacity() == 0) mRecords.reserve(4);
    // Room taken by blanked records is reused before the array grows.
    if (mRecords.size() == mRecords.capacity() && std::size_t(mLive) < mRecords.size()) Compact();
    mRecords.push_back(record);
    mIndex[floatNode] = mRecords.size() - 1;
    ++mLive;
    Raise(mRecords.size() - 1);
}

void FloatRegistry::UpdateFloatNode(Node* floatNode) {
    auto it = mIndex.find(floatNode);
    if (it == mIndex.end()) return;
    Measure(mRecords[it->second]);
    Raise(it->second);
}

void FloatRegistry::Clear() {
    std::vector<FloatRecord>().swap(mRecords);
    mReach.clear();
    mIndex.clear();
    mLive = 0;
    for (int k = 0; k < 2; ++k) mMemoNode[k] = mMemoPrevious[k] = nullptr;
    mFlowBefore.clear();
}

void FloatRegistry::RemoveFloatNode(Node* floatNode) {
    // The remembered sibling walk may name any node, floating or not.
    for (int k = 0; k < 2; ++k) {
        if (mMemoNode[k] == floatNode || mMemoPrevious[k] == floatNode) mMemoNode[k] = mMemoPrevious[k] = nullptr;
    }
    auto it = mIndex.find(floatNode);
    if (it == mIndex.end()) return;
    mRecords[it->second].floatNode = nullptr;
    mIndex.erase(it);
    if (--mLive == 0) {
        std::vector<FloatRecord>().swap(mRecords);
        mReach.clear();
        mIndex.clear();
        return;
    }
    // Blanked records are closed up once they are as many as the live ones.
    if (std::size_t(mLive) * 2 < mRecords.size()) Compact();
}

int32_t FloatRegistry::Clearance(int32_t y, Node* context, bool left, bool right, Node* self) {
    if (mLive == 0) return y;
    Node* floatContext = FloatContextOf(self ? self : context);
    const std::size_t count = mRecords.size();
    bool moved = true;
    while (moved) {
        moved = false;
        const FloatRecord* previous = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            if (i % kGroup == 0 && Skips(i, y)) {
                // None of the group lies beside y; only its last record matters, as the one
                // before the next group's first.
                const std::size_t end = std::min(count, i + kGroup);
                for (std::size_t k = end; k > i; --k) {
                    const FloatRecord& r = mRecords[k - 1];
                    if (r.floatNode && r.floatNode != self) {
                        previous = &r;
                        break;
                    }
                }
                i = end - 1;
                continue;
            }
            const FloatRecord& record = mRecords[i];
            if (!record.floatNode || record.floatNode == self) continue;
            // Floats that touch the one before them count as one block from its top.
            int32_t top = record.top;
            if (previous && previous->top < record.top && record.top <= previous->bottom) top = previous->top;
            previous = &record;
            const int kind = KindOf(record);
            const bool side =
                (left && kind == LayoutObject::kFloatLeft) || (right && kind == LayoutObject::kFloatRight);
            if (!side || top > y || y >= record.bottom || record.baseNode != floatContext) continue;
            if (!OutsideSelf(record.floatNode, self, floatContext)) continue;
            y = record.bottom;
            moved = true;
            break;
        }
    }
    return y;
}

int32_t FloatRegistry::Clearance(int32_t y, Node* context, bool encloseAll, bool anyTop) {
    const std::size_t count = mRecords.size();
    bool moved = true;
    while (moved) {
        moved = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (i % kGroup == 0 && Skips(i, y)) {
                i += kGroup - 1;
                continue;
            }
            const FloatRecord& record = mRecords[i];
            if (!record.floatNode || y >= record.bottom) continue;
            if (encloseAll) {
                if (Encloses(context, record)) y = record.bottom;
            } else if ((anyTop || record.top <= y) && Encloses(context, record)) {
                y = record.bottom;
                moved = true;
                break;
            }
        }
    }
    return y;
}

int32_t FloatRegistry::Clearance(int32_t y, Node* containingBlock, int32_t width, Node* self, int32_t height) {
    if (mLive == 0) return y;
    const LayoutObject* block = LayoutObject::Of(containingBlock);
    const int32_t bandLeft = block ? block->GetContentLeft() : 0;
    const int32_t bandRight = block ? block->GetContentRight() : 0;
    Node* floatContext = FloatContextOf(self ? self : containingBlock);
    while (true) {
        int32_t left = bandLeft;
        int32_t right = bandRight;
        const FloatRecord* limitLeft = nullptr;
        const FloatRecord* limitRight = nullptr;
        ForEachRecordBeside(y, floatContext, self, [&](const FloatRecord& record) {
            const int32_t bottom = BottomWithoutNegativeMargin(record);
            // A float that ends at or above y leaves the band from y down free, also when it
            // starts inside the height asked for: moving to its bottom would not move on.
            if (bottom <= y) return;
            const bool applies = record.top <= y || (height > 0 && record.top < y + height);
            const LayoutObject* box = LayoutObject::Of(record.floatNode);
            if (!applies || !box) return;
            if (KindOf(record) == LayoutObject::kFloatLeft && box->GetRight() > left) {
                left = box->GetRight();
                limitLeft = &record;
            } else if (KindOf(record) == LayoutObject::kFloatRight && box->GetLeft() < right) {
                right = box->GetLeft();
                limitRight = &record;
            }
        });
        if ((!limitLeft && !limitRight) || right - left >= width) return y;
        if (limitLeft && limitRight) {
            const int32_t leftBottom = BottomWithoutNegativeMargin(*limitLeft);
            const int32_t rightBottom = BottomWithoutNegativeMargin(*limitRight);
            y = rightBottom < leftBottom ? rightBottom : leftBottom;
        } else {
            y = BottomWithoutNegativeMargin(limitLeft ? *limitLeft : *limitRight);
        }
    }
}

int32_t FloatRegistry::Clearance(int32_t y, Node* node) {
    const int32_t from = y;
    ForEachRecordBeside(from, FloatContextOf(node), nullptr,
                        [&](const FloatRecord& record) { y = std::max(y, BottomWithoutNegativeMargin(record)); });
    return y;
}

bool FloatRegistry::GetFloatInfo(int32_t y, Node* context, int32_t& left, int32_t& right, Node* self, int32_t height) {
    left = kNoFloat;
    right = kNoFloat;
    if (mLive == 0 || (self && self->IsRootElement(true))) return false;
    Node* floatContext = FloatContextOf(context);
    const LayoutObject* contextBox = LayoutObject::Of(floatContext);
    bool seenLeft = false;
    bool seenRight = false;
    ForEachRecordBeside(y, floatContext, self, [&](const FloatRecord& record) {
        const bool covers =
            (record.top <= y && y < record.bottom) || (height > 0 && y <= record.top && record.top < y + height);
        const LayoutObject* box = LayoutObject::Of(record.floatNode);
        if (!covers || !box) return;
        if (KindOf(record) == LayoutObject::kFloatLeft) {
            if (!seenLeft || box->GetRight() > left) left = box->GetRight();
            seenLeft = true;
            if (contextBox) left = std::max(left, contextBox->GetLeft() + contextBox->GetMarginLeft());
        } else if (KindOf(record) == LayoutObject::kFloatRight) {
            if (!seenRight || box->GetLeft() < right) right = box->GetLeft();
            seenRight = true;
        }
    });
    return seenLeft || seenRight;
}

int32_t FloatRegistry::GetMaxWidthFloats(Node* base, bool left, bool right) const {
    if (mLive == 0) return 0;
    int32_t leftStart = kNoneYet, leftEnd = kNoneYet, rightStart = kNoneYet, rightEnd = kNoneYet;
    bool anyLeft = false;
    bool anyRight = false;
    for (const FloatRecord& record : mRecords) {
        if (!record.floatNode || record.baseNode != base) continue;
        const LayoutObject* box = LayoutObject::Of(record.floatNode);
        if (!box) continue;
        const int kind = box->GetFloatKind();
        if (left && kind == LayoutObject::kFloatLeft) {
            leftStart = anyLeft ? std::min(leftStart, box->GetLeft()) : box->GetLeft();
            leftEnd = anyLeft ? std::max(leftEnd, box->GetRight()) : box->GetRight();
            anyLeft = true;
        } else if (right && kind == LayoutObject::kFloatRight) {
            rightStart = anyRight ? std::min(rightStart, box->GetLeft()) : box->GetLeft();
            rightEnd = anyRight ? std::max(rightEnd, box->GetRight()) : box->GetRight();
            anyRight = true;
        }
    }
    const int32_t leftSpan = anyLeft ? leftEnd - leftStart : 0;
    const int32_t rightSpan = anyRight && rightEnd - rightStart > 0 ? rightEnd - rightStart : 0;
    if (!anyLeft || rightStart < leftEnd) return std::max(leftSpan, rightSpan);
    return leftSpan + rightSpan;
}

void FloatRegistry::RemoveStackContext(Node* stackingContext, Node* node, Node* other) {
    if (!stackingContext || !node) return;
    // Pre-order: every descendant first drops its own stacking context. Then, in the reverse
    // order, each leaves the given context's lists, so descendants go before their ancestors
    // (no recursion: the subtree may be deeper than the stack).
    std::vector<Node*> order;
    NodeIterator walk(node, nullptr);
    for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
        if (n == node) continue;
        n->RemoveStackContext(false);
        order.push_back(n);
    }
    order.push_back(node);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        stackingContext->RemoveStackContextNode(*it, other);
        stackingContext->RemoveStackContextPositioned(*it, other);
        stackingContext->RemoveStackContextFloat(*it, other);
    }
}
