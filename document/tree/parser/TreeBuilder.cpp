// TreeBuilder: the tree state, start tags and where their elements go, insertion and what
// follows it (messages, style, nesting repair, initialisation), the body and frameset
// elements, and the reports. Misplaced elements go to the placement rules
// (TreeBuilderPlacement.cpp); text and the other constructs are in TreeBuilderText.cpp.

#include "document/tree/parser/TreeBuilder.h"

#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/AttributeValues.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/ParserMessages.h"
#include "foundation/UnicodeText.h"

#include <algorithm>

namespace {

// Whether `ancestor` lies on the real-parent climb from `node` (the node itself excluded).
bool IsRealAncestor(Node* ancestor, Node* node) {
    for (Node* n = node ? node->GetRealParent() : nullptr; n; n = n->GetRealParent()) {
        if (n == ancestor) return true;
    }
    return false;
}

// More decoded text than this makes a document large: its tables then weigh as much as the
// form controls in the document's count of open tables and controls.
constexpr long kLargeDocumentText = 65536;

}  // namespace

TreeBuilder::TreeBuilder(DocumentParser& parser)
    : mParser(parser), mDocument(nullptr), mVocabulary(parser.GetVocabulary()), mDisplay(parser.GetDisplay()) {
    // The parser made the root: the html element, or the fragment that stands in for the
    // html and body elements and has nothing to announce.
    mHTML = parser.GetRootNode();
    // Without a root both mCurrent and mDocument stay null, and AddTagNode then refuses every tag.
    mCurrent = mHTML;
    if (mHTML) mDocument = mHTML->GetDocument();
    // A body equal to the root is how a fragment is told apart in FinishOpenElements. Since
    // visible content counts as seen from the start, AddFrameNode also drops any frame or frameset
    // that reaches it in a fragment.
    if (parser.IsFragment()) {
        mBody = mHTML;
        mVisibleContentSeen = true;
        mVisibleContentAnnounced = true;
    }
}

TreeBuilder::~TreeBuilder() = default;

// ---- Reports ----

void TreeBuilder::Error(short code, short tag, short context) { mParser.SetHTMLError(code, tag, context, nullptr); }

void TreeBuilder::Error(short code, short tag, short context, const char* text) {
    mParser.SetHTMLError(code, tag, context, text);
}

void TreeBuilder::Warning(short code, short tag, short attribute) {
    mParser.AddToErrorReportHere(DocumentParser::kReportWarning, code, tag, attribute, nullptr, 0);
}

// Reports markup that the display settings switch off. AddTagNode and AddAttributes still build
// what they report here, while AddFrameNode deletes the element.
void TreeBuilder::Hint(short code, short tag, short attribute) {
    mParser.AddToErrorReportHere(DocumentParser::kReportLeftOut, code, tag, attribute, nullptr, 0);
}

// ---- The parse's beginning and end ----

void TreeBuilder::DocumentTypeRead(const UniChar*, long) { mDocumentStartSeen = true; }

// Appends a visible notice to the body: an hr holding an h2 and a b, with one line of text for
// each kind of error seen. The flags come from AddNode, for an empty element left unclosed, and
// AddAttributes, for a repeated attribute. AddToTree owns each node it is given, so a refused one
// needs no cleaning up here.
void TreeBuilder::EndOfText() {
    // An XHTML page served as XHTML that was not well-formed says so at the end of its body.
    ParserDocument* document = mParser.GetDocument();
    if (!document || !document->IsXHTMLDocument() || !document->IsServedAsXHTML()) return;
    if (!(mUnclosedReported || mDuplicateAttributeReported) || !HasOwnBody() || mParser.IsStopRequested()) return;
    auto element = [this](int16_t tag) { return NodeElement::CreateNode(mDocument, tag, nullptr, nullptr); };
    auto text = [this](const char* ascii) { return new NodeText(mDocument, ascii); };
    NodeElement* hr = element(kTagHr);
    if (!hr || !AddToTree(mBody, hr, nullptr)) return;
    if (NodeElement* h2 = element(kTagH2); h2 && AddToTree(hr, h2, nullptr))
        AddToTree(h2, text("XHTML/XML parsing error:"), nullptr);
    NodeElement* b = element(kTagB);
    if (!b || !AddToTree(hr, b, nullptr)) return;
    if (mUnclosedReported) {
        AddToTree(b, text("The XHTML/XML document is not well-formed."), nullptr);
        if (NodeElement* br = element(kTagBr)) AddToTree(b, br, nullptr);
    }
    if (mDuplicateAttributeReported) {
        AddToTree(b, text("Some XHTML/XML elements contain attributes multiple times."), nullptr);
        if (NodeElement* br = element(kTagBr)) AddToTree(b, br, nullptr);
    }
}

