#pragma once

// TreeBuilder: tree construction for markup. It takes the tokenizer's constructs one at a time
// and builds the repaired tree under the parser's root: the html, head and body elements the
// markup leaves out are made up, a misplaced start tag is moved to the nearest place where it
// fits (closing open elements, making up list and table containers) or dropped, an end tag
// closes the right open element, and text that stands where no text may goes before its table
// or is dropped. Every repair is a numbered validity report at the current line and column.
// After each element is placed and styled, NestingRepair fits the tree to the box model.
//
// The files: TreeBuilder.cpp (start tags, insertion, body and frameset), TreeBuilderText.cpp
// (text, comments, CDATA, processing instructions, isindex), TreeBuilderPlacement.cpp (the
// rules for misplaced start tags and the pop-level climbs), TreeBuilderClose.cpp (end tags).
//
// Runs on the parse thread only; nothing else touches the tree while it builds.

#include "document/tree/Forward.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/NestingRepair.h"
#include "document/tree/parser/TreeConstruction.h"
#include "foundation/settings/PrefsRecords.h"

#include <cstdint>

class NodeCDATA;

class TreeBuilder : public TreeConstruction {
public:
    // No markup can make the open elements deeper than this: a deeper element is placed at
    // the cap, closed, so that no page can exhaust a stack walking the tree.
    static constexpr int kMaxDepth = 512;
    // Open font elements; a further nested font start tag is dropped.
    static constexpr int kMaxOpenFonts = 16;

    explicit TreeBuilder(DocumentParser& parser);
    ~TreeBuilder() override;

    // ---- The tokenizer's constructs ----
    short AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                     unsigned char selfClosing) override;
    void AddEndTagNode(const UniChar* name, long length) override;
    void AddTextNode(UniChar* text, long length, unsigned char owned) override;
    void AddCommentNode(const UniChar* text, long length) override;
    void AddCDATANode(const UniChar* text, long length, long column, long line) override;
    void AddProcessingInfo(const UniChar* text, long length) override;
    void DocumentTypeRead(const UniChar* text, long length) override;
    void EndOfText() override;
    void FinishOpenElements() override;
    bool TakeIgnoredObjectEnd() override;

    // ---- State, for the parser's owner and tests ----
    Node* GetCurrent() const { return mCurrent; }
    Node* GetHTMLElement() const { return mHTML; }
    NodeElement* GetHeadElement() const { return mHead; }
    Node* GetBodyElement() const { return mBody; }
    NodeElement* GetFramesetElement() const { return mFrameset; }
    NodeElement* GetTitleElement() const { return mTitle; }

