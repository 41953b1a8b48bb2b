#pragma once

// CSS2Parser: turns the UTF-16 text of a style sheet, a style attribute, or a selector or
// declaration block given by a script into rulesets. A hand-written scanner over the whole
// text in memory: every routine takes a position and returns the position after what it
// consumed. Bad input never stops it: each construct has a recovery skip and a numbered
// message for the page's error list, and parsing goes on.
//
// Tokens are read whole: keywords, identifiers, attribute values and list items have no
// length limit, so a long class name or attribute value matches exactly as written.

#include "document/values/CSSValue.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CSS2Declaration;
class CSS2Ruleset;
class CSS2Selector;
class CSS2SelectorScope;
class ElementList;
class StyleDocument;
class StyleErrorList;

class CSS2Parser {
public:
    enum : uint8_t {
        kFlagRegistered = 1,       // the URL was registered with the error list
        kFlagLax = 2,              // unitless numbers may stand for pixels
        kFlagImportsDisabled = 4,  // sheets imported by this one start disabled
    };
    // Ids: counter ids start here; a style-attribute parser takes the document id with
    // kInlineIDBit. The error list sees only the low 29 bits.
    static constexpr long kCounterIDStart = 1L << 28;
    static constexpr long kInlineIDBit = 1L << 29;
    static long sCSSID;

    CSS2Parser(StyleDocument* document, short media, long documentID);
    // A copy for another document (null keeps the source's): rulesets deep-copied, no imports,
    // no error list.
    CSS2Parser(const CSS2Parser* source, StyleDocument* document);
    virtual ~CSS2Parser();

    CSS2Parser(const CSS2Parser&) = delete;
    CSS2Parser& operator=(const CSS2Parser&) = delete;

    void SetElementList(ElementList* list) { mElementList = list; }
    void SetErrorList(StyleErrorList* list) { mErrorList = list; }
    void SetMedia(short media);
    void SetFlags(uint8_t flags) { mFlags = flags; }
    uint8_t GetFlags() const { return mFlags; }
    long GetCSSID() const { return mCSSID; }
    const char* GetURL() const { return mURL.c_str(); }
    short GetMedia() const { return mMedia; }
    // The sheet's text as it was parsed (for showing its source at a reported line).
    const UniChar* GetText() const { return mLength > 0 ? mText.data() : nullptr; }
    long GetTextLength() const { return mLength; }

    void SetStyleSheet(const UniChar* text, long length, bool isInline, const char* url, long startLine,
                       long startColumn);
    void ParseBuffer(bool isInline);

    // For scripts: a selector text or one declaration text parsed for the document; null when
    // it is not valid. The caller owns the result (a declaration with its expansion chain).
    static CSS2Selector* GetSelector(StyleDocument* document, const UniChar* text);
    static CSS2Declaration* GetDeclaration(StyleDocument* document, const UniChar* text);

    CSS2Ruleset* GetFirstRuleset() const { return mFirstRuleset; }
    // Every selector chain of every ruleset, in order, with the tag of its subject part: a
    // node's rules are found by the tag without visiting each ruleset's selectors.
    struct Subject {
        CSS2Ruleset* ruleset;
        CSS2SelectorScope* scope;
        int16_t tag;
    };
    const std::vector<Subject>& GetSubjects() const { return mSubjects; }
    // The positions in GetSubjects(), ascending, of the chains whose subject is of the tag or
    // of any tag: an element tries only those, where it would test every chain's tag. Made
    // when a tag is first asked for, and made again once rulesets are added.
    const std::vector<uint32_t>& GetSubjectsOfTag(int16_t tag) const;
    long CountRulesets() const;
    long GetImportCount() const { return long(mImportURLs.size()); }
    const std::string& GetImportURL(long index) const { return mImportURLs[size_t(index)]; }
    int16_t GetImportMedia(long index) const { return mImportMedia[size_t(index)]; }

private:
    // Runs parse on a parser set up over a script's text for the document; null when there is
    // no document, vocabulary or text. Serves GetSelector and GetDeclaration.
    template <typename Parse>
    static auto ParseScriptText(StyleDocument* document, const UniChar* text, Parse parse);

