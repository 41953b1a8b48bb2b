/*
 * Holds the characters of text, comment and CDATA nodes in a null-terminated string that the node
 * owns and frees. mLengthAndFlags caches the string's length and whether it is only white space,
 * so an edit that changes the string has to drop or refresh both. ReplaceText is built from
 * DeleteText and InsertText, SplitText cuts with SetLength, and Normalize joins with AppendText.
 */
#include "document/tree/NodeText.h"

#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"
#include "foundation/UnicodeText.h"

namespace {

constexpr long kMaxCachedLength = (1L << 29) - 1;  // what the 29 length bits hold

// Tab, form feed, carriage return and space: a line feed makes a text more than white space.
bool IsWhiteSpaceButLineFeed(UniChar c) { return c == 9 || c == 12 || c == 13 || c == 32; }

}  // namespace

NodeText::NodeText(TreeDocument* document, NodeType type, const UniChar* text, long length)
    : Node(document, 0, type, LayoutBoxKind::kInline) {
    if (text) mText = UnicodeText::NewUniCharString(text, length);
}

NodeText::NodeText(TreeDocument* document, const UniChar* text, long length, unsigned char adopt)
    : Node(document, 0, kNodeTypeText, LayoutBoxKind::kInline) {
    if (adopt) {
        // An adopted string is taken without a copy and length is ignored: it must end in a null
        // and come from UnicodeText, because the destructor frees it there.
        mText = const_cast<UniChar*>(text);
    } else if (text) {
        mText = UnicodeText::NewUniCharString(text, length);
    }
}

NodeText::NodeText(TreeDocument* document, const char* text)
    : Node(document, 0, kNodeTypeText, LayoutBoxKind::kInline) {
    if (text) mText = UnicodeText::NewUniCharString(text, -1);
}

NodeText::~NodeText() { UnicodeText::FreeUniCharString(mText); }

void NodeText::SetCachedLength(long length) {
    // One mask clears the old length and its cached bit but keeps the white space bits. A length
    // above the limit stays uncached, and GetLength counts it anew on each call.
    mLengthAndFlags &= ~kLengthCached & ((1u << kLengthShift) - 1);
    if (length <= kMaxCachedLength) mLengthAndFlags |= kLengthCached | (uint32_t(length) << kLengthShift);
}

long NodeText::GetLength() {
    if (mLengthAndFlags & kLengthCached) return long(mLengthAndFlags >> kLengthShift);
    const long length = mText ? UnicodeText::UniCharStringLength(mText) : 0;
    SetCachedLength(length);
    return length;
}

void NodeText::SetText(const UniChar* text, long length) {
    // Copied before the old string is freed, so text may point into this node's own string.
    UniChar* copy = text ? UnicodeText::NewUniCharString(text, length) : nullptr;
    UnicodeText::FreeUniCharString(mText);
    mText = copy;
    DropCaches();
}

void NodeText::AppendText(const UniChar* text, long length) {
    if (!text) return;
    if (length < 0) length = UnicodeText::UniCharStringLength(text);
    const long old = GetLength();
    // The library grows the string in place, or keeps the old one when memory runs out.
    long total = length;
    mText = UnicodeText::AppendUniCharString(mText, old, text, total);
    // After a failed append the old string is still there and both cached values still fit it.
    if (total != old + length) return;
    mLengthAndFlags &= ~kWhiteSpaceCached;
    SetCachedLength(total);
}

void NodeText::InsertText(long offset, const UniChar* text, long length) {
    // An offset equal to the length is allowed and inserts at the end.
    if (!text || offset < 0 || offset > GetLength()) return;
    if (length < 0) length = UnicodeText::UniCharStringLength(text);
    // Replaces (and frees) the old string, or keeps it when memory runs out.
    mText = UnicodeText::InsertUniCharString(mText, offset, text, length);
    DropCaches();
}

void NodeText::DeleteText(long offset, long count) {
    const long length = GetLength();
    if (!mText || offset < 0 || offset >= length || count <= 0) return;
    // With 10 characters, offset 8 and count 5, only the last 2 go.
    if (count > length - offset) count = length - offset;
    UnicodeText::DeleteUniCharString(mText, offset, count);
    DropCaches();
}

void NodeText::ReplaceText(long offset, long count, const UniChar* text, long length) {
    // At an offset equal to the length nothing is deleted and the text is appended; past it
    // neither step does anything.
    DeleteText(offset, count);
    InsertText(offset, text, length);
}

