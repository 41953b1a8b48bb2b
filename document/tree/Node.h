#pragma once

// Node: the one class of the document tree. Every node of a page (the document's root node,
// elements, attributes, text, comments, CDATA sections and fragments) is a Node, and the same
// object is the DOM node that scripts see and the render node that layout boxes are made from.
//
// Ownership: a node owns its children (deleted with it) and its layout box. It never deletes
// its parent, siblings, document or script wrapper. Attributes hang off their element and are
// Nodes of type 2 without a layout box.
//
// Markup decides how deep a tree gets, so nothing here recurses over the tree: destruction,
// cloning, text collection and the subtree operations walk with NodeIterator or an explicit
// stack.

#include "document/tree/Forward.h"
#include "document/tree/NodeLayoutBox.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <memory>

class ScrollingArea;
struct SMouseDownEvent;

enum NodeType : int32_t {
    kNodeTypeRoot = 0,  // the document's root node
    kNodeTypeElement = 1,
    kNodeTypeAttribute = 2,
    kNodeTypeComment = 3,
    kNodeTypeText = 4,
    kNodeTypeCDATA = 5,
    kNodeTypeFragment = 6,
};

// The kind of a node as scripts see it (a column of the element table).
using DOMType = int32_t;

// CSS display keywords the tree itself uses.
enum : int16_t {
    kDisplayInline = 63,
    kDisplayNone = 99,
};

class Node {
public:
    // Flag bits, lowest first, with their meaning.
    enum : uint32_t {
        kFlagHoverCount = 0x3,   // 2-bit counter of :hover entries
        kFlagActiveCount = 0xC,  // 2-bit counter of :active
        kFlagFocusCount = 0x30,  // 2-bit counter of :focus
        kFlagDisabled = 1u << 6,
        kFlagSelected = 1u << 7,  // an option's current selectedness
        kFlagVisited = 1u << 8,
        kFlagLayoutMark = 1u << 9,
        kFlagLeftToRight = 1u << 10,
        kFlagHidden = 1u << 11,
        kFlagHelperNode = 1u << 12,  // inserted by the program, not by the markup
        kFlagBeforeContentBox = 1u << 13,
        kFlagAfterContentBox = 1u << 14,
        kFlagOutsideListMarker = 1u << 15,
        kFlagParseFinished = 1u << 16,  // the parser finished the element (exactly once)
        kFlagInNodeList = 1u << 17,     // was put on one of its document's node lists
        kFlagFontSizeCached = 1u << 18,
        kFlagLineHeightCached = 1u << 19,
        kFlagHasFloats = 1u << 20,
        kFlagHasPositioned = 1u << 21,
        kFlagTextLayoutNotFinalised = 1u << 22,
        kFlagMayOverlapFloats = 1u << 23,
        kFlagIntrinsicWidthsValid = 1u << 24,
        kFlagCollapseWithParentMargin = 1u << 25,
        kFlagCollapseWithPrevMargin = 1u << 26,
        kFlagStyleUsesActive = 1u << 27,
        kFlagStyleUsesFocus = 1u << 28,
        kFlagStyleUsesHover = 1u << 29,
        kFlagStyleInitialised = 1u << 30,
        kFlagBeingDrawn = 1u << 31,
    };
    static constexpr uint32_t kInitialFlags = kFlagLeftToRight | kFlagTextLayoutNotFinalised | kFlagMayOverlapFloats |
                                              kFlagCollapseWithParentMargin | kFlagCollapseWithPrevMargin;

