#pragma once

// HTMLParser: the parse thread of HTML and XHTML documents; end tags are required or
// optional as the vocabulary says.

#include "document/tree/parser/DocumentParser.h"

class HTMLParser : public DocumentParser {
public:
    using DocumentParser::DocumentParser;

    static bool CanParseDocument(UnicodeText* text, ElementType type);
    int32_t GetEndTagStatus(short tag, unsigned char force) const override;
};
