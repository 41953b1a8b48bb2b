/*
 * Lays out printing copies of a document for a sheet of paper and draws them one page at a time.
 * PrintGeometry::For settles the sizes first; the constructor then clones each document to print
 * into a view of that width and records where its pages start. CountPanels and PrintPanel treat
 * these sections as one run of pages numbered from 1. Drawing is in layout pixels, so sizes given
 * in points are divided by pointsPerPixel first.
 */
#include "app/print/PrintoutPicture.h"

#include <algorithm>
#include <cmath>

#include "document/controller/Document.h"
#include "document/controller/PrintView.h"
#include "document/layout/NodePainter.h"
#include "document/layout/PaintSettings.h"
#include "document/tree/Node.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/UTextDrawing.h"

int32_t PrintGeometry::SheetWidth() const { return int32_t(std::ceil(paperWidth / pointsPerPixel)); }
int32_t PrintGeometry::SheetHeight() const { return int32_t(std::ceil(paperHeight / pointsPerPixel)); }

int32_t PrintGeometry::FittedWidth(long minimum, long maximum) {
    // Widths of 900 and 1000 give 1400, since 1080 exceeds 1000; widths of 300 and 1000 give 360.
    const long width =
        double(minimum) * 1.2 > double(maximum) ? long(double(maximum) * 1.4) : long(double(minimum) * 1.2);
    return int32_t(std::clamp<long>(width, 0, kMaxWidth));
}

PrintGeometry PrintGeometry::For(const PaperSize& paper, bool landscape, int scaling, long fitMin, long fitMax) {
    PrintGeometry g;
    g.paperWidth = landscape ? paper.height : paper.width;
    g.paperHeight = landscape ? paper.width : paper.height;
    // For a sheet of 612 by 792 points and scaling 3, the frame is 612 - 72 = 540 wide, the layout
    // 800 and a pixel 0.675 points; the content is 792 - 72 - 40 = 680 points high, or 1007 whole
    // pixels. The lower bounds of 1 keep the divisions below from meeting zero on a tiny sheet.
    g.frameWidth = std::max<int32_t>(int32_t(g.paperWidth - 2 * kMargin), 1);
    int32_t target = g.frameWidth;
    switch (scaling) {
        case 1: break;
        case 2: target = 640; break;
        case 3: target = 800; break;
        case 4: target = 1024; break;
        default:
            // The page's own width, only ever to make the page smaller on the paper.
            if (fitMin >= 0 && fitMax >= 0) target = std::max(g.frameWidth, FittedWidth(fitMin, fitMax));
            break;
    }
    g.layoutWidth = std::max<int32_t>(target, 1);
    g.pointsPerPixel = double(g.frameWidth) / g.layoutWidth;
    const double contentHeight = g.paperHeight - 2 * kMargin - 2 * kBand;
    g.pageHeight = std::max<int32_t>(int32_t(contentHeight / g.pointsPerPixel), 1);
    return g;
}

namespace {

// The documents a page prints: itself, or for a frameset page the pages of its frames in
// the frameset's order, a nested frameset's in their place.
void PrintedDocuments(Document& document, std::vector<Document*>& out, int depth = 0) {
    if (document.GetRootNode() == nullptr) return;
    std::vector<Document*> frames;
    // The depth limit ends runaway nesting: a frameset 16 levels down is listed as itself, as is
    // one that yields no frames.
    if (document.GetFrameNode() != nullptr && depth < 16) {
        for (short n = 1; n <= document.CountFrames(); ++n)
            if (Document* frame = document.GetFrame(n)) frames.push_back(frame);
    }
    if (frames.empty()) {
        out.push_back(&document);
        return;
    }
    for (Document* frame : frames) PrintedDocuments(*frame, out, depth + 1);
}

}  // namespace

bool PrintoutPicture::IsFramesetPage(Document& document) {
    std::vector<Document*> documents;
    PrintedDocuments(document, documents);
    // A frameset with one frame also gives a list of one, so the entry has to be compared with the
    // document itself.
    return documents.size() != 1 || documents.front() != &document;
}

PrintoutPicture::PrintoutPicture(Document& document, DocumentView* shownIn, const PrintGeometry& geometry)
    : mGeometry(geometry) {
    std::vector<Document*> documents;
    PrintedDocuments(document, documents);
    for (Document* printed : documents) AddSection(*printed, shownIn);
}

void PrintoutPicture::AddSection(Document& document, DocumentView* shownIn) {
    Section section;
    section.view = std::make_unique<PrintView>(shownIn, mGeometry.layoutWidth, mGeometry.pageHeight);
    section.copy = document.Clone(section.view.get());
    // A failed clone is never stored, so each section in mSections has a copy; the destructor and
    // PrintPanel use it without a test.
    if (!section.copy) return;
    section.view->SetDocument(section.copy.get());
    section.copy->BeginPrint();
    section.pageStarts = section.copy->GetPageStarts(mGeometry.pageHeight);
    mSections.push_back(std::move(section));
}