void TreeBuilder::FinishOpenElements() {
    // Every element still open from the body down is finished; outside the body (a frameset
    // page, or content that ended in the head) there is nothing open that has content.
    if (!mBody || !mCurrent || mParser.IsDataDocument()) return;
    // The climb only proves that the body is above the current node. If it runs off the top, there
    // is nothing to finish.
    Node* n = mCurrent;
    while (n && n != mBody) n = n->GetRealParent();
    if (!n) return;
    // The finishing stops at this node without including it. A page's own body is therefore
    // finished as well, while the root of a fragment is left alone.
    Node* until = mBody == mHTML ? mBody : mBody->GetParent();
    if (mCurrent != until) EndTagFinished(mCurrent, until);
}

// Pairs object end tags with the objects StartTagFinished took out of the tree. With two of them
// nested, the first two calls return true and the third returns false, which means the end tag
// belongs to an object that is in the tree.
bool TreeBuilder::TakeIgnoredObjectEnd() {
    if (mIgnoredObjectDepth <= 0) return false;
    --mIgnoredObjectDepth;
    return true;
}

// ---- Start tags ----

short TreeBuilder::AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                              unsigned char selfClosing) {
    // While content is being skipped, start tags stop here, before the vocabulary sees the name,
    // so custom tags in skipped content are not added to it. The result is 0 when no element was
    // built, with the skipped alternatives below as the exception: they return their tag.
    if (!name || length <= 0 || mSkipUntil != 0 || !mVocabulary || !mCurrent) return 0;
    const int16_t tag = mVocabulary->AddTag(name, length);
    const bool fragment = mParser.IsFragment();

    // The first start tag without a declaration decides how lenient the vocabulary reads.
    if (!mDocumentStartSeen && !mParser.mDoctypeSeen && !fragment && tag != kTagXmlStylesheet) {
        // Set at once so that the choice is made a single time, whatever becomes of this tag. An
        // xml-stylesheet instruction does not count as the first tag.
        mDocumentStartSeen = true;
        if (mParser.mXMLDocument || mParser.mXHTMLWithXMLVocabulary) {
            mParser.mXHTMLRules = true;
            mVocabulary->SetLenient(false);
        } else {
            mVocabulary->SetLenient(true);
            if (!mParser.mDoctypeReported) Error(38, tag > 0 ? tag : 0, 0);
        }
    }
    if (tag < 1) return tag;

    // Content the page's settings or the browser's abilities make an alternative to.
    switch (tag) {
        // With scripts on, everything up to the end tag is skipped. With scripts off, only the tag
        // itself is left out: no element is made and its content goes into the current node.
        // Noframes below works the same way with the frames setting, and noembed is skipped in
        // both cases.
        case kTagNoscript:
            if (mParser.AreScriptsEnabled()) {
                mSkipUntil = kTagNoscript;
                return kTagNoscript;
            }
            return 0;
        case kTagNoembed: mSkipUntil = kTagNoembed; return kTagNoembed;
        case kTagNoframes:
            if (mDisplay.mFrames) {
                mSkipUntil = kTagNoframes;
                return kTagNoframes;
            }
            return 0;
        default: break;
    }

    // Ids from kTagStaticEnd up are names the vocabulary learned from the page. Outside XML such a
    // tag is reported by its written name and gets no element, so its content ends up in the
    // current node.
    if (tag >= kTagStaticEnd && mVocabulary->GetTagType() != kElementTypeXML && !mParser.mXMLSyntax) {
        mParser.SetHTMLError(25, name, length);
        return 0;
    }

    // These are reports only; the element is still made and placed below.
    if ((tag == kTagBlink && !mDisplay.mBlink) || (tag == kTagMarquee && !mDisplay.mMarquee) ||
        (tag == kTagBgsound && !mDisplay.mBackgroundSounds))
        Hint(5, tag, 0);
    else if (tag == kTagStyle && !mDisplay.mStyleSheets)
        Hint(6, tag, 0);
    else if (tag == kTagScript && !mParser.AreScriptsEnabled())
        Hint(7, tag, 0);

    NodeElement* element = NodeElement::CreateNode(mDocument, tag, mOpenForm, nullptr);
    if (!element) return 0;
    AddAttributes(element, tag, attributes, count);

    // Whether the element takes content.
    const bool empty = mParser.GetEndTagStatus(tag, 1) == 2;
    // An anchor without an href is a mark and not a link. Closing a self-closed one keeps the text
    // that follows from becoming its content.
    const bool anchorWithoutHref = tag == kTagA && !element->GetAttribute(int16_t(kAttrHref));
    const ElementType type = mVocabulary->GetTagType();
    bool closed = empty;
    // How much the slash counts depends on the rules in force. In plain HTML it is reported and
    // ignored, so a self-closed div stays open while a br is closed anyway. Under XHTML rules
    // without XML syntax it also closes p and script. With XML syntax, or a strict vocabulary that
    // is not HTML, it closes any element.
    if (selfClosing) {
        if (type == kElementTypeHTML || mVocabulary->IsLenient()) {
            if (!mParser.mXHTMLRules) {
                if (!fragment) Error(35, tag, 0, "/");
                closed = empty || anchorWithoutHref;
            } else if (!mParser.mXMLSyntax) {
                closed = empty || tag == kTagP || tag == kTagScript || anchorWithoutHref;
            } else {
                closed = true;
            }
        } else {
            closed = true;
        }
    }
    // AddNode takes the element over and may delete it, so only the saved tag is used from here
    // on.
    AddNode(element, closed);
    // Remembers an empty element written without its slash; the next AddNode reports it if it is
    // still pending. It has to be set after the call above, which would otherwise report this
    // element against itself.
    if (!selfClosing && empty && mParser.mXHTMLRules) mPendingEmptyTag = tag;
    return tag;
}

