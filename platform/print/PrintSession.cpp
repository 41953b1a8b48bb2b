/*
 * Draws documents into PDF files with cairo and hands finished files to CUPS. A session goes from
 * OpenPDF through pairs of BeginPage and EndPage to Close, with one cairo surface shared by its
 * pages and at most one page port open at a time. Printing is a separate step: SubmitPrintJob
 * takes a path, not a session, so the file must be closed first to be complete. The CUPS functions
 * go through one table of entry points that is filled on first use.
 */
#include "platform/print/PrintSession.h"

#include <cairo-pdf.h>
#include <cups/cups.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <type_traits>

#include "platform/graphics/CairoPort.h"
#include "platform/services/SharedLibrary.h"

namespace {

// The print system's client library is loaded when a print dialog or job first needs it: linked
// in, it and the sixteen libraries it brings (TLS, Kerberos, service discovery) were loaded
// and set up at every start, a sixth of the program's libraries.
struct CupsCalls {
    // Each type is taken from the CUPS header by decltype, which is not evaluated, so calls are
    // type-checked without the program linking to the library.
    decltype(&cupsSetServer) setServer = nullptr;
    decltype(&cupsGetDests2) getDests = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsPrintFile2) printFile = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
};

// Null when the library or one of its entry points is missing.
const CupsCalls* Cups() {
    // Runs once, on the first call. A failure is kept as well: a null here stays null until the
    // program restarts.
    static const CupsCalls* calls = []() -> const CupsCalls* {
        void* library = OpenSharedLibrary("libcups.so.2");
        if (!library) return nullptr;
        // Static, because its address outlives the lambda.
        static CupsCalls found;
        auto bind = [&](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(FindSharedLibraryEntry(library, name));
            return entry != nullptr;
        };
        // The chain stops at the first missing entry, and a partly filled table is never handed
        // out.
        if (bind(found.setServer, "cupsSetServer") && bind(found.getDests, "cupsGetDests2") &&
            bind(found.getOption, "cupsGetOption") && bind(found.freeDests, "cupsFreeDests") &&
            bind(found.addOption, "cupsAddOption") && bind(found.printFile, "cupsPrintFile2") &&
            bind(found.freeOptions, "cupsFreeOptions") && bind(found.lastErrorString, "cupsLastErrorString"))
            return &found;
        CloseSharedLibrary(library);
        return nullptr;
    }();
    return calls;
}

}  // namespace

// Sizes are millimetres times 72 / 25.4, or inches times 72: 210 mm gives 595.28 and 8.5 inches
// give 612. The order matters, since DefaultPaper falls back to the first entry.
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
        // The lengths are compared first because std::equal would otherwise read past the end of a
        // shorter name. The casts keep tolower defined for bytes above 127.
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
        // Letter is 8.5 inches, or 215.9 mm, which rounds to 216. The lookup can be dereferenced
        // because the table above has that name.
        if (width == 216) return *FindPaper("Letter");
    }
#endif
    return KnownPapers().front();
}

PrintSession::~PrintSession() {
    // The port was made on the surface, so it goes first. Left to the member's own destructor, it
    // would go only after this body had given up the surface.
    mPage.reset();
    if (mSurface) cairo_surface_destroy(mSurface);
}

std::unique_ptr<PrintSession> PrintSession::OpenPDF(const std::string& path, double width, double height,
                                                    const std::string& title, std::string& error) {
    // Written as a negated test so that a NaN size is refused too.
    if (!(width > 0 && height > 0)) {
        error = "the paper has no size";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<PrintSession> session(new PrintSession());
    session->mSurface = cairo_pdf_surface_create(path.c_str(), width, height);
    // cairo reports failure through the surface's status, not with a null pointer. On this return
    // the session's destructor releases the failed surface.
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

// A page still open is ended first, so callers may go from page to page without calling EndPage;
// the earlier port is then gone.
GrafPort* PrintSession::BeginPage(double pointsPerPixel) {
    if (mClosed || !(pointsPerPixel > 0)) return nullptr;
    if (mPage) EndPage();
    // Rounded up so that the port covers the whole sheet: A4 at 0.75 points per pixel is 793.7 by
    // 1122.5, which becomes 794 by 1123.
    const int32_t w = int32_t(std::ceil(mWidth / pointsPerPixel)), h = int32_t(std::ceil(mHeight / pointsPerPixel));
    mPage = NewVectorPort(mSurface, w, h, pointsPerPixel);
    return mPage.get();
}

// Without an open page nothing is emitted or counted, which lets Close call this in every case.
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
    // Finishing writes out what cairo still holds, so the status is read only afterwards; read
    // earlier, it could miss a failed write.
    cairo_surface_finish(mSurface);
    const cairo_status_t status = cairo_surface_status(mSurface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return ioErr;
    }
    return noErr;
}

std::vector<PrinterInfo> ListPrinters() {
    std::vector<PrinterInfo> printers;
    const CupsCalls* cups = Cups();
    if (!cups) return printers;
    cups->setServer(nullptr);  // CUPS_SERVER is read again at every call
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance) continue;  // instances are option sets of the same queue
        PrinterInfo info;
        info.name = dests[i].name;
        // A missing or empty description falls back to the queue name.
        const char* description = cups->getOption("printer-info", dests[i].num_options, dests[i].options);
        info.description = description && *description ? description : info.name;
        info.isDefault = dests[i].is_default != 0;
        printers.push_back(std::move(info));
    }
    // Takes the full count, including the instances skipped above. The names and descriptions have
    // been copied into strings by now.
    cups->freeDests(count, dests);
    return printers;
}

int SubmitPrintJob(const std::string& printer, const std::string& pdfPath, const PrintJobOptions& options,
                   std::string& error) {
    const CupsCalls* cups = Cups();
    if (!cups) {
        error = "the print system's client library (libcups) is not installed";
        return 0;
    }
    cups->setServer(nullptr);
    cups_option_t* list = nullptr;
    int count = 0;
    // Kept within 1 to 999: a request for 0 copies sends "1" and one for 5000 sends "999".
    const std::string copies = std::to_string(std::clamp(options.copies, 1, 999));
    // Each call may move the list and returns its new length, so both count and list are carried
    // into the next call.
    count = cups->addOption("copies", copies.c_str(), count, &list);
    count = cups->addOption(
        "multiple-document-handling",
        options.collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies", count, &list);
    if (!options.media.empty()) count = cups->addOption("media", options.media.c_str(), count, &list);
    const int job = cups->printFile(CUPS_HTTP_DEFAULT, printer.c_str(), pdfPath.c_str(),
                                    options.title.empty() ? "Tolm" : options.title.c_str(), count, list);
    cups->freeOptions(count, list);
    // CUPS job ids start above 0, so 0 can stand for failure. The fixed text serves when the
    // library has no message.
    if (job == 0) error = cups->lastErrorString() ? cups->lastErrorString() : "the print system refused the job";
    return job;
}
