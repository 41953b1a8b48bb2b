// tolm-dump: what the markup parser makes of a file.
//
//   tolm-dump --tokens [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//
// Prints the constructs the tokenizer hands to tree construction, one a line with the line
// and column reached, and writes the validity reports to standard error as
// "line:column kind code tag attribute text". The charset is sniffed from the bytes as a page
// load does, unless --charset names one.

#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/ParserTokenDump.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The document side of a dump: reports go to standard error; there is no page.
class DumpDocument final : public ParserDocument, public LListener {
public:
    long GetDocumentID() const override { return 1; }
    TreeDocument* GetTreeDocument() override { return nullptr; }
    void AddError(long, unsigned char kind, short column, short line, short code, short tag, short attribute,
                  const char* text, long) override {
        std::fprintf(stderr, "%d:%d %u %d %d %d %s\n", line, column, unsigned(kind), code, tag, attribute,
                     text ? text : "");
    }
    void SetDocumentNode(Node* root) override { mRoot = root; }
    const char* GetURL() override { return mURL.c_str(); }
    const PrefsCompatibility& GetCompatibilityPrefs() override { return Preferences::sCompatibility; }
    const PrefsDisplay& GetDisplayPrefs() override { return Preferences::sDisplay; }
    const PrefsScript& GetScriptPrefs() override { return Preferences::sScript; }
    void SetDoctypeKind(unsigned char) override {}
    void SetXHTMLDocument(bool on) override { mXHTML = on; }
    bool IsXHTMLDocument() const override { return mXHTML; }
    void SetStrict(bool) override {}
    bool IsServedAsXHTML() const override { return mServedAsXHTML; }
    bool FragmentsTakeDeclarations() const override { return false; }
    void ListenToMessage(MessageT, void*) override {}

    std::string mURL;
    bool mXHTML = false;
    bool mServedAsXHTML = false;
    ~DumpDocument() override { delete mRoot; }
    Node* mRoot = nullptr;  // the html element, owned as the page document owns it
};

int Usage() {
    std::fprintf(stderr, "usage: tolm-dump --tokens [--charset NAME] [--type html|xhtml|xml|text] FILE|-\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool tokens = false;
    std::string charset;
    std::string type = "html";
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tokens") {
            tokens = true;
        } else if (arg == "--charset" && i + 1 < argc) {
            charset = argv[++i];
        } else if (arg == "--type" && i + 1 < argc) {
            type = argv[++i];
        } else if (arg == "--tree") {
            std::fprintf(stderr, "tolm-dump: --tree needs tree construction, which this build does not have\n");
            return 2;
        } else if (file.empty() && (arg == "-" || arg[0] != '-')) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (!tokens || file.empty()) return Usage();

    std::vector<char> bytes;
    if (file == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tolm-dump: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ElementType elementType = kElementTypeHTML;
    if (type == "xhtml") elementType = kElementTypeXHTML;
    else if (type == "xml") elementType = kElementTypeXML;
    else if (type == "text") elementType = kElementTypeText;
    else if (type != "html") return Usage();

    UnicodeText text(false);
    text.AddData(bytes.data(), long(bytes.size()));
    text.DataFinished();
    if (charset.empty()) {
        const char* sniffed = Parser::GetCharset(&text);
        charset = sniffed && *sniffed ? sniffed : UnicodeText::PrefsToEncoding(UnicodeText::sDefaultEncoding);
    }
    text.SetInputEncoding(charset.c_str());
    text.StartConverting();

    ElementList vocabulary(1);
    vocabulary.SetTagType(elementType, 1);
    DumpDocument document;
    document.mURL = file == "-" ? "stdin" : file;
    document.mServedAsXHTML = elementType == kElementTypeXHTML;
    std::string out;
    {
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 0, 0, nullptr, 0);
        parser.SetTreeConstructionMaker(
            [&out](DocumentParser& thread) { return std::make_unique<ParserTokenDump>(thread, out); });
        parser.NewData();
        parser.DataFinished(0);
        while (!parser.IsFinished()) LThread::Yield();
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
