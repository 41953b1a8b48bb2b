// Pages drawn into a PDF through the print session: vector ports at a scale, read back with
// poppler's tools (text stays text, shapes land where the scale puts them).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/print/PrintSession.h"
#include "platform/views/UTextDrawing.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/PdfReader.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TemporaryProfile.h"

namespace {

std::string PrintTestPath(const TemporaryProfile& profile, const char* name) { return profile.GetPath() + "/" + name; }

}  // namespace

// Both pages go through one session, so the checks cover the page breaks as well as the scale. The
// file is read back just after Close reports success, and the loop stops at the first page that
// cannot begin.
TEST(PrintSession, PagesKeepTheirTextAndShapesLandWhereTheScalePutsThem) {
    PinTestFonts();
    TemporaryProfile profile;
    const std::string path = PrintTestPath(profile, "two.pdf");
    std::string error;
    const PaperSize& a4 = *FindPaper("a4");
    auto session = PrintSession::OpenPDF(path, a4.width, a4.height, "Two sheets", error);
    ASSERT_TRUE(session) << error;
    // Two points a pixel: a 100-pixel square at (50, 50) covers points 100 to 300.
    const char* texts[] = {"First sheet of paper", "Second sheet"};
    for (const char* text : texts) {
        GrafPort* port = session->BeginPage(2.0);
        ASSERT_NE(port, nullptr);
        // The port is measured in its own pixels, and a partial one at the edge is rounded up so
        // that the page is covered: 595.28 / 2 = 297.64 gives 298.
        EXPECT_EQ(port->Width(), int32_t(std::ceil(a4.width / 2)));
        StPortSaver saver;
        SetPort(port);
        const RGBColor red{0xFFFF, 0, 0};
        RGBForeColor(&red);
        Rect square{50, 50, 150, 150};
        PaintRect(&square);
        const std::string s(text);
        // Widening the string byte by byte is right for ASCII text like this. The box, top first,
        // covers rows 200 to 230, which is 400 to 460 points down the page and clear of the red
        // square.
        UTextDrawing::DrawWithJustification(std::u16string(s.begin(), s.end()), Rect{200, 20, 230, 280}, teFlushLeft,
                                            UTextDrawing::ThemeStyle(kThemeSystemFont));
        session->EndPage();
    }
    ASSERT_EQ(session->Close(error), noErr) << error;

    const PdfPageInfo info = ReadPdfInfo(path);
    EXPECT_EQ(info.pages, 2);
    EXPECT_NEAR(info.width, 595.28, 0.01);
    EXPECT_NEAR(info.height, 841.89, 0.01);
    EXPECT_NE(ReadPdfText(path, 1, 1).find("First sheet of paper"), std::string::npos);
    // Text from the second page must not leak into the first.
    EXPECT_EQ(ReadPdfText(path, 1, 1).find("Second"), std::string::npos);
    EXPECT_NE(ReadPdfText(path, 2, 2).find("Second sheet"), std::string::npos);

    // At 72 dots an inch a point is a pixel of the picture poppler draws.
    const std::string png = PrintTestPath(profile, "page");
    // With -singlefile pdftoppm adds no page number to the name, so the picture is found at the
    // given path plus ".png".
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -f 1 -l 1 -singlefile '" + path + "' '" + png + "'").c_str()), 0);
    std::unique_ptr<GrafPort> picture = GrafPort::ReadPNG(png + ".png");
    ASSERT_TRUE(picture);
    // The samples sit at the middle of the square and four pixels either side of its edges, so
    // smoothed edges do not matter. Without the scale the square would end at 150 and leave (200,
    // 200) white. Drawn along PDF's upward axis it would lie between 542 and 742 down the page.
    EXPECT_EQ(picture->GetPixel(200, 200), 0xFFFF0000u);
    EXPECT_EQ(picture->GetPixel(104, 104), 0xFFFF0000u);
    EXPECT_EQ(picture->GetPixel(96, 200), 0xFFFFFFFFu);
    EXPECT_EQ(picture->GetPixel(200, 304), 0xFFFFFFFFu);
}

