#pragma once

// NodeLayoutBox: what a node needs of its layout box. The layout subsystem's boxes
// (LayoutObject and its kinds) implement it; a node owns its box and deletes it with itself.
// Until layout is linked in, TreeServices makes no boxes and a node without one answers as
// an unpositioned, unfloated box of no size that was never laid out.

#include "document/tree/Forward.h"

#include <cstdint>

// The kinds of box the tree asks for when it makes a node.
enum class LayoutBoxKind : int32_t {
    kPlain,   // every node, unless its class asks for another kind
    kInline,  // text, comments and CDATA sections
};

class NodeLayoutBox {
public:
    virtual ~NodeLayoutBox();

    // Read and written directly by the element when it makes its box, and by layout.
    // Flag byte: low four bits the float kind (0 none, 1 left, 2 right), bit 7 laid out.
    uint8_t mFlags = 0;
    // Position kind: 0 static, 1 relative, 2 absolute, 3 fixed.
    uint8_t mPosition = 0;

    int GetFloatKind() const { return mFlags & 0x0F; }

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
};
