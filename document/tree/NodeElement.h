#pragma once

// NodeElement: the element node (NodeType 1) and the base of every element class. It adds
// the attribute list, cached pointers to the id, class and name values, the inline style
// sheet made from the style attribute and a cache of the computed display keyword.
// NodeElement::CreateNode is the one place where an element object is made from a tag id:
// the parser, the document's script operations and cloning all go through it.
//
// Attributes are NodeAttr nodes chained through their sibling links; the element owns them.

#include "document/tree/Node.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <memory>
#include <vector>

class Counter;
struct CounterData;
using CounterList = std::vector<CounterData>;

class NodeElement : public Node {
public:
    // Element flags, lowest bit first.
    enum : uint8_t {
        kElementFlagAttributePositions = 1,  // the style attribute carries its value column
        kElementFlagStackContext = 2,        // the element is a stacking context
        kElementFlagBlinking = 4,            // registered as a blinking node
        kElementFlagIDCached = 8,
        kElementFlagNameCached = 16,
        kElementFlagClassCached = 32,
        kElementFlagAttributeScripted = 64,  // some attribute has a script wrapper
        kElementFlagStackListed = 128,       // was put on some stacking context's list
    };

    NodeElement(TreeDocument* document, int16_t tag);
    ~NodeElement() override;

    // The element of the class that belongs to the tag id. The form goes only to the four
    // form controls, the download only to embedded objects; every tag without a class of its
    // own (custom, negative and unknown ids included) gives a plain NodeElement.
    static NodeElement* CreateNode(TreeDocument* document, int16_t tag, NodeForm* form, Download* download);

    bool HasElementFlag(uint8_t flag) const { return (mElementFlags & flag) != 0; }
    void SetElementFlag(uint8_t flag, bool on) {
        mElementFlags = on ? uint8_t(mElementFlags | flag) : uint8_t(mElementFlags & ~flag);
    }

    // ---- Attribute list ----
    void AddAttribute(NodeAttr* attribute, bool keepExisting) override;
    NodeAttr* RemoveAttribute(int16_t id) override;
    NodeAttr* RemoveAttribute(NodeAttr* attribute) override;
    NodeAttr* GetAttribute(int16_t id) override;
    NodeAttr* GetAttribute(const UniChar* name, long length) override;
    NodeAttr* GetAttribute(const char* name) override;
    NodeAttr* GetFirstAttribute() override;
    NodeAttr* GetLastAttribute() override;
    long CountAttributes() override;
    NodeAttr* GetAttributeByIndex(long n);  // 1-based
    void GetAttributesFrom(NodeElement* other);
    bool AttributeHasScriptReference() override;

    // ---- Cached values (pointers into the attribute's value) ----
    const UniChar* GetNameAttribute() override;
    const UniChar* GetIDAttribute() override;
    const UniChar* GetClassAttribute() override;
    void ResetNameAttribute() override;
    void ResetIDAttribute() override;
    void ResetClassAttribute() override;

    // ---- Texts and links ----
    UniChar* GetTitleString(Point& where) override;
    const char* GetLongDesc(Point& where) override;
    bool IsLink() override;
    const char* GetLinkURL(const UniChar** target, const Point* where, bool* sameDocument) override;
    bool IsHeadElement();
    bool IsHeadOnlyElement();

    // ---- Geometry and display ----
    void GetMinMaxWidth(long& minimum, long& maximum, bool flag) override;
    long CountLines() override;
    int16_t GetDisplayType() override;
    int16_t GetDisplayComputedType() override;
    void ResetComputedDisplayType() override;
    void SetComputedDisplay(int16_t display) { mComputedDisplay = display; }

    // ---- Font size (Node::GetFontSize walks the ancestors and calls these) ----
    bool GetCachedFontSize(float& size, float& keywordScale) const {
        if (!HasFlag(kFlagFontSizeCached)) return false;
        size = mCachedFontSize;
        keywordScale = mCachedKeywordScale;
        return true;
    }
    // The size from the element's style and its parent's size; cached. keywordScale comes in
    // as the parent's and goes out as this element's: the multiple of the medium size when the
    // size follows from a size keyword through inheritance, ems and percentages, else 0.
    float ComputeFontSize(float parentSize, float& keywordScale);

    // ---- Life cycle ----
    void Initialize(bool load, bool handlers) override;
    // Each ON... attribute (onclick, onload, ...) becomes a handler of the element's scripts.
    void InitializeEventHandler() override;
    // The presentational step every element class starts with: id, class and name are read
    // again (and the document forgets what it cached as not found under the id and the name).
    void GetHTMLLayoutProperties() override;
    void Finalize() override;
    // The box of the computed display, corrected for floats, positioned boxes, table parts
    // outside tables and quirks (NodeElementBox.cpp); only when layout makes boxes.
    void RenderLayoutProperties(bool firstTime) override;
    void ApplyNewStyleSheets(bool recompute) override;
    void FinishRenderLayoutProperties() override;

    LayoutProperties* GetPseudoElementProperties(short pseudo) override;
    LayoutProperties* CreatePseudoElementProperties(short pseudo) override;
    // Whether any of the four pseudo-element styles was made: asked on every style change.
    bool HasPseudoElementProperties() const {
        return mPseudoElementProperties[0] || mPseudoElementProperties[1] || mPseudoElementProperties[2] ||
               mPseudoElementProperties[3];
    }