    Node(TreeDocument* document, int16_t tag, NodeType type);
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- Links and identity ----
    Node* GetParent() const { return mParent; }
    Node* GetPrevSibling() const { return mPrevSibling; }
    Node* GetNextSibling() const { return mNextSibling; }
    Node* GetFirstChild() const { return mFirstChild; }
    Node* GetLastChild() const { return mLastChild; }
    TreeDocument* GetDocument() const { return mDocument; }
    void SetDocument(TreeDocument* document) { mDocument = document; }
    int16_t GetTag() const { return mTag; }
    NodeType GetNodeType() const { return mNodeType; }
    NodeLayoutBox* GetLayoutObject() const { return mLayout.get(); }
    Node* GetNestingCorrection() const { return mNestingCorrection; }
    // A correction node inherits from the node it continues (GetRealParent).
    void SetNestingCorrection(Node* node);
    ZephTypeObject* GetScriptWrapper() const { return mScriptWrapper; }
    // The engine collected the wrapper: the next script reference makes a new one.
    void ForgetScriptWrapper() { mScriptWrapper = nullptr; }
    uint32_t GetFlags() const { return mFlags; }
    bool HasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) {
        if (on && (flag & kFlagIntrinsicWidthsValid)) WidthsMeasured();
        mFlags = on ? (mFlags | flag) : (mFlags & ~flag);
    }
    bool IsHelperNode() const { return HasFlag(kFlagHelperNode); }
    bool IsElement() const { return mNodeType == kNodeTypeElement; }
    bool IsTextNode() const { return mNodeType == kNodeTypeText; }

    // ---- Virtual operations, in the order of the class's operation table ----
    virtual Node* GetRealParent();
    virtual void AddAttribute(NodeAttr* attribute, bool keepExisting);
    virtual NodeAttr* RemoveAttribute(int16_t id);
    virtual NodeAttr* RemoveAttribute(NodeAttr* attribute);
    virtual NodeAttr* GetAttribute(int16_t id);
    virtual NodeAttr* GetAttribute(const UniChar* name, long length);
    virtual NodeAttr* GetAttribute(const char* name);
    virtual NodeAttr* GetFirstAttribute();
    virtual NodeAttr* GetLastAttribute();
    virtual long CountAttributes();
    virtual bool Normalize();
    virtual void ResetLayout();
    virtual const UniChar* GetNameAttribute();
    virtual const UniChar* GetIDAttribute();
    virtual const UniChar* GetClassAttribute();
    virtual void ResetNameAttribute();
    virtual void ResetIDAttribute();
    virtual void ResetClassAttribute();
    virtual bool IsReplaced();
    virtual bool IsFormElement();
    virtual NodeForm* GetForm();
    virtual void ContentChanged(bool changed);
    virtual UniChar* GetTitleString(Point& where);
    virtual const char* GetLongDesc(Point& where);
    // The link URL under the node (8-bit, owned by the attribute it came from), its target and
    // whether it points into the same document; 0 when there is none.
    virtual const char* GetLinkURL(const UniChar** target, const Point* where, bool* sameDocument);
    virtual void SetLayouted(bool layouted);
    // Clears the intrinsic widths of the subtree; ResetCachedContent runs on every node of it.
    virtual void TreeMayHaveChanged();
    virtual void InitData();
    virtual void GetMinMaxWidth(long& minimum, long& maximum, bool flag);
    virtual long GetTopToBaseline(bool flag);
    virtual bool CanCollapseWithParentMargin();
    virtual bool CanCollapseWithPrevMargin();
    virtual long CountLines();
    virtual const UniChar* GetAltText();
    virtual long GetRowSpan();
    virtual long GetColSpan();
    virtual bool IsHidden();
    virtual void SetHidden(bool hidden);
    virtual void SetDisabled(bool disabled);
    virtual bool IsLink();
    virtual bool IsInlineContainer();
    virtual bool IsNestingContainer();
    virtual void ApplyStyleSheets(long line, long column, bool flag);
    // Styles again a node already in the tree (recompute: run the cascade first).
    virtual void ApplyNewStyleSheets(bool recompute);
    virtual void InitStackContext(bool a, bool b);
    virtual void RemoveStackContext(bool flag);
    virtual void Initialize(bool load, bool handlers);
    virtual void InitializeEventHandler();
    virtual void Finalize();
    virtual void RenderLayoutProperties(bool flag);
    virtual void FinishRenderLayoutProperties();
    virtual void GetHTMLLayoutProperties();
    virtual long StartLoading(void* data);
    virtual long FinishLoading(void* data, short status);
    virtual void LoadObject(bool force);
    virtual void LoadMissing();
    virtual void Reload();
    virtual bool IsMissing();
    virtual void StartAnimation();
    virtual void StopAnimation();
    virtual long GetAnimationStatus();
    virtual void SetDataID(void* data);
    virtual bool IsBusy();
    virtual int16_t GetDisplayType();
    virtual int16_t GetDisplayComputedType();
    virtual void ResetComputedDisplayType();
    virtual void* GetBackgroundImage(short which);
    virtual void InitBackgroundImage();
    // Asks for the background pictures again (LoadMissing 0, Reload 2), past the site filter.
    void LoadBackgroundsAgain(SInt8 reloadLevel);
    virtual TreeDocument* GetHTMLDocument();
    virtual void GetIntrinsicDimensions(long& width, long& height, bool flag);
    virtual void SetIntrinsicDimensions(long width, long height, bool flag);
    virtual bool IsStackContext();
    virtual long GetStackContextNodeCount();
    virtual Node* GetStackContextNode(long index, long* level);
    virtual void AddStackContextNode(Node* node, long level, bool flag);
    virtual void RemoveStackContextNode(Node* node, Node* other);
    // The z level of a stacking context (null: none, or z-index auto).
    virtual const int32_t* GetStackLevel();
    virtual void UpdateStackContext();
    virtual bool StackContextHasPositioned();
    virtual long GetStackContextPositionedCount();
    virtual Node* GetStackContextPositioned(long index);
    virtual void AddStackContextPositioned(Node* node, bool flag);
    virtual void RemoveStackContextPositioned(Node* node, Node* other);
    virtual bool StackContextHasFloats();
    virtual long GetStackContextFloatCount();
    virtual Node* GetStackContextFloat(long index);
    virtual void AddStackContextFloat(Node* node, bool flag);
    virtual void RemoveStackContextFloat(Node* node, Node* other);
    virtual void SetIgnoredObjectTags(long count);
    virtual long GetIgnoredObjectTags();
    virtual void ChangeSize(long width, long height, void* dataID);
    virtual TextLayoutObject* GetTextLayout(short which);
    virtual void UpdateLocation();
    virtual ZephTypeObject* GetScriptReference();
    virtual bool AttributeHasScriptReference();
    virtual DOMType GetDOMType();
    virtual StyleSheet* GetInlineStyleSheet();
    virtual void SetInlineStyleSheet(StyleSheet* sheet, bool flag);
    // A copy of the node for the document (its own when null); deep copies the subtree too.
    // Subclasses copy their own state in CloneSelf; the subtree is walked here, without
    // recursion. Helper nodes give no copy.
    virtual Node* Clone(bool deep, TreeDocument* document, NodeForm* form);
    virtual void UpdateDataURL();

    // ---- Painting ----
    // Paints the node's own box into the current port, in document coordinates; `update` is
    // the part to paint. Layout paints the tree (NodePainter) and calls this for each box; the
    // base paints the box by its display type, through TreeLayout.
    virtual void DrawSelf(Rect& update);

    // ---- Overflow scroll areas ----
    // The element's own scroll area (owned), null without one. Layout makes, places and
    // scrolls it (NodeScroller); the node is on the document's list of scroll areas while it
    // has one, and deletes it with the deleter that came with it. SetScrollArea replaces the
    // area (null removes it).
    ScrollingArea* GetScrollArea() const { return mScrollArea; }
    void SetScrollArea(ScrollingArea* area, void (*deleter)(ScrollingArea*));
    // Moves the scroll area to the padding box's current origin (layout places it).
    virtual void UpdateControl();
    // A click that reaches the node: its scroll bars, else a label around it; false when the
    // node does not take it (a control-click, a link, which the document follows).
    virtual bool ClickSelf(const SMouseDownEvent& event);

    // ---- Computed style ----
    // The node's computed style, made empty on first use; owned by the node.
    LayoutProperties* GetLayoutProperties();
    // The computed style as it stands: null until made.
    LayoutProperties* GetLayoutPropertiesIfAny() const { return mLayoutProperties.get(); }
    // The style of a pseudo-element (2 after, 3 before, 5 first-letter, 6 first-line); null
    // for other ids, for nodes without pseudo-element styles, or until made.
    virtual LayoutProperties* GetPseudoElementProperties(short pseudo);
    // The same, made on first use; null for an id without a style slot.
    virtual LayoutProperties* CreatePseudoElementProperties(short pseudo);

    // ---- Font size, line height and lengths (whole pixels, truncated toward zero) ----
    // Percentages are of the reference, em of the node's font size, ex of its font's x-height,
    // plain numbers times the reference; other units are pixels already. Results are clamped to kMaxPixels (PixelLimit.h).
    long GetPixels(const CSS2Length& length, long reference);
    long GetPixels(const CSS2Unit& unit, long reference);
    // The node's font size in pixels; the base form answers the parent's (the document's base
    // size at the root).
    virtual float GetFontSize();
    // A font size from a font-size value: keywords scale the base size, larger, smaller,
    // percentages, em and ex the parent size; never below the minimum font size setting.
    float CalcFontSize(const CSS2Length* value, float base, float parent);
    // The node's line height in pixels, computed once and cached.
    virtual float GetLineHeight();
    // Whether that line height comes from "normal" (set so, inherited, or set nowhere): the
    // text then takes no leading. Cached with the line height.
    bool IsLineHeightNormal() {
        GetLineHeight();
        return mLineHeightNormal;
    }
    int16_t CalcLineHeight(const CSS2Unit* value, float fontSize);

    // ---- Tree edits (none deletes anything) ----
    Node* AddChildAfter(Node* child, Node* reference);
    Node* AddChildBefore(Node* child, Node* reference);
    Node* AddFirstChild(Node* child) { return AddChildBefore(child, mFirstChild); }
    Node* AddLastChild(Node* child) { return AddChildAfter(child, mLastChild); }
    Node* RemoveChild(Node* child);

    // ---- Queries ----
    bool IsInTree();
    // Whether the node is the given top or stands under it. The answer is kept on the nodes
    // walked until a node leaves a tree anywhere (or another top is asked about), so a chain
    // built one level at a time costs a step for each new level, not a walk to the top.
    bool IsUnder(const Node* top);
    bool IsRootElement(bool bodyToo);
    bool IsPositioned() const;
    bool IsInlineBlock() const;
    bool IsInlineTable() const;
    // The node whose box is this node's containing block (the node itself at the top). With
    // a stop node, or for static and relative boxes, the nearest ancestor that is the stop
    // node, a block, table cell, caption or inline-block box, or has no parent; without one,
    // an absolute box takes the nearest positioned or relatively positioned ancestor (else the
    // topmost) and a fixed box the topmost ancestor.
    Node* GetContainingBlock(Node* stop);
    // The box whose floats affect this node: the nearest root element (body counted), table
    // cell, caption, positioned box or inline-block from the node up, or floating ancestor.
    Node* GetFloatBaseNode();
    // Gives the node a box of the kind (with the inline flag of an inline-block or inline
    // table): the present box stays when it has the kind's layout id, else a new one replaces
    // it. A box of another class keeps none of the old one's layout state.
    void SetLayoutBoxKind(LayoutBoxKind kind, bool inlineFlag);
    void Refresh(bool flag);
    // The node's 32-bit reference (see NodeRef), made on first demand.
    int32_t GetNodeReference();

    // ---- Invalidation ----
    // Marks the node, and the ancestors up to where floats are contained, as holding floats.
    void SetHasFloats(bool has);
    // Marks the node, and first every ancestor not yet marked, as holding positioned content.
    void SetHasPositionedElements(bool has, bool fixed);
    // The node's intrinsic widths, and its ancestors' up to the nearest positioned one, are to
    // be measured again. A walk stops at an ancestor that an earlier walk left in that state
    // while no widths have been measured and no tree has lost or moved a node since, so that
    // appends at any depth cost the same.
    void NodeMayHaveChanged();
    void NodesMayHaveChanged();
    // Forgets every kept answer of IsUnder and NodeMayHaveChanged (the tree's shape or a
    // layout root changed where the answers cannot follow).
    static void ForgetWalkAnswers();
    void InitializeEventHandlers();
    void ResetInlineContainer();

    // ---- Flow walkers, node text and white-space trimming ----
    NodeElement* GetParentNodeElement() const;
    NodeElement* GetPrevNodeElement() const;
    static bool IsHidden(Node* node, bool inlineToo);
    // Whether a sibling counts for the walkers below (floatsExcluded: floats do not).
    static bool TakesPartInFlow(Node* node, bool inlineToo, bool floatsExcluded);
    Node* GetNextNonPosElementNode(bool inlineToo);
    Node* GetPrevNonPosElementNode(bool inlineToo);
    Node* GetNextNonPosOrFloatElementNode(bool inlineToo);
    Node* GetPrevNonPosOrFloatElementNode(bool inlineToo);
    Node* GetFirstChildNonPosElementNode();
    Node* GetLastChildNonPosElementNode();
    Node* GetFirstChildNonPosOrFloatElementNode();
    Node* GetLastChildNonPosOrFloatElementNode();
    Node* GetPrevNonTextSibling();
    // A new UTF-16 string (freed with UnicodeText::FreeUniCharString) of at most max units.
    UniChar* GetText(long max);
    void RemoveEmptyTextNodes(bool beforeNode);

    // Hands a node that left the tree to its document (deleted at once without one).
    static void DisposeRemovedNode(Node* node, TreeDocument* document);

