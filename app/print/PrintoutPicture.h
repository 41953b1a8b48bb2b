#pragma once

// PrintoutPicture: a page laid out for printing, page by page. It holds the printing copy of
// a document (Document::Clone) in a view as wide as the chosen scaling lays the page out and
// one printed page high, and draws any of its pages, with or without the header and footer,
// into the current port: a printed sheet (a vector port of the print session) or a preview
// picture. The pages are drawn from the copy each time, so nothing is kept in files.

#include <memory>
#include <string>
#include <vector>

#include "platform/print/PrintSession.h"
#include "platform/toolbox/Types.h"

class Document;
class DocumentView;
class PrintView;

// Where the page's parts lie on the sheet, in points.
struct PrintGeometry {
    static constexpr double kMargin = 36;       // around the sheet: half an inch
    static constexpr double kBand = 20;         // the header's and the footer's lines
    static constexpr double kBandText = 8.5;    // their text size
    static constexpr int32_t kMaxWidth = 2048;  // the widest a page is laid out for

    double paperWidth = 0, paperHeight = 0;  // the sheet, turned for landscape
    int32_t frameWidth = 0;                  // the printable width at 72 pixels an inch (the unscaled layout width)
    int32_t layoutWidth = 0;                 // the width the page is laid out for, in pixels
    double pointsPerPixel = 1;               // frameWidth / layoutWidth
    int32_t pageHeight = 0;                  // one page of content, in layout pixels

    // The content's top-left corner on the sheet, in layout pixels.
    double ContentLeft() const { return kMargin / pointsPerPixel; }
    double ContentTop() const { return (kMargin + kBand) / pointsPerPixel; }
    // The sheet in layout pixels.
    int32_t SheetWidth() const;
    int32_t SheetHeight() const;

    // The geometry of a paper for a layout width chosen by the scaling setting: 1 none, 2 to
    // 4 640, 800 or 1,024 pixels, anything else the page's own width from its body's
    // minimum and maximum widths (fitMin, fitMax; negative: no body, no scaling).
    static PrintGeometry For(const PaperSize& paper, bool landscape, int scaling, long fitMin, long fitMax);
    // The width the fitted scaling lays a body of those widths out for: its maximum width
    // and four tenths more when 1.2 times its minimum is wider, else 1.2 times its
    // minimum; at most kMaxWidth.
    static int32_t FittedWidth(long minimum, long maximum);
};

// The texts of the header and the footer (empty: that corner stays empty).
struct PrintHeaderFooter {
    std::u16string title;
    std::u16string date;
    std::u16string url;
    bool pageNumber = false;
};

class PrintoutPicture {
public:
    // Lays the document out for the geometry (a printing copy; the document is untouched).
    // A frameset page prints the pages of its frames one after the other, each starting on
    // a page of its own. Check IsValid: a document without content gives no pages.
    PrintoutPicture(Document& document, DocumentView* shownIn, const PrintGeometry& geometry);
    ~PrintoutPicture();
    PrintoutPicture(const PrintoutPicture&) = delete;
    PrintoutPicture& operator=(const PrintoutPicture&) = delete;

    bool IsValid() const { return !mSections.empty(); }
    // A page made of frames (a frameset and no body).
    static bool IsFramesetPage(Document& document);
    const PrintGeometry& GetGeometry() const { return mGeometry; }
    // 1 across; down as many pages as the copy needs (at least 1): a page ends where it
    // cuts no line of text, so a page may hold less than a page's height.
    int CountPanels() const;
    // Draws page n (from 1) into the current port, whose pixels are the layout's pixels
    // (the sheet's top-left at the port's origin), and the header and footer when given.
    void PrintPanel(int page, const PrintHeaderFooter* texts);

private:
    // One document printed: the page, or each frame of a frameset page in turn.
    struct Section {
        std::unique_ptr<PrintView> view;
        std::unique_ptr<Document> copy;
        std::vector<int32_t> pageStarts;  // where each page starts in the copy, in layout pixels
    };
    void AddSection(Document& document, DocumentView* shownIn);

    PrintGeometry mGeometry;
    std::vector<Section> mSections;
};
