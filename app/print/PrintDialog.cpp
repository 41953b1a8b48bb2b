// The page setup dialog (view 4240): the paper, with its size, and its orientation.
// The print dialog (view 4242): the printer (a queue of the print system, or a PDF file),
// the paper and its orientation, copies and the range of pages, and, when the job prints a
// page, the browser's own switches (colours and backgrounds, small fonts, the printer style
// sheet, header and footer lines, the scaling). A PDF file is chosen in the save dialog after
// the print dialog was confirmed.

#include "app/print/PrintDialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/print/Printer.h"
#include "browser/window/WindowTools.h"
#include "foundation/AsciiCase.h"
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
constexpr SInt16 kPageSetupView = 4240;
enum : PaneIDT {
    kSetupPaperPopup = 3,
    kSetupPortrait = 4,
    kSetupPaperSize = 6,
};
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
    {20, &Preferences::sPrintIgnoreColors},
    {21, &Preferences::sPrintSmallFonts},
    {22, &Preferences::sPrintHeaderTitle},
    {23, &Preferences::sPrintHeaderDate},
    {24, &Preferences::sPrintFooterURL},
    {25, &Preferences::sPrintFooterPage},
    {26, &Preferences::sPrintIgnoreBGImage},
    {27, &Preferences::sPrintIgnoreBGColors},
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

// The papers' names, and the item of the one the job prints on.
std::vector<std::string> PaperItems(const PrintJobSettings& inJob, SInt32& outChosen) {
    std::vector<std::string> items;
    outChosen = 1;
    for (const PaperSize& paper : KnownPapers()) {
        items.push_back(paper.name);
        if (&paper == &inJob.Paper()) outChosen = SInt32(items.size());
    }
    return items;
}

// The paper of a pop-up's item (none for an item past the list).
const PaperSize* PaperOfItem(SInt32 inItem) {
    return inItem >= 1 && size_t(inItem) <= KnownPapers().size() ? &KnownPapers()[size_t(inItem - 1)] : nullptr;
}

// A paper's size as a user reads it: millimetres, and inches for the American papers.
std::string PaperSizeText(const PaperSize& inPaper) {
    constexpr double kPointsPerMillimetre = 72.0 / 25.4;
    char text[96];
    const double w = inPaper.width / kPointsPerMillimetre, h = inPaper.height / kPointsPerMillimetre;
    if (std::string_view(inPaper.media).rfind("na_", 0) == 0)
        std::snprintf(text, sizeof text, "%g \u00D7 %g in (%.0f \u00D7 %.0f mm)", inPaper.width / 72.0,
                      inPaper.height / 72.0, w, h);
    else
        std::snprintf(text, sizeof text, "%.0f \u00D7 %.0f mm", w, h);
    return text;
}

int PageNumber(const std::string& inText) {
    int value = 0;
    for (char c : inText) {
        if (!IsAsciiDigit(c)) return 0;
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

    // The queues first (the one chosen last while it is there, else the default one), the file last.
    const std::vector<PrinterInfo> printers = ListPrinters();
    std::vector<std::string> printerItems;
    SInt32 chosenPrinter = SInt32(printers.size()) + 1, defaultPrinter = chosenPrinter;
    bool lastFound = false;
    for (size_t i = 0; i < printers.size(); ++i) {
        printerItems.push_back(printers[i].description);
        if (printers[i].name == job.printer && !job.toFile) {
            chosenPrinter = SInt32(i) + 1;
            lastFound = true;
        }
        if (printers[i].isDefault) defaultPrinter = SInt32(i) + 1;
    }
    if (!lastFound && !job.toFile) chosenPrinter = defaultPrinter;
    printerItems.push_back("PDF File");
    FillPopup(window, kPrinterPopup, printerItems, chosenPrinter);
    SInt32 chosenPaper = 1;
    const std::vector<std::string> paperItems = PaperItems(job, chosenPaper);
    FillPopup(window, kPaperPopup, paperItems, chosenPaper);
    WindowTools::SetRadioGroup(window, kPortrait, 2, job.landscape ? 1 : 0);
    WindowTools::SetText(window, kCopies, std::to_string(job.copies));
    WindowTools::SetValue(window, kCollate, job.collate ? 1 : 0);
    WindowTools::SetRadioGroup(window, kAllPages, 2, 0);
    for (const PrintSwitch& s : kPrintSwitches) WindowTools::SetValue(window, s.pane, *s.setting ? 1 : 0);
    const SInt32 scaling =
        Preferences::sPrintScaling >= 1 && Preferences::sPrintScaling <= 5 ? Preferences::sPrintScaling : 0;
    for (SInt32 i = 0; i < 5; ++i) WindowTools::SetValue(window, kFirstScalingButton + i, scaling == i + 1 ? 1 : 0);
    if (!inExtensions)
        for (PaneIDT id : kExtensionPanes) WindowTools::SetVisible(window, id, false);

    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        // Typing a page number chooses the range.
        if (message == kFromPage || message == kToPage) WindowTools::SetRadioGroup(window, kAllPages, 2, 1);
    }
    const bool confirmed = message == msg_OK;
    if (confirmed) {
        const SInt32 printer = WindowTools::GetValue(window, kPrinterPopup);
        job.printer = printer >= 1 && size_t(printer) <= printers.size() ? printers[size_t(printer - 1)].name : "";
        job.toFile = job.printer.empty();
        if (const PaperSize* paper = PaperOfItem(WindowTools::GetValue(window, kPaperPopup))) job.paper = paper->name;
        job.landscape = WindowTools::GetRadioGroup(window, kPortrait, 2) == 1;
        job.copies = std::clamp(PageNumber(WindowTools::GetText(window, kCopies)), 1, 999);
        job.collate = WindowTools::GetValue(window, kCollate) != 0;
        if (WindowTools::GetRadioGroup(window, kAllPages, 2) == 1) {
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

bool PrintDialog::RunPageSetup() {
    PrintJobSettings& job = Printer::Settings();
    LWindow* window = WindowTools::Open(kPageSetupView, LCommander::GetTopCommander());
    if (!window) return false;
    std::unique_ptr<StDialogHandler> handler = WindowTools::StartDialog(window, LCommander::GetTopCommander());
    SInt32 chosenPaper = 1;
    FillPopup(window, kSetupPaperPopup, PaperItems(job, chosenPaper), chosenPaper);
    WindowTools::SetText(window, kSetupPaperSize, PaperSizeText(job.Paper()));
    WindowTools::SetRadioGroup(window, kSetupPortrait, 2, job.landscape ? 1 : 0);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        if (message == kSetupPaperPopup)
            if (const PaperSize* paper = PaperOfItem(WindowTools::GetValue(window, kSetupPaperPopup)))
                WindowTools::SetText(window, kSetupPaperSize, PaperSizeText(*paper));
    }
    const bool confirmed = message == msg_OK;
    if (confirmed) {
        if (const PaperSize* paper = PaperOfItem(WindowTools::GetValue(window, kSetupPaperPopup)))
            job.paper = paper->name;
        job.landscape = WindowTools::GetRadioGroup(window, kSetupPortrait, 2) == 1;
    }
    WindowTools::EndDialog(std::move(handler));
    return confirmed;
}
