#include "platform/print/PrintSession.h"

#include <cairo-pdf.h>
#include <cups/cups.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>

#include "platform/graphics/CairoPort.h"

const std::vector<PaperSize>& KnownPapers() {
    static const std::vector<PaperSize> papers = {
        {"A4", "iso_a4_210x297mm", 595.28, 841.89},  {"Letter", "na_letter_8.5x11in", 612, 792},
        {"Legal", "na_legal_8.5x14in", 612, 1008},   {"A5", "iso_a5_148x210mm", 419.53, 595.28},
        {"A3", "iso_a3_297x420mm", 841.89, 1190.55}, {"Executive", "na_executive_7.25x10.5in", 522, 756},
    };
    return papers;
}

const PaperSize* FindPaper(std::string_view name) {
    for (const PaperSize& paper : KnownPapers()) {
        const std::string_view known = paper.name;
        if (known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return &paper;
    }
    return nullptr;
}

const PaperSize& DefaultPaper() {
#ifdef _NL_PAPER_WIDTH
    // The C library gives the locale's paper in millimetres (a pointer-sized word holding an int).
    const char* locale = std::setlocale(LC_PAPER, nullptr);
    if (locale && std::string_view(locale) != "C") {
        const int width = int(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
        if (width == 216) return *FindPaper("Letter");
    }
#endif
    return KnownPapers().front();
}

PrintSession::~PrintSession() {
    mPage.reset();
    if (mSurface) cairo_surface_destroy(mSurface);
}

std::unique_ptr<PrintSession> PrintSession::OpenPDF(const std::string& path, double width, double height,
                                                    const std::string& title, std::string& error) {
    if (!(width > 0 && height > 0)) {
        error = "the paper has no size";
        return nullptr;
    }
    std::unique_ptr<PrintSession> session(new PrintSession());
    session->mSurface = cairo_pdf_surface_create(path.c_str(), width, height);
    if (cairo_surface_status(session->mSurface) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot write ") + path + ": " +
                cairo_status_to_string(cairo_surface_status(session->mSurface));
        return nullptr;
    }
    if (!title.empty()) cairo_pdf_surface_set_metadata(session->mSurface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(session->mSurface, CAIRO_PDF_METADATA_CREATOR, "Tolm");
    session->mWidth = width;
    session->mHeight = height;
    return session;
}

GrafPort* PrintSession::BeginPage(double pointsPerPixel) {
    if (mClosed || !(pointsPerPixel > 0)) return nullptr;
    if (mPage) EndPage();
    const int32_t w = int32_t(std::ceil(mWidth / pointsPerPixel)), h = int32_t(std::ceil(mHeight / pointsPerPixel));
    mPage = NewVectorPort(mSurface, w, h, pointsPerPixel);
    return mPage.get();
}

void PrintSession::EndPage() {
    if (!mPage) return;
    mPage.reset();
    cairo_surface_show_page(mSurface);
    ++mPages;
}

OSErr PrintSession::Close(std::string& error) {
    if (mClosed) return noErr;
    EndPage();
    mClosed = true;
    cairo_surface_finish(mSurface);
    const cairo_status_t status = cairo_surface_status(mSurface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return ioErr;
    }
    return noErr;
}

std::vector<PrinterInfo> ListPrinters() {
    cupsSetServer(nullptr);  // CUPS_SERVER is read again at every call
    std::vector<PrinterInfo> printers;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance) continue;  // instances are option sets of the same queue
        PrinterInfo info;
        info.name = dests[i].name;
        const char* description = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
        info.description = description && *description ? description : info.name;
        info.isDefault = dests[i].is_default != 0;
        printers.push_back(std::move(info));
    }
    cupsFreeDests(count, dests);
    return printers;
}

int SubmitPrintJob(const std::string& printer, const std::string& pdfPath, const PrintJobOptions& options,
                   std::string& error) {
    cupsSetServer(nullptr);
    cups_option_t* list = nullptr;
    int count = 0;
    const std::string copies = std::to_string(std::clamp(options.copies, 1, 999));
    count = cupsAddOption("copies", copies.c_str(), count, &list);
    count = cupsAddOption(
        "multiple-document-handling",
        options.collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies", count, &list);
    if (!options.media.empty()) count = cupsAddOption("media", options.media.c_str(), count, &list);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), pdfPath.c_str(),
                                   options.title.empty() ? "Tolm" : options.title.c_str(), count, list);
    cupsFreeOptions(count, list);
    if (job == 0) error = cupsLastErrorString() ? cupsLastErrorString() : "the print system refused the job";
    return job;
}
