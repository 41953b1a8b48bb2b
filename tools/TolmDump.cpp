// tolm-dump: what the markup parser makes of a file.
//
//   tolm-dump --tokens [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//   tolm-dump --tree [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//   tolm-dump --style [--css FILE]... [--charset NAME] [--type html|xhtml|xml|text] FILE|-
//   tolm-dump --boxes [--width W] [--height H] [--css FILE]... [--charset NAME] [--type ...] FILE|-
//   tolm-dump --tree|--style|--boxes --scripts ... FILE|-
//
// --tokens prints the constructs the tokenizer hands to tree construction, one a line with
// the line and column reached; --tree prints the repaired tree the parser builds, one node a
// line indented by depth (DumpTree); --style prints each element with its computed values
// that differ from the initial ones (DumpStyle); --boxes lays the page out in a view of W by H
// pixels (800 by 600 unless given) and prints its box tree, one box a line indented by depth,
// with the lines and runs of inline content (DumpBoxes). All write the validity reports to standard
// error as "line:column kind code tag attribute text". The charset is sniffed from the bytes
// as a page load does, unless --charset names one.
//
// --tree and --tokens parse the file alone; each element is styled by the real cascade while
// the tree is built, with the built-in sheets by the page's mode and its style attribute.
// --style and --boxes load the file into a page document (the browser's own, without a
// window, HeadlessPage): the page's style elements and linked style sheets (with their
// @import rules, loaded through the scheduler) become its sheets in document order as it
// parses, and the load completes after the document's first layout. Every --css file follows
// them and the preferred title is activated; --style then styles the whole tree again and
// prints it, --boxes lays the page out again when a --css file or a title came in and prints
// the boxes of its view of W by H pixels. The document's reports are written as
// "line:column kind code text".
//
// --scripts runs the page's scripts as the browser does (each page with a script window of
// its own): the file is loaded into a page document, and --tree prints the page's tree as its
// scripts left it (what document.write put in, where it put it). Script errors and alerts go
// to standard error.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/DocumentSetup.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptState.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutPage.h"
#include "document/values/CSSValue.h"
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
#include "net/load/DownloadMessages.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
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

// The file loaded into a page document as a download delivers it, then the --css files as
// more page sheets; null after saying why not.
bool LoadPage(HeadlessPage& headless, const std::string& file, const std::vector<char>& bytes,
              const std::string& charset, const std::string& type, const std::vector<std::string>& cssFiles,
              const std::vector<std::string>& cssTexts) {
    Document& page = headless.GetDocument();
    std::error_code ignored;
    const std::filesystem::path path =
        file == "-" ? std::filesystem::current_path(ignored) / "stdin" : std::filesystem::absolute(file, ignored);
    const std::string url = "file://localhost" + path.string();
    const char* mediaType = type == "xhtml"  ? "application/xhtml+xml"
                            : type == "xml"  ? "text/xml"
                            : type == "text" ? "text/plain"
                                             : "text/html";
    // The page's own sheets load as it parses.
    std::string error;
    const bool loaded =
        headless.LoadBytes(url.c_str(), mediaType, charset.empty() ? nullptr : charset.c_str(), bytes, 60, error);
    for (const std::string& report : headless.GetReports()) std::fprintf(stderr, "%s\n", report.c_str());
    if (!loaded) {
        std::fprintf(stderr, "tolm-dump: the page did not load: %s\n", error.c_str());
        return false;
    }
    for (size_t i = 0; i < cssTexts.size(); ++i) {
        UniChar* text = UnicodeText::NewUniCharStringFromUTF8(cssTexts[i].c_str(), long(cssTexts[i].size()));
        CURL cssURL(("file://localhost" + std::filesystem::absolute(cssFiles[i], ignored).string()).c_str());
        page.AddStyleSheet(text, text ? UnicodeText::UniCharStringLength(text) : 0, kCSSMediaAll, cssURL.GetURL(),
                           nullptr, 0, 1, nullptr, false, nullptr);
        UnicodeText::FreeUniCharString(text);
        HeadlessPage::PumpUntil([&] { return !page.HasPendingExternalFiles(); }, 60);
    }
    if (page.AlternativeStyleSheetCount() > 0) page.ActivateAlternateStyleSheet(page.GetPreferredStyleSheet());
    return true;
}

