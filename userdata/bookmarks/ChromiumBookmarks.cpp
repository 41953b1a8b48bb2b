/*
 * Converts a JSON bookmarks file into an HTML bookmark list. JsonReader first builds the whole
 * text into a tree of JsonValue, then ToHTML picks the known roots and AppendNode walks each one,
 * writing links and nested folders. IsChromiumBookmarks only looks at the start of the data and
 * parses nothing, so ToHTML can still refuse what it accepted. No HTML is written until the JSON
 * has been read to its end and has a roots object, so a false result leaves html empty.
 */
#include "userdata/bookmarks/ChromiumBookmarks.h"

#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The kind tells which of the other fields is filled. A Bool keeps only its kind, so true and
// false look the same afterwards.
struct JsonValue {
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string text;  // strings, and numbers as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // Members stay in file order and duplicates are kept, so the first of two equal names wins.
    // The pointer leads into this value and lasts only while the members are unchanged.
    const JsonValue* Member(std::string_view name) const {
        for (const auto& [key, value] : members)
            if (key == name) return &value;
        return nullptr;
    }
    // A missing member and one of another kind both give an empty view, so callers need no checks
    // of their own. The view points into the member's text.
    std::string_view String(std::string_view name) const {
        const JsonValue* value = Member(name);
        return value && value->kind == Kind::String ? std::string_view(value->text) : std::string_view();
    }
};

// Reads by moving mAt forward over a view, so the text must outlive the reader. mAt never passes
// the end of the text, which substr and the subtraction in Hex4 depend on. After a failure mAt
// stays where reading stopped, so a reader serves for one Parse.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : mText(text) {}

    bool Parse(JsonValue& value) {
        if (!Value(value, 0)) return false;
        SkipBlanks();
        // Blanks may follow the value, but anything else left over makes the whole text fail.
        return mAt == mText.size();
    }

