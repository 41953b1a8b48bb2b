// Printing pages to PDF: a real manual chapter on A4 and Letter (pages, text in order), the
// scaling of the page's width, the pages and copies chosen, the header and footer switches,
// kiosk mode, and the preview window. The PDFs are read back with poppler's tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/print/CPrintPreviewDialog.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintDialog.h"
#include "app/print/Printer.h"
#include "app/print/PrintoutPicture.h"
#include "app/shell/PageContextMenu.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/forms/NodeTextarea.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GrafPort.h"
#include "platform/print/PrintSession.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/Memory.h"
#include "platform/views/LMenu.h"
#include "browser/window/WindowTools.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/KioskHost.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/PdfReader.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/XvfbBrowser.h"

namespace {

constexpr const char* kChapter = "/usr/share/debian-reference/ch08.en.html";

std::string PrintFileURL(const std::string& path) {
    CURL url;
    CURL::MacPathToURL(FSSpec(path), url);
    return url.GetURL() ? url.GetURL() : "";
}

// Words as runs of letters and digits, in order; the ligatures a PDF's text may hold
// (ff, fi, fl, ffi, ffl) are spelt out.
std::vector<std::string> PrintWords(const std::string& text) {
    static const char* const kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xAC &&
            static_cast<unsigned char>(text[i + 2]) >= 0x80 && static_cast<unsigned char>(text[i + 2]) <= 0x84) {
            word += kLigatures[static_cast<unsigned char>(text[i + 2]) - 0x80];
            i += 2;
        } else if (std::isalnum(c)) {
            word += char(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// How many words of a the sequence b holds in the same order (longest common subsequence).
size_t WordsInOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<size_t> previous(b.size() + 1, 0), current(b.size() + 1, 0);
    for (const std::string& word : a) {
        for (size_t j = 1; j <= b.size(); ++j)
            current[j] = word == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// The chapter's text as Python's HTML parser reads it (the body only; no scripts).
std::string ChapterTextByPython(const std::string& folder, const std::string& path) {
    const std::string script =
        "import html.parser,sys\n"
        "class P(html.parser.HTMLParser):\n"
        "  skip=0; body=False; out=[]\n"
        "  def handle_starttag(s,t,a):\n"
        "    if t=='body': s.body=True\n"
        "    if t in ('script','style','title'): s.skip+=1\n"
        "  def handle_endtag(s,t):\n"
        "    if t in ('script','style','title'): s.skip-=1\n"
        "  def handle_data(s,d):\n"
        "    if s.body and not s.skip: s.out.append(d)\n"
        "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read()); sys.stdout.write(' '.join(p.out))\n";
    const std::string file = folder + "/text.py";
    std::ofstream(file) << script;
    return PdfCommandOutput("python3 '" + file + "' '" + path + "'");
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        PinTestFonts();
        Preferences::SetDefaultFonts();
        mSaved = Printer::Settings();
        // The pages of these tests are portrait, whatever a job left before them.
        Printer::Settings().landscape = false;
        mHeader = {Preferences::sPrintHeaderTitle, Preferences::sPrintHeaderDate, Preferences::sPrintFooterURL,
                   Preferences::sPrintFooterPage, Preferences::sPrintScaling};
    }
    void TearDown() override {
        Printer::Settings() = mSaved;
        Preferences::sPrintHeaderTitle = mHeader[0];
        Preferences::sPrintHeaderDate = mHeader[1];
        Preferences::sPrintFooterURL = mHeader[2];
        Preferences::sPrintFooterPage = mHeader[3];
        Preferences::sPrintScaling = mHeader[4];
    }
    static void HeaderAndFooter(bool on) {
        Preferences::sPrintHeaderTitle = Preferences::sPrintHeaderDate = on;
        Preferences::sPrintFooterURL = Preferences::sPrintFooterPage = on;
    }
    // Loads a page from HTML text written to the profile.
    bool LoadPage(HeadlessPage& page, const std::string& html) {
        const std::string path = mProfile.GetPath() + "/page.html";
        std::ofstream(path) << html;
        std::string error;
        const bool loaded = page.Load(PrintFileURL(path).c_str(), 60, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }
    bool Print(HeadlessPage& page, const std::string& path, std::string& error) {
        PrintJobSettings& job = Printer::Settings();
        job.printer.clear();
        job.file = path;
        return Printer::DoPrint(page.GetDocument(), &page, error);
    }

    TemporaryProfile mProfile;
    PrintJobSettings mSaved;
    std::vector<UInt8> mHeader;
};

// Three blocks as tall as an A4 page's content at 72 pixels an inch (729 pixels between
// header and footer), each naming itself at its top.
const char* const kThreePages =
    "<html><head><title>Three blocks</title></head><body style='margin:0'>"
    "<div style='height:729px'>alpha block</div><div style='height:729px'>bravo block</div>"
    "<div style='height:729px'>charlie block</div></body></html>";

}  // namespace

TEST_F(Printing, AManualChapterPrintsOnA4AndLetterWithItsTextInOrder) {
    ASSERT_TRUE(std::filesystem::exists(kChapter)) << "is debian-reference-en installed?";
    HeadlessPage page(1000, 700);
    std::string error;
    ASSERT_TRUE(page.Load(PrintFileURL(kChapter).c_str(), 120, error)) << error;
    const std::vector<std::string> expected = PrintWords(ChapterTextByPython(mProfile.GetPath(), kChapter));
    ASSERT_GT(expected.size(), 2000u);
    HeaderAndFooter(false);
    Preferences::sPrintScaling = 5;
    // With the chapter's own sheet (a grey border round a narrower white column).
    struct Paper {
        const char* name;
        int pages;
    };
    for (const Paper& paper : {Paper{"A4", 9}, Paper{"Letter", 10}}) {
        SCOPED_TRACE(paper.name);
        const std::string path = mProfile.GetPath() + "/" + paper.name + ".pdf";
        Printer::Settings().paper = paper.name;
        ASSERT_TRUE(Print(page, path, error)) << error;
        const PdfPageInfo info = ReadPdfInfo(path);
        EXPECT_EQ(info.pages, paper.pages);
        EXPECT_NEAR(info.width, FindPaper(paper.name)->width, 0.01);
        EXPECT_NEAR(info.height, FindPaper(paper.name)->height, 0.01);

        // The chapter's words in their order: beside a few words of the printout's own
        // (list numbers), nothing is missing or out of place.
        const std::vector<std::string> printed = PrintWords(ReadPdfText(path));
        const size_t inOrder = WordsInOrder(expected, printed);
        EXPECT_GE(inOrder * 100, expected.size() * 97) << inOrder << " of " << expected.size();
    }
}

TEST_F(Printing, TheScalingChoosesTheWidthThePageIsLaidOutFor) {
    const PaperSize& a4 = *FindPaper("A4");
    const int32_t frame = int32_t(a4.width - 2 * PrintGeometry::kMargin);
    struct Case {
        int scaling;
        long minimum, maximum;
        int32_t width;
    } cases
        [] =
            {
                {1, 500, 550, frame},  {2, 500, 550, 640},   {3, 500, 550, 800},
                {4, 500, 550, 1024},   {5, 500, 550, 770},   {0, 500, 2000, 600},
                {5, 2000, 2100, 2048}, {5, 100, 200, frame},  // a page narrower than the paper is not made larger
                {5, -1, -1, frame},                           // no body: no scaling
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scaling " << c.scaling << " " << c.minimum << "/" << c.maximum);
        const PrintGeometry g = PrintGeometry::For(a4, false, c.scaling, c.minimum, c.maximum);
        EXPECT_EQ(g.layoutWidth, c.width);
        EXPECT_NEAR(g.pointsPerPixel * g.layoutWidth, frame, 1e-6);
    }
    const PrintGeometry turned = PrintGeometry::For(a4, true, 1, -1, -1);
    EXPECT_EQ(turned.paperWidth, a4.height);
    EXPECT_GT(turned.layoutWidth, frame);
}

TEST_F(Printing, PagesOfTheRangeAndTheListPrintInCopies) {
    HeadlessPage page(800, 600);
    ASSERT_TRUE(LoadPage(page, kThreePages));
    HeaderAndFooter(false);
    Preferences::sPrintScaling = 1;
    Printer::Settings().paper = "A4";
    std::unique_ptr<PrintoutPicture> pages = Printer::CreatePrinterPreview(page.GetDocument(), &page);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->GetGeometry().pageHeight, 729);
    ASSERT_EQ(pages->CountPanels(), 3);
    auto pageTexts = [&](const std::string& path) {
        std::vector<std::string> found;
        const int count = ReadPdfInfo(path).pages;
        for (int n = 1; n <= count; ++n) {
            const std::vector<std::string> words = PrintWords(ReadPdfText(path, n, n));
            found.push_back(words.empty() ? "" : words.front());
        }
        return found;
    };
    const PrintHeaderFooter none;
    std::string error;
    const std::vector<UInt8> list{1, 0, 1};  // page 2 left out
    struct Case {
        const char* what;
        int copies;
        bool collate;
        int first, last;
        std::vector<std::string> pages;
    } cases[] = {
        {"one of each", 1, true, 1, 0, {"alpha", "charlie"}},
        {"collated", 2, true, 1, 0, {"alpha", "charlie", "alpha", "charlie"}},
        {"not collated", 2, false, 1, 0, {"alpha", "alpha", "charlie", "charlie"}},
        {"from page 2", 1, true, 2, 0, {"charlie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintJobSettings job = Printer::Settings();
        job.collate = c.collate;
        job.firstPage = c.first;
        job.lastPage = c.last;
        const std::string path = mProfile.GetPath() + "/list.pdf";
        ASSERT_TRUE(Printer::WritePDF(*pages, path, &list, none, job, c.copies, error)) << error;
        EXPECT_EQ(pageTexts(path), c.pages);
    }
    // A range that holds no chosen page writes nothing and says so.
    PrintJobSettings job = Printer::Settings();
    job.firstPage = 2;
    job.lastPage = 2;
    const std::string never = mProfile.GetPath() + "/none.pdf";
    EXPECT_FALSE(Printer::WritePDF(*pages, never, &list, none, job, 1, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(never));
}

TEST_F(Printing, HeaderAndFooterFollowTheirSwitches) {
    HeadlessPage page(800, 600);
    ASSERT_TRUE(LoadPage(page, kThreePages));
    Preferences::sPrintScaling = 1;
    Printer::Settings().paper = "Letter";
    const std::string path = mProfile.GetPath() + "/header.pdf";
    std::string error;
    HeaderAndFooter(true);
    ASSERT_TRUE(Print(page, path, error)) << error;
    const std::string second = ReadPdfText(path, 2, 2);
    EXPECT_NE(second.find("Three blocks"), std::string::npos);
    EXPECT_NE(second.find("page.html"), std::string::npos);
    EXPECT_NE(PrintWords(second).back(), "");
    EXPECT_EQ(PrintWords(second).back(), "2") << second;
    HeaderAndFooter(false);
    Preferences::sPrintFooterPage = 1;
    ASSERT_TRUE(Print(page, path, error)) << error;
    const std::string plain = ReadPdfText(path, 2, 2);
    EXPECT_EQ(plain.find("Three blocks"), std::string::npos);
    EXPECT_EQ(plain.find("page.html"), std::string::npos);
    EXPECT_EQ(PrintWords(plain).back(), "2");
    // The page on screen is untouched by printing it.
    EXPECT_FALSE(page.GetDocument().IsPrinting());
}

// A page whose words are numbered in reading order, in what moves lines after they were
// placed: margins that collapse through nested blocks, headings of other sizes, table cells,
// list items, preformatted lines and a picture between the paragraphs.
std::string NumberedWordsPage(const std::string& picture, std::vector<std::string>& words) {
    auto text = [&](int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            char word[16];
            std::snprintf(word, sizeof word, "w%04zu", words.size());
            words.push_back(word);
            out += std::string(word) + (i % 9 == 8 ? "\n" : " ");
        }
        return out;
    };
    std::string html = "<html><head><title>Numbered</title></head><body style='margin:0;line-height:19px'>";
    // One piece at a time: the words are numbered in the order they are added.
    auto add = [&](const std::string& before, int count, const std::string& after) {
        html += before;
        html += text(count);
        html += after;
    };
    for (int part = 0; part < 7; ++part) {
        add("<h2 style='margin:17px 0;line-height:normal'>", 3, "</h2>");
        add("<div style='margin:11px 0'><div style='margin:9px 0'><p style='margin:13px 0'>", 60, "</p></div></div>");
        add("<table style='margin:5px 0'><tr><td style='padding:3px'>", 25, "</td></tr>");
        add("<tr><td style='padding:7px'>", 25, "</td></tr></table>");
        add("<ul style='margin:8px 0'><li>", 20, "</li>");
        add("<li>", 20, "</li></ul>");
        add("<pre style='margin:6px 0'>", 27, "</pre>");
        html += "<img src='" + picture + "' style='display:block;width:100px;height:" + std::to_string(90 + part * 37) +
                "px'>";
    }
    return html + "</body></html>";
}

TEST_F(Printing, PageEndsCutNoLineOfText) {
    // A one-pixel picture of the profile's, drawn as large as its style says.
    const std::string picture = mProfile.GetPath() + "/dot.gif";
    static const unsigned char kDot[] = {'G',  'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,   0, 0, 0xFF, 0xFF,
                                         0xFF, ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D', 1, 0, ';'};
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(kDot), sizeof kDot);
    std::vector<std::string> expected;
    HeadlessPage page(800, 600);
    ASSERT_TRUE(LoadPage(page, NumberedWordsPage(PrintFileURL(picture), expected)));
    HeaderAndFooter(false);
    Preferences::sPrintScaling = 1;
    for (const char* paper : {"A4", "Letter"}) {
        SCOPED_TRACE(paper);
        Printer::Settings().paper = paper;
        const std::string path = mProfile.GetPath() + "/lines.pdf";
        std::string error;
        ASSERT_TRUE(Print(page, path, error)) << error;
        const PdfPageInfo info = ReadPdfInfo(path);
        ASSERT_GE(info.pages, 4);
        // Every word once, in order down each page and along each line: a cut line would
        // print on both pages it crosses.
        std::vector<PdfWord> words = ReadPdfWords(path);
        std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
            return std::tie(a.page, a.yMin, a.xMin) < std::tie(b.page, b.yMin, b.xMin);
        });
        std::vector<std::string> printed;
        const double top = PrintGeometry::kMargin + PrintGeometry::kBand;
        const double bottom = info.height - top;
        for (const PdfWord& word : words) {
            if (word.text.empty() || word.text[0] != 'w') continue;
            printed.push_back(word.text);
            // Nor does any word reach past the page's content into the margins.
            EXPECT_GE(word.yMin, top - 1) << word.text << " on page " << word.page;
            EXPECT_LE(word.yMax, bottom + 1) << word.text << " on page " << word.page;
        }
        const auto differ = std::mismatch(printed.begin(), printed.end(), expected.begin(), expected.end());
        EXPECT_TRUE(differ.first == printed.end() && differ.second == expected.end())
            << "printed " << printed.size() << " words of " << expected.size() << "; from word "
            << (differ.first - printed.begin()) << " on: " << (differ.first != printed.end() ? *differ.first : "(end)")
            << " for " << (differ.second != expected.end() ? *differ.second : "(end)");
    }
}

TEST_F(Printing, AnIframePrintsThePageItShows) {
    const std::string inner = mProfile.GetPath() + "/inner.html";
    std::ofstream(inner) << "<html><body><p>nested kestrel words</p></body></html>";
    HeadlessPage page(800, 600);
    ASSERT_TRUE(LoadPage(page, "<html><body><p>outer heron words</p><iframe src='" + PrintFileURL(inner) +
                                   "' style='width:400px;height:150px'></iframe><p>after the frame</p></body></html>"));
    HeaderAndFooter(false);
    Printer::Settings().paper = "A4";
    const std::string path = mProfile.GetPath() + "/iframe.pdf";
    std::string error;
    ASSERT_TRUE(Print(page, path, error)) << error;
    const std::vector<std::string> words = PrintWords(ReadPdfText(path));
    const std::vector<std::string> wanted{"outer", "heron", "words", "nested", "kestrel",
                                          "words", "after", "the",   "frame"};
    EXPECT_EQ(words, wanted);
}

TEST_F(Printing, NothingPrintsInKioskModeOrWithoutAFile) {
    HeadlessPage page(800, 600);
    ASSERT_TRUE(LoadPage(page, kThreePages));
    std::string error;
    Printer::Settings().file.clear();
    Printer::Settings().printer.clear();
    EXPECT_FALSE(Printer::DoPrint(page.GetDocument(), &page, error));
    EXPECT_FALSE(error.empty());
    const std::string path = mProfile.GetPath() + "/kiosk.pdf";
    Printer::Settings().file = path;
    {
        ScopedKioskMode kiosk;
        EXPECT_FALSE(Printer::DoPrint(page.GetDocument(), &page, error));
        EXPECT_FALSE(Printer::AskPrintJob(true));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The preview window on the headless display: the pages, stepping through them, the page
// list and the scaling, and printing the chosen pages.
// Each test leaves the print job, the print settings and the settings' print records as it
// found them, whatever it chose and however it ends: a record left saying landscape turned
// the job of a later test (the program's start reads the records) to landscape.
class PrintPreview : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mJob = Printer::Settings();
        Keep(Preferences::sPrintScaling);
        Keep(Preferences::sPrintFooterPage);
        mRecords = {Copy(Preferences::sPageFormatRecord), Copy(Preferences::sPrintSettingsRecord)};
    }
    void TearDown() override {
        HeadlessUITest::TearDown();
        Put(Preferences::sPageFormatRecord, mRecords[0]);
        Put(Preferences::sPrintSettingsRecord, mRecords[1]);
        Printer::Settings() = mJob;
    }

private:
    static std::optional<std::string> Copy(Handle record) {
        if (record == nullptr) return std::nullopt;
        return *record ? std::string(*record, size_t(GetHandleSize(record))) : std::string();
    }
    static void Put(Handle& record, const std::optional<std::string>& text) {
        if (record != nullptr) DisposeHandle(record);
        record = nullptr;
        if (text) {
            ASSERT_EQ(PtrToHand(text->data(), &record, Size(text->size())), noErr);
        }
    }

    PrintJobSettings mJob;
    std::vector<std::optional<std::string>> mRecords;
};

TEST_F(PrintPreview, StepsThroughThePagesAndPrintsTheChosenOnes) {
    TemporaryProfile profile;
    Preferences::SetDefaultFonts();
    const PrintJobSettings saved = Printer::Settings();
    const UInt8 savedScaling = Preferences::sPrintScaling, savedPage = Preferences::sPrintFooterPage;
    Preferences::sPrintScaling = 1;
    Preferences::sPrintFooterPage = 1;
    Printer::Settings().paper = "A4";
    HeadlessPage page(800, 600);
    const std::string html = profile.GetPath() + "/page.html";
    std::ofstream(html) << kThreePages;
    std::string error;
    ASSERT_TRUE(page.Load(PrintFileURL(html).c_str(), 60, error)) << error;

    RegisterPrintPreviewClasses();
    CPrintPreviewDialog::sPrintPreviewDocument = &page.GetDocument();
    CPrintPreviewDialog* preview = CPrintPreviewDialog::Open(mApp.get());
    ASSERT_NE(preview, nullptr);
    preview->Show();
    preview->UpdatePort();
    RunPending();
    EXPECT_EQ(WindowTools::GetText(preview, 4), "1/3");
    CPrintPreviewPict* view = preview->GetPageView();
    ASSERT_NE(view, nullptr);
    view->ShowPage(2);
    EXPECT_EQ(WindowTools::GetText(preview, 4), "2/3");
    EXPECT_EQ(WindowTools::GetValue(preview, 7), 1);
    // Page 2 is left out; stepping on and back shows its choice again.
    WindowTools::SetValue(preview, 7, 0);
    view->ShowPage(3);
    EXPECT_EQ(WindowTools::GetValue(preview, 7), 1);
    view->ShowPage(2);
    EXPECT_EQ(WindowTools::GetValue(preview, 7), 0);
    EXPECT_EQ(preview->GetPageList(), (std::vector<UInt8>{1, 0, 1}));
    // The page is drawn white on the view's grey, in the proportions of the sheet.
    preview->UpdatePort();
    preview->Draw(nullptr);
    const std::string shot =
        std::string(getenv("TOLM_BINARY_DIR") ? getenv("TOLM_BINARY_DIR") : ".") + "/print-preview.png";
    (void)preview->GetMacPort()->WritePNG(shot);
    Rect frame;
    view->CalcPortFrameRect(frame);
    EXPECT_EQ(preview->GetMacPort()->GetPixel(frame.left + 2, frame.top + 2) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(preview->GetMacPort()->GetPixel((frame.left + frame.right) / 2, frame.top + 30) & 0xFFFFFF, 0xFFFFFFu);

    // Another scaling lays the page out again: fewer, smaller pages, every one chosen.
    WindowTools::SetValue(preview, 16, 1);
    EXPECT_EQ(Preferences::sPrintScaling, 3);
    EXPECT_EQ(WindowTools::GetText(preview, 4), "1/2");
    EXPECT_EQ(preview->GetPageList(), (std::vector<UInt8>{1, 1}));
    WindowTools::SetValue(preview, 7, 0);

    // Print: the chosen pages go to the file, and the window closes.
    Printer::Settings().printer.clear();
    Printer::Settings().file = profile.GetPath() + "/preview.pdf";
    preview->ListenToMessage(msg_OK, nullptr);
    RunPending();
    EXPECT_EQ(WindowTools::FindWindowByID(CPrintPreviewDialog::kViewID), nullptr);
    EXPECT_EQ(CPrintPreviewDialog::sPrintPreviewDocument, nullptr);
    // Only page 2 of 2 was chosen: it holds the third block and is numbered 2.
    EXPECT_EQ(ReadPdfInfo(Printer::Settings().file).pages, 1);
    const std::string printed = ReadPdfText(Printer::Settings().file);
    EXPECT_NE(printed.find("charlie"), std::string::npos);
    EXPECT_EQ(printed.find("alpha"), std::string::npos);
    EXPECT_EQ(PrintWords(printed).back(), "2");

    Printer::Settings() = saved;
    Preferences::sPrintScaling = savedScaling;
    Preferences::sPrintFooterPage = savedPage;
}

// A frameset page in a page view: its frames' pages print one after the other, and the
// preview offers no fitting to the width for it.
class PrintFrames : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        Preferences::SetDefaultFonts();
        mSaved = Printer::Settings();
        mScaling = Preferences::sPrintScaling;
        mHeader = {Preferences::sPrintHeaderTitle, Preferences::sPrintHeaderDate, Preferences::sPrintFooterURL,
                   Preferences::sPrintFooterPage};
        Preferences::sPrintHeaderTitle = Preferences::sPrintHeaderDate = 0;
        Preferences::sPrintFooterURL = Preferences::sPrintFooterPage = 0;
        OpenArea(600, 400);
    }
    void TearDown() override {
        Printer::Settings() = mSaved;
        Preferences::sPrintScaling = mScaling;
        Preferences::sPrintHeaderTitle = mHeader[0];
        Preferences::sPrintHeaderDate = mHeader[1];
        Preferences::sPrintFooterURL = mHeader[2];
        Preferences::sPrintFooterPage = mHeader[3];
        PageAreaTest::TearDown();
    }
    // Two frames side by side, the right one holding an iframe; true once all are laid out.
    bool LoadFrameset() {
        Write("left.html", "<html><body><p>left osprey</p></body></html>");
        Write("right.html", "<html><body><p>right plover</p><iframe src='inner.html'></iframe></body></html>");
        Write("inner.html", "<html><body>inner wren</body></html>");
        mArea->Open(CURL(Write("frames.html",
                               "<html><frameset cols='50%,*'><frame src='left.html'>"
                               "<frame src='right.html'></frameset></html>")
                             .c_str()));
        Document& page = *mArea->GetDocument();
        return WaitUntil([&] {
            if (page.CountFrames() < 2 || !page.IsLoadComplete()) return false;
            for (short n = 1; n <= page.CountFrames(); ++n) {
                Document* frame = page.GetFrame(n);
                if (frame == nullptr || !frame->IsLoadComplete() || frame->IsLayoutPending()) return false;
                for (Document* nested : frame->GetChildDocuments())
                    if (!nested->IsLoadComplete()) return false;
            }
            return true;
        });
    }

    PrintJobSettings mSaved;
    UInt8 mScaling = 0;
    std::vector<UInt8> mHeader;
};

TEST_F(PrintFrames, EachFramePrintsInTurnAndTheWidthIsNotFitted) {
    ASSERT_TRUE(LoadFrameset());
    Document& page = *mArea->GetDocument();
    Preferences::sPrintScaling = 5;
    Printer::Settings().paper = "A4";
    Printer::Settings().printer.clear();
    Printer::Settings().file = (mDir / "frames.pdf").string();
    std::string error;
    ASSERT_TRUE(Printer::DoPrint(page, mArea, error)) << error;
    ASSERT_EQ(ReadPdfInfo(Printer::Settings().file).pages, 2);
    EXPECT_EQ(PrintWords(ReadPdfText(Printer::Settings().file, 1, 1)), (std::vector<std::string>{"left", "osprey"}));
    EXPECT_EQ(PrintWords(ReadPdfText(Printer::Settings().file, 2, 2)),
              (std::vector<std::string>{"right", "plover", "inner", "wren"}));

    // The preview shows the stored fitting as no scaling, the fitting button disabled, and
    // keeps the setting.
    RegisterPrintPreviewClasses();
    CPrintPreviewDialog::sPrintPreviewDocument = &page;
    CPrintPreviewDialog* preview = CPrintPreviewDialog::Open(mApp.get());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(WindowTools::GetText(preview, 4), "1/2");
    EXPECT_EQ(WindowTools::GetValue(preview, 14), 1);
    EXPECT_EQ(WindowTools::GetValue(preview, 22), 0);
    LPane* fit = preview->FindPaneByID(22);
    ASSERT_NE(fit, nullptr);
    EXPECT_FALSE(fit->IsEnabled());
    EXPECT_EQ(Preferences::sPrintScaling, 5);
    preview->ListenToMessage(msg_Cancel, nullptr);
    mApp->ProcessNextEvent();
}

// Clicks the middle of a pane's left end, as a user clicks a button or a field.
void ClickPane(HeadlessDisplay* inDisplay, LWindow* inWindow, PaneIDT inID) {
    Rect frame{};
    if (LPane* pane = inWindow->FindPaneByID(inID)) pane->CalcPortFrameRect(frame);
    inDisplay->PostClick(inWindow->GetDisplayWindow(),
                         Point{SInt16((frame.top + frame.bottom) / 2), SInt16(frame.left + 6)});
}

// The print dialog driven by a user: what the user does once it is in front, then OK; a PDF
// file, when no queue was chosen, is answered in the profile.
class PrintDialogUser : public LPeriodical, public FileChooser {
public:
    PrintDialogUser(HeadlessDisplay* inDisplay, std::function<void(LWindow*)> inActions, std::string inFolder)
        : mDisplay(inDisplay), mActions(std::move(inActions)), mFolder(std::move(inFolder)) {
        StartRepeating();
        SetFileChooser(this);
    }
    ~PrintDialogUser() override { SetFileChooser(nullptr); }
    bool sawDialog = false;
    bool portraitShown = false, allPagesShown = false;

    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (sawDialog || !front || front->GetPaneID() != 4242) return;
        sawDialog = true;
        portraitShown = WindowTools::GetValue(front, 5) == 1 && WindowTools::GetValue(front, 6) == 0;
        allPagesShown = WindowTools::GetValue(front, 9) == 1 && WindowTools::GetValue(front, 10) == 0;
        mActions(front);
        ClickPane(mDisplay, front, 1);  // OK
    }
    bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer& outAnswer) override {
        outAnswer.folder = FSSpec(mFolder);
        outAnswer.name = "dialog.pdf";
        return true;
    }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>&) override { return false; }
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }

