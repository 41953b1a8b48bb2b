#include "zeph/ZephSourceText.h"

#include <cstdio>

namespace {

bool IsSeparator(char16_t c) { return c == 0x2028 || c == 0x2029; }

// After an escaping backslash ("\ሴ") the escape takes the backslash's place: an escaped
// character that is no escape letter is the character itself, and the engine reads the \u form
// as the character in a string and a pattern alike (kept, the backslash would escape itself).
void Escape(std::string& out, char16_t c, bool escaped) {
    if (escaped) out.pop_back();
    char units[8];
    std::snprintf(units, sizeof units, "\\u%04X", unsigned(c));
    out += units;
}

// A unit outside a string literal of a page, or anywhere in the other forms; escaped: the unit
// before it is a backslash that escapes it.
void Put(std::string& out, char16_t c, ZephSourceForm form, bool inString, bool escaped) {
    if (c == 0 && form != ZephSourceForm::kPage) {
        if (form == ZephSourceForm::kEval) Escape(out, c, escaped);
    } else if (IsSeparator(c) && !inString) {
        out.push_back('\n');
    } else if (c > 255) {
        Escape(out, c, escaped);
    } else if (c == 0xA0 && form == ZephSourceForm::kPage && !inString) {
        out.push_back(' ');
    } else {
        out.push_back(char(c));
    }
}

// A point before match( that does not follow "this".
bool RewritesMatch(const char16_t* text, size_t length, size_t i) {
    if (text[i] != '.' || i < 4 || i + 6 >= length) return false;
    static const char kMatch[] = "match(";
    for (size_t k = 0; k < 6; ++k) {
        if (text[i + 1 + k] != char16_t(kMatch[k])) return false;
    }
    return !(text[i - 4] == 't' && text[i - 3] == 'h' && text[i - 2] == 'i' && text[i - 1] == 's');
}

std::string PageToZeph(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    // Where the text stands: in code, a string (quote), a line comment or a block comment. The
    // separators end lines in code and comments; in a string they stay the characters they are.
    enum class At { Code, String, LineComment, BlockComment };
    At at = At::Code;
    char16_t quote = 0;
    bool escapes = false;  // the unit before is a backslash in code (a pattern's) escaping this one
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < length ? text[i + 1] : 0;
        const bool escaped = escapes;
        escapes = false;
        switch (at) {
            case At::String:
                if (c == '\\' && i + 1 < length) {
                    // An escaped unit stays in the string (an escaped separator continues the line).
                    out.push_back('\\');
                    ++i;
                    if (IsSeparator(next))
                        out.push_back('\n');
                    else if (next > 255)
                        Escape(out, next, true);
                    else
                        out.push_back(char(next));
                    continue;
                }
                if (c == quote || c == '\n' || c == '\r') at = At::Code;
                break;
            case At::LineComment:
                if (c == '\n' || c == '\r' || IsSeparator(c)) at = At::Code;
                break;
            case At::BlockComment:
                if (c == '*' && next == '/') {
                    out += "*/";
                    ++i;
                    at = At::Code;
                    continue;
                }
                break;
            case At::Code:
                if (c == '"' || c == '\'') {
                    at = At::String;
                    quote = c;
                } else if (c == '/' && (next == '/' || next == '*')) {
                    at = next == '/' ? At::LineComment : At::BlockComment;
                    out.push_back('/');
                    out.push_back(char(next));
                    ++i;
                    continue;
                } else if (c == '.' && RewritesMatch(text, length, i)) {
                    out += ".toString().";
                    continue;
                }
                break;
        }
        Put(out, c, ZephSourceForm::kPage, at == At::String, escaped);
        escapes = at == At::Code && c == '\\' && !escaped;
    }
    return out;
}

}  // namespace

std::string UnicodeToZeph(const char16_t* text, size_t length, ZephSourceForm form) {
    if (text == nullptr) return {};
    if (form == ZephSourceForm::kPage) return PageToZeph(text, length);
    std::string out;
    out.reserve(length);
    bool escaped = false;
    for (size_t i = 0; i < length; ++i) {
        Put(out, text[i], form, false, escaped);
        escaped = text[i] == '\\' && !escaped;
    }
    return out;
}
