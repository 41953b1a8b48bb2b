#pragma once

// FloatRegistry: the floating boxes placed in one document, in the order they were finally
// placed, each with the float context that holds it (Node::GetFloatBaseNode) and its vertical
// extent. Block layout, line breaking and table cells ask it where floats are: the height
// below which a cleared box starts, the bottom of the floats a box must enclose, the first
// height at which a band of a given width is free, the band's edges at a height, and the
// widest extent of a context's floats for intrinsic widths. Queries only see the floats of
// the asker's context.
//
// The queries scan the records in order, but pass over each group of 32 records at once when
// none of them reaches below the height asked about: floats pile up downwards, so a query
// near the bottom of a long page looks at the last few rows of floats, not at every float.
// The clearance queries start again from the first record after each move. Removed records
// are blanked and the array closed up later, so that invalidating every float of a page (in
// document order) does not shift the array once per float.
//
// The document owns the registry; a float leaves it when its box is invalidated, so each
// layout pass records the floats it places again.

#include "document/layout/Forward.h"
#include "document/tree/Forward.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class FloatRegistry {
public:
    // The edge GetFloatInfo leaves on a side without floats.
    static constexpr int32_t kNoFloat = -100000;
    // The extent GetMaxWidthFloats starts from on a side without floats.
    static constexpr int32_t kNoneYet = -10000;

    struct FloatRecord {
        Node* floatNode;  // the floating element; not owned
        Node* baseNode;   // its float context when it was recorded; not owned
        int32_t top;      // the outer top, less a positive bottom margin of the sibling above
        int32_t bottom;   // the outer bottom (bottom margin included)
    };

    FloatRegistry();
    ~FloatRegistry();

    // Records a float after its final placement; null and floats already recorded are ignored.
    void AddFloatNode(Node* floatNode);
    // Takes a moved float's top and bottom from its box again; unrecorded nodes are ignored.
    void UpdateFloatNode(Node* floatNode);
    // Drops a float's record, keeping the order of the others; the document calls it for every
    // node that goes, so no record outlives its node.
    void RemoveFloatNode(Node* floatNode);
    // Forgets every record: the tree they were made for is going.
    void Clear();

    // The clear property: the top from y down that is below every left (right) float of
    // self's float context (of context's when self is null) that y lies beside. Floats inside
    // self do not count; floats that touch count as one block from the first one's top.
    int32_t Clearance(int32_t y, Node* context, bool left, bool right, Node* self);
    // The bottom a box must reach to enclose the floats of context (and of the boxes between
    // them and context): with encloseAll every such float below y, else the floats y lies
    // beside (anyTop: also those that start below y).
    int32_t Clearance(int32_t y, Node* context, bool encloseAll, bool anyTop);
    // The first height from y down where a band at least width wide is free of the floats of
    // self's context (of the containing block's when self is null) over the given height,
    // inside the containing block's content box.
    int32_t Clearance(int32_t y, Node* containingBlock, int32_t width, Node* self, int32_t height);
    // The lowest float bottom below y in the node's float context (table cells).
    int32_t Clearance(int32_t y, Node* node);

    // The band edges at y (over the height when it is above 0): the right edge of the left
    // floats and the left edge of the right floats of the context's float context, kNoFloat
    // for a side without floats. False when no float was seen.
    bool GetFloatInfo(int32_t y, Node* context, int32_t& left, int32_t& right, Node* self, int32_t height);
    // The widest extent of the floats of one context (intrinsic widths): the larger span of
    // the left and the right floats, or their sum when the two groups stand side by side.
    int32_t GetMaxWidthFloats(Node* base, bool left, bool right) const;

    // Removes a subtree from a stacking context's lists, descendants before their ancestors;
    // other is the fallback for nodes already unlinked from the tree.
    static void RemoveStackContext(Node* stackingContext, Node* node, Node* other);

    int32_t GetCount() const { return mLive; }
    // Room for records: 0 while there is no float, 4 at the first, doubling when full.
    int32_t GetCapacity() const { return int32_t(mRecords.capacity()); }
    const FloatRecord& GetRecord(int32_t index) const;

    // One layout run (from its outermost box down): the tree does not change meanwhile, so
    // the previous in-flow sibling found for a float or positioned box serves the boxes right
    // after it (a long run of them is walked once, not once per box).
    void BeginLayoutRun() { ++mRunDepth; }
    void EndLayoutRun();
    // The nearest sibling before the node that takes part in the flow
    // (Node::GetPrevNonPosOrFloatElementNode).
    Node* PreviousInFlow(Node* node, bool inlineToo);
    // Block layout's walk back from a box over the empty blocks its margins collapse through
    // to the box before them: the answers of the boxes laid out in this run, so that a long
    // run of empty blocks is walked once, not once per block. False when not known; null
    // before forgets the node's answer.
    bool RecallFlowBefore(Node* node, Node*& before) const;
    void RememberFlowBefore(Node* node, Node* before, bool known);
    // A node leaves the tree (or is deleted): its record and every answer remembered go.
    void ForgetNode(Node* node);

private:
    static constexpr std::size_t kGroup = 32;

    // The record of a node, or null.
    FloatRecord* Find(Node* floatNode);
    // Fills top and bottom from the float's box.
    void Measure(FloatRecord& record);
    // The lowest height a record's queries can see it at (top + 1, bottom, the bottom below
    // a negative margin): a group whose records all reach no lower than y is passed over.
    static int32_t Reach(const FloatRecord& record);
    void Raise(std::size_t index);
    bool Skips(std::size_t index, int32_t y) const { return mReach[index / kGroup] <= y; }
    // The one walk of the band queries: calls visit with every live record of floatContext
    // except self's, in order, passing over the groups that reach no lower than y.
    template <class Visit>
    void ForEachRecordBeside(int32_t y, Node* floatContext, Node* self, Visit visit) const;
    // Closes up the blanked records, keeping the order.
    void Compact() const;

    mutable std::vector<FloatRecord> mRecords;  // blanked records have no float node
    mutable std::vector<int32_t> mReach;        // per group of kGroup records
    mutable std::unordered_map<Node*, std::size_t> mIndex;
    int32_t mLive = 0;
    int mRunDepth = 0;
    // Per walk kind (inline containers of white space only count as hidden, or not): the last
    // box out of the flow whose previous in-flow sibling was found, and that sibling.
    Node* mMemoNode[2] = {nullptr, nullptr};
    Node* mMemoPrevious[2] = {nullptr, nullptr};
    std::unordered_map<Node*, Node*> mFlowBefore;  // this run's answers of RecallFlowBefore
};
