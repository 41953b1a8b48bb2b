// tolm-render: a local page drawn headless to a PNG.
//
//   tolm-render [--width W] [--height H] [--scroll Y] [--fonts FONTS.CONF] [--minimum-font-size N] [--colours]
//               [--script-wait S] FILE|file:URL OUT.png
//   tolm-render [options] --batch
//
// The page is loaded into a page document as the browser loads it (its linked and imported
// style sheets with it) and laid out in a view of W by H pixels (800 by 600 unless given),
// then drawn on a white canvas of that size in the painting order of the page, and the canvas
// written as a PNG. The page's scripts run as they do in the browser.
// --fonts pins the fonts to a fontconfig file (so the reference tests draw with the fonts they
// expect); FONTCONFIG_FILE in the environment does the same. Plug-ins in the plug-in folders show
// their content once their streams have ended. --minimum-font-size sets the reader's
// minimum font size (the browser's setting, 9 unless given): 0 draws every size as the page asks. The file's type comes from its
// name as a local load gives it (.xht and .xhtml are XHTML). --colours prints "colours: 1" when the whole
// picture is one colour and "colours: many" otherwise (a reference test whose rendering drew
// nothing must not count as a match). Exits 1 with a message when the page cannot be read,
// laid out or written.
// --batch draws many pages in one run (the reference tests draw thousands, and starting the
// program costs more than most pages): each line of the standard input is a page and its PNG
// separated by a tab, and each is answered by one line: "done" (with " colours: 1" or
// " colours: many" under --colours) or "failed: " and the message.
// A page whose root element has the class "reftest-wait" (a reference test finishing itself
// from a script) is drawn once its scripts have taken that class away, or after S seconds
// (--script-wait, 10 unless given).

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/NodePainter.h"
#include "document/tree/Node.h"
#include "document/tree/parser/Parser.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/PluginDownload.h"
#include "media/plugins/Plugins.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Memory.h"
#include "scripting/bridge/ScriptBridge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: tolm-render [--width W] [--height H] [--scroll Y] [--fonts FONTS.CONF] [--minimum-font-size N] "
        "[--colours] [--script-wait S] FILE|file:URL OUT.png\n"
        "       tolm-render [options] --batch   (lines of FILE<tab>OUT.png on the standard input)\n");
    return 2;
}

struct View {
    long width = 800, height = 600, scroll = 0;
    bool colours = false;
    double scriptWait = 10;
};

// A reference test that reaches the state to be drawn through its scripts marks its root with
// the class "reftest-wait" and takes the mark away when it is there.
bool WaitsForScripts(Node* root) {
    const UniChar* classes = root->GetClassAttribute();
    std::string word;
    for (const UniChar* c = classes; c; ++c) {
        if (*c == 0 || *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f') {
            if (word == "reftest-wait") return true;
            if (*c == 0) break;
            word.clear();
        } else {
            word += *c < 0x80 ? char(*c) : '?';
        }
    }
    return false;
}

