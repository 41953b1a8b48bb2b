#pragma once

// NestingRepair: the repairs that make the tree fit the box model once an element has been
// placed by its tag and styled: inline content in a block is gathered into anonymous inline
// containers, a block inside an inline element is carried on in a nesting correction, and
// table parts outside their proper parent get anonymous tables, rows and cells. They follow
// from computed display, not from markup, so they report nothing.
//
// The parser runs them on every new element; the restyling code runs DisplayHasChanged when
// an element's display changes later (no parse then: the state has no current node).

#include "document/tree/Forward.h"

#include <cstdint>

// What the repairs read and move of a running parse.
struct NestingState {
    Node** current = nullptr;            // the insertion point, moved when its node moves; null: none
    int16_t* correctionCount = nullptr;  // corrections made by the parse (end tags close them); null: none
    bool fragment = false;               // fragment mode: no anonymous tables or block splitting
    bool dataDocument = false;           // a data document: no repairs at all
    bool bodyExists = true;              // before the body exists CorrectNesting does nothing
};

class NestingRepair {
public:
    // Fixes the node's place with respect to inline containers (isNew: the node was just
    // inserted); moves *state.current when it moves the current node's container.
    static void AdjustInlineAndBlockNesting(Node* node, NestingState& state, bool isNew);
    // Anonymous table parts and block-in-inline splitting; *moved is set when the node went
    // into a nesting correction (moved may be null).
    static void CorrectNesting(Node* node, NestingState& state, bool* moved);
    // A nesting correction that carries the inline formatting open between block and
    // *state.current past the block, for a paragraph start tag; null when none can be made.
    static Node* CorrectNestingP(Node* block, NestingState& state);
    // After the node's display changed (restack: its stacking contexts are made anew).
    static void DisplayHasChanged(Node* node, bool restack, bool* moved);
    // Applies the inherited style of every node from `to` down to `from` (outermost first) to
    // the target node's computed style.
    static void AddLayoutProperties(Node* from, Node* to, Node* target);
};