// Turns the parser's records into attributes of the element. Attributes the vocabulary does not
// allow, or the display settings switch off, are reported but still added. Records without a name,
// and names that get no id, are passed over.
void TreeBuilder::AddAttributes(NodeElement* element, int16_t tag, const AttributeValues* attributes, short count) {
    const bool xmlDocument = mParser.mXMLDocument || mVocabulary->GetTagType() == kElementTypeXML;
    for (short i = 0; attributes && i < count; ++i) {
        const AttributeValues& record = attributes[i];
        if (!record.name || record.nameLength <= 0) continue;
        const int16_t id = mVocabulary->AddAttribute(record.name, record.nameLength);
        if (id < 1) continue;
        if (tag != kTagEmbed) {  // embed hands every attribute to its plug-in
            // Custom attributes have ids past the static ones and are an error except in XML. For
            // the static ones the vocabulary answers 0 for not allowed, which is an error, and a
            // negative number for a mere warning.
            if (id >= kAttrStaticEnd) {
                if (!xmlDocument) Error(16, tag, id);
            } else if (!mParser.mXMLSyntax) {
                const int allowed = mVocabulary->IsAttributeAllowed(tag, id);
                if (allowed == 0)
                    Error(16, tag, id);
                else if (allowed < 0)
                    Warning(4, tag, id);
            }
        }
        if ((id == kAttrColor || id == kAttrBgcolor) && !mDisplay.mUsePageColors) Hint(3, tag, id);
        if ((id == kAttrFace && !mDisplay.mUsePageFonts) ||
            (id == kAttrSize && tag == kTagFont && !mDisplay.mUsePageFontSizes))
            Hint(4, tag, id);

        if (id == kAttrAccesskey && !record.value) continue;  // an access key needs its key
        auto* attribute = new NodeAttr(mDocument, id);
        if (id == kAttrStyle) element->SetElementFlag(NodeElement::kElementFlagAttributePositions, true);
        // The column is a long in the record and 32 bits in the attribute, so it is held to that
        // range instead of wrapping.
        attribute->SetValueColumn(int32_t(std::clamp<long>(record.column, 0, INT32_MAX)));
        if (record.value) attribute->SetSourceValue(record.value, record.valueLength, false);
        // The look-up must come before the attribute is added, or each one would find itself. The
        // flag later makes EndOfText show its notice.
        if (mParser.mXMLSyntax && element->GetAttribute(id)) {
            Error(40, tag, id);
            mDuplicateAttributeReported = true;
        }
        element->AddAttribute(attribute, false);
    }
}

// ---- Placing an element ----

