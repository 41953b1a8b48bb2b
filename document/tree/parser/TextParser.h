#pragma once

// TextParser: a plain-text document, shown as a page with a title made from the URL and the
// text in a preformatted element, one text per line.

#include "document/tree/parser/DocumentParser.h"

#include <string>

class TextParser : public DocumentParser {
public:
    using DocumentParser::DocumentParser;

    // The title of a text document at this URL (see CreateHeader).
    static std::string TitleFromURL(const char* url);

protected:
    void ParseData() override;

private:
    void CreateHeader();

    bool mHeaderMade = false;
};
