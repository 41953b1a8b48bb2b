// The four parse threads: HTMLParser, XHTMLParser, XMLParser and TextParser.

#include "document/tree/parser/HTMLParser.h"
#include "document/tree/parser/TextParser.h"
#include "document/tree/parser/XHTMLParser.h"
#include "document/tree/parser/XMLParser.h"

#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserDocument.h"
#include "foundation/UnicodeText.h"

#include <cstring>

// ---- HTMLParser ----

bool HTMLParser::CanParseDocument(UnicodeText*, ElementType type) {
    // The type alone decides and the text is not looked at. XHTMLParser accepts the XHTML type
    // too, so the two overlap there.
    return type == kElementTypeHTML || type == kElementTypeXHTML;
}

// Without a vocabulary the answer is 1 for every tag. TreeBuilder takes 2 to mean an element
// without content, so no element counts as empty then.
int32_t HTMLParser::GetEndTagStatus(short tag, unsigned char force) const {
    return GetVocabulary() ? GetVocabulary()->GetEndTagStatus(tag, force) : 1;
}

// ---- XHTMLParser ----

XHTMLParser::XHTMLParser(Parser* owner, UnicodeText* text, ElementList* vocabulary, unsigned char dataFinished,
                         unsigned char cutShort, unsigned char fragmentMode, unsigned char downloadPresent)
    : HTMLParser(owner, text, vocabulary, dataFinished, cutShort, fragmentMode, downloadPresent) {
    // The flag is set only for a vocabulary of the XML type. TreeBuilder::AddTagNode reads it at
    // the first start tag of a page without a declaration and then turns the XHTML rules on.
    if (vocabulary) {
        if (vocabulary->GetTagType() == kElementTypeXML) mXHTMLWithXMLVocabulary = true;
        vocabulary->SetLanguage(0xE00);
    }
}

// Searches the raw text before any parsing, so it counts each opening angle bracket, comments and
// declarations included, and gives up after five. With an XML declaration and a doctype in front,
// the html tag is the third.
bool XHTMLParser::HasXHTMLNamespace(UnicodeText* text) {
    if (!text || !text->mText) return false;
    const UniChar* t = text->mText;
    const long n = text->mTextLength;
    static const char kNamespace[] = "xmlns=\"http://www.w3.org/1999/xhtml\"";
    const long namespaceLength = long(std::strlen(kNamespace));
    int tags = 0;
    for (long i = 0; i < n && tags < 5; ++i) {
        if (t[i] != '<') continue;
        ++tags;
        // The five characters after the bracket must all lie inside the text, hence the bound. The
        // name has to be followed by a space, so a tag without attributes or with a line break
        // there does not match.
        if (i + 5 >= n || UnicodeText::UniCharStringNICompare("html ", t + i + 1, 5) != 0) continue;
        // Stays inside this one tag: a closing bracket, a new opening bracket or a zero character
        // ends the search, and a namespace on a later element does not count.
        for (long j = i + 6; j < n && t[j] != '>' && t[j] != '<' && t[j] != 0; ++j) {
            if (j + namespaceLength <= n &&
                UnicodeText::UniCharStringNICompare(kNamespace, t + j, namespaceLength) == 0)
                return true;
        }
    }
    return false;
}

bool XHTMLParser::CanParseDocument(UnicodeText* text, ElementType type) {
    if (type == kElementTypeXHTML) return true;
    if (type == kElementTypeXML) return HasXHTMLNamespace(text);
    return false;
}

bool XHTMLParser::LtAndAmpMustBeEncoded() const { return true; }

// ---- XMLParser ----

XMLParser::XMLParser(Parser* owner, UnicodeText* text, ElementList* vocabulary, unsigned char dataFinished,
                     unsigned char cutShort, unsigned char fragmentMode, unsigned char downloadPresent)
    : DocumentParser(owner, text, vocabulary, dataFinished, cutShort, fragmentMode, downloadPresent) {
    mXMLDocument = true;
}