private:
    HeadlessDisplay* mDisplay;
    std::function<void(LWindow*)> mActions;
    std::string mFolder;
};

// The dialog's scaling buttons: a click on the chosen one turns the scaling off (0, the
// page's own width), another click chooses again.
TEST_F(PrintPreview, TheChosenScalingButtonClickedAgainTurnsTheScalingOff) {
    TemporaryProfile profile;
    RegisterInterfaceClasses();
    const UInt8 savedScaling = Preferences::sPrintScaling;
    const PrintJobSettings saved = Printer::Settings();
    // The dialog's buttons for scaling 2, 3 and 5.
    constexpr PaneIDT k640 = 29, k800 = 30, kFit = 32;
    struct Case {
        UInt8 stored;
        std::vector<PaneIDT> clicks;
        UInt8 scaling;
    } cases[] = {
        {3, {k800}, 0}, {3, {k800, k800}, 3}, {3, {k640}, 2}, {3, {k640, k640}, 0}, {0, {kFit}, 5}, {5, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.stored) << ", " << c.clicks.size() << " clicks");
        Preferences::sPrintScaling = c.stored;
        PrintDialogUser user(
            mDisplay,
            [&](LWindow* w) {
                for (PaneIDT id : c.clicks) ClickPane(mDisplay, w, id);
            },
            profile.GetPath());
        EXPECT_TRUE(PrintDialog::Run(true));
        EXPECT_TRUE(user.sawDialog);
        EXPECT_EQ(Preferences::sPrintScaling, c.scaling);
    }
    Preferences::sPrintScaling = savedScaling;
    Printer::Settings() = saved;
}

