// End tags: an end tag closes the nearest open element of its name. The elements left open
// inside it are reported (31) when their end tag was required, every node the insertion
// point leaves behind is finished, and the insertion point moves above the closed element,
// past the anonymous levels that nesting repair put around it. An end tag that closes
// nothing is reported (33); an unmatched p or br end tag still breaks the line.

#include "document/tree/parser/TreeBuilder.h"

#include "document/tree/Node.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserDocument.h"

namespace {

// The element a nesting correction carries on (null for any other node).
Node* ContinuedNode(Node* node) {
    if (!node || !node->IsNestingContainer()) return nullptr;
    Node* real = node->GetRealParent();
    return real != node->GetParent() ? real : nullptr;
}

long RealDepth(Node* node) {
    long depth = 0;
    for (Node* n = node; n; n = n->GetRealParent()) ++depth;
    return depth;
}

// The nearest node on both chains of real parents (null when the chains never meet).
Node* CommonRealAncestor(Node* a, Node* b) {
    long da = RealDepth(a), db = RealDepth(b);
    for (; da > db; --da) a = a->GetRealParent();
    for (; db > da; --db) b = b->GetRealParent();
    while (a != b) {
        a = a->GetRealParent();
        b = b->GetRealParent();
    }
    return a;
}

}  // namespace

void TreeBuilder::AddEndTagNode(const UniChar* name, long length) {
    if (!name || length <= 0) return;
    ElementList* vocabulary = mParser.GetVocabulary();
    const int16_t tag = vocabulary ? vocabulary->FindTag(name, length) : int16_t(0);
    if (tag < 1) return;  // a name never started is ignored

    if (mSkipUntil) {
        if (tag == mSkipUntil || mSkipUntil == -1) mSkipUntil = 0;
        return;
    }
    if (mPendingEmptyTag) {
        if (mPendingEmptyTag == tag) {
            mPendingEmptyTag = 0;  // the end tag of an EMPTY element written as a pair
            return;
        }
        if (mParser.mXHTMLRules) {
            Error(31, mPendingEmptyTag, 0);
            mUnclosedReported = true;
        }
        mPendingEmptyTag = 0;
    }
    if (tag == kTagNoembed || tag == kTagNoframes || tag == kTagNoscript) return;
    if (tag >= kTagStaticEnd && !mParser.mXMLDocument && vocabulary->GetTagType() != kElementTypeXML) Error(36, tag, 0);
    CloseNode(tag);
}

