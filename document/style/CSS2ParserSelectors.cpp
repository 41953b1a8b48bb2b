// CSS2Parser's selectors: simple selectors, their classes, ids, attributes and
// pseudo-classes, and the combinators between them.

#include "document/style/CSS2Parser.h"

#include "document/style/CSS2ParserText.h"
#include "document/style/CSS2Properties.h"
#include "document/style/CSS2Selector.h"
#include "document/tree/parser/ElementList.h"

#include <string>

using CSS2ParserText::IsASCIILetter;
using CSS2ParserText::IsKeywordChar;
using CSS2ParserText::kKindError;

// Reads a whole comma-separated list up to "{" or the end of the text, leaving the "{" for the
// caller. A bad part marks the selector invalid and reading goes on, so later mistakes are
// reported too. mElementList has to be set, since tags and attributes are looked up through it.
long CSS2Parser::ParseSelector(long pos, CSS2Selector* selector) {
    // The position after the last part read. If skipping white space moves pos away from it, the
    // next part belongs to a new element: in "div p" it is 3 while "p" is at 4, but in "div.a"
    // both are 3 and the class joins the div.
    long remembered = pos;
    // Recovery: goes past the next comma, or stops at "{" or the end. Strings and brackets are
    // skipped whole, so the comma in [a="x,y"] does not count.
    auto fail = [&](long p) {
        selector->SetInvalid();
        while (p < mLength && At(p) != '{') {
            if (At(p) == ',') return p + 1;
            p = (At(p) == '"' || At(p) == '\'' || At(p) == '(' || At(p) == '[') ? SkipBlock(p) : p + 1;
        }
        return p;
    };
    while (pos < mLength) {
        pos = SkipWhiteSpaceAndComments(pos);
        const UniChar c = At(pos);
        if (pos >= mLength || c == '{') break;
        if (pos != remembered) selector->NewElement();
        const long start = pos;
        switch (c) {
            case '#':
            case '.': {
                CSSText name;
                const bool identifier = StartsIdentifier(pos + 1);
                pos = ParseIdentifier(pos + 1, name);
                // Size 1 is the zero alone. The separate look at the start is needed because
                // ParseIdentifier would accept "-5" from ".-5".
                if (name.size() <= 1 || !identifier) {
                    ErrorReport(c == '#' ? 11 : 12, start, kKindError, nullptr, 0);
                    selector->SetInvalid();
                } else if (c == '#') {
                    selector->AddID(name);
                } else {
                    selector->AddClass(name);
                }
                break;
            }
            case ':': {
                const bool doubled = At(pos + 1) == ':';
                pos += doubled ? 2 : 1;
                std::string name;
                const long nameStart = pos;
                pos = ParseKeyword(pos, name);
                const CSSPseudoID pseudo = CSS2Properties::GetPseudoID(name.c_str());
                const bool elementOnly = pseudo == kCSSPseudoAfter || pseudo == kCSSPseudoBefore ||
                                         pseudo == kCSSPseudoFirstLetter || pseudo == kCSSPseudoFirstLine;
                // The double colon is accepted for the four pseudo-elements alone: "::before" and
                // ":before" mean the same, but "::hover" is refused.
                if (!pseudo || (doubled && !elementOnly)) {
                    ErrorReport(10, nameStart, kKindError, name.c_str(), long(name.size()));
                    selector->SetInvalid();
                } else if (pseudo == kCSSPseudoLang) {
                    const long p = SkipWhiteSpace(pos);
                    if (At(p) == '(') {
                        std::string language;
                        pos = ParseKeyword(SkipWhiteSpace(p + 1), language);
                        selector->AddLanguage(language.c_str());
                        pos = SkipWhiteSpace(pos);
                        if (At(pos) == ')') ++pos;
                    }
                } else {
                    selector->AddPseudo(pseudo);
                }
                break;
            }
            case '>':
            case '+':
            case '~':
                if (c == '>')
                    selector->NewChild();
                else
                    selector->NewAdjacent(c == '~');
                // Taking the white space here and moving remembered along keeps "a > b" from
                // opening a further element before "b".
                pos = SkipWhiteSpaceAndComments(pos + 1);
                remembered = pos;
                continue;
            case ',':
                // A comma with no parts before it, as at the start of ", p", makes the selector
                // invalid.
                if (!selector->CurrentHasParts()) selector->SetInvalid();
                selector->NewSelector();
                remembered = ++pos;
                continue;
            case '[': {
                std::string name;
                if (!StartsIdentifier(SkipWhiteSpace(pos + 1))) {
                    ErrorReport(6, pos, kKindError, nullptr, 0);
                    pos = fail(pos);
                    remembered = pos;
                    continue;
                }
                pos = ParseKeyword(SkipWhiteSpace(pos + 1), name);
                const int16_t attribute = name.empty() ? 0 : mElementList->AddAttribute(name.c_str());
                pos = SkipWhiteSpace(pos);
                // The operator's code: 0 for "=", -1 for "|=", 1 for "~=", 2 for "^=", 3 for "$="
                // and 4 for "*=". A bare [name] has code 0 as well, so hasValue is what tells it
                // from "=".
                signed char op = 0;
                bool hasValue = true;
                const UniChar o = At(pos);
                if (o == ']') {
                    hasValue = false;
                } else if (o == '=') {
                    op = 0;
                    ++pos;
                } else if ((o == '|' || o == '~' || o == '^' || o == '$' || o == '*') && At(pos + 1) == '=') {
                    op = o == '|' ? -1 : o == '~' ? 1 : o == '^' ? 2 : o == '$' ? 3 : 4;
                    pos += 2;
                } else {
                    ErrorReport(6, pos, kKindError, name.c_str(), long(name.size()));
                    pos = fail(pos);
                    remembered = pos;
                    continue;
                }
                CSSText value;
                if (hasValue)
                    pos = ParseStringValue(SkipWhiteSpace(pos), value);
                else
                    value.push_back(0);
                selector->AddAttribute(attribute, hasValue, op, value);
                pos = SkipWhiteSpace(pos);
                if (At(pos) == ']') ++pos;
                break;
            }
            default: {
                // A star touching a name is not universal: "*p" and "div*" fall through to
                // ParseKeyword, which reads nothing at the star, and end as message 10.
                const bool starAlone = c == '*' && !IsKeywordChar(At(pos + 1)) &&
                                       (pos == 0 || !(IsASCIILetter(At(pos - 1)) || IsAsciiDigit(At(pos - 1))));
                if (starAlone) {
                    selector->AddElement(CSS2SelectorElement::kTagUniversal);
                    ++pos;
                    break;
                }
                std::string name;
                pos = ParseKeyword(pos, name);
                if (name.empty()) {
                    SetError(start, 10, start);
                    pos = fail(start + 1);
                    remembered = pos;
                    continue;
                }
                const int16_t tag = mElementList->AddTag(name.c_str());
                // A tag number of 0 means the list has none for the name, and the selector fails
                // with message 5.
                if (!tag) {
                    SetError(pos, 5, start);
                    pos = fail(pos);
                    remembered = pos;
                    continue;
                }
                selector->AddElement(tag);
                break;
            }
        }
        const UniChar next = At(pos);
        // Before a combinator written without a space, remembered is set one short so that the
        // next round calls NewElement first. "a>b" then makes the same calls as "a > b", where the
        // space brings that about.
        remembered = (next == '>' || next == '~' || next == '+') ? pos - 1 : pos;
    }
    selector->Finished();
    return pos;
}
