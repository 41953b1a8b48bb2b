#pragma once

// Printer: printing a page (or the pages of a print preview) on the paper of the page setup,
// to a printer's queue of the desktop's print system or to a PDF file, with the browser's
// own choices: header and footer lines (title, date, URL, page number), the colour and
// background switches the page's painting reads, a scaling of the page's width, the pages
// chosen (a range, and the preview's page list) and copies.
//
// A document prints through a copy of it laid out for the paper (PrintoutPicture); the page
// on screen is not touched. Every job is drawn into a PDF first: to the file the user chose,
// or to a private temporary file that goes to the queue and is then removed.

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

class Document;
class DocumentView;
class PrintoutPicture;
struct PaperSize;
struct PrintHeaderFooter;

// What page setup and the print dialog chose; the paper and the queue are kept in the settings.
struct PrintJobSettings {
    std::string paper;  // a paper's name (KnownPapers); empty: the locale's
    bool landscape = false;
    std::string printer;  // the queue; empty: print to a PDF file
    std::string file;     // the PDF's path when printing to a file
    bool toFile = false;  // the last dialog chose a PDF file (else: that queue, or the default one)
    int copies = 1;
    bool collate = true;
    int firstPage = 1;  // the range printed, from 1; lastPage 0: to the end
    int lastPage = 0;

    const PaperSize& Paper() const;
};

class Printer {
public:
    // The settings of the next job (copies and the range start over with each dialog).
    static PrintJobSettings& Settings();
    // The settings' page format record (paper, orientation) and print settings record (the
    // queue or a PDF file, collation) read into Settings(): a record that is missing or not
    // understood (an older program's) is made from the defaults and put back corrected.
    static void RestoreSettings();
    // Settings() written into the two records, which the settings file keeps.
    static void StoreSettings();

    // The print dialog and the page setup dialog, as the application installs them (none:
    // the job goes as the settings stand). AskPrintJob answers false at once in kiosk mode
    // and when the dialog is cancelled; extensions adds the browser's own switches.
    static bool (*sPrintDialog)(bool extensions);
    static bool (*sPageSetupDialog)();
    static bool AskPrintJob(bool extensions);
    static void SetupPage();

    // Prints a document as the settings say: nothing in kiosk mode; false with the reason
    // when the job could not be made or sent.
    static bool DoPrint(Document& document, DocumentView* shownIn, std::string& error);
    // Prints laid-out pages (pageList: one entry per page, 0 for a page left out; null: all).
    static bool DoPrint(PrintoutPicture& pages, const std::vector<UInt8>* pageList, const PrintHeaderFooter& texts,
                        const PrintJobSettings& job, std::string& error);

    // The document laid out for the settings' paper and scaling; null without content.
    static std::unique_ptr<PrintoutPicture> CreatePrinterPreview(Document& document, DocumentView* shownIn);

    // The header and footer of a document as the switches say.
    static PrintHeaderFooter UpdateHeaderFooter(Document& document);

    // Writes the chosen pages to a PDF: copies collated (every page in turn, then again) or
    // not (each page as many times); the range and the page list both choose.
    static bool WritePDF(PrintoutPicture& pages, const std::string& path, const std::vector<UInt8>* pageList,
                         const PrintHeaderFooter& texts, const PrintJobSettings& job, int copies, std::string& error);
};
