// TreeBuilder: text runs, comments, CDATA sections, processing instructions and the isindex
// element, which the parser expands into a small search form.

#include "document/tree/parser/TreeBuilder.h"

#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/ParserMessages.h"
#include "foundation/UnicodeText.h"
#include "platform/toolbox/Resources.h"

#include <string>

namespace {

// The string list of the document's interface texts, and its item for the isindex prompt.
constexpr SInt16 kIsIndexPromptItem = 21;

// Table structure by display: text may not stand in it.
bool IsTableStructure(int16_t display) {
    return display == kDisplayTable || display == kDisplayTableRow || NodeDisplay::IsRowGroup(display);
}

bool IsListContainer(int16_t tag) {
    return tag == kTagDir || tag == kTagMenu || tag == kTagNl || tag == kTagOl || tag == kTagUl;
}

}  // namespace

// ---- Text ----

void TreeBuilder::AddTextNode(UniChar* text, long length, unsigned char owned) {
    // The early exits must free an owned buffer here, because no node exists yet to take it over.
    if (!text || length <= 0 || mSkipUntil != 0 || !mCurrent) {
        if (owned) UnicodeText::FreeUniCharString(text);
        return;
    }
    // A run that follows text goes into that text node.
    if (Node* last = GetCurrentNode(); last && last->GetNodeType() == kNodeTypeText) {
        // Appending bypasses AddNode, which otherwise sets this flag, so a run that adds the first
        // visible characters to a white space node has to set it here.
        if (!mVisibleContentSeen && HasOwnBody() && !NodeText::IsWhiteSpaceOnly(text, length))
            mVisibleContentSeen = true;
        static_cast<NodeText*>(last)->AppendText(text, length);
        if (owned) UnicodeText::FreeUniCharString(text);
        return;
    }
    // From here the node has the buffer and the owned flag, so this function no longer frees the
    // text itself.
    auto* node = new NodeText(mDocument, text, length, owned);
    // The node may be touched only after true: several refusing paths in AddNode delete it.
    if (AddNode(node)) {
        Node* previous = node->GetPrevSibling();
        // Text moved out of a table can land beside older text that GetCurrentNode did not see, as
        // it looks only at the end of mCurrent. With "a", then a table holding stray "b", the "b"
        // goes in before the table, right after "a", and the two are joined here.
        if (previous && previous->GetNodeType() == kNodeTypeText) previous->Normalize();
    }
}

// Looks through one inline container, so text wrapped in it still counts as the last node. The
// result is null when there is no current element or the element or container is empty.
Node* TreeBuilder::GetCurrentNode() {
    Node* last = mCurrent ? mCurrent->GetLastChild() : nullptr;
    if (last && last->IsInlineContainer()) last = last->GetLastChild();
    return last;
}

bool TreeBuilder::TextIsAllowed() {
    const int16_t tag = mCurrent->GetTag();
    // These two come before the body test because they take text even while mBody is null.
    if (tag == kTagTitle || tag == kTagOption) return true;
    if (!mBody || mFrameset) return false;
    if (IsTableStructure(NodeDisplay::Of(mCurrent))) return false;
    if (tag == kTagUl || tag == kTagOl) {
        // A list accepts text directly only while its sole child is an inline container, which the
        // text can then continue.
        Node* first = mCurrent->GetFirstChild();
        if (first && first == mCurrent->GetLastChild() && first->IsInlineContainer()) return true;
    }
    if (tag > 0 && tag < kTagStaticEnd) return ElementList::IsInlineContentAllowed(tag);
    return true;
}

