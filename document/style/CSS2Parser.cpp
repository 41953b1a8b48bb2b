// CSS2Parser: a style sheet's text into rulesets, repairing what is malformed and reporting
// it. Here the parser's life, the grammar of statements and declarations, recovery and the
// messages; the scanner, the selectors and the values each have a file of their own
// (CSS2ParserScanner.cpp, CSS2ParserSelectors.cpp, CSS2ParserValues.cpp).

#include "document/style/CSS2Parser.h"

#include "document/style/CSS2Chain.h"
#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2ParserText.h"
#include "document/style/CSS2Properties.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/CSS2Selector.h"
#include "document/style/StyleDocument.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"
#include "platform/toolbox/DebugOutput.h"

#include <utility>

// Runs a recursive descent over one text buffer: the grammar methods take a position in mText and
// return the one where reading goes on, with mLength as the end. SetStyleSheet stores the text and
// starts ParseBuffer, which needs the element list set beforehand and reads statements until the
// end. Finished rulesets pass through AddRuleset, which keeps the valid ones on a chain and lists
// their subjects for lookup by tag; imports are gathered and handed to the document last.
// Malformed input goes to the Skip methods, which find the next place to resume, and to
// ErrorReport. Script requests run the same grammar on a temporary parser.
long CSS2Parser::sCSSID = CSS2Parser::kCounterIDStart;

StyleErrorList::~StyleErrorList() = default;
StyleDocument::~StyleDocument() = default;

using CSS2ParserText::EqualsNoCase;
using CSS2ParserText::kKindError;
using CSS2ParserText::kKindHint;
using CSS2ParserText::Lower;

// ---- Life ----

CSS2Parser::CSS2Parser(StyleDocument* document, short media, long documentID) : mDocument(document), mMedia(media) {
    // The buffer holds its terminator from the start, because the length is taken elsewhere as the
    // buffer's size less one.
    mText.push_back(0);
    // A document ID is marked with the inline bit, while other sheets draw the next number from
    // the shared counter. ErrorReport masks the bit off again before it passes the number on.
    mCSSID = documentID ? (documentID | kInlineIDBit) : sCSSID++;
    const bool strict = document && (document->UsesStrictStyleSheets() || document->IsStandardsMode());
    // Without a document the parser is lax too, since strictness can only come from one.
    if (!strict) mFlags |= kFlagLax;
}

// Copies the text and settings and rebuilds the rulesets; the error list and the gathered imports
// are not taken over. The rulesets go through AddRuleset so that the copy's subject table points
// at its own rulesets, not at the source's.
CSS2Parser::CSS2Parser(const CSS2Parser* source, StyleDocument* document)
    : mElementList(source->mElementList),
      mDocument(document ? document : source->mDocument),
      mURL(source->mURL),
      mFlags(uint8_t(source->mFlags & 7)),
      mText(source->mText),
      mLength(source->mLength),
      mMedia(source->mMedia) {
    // The copy gets a number of its own, so removing its messages does not depend on the source's
    // number; only the inline bit is inherited.
    mCSSID = sCSSID++ | (source->mCSSID & kInlineIDBit);
    for (const CSS2Ruleset* r = source->mFirstRuleset; r; r = r->mNext) AddRuleset(new CSS2Ruleset(r));
}

// An attached error list must still be alive here, as it is called before the rulesets are freed.
CSS2Parser::~CSS2Parser() {
    if (mErrorList) mErrorList->Remove(mCSSID);
    DeleteLinks(mFirstRuleset);
}

// Applies to rulesets parsed later, through mMedia, and to those already on the chain, whatever
// mask they were created with.
void CSS2Parser::SetMedia(short media) {
    mMedia = media;
    for (CSS2Ruleset* r = mFirstRuleset; r; r = r->mNext) r->SetMedia(media);
}

long CSS2Parser::CountRulesets() const {
    long n = 0;
    for (const CSS2Ruleset* r = mFirstRuleset; r; r = r->mNext) ++n;
    return n;
}

// Rulesets of an earlier text stay on the chain and the new ones are added behind them. For inline
// text the url argument is ignored and the document's base URL is used; a null base becomes an
// empty URL.
void CSS2Parser::SetStyleSheet(const UniChar* text, long length, bool isInline, const char* url, long startLine,
                               long startColumn) {
    mStartLine = startLine;
    mStartColumn = startColumn;
    const char* base = isInline && mDocument ? mDocument->GetBaseURL() : url;
    mURL = base ? base : "";
    mText = MakeCSSText(text, length);
    mLength = long(mText.size()) - 1;
    // The line count kept for messages belongs to the previous text, so it starts over. A line
    // start of -1 means that no line break has been passed yet.
    mLinePos = 0;
    mLineCount = 0;
    mLineStart = -1;
    if (mLength > 0) ParseBuffer(isInline);
}

