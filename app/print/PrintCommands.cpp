#include "app/print/PrintCommands.h"

#include <string>

#include "app/print/CPrintPreviewDialog.h"
#include "app/print/PrintDialog.h"
#include "app/print/Printer.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"

namespace {

void PrintFromArea(BrowserArea& inArea) {
    if (Document* document = inArea.GetDocument()) PrintDocument(*document);
}

}  // namespace

void PrintDocument(Document& inDocument) {
    PrintDialog::sDocumentTitle = UTF16ToUTF8(inDocument.GetTitle());
    if (!Printer::AskPrintJob(true)) return;
    std::string error;
    DocumentView* view = inDocument.GetBrowser();
    if (!Printer::DoPrint(inDocument, view, error) && !error.empty())
        if (auto* area = dynamic_cast<BrowserArea*>(view))
            area->SetStatus(("The page was not printed: " + error).c_str(), 0);
}

void InstallPrinting(bool inOn) {
    if (inOn) RegisterPrintPreviewClasses();
    Printer::sPrintDialog = inOn ? &PrintDialog::Run : nullptr;
    Printer::sPageSetupDialog = inOn ? &PrintDialog::RunPageSetup : nullptr;
    // The settings' print records, read now and after every load of the settings.
    Preferences::sPrintRecordsHook = inOn ? &Printer::RestoreSettings : nullptr;
    if (inOn) Printer::RestoreSettings();
    BrowserArea::sPrintPage = inOn ? &PrintFromArea : nullptr;
}
