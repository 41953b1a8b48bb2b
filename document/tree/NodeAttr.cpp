/*
 * Stores an attribute's text and turns it into typed values on demand. Both setters clear the old
 * text through RemoveValue, store the new one and then tell the owning element, so the owner is
 * told once the new value is in place. The readers parse the stored text again at each call,
 * except that the URL and colour readers keep their result, which RemoveValue drops along with the
 * text. Pointers handed out by the text and URL readers therefore last only until the value next
 * changes.
 */
#include "document/tree/NodeAttr.h"

#include "document/tree/CascadeSettings.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/NodeElement.h"
#include "document/tree/PixelLimit.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

UniChar Lower(UniChar c) { return (c >= 'A' && c <= 'Z') ? UniChar(c - 'A' + 'a') : c; }

// Numbers in attribute values saturate instead of overflowing: a page can write any number of
// digits, and the readers' callers use the result as a size.
constexpr long kNumberLimit = INT32_MAX;

// Reads an optional sign and decimal digits; false when no digit follows.
bool ReadInteger(const UniChar*& p, long& out) {
    // p moves past what was read, so the caller can look at what follows: "-12%" gives -12 and
    // leaves p at the percent sign. A sign without digits fails with p already past the sign and
    // out untouched.
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsAsciiDigit(*p)) return false;
    long value = 0;
    while (IsAsciiDigit(*p)) {
        value = value * 10 + (*p - '0');
        if (value > kNumberLimit) value = kNumberLimit;
        ++p;
    }
    out = negative ? -value : value;
    return true;
}

// Whether text starts with the ASCII word, ignoring case.
bool StartsWithNoCase(const UniChar* text, const char* word) {
    // Only text is lowered, so word must be given in lower case. A text shorter than word fails at
    // its terminator and is not read beyond it.
    for (; *word; ++word, ++text) {
        if (Lower(*text) != UniChar(*word)) return false;
    }
    return true;
}

}  // namespace

NodeAttr::NodeAttr(TreeDocument* document, int16_t id) : Node(document, id, kNodeTypeAttribute) {}

NodeAttr::NodeAttr(TreeDocument* document, Node* owner, int16_t id) : NodeAttr(document, id) {
    // An owner that is not an element is ignored and mOwner stays null, which the other methods
    // take as a detached attribute.
    if (owner && owner->IsElement()) mOwner = static_cast<NodeElement*>(owner);
}

// RemoveValue calls into the owner, so an owner that is still set must be alive when the attribute
// is destroyed.
NodeAttr::~NodeAttr() { RemoveValue(); }

void NodeAttr::RemoveValue() {
    // The owner may cache a pointer into the value (id, class, name).
    if (mOwner) mOwner->ResetCachedValue(mTag);
    // Freed only after the owner has dropped its pointer. The null then marks "no value", which
    // StoreValue relies on when it returns early.
    UnicodeText::FreeUniCharString(mValue);
    mValue = nullptr;
    mCachedString.reset();
    mCachedColor.reset();
}

// Null text leaves a bare name, while an empty string becomes a stored, empty value. This form
// never resolves a script entity.
void NodeAttr::SetSourceValue(const char* text) {
    RemoveValue();
    if (text && !*text) {
        static const UniChar kEmpty[] = {0};
        StoreValue(kEmpty, 0, false);
    } else if (text) {
        mValue = UnicodeText::NewUniCharString(text, -1);
    }
    if (mOwner) mOwner->AttributeValueChanged(mTag);
}

// The old text is freed before value is read, so value must not point into this attribute's own
// current text.
void NodeAttr::SetSourceValue(const UniChar* value, long length, bool adopt) {
    RemoveValue();
    StoreValue(value, length, adopt);
    if (mOwner) mOwner->AttributeValueChanged(mTag);
}