void CSS2Parser::ParseBuffer(bool isInline) {
    if (!mElementList) {
        DebugMessage("CSS2Parser::ParseBuffer() - mTagAttributeList undefined\n");
        SysBeep(1);
        return;
    }
    long pos = SkipWhiteSpaceAndComments(0);
    if (isInline) {
        ParseInlineRuleset(pos);
        return;
    }
    mImportsAllowed = true;
    const size_t importsBefore = mImportURLs.size();
    while (pos < mLength) {
        const long start = pos;
        if (At(pos) == '@') {
            pos = ParseAtRule(pos);
        } else {
            // From the first statement that is not an at-rule, ParseAtRule no longer accepts
            // @import and skips it like an unknown at-rule.
            mImportsAllowed = false;
            pos = ParseRuleset(pos);
        }
        pos = SkipWhiteSpaceAndComments(pos);
        // Guarantees progress: if a malformed statement consumed nothing, one unit is dropped,
        // since the loop would otherwise never end.
        if (pos <= start) pos = start + 1;
    }
    if (mImportURLs.size() > importsBefore && mDocument) {
        // Only this parse's imports: earlier texts handed theirs over already.
        std::vector<const char*> urls;
        for (size_t i = importsBefore; i < mImportURLs.size(); ++i) urls.push_back(mImportURLs[i].c_str());
        // URLs and masks are parallel lists, so both start at importsBefore: with two older
        // imports and one new one, urls has one entry and the masks start at index 2. The pointers
        // borrow from mImportURLs and hold only until that list changes.
        mDocument->AddStyleSheet(long(urls.size()), urls.data(), mImportMedia.data() + importsBefore, mURL.c_str(),
                                 this, mFlags & kFlagImportsDisabled);
    }
}

// Stops on the terminator without consuming it, or at the end of the text. The masks of the names
// are combined, so "screen, print" gives both bits; commas are simply stepped over. A character
// that starts no name is reported, sets bad and is skipped, so that reading still reaches the
// terminator.
long CSS2Parser::ParseMedia(long pos, UniChar terminator, short& mask, bool& bad) {
    static const struct {
        const char* name;
        short bits;
    } kMedia[] = {{"all", kCSSMediaAll},           {"screen", kCSSMediaScreen},
                  {"print", kCSSMediaPrint},       {"aural", kCSSMediaAural},
                  {"braille", kCSSMediaBraille},   {"embossed", kCSSMediaEmbossed},
                  {"handheld", kCSSMediaHandheld}, {"projection", kCSSMediaProjection},
                  {"tty", kCSSMediaTTY},           {"tv", kCSSMediaTV}};
    mask = 0;
    bad = false;
    bool anyKeyword = false;
    while (pos < mLength) {
        pos = SkipWhiteSpaceAndComments(pos);
        const UniChar c = At(pos);
        if (pos >= mLength || c == terminator) break;
        if (c == ',') {
            ++pos;
            continue;
        }
        std::string word;
        const long end = ParseKeyword(pos, word);
        if (word.empty()) {
            SetError(pos, 2, pos);
            bad = true;
            ++pos;
            continue;
        }
        anyKeyword = true;
        for (const auto& m : kMedia)
            if (EqualsNoCase(word, m.name)) mask = short(mask | m.bits);
        pos = end;
    }
    // Only a list without any name means all media. An unknown name sets no bit but counts as a
    // name, so a list holding nothing else gives mask 0 and not every medium.
    if (!anyKeyword) mask = kCSSMediaAll;
    return pos;
}

// ---- Recovery ----

