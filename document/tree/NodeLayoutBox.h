#pragma once

// NodeLayoutBox: what a node needs of its layout box. The layout subsystem's boxes
// (LayoutObject and its kinds) implement it; a node owns its box and deletes it with itself.
// Layout installs the maker of its boxes (SetLayoutBoxMaker) when it starts; until then
// TreeServices makes no boxes and a node without one answers as an unpositioned, unfloated
// box of no size that was never laid out.

#include "document/tree/Forward.h"

#include <cstdint>

// The kinds of box the tree asks for: kPlain and kInline when it makes a node, the others
// when an element's computed display picks its box class. The value is the box's layout id.
enum class LayoutBoxKind : int32_t {
    kBlock = 1,  // block, and inline-block with the inline flag
    kRunIn = 2,
    kMarker = 3,
    kCompact = 4,
    kTableRowGroup = 5,
    kPlain = 6,  // every node, unless its class asks for another kind
    kTableRow = 7,
    kTable = 8,  // table, and inline-table with the inline flag
    kTableColumn = 9,
    kTableCell = 10,
    kInline = 12,  // inline elements, text, comments and CDATA sections
    kTableCaption = 13,
    kListItem = 14,
};

// Makes a new box of a kind for a node (owned by the node); installed by layout.
using LayoutBoxMaker = NodeLayoutBox* (*)(Node* node, LayoutBoxKind kind);
void SetLayoutBoxMaker(LayoutBoxMaker maker);
LayoutBoxMaker GetLayoutBoxMaker();

class NodeLayoutBox {
public:
    virtual ~NodeLayoutBox();

    // Read and written directly by the element when it makes its box, and by layout.
    // Flag byte: low four bits the float kind (0 none, 1 left, 2 right), bit 7 laid out.
    uint8_t mFlags = 0;
    static constexpr uint8_t kLayoutedFlag = 0x80;
    // Position kind.
    uint8_t mPosition = 0;
    enum : uint8_t { kPositionStatic = 0, kPositionRelative = 1, kPositionAbsolute = 2, kPositionFixed = 3 };

    int GetFloatKind() const { return mFlags & 0x0F; }
    bool IsLayouted() const { return (mFlags & kLayoutedFlag) != 0; }

    virtual void StartTag() = 0;
    virtual void EndTag() = 0;
    virtual void SetLayouted(bool layouted) = 0;
    virtual long GetTopToBaseline(bool flag) = 0;
    virtual TextLayoutObject* GetTextLayout(short which) = 0;
    virtual void SetInlineContainer(Node* container) = 0;
    virtual bool IsBlock() const = 0;
    virtual bool IsInline() const = 0;
    virtual bool IsTable() const = 0;
    virtual bool IsTableCell() const = 0;
    virtual bool IsTableRow() const = 0;
    virtual long GetContentWidth() const = 0;
    virtual long GetContentHeight() const = 0;
    virtual void GetMinMaxWidth(long* minimum, long* maximum, bool flag) = 0;
    virtual long CountTextLines() const = 0;  // the line count of the box's own text layout, -1 without one

    // The box's class as its layout id (LayoutBoxKind's values); boxes made elsewhere than by
    // layout answer kPlain.
    virtual int32_t GetLayoutID() const;
    // The inline flag of a block or table box (inline-block, inline-table); others ignore it.
    virtual void SetInlineFlag(bool isInline);
    // A node left the box's inline content: lines laid out before name it in their runs and
    // may outlive it, so they go, and the box is laid out again. Boxes without lines ignore it.
    virtual void ForgetLines();
    // The box as layout's own class, null for boxes made elsewhere: layout asks this of every
    // box it meets, far more often than a type check would be cheap.
    virtual LayoutObject* AsLayoutObject() { return nullptr; }
};
