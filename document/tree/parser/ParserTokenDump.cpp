/*
 * Turns each tokenizer callback into one line appended to the caller's string. Begin writes the
 * position and kind, then the callback adds its names or quoted text and ends the line. Element
 * and attribute names go through Plain, which loses non-ASCII characters, while texts and
 * attribute values go through Quote, whose escapes keep a line break in the source from splitting
 * a record. Two callbacks do more than write: AddTagNode returns a tag id, and AddTextNode
 * releases text it was given to own.
 */
#include "document/tree/parser/ParserTokenDump.h"

#include "document/tree/parser/AttributeValues.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"

#include <cctype>
#include <cstdio>

ParserTokenDump::ParserTokenDump(DocumentParser& parser, std::string& out) : mParser(parser), mOut(out) {}

std::string ParserTokenDump::Quote(const UniChar* text, long length) {
    std::string out = "\"";
    for (long i = 0; i < length; ++i) {
        const UniChar c = text[i];
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c >= 32 && c < 127) {
                    out.push_back(char(c));
                } else {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
                    out += buffer;
                }
        }
    }
    return out + "\"";
}

namespace {
// Each unit of 128 or above becomes one question mark, so different non-ASCII names can look the
// same in the dump.
std::string Plain(const UniChar* text, long length) {
    std::string out;
    for (long i = 0; i < length; ++i) out.push_back(text[i] < 128 ? char(text[i]) : '?');
    return out;
}
}  // namespace

void ParserTokenDump::Begin(const char* kind) {
    mOut += std::to_string(mParser.GetLine()) + ":" + std::to_string(mParser.GetColumn()) + " " + kind;
}

short ParserTokenDump::AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                                  unsigned char selfClosing) {
    Begin("start ");
    mOut += Plain(name, length);
    for (short i = 0; i < count; ++i) {
        const AttributeValues& a = attributes[i];
        mOut += " " + Plain(a.name, a.nameLength);
        // A null value writes the bare name, while an empty one writes ="", so the two stay
        // distinct.
        if (a.value) mOut += "=" + Quote(a.value, a.valueLength);
        mOut += "@" + std::to_string(a.column);
    }
    if (selfClosing) mOut += " /";
    mOut += "\n";
    // The tag id decides how the content is read (script, style, textarea...).
    const std::string lower = [&] {
        std::string s = Plain(name, length);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    // The lookup uses the lower-case copy, so SCRIPT and script get the same id, while the dumped
    // line keeps the case it was given.
    return ElementList::FindTag(lower.c_str(), 1);
}

void ParserTokenDump::AddEndTagNode(const UniChar* name, long length) {
    Begin("end ");
    mOut += Plain(name, length) + "\n";
}

void ParserTokenDump::AddTextNode(UniChar* text, long length, unsigned char owned) {
    Begin("text ");
    mOut += Quote(text, length) + "\n";
    // Must come after Quote has read the text; when owned is zero the buffer stays with the
    // caller.
    if (owned) UnicodeText::FreeUniCharString(text);
}

void ParserTokenDump::AddCommentNode(const UniChar* text, long length) {
    Begin("comment ");
    mOut += Quote(text, length) + "\n";
}

// The position after "from" is the one passed in, written line first although column is the
// earlier parameter; the one from Begin is where the parser stands now.
void ParserTokenDump::AddCDATANode(const UniChar* text, long length, long column, long line) {
    Begin("cdata ");
    mOut += Quote(text, length) + " from " + std::to_string(line) + ":" + std::to_string(column) + "\n";
}

void ParserTokenDump::AddProcessingInfo(const UniChar* text, long length) {
    Begin("pi ");
    mOut += Quote(text, length) + "\n";
}

void ParserTokenDump::DocumentTypeRead(const UniChar* text, long length) {
    Begin("doctype ");
    mOut += Quote(text, length) + "\n";
}