long CSS2Parser::SkipBlock(long pos) const {
    // Expects pos on the opening character and returns the position after its partner, or mLength
    // if it is never closed. The top of the stack is the one closer awaited now. In {a:"}"} the
    // quote is pushed, the inner brace is then plain text, the second quote pops, and the last
    // brace empties the stack.
    const UniChar open = At(pos);
    UniChar close = open;
    if (open == '(')
        close = ')';
    else if (open == '[')
        close = ']';
    else if (open == '{')
        close = '}';
    const bool isString = open == '"' || open == '\'';
    // Nested openings are kept on an explicit stack: a sheet of ten thousand "(" must not
    // run the scanner out of stack.
    std::vector<UniChar> closers{close};
    ++pos;
    while (pos < mLength && !closers.empty()) {
        const UniChar c = At(pos);
        if (c == '\\') {
            pos += 2;
            continue;
        }
        const bool inString = closers.back() == '"' || closers.back() == '\'';
        // Tested before the openings because a quote opens and closes with the same character: the
        // second one must pop and not push another.
        if (c == closers.back()) {
            closers.pop_back();
            ++pos;
            continue;
        }
        if (!inString && !isString) {
            if (c == '(')
                closers.push_back(')');
            else if (c == '[')
                closers.push_back(']');
            else if (c == '{')
                closers.push_back('}');
            else if (c == '"' || c == '\'')
                closers.push_back(c);
            else if (c == '/' && At(pos + 1) == '*') {
                pos = SkipWhiteSpaceAndComments(pos);
                continue;
            }
        }
        ++pos;
    }
    // An escape advances by two units and can step past the end, so the result is clamped.
    return pos < mLength ? pos : mLength;
}

// An at-rule ends after its semicolon or after its block, whichever comes first, and a semicolon
// following the block is taken along. Strings, parentheses and square brackets are skipped whole,
// so the semicolon in url(a;b) does not end the rule.
long CSS2Parser::SkipAtRule(long pos) const {
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == ';') return pos + 1;
        if (c == '{') {
            pos = SkipWhiteSpace(SkipBlock(pos));
            return At(pos) == ';' ? pos + 1 : pos;
        }
        if (c == '"' || c == '\'' || c == '(' || c == '[')
            pos = SkipBlock(pos);
        else if (c == '\\')
            pos += 2;
        else
            ++pos;
    }
    return mLength;
}

// Used when a statement has no usable start. It resumes behind the next complete block, or behind
// a closing brace met before any block opens.
long CSS2Parser::SkipUntilBlock(long pos) const {
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == '}') return pos + 1;
        if (c == '{') return SkipBlock(pos);
        if (c == '\\')
            pos += 2;
        else
            ++pos;
    }
    return mLength;
}

// A closing brace is never consumed, whatever consume says, because the caller's loop needs it to
// end the ruleset. Blocks and strings are skipped whole: in "x {a;b}; c" the semicolon found is
// the one after the block.
long CSS2Parser::SkipUntilSemicolon(long pos, bool consume) const {
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == ';') return consume ? pos + 1 : pos;
        if (c == '}') return pos;
        if (c == '{' || c == '"' || c == '\'')
            pos = SkipBlock(pos);
        else if (c == '\\')
            pos += 2;
        else
            ++pos;
    }
    return mLength;
}

// ---- Grammar ----

long CSS2Parser::ParseAtRule(long pos) {
    // "@" not followed by a name starts no at-rule: the statement is malformed and goes up to
    // the end of the next block.
    if (!StartsIdentifier(pos + 1)) {
        ErrorReport(4, pos, kKindError, nullptr, 0);
        return SkipUntilBlock(pos + 1);
    }
    std::string name;
    pos = ParseKeyword(pos + 1, name);
    pos = SkipWhiteSpaceAndComments(pos);
    // A late @import fails this test, matches nothing below and is dropped without a message, as
    // are unknown at-rules.
    if (mImportsAllowed && EqualsNoCase(name, "import")) return ParseAtImport(pos);
    if (EqualsNoCase(name, "media")) return ParseAtMedia(pos);
    return SkipAtRule(pos);
}

long CSS2Parser::ParseAtImport(long pos) {
    std::string url;
    const UniChar c = At(pos);
    if (c == '"' || c == '\'') {
        pos = ParseURLString(pos, url);
    } else if (Lower(c) == 'u' && Lower(At(pos + 1)) == 'r' && Lower(At(pos + 2)) == 'l' && At(pos + 3) == '(') {
        pos = ParseURL(pos, url);
    } else {
        ErrorReport(2, pos, kKindError, nullptr, 0);
        return SkipAtRule(pos);
    }
    pos = SkipWhiteSpaceAndComments(pos);
    // An import without a media list takes this sheet's own mask. ParseMedia is therefore called
    // only if something stands before the semicolon, as it would turn an empty list into all
    // media.
    short mask = mMedia;
    if (At(pos) != ';' && pos < mLength) {
        bool bad;
        pos = ParseMedia(pos, ';', mask, bad);
    }
    ImportStyleSheet(std::move(url), mask);
    return At(pos) == ';' ? pos + 1 : pos;
}