// Draws one page into a PNG: "" when done, else why not. *oneColour tells whether the whole
// picture is one colour.
std::string RenderPage(const View& view, const std::string& input, const std::string& output, bool* oneColour) {
    // A file: URL names a local file; other schemes need the network, which this tool leaves out.
    std::string url = input;
    if (input.rfind("file:", 0) != 0) {
        if (input.find("://") != std::string::npos) return "only local files and file: URLs can be drawn: " + input;
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(input, error);
        if (error || !std::filesystem::is_regular_file(path, error)) return "cannot read " + input;
        CURL local;
        CURL::MacPathToURL(FSSpec(path.string()), local);
        url = local.GetURL() ? local.GetURL() : "";
    }
    HeadlessPage page{int32_t(view.width), int32_t(view.height)};
    std::string failure;
    if (!page.Load(url.c_str(), 60, failure)) return "cannot load " + input + ": " + failure;
    // Plug-ins get their streams after the page has loaded.
    (void)HeadlessPage::PumpUntil([] { return PluginDownload::sDownloads.empty(); }, 30);
    Node* root = page.GetDocument().GetRootNode();
    if (!root) return input + " has no content";
    if (WaitsForScripts(root)) {
        // A script may replace the document (document.open, a navigation) while we wait, which
        // frees the old root: each check looks the root up afresh, and waits on until the new
        // document has loaded.
        (void)HeadlessPage::PumpUntil(
            [&page] {
                Node* current = page.GetDocument().GetRootNode();
                return current != nullptr && page.GetDocument().IsLoadComplete() && !WaitsForScripts(current);
            },
            view.scriptWait);
        (void)page.WaitForLayout(10);
        root = page.GetDocument().GetRootNode();
        if (!root) return input + " has no content";
    }
    if (view.scroll > 0) {
        SInt32 pageWidth = 0, pageHeight = 0;
        page.GetDocument().GetDocumentSize(pageWidth, pageHeight);
        page.GetDocument().SetScrollPosition(
            0, int32_t(std::max<long>(0, std::min<long>(view.scroll, pageHeight - view.height))));
    }
    GrafPort canvas{int32_t(view.width), int32_t(view.height)};
    {
        StPortSaver saver;
        SetPort(&canvas);
        Rect update{0, 0, int32_t(view.height), int32_t(view.width)};
        NodePainter::Draw(root, update);
    }
    if (canvas.WritePNG(output) != noErr) return "cannot write " + output;
    if (oneColour != nullptr) {
        const std::vector<uint32_t> pixels = canvas.CopyPixels();
        *oneColour = std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels.front(); });
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    KeepLargeBlocksInHeap();  // each page's surface and pixel copy
    View view;
    std::string input, output;
    bool batch = false;
    long minimumFontSize = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--width" || arg == "--height") && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || value < 1 || value > 16384) {
                std::fprintf(stderr, "tolm-render: %s needs a number of pixels from 1 to 16384\n", arg.c_str());
                return 2;
            }
            (arg == "--width" ? view.width : view.height) = value;
        } else if (arg == "--scroll" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            view.scroll = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || view.scroll < 0 || view.scroll > INT32_MAX) {
                std::fprintf(stderr, "tolm-render: --scroll needs a number of pixels from 0\n");
                return 2;
            }
        } else if (arg == "--minimum-font-size" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            minimumFontSize = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || minimumFontSize < 0 || minimumFontSize > 255) {
                std::fprintf(stderr, "tolm-render: --minimum-font-size needs a number of points from 0 to 255\n");
                return 2;
            }
        } else if (arg == "--script-wait" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            view.scriptWait = std::strtod(argv[++i], &end);
            if (errno || !end || *end || !(view.scriptWait >= 0 && view.scriptWait <= 600)) {
                std::fprintf(stderr, "tolm-render: --script-wait needs a number of seconds from 0 to 600\n");
                return 2;
            }
        } else if (arg == "--fonts" && i + 1 < argc) {
            // fontconfig finds the file only by an absolute path, and without one it quietly
            // draws with whatever it finds: a missing file is refused here.
            std::error_code error;
            const std::filesystem::path fonts = std::filesystem::absolute(argv[++i], error);
            if (error || !std::filesystem::is_regular_file(fonts, error)) {
                std::fprintf(stderr, "tolm-render: cannot read the fonts file %s\n", argv[i]);
                return 2;
            }
            setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
        } else if (arg == "--colours") {
            view.colours = true;
        } else if (arg == "--batch") {
            batch = true;
        } else if (input.empty() && arg[0] != '-') {
            input = arg;
        } else if (output.empty() && arg[0] != '-') {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (batch ? !input.empty() : input.empty() || output.empty()) return Usage();
    // The generic families (serif, monospace...) stand for the browser's default fonts.
    Preferences::SetDefaultFonts();
    if (minimumFontSize >= 0) Preferences::sFontMinSize = UInt8(minimumFontSize);
    if (!Parser::sDefaultTreeConstructionMaker) {
        std::fprintf(stderr, "tolm-render: this build has no tree construction\n");
        return 2;
    }

    // Pages run their scripts as in the browser; the engine outlives the page.
    struct ScriptsOn {
        ScriptsOn() { ScriptBridge::Install(true); }
        ~ScriptsOn() { ScriptBridge::Install(false); }
    } scripts;
    // The plug-ins of the plug-in folders show their content as in the browser.
    Plugins::Init();
    struct PluginsOff {
        ~PluginsOff() { Plugins::RemoveAll(); }
    } plugins;

    if (!batch) {
        bool oneColour = false;
        const std::string failure = RenderPage(view, input, output, &oneColour);
        if (!failure.empty()) {
            std::fprintf(stderr, "tolm-render: %s\n", failure.c_str());
            return 1;
        }
        if (view.colours) std::printf("colours: %s\n", oneColour ? "1" : "many");
        return 0;
    }
    std::string line;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        const size_t tab = line.find('\t');
        std::string answer;
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            answer = "failed: a line needs a page and a PNG separated by a tab";
        } else {
            bool oneColour = false;
            const std::string failure = RenderPage(view, line.substr(0, tab), line.substr(tab + 1), &oneColour);
            answer = !failure.empty() ? "failed: " + failure
                     : view.colours   ? std::string("done colours: ") + (oneColour ? "1" : "many")
                                      : "done";
        }
        // The caller waits for each answer before it sends the next page.
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
        line.clear();
    }
    return 0;
}