void TreeBuilder::AddNode(NodeElement* element, bool closed) {
    // Sends the element down the first route that fits: head, area in a map, root of a fragment,
    // frames, body, script, style, and last the vocabulary's check with the placement rules behind
    // it. The order matters, since the early routes neither start the content nor imply a body.
    // The element is owned here, so each route either hands it on or deletes it.
    const int16_t tag = element->GetTag();
    const bool fragment = mParser.IsFragment();

    // The empty element before this one was not closed in time. Clearing the tag keeps it from
    // being reported twice.
    if (mParser.mXHTMLRules && mPendingEmptyTag != 0) {
        Error(31, mPendingEmptyTag, 0);
        mUnclosedReported = true;
        mPendingEmptyTag = 0;
    }
    // An element that takes no content cannot stay open.
    if (const int16_t open = mCurrent->GetTag(); open > 0 && mParser.GetEndTagStatus(open, 1) == 2) {
        Error(31, open, 0);
        CloseNode(open);
    }

    if (element->IsHeadOnlyElement()) {
        if (fragment)
            AddFragmentHeadOnlyNode(element, closed);
        else
            AddHeadOnlyNode(element, closed);
        return;
    }
    // Before a body or frameset exists, such an element goes into the head even if the head was
    // already left, and the head is made when there is none.
    if (element->IsHeadElement() && !mBody && !mFrameset) {
        if (!mHead && !MakeHead()) {
            delete element;
            return;
        }
        mCurrent = mHead;
        AddToTree(element, closed);
        return;
    }
    // Taken before the content check, so an area in a map does not start the page's content or
    // bring on a body.
    if (tag == kTagArea && mCurrent->GetTag() == kTagMap) {
        AddToTree(element, closed);
        return;
    }
    // Runs once, at the first element that counts as content. A missing title is reported here,
    // and a br still in the head is dropped so that it alone does not start a body.
    if (!mContentStarted && !fragment) {
        mContentStarted = true;
        if (!mTitle && !mParser.mXMLDocument) Error(39, tag, 0);
        if (tag == kTagBr && mCurrent == mHead && mHead && !mBody) {
            Error(27, tag, kTagHead);
            delete element;
            return;
        }
    }
    // Directly under the root of a fragment everything is accepted, without the vocabulary or the
    // placement rules being asked.
    if (fragment && mCurrent == mHTML) {
        AddToTree(element, closed);
        return;
    }
    switch (tag) {
        case kTagFrame:
        case kTagFrameset: AddFrameNode(element, closed); return;
        case kTagBody:
            // A fragment that holds a whole page gets its body as an ordinary element. In any
            // other fragment AddBodyNode finds mBody already set and only deletes the element.
            if (fragment && mHTML->GetFirstChild() && mHTML->GetFirstChild()->GetTag() == kTagHtml) {
                AddToTree(element, false);
            } else {
                AddBodyNode(element);
            }
            return;
        // A script stays where it was written, even on a frameset page or before any body, and
        // does not imply a body.
        case kTagScript: AddToTree(element, closed); return;
        default: break;
    }
    // Once a page has a frameset, everything that gets this far is dropped; noframes goes without
    // a report.
    if (mFrameset) {
        if (tag != 0 && tag != kTagNoframes) Error(27, tag, mCurrent->GetTag());
        delete element;
        return;
    }
    if (tag == kTagIsindex) {
        AddIsIndex(element);
        return;
    }

    // Whether the vocabulary lets the element stand in its parent (an inline container
    // stands for the block it is in).
    Node* parent = mCurrent;
    if (parent->GetTag() == 0 && parent->IsInlineContainer() && parent->GetParent()) parent = parent->GetParent();
    // An anonymous box has no tag the vocabulary could judge, so its content goes to the placement
    // rules. The answers -1 and -2 are reported but count as allowed, because only 0 is a refusal.
    int allowed;
    if (mVocabulary->GetTagType() == kElementTypeXML)
        allowed = 1;
    else if (parent->GetTag() == 0 && !parent->IsInlineContainer())
        allowed = 0;
    else
        allowed = mVocabulary->IsTagAllowed(parent->GetTag(), tag);
    if (allowed == -1) Warning(3, tag, 0);
    if (allowed == -2) Error(24, tag, 0);
    bool isAllowed = allowed != 0;

    if (tag == kTagStyle) {
        if (HasOwnBody()) Error(27, tag, parent->GetTag());
        AddToTree(element, closed);
        return;
    }
    // Content without a body tag starts the body itself, and AddBodyNode makes the new body
    // current. The answer in isAllowed was found for the earlier parent and is not asked for
    // again; the placement rules get the html element as parent.
    if (!mBody) {
        if (NodeElement* body = NodeElement::CreateNode(mDocument, kTagBody, nullptr, nullptr)) AddBodyNode(body);
        if (mHTML) parent = mHTML;
    }
    // Headings and anchors do not nest. Even where the vocabulary would allow it, the placement
    // rules decide, and they need not look only at the direct parent because the open one is
    // remembered.
    if ((IsHeading(tag) && mOpenHeading) || (tag == kTagA && mOpenAnchor)) {
        Error(30, tag, 0);
        isAllowed = false;
    }
    if (tag == kTagForm) {
        // Only the inner form tag is lost; its content goes on into the form that is already open.
        if (mOpenForm) {
            Error(30, tag, 0);
            delete element;
            return;
        }
        // Styled once under the node it will most likely go into, so that the placement
        // rules see its display.
        StyleUnderCurrentNode(element);
    }

    if (isAllowed) {
        if (tag == kTagNobr) {
            element->SetFlag(Node::kFlagLayoutMark, true);
            // Closing the open nobr first makes the new one its sibling and not its child.
            if (parent->GetTag() == kTagNobr) CloseNode(kTagNobr);
        } else if (tag == kTagFont && mOpenFonts >= kMaxOpenFonts) {
            delete element;
            return;
        } else if (tag == kTagCaption) {
            // A caption after columns or rows is reported but still added at the end. Only the
            // first child is checked.
            if (Node* first = parent->GetFirstChild()) {
                const int16_t t = first->GetTag();
                if (t == kTagCol || t == kTagColgroup || t == kTagTr || t == kTagThead || t == kTagTbody ||
                    t == kTagTfoot)
                    Error(27, tag, parent->GetTag());
            }
        }
        AddToTree(element, closed);
        return;
    }

    // Kept because the rule may close elements and move mCurrent, while the finishing below has to
    // start from where the parse stood before.
    Node* const before = mCurrent;
    const Placement placement = PlaceByTagRule(element, parent);
    switch (placement.outcome) {
        case Outcome::kAppend:
            if (placement.node) {
                // The open elements the rule left behind (an li ended by the next li, an
                // anchor beside which a new one goes) are finished now, whether or not the
                // climb had anything to report; none is finished twice.
                if (IsRealAncestor(placement.node, before)) EndTagFinished(before, placement.node);
                mCurrent = placement.node;
                // Markup elements left between the element and the node the rule chose are
                // finished; a helper the nesting repair just wrapped the element in is not.
                if (AddToTree(element, closed)) {
                    // Looked at only after AddToTree returned true; after false the element has
                    // been deleted or taken out of the tree.
                    Node* at = element->GetParent();
                    if (at && at != placement.node && !at->IsHelperNode()) EndTagFinished(at, placement.node);
                }
                return;
            }
            break;
        // The element goes into the chosen node, but mCurrent stays, so the content that follows
        // does not move with it.
        case Outcome::kInsert:
            if (placement.node) {
                AddToTree(placement.node, element, nullptr);
                return;
            }
            break;
        case Outcome::kDrop: break;
        // The rule has already dealt with the element, which must not be touched again. A drop, or
        // an append or insert without a node, goes on to the report and the delete below.
        case Outcome::kDone: return;
    }
    // The params of an object that was taken out have no object to stand in, so they are dropped
    // without a report.
    if (tag > 0 && (tag != kTagParam || mIgnoredObjectDepth == 0)) Error(27, tag, parent->GetTag());
    delete element;
}