void TreeBuilder::CloseNode(short tag) {
    if (mParser.IsStopRequested() || !mCurrent) return;
    Node* old = mCurrent;

    // The amount the insertion added to the document's count of open tables and controls.
    ParserDocument* document = mParser.GetDocument();
    if (document && !mParser.IsFragment() &&
        (tag == kTagSelect || tag == kTagButton || tag == kTagTable || tag == kTagTextarea))
        document->AddOpenTablesAndControls(tag == kTagTable && !mLargeDocument ? -1 : -4);

    Node* continued = nullptr;
    bool closedElement = false;
    if (mCurrent->GetTag() == tag) {
        Node* closed = mCurrent;
        closedElement = !closed->IsNestingContainer();
        mCurrent = closed->GetParent();
        if (tag == kTagForm && !closed->IsNestingContainer()) {
            if (auto* form = dynamic_cast<NodeForm*>(closed)) form->SetHadEndTag(true);
        }
        if (closed->GetRealParent() != closed->GetParent()) continued = closed->GetRealParent();
    } else {
        Node* found = CloseLevelUntil(tag);
        if (!found) {
            if (tag > 0 && mCorrectionCount == 0 && !(tag == kTagForm && mOpenForm)) Error(33, tag, 0);
            if (tag == kTagBr || tag == kTagP) {
                if (NodeElement* br = NodeElement::CreateNode(mDocument, kTagBr, nullptr, nullptr)) AddToTree(br, true);
            }
        } else if (tag == kTagHead) {
            if (mBody) mCurrent = mBody;
        } else if (tag == kTagHtml || tag == kTagBody) {
            return;  // these end tags never move the insertion point
        } else if (Node* next = found->GetNextSibling()) {
            // Repairs placed nodes after the closed one: the insertion point goes on there.
            Node* n = next;
            while (n->IsElement() && n->GetFirstChild() && n->GetFirstChild()->IsElement()) n = n->GetFirstChild();
            if (!n->IsElement()) n = n->GetParent();
            mCurrent = n;
        } else {
            mCurrent = found->GetParent() ? found->GetParent() : found;
            if (tag == kTagA) {
                while (mCurrent->GetTag() == kTagA && mCurrent->GetParent()) mCurrent = mCurrent->GetParent();
            }
        }
    }

    mPendingEmptyTag = 0;
    LiftPastAnonymousLevels(tag, continued, closedElement);

    switch (tag) {
        case kTagMap: mOpenMap = nullptr; break;
        case kTagForm: mOpenForm = nullptr; break;
        case kTagA: mOpenAnchor = nullptr; break;
        case kTagTable: mImpliedTable = nullptr; [[fallthrough]];
        case kTagTbody:
        case kTagThead:
        case kTagTfoot:
        case kTagTr:
            mImpliedRow = nullptr;
            mImpliedCell = nullptr;
            break;
        default:
            if (IsHeading(tag)) mOpenHeading = nullptr;
            break;
    }
    // Block content ends an anchor left open before it.
    if (mOpenAnchor && old->IsElement() && ElementList::IsBlockContentAllowed(tag)) mOpenAnchor = nullptr;

    if (!mCurrent || (!mParser.IsFragment() && mCurrent == mHTML && mBody)) mCurrent = mBody ? mBody : mHTML;
    EndTagFinished(old, mCurrent);
}

// After a close, the insertion point leaves the anonymous levels nesting repair made around
// the closed element: inline containers, the nesting corrections that carried the element on,
// and anonymous tables and rows.
void TreeBuilder::LiftPastAnonymousLevels(short tag, Node* continued, bool closedElement) {
    Node* c = mCurrent;
    if (!c) return;
    auto sameContinued = [](Node* a, Node* b) {
        Node* ca = ContinuedNode(a);
        return ca && ca == ContinuedNode(b);
    };
    if (c->GetTag() != tag) {
        if (c->IsInlineContainer() && tag == kTagFont) return;
        if (sameContinued(c, c->GetParent())) return;
    }
    // Corrections are closed by the tag of the element they continue only when the end tag was
    // not the closed element's own: taken for a correction's, </span> of a span inside a
    // correction of an outer span put what followed back in the outer span, before the blocks
    // already parsed.
    const bool tagClosesCorrections = mCorrectionCount > 0 && !closedElement;
    bool countedDown = false;
    while (c) {
        bool pass = false;
        if (c->IsInlineContainer()) {
            pass = true;
        } else if (c->IsNestingContainer() &&
                   ((continued && ContinuedNode(c) == continued) || (c->GetTag() == tag && tagClosesCorrections)) &&
                   c->GetPrevSibling() && c->GetPrevSibling()->IsInlineContainer()) {
            pass = true;
        } else if (sameContinued(c, c->GetParent())) {
            pass = true;
        } else if (c->IsHelperNode() && c->GetTag() == 0) {
            const int16_t display = NodeDisplay::Of(c);
            pass = display == kDisplayTable || display == kDisplayInlineTable || display == kDisplayTableRow;
        }
        if (!pass) break;
        if (continued || (c->GetTag() == tag && tagClosesCorrections)) {
            if (mCorrectionCount > 0) --mCorrectionCount;
            countedDown = true;
        }
        c = mCorrectionCount > 0 ? c->GetParent() : c->GetRealParent();
        mCurrent = c;
    }
    if (countedDown) mCorrectionCount = 0;
}

