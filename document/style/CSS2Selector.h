#pragma once

// Selectors as the parser builds them: a group (CSS2Selector) of comma-separated chains
// (CSS2SelectorScope), each a list of compound parts (CSS2SelectorElement) from left to right.
// Each object owns what it points to except its neighbour links.

#include "document/values/CSSValue.h"

#include <cstdint>
#include <string>
#include <vector>

class Node;
class StyleDocument;

struct CSS2AttributeTest {
    int16_t attribute = 0;
    CSSText value;
    bool hasValue = false;  // false: a presence test
    int8_t op = 0;          // -1 "|=", 0 "=", 1 "~=", 2 "^=", 3 "$=", 4 "*="
};

class CSS2SelectorElement {
public:
    enum : int16_t { kTagUniversal = -1, kTagUnset = -42 };
    enum Relation : int16_t { kDescendant = 0, kChild = 1, kAdjacent = 2, kGeneralSibling = 3 };

    CSS2SelectorElement();
    explicit CSS2SelectorElement(const CSS2SelectorElement* source);  // copy of this part alone
    virtual ~CSS2SelectorElement();

    void AddElement(int16_t tag) { mTag = tag; }
    void AddID(const CSSText& id);
    void AddClass(const CSSText& name);
    void AddAttribute(int16_t attribute, bool hasValue, int8_t op, const CSSText& value);
    void AddPseudo(int16_t pseudo);
    void SetLanguage(const char* language);

    static bool IsPseudoElement(int16_t pseudo);
    // Whether two chains, each given by its last part, are the same selector.
    bool IsEqual(const CSS2SelectorElement* other) const;
    // Specificity of the chain ending here: per part 1 for a real tag, 1 per pseudo-element,
    // 16 per attribute test, class, pseudo-class and language, 256 per id. Clamped to
    // kMaxSpecificity, below the 0x10000 steps that separate origins in the cascade, so no
    // selector, however long, climbs into the next origin's band.
    long GetSpecificity() const;
    static constexpr long kMaxSpecificity = 0xFFFF;

    // Pseudo-element bits that a match reports for its subject part.
    enum : short { kMatchAfter = 0x10, kMatchBefore = 0x20, kMatchFirstLetter = 0x40, kMatchFirstLine = 0x80 };
    // Whether the chain ending here matches the node. caseSensitive: the owning sheet compares
    // classes and ids exactly. The document gives standards mode and the page language (null
    // for neither). Sets the node's hover, active and focus dependency marks on the way, even
    // when the state test then fails, so a later change of that state restyles the node.
    // Runs in time linear in the chain's parts times the ancestors and siblings tried: a part
    // that failed against a node is not tried against it again.
    bool Match(Node* node, bool caseSensitive, StyleDocument* document, short& pseudoFlags) const;
    // Whether a chain whose subject part names the tag cannot match the node whatever else
    // it says: the node is an element of another tag and no generated box (those match
    // through their parent).
    static bool TagRulesOut(int16_t tag, const Node* node);
    // Whether the node's tag decides which subject tags can match it (an element that is no
    // generated box): TagRulesOut then holds for every other tag than its own and universal.
    static bool TagDecides(const Node* node);

    int16_t mTag = kTagUnset;
    Relation mRelation = kDescendant;
    bool mValid = true;
    int16_t mPseudoClassCount = 0;
    int16_t mPseudoElementCount = 0;
    std::vector<int16_t> mPseudo;
    bool mHasLanguage = false;
    std::string mLanguage;
    std::vector<CSSText> mIDs;
    std::vector<CSSText> mClasses;
    std::vector<CSS2AttributeTest> mAttributes;
    CSS2SelectorElement* mNext = nullptr;
    CSS2SelectorElement* mPrevious = nullptr;

private:
    struct Failures;
    bool Match(Node* node, bool caseSensitive, StyleDocument* document, short& pseudoFlags, Failures* failed) const;
    // The chain's part on the left, tried against node, with the failures remembered.
    bool MatchLeft(const CSS2SelectorElement* left, Node* node, bool caseSensitive, StyleDocument* document,
                   Failures* failed) const;
    void BeforeSimpleSelector();
};

class CSS2SelectorScope {
public:
    CSS2SelectorScope();
    explicit CSS2SelectorScope(const CSS2SelectorScope* source);
    virtual ~CSS2SelectorScope();

    void NewElement();
    void Finished();
    void AddElement(int16_t tag);
    void NewChild();
    void NewAdjacent(bool general);
    CSS2SelectorElement* Current();
    bool HasParts() const { return mFirst != nullptr; }
    bool HasCurrentPart() const { return mCurrent != nullptr; }

    CSS2SelectorElement* mFirst = nullptr;
    CSS2SelectorElement* mLast = nullptr;
    CSS2SelectorElement* mCurrent = nullptr;  // under construction, not yet in the list
    CSS2SelectorScope* mNext = nullptr;
    CSS2SelectorScope* mPrevious = nullptr;
};

class CSS2Selector {
public:
    enum : uint8_t { kFlagInline = 1, kFlagValid = 2 };

    explicit CSS2Selector(unsigned char isInline);
    explicit CSS2Selector(const CSS2Selector* source);
    virtual ~CSS2Selector();

    void NewSelector();
    void NewElement();
    void AddElement(int16_t tag);
    void AddAttribute(int16_t attribute, unsigned char hasValue, signed char op, const CSSText& value);
    void AddPseudo(int16_t pseudo);
    void AddLanguage(const char* language);
    void AddClass(const CSSText& name);
    void AddID(const CSSText& id);
    void NewChild();
    void NewAdjacent(unsigned char general);
    void Finished();
    void SetInvalid() { mFlags &= uint8_t(~kFlagValid); }
    bool IsValid() const;
    bool IsInline() const { return mFlags & kFlagInline; }
    // Whether the chain now being read has a compound part yet.
    bool CurrentHasParts() const;

    uint8_t mFlags = kFlagValid;
    CSS2SelectorScope* mFirst = nullptr;
    CSS2SelectorScope* mLast = nullptr;
    CSS2SelectorScope* mCurrent = nullptr;

private:
    CSS2SelectorScope* Scope();
};
