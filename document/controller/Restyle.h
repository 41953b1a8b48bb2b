#pragma once

// Restyle: what a page does when the style of some of its elements may have changed without
// the page's sheets changing — the mouse entered or left an element whose style depends on
// :hover, a control took or lost the focus, a press made an element :active. It runs in two
// passes. Collect styles the node again, and its descendants and (as asked) its following
// siblings and theirs, and classes each element's change by comparing its style before and
// after: 0 nothing to do; 1 the node is repainted; 2 the text styles of its subtree are
// filled again in place and it is repainted; 3 its boxes are laid out again from the nearest
// layout root above (the nearest absolutely or fixedly placed box, else the page); 4 the box
// structure follows a new display, position or content, which the page's full restyle does.
// Apply then does the recorded work once per node. So a link whose :hover rule changes only
// its colour or its underline is repainted without any layout.

#include <cstdint>
#include <vector>

class Document;
class Node;

class Restyle {
public:
    explicit Restyle(Document& document);
    Restyle(const Restyle&) = delete;
    Restyle& operator=(const Restyle&) = delete;

    // The collect pass over node and (with children) its subtree, then (with siblings) over
    // every following sibling and its subtree: sibling selectors may see the change.
    void Collect(Node* node, bool siblings, bool children);
    // The apply pass: repaints, text styles, layouts, in that order; the list is emptied.
    void Apply();
    // The highest change class collected so far.
    int GetHighestClass() const { return mHighest; }

    // Steps a state counter (Node::kFlagHoverCount, kFlagActiveCount or kFlagFocusCount) of
    // the node and, with ancestors, of every node above it: the :hover and :active chains.
    // Answers the nodes stepped.
    static std::vector<Node*> ChangeState(Node* node, uint32_t counterMask, bool on, bool ancestors);
    // :hover moves from one node (and its ancestors) to another (either may be null); the
    // nodes whose state changed and whose style depends on it are restyled.
    static void Hover(Document& document, Node* from, Node* to);
    // A state counter (Node::kFlagHoverCount, kFlagActiveCount or kFlagFocusCount) moved on
    // nodes: those whose style depends on that state are restyled from the outermost of them.
    static void StateChanged(Document& document, const std::vector<Node*>& changed, uint32_t counterMask);
    // The node and its subtree styled again and the change done.
    static void ReflowCSS(Document& document, Node* node);

    // How much restyling did, since the program started (tests and the benchmark read it).
    struct Counts {
        long restyled = 0;      // elements styled again
        long repainted = 0;     // boxes invalidated for a class 1 or 2 change
        long textRestyled = 0;  // inline formatting contexts whose styles were filled again
        long laidOut = 0;       // layouts asked for (class 3), partial or of the page
        long rebuilt = 0;       // full restyles asked for (class 4)
    };
    static Counts sCounts;

private:
    struct Change {
        int changeClass;
        Node* node;
    };
    void CollectOne(Node* node);
    void Record(int changeClass, Node* node);

    Document& mDocument;
    std::vector<Change> mChanges;
    int mHighest = 0;
};