void NodeAttr::StoreValue(const UniChar* value, long length, bool adopt) {
    // The shortest match is "&{x};" with its length of 5, of which the document gets "{x};" and
    // length 4. A length of -1 fails the first test. When the document gives no result, the text
    // is stored as written.
    if (value && length > 4 && value[0] == '&' && value[1] == '{' && value[length - 2] == '}' &&
        value[length - 1] == ';' && mDocument) {
        UniChar* result = nullptr;
        long resultLength = 0;
        if (mDocument->ResolveJavaScriptEntity(value + 1, length - 1, &result, resultLength) && result) {
            // The result takes the place of the adopted buffer, which nobody else would free.
            if (adopt) UnicodeText::FreeUniCharString(const_cast<UniChar*>(value));
            mValue = result;
            return;
        }
    }
    // An adopted buffer is kept without copying and later goes to FreeUniCharString, so it must
    // come from a matching allocator.
    if (adopt) {
        mValue = const_cast<UniChar*>(value);
        return;
    }
    if (!value) return;
    if (length == 0 || (length < 0 && value[0] == 0)) {
        // An empty value stays distinct from no value.
        mValue = static_cast<UniChar*>(UnicodeText::MAlloc(sizeof(UniChar)));
        if (mValue) mValue[0] = 0;
        return;
    }
    mValue = UnicodeText::NewUniCharString(value, length, false);
}

ZephTypeObject* NodeAttr::GetScriptReference() {
    // Done before the first wrapper exists: the owner is marked as having a scripted attribute,
    // and an attribute without a document takes its owner's.
    if (!mScriptWrapper && mOwner) {
        mOwner->SetElementFlag(NodeElement::kElementFlagAttributeScripted, true);
        if (!mDocument) mDocument = mOwner->GetDocument();
    }
    return Node::GetScriptReference();
}

DOMType NodeAttr::GetDOMType() { return 75; }

Node* NodeAttr::CloneSelf(TreeDocument* document, NodeForm*) {
    auto* copy = new NodeAttr(document, mTag);
    // The length of -1 keeps an entity in the text from being resolved again in the copy. The copy
    // has no owner, so no element is told, and its caches start empty.
    if (mValue) copy->SetSourceValue(mValue, -1, false);
    return copy;
}

const UniChar* NodeAttr::SkipWhiteSpace() const {
    // Gives null when there is no value, so callers that dereference the result test mValue first.
    const UniChar* p = mValue;
    while (p && IsHTMLSpace(*p)) ++p;
    return p;
}

const char* NodeAttr::OwnName() const {
    if (mDocument) {
        if (ElementList* list = mDocument->GetElementList(0)) return list->GetAttributeName(mTag, 1);
    }
    return ElementList::AttributeName(mTag);
}

bool NodeAttr::GetValue(const UniChar** out) {
    if (!mValue) {
        *out = nullptr;
        return true;
    }
    // The pointer leads into mValue itself. An empty value is returned as the empty string: the
    // comparison with mValue below stops a step back to before its start.
    const UniChar* p = SkipWhiteSpace();
    // A value of white space only gives its last character.
    if (*p == 0 && p != mValue) --p;
    *out = p;
    return true;
}

bool NodeAttr::GetValue(UniChar& out) {
    if (!mValue) return false;
    const UniChar* p = nullptr;
    // An empty value succeeds with the character 0; only a missing value fails.
    GetValue(&p);
    out = *p;
    return true;
}

bool NodeAttr::GetValue(long& out) {
    if (!mValue) return false;
    const UniChar* p = SkipWhiteSpace();
    // Text after the digits is ignored, so "12px" reads as 12.
    return ReadInteger(p, out);
}

bool NodeAttr::GetValue(bool& out) {
    // A bare name means true, whereas an empty value reaches the switch below and reads as false.
    if (!mValue) {
        out = true;
        return true;
    }
    const UniChar* p = SkipWhiteSpace();
    // The attribute's own name as its value means true. This has to come before the first-letter
    // switch: nowrap="nowrap" would otherwise read as false because of its n. The whole value must
    // match, and the name must be in lower case since only the value is lowered.
    if (const char* name = OwnName()) {
        const UniChar* q = p;
        const char* n = name;
        while (*n && *q && Lower(*q) == UniChar(static_cast<unsigned char>(*n))) {
            ++q;
            ++n;
        }
        if (*n == 0 && *q == 0) {
            out = true;
            return true;
        }
    }
    switch (p[0]) {
        case 0: out = false; return true;
        case '0':
        case 'N':
        case 'n':
        case 'F':
        case 'f': out = false; return true;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case 'Y':
        case 'y':
        case 'T':
        case 't': out = true; return true;
        case 'O':
        case 'o':
            // Two letters decide here: "on" gives true, while "off" does not fit and leaves out as
            // the caller set it.
            if (p[1] == 'N' || p[1] == 'n') {
                out = true;
                return true;
            }
            return false;
        default: return false;
    }
}

