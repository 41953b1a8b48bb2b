// tolm-dump: what the markup parser makes of a file.
//
//   tolm-dump --tokens [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//   tolm-dump --tree [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//
// --tokens prints the constructs the tokenizer hands to tree construction, one a line with
// the line and column reached; --tree prints the repaired tree the parser builds, one node a
// line indented by depth (DumpTree). Both write the validity reports to standard error as
// "line:column kind code tag attribute text". The charset is sniffed from the bytes as a page
// load does, unless --charset names one.
//
// The tree's repairs follow each element's display. FIXME: until the style engine computes
// it, --tree takes the HTML 4 default display of each tag, overridden by display, position
// and float in the style attribute (the test fakes' FakeTreeServices); style sheets are not
// read. A build without the test fakes has no --tree.

#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/ParserTokenDump.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifdef TOLM_DUMP_DEFAULT_DISPLAY
#include "tests/fakes/FakeTreeServices.h"
#endif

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
    std::fprintf(stderr,
                 "usage: tolm-dump --tokens|--tree [--charset NAME] [--type html|xhtml|xml|text] FILE|-\n"
                 "  --tokens  the tokenizer's constructs, one a line\n"
                 "  --tree    the repaired tree, one node a line, indented by depth; each element's\n"
                 "            display is its HTML 4 default (or display/position/float in its style\n"
                 "            attribute): style sheets are not applied yet\n"
                 "  reports go to standard error as \"line:column kind code tag attribute text\"\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool tokens = false;
    bool tree = false;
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
            tree = true;
        } else if (file.empty() && (arg == "-" || arg[0] != '-')) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (tokens == tree || file.empty()) return Usage();
    if (tree) {
#ifndef TOLM_DUMP_DEFAULT_DISPLAY
        std::fprintf(stderr, "tolm-dump: --tree needs the default display of the test fakes, which this build "
                             "does not have (configure with TOLM_BUILD_TESTS)\n");
        return 2;
#endif
        if (!Parser::sDefaultTreeConstructionMaker) {
            std::fprintf(stderr, "tolm-dump: --tree needs tree construction, which this build does not have\n");
            return 2;
        }
    }

    std::vector<char> bytes;
    if (file == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::error_code error;
        if (std::filesystem::is_directory(file, error)) {
            std::fprintf(stderr, "tolm-dump: cannot read %s: it is a folder\n", file.c_str());
            return 1;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tolm-dump: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
            return 1;
        }
        try {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tolm-dump: cannot read %s: %s\n", file.c_str(), e.what());
            return 1;
        }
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
    std::string failure;
#ifdef TOLM_DUMP_DEFAULT_DISPLAY
    FakeTreeServices services;  // the default display (see the FIXME above)
#endif
    {
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 0, 0, nullptr, 0);
        if (tokens) {
            parser.SetTreeConstructionMaker(
                [&out](DocumentParser& thread) { return std::make_unique<ParserTokenDump>(thread, out); });
        } else {
            parser.SetTreeConstructionMaker([&failure](DocumentParser& thread) {
                return std::make_unique<TreeConstructionWatch>(Parser::sDefaultTreeConstructionMaker(thread), failure);
            });
        }
        parser.NewData();
        parser.DataFinished(0);
        while (!parser.IsFinished() && failure.empty()) LThread::Yield();
    }
    if (!failure.empty()) {
        // The parse ended half-way: its tree would be wrong.
        std::fprintf(stderr, "tolm-dump: tree construction failed: %s\n", failure.c_str());
        return 1;
    }
    if (tree) out = DumpTree(document.mRoot, &vocabulary);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