void TreeBuilder::AddHeadOnlyNode(NodeElement* element, bool closed) {
    const int16_t tag = element->GetTag();
    // The root already exists, so an html tag only hands over its attributes. A second one is
    // reported, but its attributes are still merged.
    if (tag == kTagHtml) {
        if (mHTMLStartTagAllowed)
            mHTMLStartTagAllowed = false;
        else
            Error(22, tag, 0);
        static_cast<NodeElement*>(mHTML)->GetAttributesFrom(element);
        delete element;
        return;
    }
    if (tag == kTagHead) {
        // A repeated head is dropped, and reported only once a body or frameset exists.
        if (mHead) {
            if (mBody || mFrameset) Error(22, tag, 0);
            delete element;
            return;
        }
        if (mBody || mFrameset) {
            // A first head after the body goes before it; content that follows stays in the
            // body instead of vanishing into the head.
            Error(22, tag, 0);
            Node* before = HasOwnBody() ? mBody : mFrameset;
            if (AddToTree(mHTML, element, before)) mHead = element;
            return;
        }
        if (AddToTree(mHTML, element, nullptr)) {
            mHead = element;
            mCurrent = element;
        }
        return;
    }
    if (!mHead && !MakeHead()) {
        delete element;
        return;
    }
    if (tag == kTagTitle) {
        // A title counts only while there is no body of the page's own and no frameset. It becomes
        // the current node so that its text goes into it.
        if (!mTitle && !HasOwnBody() && !mFrameset) {
            mCurrent = mHead;
            if (AddToTree(element, closed)) mTitle = element;
        } else {
            // A late title and its text are left out.
            Error(27, kTagTitle, 0);
            // This is not the id of a tag, but any value other than 0 makes AddTagNode refuse
            // start tags, so the title's content does not leak into the body.
            mSkipUntil = -1;
            delete element;
        }
        return;
    }
    // Before the body the head becomes current again and the element may stay open there.
    // Afterwards the element is added to the end of the head and reported, while the parse goes on
    // in the body.
    if (!HasOwnBody() && !mFrameset) {
        mCurrent = mHead;
        AddToTree(element, closed);
    } else {
        AddToTree(mHead, element, nullptr);
        Error(27, tag, kTagBody);
    }
}