bool NodeAttr::GetValue(CSS2Unit& out) {
    if (!mValue) return false;
    const UniChar* p = SkipWhiteSpace();
    long number = 0;
    if (!ReadInteger(p, number)) return false;
    while (IsHTMLSpace(*p)) ++p;
    // A length attribute is kept to the lengths layout can add up (style lengths are too).
    out.value = float(std::clamp(number, -kMaxPixels, kMaxPixels));
    // White space may stand before the percent sign, so "50 %" is 50 percent. A plain number and
    // "12px" both count as pixels.
    out.unit = *p == '%' ? kCSSUnitPercent : kCSSUnitPixels;
    return true;
}

bool NodeAttr::GetValue(CSS2Color& out) {
    if (mCachedColor) {
        out = *mCachedColor;
        return true;
    }
    if (!mValue) return false;
    const UniChar* p = SkipWhiteSpace();
    const long length = UnicodeText::UniCharStringLength(p);
    TreeServices& services = GetTreeServices();
    RGBColor rgb;
    bool found = false;
    // Names are tried first unless the value starts with "#"; whatever is not a known name is then
    // tried as hex digits. A failure is not cached, so it is looked up again at the next call.
    if (*p != '#') found = services.ResolveColorName(p, length, rgb, false);
    if (!found) found = services.ResolveColorHex(p, length, rgb);
    if (!found) return false;
    CSS2Color color;
    color.red = rgb.red;
    color.green = rgb.green;
    color.blue = rgb.blue;
    mCachedColor = color;
    out = color;
    return true;
}

bool NodeAttr::GetValue(const char** out, const char* base, bool asURL, bool* sameDocument) {
    // The cache holds one string with no record of asURL or base, so later calls get the first
    // call's result until the value changes.
    if (!mCachedString) {
        const bool empty = !mValue || mValue[0] == 0;
        // Only href may be empty or bare: it goes on as an empty relative URL. For other
        // attributes the call fails with the outputs untouched.
        if (empty && mTag != kAttrHref) return false;
        static const UniChar kEmpty[] = {0};
        const UniChar* text = empty ? kEmpty : SkipWhiteSpace();
        TreeServices& services = GetTreeServices();
        // Internal image URLs are kept as plain text even when a URL is asked for, and are not
        // resolved against the base.
        if (!asURL || services.IsInternalImageURL(text)) {
            char* bytes = UnicodeText::UnicodeToCString(text, -1);
            mCachedString = bytes ? std::string(bytes) : std::string();
            std::free(bytes);
        } else {
            const char* baseURL = base ? base : (mDocument ? mDocument->GetBaseURL() : nullptr);
            const char* charset = mDocument ? mDocument->GetCharset() : nullptr;
            // Control characters are dropped (a tab or line break inside a URL), trailing
            // white space is cut.
            std::vector<UniChar> copy;
            // A value of "a", tab, "b", space, line break becomes "ab": the loop drops the tab and
            // the break, the trim cuts the space.
            for (const UniChar* c = text; *c; ++c) {
                if (*c >= 32) copy.push_back(*c);
            }
            while (!copy.empty() && IsHTMLSpace(copy.back())) copy.pop_back();
            // Tested after the clean-up, so a line break inside the scheme does not hide it. The
            // size test, 11 being the length of "javascript:", keeps the comparison inside the
            // vector, which has no terminator yet.
            const bool script = copy.size() >= 11 && StartsWithNoCase(copy.data(), "javascript:");
            copy.push_back(0);
            const long length = long(copy.size()) - 1;
            // Relative URLs are resolved against the base. Complete ones need none, and a script
            // URL is converted by the document instead of by the charset.
            if (!services.IsCompleteURL(copy.data(), length)) {
                mCachedString = services.ResolveURL(baseURL, copy.data(), length, charset);
            } else if (script && mDocument) {
                mCachedString = services.ParseURL(mDocument->UnicodeToZeph(copy.data(), length).c_str());
            } else {
                mCachedString = services.ResolveURL(nullptr, copy.data(), length, charset);
            }
        }
    }
    *out = mCachedString->c_str();
    // Worked out at each call, even when the string came from the cache. Without a value,
    // sameDocument stays as the caller set it.
    if (sameDocument && mValue) {
        *sameDocument = false;
        const UniChar* v = SkipWhiteSpace();
        const UniChar* d = v;
        while (*d && *d != '?' && *d != '#') ++d;
        if (*d == '#' && d[1] == 0) {
            if (d == v && d[1] == 0) {
                *sameDocument = true;
            } else if (base) {
                TreeServices& services = GetTreeServices();
                *sameDocument = services.URLWithoutFragment(base) == services.URLWithoutFragment(*out);
            }
        }
    }
    return true;
}