TEST(PrintSession, ImagesAndPatternsDrawOnAVectorPage) {
    TemporaryProfile profile;
    const std::string path = PrintTestPath(profile, "image.pdf");
    std::string error;
    auto session = PrintSession::OpenPDF(path, 200, 200, "", error);
    ASSERT_TRUE(session) << error;
    GrafPort* page = session->BeginPage(1.0);
    ASSERT_NE(page, nullptr);
    // A blue 10-pixel image copied into 100 by 100 points; a grey pattern below it.
    GrafPort image(10, 10);
    {
        // The current port is shared by all drawing calls, so each block saves it and gives it
        // back before the next one draws.
        StPortSaver saver;
        SetPort(&image);
        const RGBColor blue{0, 0, 0xFFFF};
        RGBForeColor(&blue);
        Rect all{0, 0, 10, 10};
        PaintRect(&all);
    }
    {
        StPortSaver saver;
        SetPort(page);
        Rect from{0, 0, 10, 10}, to{0, 0, 100, 100};
        CopyBits(&image, page, &from, &to, srcCopy, nullptr);
        Rect band{120, 0, 200, 200};
        FillRect(&band, &kGrayPattern);
        // Inverting has nothing to invert on paper: it leaves the page as it is.
        Rect inverted{0, 100, 100, 200};
        InvertRect(&inverted);
    }
    session->EndPage();
    ASSERT_EQ(session->Close(error), noErr) << error;
    const std::string png = PrintTestPath(profile, "image");
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + path + "' '" + png + "'").c_str()), 0);
    std::unique_ptr<GrafPort> picture = GrafPort::ReadPNG(png + ".png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetPixel(50, 50), 0xFF0000FFu);
    // This point lies in the inverted quarter, which nothing else touches, so white shows that
    // InvertRect left no mark.
    EXPECT_EQ(picture->GetPixel(150, 50), 0xFFFFFFFFu);
    // Half the pattern's pixels are black: the band is grey on average, neither white nor black.
    long sum = 0;
    // The low byte is the blue channel, enough for a grey. Sixteen by sixteen pixels hold whole
    // repeats of an 8 by 8 pattern, so the mean does not depend on where the pattern starts: half
    // black and half white gives about 127.
    for (int v = 140; v < 156; ++v)
        for (int h = 0; h < 16; ++h) sum += picture->GetPixel(h, v) & 0xFF;
    const long mean = sum / 256;
    EXPECT_GT(mean, 0x40);
    EXPECT_LT(mean, 0xC0);
}

TEST(PrintSession, AFileThatCannotBeMadeIsRefusedWithItsReason) {
    std::string error;
    EXPECT_FALSE(PrintSession::OpenPDF("/nonexistent-folder/out.pdf", 100, 100, "", error));
    EXPECT_FALSE(error.empty());
    // Emptied so that the reason from the first refusal cannot satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(PrintSession::OpenPDF("/tmp/never.pdf", 0, 100, "", error));
    EXPECT_FALSE(error.empty());
}

TEST(PrintSession, PapersAreFoundByNameWhateverTheCase) {
    // A failed lookup gives null, so this check has to be fatal before the lines below dereference
    // the result.
    ASSERT_NE(FindPaper("LETTER"), nullptr);
    EXPECT_EQ(FindPaper("letter")->width, 612);
    EXPECT_EQ(FindPaper("Letter")->height, 792);
    EXPECT_EQ(FindPaper("A5x"), nullptr);
    // The default has to be found by its own name like the other papers.
    EXPECT_NE(FindPaper(DefaultPaper().name), nullptr);
}

TEST(PrintSession, AJobReachesTheQueueOfThePrintServerWithItsOptions) {
    PrivateCups cups("tolmtest");
    // Skipping returns from the test here, so nothing below runs without the private server.
    if (!cups.Started()) GTEST_SKIP() << "cupsd cannot run here";
    bool listed = false;
    // One match anywhere in the list is enough, as the server may list other queues too.
    for (const PrinterInfo& printer : ListPrinters()) listed = listed || printer.name == "tolmtest";
    EXPECT_TRUE(listed);

    TemporaryProfile profile;
    const std::string path = PrintTestPath(profile, "job.pdf");
    std::string error;
    const PaperSize& letter = *FindPaper("Letter");
    auto session = PrintSession::OpenPDF(path, letter.width, letter.height, "", error);
    ASSERT_TRUE(session) << error;
    // Pages with nothing drawn on them still count: the file that arrives must have three.
    for (int page = 0; page < 3; ++page) {
        ASSERT_NE(session->BeginPage(1.0), nullptr);
        session->EndPage();
    }
    ASSERT_EQ(session->Close(error), noErr) << error;

    PrintJobOptions options;
    options.title = "Three pages";
    options.copies = 2;
    options.collate = false;
    options.media = letter.media;
    // A job that is accepted has a positive number, which the waiting and the file lookup below
    // use; 0 means refused.
    const int job = SubmitPrintJob("tolmtest", path, options, error);
    ASSERT_GT(job, 0) << error;
    const std::string args = cups.WaitForJob(job);
    ASSERT_FALSE(args.empty()) << "the job never reached the queue's backend";
    // The backend's arguments: job id, user, title, copies, options.
    EXPECT_NE(args.find("\nThree pages\n2\n"), std::string::npos) << args;
    EXPECT_NE(args.find("media=na_letter_8.5x11in"), std::string::npos) << args;
    // Uncollated, two copies of three pages come out as 1 1 2 2 3 3.
    EXPECT_NE(args.find("multiple-document-handling=separate-documents-uncollated-copies"), std::string::npos) << args;
    // This reads the file as the backend received it. Three pages and not six show that the copies
    // travel as an option and are not repeated in the document.
    const PdfPageInfo info = ReadPdfInfo(cups.JobFile(job));
    EXPECT_EQ(info.pages, 3);
    EXPECT_NEAR(info.width, 612, 0.01);

    // A queue the server does not have refuses the job with the server's reason.
    error.clear();
    EXPECT_EQ(SubmitPrintJob("no-such-queue", path, options, error), 0);
    EXPECT_FALSE(error.empty());
}