// Tries the places for a text in order: where it stands, in an implied body, then a repair chosen
// by the current tag. Text that no branch accepts is deleted here. mCurrent must not be null.
bool TreeBuilder::AddNode(NodeText* text) {
    bool allowed = TextIsAllowed();
    const bool whiteSpace = text->ContainsOnlyWhiteSpace();

    // Text before any body makes one.
    if (!mBody && !mFrameset && !allowed && !whiteSpace) {
        mHTML->ApplyStyleSheets(0, 0, false);
        mBodyImpliedByText = true;
        if (NodeElement* body = NodeElement::CreateNode(mDocument, kTagBody, nullptr, nullptr)) {
            // mBody is set before the owner is told and before the insertion, and is taken back if
            // the insertion fails.
            mBody = body;
            mParser.BroadcastToOwner(msg_ParseBodyMade);
            if (AddToTree(mHTML, body, nullptr))
                mCurrent = body;
            else
                mBody = nullptr;
        }
        // Both mBody and mCurrent may have changed, so the earlier answer no longer holds.
        allowed = TextIsAllowed();
    }

    if (allowed) {
        // The first text that shows in the body is announced with the next node inserted.
        const bool visible = !whiteSpace && HasOwnBody();
        const bool placed = AddToTree(text, true);
        if (visible) mVisibleContentSeen = true;
        return placed;
    }

    const int16_t tag = mCurrent->GetTag();
    if (whiteSpace) {
        // CloseNode moves mCurrent, so the test is repeated for the new current element. If that
        // one refuses too, the white space is dropped below.
        if (tag > 0 && mParser.GetEndTagStatus(tag, 1) == 2) {
            Error(31, tag, 0);
            CloseNode(tag);
            if (TextIsAllowed()) return AddToTree(text, true);
        } else if (tag == kTagUl || tag == kTagOl) {
            // The white space itself is dropped, but a list item that ends the container is marked
            // to show that some followed it.
            Node* container = mCurrent->GetLastChild();
            if (container && container->IsInlineContainer() && container->GetLastChild() &&
                container->GetLastChild()->GetTag() == kTagLi)
                container->GetLastChild()->SetFlag(Node::kFlagLayoutMark, true);
        }
        delete text;
        return false;
    }

    if (mFrameset) {
        Error(13, tag, 0);
        delete text;
        return false;
    }
    if (tag == kTagTable || tag == kTagTr || tag == kTagTbody || tag == kTagThead || tag == kTagTfoot ||
        tag == kTagColgroup) {
        // Text in table structure goes before the table.
        Error(13, tag, 0);
        // The current element may be a row or a group inside the table, so climb to the nearest
        // table. Without one, or with a table that has no parent, the text is dropped.
        Node* table = mCurrent;
        while (table && table->GetTag() != kTagTable) table = table->GetParent();
        if (table && table->GetParent()) return AddToTree(table->GetParent(), text, table);
        delete text;
        return false;
    }
    if (IsTableStructure(NodeDisplay::Of(mCurrent))) {
        // Table structure made by style: the nesting repair gives the text a row and a cell.
        return AddToTree(text, true);
    }
    if (IsListContainer(tag)) {
        Error(13, tag, 0);
        return AddToTree(text, true);
    }
    Error(13, tag, 0);
    if (tag == kTagDl) {
        // Text directly in a dl is wrapped: "x" in a dl becomes a dd holding "x". The text follows
        // only if the dd really became current; otherwise it is deleted below.
        NodeElement* dd = NodeElement::CreateNode(mDocument, kTagDd, mOpenForm, nullptr);
        if (dd && AddToTree(dd, false) && mCurrent == dd) return AddToTree(text, true);
    }
    delete text;
    return false;
}

// ---- Comments, CDATA and processing instructions ----

void TreeBuilder::AddCommentNode(const UniChar* text, long length) {
    // The parser has cut the closing "-->" already; cutting again would eat a comment's own
    // text that ends the same way.
    if (!text || length <= 0 || mSkipUntil != 0 || !mCurrent) return;
    // Comments skip the text rules, so they neither imply a body nor count as visible content.
    AddToTree(new NodeComment(mDocument, text, length), true);
}