// The dialog opens on portrait and all pages; landscape and a range of pages are taken.
TEST_F(PrintPreview, ThePrintDialogTakesTheOrientationAndTheRangeClicked) {
    TemporaryProfile profile;
    RegisterInterfaceClasses();
    const PrintJobSettings saved = Printer::Settings();
    Printer::Settings().landscape = false;
    PrintDialogUser user(
        mDisplay,
        [&](LWindow* w) {
            ClickPane(mDisplay, w, 6);   // landscape
            ClickPane(mDisplay, w, 10);  // pages from … to …
            ClickPane(mDisplay, w, 11);
            mDisplay->PostText(w->GetDisplayWindow(), "2");
            ClickPane(mDisplay, w, 12);
            mDisplay->PostText(w->GetDisplayWindow(), "3");
        },
        profile.GetPath());
    EXPECT_TRUE(PrintDialog::Run(true));
    EXPECT_TRUE(user.sawDialog);
    EXPECT_TRUE(user.portraitShown);
    EXPECT_TRUE(user.allPagesShown);
    EXPECT_TRUE(Printer::Settings().landscape);
    EXPECT_EQ(Printer::Settings().firstPage, 2);
    EXPECT_EQ(Printer::Settings().lastPage, 3);
    EXPECT_EQ(Printer::Settings().file, profile.GetPath() + "/dialog.pdf");
    Printer::Settings() = saved;
}

