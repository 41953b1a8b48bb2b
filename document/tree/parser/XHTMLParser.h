#pragma once

// XHTMLParser: XHTML, also when it was served as XML with the XHTML namespace on its html
// element. "<" and "&" must be written as references.

#include "document/tree/parser/HTMLParser.h"

class XHTMLParser : public HTMLParser {
public:
    XHTMLParser(Parser* owner, UnicodeText* text, ElementList* vocabulary, unsigned char dataFinished,
                unsigned char cutShort, unsigned char fragmentMode, unsigned char downloadPresent);

    static bool CanParseDocument(UnicodeText* text, ElementType type);
    // Among the first five tags of the text, an html start tag carrying the XHTML namespace.
    static bool HasXHTMLNamespace(UnicodeText* text);
    bool LtAndAmpMustBeEncoded() const override;
};