private:
    void SkipBlanks() {
        while (mAt < mText.size() &&
               (mText[mAt] == ' ' || mText[mAt] == '\t' || mText[mAt] == '\r' || mText[mAt] == '\n'))
            ++mAt;
    }
    // A mismatch leaves mAt alone, so Value can try one word after another at the same place.
    bool Literal(std::string_view word) {
        if (mText.substr(mAt, word.size()) != word) return false;
        mAt += word.size();
        return true;
    }
    bool Hex4(uint32_t& unit) {
        if (mText.size() - mAt < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = mText[mAt++];
            unit <<= 4;
            // Each digit shifts the earlier ones up by four bits, so 00e9 gives 0xE9. Setting bit
            // 0x20 folds capital letters to small ones.
            if (IsAsciiDigit(c))
                unit |= uint32_t(c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                unit |= uint32_t((c | 0x20) - 'a' + 10);
            else
                return false;
        }
        return true;
    }
    bool String(std::string& out) {
        if (mAt >= mText.size() || mText[mAt] != '"') return false;
        ++mAt;
        while (mAt < mText.size()) {
            const char c = mText[mAt++];
            if (c == '"') return true;
            if (c != '\\') {
                // Bytes outside escapes are copied unchanged, so UTF-8 text passes through as it
                // is.
                out += c;
                continue;
            }
            if (mAt >= mText.size()) return false;
            const char escape = mText[mAt++];
            switch (escape) {
                case '"':
                case '\\':
                case '/': out += escape; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    if (unit >= 0xD800 && unit < 0xDC00 && mText.substr(mAt, 2) == "\\u") {
                        const size_t save = mAt;
                        mAt += 2;
                        uint32_t low = 0;
                        if (Hex4(low) && low >= 0xDC00 && low < 0xE000)
                            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        else
                            mAt = save;
                    }
                    UnicodeText::AppendUTF8(out, unit);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    // Expects a fresh value, since null returns without setting the kind. Arrays and objects
    // recurse with depth + 1, which bounds the stack used by deeply nested text.
    bool Value(JsonValue& value, int depth) {
        if (depth > ChromiumBookmarks::kMaxDepth) return false;
        SkipBlanks();
        if (mAt >= mText.size()) return false;
        const char c = mText[mAt];
        if (c == '{') {
            value.kind = JsonValue::Kind::Object;
            ++mAt;
            SkipBlanks();
            // The empty object is handled apart because the loop below insists on a key, which
            // also refuses a comma right before the closing brace.
            if (mAt < mText.size() && mText[mAt] == '}') {
                ++mAt;
                return true;
            }
            for (;;) {
                SkipBlanks();
                std::string key;
                if (!String(key)) return false;
                SkipBlanks();
                if (mAt >= mText.size() || mText[mAt++] != ':') return false;
                // The member is added first and its value read in place, which avoids moving a
                // finished subtree. The reference stays good because the nested call only adds to
                // that value's own vectors.
                value.members.emplace_back(std::move(key), JsonValue());
                if (!Value(value.members.back().second, depth + 1)) return false;
                SkipBlanks();
                if (mAt >= mText.size()) return false;
                const char next = mText[mAt++];
                if (next == '}') return true;
                if (next != ',') return false;
            }
        }
        if (c == '[') {
            value.kind = JsonValue::Kind::Array;
            ++mAt;
            SkipBlanks();
            if (mAt < mText.size() && mText[mAt] == ']') {
                ++mAt;
                return true;
            }
            for (;;) {
                value.items.emplace_back();
                if (!Value(value.items.back(), depth + 1)) return false;
                SkipBlanks();
                if (mAt >= mText.size()) return false;
                const char next = mText[mAt++];
                if (next == ']') return true;
                if (next != ',') return false;
            }
        }
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        if (Literal("true") || Literal("false")) {
            value.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (Literal("null")) return true;
        // Takes the run of characters a number can hold and keeps it as text, unconverted. An
        // empty run means that no kind of value starts here.
        const size_t start = mAt;
        while (mAt < mText.size() && (std::string_view("+-.eE0123456789").find(mText[mAt]) != std::string_view::npos))
            ++mAt;
        if (mAt == start) return false;
        value.kind = JsonValue::Kind::Number;
        value.text.assign(mText.substr(start, mAt - start));
        return true;
    }

    std::string_view mText;
    size_t mAt = 0;
};

// Quotes matter only inside an attribute, so names keep theirs. Line breaks turn into blanks in
// both cases, which keeps each entry on its own line.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += attribute ? "&gt;" : ">"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\r':
            case '\n': out += ' '; break;
            default: out += c;
        }
    }
}

// Microseconds since 1601-01-01 (as a decimal string) to seconds since 1970; 0 when unknown.
long long UnixSeconds(std::string_view microseconds) {
    long long value = 0;
    for (char c : microseconds) {
        // Stopping above 10^17 keeps the next step near 10^18, well within a long long. Any
        // character that is not a digit makes the date unknown.
        if (!IsAsciiDigit(c) || value > 1'000'000'000'000'000'000LL / 10) return 0;
        value = value * 10 + (c - '0');
    }
    // The two epochs lie 11644473600 seconds apart: 13300000000000000 becomes 13300000000 and then
    // 1655526400. An empty string gives a negative result and so 0.
    const long long seconds = value / 1000000 - 11644473600LL;
    return seconds > 0 ? seconds : 0;
}

void AppendDate(std::string& out, const JsonValue& node) {
    // An unknown date is 0, which leaves the attribute out.
    if (const long long seconds = UnixSeconds(node.String("date_added")))
        out += " ADD_DATE=\"" + std::to_string(seconds) + "\"";
}

// Writes one node and, for a folder, everything below it. A node of any other type is skipped
// together with its children. The toolbar flag marks this node alone, as children are passed
// false.
void AppendNode(std::string& out, const JsonValue& node, bool toolbar, int depth) {
    if (node.kind != JsonValue::Kind::Object || depth > ChromiumBookmarks::kMaxDepth) return;
    const std::string_view type = node.String("type");
    if (type == "url") {
        out += "<DT><A HREF=\"";
        AppendEscaped(out, node.String("url"), true);
        out += '"';
        AppendDate(out, node);
        out += '>';
        AppendEscaped(out, node.String("name"), false);
        out += "</A>\n";
        return;
    }
    if (type != "folder") return;
    out += "<DT><H3";
    AppendDate(out, node);
    if (toolbar) out += " PERSONAL_TOOLBAR_FOLDER=\"true\"";
    out += '>';
    AppendEscaped(out, node.String("name"), false);
    out += "</H3>\n<DL><p>\n";
    // A folder without a children array still gets its opening and closing list tags, so the
    // nesting stays balanced.
    if (const JsonValue* children = node.Member("children"); children && children->kind == JsonValue::Kind::Array)
        for (const JsonValue& child : children->items) AppendNode(out, child, false, depth + 1);
    out += "</DL><p>\n";
}

}  // namespace

bool ChromiumBookmarks::IsChromiumBookmarks(std::string_view data) {
    size_t at = 0;
    while (at < data.size() && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n')) ++at;
    // The quoted key must lie whole within the first 512 bytes, leading blanks included, which
    // keeps the test cheap for large files.
    return at < data.size() && data[at] == '{' && data.substr(0, 512).find("\"roots\"") != std::string_view::npos;
}

bool ChromiumBookmarks::ToHTML(std::string_view json, std::string& html) {
    html.clear();
    JsonValue file;
    if (!JsonReader(json).Parse(file) || file.kind != JsonValue::Kind::Object) return false;
    const JsonValue* roots = file.Member("roots");
    if (!roots || roots->kind != JsonValue::Kind::Object) return false;
    html =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<DL><p>\n";
    // The roots come out in this order whatever their order in the file, and an absent one is
    // skipped. The name is compared as a string_view because comparing the bare pointers would not
    // compare the text.
    for (const char* root : {"bookmark_bar", "other", "synced"})
        if (const JsonValue* node = roots->Member(root))
            AppendNode(html, *node, std::string_view(root) == "bookmark_bar", 0);
    html += "</DL><p>\n";
    return true;
}