private:
    // What a placement rule decides for a misplaced element. A rule may report and may move
    // the current node before it answers; AddNode carries the answer out.
    enum class Outcome {
        kAppend,  // the node becomes the current node and the element is appended to it
        kInsert,  // the element is inserted under the node; the current node stays
        kDrop,    // the element is dropped (reported 27 by AddNode); also kAppend or kInsert without a node
        kDone,    // the rule placed the element (through AddToTree) or deleted it: AddNode does nothing more
    };
    struct Placement {
        Outcome outcome;
        Node* node;
    };

    // Tags remembered by a pop-level climb for report 31 (never more than 16: deeper nests
    // are climbed but not reported, and the climb allocates nothing).
    struct RecordedTags {
        int16_t tags[16];
        int count = 0;
        bool blockRecorded = false;
    };

    // ---- Reports ----
    void Error(short code, short tag, short context);  // kind 17
    void Error(short code, short tag, short context, const char* text);
    void Warning(short code, short tag, short attribute);  // kind 18
    void Hint(short code, short tag, short attribute);     // kind 19

    // ---- Start tags and insertion (TreeBuilder.cpp) ----
    void AddAttributes(NodeElement* element, int16_t tag, const AttributeValues* attributes, short count);
    void AddNode(NodeElement* element, bool closed);
    bool AddToTree(Node* node, bool closed);
    bool AddToTree(Node* parent, Node* node, Node* before);
    bool ProcessNode(Node* node, bool closed);
    bool StartTagFinished(Node* node);
    void AddHeadOnlyNode(NodeElement* element, bool closed);
    void AddFragmentHeadOnlyNode(NodeElement* element, bool closed);
    NodeElement* MakeHead();
    // Whether a body other than the fragment exists (a fragment stands in for the body).
    bool HasOwnBody() const { return mBody && mBody != mHTML; }
    // Forgets every pointer of the tree state into a subtree that leaves the tree.
    void ForgetStateInside(Node* subtree);
    void AddBodyNode(NodeElement* body);
    void AddFrameNode(NodeElement* element, bool closed);
    // The deepest node new content may be appended to (the cap above).
    bool AtDepthCap(Node* node) const;
    NestingState MakeNestingState();
    // Styles the element once as a last child of the current node and takes it out again, so
    // that a placement decision can ask its display before it is placed.
    void StyleUnderCurrentNode(NodeElement* element);
    static bool IsHeading(int16_t tag) { return tag >= kTagH1 && tag <= kTagH6; }
    static bool IsFragment(Node* node);

    // ---- Text and the rest (TreeBuilderText.cpp) ----
    bool AddNode(NodeText* text);
    bool AddNode(NodeCDATA* cdata);
    bool TextIsAllowed();
    Node* GetCurrentNode();
    void AddIsIndex(NodeElement* isindex);

    // ---- Misplaced start tags (TreeBuilderPlacement.cpp) ----
    // The element's own rule, falling back to the parent's rule where the tag has none or
    // its rule defers; parent is the current node, or the block an inline container is in.
    Placement PlaceByTagRule(NodeElement* element, Node* parent);
    Placement PlaceByParentRule(NodeElement* element, Node* parent);
    Placement PlaceListItem(NodeElement* element, Node* parent);
    Placement PlaceTable(NodeElement* element, Node* parent);
    Placement PlaceCell(NodeElement* element, Node* parent);
    Placement PlaceParagraph(NodeElement* element, Node* parent);
    Placement PlaceInTableContent(NodeElement* element, Node* parent);
    Placement PlaceInFont(NodeElement* element, Node* parent);

    // Climbs from the current node (none changes it). Unused tag arguments are -1.
    Node* PopLevelUntil(short t1, short t2 = -1, short t3 = -1, short t4 = -1, short t5 = -1, short t6 = -1);
    Node* PopLevelList(short item, short s1, short s2 = -1, short s3 = -1, short s4 = -1, short s5 = -1);
    Node* PopLevelP(bool& foundP);
    Node* PopLevelUntilBlockAllowed(Node* stop);
    Node* PopLevelUntilObjectOrApplet();
    bool CheckNestingAnchor(Node** open, bool heading);
    Node* FindOrCreateTable();
    Node* FindOrCreateTableRowGroup();
    Node* FindOrCreateTableRow();
    static bool ContainsDirectChild(Node* parent, short t1, short t2 = -1, short t3 = -1);
    // Records a climbed node for report 31 when its end tag is required.
    void Record(RecordedTags& recorded, Node* node, bool tbodyToo);
    // Reports the recorded tags (innermost first) and finishes the nodes from the current
    // node up to the result.
    void ReportRecorded(const RecordedTags& recorded, Node* result);

    // ---- End tags (TreeBuilderClose.cpp) ----
    void CloseNode(short tag);
    // The node an end tag closes, or null. Reports the elements left open; when it reported
    // any it finishes the nodes below the answer.
    Node* CloseLevelUntil(short tag);
    // Finishes the nodes from `from` up to `until`; a node the parse finished already is
    // passed over, so every node is finished once however many closings pass it.
    void EndTagFinished(Node* from, Node* until);
    Node* FindParentNode(short tag);
    // closedElement: the end tag closed the current node, an element of the markup; its tag
    // then names no correction of an outer element that has the same tag.
    void LiftPastAnonymousLevels(short tag, Node* continued, bool closedElement);

    DocumentParser& mParser;
    TreeDocument* mDocument;   // the document the nodes belong to; null without one
    ElementList* mVocabulary;  // the parser's; not owned

    Node* mCurrent = nullptr;  // the insertion point; never null once construction began
    Node* mHTML = nullptr;     // the document element (the fragment in fragment mode)
    NodeElement* mHead = nullptr;
    Node* mBody = nullptr;  // the body (the fragment in fragment mode)
    NodeElement* mFrameset = nullptr;
    NodeElement* mTitle = nullptr;
    Node* mOpenHeading = nullptr;
    Node* mOpenAnchor = nullptr;
    NodeForm* mOpenForm = nullptr;
    Node* mOpenMap = nullptr;
    Node* mImpliedTable = nullptr;
    Node* mImpliedRow = nullptr;
    Node* mImpliedCell = nullptr;

    int16_t mSkipUntil = 0;        // while set, start tags are dropped and content skipped; -1: any end tag
    int16_t mPendingEmptyTag = 0;  // an EMPTY element written without "/>" under XHTML rules
    int16_t mCorrectionCount = 0;  // nesting corrections made (end tags close them)
    int16_t mOpenFonts = 0;
    int16_t mIgnoredObjectDepth = 0;  // object elements whose fallback content is shown

    bool mUnclosedReported = false;
    bool mDuplicateAttributeReported = false;
    bool mHTMLStartTagAllowed = true;
    bool mContentStarted = false;
    bool mBodyImpliedByText = false;
    bool mVisibleContentSeen = false;
    bool mVisibleContentAnnounced = false;
    bool mFramesetAnnounced = false;
    bool mLargeDocument = false;
    bool mDepthCapReported = false;
    bool mDocumentStartSeen = false;  // a declaration or the first start tag was handled

    PrefsDisplay mDisplay;  // the page's display settings, copied at construction
};