// The counterpart of XHTMLParser::CanParseDocument for the XML type: exactly one of the two
// accepts a given text. Null text has no namespace to find and falls to this parser.
bool XMLParser::CanParseDocument(UnicodeText* text, ElementType type) {
    if (type != kElementTypeXML) return false;
    if (!text || !text->mText) return true;
    return !XHTMLParser::HasXHTMLNamespace(text);
}

bool XMLParser::LtAndAmpMustBeEncoded() const { return true; }

// ---- TextParser ----

std::string TextParser::TitleFromURL(const char* url) {
    if (!url) return {};
    const std::string text(url);
    const size_t slash = text.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t end = text.find_first_of("?#", start);
    if (end == std::string::npos) end = text.size();
    std::string title = text.substr(start, std::min<size_t>(end - start, 255));
    if (title.size() == 1) return text.substr(0, std::min<size_t>(start + 1, 255));
    return title;
}

void TextParser::CreateHeader() {
    // Marks the declaration as seen before the first tag goes in. Otherwise TreeBuilder would take
    // the title for the first tag of a page without a doctype and report that.
    mDoctypeSeen = true;
    if (GetVocabulary()) GetVocabulary()->SetLanguage(0x1FF);
    ParserDocument* document = GetDocument();
    const std::string title = TitleFromURL(document ? document->GetURL() : nullptr);
    UniChar* titleText = UnicodeText::NewUniCharString(title.c_str(), long(title.size()));

    static const UniChar kTitle[] = {'t', 'i', 't', 'l', 'e'};
    static const UniChar kBody[] = {'b', 'o', 'd', 'y'};
    static const UniChar kPre[] = {'p', 'r', 'e'};
    static const char kPreStyle[] = "font-family: monospace; white-space:pre-wrap; font-size:100%;";
    TreeConstruction* tree = GetTreeConstruction();
    if (tree) {
        tree->AddTagNode(kTitle, 5, nullptr, 0, 0);
        if (titleText) tree->AddTextNode(titleText, long(title.size()), 0);
        tree->AddEndTagNode(kTitle, 5);
        tree->AddTagNode(kBody, 4, nullptr, 0, 0);
        AttributeValues style;
        style.name = UnicodeText::NewUniCharString("style", 5);
        style.nameLength = 5;
        style.value = UnicodeText::NewUniCharString(kPreStyle, long(std::strlen(kPreStyle)));
        style.valueLength = long(std::strlen(kPreStyle));
        // The pre element gets no end tag here, so it stays open and the text from ParseData goes
        // into it.
        tree->AddTagNode(kPre, 3, &style, 1, 0);
        UnicodeText::FreeUniCharString(style.name);
        UnicodeText::FreeUniCharString(style.value);
    }
    UnicodeText::FreeUniCharString(titleText);
    mHeaderMade = true;
}

// The header flag keeps a further call from building the title, body and pre again.
void TextParser::ParseData() {
    if (!mHeaderMade) CreateHeader();
    RefreshWindow();
    long position = 0;
    long pieceStart = 0;
    UniChar c;
    static UniChar kLineFeed = 10;
    while (GetOwner() && ReadChar(position, c)) {
        if (IsStopRequested()) return;
        // Each line goes in as one text and its break as a separate line feed. For ab, CR, LF, cd
        // the first text covers positions 0 to 2, the LF at 3 is skipped, one line feed is added
        // and the next piece starts at 4. A form feed ends a piece but adds no break.
        if (c == 10 || c == 13 || c == 12) {
            if (position > pieceStart)
                AddTextNode(const_cast<UniChar*>(Window() + pieceStart), position - pieceStart, 0);
            UniChar next;
            if (c == 13 && ReadChar(position + 1, next) && next == 10) ++position;
            if (c != 12) AddTextNode(&kLineFeed, 1, 0);
            pieceStart = ++position;
            continue;
        }
        ++position;
    }
    // The last line may have no break after it, so what is left since the last piece is added
    // here.
    if (position > pieceStart) AddTextNode(const_cast<UniChar*>(Window() + pieceStart), position - pieceStart, 0);
}