// Html is kept only as the first thing in the fragment, and head only at the root or directly in
// that html. Everything else meant for a head needs the fragment to have one already: a title on
// its own is deleted.
void TreeBuilder::AddFragmentHeadOnlyNode(NodeElement* element, bool closed) {
    const int16_t tag = element->GetTag();
    if (tag == kTagHtml) {
        if (mCurrent == mHTML && !mHTML->GetFirstChild()) {
            AddToTree(element, false);
            return;
        }
    } else if (tag == kTagHead) {
        if (mCurrent == mHTML || mCurrent->GetTag() == kTagHtml) {
            if (AddToTree(element, false)) mHead = element;
            return;
        }
    } else if (mHead) {
        AddHeadOnlyNode(element, closed);
        return;
    }
    delete element;
}

// Puts an implied head before the body or frameset, or last when there is neither. mCurrent is
// left alone, so callers that want to fill the head set it themselves. Null means no head is in
// the tree.
NodeElement* TreeBuilder::MakeHead() {
    NodeElement* head = NodeElement::CreateNode(mDocument, kTagHead, nullptr, nullptr);
    if (!head) return nullptr;
    Node* before = HasOwnBody() ? mBody : mFrameset;
    if (!AddToTree(mHTML, head, before)) return nullptr;
    mHead = head;
    return head;
}

// ---- Insertion ----

bool TreeBuilder::AtDepthCap(Node* node) const {
    // A child of the node would stand kMaxDepth levels below the root. The walk stops at
    // the cap, so asking costs at most kMaxDepth steps however deep the tree is.
    int depth = 0;
    // Counts the levels above the node; the root has none. If the cap were 10, a node with nine
    // levels above it would give true, since its child would be the tenth.
    for (Node* n = node; n && n->GetParent(); n = n->GetParent()) {
        if (++depth >= kMaxDepth - 1) return true;
    }
    return false;
}

// Appends to the current node, and makes an open node the new current one. The node is owned from
// here on, also on failure: false means it is not in the tree and must not be used.
bool TreeBuilder::AddToTree(Node* node, bool closed) {
    if (!node) return false;
    if (mParser.IsStopRequested() || !mCurrent) {
        delete node;
        return false;
    }
    // A fragment node is only a carrier. Its children move and the emptied carrier is deleted,
    // without the steps of ProcessNode.
    if (node->GetNodeType() == kNodeTypeFragment) {
        mCurrent->AddLastChild(node);  // moves the children in
        delete node;
        return true;
    }
    if (!closed && AtDepthCap(mCurrent)) {
        // Deeper markup is flattened: the element stays at the cap and takes no content.
        closed = true;
        if (!mDepthCapReported) {
            mDepthCapReported = true;
            Error(27, node->GetTag(), mCurrent->GetTag());
        }
    }
    mCurrent->AddLastChild(node);
    // Set before ProcessNode, because an object that gives way and the nesting repair both change
    // mCurrent from there.
    if (!closed) mCurrent = node;
    return ProcessNode(node, closed);
}

// The form for a chosen place: it does not make the node current and does not finish it. A before
// node that is not a child of the parent is ignored and the node goes last. Ownership is as in the
// other form.
bool TreeBuilder::AddToTree(Node* parent, Node* node, Node* before) {
    if (!node) return false;
    if (mParser.IsStopRequested() || !parent) {
        delete node;
        return false;
    }
    if (node->GetNodeType() == kNodeTypeFragment) {
        if (before)
            parent->AddChildBefore(node, before);
        else
            parent->AddLastChild(node);
        delete node;
        return true;
    }
    if (before && before->GetParent() == parent)
        parent->AddChildBefore(node, before);
    else
        parent->AddLastChild(node);
    return ProcessNode(node, false);
}

// Records what the new node opens, then styles and repairs it, then finishes it if it takes no
// content. The recording comes first because StartTagFinished decides from mVisibleContentSeen
// whether to announce the content.
bool TreeBuilder::ProcessNode(Node* node, bool closed) {
    if (node->IsElement()) {
        switch (node->GetTag()) {
            case kTagA: mOpenAnchor = node; break;
            case kTagH1:
            case kTagH2:
            case kTagH3:
            case kTagH4:
            case kTagH5:
            case kTagH6: mOpenHeading = node; break;
            case kTagForm: mOpenForm = dynamic_cast<NodeForm*>(node); break;
            case kTagMap:
                mOpenMap = node;
                // A map in hidden content only collects its areas.
                if (node->GetParent() && node->GetParent()->IsHidden()) return true;
                break;
            // These show something by themselves. Besides the announcement, the flag makes
            // AddFrameNode refuse a later frameset.
            case kTagApplet:
            case kTagEmbed:
            case kTagHr:
            case kTagImage:
            case kTagImg: mVisibleContentSeen = true; break;
            case kTagObject:
                if (HasOwnBody()) mVisibleContentSeen = true;
                break;
            case kTagButton:
            case kTagSelect:
            case kTagTable:
            case kTagTextarea:
                if (!mParser.IsFragment()) {
                    // The flag is never taken back, so the weights below do not drop again. A
                    // table adds 1 while the text is at most 65536 characters and 4 from then on;
                    // a control adds 4 in either case.
                    if (!mLargeDocument && mParser.GetTextSource() &&
                        mParser.GetTextSource()->mTextLength > kLargeDocumentText)
                        mLargeDocument = true;
                    if (ParserDocument* document = mParser.GetDocument())
                        document->AddOpenTablesAndControls(node->GetTag() == kTagTable && !mLargeDocument ? 1 : 4);
                }
                break;
            case kTagFont: ++mOpenFonts; break;
            case kTagFrame:
                if (mDocument) mDocument->AddToNodeList(node, DocumentNodeList::kFrames);
                break;
            default: break;
        }
    }
    // After false the node is gone from the tree, so it must not be finished or read.
    if (!StartTagFinished(node)) return false;
    if (closed) EndTagFinished(node, node->GetParent());
    return true;
}