    // ---- Named counters (counter-reset and the internal list counter) ----
    // Creates the element's counter set on first use and adds or resets the counter.
    void CreateCounter(const UniChar* name, long value);
    // Only when the element has counters.
    void IncrementCounter(const UniChar* name, long amount);
    void SetCounterValue(const UniChar* name, long value);
    // Creates the counter with the default when the element has no counters at all.
    long GetCounterValue(const UniChar* name, long defaultValue);
    bool HasCounters() const { return mCounters != nullptr; }
    // A new string (UnicodeText): the value formatted in the list-style keyword, then the
    // suffix when given; null for "none".
    static UniChar* GetCounterString(long value, int32_t style, const UniChar* suffix);
    // The name of the counter that numbers the items of a list: it holds control characters,
    // so no style sheet can spell it.
    static const UniChar* ListCounterName();
    // The element whose counters hold the name and whose scope covers this element: itself,
    // an element before it (inline containers looked through) or one before an ancestor.
    NodeElement* FindCounterNode(const UniChar* name);
    // counter-reset then counter-increment; a helper box hands them to its nearest element
    // that is not a helper. A counter incremented outside every scope starts at 0 on the body.
    void ProcessCounters(const CounterList* resets, const CounterList* increments);
    // The text of counter(name, style) (separator null) or counters(name, separator, style),
    // outermost first; null when no counter of the name is in scope. A new UnicodeText string.
    UniChar* GetCounterString(const UniChar* name, const UniChar* separator, int32_t style);
    void ClearCounters();

    // ---- Generated content (GeneratedContent.cpp) ----
    // The box of a ::before or ::after pseudo-element from its style's content list, as the
    // first or last child (beside a replaced element); null when the content is empty.
    NodeElement* CreateContentBoxes(LayoutProperties* style, bool before, bool after);
    // The marker of a list item, as its first child: the image of the URL, else the text, else
    // a bullet of that keyword followed by a no-break space. Outside markers stand beside the
    // item as display marker.
    NodeElement* CreateListMarker(LayoutProperties* listStyle, const UniChar* text, const char* imageURL,
                                  int16_t bullet, bool outside);

    StyleSheet* GetInlineStyleSheet() override;
    void SetInlineStyleSheet(StyleSheet* sheet, bool flag) override;

    // ---- Stacking contexts (NodeStacking.cpp) ----
    // A stacking context keeps the boxes painted in its passes: positioned boxes with a
    // z-index (by level, ties in document order), positioned boxes without one, and floats
    // (kept by the nearest float holder: a stacking context, a positioned, relatively
    // positioned, floating or inline-block element). The lists do not own their nodes.
    void InitStackContext(bool append, bool recurse) override;
    void RemoveStackContext(bool recurse) override;
    void UpdateStackContext() override;
    bool IsStackContext() override { return HasElementFlag(kElementFlagStackContext); }
    const int32_t* GetStackLevel() override;
    long GetStackContextNodeCount() override;
    Node* GetStackContextNode(long index, long* level) override;
    void AddStackContextNode(Node* node, long level, bool append) override;
    void RemoveStackContextNode(Node* node, Node* fallback) override;
    bool StackContextHasPositioned() override { return GetStackContextPositionedCount() > 0; }
    long GetStackContextPositionedCount() override;
    Node* GetStackContextPositioned(long index) override;
    void AddStackContextPositioned(Node* node, bool append) override;
    void RemoveStackContextPositioned(Node* node, Node* fallback) override;
    bool StackContextHasFloats() override { return GetStackContextFloatCount() > 0; }
    long GetStackContextFloatCount() override;
    Node* GetStackContextFloat(long index) override;
    void AddStackContextFloat(Node* node, bool append) override;
    void RemoveStackContextFloat(Node* node, Node* fallback) override;

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;

private:
    struct StackContextLists {
        struct Entry {
            Node* node;
            int32_t level;
        };
        std::vector<Entry> zOrdered;
        std::vector<Node*> positioned;
        std::vector<Node*> floats;
    };
    // Made on first use: most elements hold no list.
    StackContextLists& StackLists();

    // The display the element's box is made for, from the cascade's display, position and float.
    int16_t CorrectedDisplay(int16_t display, int16_t position, int16_t floating);

    const UniChar* CachedValue(int16_t id, uint8_t flag, const UniChar*& cache, bool tellDocument);
    // Drops the cached value an attribute of that id may stand behind.
    void ResetCachedValue(int16_t id);
    // An attribute of that id was added or got a new value: the cache follows it, and the
    // document forgets a new id or name it had cached as not found.
    void AttributeValueChanged(int16_t id);
    friend class NodeAttr;  // a value changed in place resets its owner's cache

    NodeAttr* mFirstAttribute = nullptr;
    NodeAttr* mLastAttribute = nullptr;
    StyleSheet* mInlineStyleSheet = nullptr;  // parsed from the style attribute; owned
    // Styles of after, before, first-letter and first-line, made when a rule needs one.
    std::unique_ptr<LayoutProperties> mPseudoElementProperties[4];
    std::unique_ptr<StackContextLists> mStackLists;
    std::unique_ptr<Counter> mCounters;  // made on first use
    const UniChar* mCachedID = nullptr;  // valid while kElementFlagIDCached is set
    const UniChar* mCachedClass = nullptr;
    const UniChar* mCachedName = nullptr;
    int16_t mComputedDisplay = kDisplayInline;
    float mCachedFontSize = 0;
    float mCachedKeywordScale = 0;
    long mMinWidth = 0;  // intrinsic widths, valid with kFlagIntrinsicWidthsValid
    long mMaxWidth = 0;
    uint32_t mDefinedHandlers = 0;  // bit (attribute id & 31) per handler handed over
    uint8_t mElementFlags = 0;
    bool mStyleApplied = false;
};