TEST_F(PrintPreview, PageSetupChoosesThePaperAndItsOrientation) {
    TemporaryProfile profile;
    RegisterInterfaceClasses();
    const PrintJobSettings saved = Printer::Settings();
    Printer::sPageSetupDialog = &PrintDialog::RunPageSetup;
    // What the user does once the dialog is in front: landscape, the paper pop-up dragged down to an item (A4, Letter, Legal, ...: 20 pixels
    // each), then OK or Cancel.
    struct SetupUser : LPeriodical {
        SetupUser(HeadlessUITest& inTest, SInt32 inItemsDown, PaneIDT inEnd)
            : test(inTest), down(inItemsDown), end(inEnd) {
            StartRepeating();
        }
        void SpendTime(const EventRecord&) override {
            LWindow* front = LWindow::GetFrontWindow();
            if (saw || !front || front->GetPaneID() != 4240) return;
            saw = true;
            auto middle = [&](PaneIDT id, SInt32 below = 0) {
                Rect frame{};
                if (LPane* pane = front->FindPaneByID(id)) pane->CalcPortFrameRect(frame);
                return Point{SInt16((frame.top + frame.bottom) / 2 + below), SInt16(frame.left + 10)};
            };
            test.Click(front, middle(5).h, middle(5).v);
            test.Drag(front, middle(3), middle(3, down * 20));
            test.Click(front, middle(end).h, middle(end).v);
        }
        HeadlessUITest& test;
        SInt32 down;
        PaneIDT end;
        bool saw = false;
    };
    Printer::Settings().paper = "A4";
    Printer::Settings().landscape = false;
    {
        SetupUser user(*this, 2, 2);  // Cancel: nothing changes
        Printer::SetupPage();
        EXPECT_TRUE(user.saw);
        EXPECT_EQ(Printer::Settings().paper, "A4");
        EXPECT_FALSE(Printer::Settings().landscape);
    }
    {
        SetupUser user(*this, 2, 1);  // OK
        Printer::SetupPage();
        EXPECT_TRUE(user.saw);
        EXPECT_EQ(Printer::Settings().paper, "Legal");
        EXPECT_TRUE(Printer::Settings().landscape);
    }
    // The choice is in the settings' page format record, and the settings file was written.
    const std::string record =
        Preferences::sPageFormatRecord && *Preferences::sPageFormatRecord
            ? std::string(*Preferences::sPageFormatRecord, size_t(GetHandleSize(Preferences::sPageFormatRecord)))
            : "";
    EXPECT_NE(record.find("paper=Legal\n"), std::string::npos) << record;
    EXPECT_NE(record.find("orientation=landscape\n"), std::string::npos) << record;
    EXPECT_TRUE(std::filesystem::exists(profile.GetPath() + "/config/tolm/settings"));
    Printer::sPageSetupDialog = nullptr;
    Printer::Settings() = saved;
}