// Announces what the node shows for the first time, applies its style, and then either takes out
// an object that cannot show its data or repairs the nesting around the node. Data documents need
// none of this.
bool TreeBuilder::StartTagFinished(Node* node) {
    if (mParser.IsDataDocument()) return true;
    const bool fragment = mParser.IsFragment();
    const bool element = node->IsElement();
    if (!fragment) {
        if (mVisibleContentSeen && !mVisibleContentAnnounced) {
            mVisibleContentAnnounced = true;
            mParser.AnnounceContentStarted();
        } else if (element && node->GetTag() == kTagFrameset && !mFramesetAnnounced) {
            mFramesetAnnounced = true;
            mParser.AnnounceFrameset();
            mParser.BroadcastToOwner(msg_ParseFramesetStarted);
        }
    }
    // Marks fallback content with the depth of the ignored object it belongs to. An inner object
    // gets the depth itself; other elements are marked at depth 1 only, and not below a parent
    // that already carries a mark.
    if (mIgnoredObjectDepth > 0 && element) {
        if (node->GetTag() == kTagObject) {
            node->SetIgnoredObjectTags(mIgnoredObjectDepth);
        } else if (mIgnoredObjectDepth == 1) {
            Node* parent = node->GetParent();
            if (!parent || parent->GetIgnoredObjectTags() == 0) node->SetIgnoredObjectTags(mIgnoredObjectDepth);
        }
    }

    // Script-made markup without a download gets only its presentational style here.
    if (fragment && !mParser.IsDownloadPresent())
        node->GetHTMLLayoutProperties();
    else
        node->ApplyStyleSheets(mParser.GetLine(), mParser.GetColumn(), true);

    // An object that cannot show its data gives way to its fallback content.
    if (element && node->GetTag() == kTagObject && !node->IsReplaced() && !node->IsPositioned() &&
        (!fragment || mParser.mFragmentKeepsObjects)) {
        // From now on the object's content goes into its parent. The count is what
        // TakeIgnoredObjectEnd uses up when the end tag comes.
        ++mIgnoredObjectDepth;
        Node* parent = node->GetParent();
        // Has to come before ForgetStateInside, which would send mCurrent to the body and so lose
        // the place where the fallback content belongs.
        if (mCurrent == node) mCurrent = parent;
        if (parent) parent->RemoveChild(node);
        ForgetStateInside(node);
        if (mDocument)
            mDocument->AddRemovedNode(node, true, nullptr, nullptr);
        else
            delete node;
        return false;
    }

    // The repair follows the styling because inline and block are known only from the node's
    // display. It may wrap or move the node, so it must be done before the node is initialised.
    NestingState state = MakeNestingState();
    NestingRepair::AdjustInlineAndBlockNesting(node, state, true);
    NestingRepair::CorrectNesting(node, state, nullptr);
    node->Initialize(true, !fragment);
    return true;
}

// The element is in the tree only while its style is worked out, and the caller still owns it
// afterwards.
void TreeBuilder::StyleUnderCurrentNode(NodeElement* element) {
    mCurrent->AddLastChild(element);
    element->ApplyStyleSheets(0, 0, false);
    mCurrent->RemoveChild(element);
}

bool TreeBuilder::IsFragment(Node* node) { return node && node->GetNodeType() == kNodeTypeFragment; }

NestingState TreeBuilder::MakeNestingState() {
    NestingState state;
    // A pointer to the member and not a copy, so that the repair can move the place where the
    // parse goes on.
    state.current = &mCurrent;
    state.correctionCount = &mCorrectionCount;
    state.fragment = mParser.IsFragment();
    state.dataDocument = mParser.IsDataDocument();
    state.bodyExists = mBody != nullptr;
    return state;
}