// The mask reaches the rulesets through mMedia, which ParseRuleset reads, so it is swapped for the
// length of the block and put back afterwards. On a bad list the block is skipped whole, and its
// rulesets are not applied to the wrong media.
long CSS2Parser::ParseAtMedia(long pos) {
    short mask;
    bool bad;
    pos = ParseMedia(pos, '{', mask, bad);
    if (bad || At(pos) != '{') {
        ErrorReport(3, pos, kKindError, nullptr, 0);
        return SkipAtRule(pos);
    }
    const short saved = mMedia;
    const bool importsAllowed = mImportsAllowed;
    mMedia = mask;
    mImportsAllowed = false;
    pos = ParseBlock(pos);
    mMedia = saved;
    mImportsAllowed = importsAllowed;
    return pos;
}

// Returns behind the closing brace. If the text ends first, the rulesets read so far are kept.
long CSS2Parser::ParseBlock(long pos) {
    pos = SkipWhiteSpaceAndComments(pos);
    if (At(pos) != '{') return pos;
    ++pos;
    while (pos < mLength) {
        const long start = pos;
        pos = SkipWhiteSpaceAndComments(pos);
        if (At(pos) == '}') return pos + 1;
        // An at-rule where only rulesets may stand is skipped by the rules of at-rules.
        pos = At(pos) == '@' ? SkipAtRule(pos) : ParseRuleset(pos);
        pos = SkipWhiteSpaceAndComments(pos);
        if (pos <= start) pos = start + 1;
    }
    return pos;
}

// The ruleset is built even when the selector is malformed, and AddRuleset decides whether it
// stays. Refused declarations are handed to it as well, so nothing is freed here. A missing
// closing brace at the end of the text keeps the declarations already read.
long CSS2Parser::ParseRuleset(long pos) {
    auto* ruleset = new CSS2Ruleset(mMedia);
    auto* selector = new CSS2Selector(false);
    pos = ParseSelector(pos, selector);
    ruleset->SetSelector(selector);
    pos = SkipWhiteSpaceAndComments(pos);
    if (At(pos) == '{' && pos < mLength) {
        ++pos;
        while (pos < mLength) {
            const long start = pos;
            pos = SkipWhiteSpaceAndComments(pos);
            if (At(pos) == '}') {
                pos = SkipWhiteSpaceAndComments(pos + 1);
                break;
            }
            if (pos >= mLength) break;
            auto* declaration = new CSS2Declaration();
            pos = ParseDeclaration(pos, declaration);
            ruleset->AddDeclaration(declaration);
            if (pos <= start) pos = start + 1;
        }
    } else {
        ErrorReport(4, pos, kKindError, nullptr, 0);
        pos = SkipUntilBlock(pos);
    }
    AddRuleset(ruleset);
    return pos;
}

// Inline text is a bare list of declarations without selector or braces, so it runs to the end of
// the text.
long CSS2Parser::ParseInlineRuleset(long pos) {
    auto* ruleset = new CSS2Ruleset(mMedia);
    ruleset->SetSelector(new CSS2Selector(true));
    while (pos < mLength) {
        const long start = pos;
        pos = SkipWhiteSpaceAndComments(pos);
        if (pos >= mLength) break;
        auto* declaration = new CSS2Declaration();
        pos = ParseDeclaration(pos, declaration);
        ruleset->AddDeclaration(declaration);
        // ParseDeclaration stops in front of a closing brace, but no block is open here, so the
        // brace is stepped over: in "color:red} margin:0" the margin is still read.
        if (pos <= start || At(pos) == '}') pos = (pos <= start ? start : pos) + 1;
    }
    AddRuleset(ruleset);
    return pos;
}

// Takes ownership: an invalid ruleset is deleted at once, so the caller must not touch it after
// the call.
void CSS2Parser::AddRuleset(CSS2Ruleset* ruleset) {
    if (!ruleset->IsValid()) {
        delete ruleset;
        return;
    }
    AppendLink(mFirstRuleset, mLastRuleset, ruleset);
    // The ruleset's subjects lie together from this index on. There is one for each scope that has
    // a last element, stored with that element's tag, and the table keeps the order in which
    // rulesets were added.
    ruleset->mFirstSubject = mSubjects.size();
    for (CSS2SelectorScope* c = ruleset->GetSelector()->mFirst; c; c = c->mNext)
        if (c->mLast) mSubjects.push_back(Subject{ruleset, c, c->mLast->mTag});
}