// The text of a print record ("" for none).
std::string PrintRecordText(Handle record) {
    return record && *record ? std::string(*record, size_t(GetHandleSize(record))) : std::string();
}

TEST_F(Printing, ThePaperAndThePrinterChosenAreKeptAcrossARestart) {
    InstallPrinting(true);
    auto restart = [] {
        ASSERT_EQ(Preferences::Save(), noErr);
        Preferences::Finalize();
        Printer::Settings() = PrintJobSettings();
        Preferences::Initialize();
        Preferences::Load();
    };
    // What a user chose in the print dialog, kept by the settings file.
    Printer::sPrintDialog = [](bool) {
        PrintJobSettings& job = Printer::Settings();
        job.paper = "Letter";
        job.landscape = true;
        job.printer = "office-laser";
        job.toFile = false;
        job.collate = false;
        job.copies = 3;
        return true;
    };
    ASSERT_TRUE(Printer::AskPrintJob(true));
    restart();
    {
        const PrintJobSettings& job = Printer::Settings();
        EXPECT_EQ(job.paper, "Letter");
        EXPECT_TRUE(job.landscape);
        EXPECT_EQ(job.printer, "office-laser");
        EXPECT_FALSE(job.toFile);
        EXPECT_FALSE(job.collate);
    }
    // A PDF file chosen last is chosen again; the file itself is asked each time.
    Printer::sPrintDialog = [](bool) {
        PrintJobSettings& job = Printer::Settings();
        job.paper = "A4";
        job.landscape = false;
        job.printer.clear();
        job.toFile = true;
        job.file = "/somewhere/page.pdf";
        return true;
    };
    ASSERT_TRUE(Printer::AskPrintJob(false));
    restart();
    EXPECT_EQ(Printer::Settings().paper, "A4");
    EXPECT_FALSE(Printer::Settings().landscape);
    EXPECT_TRUE(Printer::Settings().toFile);
    EXPECT_EQ(Printer::Settings().file, "");
    // Records another program wrote (its printing service's own bytes) are replaced by the
    // defaults, and those are what the file keeps from then on.
    const char older[] = {'\x00', '\x03', 'P', 'M', '\x7f', '\x00'};
    for (Handle* record : {&Preferences::sPageFormatRecord, &Preferences::sPrintSettingsRecord}) {
        DisposeHandle(*record);
        *record = nullptr;
        ASSERT_EQ(PtrToHand(older, record, sizeof older), noErr);
    }
    restart();
    EXPECT_EQ(Printer::Settings().paper, "");
    EXPECT_EQ(&Printer::Settings().Paper(), &DefaultPaper());
    EXPECT_FALSE(Printer::Settings().landscape);
    EXPECT_FALSE(Printer::Settings().toFile);
    EXPECT_EQ(Printer::Settings().printer, "");
    EXPECT_EQ(PrintRecordText(Preferences::sPageFormatRecord).rfind("tolm page format 1\n", 0), 0u);
    EXPECT_EQ(PrintRecordText(Preferences::sPrintSettingsRecord).rfind("tolm print settings 1\n", 0), 0u);
    InstallPrinting(false);
    Preferences::Finalize();
    Preferences::Initialize();
}