// Must run before a removed subtree is deleted, or the builder would keep pointers into it.
// mCurrent is never left null: it goes to the body, or to the root if the body is in the subtree
// too. mBody itself is not cleared, so that is up to the caller.
void TreeBuilder::ForgetStateInside(Node* subtree) {
    auto inside = [subtree](Node* node) {
        for (Node* n = node; n; n = n->GetParent())
            if (n == subtree) return true;
        return false;
    };
    if (inside(mCurrent)) mCurrent = mBody && !inside(mBody) ? mBody : mHTML;
    Node** pointers[] = {&mOpenHeading, &mOpenAnchor, &mOpenMap, &mImpliedTable, &mImpliedRow, &mImpliedCell};
    for (Node** p : pointers)
        if (*p && inside(*p)) *p = nullptr;
    if (mOpenForm && inside(mOpenForm)) mOpenForm = nullptr;
    if (mTitle && inside(mTitle)) mTitle = nullptr;
    if (mHead && inside(mHead)) mHead = nullptr;
    if (mFrameset && inside(mFrameset)) mFrameset = nullptr;
}

// ---- Body and frameset ----

void TreeBuilder::AddBodyNode(NodeElement* body) {
    if (!mBody && !mFrameset) {
        mParser.BroadcastToOwner(msg_ParseBodyMade);
        mHTML->ApplyStyleSheets(0, 0, true);
        Node* previous = mBody;
        // Set before the body is in the tree, since the styling and repair of the head's content
        // below already ask whether a body exists. If the insertion fails it is put back.
        mBody = body;
        // Style that depends on the body existing reaches the head's content now.
        if (mHead) {
            NestingState state = MakeNestingState();
            // The walk covers nodes that were finished long ago, so their repair must not move
            // mCurrent.
            state.current = nullptr;
            NodeIterator walk(mHead, nullptr);
            for (Node* n = mHead; n; n = walk.GetNext()) {
                n->ApplyStyleSheets(0, 0, true);
                if (!n->IsHidden()) {
                    NestingRepair::AdjustInlineAndBlockNesting(n, state, true);
                    NestingRepair::CorrectNesting(n, state, nullptr);
                }
            }
        }
        if (!AddToTree(mHTML, body, nullptr)) {
            mBody = previous;
            return;
        }
        // The insertion above does not change the current node, so the body is opened here.
        mCurrent = body;
        if (!mTitle) Error(29, kTagTitle, 0);
        mParser.BroadcastToOwner(msg_ParseBodyTagHandled);
        return;
    }
    // A second body tag makes no second body. Its attributes go into the existing one, which is
    // styled and initialised again because they can change its look, and the new element is
    // deleted.
    if (mBody) {
        if (mBodyImpliedByText) mParser.BroadcastToOwner(msg_ParseBodyMade);
        // A strict page keeps the attributes of a body it started itself once content shows.
        const bool keep = mParser.mStrict && mVisibleContentSeen && !mBodyImpliedByText;
        if (!mParser.IsFragment() && !keep && HasOwnBody()) {
            auto* existing = static_cast<NodeElement*>(mBody);
            existing->GetAttributesFrom(body);
            existing->ApplyStyleSheets(0, 0, false);
            existing->Initialize(true, true);
            mBodyImpliedByText = false;
        }
        mParser.BroadcastToOwner(msg_ParseBodyTagHandled);
    }
    delete body;
}

void TreeBuilder::AddFrameNode(NodeElement* element, bool closed) {
    const int16_t tag = element->GetTag();
    // Once something is visible the page can no longer turn into a frameset page.
    if (mVisibleContentSeen) {
        if (mDisplay.mFrames) Error(19, tag, 0);
        delete element;
        return;
    }
    if (!mDisplay.mFrames) {
        Hint(2, tag, 0);
        delete element;
        return;
    }
    if (HasOwnBody()) {
        // A body that shows nothing yet gives way to the frameset.
        Error(19, tag, 0);
        Node* body = mBody;
        if (Node* parent = body->GetParent()) parent->RemoveChild(body);
        // Cleared before ForgetStateInside, which then sends mCurrent to the root. Only when no
        // pointer leads into the old body any more is it disposed of.
        mBody = nullptr;
        ForgetStateInside(body);
        Node::DisposeRemovedNode(body, mDocument);
    }
    // A frame has no place without a frameset around it.
    if (tag == kTagFrame && !mFrameset) {
        delete element;
        return;
    }
    // The outermost frameset goes directly under the html element and is the one remembered; inner
    // ones go into the current node. It is recorded before the insertion and forgotten again if
    // that fails, because AddNode drops other content for as long as it is set.
    const bool first = tag == kTagFrameset && !mFrameset;
    if (first) {
        mCurrent = mHTML;
        mFrameset = element;
    }
    if (!AddToTree(element, closed) && first) mFrameset = nullptr;
}