PrintoutPicture::~PrintoutPicture() {
    for (Section& section : mSections) section.copy->EndPrint();
    // Each copy goes before the view it was laid out in.
    for (Section& section : mSections) section.copy.reset();
}

int PrintoutPicture::CountPanels() const {
    size_t count = 0;
    for (const Section& section : mSections) count += section.pageStarts.size();
    return std::max<int>(mSections.empty() ? 0 : 1, int(count));
}

namespace {

void DrawBandText(const std::u16string& text, const Rect& box, SInt16 justification, double pointsPerPixel) {
    if (text.empty()) return;
    TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    // Dividing by the scale keeps the printed size the same for each layout width: at 0.675 points
    // a pixel, 8.5 points are about 12.6 pixels.
    style.size = PrintGeometry::kBandText / pointsPerPixel;
    style.bold = false;
    const std::u16string shown = UTextDrawing::TruncateEnd(text, box.right - box.left, style);
    UTextDrawing::DrawWithJustification(shown, box, justification, style);
}

}  // namespace

void PrintoutPicture::PrintPanel(int page, const PrintHeaderFooter* texts) {
    if (page < 1) return;
    // The section the page belongs to, and the page's number in it.
    size_t index = size_t(page - 1);
    const Section* section = nullptr;
    // With sections of three and four pages, page 5 starts as index 4, loses 3 and ends as index
    // 1, the second section's second page. Past the last page no section is found and nothing is
    // drawn.
    for (const Section& each : mSections) {
        if (index < each.pageStarts.size()) {
            section = &each;
            break;
        }
        index -= each.pageStarts.size();
    }
    Node* root = section ? section->copy->GetRootNode() : nullptr;
    GrafPort* port = GetPort();
    if (!root || !port) return;
    const PrintGeometry& g = mGeometry;
    const int32_t left = int32_t(std::lround(g.ContentLeft())), top = int32_t(std::lround(g.ContentTop()));
    {
        // The page's content: the copy scrolled to the page, drawn at the content's corner and
        // clipped where the next page starts, so that nothing is drawn twice.
        const std::vector<int32_t>& starts = section->pageStarts;
        const int32_t start = starts[index];
        // With starts of 0 and 950 and a page height of 1007, the first page is clipped to 950
        // pixels; the last page has no next start and gets the full height.
        const int32_t height =
            index + 1 < starts.size() ? std::min(starts[index + 1] - start, g.pageHeight) : g.pageHeight;
        const Rect saved = port->PortRect();
        StClipRgnState clip;
        // Moving the origin back by left and top puts local 0, 0 at the content's corner, so the
        // area needs no offset.
        port->SetOrigin(saved.left - left, saved.top - top);
        Rect area{0, 0, height, g.layoutWidth};
        ClipRect(&area);
        section->copy->SetScrollPosition(0, start);
        // The flag is shared paint state, so it is raised for this draw alone; left on, later
        // painting would also count as printing.
        PaintSettings::SetPrinting(true);
        NodePainter::Draw(root, area);
        PaintSettings::SetPrinting(false);
        // The header and footer below are placed from the sheet's corner, so they need the saved
        // origin back.
        port->SetOrigin(saved.left, saved.top);
    }
    if (!texts) return;
    const double scale = g.pointsPerPixel;
    const int32_t band = int32_t(PrintGeometry::kBand / scale);
    const int32_t width = g.layoutWidth;
    const int32_t half = width / 2;
    const Rect header{top - band, left, top, left + width};
    const int32_t footerTop = top + g.pageHeight;
    const Rect footer{footerTop, left, footerTop + band, left + width};
    DrawBandText(texts->title, Rect{header.top, header.left, header.bottom, header.left + half}, teFlushLeft, scale);
    DrawBandText(texts->date, Rect{header.top, header.left + half, header.bottom, header.right}, teFlushRight, scale);
    DrawBandText(texts->url, Rect{footer.top, footer.left, footer.bottom, footer.left + half + half / 2}, teFlushLeft,
                 scale);
    // The footer splits at three quarters: at a width of 800 the URL gets 600 pixels and the
    // number 200. The number is the page's place in the whole run, not in its own section.
    if (texts->pageNumber) {
        const std::string number = std::to_string(page);
        DrawBandText(std::u16string(number.begin(), number.end()),
                     Rect{footer.top, footer.left + half + half / 2, footer.bottom, footer.right}, teFlushRight, scale);
    }
}