// The file the print dialog of the context menu's test chooses.
std::string gContextMenuPDF;

TEST_F(PrintFrames, ThePageAndFrameMenusPrintThePageOrTheFrame) {
    ASSERT_TRUE(LoadFrameset());
    Document& page = *mArea->GetDocument();
    Document* left = page.GetFrame(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(left->GetBodyNode(), nullptr);
    gContextMenuPDF = (mDir / "menu.pdf").string();
    // The dialog as a user confirms it, printing to the file.
    Printer::sPrintDialog = [](bool extensions) {
        EXPECT_TRUE(extensions);  // a page prints with the browser's switches offered
        Printer::Settings().printer.clear();
        Printer::Settings().file = gContextMenuPDF;
        return true;
    };
    const UInt8 savedSwitch = Preferences::sCMPrint;
    Preferences::sCMPrint = 1;
    const PageContextMenu::Target target = PageContextMenu::Inspect(*left, left->GetBodyNode(), Point{5, 5});
    auto offered = [&](SInt16 menuID, CommandT command) {
        for (const auto& menu : PageContextMenu::Build(target))
            if (menu->GetMenuID() == menuID)
                for (SInt16 i = 1; i <= menu->CountItems(); ++i)
                    if (menu->GetItem(i)->command == command) return true;
        return false;
    };
    EXPECT_TRUE(offered(PageContextMenu::kPageSubmenu, PageContextMenu::kPrintPage));
    EXPECT_TRUE(offered(PageContextMenu::kFrameSubmenu, PageContextMenu::kPrintFrame));

    // The frame's item prints the frame clicked, the page's item the whole frameset.
    PageContextMenu::Obey(target, PageContextMenu::kFrameSubmenu, 0, PageContextMenu::kPrintFrame);
    EXPECT_EQ(PrintWords(ReadPdfText(gContextMenuPDF)), (std::vector<std::string>{"left", "osprey"}));
    std::filesystem::remove(gContextMenuPDF);
    PageContextMenu::Obey(target, PageContextMenu::kPageSubmenu, 0, PageContextMenu::kPrintPage);
    EXPECT_EQ(ReadPdfInfo(gContextMenuPDF).pages, 2);
    EXPECT_EQ(PrintWords(ReadPdfText(gContextMenuPDF)),
              (std::vector<std::string>{"left", "osprey", "right", "plover", "inner", "wren"}));

    // The switch off, or kiosk mode: neither menu offers printing.
    Preferences::sCMPrint = 0;
    EXPECT_FALSE(offered(PageContextMenu::kPageSubmenu, PageContextMenu::kPrintPage));
    EXPECT_FALSE(offered(PageContextMenu::kFrameSubmenu, PageContextMenu::kPrintFrame));
    Preferences::sCMPrint = 1;
    {
        ScopedKioskMode kiosk;
        EXPECT_FALSE(offered(PageContextMenu::kPageSubmenu, PageContextMenu::kPrintPage));
    }
    Preferences::sCMPrint = savedSwitch;
    Printer::sPrintDialog = nullptr;
}

// A page from a server with a linked sheet that imports another, and a picture: the printed
// copy takes the sheets and the picture the page loaded, and loads nothing again (it drew the
// missing-picture sign, and its links, which ask again for print, got their sheets too late).
TEST_F(Printing, ThePrintedCopyShowsTheSheetsAndPicturesThePageLoaded) {
    const std::string png = FileBytes("images/quadrants.png");
    ASSERT_FALSE(png.empty());
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/page.html",
         "<html><head><title>Printed picture</title><link rel=stylesheet href='/look.css'></head>"
         "<body style='margin:0'><h1>Linked heading</h1><p>Imported words</p>"
         "<img src='/q.png' width=200 height=100 style='display:block'></body></html>"},
        {"/look.css", "@import url(/more.css); h1 { font-size: 40px; color: #c000c0 }"},
        {"/more.css", "p { font-size: 30px; font-weight: bold; color: #00a0a0 }"},
        {"/q.png", png}});
    server.SetType("/look.css", "text/css");
    server.SetType("/more.css", "text/css");
    server.SetType("/q.png", "image/png");
    HeadlessPage page(800, 600);
    std::string error;
    ASSERT_TRUE(page.Load(server.URL("/page.html").c_str(), 60, error)) << error;
    const size_t requests = server.Requests().size();
    ASSERT_EQ(requests, 4u);
    HeaderAndFooter(false);
    Printer::Settings().paper = "A4";
    const std::string path = mProfile.GetPath() + "/picture.pdf";
    ASSERT_TRUE(Print(page, path, error)) << error;
    EXPECT_NE(ReadPdfText(path).find("Imported words"), std::string::npos);
    EXPECT_EQ(server.Requests().size(), requests) << "the printed copy loaded something again";

    // The sheet as pixels: the sheets' colours, the picture's red, green and blue quarters.
    const std::string shot = mProfile.GetPath() + "/picture";
    PdfCommandOutput("pdftoppm -png -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + shot + "'");
    const std::unique_ptr<GrafPort> sheet = GrafPort::ReadPNG(shot + ".png");
    ASSERT_NE(sheet, nullptr);
    struct Colour {
        uint32_t rgb;
        long least;
        const char* what;
    } colours[] = {{0xC000C0, 150, "the linked sheet's heading"},
                   {0x00A0A0, 150, "the imported sheet's paragraph"},
                   {0xFF0000, 1000, "the picture's red quarter"},
                   {0x00FF00, 1000, "the picture's green quarter"},
                   {0x0000FF, 1000, "the picture's blue quarter"}};
    for (const Colour& colour : colours) {
        const long near = CountPixels(*sheet, 0, 0, sheet->Width(), sheet->Height(), [&](uint32_t p) {
            for (int shift : {16, 8, 0})
                if (std::abs(int((p >> shift) & 0xFF) - int((colour.rgb >> shift) & 0xFF)) > 40) return false;
            return true;
        });
        EXPECT_GT(near, colour.least) << colour.what << " is missing";
    }
}

