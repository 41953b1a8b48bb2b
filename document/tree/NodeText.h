#pragma once

// NodeText: a text node, and the base of comments and CDATA sections. It holds a
// zero-terminated UTF-16 string made and freed with UnicodeText, and is laid out as inline
// content. The length and the white-space answer are cached in one word.

#include "document/tree/Node.h"

class NodeText : public Node {
public:
    // With adopt the node takes the buffer (made by UnicodeText) as its own; otherwise it
    // copies length units (a negative length: up to the terminating zero).
    NodeText(TreeDocument* document, const UniChar* text, long length, unsigned char adopt);
    NodeText(TreeDocument* document, const char* text);
    ~NodeText() override;

    const UniChar* GetText() const { return mText; }
    long GetLength();
    void SetText(const UniChar* text, long length);
    void AppendText(const UniChar* text, long length);
    void InsertText(long offset, const UniChar* text, long length);
    void DeleteText(long offset, long count);
    void ReplaceText(long offset, long count, const UniChar* text, long length);
    void SetLength(long length);
    UniChar* Substring(long offset, long count);
    NodeText* SplitText(long offset);
    // Tab, form feed, carriage return and space only (a line feed is not white space here:
    // text nodes carry line breaks as carriage returns); an empty or null text is white space.
    bool ContainsOnlyWhiteSpace();
    // The same question of a run of text that is not a node yet.
    static bool IsWhiteSpaceOnly(const UniChar* text, long length);

    bool Normalize() override;
    bool IsHidden() override;
    void Initialize(bool load, bool handlers) override;
    DOMType GetDOMType() override;

protected:
    NodeText(TreeDocument* document, NodeType type, const UniChar* text, long length);
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;
    void DropCaches() { mLengthAndFlags &= ~(kWhiteSpaceCached | kLengthCached); }

private:
    enum : uint32_t {
        kWhiteSpaceCached = 1,
        kWhiteSpaceOnly = 2,
        kLengthCached = 4,
        kLengthShift = 3,
    };
    void SetCachedLength(long length);

    UniChar* mText = nullptr;
    uint32_t mLengthAndFlags = 0;  // bit 0 white-space answer cached, bit 1 white space only,
                                   // bit 2 length cached, bits 3-31 the length
};

class NodeComment : public NodeText {
public:
    NodeComment(TreeDocument* document, const UniChar* text, long length);
    bool IsHidden() override;
    DOMType GetDOMType() override;

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;
};

class NodeCDATA : public NodeText {
public:
    NodeCDATA(TreeDocument* document, const UniChar* text, long length);
    DOMType GetDOMType() override;

    // Where the section's text began in the source, as the tokenizer counts; 0 until set.
    long mColumn = 0;
    long mLine = 0;

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;
};
