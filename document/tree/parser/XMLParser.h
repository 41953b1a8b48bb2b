#pragma once

// XMLParser: XML documents (and every forced-XML parse: script-made XML documents and the
// results of script HTTP requests). Every element needs its end tag.

#include "document/tree/parser/DocumentParser.h"

class XMLParser : public DocumentParser {
public:
    XMLParser(Parser* owner, UnicodeText* text, ElementList* vocabulary, unsigned char dataFinished,
              unsigned char cutShort, unsigned char fragmentMode, unsigned char downloadPresent);

    static bool CanParseDocument(UnicodeText* text, ElementType type);
    bool LtAndAmpMustBeEncoded() const override;
};