// The list for a tag is built on first request and then kept, even if empty. A changed number of
// subjects discards the lists, so a returned reference must not be held while rulesets are being
// added. Universal subjects belong to every tag: with the tags p, universal, em, a request for p
// gives the indexes 0 and 1, in sheet order.
const std::vector<uint32_t>& CSS2Parser::GetSubjectsOfTag(int16_t tag) const {
    if (mSubjectsIndexed != mSubjects.size()) {
        mSubjectsByTag.clear();
        mSubjectsIndexed = mSubjects.size();
    }
    auto [entry, added] = mSubjectsByTag.try_emplace(tag);
    if (added) {
        for (size_t at = 0; at < mSubjects.size(); ++at)
            if (mSubjects[at].tag == tag || mSubjects[at].tag == CSS2SelectorElement::kTagUniversal)
                entry->second.push_back(uint32_t(at));
    }
    return entry->second;
}

void CSS2Parser::ImportStyleSheet(std::string url, short media) {
    mImportURLs.push_back(std::move(url));
    mImportMedia.push_back(media);
}

// Returns behind the semicolon, or on a closing brace, which is left for the caller. A refused
// name or a missing colon marks the declaration invalid and skips its values.
long CSS2Parser::ParseDeclaration(long pos, CSS2Declaration* declaration) {
    pos = SkipWhiteSpaceAndComments(pos);
    const long nameStart = pos;
    std::string name;
    pos = ParseKeyword(pos, name);
    const CSSPropertyID property = CSS2Properties::GetPropertyID(name.c_str());
    pos = SkipWhiteSpaceAndComments(pos);
    declaration->SetProperty(property);
    bool refusedName = true;
    if (name.empty()) {
        // no message
    } else if (!property) {
        // A leading hyphen with a second one later, as in "-a-b", is only worth a hint; "-ab" is
        // reported as an unknown property. Both are refused.
        if (name[0] == '-' && name.find('-', 1) != std::string::npos)
            ErrorReport(3, nameStart, kKindHint, name.c_str(), long(name.size()));
        else
            ErrorReport(7, nameStart, kKindError, name.c_str(), long(name.size()));
    } else if (property == kCSSPropertyFontSizeAdjust) {
        // Checked first: the table lists it with the aural properties.
        ErrorReport(3, nameStart, kKindHint, name.c_str(), long(name.size()));
    } else if (CSS2Properties::IsValidPropertyType(property, kCSSTypeAural)) {
        ErrorReport(2, nameStart, kKindHint, name.c_str(), long(name.size()));
    } else {
        refusedName = false;
    }
    if (refusedName) {
        declaration->SetInvalid();
        return SkipUntilSemicolon(pos, true);
    }
    if (At(pos) != ':') {
        ErrorReport(4, nameStart, kKindError, name.c_str(), long(name.size()));
        declaration->SetInvalid();
        return SkipUntilSemicolon(pos, true);
    }
    ++pos;
    // Remembered so that the general message at the end appears only if the values brought no
    // message of their own. ErrorReport counts even when no error list is attached.
    const long messagesBefore = mMessageCount;
    bool reported = false;
    // At least one value is read, so "color: }" is an empty value (message 10), not a
    // declaration without values.
    do {
        const long start = SkipWhiteSpaceAndComments(pos);
        pos = ParseValue(start, declaration, reported);
        pos = SkipWhiteSpaceAndComments(pos);
        if (At(pos) == ';' && pos < mLength) {
            ++pos;
            break;
        }
        if (At(pos) == '}' || pos >= mLength) break;
        if (pos <= start) pos = start + 1;
    } while (pos < mLength);
    // Finished() must stay first in the condition: it validates and expands the declaration, and
    // would not run after a message if the count were compared before it.
    if (declaration->Finished() && mMessageCount == messagesBefore && property)
        ErrorReport(14, pos, kKindError, "-", 1);
    return pos;
}

// ---- Script requests ----

template <typename Parse>
auto CSS2Parser::ParseScriptText(StyleDocument* document, const UniChar* text, Parse parse) {
    using Result = decltype(parse(std::declval<CSS2Parser&>()));
    // The text is put straight into a temporary parser, bypassing SetStyleSheet, so that only the
    // requested piece of grammar runs. The parser dies on return, so the result must not refer to
    // it. Result has to be a type that can be made from nullptr.
    if (!document || !document->GetElementList() || !text) return Result(nullptr);
    CSS2Parser parser(document, kCSSMediaAll, 0);
    parser.SetElementList(document->GetElementList());
    parser.mText = MakeCSSText(text, -1);
    parser.mLength = long(parser.mText.size()) - 1;
    return parse(parser);
}