    // Scanner primitives.
    UniChar At(long pos) const { return pos < mLength ? mText[size_t(pos)] : UniChar(0); }
    bool IsWhite(long pos) const;
    // Whether an identifier starts at pos: an optional "-", then a letter, "_", a character
    // beyond ASCII or an escape.
    bool StartsIdentifier(long pos) const;
    long SkipWhiteSpace(long pos) const;
    long SkipWhiteSpaceAndComments(long pos) const;
    long ParseEscape(long pos, UniChar& out, bool& produced) const;
    // Appends the unit at pos to out, decoding an escape; returns the position after it.
    long ReadUnit(long pos, CSSText& out) const;
    long ParseKeyword(long pos, std::string& out) const;
    long ParseIdentifier(long pos, CSSText& out) const;
    long ParseNumber(long pos, float& out) const;
    long ParseLength(long pos, CSS2Unit& out, bool& hasUnit) const;
    long ParseString(long pos, CSSText& out) const;
    long ParseStringValue(long pos, CSSText& out) const;
    long ParseCommaListItem(long pos, CSSText& out) const;
    long ParseURLString(long pos, std::string& out) const;
    long ParseURL(long pos, std::string& out);
    long ParseAttribute(long pos, short& attribute);
    long ParseCounter(long pos, CSS2Declaration* declaration, bool multiple, bool& refused);
    long ParseRect(long pos, CSS2Rect& rect, bool& valid);
    long ParseRectValue(long pos, CSS2Unit& value, bool& valid);
    long ParseColor(long pos, CSS2Color& color, bool& error);
    // One component of rgb(): a number or a percentage of 255, rounded and clamped; ok turns
    // false when there is none.
    long ParseColorComponent(long pos, int& value, bool& ok) const;
    long ParseHSLColor(long pos, CSS2Color& color, bool& error);
    long ParseMedia(long pos, UniChar terminator, short& mask, bool& bad);
    bool ResolveInternalColor(const std::string& word, CSS2Color& color) const;

    // Recovery.
    long SkipBlock(long pos) const;
    long SkipAtRule(long pos) const;
    long SkipUntilBlock(long pos) const;
    long SkipUntilSemicolon(long pos, bool consume) const;

    // Grammar.
    long ParseAtRule(long pos);
    long ParseAtImport(long pos);
    long ParseAtMedia(long pos);
    long ParseBlock(long pos);
    long ParseRuleset(long pos);
    long ParseInlineRuleset(long pos);
    long ParseSelector(long pos, CSS2Selector* selector);
    long ParseDeclaration(long pos, CSS2Declaration* declaration);
    long ParseValue(long pos, CSS2Declaration* declaration, bool& reported);
    // The kinds of value ParseValue tells apart; each reports its own refusals.
    long ParseImportantValue(long pos, CSS2Declaration* declaration, bool& reported);
    long ParseColorValue(long start, const std::string& word, CSS2Declaration* declaration, bool& reported);
    long ParseNumberValue(long pos, CSS2Declaration* declaration, bool& reported);
    long ParseKeywordValue(long start, long wordEnd, const std::string& word, CSSValueID keyword,
                           CSS2Declaration* declaration, bool& reported);
    long ParseFunctionValue(long start, long wordEnd, const std::string& word, CSS2Declaration* declaration,
                            bool& reported);
    long ParseNamedValue(long start, const std::string& word, CSS2Declaration* declaration, bool& reported);
    void RefuseValue(long start, bool& reported);
    void RefuseWord(long start, const std::string& word, bool& reported);
    long RefuseDeclaration(long start, const std::string& word, long from, CSS2Declaration* declaration,
                           bool& reported);
    void AddRuleset(CSS2Ruleset* ruleset);
    void ImportStyleSheet(std::string url, short media);
    std::string ResolveURL(const CSSText& address) const;
    bool IsLax() const { return mFlags & kFlagLax; }

    // Messages.
    void ErrorReport(short number, long pos, short kind, const char* text, long length);
    void SetError(long quotePos, short number, long pos);
    long LineOf(long pos, long& lineStart) const;

    ElementList* mElementList = nullptr;   // not owned
    StyleErrorList* mErrorList = nullptr;  // not owned
    StyleDocument* mDocument = nullptr;    // not owned
    std::string mURL;
    long mStartLine = 0;
    long mStartColumn = 0;
    uint8_t mFlags = 0;
    CSSText mText;  // zero-terminated
    long mLength = 0;
    short mMedia;
    bool mImportsAllowed = true;
    std::vector<int16_t> mImportMedia;
    std::vector<std::string> mImportURLs;
    CSS2Ruleset* mFirstRuleset = nullptr;  // owned, through the rulesets' links
    CSS2Ruleset* mLastRuleset = nullptr;
    std::vector<Subject> mSubjects;
    mutable std::unordered_map<int16_t, std::vector<uint32_t>> mSubjectsByTag;
    mutable size_t mSubjectsIndexed = 0;  // the count of subjects mSubjectsByTag was made for
    long mCSSID;
    long mMessageCount = 0;  // messages given so far, reported or not
    // Line of a position, found by counting forward from the last answer.
    mutable long mLinePos = 0;
    mutable long mLineCount = 0;
    mutable long mLineStart = -1;  // position of the last line break counted, -1 for none
};