bool NodeAttr::GetValue(MultiLengthValue** list) {
    // Without a value the caller's list is left alone, and the answer tells whether it already had
    // one.
    if (!mValue) return *list != nullptr;
    *list = nullptr;
    long capacity = 0;
    long count = 0;
    auto append = [&](int32_t kind, int32_t value) {
        // One slot more than count is in use because of the header. The first entry allocates 4
        // slots, enough for three entries; the fourth entry finds 3 + 1 >= 4 and grows the array
        // to 8. The header is rewritten with every entry, so the list is complete whenever
        // building stops.
        if (count + 1 >= capacity) {
            auto* grown =
                static_cast<MultiLengthValue*>(std::realloc(*list, size_t(capacity + 4) * sizeof(MultiLengthValue)));
            if (!grown) return false;  // keep what was built so far
            *list = grown;
            capacity += 4;
        }
        ++count;
        (*list)[count] = {kind, value};
        (*list)[0] = {0, int32_t(count)};
        return true;
    };
    const UniChar* p = mValue;
    // "50%,2*,*" gives 50 percent, relative 2 and relative 1, under a header of 3. Parts with
    // neither a digit nor a star add no entry, so "10,,20" has two.
    while (*p) {
        int32_t kind = 0;
        long value = 0;
        bool digit = false;
        bool star = false;
        bool fraction = false;
        bool suffix = false;
        for (; *p && *p != ','; ++p) {
            if (IsAsciiDigit(*p)) {
                // Digits after a point or a suffix are dropped: "33.5%" counts as 33 percent.
                if (suffix || fraction) continue;
                digit = true;
                if (!kind) kind = MultiLengthValue::kAbsolute;
                value = value * 10 + (*p - '0');
                if (value > kNumberLimit) value = kNumberLimit;
            } else if (*p == '.') {
                fraction = true;
            } else if (*p == '%') {
                kind = MultiLengthValue::kPercentage;
                suffix = true;
            } else if (*p == '*') {
                kind = MultiLengthValue::kRelative;
                if (!digit) value = 1;
                star = true;
                suffix = true;
            }
        }
        if ((digit || star) && !append(kind, int32_t(value))) break;
        if (*p == ',') ++p;
    }
    return *list != nullptr;
}

bool NodeAttr::GetMediaValue(int16_t& mask) {
    if (mTag != kAttrMedia || !mValue) return false;
    static const struct {
        const char* name;
        int16_t bits;
    } kMedia[] = {
        {"all", kMediaAll},           {"screen", kMediaScreen},
        {"print", kMediaPrint},       {"aural", kMediaAural},
        {"braille", kMediaBraille},   {"embossed", kMediaEmbossed},
        {"handheld", kMediaHandheld}, {"projection", kMediaProjection},
        {"tty", kMediaTTY},           {"tv", kMediaTV},
    };
    // "Screen, print" gives 64 | 16 = 80. A value with no known medium still succeeds, with a mask
    // of 0.
    mask = 0;
    const UniChar* p = SkipWhiteSpace();
    while (*p) {
        for (const auto& medium : kMedia) {
            // A prefix is enough, so "screen and (color)" counts as screen; the rest up to the
            // comma is skipped.
            if (StartsWithNoCase(p, medium.name)) {
                mask |= medium.bits;
                break;
            }
        }
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
        while (IsHTMLSpace(*p)) ++p;
    }
    return true;
}

int16_t NodeAttr::GetValueID() {
    // The keyword is looked up by element tag as well as by attribute, so a detached attribute has
    // no id and gives 0.
    if (!mOwner) return 0;
    // A tree without a page document (a tool's) reads keywords with its cascade's vocabulary.
    ElementList* list = mDocument ? mDocument->GetElementList(0) : nullptr;
    if (!list && !mDocument) {
        if (CascadeSettings* cascade = GetCascadeSettings(mOwner)) list = cascade->GetElementList();
    }
    if (!list) return 0;
    return list->GetAttributeValueID(mOwner->GetTag(), mTag, mValue);
}