void TreeBuilder::AddCDATANode(const UniChar* text, long length, long column, long line) {
    if (!text || length <= 0 || mSkipUntil != 0 || !mCurrent) return;
    if (mParser.IsDataDocument()) {
        // Here the section becomes ordinary text under the text rules; the 0 leaves the buffer
        // with the caller.
        AddNode(new NodeText(mDocument, text, length, 0));
        return;
    }
    auto* cdata = new NodeCDATA(mDocument, text, length);
    // The position is stored before AddNode, which deletes the section outside script and style.
    cdata->mColumn = column;
    cdata->mLine = line;
    AddNode(cdata);
}

bool TreeBuilder::AddNode(NodeCDATA* cdata) {
    const int16_t tag = mCurrent->GetTag();
    if (tag == kTagScript || tag == kTagStyle) return AddToTree(cdata, true);
    Error(11, tag, 0);
    delete cdata;
    return false;
}

void TreeBuilder::AddProcessingInfo(const UniChar* text, long length) {
    if (!text || length <= 0 || mSkipUntil != 0 || !mCurrent) return;
    // A style sheet instruction is the tokenizer's business (it keeps its attribute records).
    static const char kStylesheet[] = "xml-stylesheet";
    // Compares 14 characters, sizeof less the closing null. A run of 24 characters or fewer is
    // never taken for a style sheet and goes on to the tests below.
    if (length > 24 && UnicodeText::UniCharStringNICompare(kStylesheet, text, long(sizeof kStylesheet - 1)) == 0)
        return;
    if (mParser.IsDataDocument()) return;
    AddToTree(new NodeComment(mDocument, text, length), true);
}

// ---- isindex ----

void TreeBuilder::AddIsIndex(NodeElement* isindex) {
    // mOpenForm is read at each call, not once: the rule and form get the form open beforehand,
    // while the input gets the new form if that has become the open one.
    auto element = [this](int16_t tag) { return NodeElement::CreateNode(mDocument, tag, mOpenForm, nullptr); };
    if (NodeElement* hr = element(kTagHr)) AddNode(hr, true);

    NodeElement* form = element(kTagForm);
    if (form) {
        ParserDocument* document = mParser.GetDocument();
        const char* url = document ? document->GetURL() : nullptr;
        auto* action = new NodeAttr(mDocument, kAttrAction);
        // The form submits to the document's own address, or has an empty action when there is
        // none.
        action->SetSourceValue(url ? url : "");
        form->AddAttribute(action, false);
        AddNode(form, false);
        // Only the pointers are compared, since the form may not have been accepted. An outer form
        // that is still open gives false, which keeps the CloseNode below from closing it.
        const bool placed = mOpenForm && static_cast<Node*>(mOpenForm) == form;

        NodeText* prompt = nullptr;
        if (NodeAttr* attribute = isindex->GetAttribute(int16_t(kAttrPrompt));
            attribute && attribute->GetSourceValue()) {
            // The 0 leaves the string with the attribute, whereas the converted resource text
            // below is handed over with 1.
            prompt = new NodeText(mDocument, attribute->GetSourceValue(), -1, 0);
        } else {
            std::string text;
            GetIndexedString(kInterfaceStrings, kIsIndexPromptItem, text);
            if (UniChar* units = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size())))
                prompt = new NodeText(mDocument, units, UnicodeText::UniCharStringLength(units), 1);
        }
        if (prompt && !AddNode(prompt)) prompt = nullptr;

        if (NodeElement* input = element(kTagInput)) {
            auto* type = new NodeAttr(mDocument, kAttrType);
            type->SetSourceValue("text");
            input->AddAttribute(type, false);
            auto* name = new NodeAttr(mDocument, kAttrName);
            name->SetSourceValue("\x01");
            input->AddAttribute(name, false);
            // Must come before isindex is deleted at the end.
            input->GetAttributesFrom(isindex);
            AddNode(input, true);
        }
        if (placed) CloseNode(kTagForm);
    }
    if (NodeElement* hr = element(kTagHr)) AddNode(hr, true);
    // The isindex element never enters the tree. It is deleted on every path, even when no form
    // could be made, so the caller must not use it afterwards.
    delete isindex;
}