Node* TreeBuilder::CloseLevelUntil(short tag) {
    RecordedTags recorded;
    const bool tagIsBlock = ElementList::IsBlockElement(tag);
    const bool tagTakesBlocks = ElementList::IsBlockContentAllowed(tag);
    const bool tableTag = tag == kTagTable || tag == kTagTr || tag == kTagTbody || tag == kTagThead || tag == kTagTfoot;
    bool crossedImpliedTable = false;
    Node* answer = nullptr;
    ElementList* vocabulary = mParser.GetVocabulary();
    auto endTagRequired = [vocabulary](int16_t t) { return !vocabulary || vocabulary->GetEndTagStatus(t, 0) == 1; };

    for (Node* n = mCurrent; n; n = n->GetRealParent()) {
        const int16_t nodeTag = n->GetTag();
        if (nodeTag == tag) {
            answer = n;
            break;
        }
        if (n->IsNestingContainer()) {
            Node* real = n->GetRealParent();
            Node* parent = n->GetParent();
            if (real && real != parent && real->GetTag() == tag && parent) {
                if (NodeDisplay::IsTableCell(parent)) {
                    answer = n;
                } else if (!tagIsBlock && parent->GetTag() == 0) {
                    answer = parent;
                } else if (!tagIsBlock && !NodeDisplay::IsInline(parent) && endTagRequired(parent->GetTag())) {
                    answer = n;
                } else {
                    answer = parent;
                }
                break;
            }
        }
        if (IsHeading(tag) && IsHeading(nodeTag)) {
            Record(recorded, n, false);  // any heading end tag closes the open heading
            answer = n;
            break;
        }
        if (nodeTag == kTagTable) {
            if (n != mImpliedTable) break;
            crossedImpliedTable = true;
        }
        if (nodeTag == kTagIframe) break;
        if ((nodeTag == kTagTd || nodeTag == kTagTh) && !tableTag) break;
        if (IsFragment(n)) {
            answer = n;
            break;
        }
        if (n->IsElement()) {
            // An inline end tag does not close across a block. The anonymous container that
            // gathers the inline content of an inline-block (a select, a button) is no block of
            // the markup: the select's end still closes the option left open in it.
            if (!tagIsBlock && !n->IsInlineContainer() && ElementList::IsBlockElement(nodeTag) && nodeTag != kTagP &&
                !tagTakesBlocks && (tag != kTagFont || n->IsPositioned() || NodeDisplay::IsFloated(n)) &&
                !(mOpenHeading && IsHeading(tag)))
                break;
            if (nodeTag == kTagSelect && tag != kTagTd && tag != kTagTr && tag != kTagTable) break;
        }
        Record(recorded, n, false);
        if (tag == kTagForm && recorded.blockRecorded) break;  // a form end tag does not close across a block
    }
    if (!answer) return nullptr;

    for (int i = 0; i < recorded.count; ++i) Error(31, recorded.tags[i], 0);
    if ((tag == kTagBody || tag == kTagHtml) && recorded.count > 3) return nullptr;
    if (crossedImpliedTable) mImpliedTable = nullptr;
    if (recorded.count > 0) EndTagFinished(mCurrent, answer);
    return answer;
}

void TreeBuilder::EndTagFinished(Node* from, Node* until) {
    if (mParser.IsDataDocument() || !from) return;
    // Normally `until` is above `from`. When the insertion point moved sideways (into the nodes
    // placed after a closed element), only the nodes below the common ancestor are finished.
    Node* stop = until;
    if (until) {
        Node* n = from;
        while (n && n != until) n = n->GetRealParent();
        if (!n) stop = CommonRealAncestor(from, until);
    }
    for (Node* n = from; n && n != stop; n = n->GetRealParent()) {
        // Several closings can pass one node (a climb, then the end tag's own walk); it is
        // finished by the first.
        if (n->HasFlag(Node::kFlagParseFinished)) continue;
        n->SetFlag(Node::kFlagParseFinished, true);
        if (n->GetTag() == kTagFont && !n->IsNestingContainer() && mOpenFonts > 0) --mOpenFonts;
        if (n == mOpenAnchor) mOpenAnchor = nullptr;
        if (n == mOpenHeading) mOpenHeading = nullptr;
        n->Finalize();
    }
}

Node* TreeBuilder::FindParentNode(short tag) {
    for (Node* n = mCurrent; n; n = n->GetParent()) {
        if (n->GetTag() == tag) return n;
    }
    return nullptr;
}
