/*
 * Turns a document into a PDF and either leaves it at a chosen path or sends it to a print queue.
 * One shared settings object carries the choices: RestoreSettings fills it from two text records,
 * the dialogs change it, and StoreSettings writes the records back. CreatePrinterPreview lays a
 * document out, the second DoPrint picks the destination, and WritePDF picks the pages and draws
 * them. RestoreSettings has to run before the first dialog if saved choices are to count, since
 * StoreSettings overwrites the records.
 */
#include "app/print/Printer.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "app/print/PrintoutPicture.h"
#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/ProfileFolders.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/print/PrintSession.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Memory.h"
#include "foundation/OnlineTools.h"

bool (*Printer::sPrintDialog)(bool) = nullptr;
bool (*Printer::sPageSetupDialog)() = nullptr;

// The name is looked up at each call, so an empty or unknown one yields whatever DefaultPaper
// answers at that moment.
const PaperSize& PrintJobSettings::Paper() const {
    const PaperSize* known = FindPaper(paper);
    return known ? *known : DefaultPaper();
}

PrintJobSettings& Printer::Settings() {
    static PrintJobSettings settings;
    return settings;
}

namespace {

// The two print records hold lines of "name=value" under a first line naming the record, so
// that a record another program wrote is told apart and replaced.
constexpr const char* kPageFormatTag = "tolm page format 1";
constexpr const char* kPrintSettingsTag = "tolm print settings 1";

// The record's values by name; false when it is none of ours.
bool ReadRecord(Handle inRecord, const char* inTag, std::vector<std::pair<std::string, std::string>>& outValues) {
    if (!inRecord || !*inRecord) return false;
    // The length comes from the handle, because WriteRecord stores the text without a closing zero
    // byte.
    std::istringstream lines(std::string(*inRecord, size_t(GetHandleSize(inRecord))));
    std::string line;
    if (!std::getline(lines, line) || line != inTag) return false;
    while (std::getline(lines, line)) {
        // Only the first equals sign splits, so "printer=a=b" gives the name "printer" and the
        // value "a=b"; a line without one is skipped.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) outValues.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
}

void WriteRecord(Handle& ioRecord, const char* inTag,
                 const std::vector<std::pair<std::string, std::string>>& inValues) {
    std::string text = std::string(inTag) + "\n";
    for (const auto& [name, value] : inValues) {
        // A value is one line: a queue's name never holds a line break, a damaged one loses it.
        std::string oneLine = value;
        oneLine.erase(std::remove(oneLine.begin(), oneLine.end(), '\n'), oneLine.end());
        text += name + "=" + oneLine + "\n";
    }
    // The new handle is made before the old one is disposed of, so a failed allocation cannot lose
    // the record. On success any other copy of the old handle is dead.
    Handle made = nullptr;
    if (PtrToHand(text.data(), &made, Size(text.size())) != noErr) return;  // the old record stays
    DisposeHandle(ioRecord);
    ioRecord = made;
}

}  // namespace

void Printer::RestoreSettings() {
    PrintJobSettings& job = Settings();
    std::vector<std::pair<std::string, std::string>> values;
    // Defaults go in first, so a missing record, or one lacking a line, still leaves a usable
    // value. When a name is repeated, the last valid line wins.
    job.paper.clear();
    job.landscape = false;
    if (ReadRecord(Preferences::sPageFormatRecord, kPageFormatTag, values)) {
        for (const auto& [name, value] : values) {
            if (name == "paper" && FindPaper(value)) job.paper = value;
            if (name == "orientation") job.landscape = value == "landscape";
        }
    }
    // ReadRecord appends to the list, so the page format's pairs have to go before the second
    // record is read.
    values.clear();
    job.printer.clear();
    job.toFile = false;
    job.collate = true;
    if (ReadRecord(Preferences::sPrintSettingsRecord, kPrintSettingsTag, values)) {
        for (const auto& [name, value] : values) {
            if (name == "printer") job.printer = value;
            if (name == "destination") job.toFile = value == "file";
            if (name == "collate") job.collate = value != "0";
        }
    }
    StoreSettings();  // the corrected form
}

void Printer::StoreSettings() {
    // Copies, the page range and the PDF's path are not written: they last no longer than the
    // program's run.
    const PrintJobSettings& job = Settings();
    // No paper chosen stays none: the job prints on the locale's paper, whichever it is then.
    WriteRecord(Preferences::sPageFormatRecord, kPageFormatTag,
                {{"paper", job.paper}, {"orientation", job.landscape ? "landscape" : "portrait"}});
    WriteRecord(Preferences::sPrintSettingsRecord, kPrintSettingsTag,
                {{"destination", job.toFile ? "file" : "printer"},
                 {"printer", job.printer},
                 {"collate", job.collate ? "1" : "0"}});
}

bool Printer::AskPrintJob(bool extensions) {
    if (GetOnlineToolsHost().IsKioskMode()) return false;
    PrintJobSettings& job = Settings();
    job.copies = 1;
    job.firstPage = 1;
    job.lastPage = 0;
    // Without an installed dialog the job counts as confirmed, with the single copy and full range
    // set above.
    const bool confirmed = sPrintDialog ? sPrintDialog(extensions) : true;
    StoreSettings();  // what the dialog chose (a cancelled one changed nothing)
    // A failed save keeps the settings dirty: the application saves them again at quit.
    (void)Preferences::Save();
    return confirmed;
}

void Printer::SetupPage() {
    if (GetOnlineToolsHost().IsKioskMode()) return;
    if (sPageSetupDialog) sPageSetupDialog();
    StoreSettings();
    (void)Preferences::Save();
}

PrintHeaderFooter Printer::UpdateHeaderFooter(Document& document) {
    PrintHeaderFooter texts;
    if (Preferences::sPrintHeaderTitle) texts.title = document.GetTitle();
    if (Preferences::sPrintHeaderDate) {
        const std::time_t now = std::time(nullptr);
        char when[128] = {};
        // If the local time cannot be had, the zeroed buffer stays an empty string and the header
        // shows no date.
        if (const std::tm* local = std::localtime(&now)) std::strftime(when, sizeof when, "%A, %e %B %Y %H:%M", local);
        for (const char* c = when; *c; ++c) texts.date.push_back(char16_t(static_cast<unsigned char>(*c)));
    }
    if (Preferences::sPrintFooterURL) {
        const char* url = document.GetDocumentURL().GetURL();
        std::string shown = url ? url : "";
        if (shown.size() > 255) shown.resize(255);
        texts.url = UTF8ToUTF16(shown);
    }
    texts.pageNumber = Preferences::sPrintFooterPage != 0;
    return texts;
}

std::unique_ptr<PrintoutPicture> Printer::CreatePrinterPreview(Document& document, DocumentView* shownIn) {
    const PrintJobSettings& job = Settings();
    // Minus one survives when there is no body, and PrintGeometry::For takes a negative width as
    // nothing to fit.
    long fitMin = -1, fitMax = -1;
    if (Node* body = document.GetBodyNode()) body->GetMinMaxWidth(fitMin, fitMax, false);
    const PrintGeometry geometry =
        PrintGeometry::For(job.Paper(), job.landscape, Preferences::sPrintScaling, fitMin, fitMax);
    auto pages = std::make_unique<PrintoutPicture>(document, shownIn, geometry);
    if (!pages->IsValid()) return nullptr;
    return pages;
}

bool Printer::DoPrint(Document& document, DocumentView* shownIn, std::string& error) {
    if (GetOnlineToolsHost().IsKioskMode()) return false;
    std::unique_ptr<PrintoutPicture> pages = CreatePrinterPreview(document, shownIn);
    if (!pages) {
        error = "the page has nothing to print";
        return false;
    }
    return DoPrint(*pages, nullptr, UpdateHeaderFooter(document), Settings(), error);
}

bool Printer::WritePDF(PrintoutPicture& pages, const std::string& path, const std::vector<UInt8>* pageList,
                       const PrintHeaderFooter& texts, const PrintJobSettings& job, int copies, std::string& error) {
    const PrintGeometry& geometry = pages.GetGeometry();
    const int count = pages.CountPanels();
    std::vector<int> chosen;
    // The range is cut to the pages there are, then the list removes pages from it. With five
    // pages, a range of 2 to 9 and a list of 1, 1, 0, 1, 1, last becomes 5 and pages 2, 4 and 5
    // are chosen. Pages beyond the end of a short list are kept.
    const int last = job.lastPage > 0 ? std::min(job.lastPage, count) : count;
    for (int page = std::max(job.firstPage, 1); page <= last; ++page) {
        if (pageList && size_t(page) <= pageList->size() && (*pageList)[size_t(page - 1)] == 0) continue;
        chosen.push_back(page);
    }
    // Decided before the session opens, so an empty choice fails without touching the path.
    if (chosen.empty()) {
        error = "no page of the range is chosen";
        return false;
    }
    std::string title = UTF16ToUTF8(texts.title);
    std::unique_ptr<PrintSession> session =
        PrintSession::OpenPDF(path, geometry.paperWidth, geometry.paperHeight, title, error);
    if (!session) return false;
    copies = std::clamp(copies, 1, 999);
    auto printOne = [&](int page) {
        GrafPort* port = session->BeginPage(geometry.pointsPerPixel);
        if (!port) return;
        // PrintPanel draws into the current port, so the sheet's port has to be made current
        // before it is called.
        StPortSaver saver;
        SetPort(port);
        pages.PrintPanel(page, &texts);
        session->EndPage();
    };
    // For pages 1 and 2 in two copies, the collated order is 1, 2, 1, 2 and the other is 1, 1, 2,
    // 2.
    if (job.collate) {
        for (int copy = 0; copy < copies; ++copy)
            for (int page : chosen) printOne(page);
    } else {
        for (int page : chosen)
            for (int copy = 0; copy < copies; ++copy) printOne(page);
    }
    return session->Close(error) == noErr;
}

bool Printer::DoPrint(PrintoutPicture& pages, const std::vector<UInt8>* pageList, const PrintHeaderFooter& texts,
                      const PrintJobSettings& job, std::string& error) {
    if (GetOnlineToolsHost().IsKioskMode()) return false;
    // The empty queue name selects the file; toFile is not consulted here, so whoever fills the
    // job has to clear printer when a file is wanted.
    if (job.printer.empty()) {
        if (job.file.empty()) {
            error = "no file to print to";
            return false;
        }
        return WritePDF(pages, job.file, pageList, texts, job, job.copies, error);
    }
    // The queue makes the copies: one of each page goes.
    // A private file of the temporary folder, made empty and then written by the session.
    FSSpec spoolFile;
    if (CreateTemporaryFileWith("print-", {}, &spoolFile) != noErr) {
        error = "no temporary file for the print job";
        return false;
    }
    const std::string spool = spoolFile.GetPath();
    // Passing job.copies here as well would multiply: three copies in the file and three from the
    // queue make nine.
    bool sent = WritePDF(pages, spool, pageList, texts, job, 1, error);
    if (sent) {
        PrintJobOptions options;
        options.title = UTF16ToUTF8(texts.title);
        options.copies = job.copies;
        options.collate = job.collate;
        options.media = job.Paper().media;
        sent = SubmitPrintJob(job.printer, spool, options, error) != 0;
    }
    std::error_code ignored;
    // Runs whether or not the job went, and only after the submission call has returned; a failed
    // removal does not alter the result.
    std::filesystem::remove(spool, ignored);
    return sent;
}