protected:
    // For classes whose box is of another kind than the plain one.
    Node(TreeDocument* document, int16_t tag, NodeType type, LayoutBoxKind boxKind);

    // The part of Clone that copies this node alone (no children); null for no copy.
    virtual Node* CloneSelf(TreeDocument* document, NodeForm* form);
    // Deep copies of the original's children under copy. Inline containers and nesting
    // corrections are not copied but their content is, in place, at the level they stand on.
    static void CloneChildrenInto(Node* original, Node* copy, TreeDocument* document, NodeForm* form);
    // Per-node part of TreeMayHaveChanged: containers drop the content state they cache.
    virtual void ResetCachedContent();

    // Detaches a child without telling anyone (the subtree is being destroyed).
    void UnlinkForDestruction(Node* child);

private:
    friend class NodeRef;
    friend class NodeElement;  // chains its attributes through their sibling links

    Node* mParent = nullptr;
    Node* mPrevSibling = nullptr;
    Node* mNextSibling = nullptr;
    Node* mFirstChild = nullptr;
    Node* mLastChild = nullptr;
    // The nesting-correction node that carries on this element's content after a nesting
    // repair; it points back at this one. Cleared on both sides when either dies.
    Node* mNestingCorrection = nullptr;

protected:
    ZephTypeObject* mScriptWrapper = nullptr;             // made on first demand; owned by the script engine
    TreeDocument* mDocument = nullptr;                    // the owning document; not owned
    std::unique_ptr<NodeLayoutBox> mLayout;               // null for attributes and while layout is absent
    std::unique_ptr<LayoutProperties> mLayoutProperties;  // the computed style, made on first use
    int16_t mTag = 0;                                     // tag id (attribute id for attributes); 0 otherwise
    NodeType mNodeType;
    float mLineHeight = 0;  // valid while kFlagLineHeightCached is set
    uint32_t mFlags = kInitialFlags;
    bool mIgnoredObjectTags = false;
    bool mLineHeightNormal = true;         // valid while kFlagLineHeightCached is set
    int32_t mNodeReference = 0;            // the NodeRef slot, 0 until one is made
    uint64_t mUnderMark = 0;               // see IsUnder: the walk epoch that found it under the top
    uint64_t mChangedMark = 0;             // see NodeMayHaveChanged: the epoch whose walk cleared it
    ScrollingArea* mScrollArea = nullptr;  // owned; see SetScrollArea

private:
    // A node's widths were measured: the walks NodeMayHaveChanged kept may now stop too soon.
    static void WidthsMeasured();
    void DestroySubtree();
    void LinkChildAfter(Node* child, Node* after);
    Node* InsertFragmentChildren(Node* fragment, Node* after);
    // Both tree edits: a child, or a fragment's children, after `after` (at the front when null).
    Node* InsertChildAfter(Node* child, Node* after);
};