void NodeText::SetLength(long length) {
    // Only shortens: an equal or greater length is ignored.
    if (!mText || length < 0 || length >= GetLength()) return;
    mText[length] = 0;
    // Cutting can change the answer: a space followed by a letter, cut to 1, becomes white space
    // only.
    mLengthAndFlags &= ~kWhiteSpaceCached;
    SetCachedLength(length);
}

UniChar* NodeText::Substring(long offset, long count) {
    const long length = GetLength();
    if (!mText || offset < 0 || offset >= length || count <= 0) return nullptr;
    if (count > length - offset) count = length - offset;
    return UnicodeText::NewUniCharString(mText + offset, count);
}

NodeText* NodeText::SplitText(long offset) {
    const long length = GetLength();
    if (offset < 0 || offset >= length) return nullptr;
    // The tail must be copied before SetLength writes its terminator at offset. Splitting "hello"
    // at 2 leaves "he" here and "llo" in the tail, which stays unlinked when this node has no
    // parent.
    auto* tail = new NodeText(mDocument, mText + offset, length - offset, 0);
    SetLength(offset);
    if (GetParent()) GetParent()->AddChildAfter(tail, this);
    return tail;
}

bool NodeText::IsWhiteSpaceOnly(const UniChar* text, long length) {
    // Null or empty text counts as white space only.
    for (long i = 0; text && i < length; ++i) {
        if (!IsWhiteSpaceButLineFeed(text[i])) return false;
    }
    return true;
}

bool NodeText::ContainsOnlyWhiteSpace() {
    if (!(mLengthAndFlags & kWhiteSpaceCached)) {
        bool only = true;
        for (const UniChar* c = mText; c && *c; ++c) {
            if (!IsWhiteSpaceButLineFeed(*c)) {
                only = false;
                break;
            }
        }
        // Two bits are kept: one says the answer is known, the other holds it, so a cached "no"
        // differs from "not yet checked".
        mLengthAndFlags = (mLengthAndFlags & ~uint32_t(kWhiteSpaceOnly)) | kWhiteSpaceCached |
                          (only ? uint32_t(kWhiteSpaceOnly) : 0u);
    }
    return (mLengthAndFlags & kWhiteSpaceOnly) != 0;
}

bool NodeText::Normalize() {
    bool merged = false;
    // The next sibling is fetched anew each round, since the one just merged is removed and
    // disposed of; the first sibling of another type ends the run.
    while (Node* next = GetNextSibling()) {
        if (next->GetNodeType() != kNodeTypeText) break;
        auto* text = static_cast<NodeText*>(next);
        AppendText(text->mText, text->GetLength());
        GetParent()->RemoveChild(next);
        DisposeRemovedNode(next, mDocument);
        merged = true;
    }
    return merged;
}

bool NodeText::IsHidden() {
    if (Node* parent = GetParent()) return parent->IsHidden();
    return Node::IsHidden();
}

void NodeText::Initialize(bool load, bool handlers) {
    Node::Initialize(load, handlers);
    if (IsHelperNode()) return;
    // The inline container's text layout makes a floating first letter from this text when it
    // wants one, and is finished.
    if (TextLayoutObject* layout = GetTextLayout(0)) GetTreeServices().FinishTextLayout(layout, this);
}

DOMType NodeText::GetDOMType() { return 77; }

// Passing 0 for adopt makes the clone copy the string, so that each node frees its own.
Node* NodeText::CloneSelf(TreeDocument* document, NodeForm*) { return new NodeText(document, mText, -1, 0); }

NodeComment::NodeComment(TreeDocument* document, const UniChar* text, long length)
    : NodeText(document, kNodeTypeComment, text, length) {
    SetHidden(true);
}

// Skips NodeText's version, which would answer for the parent and ignore the hidden mark set in
// the constructor.
bool NodeComment::IsHidden() { return Node::IsHidden(); }
DOMType NodeComment::GetDOMType() { return 79; }

Node* NodeComment::CloneSelf(TreeDocument* document, NodeForm*) { return new NodeComment(document, GetText(), -1); }

NodeCDATA::NodeCDATA(TreeDocument* document, const UniChar* text, long length)
    : NodeText(document, kNodeTypeCDATA, text, length) {}

DOMType NodeCDATA::GetDOMType() { return 81; }

Node* NodeCDATA::CloneSelf(TreeDocument* document, NodeForm*) { return new NodeCDATA(document, GetText(), -1); }
