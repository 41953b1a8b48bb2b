#pragma once

// NodeAttr: an attribute node (NodeType 2) on its element's attribute list. It keeps the value
// exactly as it came, as UTF-16, and offers typed readers for the element classes: text, first
// character, integer, boolean, length, colour, URL, list of lengths, media list or keyword id.
// The URL and colour readers cache their result until the value changes. The attribute id is
// kept in the node's tag field.
//
// White space, wherever a reader skips it, is the units 9, 10, 12, 13 and 32.

#include "document/values/CSS2Values.h"
#include "document/tree/Node.h"

#include <optional>
#include <string>

// One entry of a frameset rows or cols list. A list is one array from malloc (free it with
// std::free): entry 0 is a header whose value is the number of entries that follow.
struct MultiLengthValue {
    enum : int32_t { kAbsolute = 1, kPercentage = 2, kRelative = 3 };
    int32_t kind;
    int32_t value;
};

// Media bits of a media list.
enum : int16_t {
    kMediaAural = 1,
    kMediaBraille = 2,
    kMediaEmbossed = 4,
    kMediaHandheld = 8,
    kMediaPrint = 16,
    kMediaProjection = 32,
    kMediaScreen = 64,
    kMediaTTY = 128,
    kMediaTV = 256,
    kMediaAll = 0x1FF,
};

class NodeAttr : public Node {
public:
    NodeAttr(TreeDocument* document, int16_t id);
    NodeAttr(TreeDocument* document, Node* owner, int16_t id);
    ~NodeAttr() override;

    int16_t GetID() const { return mTag; }
    NodeElement* GetOwner() const { return mOwner; }
    void SetOwner(NodeElement* owner) { mOwner = owner; }
    const UniChar* GetSourceValue() const { return mValue; }
    // Where the value starts in the source (set by the parser), 0 when not known.
    int32_t GetValueColumn() const { return mValueColumn; }
    void SetValueColumn(int32_t column) { mValueColumn = column; }

    void RemoveValue();
    void SetSourceValue(const char* text);
    // A length of -1 means up to the terminator. A value "&{...};" given with its length is
    // replaced by what the document's script makes of it; with -1 it is kept as it is.
    void SetSourceValue(const UniChar* value, long length, bool adopt);

    ZephTypeObject* GetScriptReference() override;
    DOMType GetDOMType() override;

    // Readers: see the file comment. Each answers false and leaves its output alone when the
    // value does not fit, unless said otherwise.
    bool GetValue(const UniChar** out);  // always true; null when there is no value
    bool GetValue(UniChar& out);
    bool GetValue(long& out);
    bool GetValue(bool& out);
    bool GetValue(CSS2Unit& out);
    bool GetValue(CSS2Color& out);
    // The value as 8-bit text, or (asURL) resolved against base (the document's base URL
    // when null); the string stays owned by the attribute. sameDocument, when given, tells
    // whether the URL points into the document itself.
    bool GetValue(const char** out, const char* base, bool asURL, bool* sameDocument);
    bool GetValue(MultiLengthValue** list);
    bool GetMediaValue(int16_t& mask);
    int16_t GetValueID();

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;

private:
    // Sets the value (RemoveValue has run); the owner is told by the caller.
    void StoreValue(const UniChar* value, long length, bool adopt);
    const UniChar* SkipWhiteSpace() const;
    const char* OwnName() const;

    UniChar* mValue = nullptr;                 // the value as it came; null for a bare name
    std::optional<std::string> mCachedString;  // the 8-bit and URL reader's result
    std::optional<CSS2Color> mCachedColor;     // the colour reader's result
    int32_t mValueColumn = 0;
    NodeElement* mOwner = nullptr;  // the element whose list holds it; not owned
};
