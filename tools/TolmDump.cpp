// tolm-dump: what the markup parser makes of a file.
//
//   tolm-dump --tokens [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//   tolm-dump --tree [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//   tolm-dump --style [--css FILE]... [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//
// --tokens prints the constructs the tokenizer hands to tree construction, one a line with
// the line and column reached; --tree prints the repaired tree the parser builds, one node a
// line indented by depth (DumpTree); --style prints each element with its computed values
// that differ from the initial ones (DumpStyle). All write the validity reports to standard
// error as "line:column kind code tag attribute text". The charset is sniffed from the bytes
// as a page load does, unless --charset names one.
//
// Each element is styled by the real cascade while the tree is built: the built-in sheets by
// the page's mode, and its style attribute. There is no page document: --style then takes
// the page's style elements (and every --css file, in order, after them) as page sheets and
// styles the whole tree again, as a page does once its sheets have arrived. Nothing is
// loaded: link elements and @import rules are not followed, and there is no layout, so
// positioned and floating elements do not change the tree's repairs.

#include "document/style/StyleDump.h"
#include "document/style/StyleSheetSet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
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
    void SetDoctypeKind(unsigned char kind) override {
        mDoctypeKind = kind;
        UpdateDoctypeLevel();
    }
    void SetXHTMLDocument(bool on) override { mXHTML = on; }
    bool IsXHTMLDocument() const override { return mXHTML; }
    void SetStrict(bool on) override {
        mStrict = on;
        UpdateDoctypeLevel();
    }
    bool IsServedAsXHTML() const override { return mServedAsXHTML; }
    bool FragmentsTakeDeclarations() const override { return false; }
    void ListenToMessage(MessageT, void*) override {}

    // A transitional or unversioned document type stays in quirks mode (levels 1 to 3).
    void UpdateDoctypeLevel() { mSheets.SetDoctypeLevel(mStrict ? mDoctypeKind : std::min<long>(mDoctypeKind, 3)); }

    StyleSheetSet mSheets;
    std::string mURL;
    unsigned char mDoctypeKind = 0;
    bool mStrict = false;
    bool mXHTML = false;
    bool mServedAsXHTML = false;
    ~DumpDocument() override { delete mRoot; }
    Node* mRoot = nullptr;  // the html element, owned as the page document owns it
};

// The bytes of a file, or of standard input for "-"; false after saying why not.
bool ReadInput(const std::string& file, std::vector<char>& bytes) {
    if (file == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        std::fprintf(stderr, "tolm-dump: cannot read %s: it is a folder\n", file.c_str());
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tolm-dump: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
        return false;
    }
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolm-dump: cannot read %s: %s\n", file.c_str(), e.what());
        return false;
    }
    return true;
}

// The text of the page's style elements for the screen, in document order.
std::vector<std::string> StyleElementTexts(Node* root) {
    std::vector<std::string> texts;
    NodeIterator walk(root, nullptr);
    for (Node* n = root; n; n = walk.GetNext()) {
        if (!n->IsElement() || n->GetTag() != kTagStyle) continue;
        if (NodeAttr* media = n->GetAttribute(int16_t(kAttrMedia))) {
            const UniChar* value = media->GetSourceValue();
            char* narrow = value ? UnicodeText::UnicodeToUTF8(value, -1) : nullptr;
            const std::string m = narrow ? narrow : "";
            std::free(narrow);
            if (!m.empty() && m.find("screen") == std::string::npos && m.find("all") == std::string::npos) continue;
        }
        std::string text;
        for (Node* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
            if (c->GetNodeType() != kNodeTypeText && c->GetNodeType() != kNodeTypeCDATA) continue;
            auto* part = static_cast<NodeText*>(c);
            char* narrow = part->GetText() ? UnicodeText::UnicodeToUTF8(part->GetText(), part->GetLength()) : nullptr;
            if (narrow) text += narrow;
            std::free(narrow);
        }
        texts.push_back(text);
    }
    return texts;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tolm-dump --tokens|--tree|--style [--css FILE]... [--charset NAME]\n"
                 "                 [--type html|xhtml|xml|text] FILE|-\n"
                 "  --tokens  the tokenizer's constructs, one a line\n"
                 "  --tree    the repaired tree, one node a line, indented by depth\n"
                 "  --style   each element with its computed values that differ from the initial\n"
                 "            ones, after the page's style elements and the --css files\n"
                 "  reports go to standard error as \"line:column kind code tag attribute text\"\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool tokens = false;
    bool tree = false;
    bool style = false;
    std::vector<std::string> cssFiles;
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
        } else if (arg == "--style") {
            style = true;
        } else if (arg == "--css" && i + 1 < argc) {
            cssFiles.push_back(argv[++i]);
        } else if (file.empty() && (arg == "-" || arg[0] != '-')) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (int(tokens) + int(tree) + int(style) != 1 || file.empty() || (!cssFiles.empty() && !style)) return Usage();
    if ((tree || style) && !Parser::sDefaultTreeConstructionMaker) {
        std::fprintf(stderr, "tolm-dump: --tree and --style need tree construction, which this build does not have\n");
        return 2;
    }

    std::vector<char> bytes;
    if (!ReadInput(file, bytes)) return 1;
    std::vector<std::string> cssTexts;
    for (const std::string& css : cssFiles) {
        std::vector<char> cssBytes;
        if (!ReadInput(css, cssBytes)) return 1;
        cssTexts.emplace_back(cssBytes.begin(), cssBytes.end());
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
    SetDefaultCascadeDocument(&document.mSheets);
    document.mSheets.SetURL(document.mURL);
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
    if (style && document.mRoot) {
        for (const std::string& sheet : StyleElementTexts(document.mRoot)) document.mSheets.AddPageStyleSheet(sheet);
        for (size_t i = 0; i < cssTexts.size(); ++i) document.mSheets.AddPageStyleSheet(cssTexts[i], cssFiles[i]);
        // Every element again, parents first, now that the page's sheets are known.
        NodeIterator walk(document.mRoot, nullptr);
        for (Node* n = document.mRoot; n; n = walk.GetNext())
            if (n->IsElement()) n->ApplyStyleSheets(0, 0, false);
        out = DumpStyle(document.mRoot, &vocabulary);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
