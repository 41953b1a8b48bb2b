#pragma once

// The printing side of the platform: paper sizes, a print session that draws pages into a
// PDF document (each page a vector port, so that text stays text), and the desktop's print
// system (CUPS) for the printers and their queues.
//
// A session is one document: BeginPage hands out the page's port, EndPage closes the page,
// Close finishes the file and reports whether it was written. The port covers the whole
// sheet; its pixels are a fixed number of points each (the caller's scale), so a page laid
// out for 800 pixels fills the paper's width whatever the paper.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"

class GrafPort;

// A paper by its name as the print system names it ("A4", "Letter"...), in points (1/72 inch).
struct PaperSize {
    const char* name;
    const char* media;  // the print system's media keyword (PWG self-describing name)
    double width;
    double height;
};

// The papers page setup offers, the first being the usual default.
const std::vector<PaperSize>& KnownPapers();
// The paper of that name (case ignored), or null.
const PaperSize* FindPaper(std::string_view name);
// The paper the locale prints on (LC_PAPER's height and width when the C library tells it):
// Letter in the United States and Canada, A4 elsewhere.
const PaperSize& DefaultPaper();

class PrintSession {
public:
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;

    // A PDF document at the path, pages of the given size in points; null with the reason
    // when the file cannot be made.
    static std::unique_ptr<PrintSession> OpenPDF(const std::string& path, double width, double height,
                                                 const std::string& title, std::string& error);

    // Starts a page: a port over the whole sheet, each port pixel `pointsPerPixel` points,
    // made the current port's target by the caller. Valid until EndPage.
    GrafPort* BeginPage(double pointsPerPixel);
    void EndPage();
    int PageCount() const { return mPages; }
    // Finishes the document; noErr, or ioErr with the reason when the file is not whole.
    [[nodiscard]] OSErr Close(std::string& error);

private:
    PrintSession() = default;

    struct _cairo_surface* mSurface = nullptr;
    std::unique_ptr<GrafPort> mPage;
    double mWidth = 0, mHeight = 0;
    int mPages = 0;
    bool mClosed = false;
};

// A printer (queue) of the print system.
struct PrinterInfo {
    std::string name;
    std::string description;  // the queue's own description, else its name
    bool isDefault = false;
};

// What a job asks of the queue beside the document.
struct PrintJobOptions {
    std::string title;
    int copies = 1;
    bool collate = true;
    std::string media;  // the paper's media keyword; empty: the queue's default
};

// The queues the print system offers (the server named by CUPS_SERVER, else the local one);
// empty when there is none or no server answers.
std::vector<PrinterInfo> ListPrinters();
// Sends a PDF file to a queue. Answers the job id, or 0 with the print system's reason.
int SubmitPrintJob(const std::string& printer, const std::string& pdfPath, const PrintJobOptions& options,
                   std::string& error);
