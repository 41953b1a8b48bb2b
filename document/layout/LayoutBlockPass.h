#pragma once

// The working state of one layout pass of a block box, shared by the boxes that place
// themselves through the block's steps (the table box).

#include "document/layout/LayoutBlock.h"

class LayoutDocument;

struct LayoutBlock::Pass {
    Node* cb = nullptr;  // the containing block (the box itself at the top)
    int32_t cbLeft = 0;
    int32_t cbTop = 0;
    int32_t cbRight = 0;
    int32_t cbWidth = 0;
    int32_t cbHeight = 0;  // 0 unless the containing block's height is definite
    SizeBounds size;
    Node* previous = nullptr;  // the nearest in-flow sibling its margins do not collapse through
    Node* empty = nullptr;     // the nearest sibling after it that they do collapse through
    Node* compact = nullptr;   // a compact box right before, which goes into the start margin
    bool collapsePrevious = true;
    bool collapseContainingBlock = true;
    bool topWithFirst = true;
    bool bottomWithLast = true;
    Node* firstChild = nullptr;  // first and last in-flow children
    Node* lastChild = nullptr;
    bool clipsOverflow = false;
    bool positioned = false;  // absolutely or fixedly
    bool floating = false;
    bool inlineBlock = false;  // a block inside a line
    LayoutDocument* document = nullptr;
    Node* firstForMargins = nullptr;  // the first child whose top margin joins the box's
    Node* lastSolid = nullptr;        // the last child its margins do not collapse through
    // Absolutely and fixedly positioned boxes.
    bool rightAnchored = false;
    bool bottomAnchored = false;
    int32_t right = 0;  // the right and bottom offsets of an anchored box
    int32_t bottom = 0;
    bool cbHasHeight = true;  // the containing block's content height is known
};