// A form as the user left it prints so: the option chosen in its list and the text typed into
// its text area, not what the markup said.
TEST_F(Printing, ThePrintedCopyShowsTheFormAsTheUserLeftIt) {
    HeadlessPage page(800, 600);
    ASSERT_TRUE(LoadPage(page, "<html><head><title>Printed form</title></head><body><form>"
                               "<select name=s><option>first choice<option>second choice<option>third choice</select>"
                               "<textarea name=t rows=3 cols=30>markup words</textarea>"
                               "<input name=f size=20 value='markup entry'></form></body></html>"));
    NodeSelect* select = nullptr;
    NodeTextarea* area = nullptr;
    NodeInput* field = nullptr;
    NodeIterator walk(page.GetDocument().GetRootNode(), nullptr);
    for (Node* node = page.GetDocument().GetRootNode(); node; node = walk.GetNext()) {
        if (!select) select = dynamic_cast<NodeSelect*>(node);
        if (!area) area = dynamic_cast<NodeTextarea*>(node);
        if (!field) field = dynamic_cast<NodeInput*>(node);
    }
    ASSERT_TRUE(select && area && field);
    select->ChooseItem(2);
    area->SetValue(reinterpret_cast<const UniChar*>(u"edited words"));
    field->SetValue(reinterpret_cast<const UniChar*>(u"typed entry"));
    HeaderAndFooter(false);
    Printer::Settings().paper = "A4";
    const std::string path = mProfile.GetPath() + "/form.pdf";
    std::string error;
    ASSERT_TRUE(Print(page, path, error)) << error;
    const std::string text = ReadPdfText(path);
    EXPECT_NE(text.find("second choice"), std::string::npos) << text;
    EXPECT_EQ(text.find("first choice"), std::string::npos) << text;
    EXPECT_NE(text.find("edited words"), std::string::npos) << text;
    EXPECT_EQ(text.find("markup words"), std::string::npos) << text;
    EXPECT_NE(text.find("typed entry"), std::string::npos) << text;
    EXPECT_EQ(text.find("markup entry"), std::string::npos) << text;
}
