#include "app/print/PrintCommands.h"

#include <string>

#include "app/print/CPrintPreviewDialog.h"
#include "app/print/PrintDialog.h"
#include "app/print/Printer.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "platform/text/UTF.h"

namespace {

void PrintFromArea(BrowserArea& inArea) {
    Document* document = inArea.GetDocument();
    if (!document) return;
    PrintDialog::sDocumentTitle = UTF16ToUTF8(document->GetTitle());
    if (!Printer::AskPrintJob(true)) return;
    std::string error;
    if (!Printer::DoPrint(*document, &inArea, error) && !error.empty())
        inArea.SetStatus(("The page was not printed: " + error).c_str(), 0);
}

}  // namespace

void InstallPrinting(bool inOn) {
    if (inOn) RegisterPrintPreviewClasses();
    Printer::sPrintDialog = inOn ? &PrintDialog::Run : nullptr;
    BrowserArea::sPrintPage = inOn ? &PrintFromArea : nullptr;
}