// The caller owns the selector. Null means an invalid selector, or no document, element list or
// text.
CSS2Selector* CSS2Parser::GetSelector(StyleDocument* document, const UniChar* text) {
    return ParseScriptText(document, text, [](CSS2Parser& parser) -> CSS2Selector* {
        auto* selector = new CSS2Selector(false);
        parser.ParseSelector(parser.SkipWhiteSpaceAndComments(0), selector);
        if (!selector->IsValid()) {
            delete selector;
            return nullptr;
        }
        return selector;
    });
}

// The caller owns the whole chain, since a shorthand comes back with its longhands linked behind
// it, and frees it with DeleteChain.
CSS2Declaration* CSS2Parser::GetDeclaration(StyleDocument* document, const UniChar* text) {
    return ParseScriptText(document, text, [](CSS2Parser& parser) -> CSS2Declaration* {
        auto* declaration = new CSS2Declaration();
        parser.ParseDeclaration(0, declaration);
        if (!declaration->IsValid()) {
            // Finished() may have appended longhands before the declaration was refused, so
            // deleting the head alone could leak them.
            CSS2Declaration::DeleteChain(declaration);
            return nullptr;
        }
        return declaration;
    });
}

// ---- Messages ----

long CSS2Parser::LineOf(long pos, long& lineStart) const {
    // The count only runs forward, so a position before the last one asked for restarts it at the
    // beginning.
    if (pos < mLinePos) {
        mLinePos = 0;
        mLineCount = 0;
        mLineStart = -1;
    }
    for (; mLinePos < pos && mLinePos < mLength; ++mLinePos) {
        const UniChar c = mText[size_t(mLinePos)];
        // A CR followed by LF counts once, at the LF. In "a\r\nb" position 3 gives one break with
        // its start at 2, hence column 3 - 2 = 1 on the second line.
        if (c == '\n' || (c == '\r' && At(mLinePos + 1) != '\n')) {
            ++mLineCount;
            mLineStart = mLinePos;
        }
    }
    lineStart = mLineStart;
    return mStartLine + mLineCount;
}

void CSS2Parser::ErrorReport(short number, long pos, short kind, const char* text, long length) {
    ++mMessageCount;
    if (!mErrorList) return;
    // The sheet is registered with its first message, so one without messages does not appear in
    // the list. The flag keeps this from happening twice.
    if (!(mFlags & kFlagRegistered) && !mURL.empty()) {
        mErrorList->AddDocument(mCSSID & (kInlineIDBit - 1), mURL.c_str());
        mFlags |= kFlagRegistered;
    }
    if (pos > mLength) pos = mLength;
    // The line and the last line break before pos come from one forward count kept between
    // messages, so a long sheet on one line with many errors stays linear.
    long lastBreak;
    const long line = LineOf(pos, lastBreak);
    long column = lastBreak >= 0 ? pos - lastBreak : pos;
    // The start column shifts only the first line, where the text begins in the middle of its
    // surroundings: with start column 10, position 4 is reported as 14. Later lines begin at their
    // own break.
    if (line == mStartLine) column += mStartColumn;
    mErrorList->AddError(mCSSID & (kInlineIDBit - 1), (unsigned char)kind, column, line, number,
                         length > 0 ? text : nullptr, length > 0 ? length : 0);
}

// The quoted excerpt starts at quotePos and ends at white space, a semicolon or the limit, while
// the message itself is placed at pos. If nothing can be quoted, it goes out without text.
void CSS2Parser::SetError(long quotePos, short number, long pos) {
    // Up to 64 units of the source, as UTF-8; a character split by the limit is taken whole.
    long end = quotePos;
    while (end - quotePos < 64 && end < mLength && !IsWhite(end) && At(end) != ';') ++end;
    if (end > quotePos && end < mLength && (At(end - 1) & 0xFC00) == 0xD800 && (At(end) & 0xFC00) == 0xDC00) ++end;
    // A single unit needs at most three bytes in UTF-8 and a surrogate pair four. The longest
    // excerpt, 63 units and a pair, takes 193 of the 197 bytes, which leaves room for a
    // terminator.
    char quote[64 * 3 + 4 + 1];
    const long n =
        end > quotePos ? UnicodeText::UniCharToUTF8(mText.data() + quotePos, end - quotePos, quote, sizeof quote) : 0;
    ErrorReport(number, pos, kKindError, n ? quote : nullptr, n);
}
