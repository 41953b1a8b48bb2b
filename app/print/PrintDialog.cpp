// The print dialog (view 4242): the printer (a queue of the print system, or a PDF file),
// the paper and its orientation, copies and the range of pages, and, when the job prints a
// page, the browser's own switches (colours and backgrounds, small fonts, the printer style
// sheet, header and footer lines, the scaling). A PDF file is chosen in the save dialog after
// the print dialog was confirmed.

#include "app/print/PrintDialog.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/print/Printer.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/FileTools.h"
#include "platform/print/PrintSession.h"
#include "platform/services/FileChooser.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/LWindow.h"

namespace {

constexpr SInt16 kPrintDialogView = 4242;
enum : PaneIDT {
    kPrinterPopup = 3,
    kPaperPopup = 4,
    kPortrait = 5,
    kCopies = 7,
    kCollate = 8,
    kAllPages = 9,
    kFromPage = 11,
    kToPage = 12,
    kFirstScalingButton = 28,
};
// The browser's switches: check box and setting.
struct PrintSwitch {
    PaneIDT pane;
    UInt8* setting;
};
const PrintSwitch kPrintSwitches[] = {
    {20, &Preferences::sPrintIgnoreColors},    {21, &Preferences::sPrintSmallFonts},
    {22, &Preferences::sPrintHeaderTitle},     {23, &Preferences::sPrintHeaderDate},
    {24, &Preferences::sPrintFooterURL},       {25, &Preferences::sPrintFooterPage},
    {26, &Preferences::sPrintIgnoreBGImage},   {27, &Preferences::sPrintIgnoreBGColors},
    {33, &Preferences::sPrintIgnorePrinterStyleSheet},
};
constexpr PaneIDT kExtensionPanes[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 45, 46, 47};

void FillPopup(LWindow* inWindow, PaneIDT inID, const std::vector<std::string>& inItems, SInt32 inChosen) {
    auto* popup = dynamic_cast<LStdPopupMenu*>(inWindow->FindPaneByID(inID));
    if (!popup || !popup->GetMacMenu()) return;
    LMenu& menu = *popup->GetMacMenu();
    menu.RemoveAllItems();
    for (const std::string& item : inItems) {
        SMenuItem made;
        made.text = item;
        menu.InsertItem(made, menu.CountItems());
    }
    popup->MenuChanged();
    popup->SetValue(std::clamp<SInt32>(inChosen, 1, SInt32(inItems.size())));
}

int PageNumber(const std::string& inText) {
    int value = 0;
    for (char c : inText) {
        if (c < '0' || c > '9') return 0;
        value = std::min(value * 10 + (c - '0'), 99999);
    }
    return value;
}

// The PDF file to print to, asked in the save dialog; false when it was cancelled.
bool ChoosePDFFile(PrintJobSettings& ioJob, const std::string& inTitle) {
    FileChooser* chooser = GetFileChooser();
    if (!chooser) return false;
    SaveFileRequest request;
    request.prompt = "Print to the PDF file:";
    std::string name = inTitle.empty() ? "page" : inTitle;
    // A title names the file, never a folder: its slashes become dashes.
    std::replace(name.begin(), name.end(), '/', '-');
    request.suggestedName = name.substr(0, 200) + ".pdf";
    SaveFileAnswer answer;
    if (!chooser->ChooseFileToSave(request, answer)) return false;
    FSSpec file;
    if (MakeFileSpecInFolder(answer.folder, answer.name, file) != noErr) return false;
    ioJob.file = file.GetPath();
    return true;
}

}  // namespace

std::string PrintDialog::sDocumentTitle;

bool PrintDialog::Run(bool inExtensions) {
    PrintJobSettings& job = Printer::Settings();
    LWindow* window = WindowTools::Open(kPrintDialogView, LCommander::GetTopCommander());
    if (!window) return false;
    std::unique_ptr<StDialogHandler> handler = WindowTools::StartDialog(window, LCommander::GetTopCommander());

    // The queues first (the default one chosen unless the last job chose another), the file last.
    const std::vector<PrinterInfo> printers = ListPrinters();
    std::vector<std::string> printerItems;
    SInt32 chosenPrinter = SInt32(printers.size()) + 1;
    for (size_t i = 0; i < printers.size(); ++i) {
        printerItems.push_back(printers[i].description);
        if (printers[i].name == job.printer || (job.printer.empty() && job.file.empty() && printers[i].isDefault))
            chosenPrinter = SInt32(i) + 1;
    }
    printerItems.push_back("PDF File");
    FillPopup(window, kPrinterPopup, printerItems, chosenPrinter);
    std::vector<std::string> paperItems;
    SInt32 chosenPaper = 1;
    for (const PaperSize& paper : KnownPapers()) {
        paperItems.push_back(paper.name);
        if (&paper == &job.Paper()) chosenPaper = SInt32(paperItems.size());
    }
    FillPopup(window, kPaperPopup, paperItems, chosenPaper);
    WindowTools::SetRadioGroup(window, kPortrait, 2, job.landscape ? 2 : 1);
    WindowTools::SetText(window, kCopies, std::to_string(job.copies));
    WindowTools::SetValue(window, kCollate, job.collate ? 1 : 0);
    WindowTools::SetRadioGroup(window, kAllPages, 2, 1);
    for (const PrintSwitch& s : kPrintSwitches) WindowTools::SetValue(window, s.pane, *s.setting ? 1 : 0);
    const SInt32 scaling = Preferences::sPrintScaling >= 1 && Preferences::sPrintScaling <= 5 ? Preferences::sPrintScaling : 0;
    for (SInt32 i = 0; i < 5; ++i) WindowTools::SetValue(window, kFirstScalingButton + i, scaling == i + 1 ? 1 : 0);
    if (!inExtensions)
        for (PaneIDT id : kExtensionPanes) WindowTools::SetVisible(window, id, false);

    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        // Typing a page number chooses the range.
        if (message == kFromPage || message == kToPage) WindowTools::SetRadioGroup(window, kAllPages, 2, 2);
    }
    const bool confirmed = message == msg_OK;
    if (confirmed) {
        const SInt32 printer = WindowTools::GetValue(window, kPrinterPopup);
        job.printer = printer >= 1 && size_t(printer) <= printers.size() ? printers[size_t(printer - 1)].name : "";
        const SInt32 paper = WindowTools::GetValue(window, kPaperPopup);
        if (paper >= 1 && size_t(paper) <= KnownPapers().size()) job.paper = KnownPapers()[size_t(paper - 1)].name;
        job.landscape = WindowTools::GetRadioGroup(window, kPortrait, 2) == 2;
        job.copies = std::clamp(PageNumber(WindowTools::GetText(window, kCopies)), 1, 999);
        job.collate = WindowTools::GetValue(window, kCollate) != 0;
        if (WindowTools::GetRadioGroup(window, kAllPages, 2) == 2) {
            job.firstPage = std::max(1, PageNumber(WindowTools::GetText(window, kFromPage)));
            job.lastPage = PageNumber(WindowTools::GetText(window, kToPage));
        }
        if (inExtensions) {
            for (const PrintSwitch& s : kPrintSwitches) *s.setting = WindowTools::GetValue(window, s.pane) != 0;
            UInt8 chosen = 0;
            for (SInt32 i = 0; i < 5; ++i)
                if (WindowTools::GetValue(window, kFirstScalingButton + i)) chosen = UInt8(i + 1);
            Preferences::sPrintScaling = chosen;
        }
    }
    WindowTools::EndDialog(std::move(handler));
    if (confirmed && job.printer.empty()) return ChoosePDFFile(job, sDocumentTitle);
    return confirmed;
}
