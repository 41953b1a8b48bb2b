/*
 * Holds the text of a style attribute as a list of declarations in written order, and reads and
 * changes single properties in it. The constructor splits the text, Get looks a property up, Set
 * rewrites the list, and GetText joins it again for the caller to store. Later declarations win
 * over earlier ones, so the order of the list carries meaning. What a shorthand covers comes from
 * the style sheet code: PartsOf names its longhands and Expand parses a value into them. Own and
 * Compose call each other to read a shorthand from its parts.
 */
#include "scripting/bridge/ScriptInlineStyle.h"

#include "document/controller/Document.h"
#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2Parser.h"
#include "document/style/CSS2Properties.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/StyleSheet.h"
#include "document/tree/NodeAttr.h"
#include "platform/text/UTF.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

std::u16string Trim(const std::u16string& text) {
    size_t from = 0;
    size_t to = text.size();
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    return text.substr(from, to - from);
}

// The shorthands whose value is made of their parts when the style has no declaration of
// them: the four sides (top, right, bottom, left) or the parts of one border.
struct Shorthand {
    const char16_t* name;
    bool sides;  // four sides, written as short as they repeat; else all parts in order
    // Shorthands with three parts leave the last slot null, and Compose skips it.
    const char16_t* parts[4];
};

// The order of the parts is the order in which Compose writes them, and for the four sides its
// shortening depends on it. The border shorthand is not in the table because Compose builds it
// from the four sides.
constexpr Shorthand kShorthands[] = {
    {u"margin", true, {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}},
    {u"padding", true, {u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}},
    {u"border-width", true, {u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width"}},
    {u"border-style", true, {u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style"}},
    {u"border-color", true, {u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color"}},
    {u"border-top", false, {u"border-top-width", u"border-top-style", u"border-top-color"}},
    {u"border-right", false, {u"border-right-width", u"border-right-style", u"border-right-color"}},
    {u"border-bottom", false, {u"border-bottom-width", u"border-bottom-style", u"border-bottom-color"}},
    {u"border-left", false, {u"border-left-width", u"border-left-style", u"border-left-color"}},
    {u"outline", false, {u"outline-width", u"outline-style", u"outline-color"}},
};

const Shorthand* FindShorthand(const std::u16string& name) {
    for (const Shorthand& s : kShorthands)
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

ScriptInlineStyle::ScriptInlineStyle(Document& document, const std::u16string& source) : mDocument(document) {
    // Declarations end at semicolons outside quotes and brackets.
    size_t start = 0;
    // In \"background: url(a;b); color: red\" the first semicolon is met at depth 1 and does not
    // split, so two declarations result.
    int depth = 0;
    char16_t quote = 0;
    auto add = [&](size_t end) {
        const std::u16string piece = source.substr(start, end - start);
        // Only the first colon splits, so a value such as url(a:b) stays whole. A piece without a
        // colon or with an empty name is dropped.
        const size_t colon = piece.find(u':');
        if (colon == std::u16string::npos) return;
        Declaration d{Trim(piece.substr(0, colon)), Trim(piece.substr(colon + 1))};
        // Only ASCII letters are lowered, which also keeps the argument of tolower within its
        // valid range.
        for (char16_t& c : d.name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
        if (!d.name.empty()) mDeclarations.push_back(std::move(d));
    };
    for (size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            // A stray closing bracket is ignored. If depth went below 0, no later semicolon would
            // be seen at depth 0 and the rest would run together.
            --depth;
        } else if (c == u';' && depth == 0) {
            add(i);
            start = i + 1;
        }
    }
    // The last declaration needs no semicolon. After a closing one the tail has no colon and add
    // drops it.
    add(source.size());
}

// Parses one declaration in a temporary style sheet and copies the results into strings, since the
// sheet goes away on return. An empty list means the parser kept nothing of the value, which Set
// takes as a refusal.
std::vector<ScriptInlineStyle::Declaration> ScriptInlineStyle::Expand(const std::u16string& name,
                                                                       const std::u16string& value) const {
    std::vector<Declaration> out;
    // Parsed as the page's own style sheets are (its mode decides unitless lengths).
    const std::u16string text = name + u": " + value;
    StyleSheet sheet(reinterpret_cast<const UniChar*>(text.data()), long(text.size()), &mDocument, kMediaAll,
                     mDocument.GetBaseURL(), true, 0, 0, false);
    CSS2Parser* parser = sheet.GetParser();
    CSS2Ruleset* ruleset = parser != nullptr ? parser->GetFirstRuleset() : nullptr;
    if (ruleset == nullptr) return out;
    for (CSS2Declaration* d = ruleset->GetFirstDeclaration(); d != nullptr; d = d->mNext) {
        const char* cssName = CSS2Properties::GetPropertyName(d->GetProperty());
        if (cssName == nullptr) continue;
        std::u16string part = UTF8ToUTF16(cssName);
        if (part == name) {
            // A longhand stands for itself, as written.
            out.push_back({name, value});
            continue;
        }
        std::string partValue;
        if (d->GetValueText(partValue)) out.push_back({std::move(part), UTF8ToUTF16(partValue)});
    }
    return out;
}

// Gives the names of the longhands of a shorthand. Own takes an empty list to mean that the
// property stands for itself.
std::vector<std::u16string> ScriptInlineStyle::PartsOf(const std::u16string& name) {
    std::vector<std::u16string> parts;
    const CSSPropertyID property = CSS2Properties::GetPropertyID(UTF16ToUTF8(name).c_str());
    for (CSSPropertyID part : CSS2Properties::GetLonghands(property))
        if (const char* partName = CSS2Properties::GetPropertyName(part)) parts.push_back(UTF8ToUTF16(partName));
    return parts;
}

std::optional<std::u16string> ScriptInlineStyle::Compose(const std::u16string& name) const {
    if (name == u"border") {
        // One text only when the four sides are alike.
        std::optional<std::u16string> first;
        for (const char16_t* side : {u"border-top", u"border-right", u"border-bottom", u"border-left"}) {
            std::optional<std::u16string> text = Compose(side);
            // Sides that differ or are incomplete cannot be said in one border text, so the answer
            // is none. Four times \"1px solid red\" gives that text, but one side of 2px gives
            // nothing.
            if (!text || (first && *first != *text)) return std::nullopt;
            first = text;
        }
        return first;
    }
    const Shorthand* s = FindShorthand(name);
    if (s == nullptr) return std::nullopt;
    std::vector<std::u16string> values;
    for (const char16_t* part : s->parts) {
        if (part == nullptr) continue;
        std::optional<std::u16string> value = Own(part);
        // One part without a value spoils the whole shorthand, as the text could not say which
        // part is absent.
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    if (s->sides) {
        // top right bottom left, shortened as CSS repeats them: a left like the right goes,
        // then a bottom like the top, then a right like the top.
        size_t count = 4;
        // The tests are nested because a side can be left out only when those after it are. 1px
        // 2px 1px 2px becomes \"1px 2px\", while 1px 2px 3px 2px keeps three values. Values are
        // compared as text, so 0 and 0px count as different.
        if (values[3] == values[1]) {
            count = 3;
            if (values[2] == values[0]) {
                count = 2;
                if (values[1] == values[0]) count = 1;
            }
        }
        values.resize(count);
    }
    std::u16string text;
    for (const std::u16string& v : values) {
        if (!text.empty()) text += u' ';
        text += v;
    }
    return text;
}

// Searches from the last declaration back, so the first one that names the property or covers it
// as a shorthand decides. Returns nothing when no declaration does either.
std::optional<std::u16string> ScriptInlineStyle::Own(const std::u16string& name) const {
    for (auto it = mDeclarations.rbegin(); it != mDeclarations.rend(); ++it) {
        if (it->name == name) {
            const std::vector<std::u16string> parts = PartsOf(name);
            if (parts.empty()) return it->value;
            // A part written after the shorthand changed it: it is made of its parts again.
            auto isPart = [&](const std::u16string& n) { return std::find(parts.begin(), parts.end(), n) != parts.end(); };
            // The base of a reverse iterator is the element after the one it refers to, so only
            // later declarations are looked at. In \"margin: 1px; margin-top: 2px\" the later
            // margin-top sends margin to Compose, which reads 2px, 1px, 1px, 1px and gives \"2px
            // 1px 1px\".
            for (auto later = it.base(); later != mDeclarations.end(); ++later) {
                const std::vector<std::u16string> laterParts = PartsOf(later->name);
                if (isPart(later->name) || std::any_of(laterParts.begin(), laterParts.end(), isPart)) {
                    if (std::optional<std::u16string> made = Compose(name)) return made;
                    // If the parts cannot be composed, the value written in the shorthand is
                    // returned after all.
                    break;
                }
            }
            return it->value;
        }
        // A shorthand after every declaration of the property gives its value.
        const std::vector<std::u16string> parts = PartsOf(it->name);
        if (std::find(parts.begin(), parts.end(), name) == parts.end()) continue;
        // If the shorthand's value does not yield this part, the search goes on to earlier
        // declarations.
        for (const Declaration& part : Expand(it->name, it->value))
            if (part.name == name) return part.value;
    }
    return std::nullopt;
}

std::optional<std::u16string> ScriptInlineStyle::Get(const std::u16string& name) const {
    // Own goes first, so a shorthand that was written keeps its own text. Compose serves the case
    // where only its parts were written.
    if (std::optional<std::u16string> value = Own(name)) return value;
    return Compose(name);
}

// An empty value removes the property and succeeds even if it was not there. A value that does not
// parse returns false before anything is changed.
bool ScriptInlineStyle::Set(const std::u16string& name, const std::u16string& value) {
    std::vector<Declaration> parts;
    if (!value.empty()) {
        parts = Expand(name, value);
        if (parts.empty()) return false;
    }
    // Every property this write gives a value (or removes): the property, its parts as this
    // value sets them, and all its parts.
    std::vector<std::u16string> covered{name};
    for (const Declaration& part : parts) covered.push_back(part.name);
    for (const std::u16string& part : PartsOf(name)) covered.push_back(part);
    auto isCovered = [&](const std::u16string& n) { return std::find(covered.begin(), covered.end(), n) != covered.end(); };

    std::vector<Declaration> kept;
    for (const Declaration& d : mDeclarations) {
        if (isCovered(d.name)) continue;
        const std::vector<std::u16string> dParts = PartsOf(d.name);
        // With \"margin: 1px\", setting margin-top to 2px replaces margin by its right, bottom and
        // left parts at 1px. Dropping margin whole would lose those three sides, and keeping it
        // would leave the old top in the text.
        if (std::any_of(dParts.begin(), dParts.end(), isCovered)) {
            // A shorthand this write changes in part becomes its other parts, in its place.
            for (const Declaration& p : Expand(d.name, d.value))
                if (!isCovered(p.name)) kept.push_back(p);
            continue;
        }
        kept.push_back(d);
    }
    // Added at the end, so no earlier declaration can override it. A property that is set again
    // therefore moves to the end of the list.
    if (!value.empty()) kept.push_back({name, value});
    mDeclarations = std::move(kept);
    return true;
}

std::u16string ScriptInlineStyle::GetText() const {
    std::u16string text;
    for (const Declaration& d : mDeclarations) {
        // Separators stand only between declarations, giving \"color: red; margin: 0\". The
        // constructor splits such a text back into the same list.
        if (!text.empty()) text += u"; ";
        text += d.name + u": " + d.value;
    }
    return text;
}
