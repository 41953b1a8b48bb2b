// tolm-render: a local page drawn headless to a PNG.
//
//   tolm-render [--width W] [--height H] [--scroll Y] [--fonts FONTS.CONF] [--minimum-font-size N] [--colours]
//               FILE|file:URL OUT.png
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

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/Node.h"
#include "document/tree/parser/Parser.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/PluginDownload.h"
#include "media/plugins/Plugins.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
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
        "[--colours] FILE|file:URL OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long width = 800, height = 600, scroll = 0;
    std::string input, output;
    bool colours = false;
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
            (arg == "--width" ? width : height) = value;
        } else if (arg == "--scroll" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            scroll = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || scroll < 0 || scroll > INT32_MAX) {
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
            colours = true;
        } else if (input.empty() && arg[0] != '-') {
            input = arg;
        } else if (output.empty() && arg[0] != '-') {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty()) return Usage();
    // The generic families (serif, monospace...) stand for the browser's default fonts.
    Preferences::SetDefaultFonts();
    if (minimumFontSize >= 0) Preferences::sFontMinSize = UInt8(minimumFontSize);
    if (!Parser::sDefaultTreeConstructionMaker) {
        std::fprintf(stderr, "tolm-render: this build has no tree construction\n");
        return 2;
    }
    // A file: URL names a local file; other schemes need the network, which this tool leaves out.
    std::string url = input;
    if (input.rfind("file:", 0) != 0) {
        if (input.find("://") != std::string::npos) {
            std::fprintf(stderr, "tolm-render: only local files and file: URLs can be drawn: %s\n", input.c_str());
            return 1;
        }
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(input, error);
        if (error || !std::filesystem::is_regular_file(path, error)) {
            std::fprintf(stderr, "tolm-render: cannot read %s\n", input.c_str());
            return 1;
        }
        CURL local;
        CURL::MacPathToURL(FSSpec(path.string()), local);
        url = local.GetURL() ? local.GetURL() : "";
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
    HeadlessPage page{int32_t(width), int32_t(height)};
    std::string failure;
    if (!page.Load(url.c_str(), 60, failure)) {
        std::fprintf(stderr, "tolm-render: cannot load %s: %s\n", input.c_str(), failure.c_str());
        return 1;
    }
    // Plug-ins get their streams after the page has loaded.
    (void)HeadlessPage::PumpUntil([] { return PluginDownload::sDownloads.empty(); }, 30);
    Node* root = page.GetDocument().GetRootNode();
    if (!root) {
        std::fprintf(stderr, "tolm-render: %s has no content\n", input.c_str());
        return 1;
    }
    if (scroll > 0) {
        SInt32 pageWidth = 0, pageHeight = 0;
        page.GetDocument().GetDocumentSize(pageWidth, pageHeight);
        page.GetDocument().SetScrollPosition(0,
                                             int32_t(std::max<long>(0, std::min<long>(scroll, pageHeight - height))));
    }
    GrafPort canvas{int32_t(width), int32_t(height)};
    {
        StPortSaver saver;
        SetPort(&canvas);
        Rect update{0, 0, int32_t(height), int32_t(width)};
        root->Draw(update);
    }
    if (canvas.WritePNG(output) != noErr) {
        std::fprintf(stderr, "tolm-render: cannot write %s\n", output.c_str());
        return 1;
    }
    if (colours) {
        const std::vector<uint32_t> pixels = canvas.CopyPixels();
        const bool one = std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels.front(); });
        std::printf("colours: %s\n", one ? "1" : "many");
    }
    return 0;
}