// --style: each element with its computed values once the page's sheets and the --css files
// are in.
int DumpStyleOfPage(const std::string& file, const std::vector<char>& bytes, const std::string& charset,
                    const std::string& type, const std::vector<std::string>& cssFiles,
                    const std::vector<std::string>& cssTexts) {
    HeadlessPage headless(0, 0);
    if (!LoadPage(headless, file, bytes, charset, type, cssFiles, cssTexts)) return 1;
    Document& page = headless.GetDocument();
    // Every element again, parents first, now that the --css sheets and the chosen title are known.
    NodeIterator walk(page.GetRootNode(), nullptr);
    for (Node* n = page.GetRootNode(); n; n = walk.GetNext())
        if (n->IsElement()) n->ApplyStyleSheets(0, 0, false);
    const std::string out = DumpStyle(page.GetRootNode(), page.GetElementList());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// --boxes: the page laid out by its document in a view of the size given, as the browser lays
// it out once its sheets are in.
int DumpBoxesOfPage(const std::string& file, const std::vector<char>& bytes, const std::string& charset,
                    const std::string& type, const std::vector<std::string>& cssFiles,
                    const std::vector<std::string>& cssTexts, long width, long height) {
    HeadlessPage headless{SInt32(width), SInt32(height)};
    if (!LoadPage(headless, file, bytes, charset, type, cssFiles, cssTexts)) return 1;
    Document& page = headless.GetDocument();
    // The --css sheets and a chosen alternative apply again to the whole page, which then
    // makes its generated content again and is laid out anew.
    if (!cssTexts.empty() || page.AlternativeStyleSheetCount() > 0) {
        page.Reflow(true, false);
        HeadlessPage::PumpUntil([&] { return !page.IsLayoutPending(); }, 60);
    }
    const std::string out = DumpBoxes(page.GetRootNode(), page.GetElementList());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// --tree --scripts: the page's tree once it has loaded and its scripts have run.
int DumpTreeOfPage(const std::string& file, const std::vector<char>& bytes, const std::string& charset,
                   const std::string& type) {
    HeadlessPage headless(800, 600);
    if (!LoadPage(headless, file, bytes, charset, type, {}, {})) return 1;
    Document& page = headless.GetDocument();
    // What a script wrote after the load (in onload) replaces the page: the dump is of the
    // written page once it has loaded.
    const long loadedID = page.GetDocumentID();
    bool replaced = false;
    HeadlessPage::PumpUntil(
        [&] {
            const auto* state = static_cast<const ScriptState*>(page.GetScriptState());
            if (state != nullptr && state->closePending) replaced = true;
            if (replaced && page.GetDocumentID() == loadedID) return false;
            return (state == nullptr || !state->closePending) && !page.IsParsing() && page.IsLoadComplete();
        },
        60);
    const std::string out = DumpTree(page.GetRootNode(), page.GetElementList());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// The script engine and the documents' script half while pages of the tool exist.
struct ScriptsOn {
    ScriptsOn() { ScriptBridge::Install(true); }
    ~ScriptsOn() { ScriptBridge::Install(false); }
    ScriptsOn(const ScriptsOn&) = delete;
    ScriptsOn& operator=(const ScriptsOn&) = delete;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: tolm-dump --tokens|--tree|--style|--boxes [--css FILE]... [--charset NAME]\n"
                 "                 [--width W] [--height H] [--type html|xhtml|xml|text] FILE|-\n"
                 "  --tokens  the tokenizer's constructs, one a line\n"
                 "  --tree    the repaired tree, one node a line, indented by depth\n"
                 "  --style   each element with its computed values that differ from the initial\n"
                 "            ones, after the page's style elements and the --css files\n"
                 "  --boxes   the page laid out in a W by H view (800 by 600), one box a line\n"
                 "  --scripts with --tree, --style or --boxes: the page's scripts run first\n"
                 "  reports go to standard error as \"line:column kind code tag attribute text\"\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool tokens = false;
    bool tree = false;
    bool style = false;
    bool boxes = false;
    bool scripts = false;
    long viewWidth = 800;
    long viewHeight = 600;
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
        } else if (arg == "--boxes") {
            boxes = true;
        } else if (arg == "--scripts") {
            scripts = true;
        } else if ((arg == "--width" || arg == "--height") && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || value < 0 || value > 1000000) {
                std::fprintf(stderr, "tolm-dump: %s needs a number of pixels from 0 to 1000000\n", arg.c_str());
                return 2;
            }
            (arg == "--width" ? viewWidth : viewHeight) = value;
        } else if (arg == "--css" && i + 1 < argc) {
            cssFiles.push_back(argv[++i]);
        } else if (file.empty() && (arg == "-" || arg[0] != '-')) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (int(tokens) + int(tree) + int(style) + int(boxes) != 1 || file.empty() ||
        (!cssFiles.empty() && !style && !boxes) || (scripts && tokens))
        return Usage();
    if ((tree || style || boxes) && !Parser::sDefaultTreeConstructionMaker) {
        std::fprintf(stderr,
                     "tolm-dump: --tree, --style and --boxes need tree construction, which this build does not have\n");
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
    if (type == "xhtml")
        elementType = kElementTypeXHTML;
    else if (type == "xml")
        elementType = kElementTypeXML;
    else if (type == "text")
        elementType = kElementTypeText;
    else if (type != "html")
        return Usage();
    std::optional<ScriptsOn> scriptsOn;
    if (scripts) scriptsOn.emplace();
    if (scripts && tree) return DumpTreeOfPage(file, bytes, charset, type);
    if (style) return DumpStyleOfPage(file, bytes, charset, type, cssFiles, cssTexts);
    // The generic families (serif, monospace...) stand for the browser's default fonts, as
    // they do when tolm-render draws the page.
    if (boxes) Preferences::SetDefaultFonts();
    if (boxes) return DumpBoxesOfPage(file, bytes, charset, type, cssFiles, cssTexts, viewWidth, viewHeight);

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
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
