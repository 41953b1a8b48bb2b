#include "app/print/PrintCommands.h"

#include <string>
#include <vector>

#include "app/print/CPrintPreviewDialog.h"
#include "app/print/PrintDialog.h"
#include "app/print/Printer.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "userdata/listwindows/ErrorWindow.h"

namespace {

void PrintFromArea(BrowserArea& inArea) {
    if (Document* document = inArea.GetDocument()) PrintDocument(*document);
}

// A page the program writes (a window's report), laid out off screen and printed as a page is.
bool PrintGeneratedPage(const std::string& inTitle, const std::string& inHTML, std::string& outError) {
    PrintDialog::sDocumentTitle = inTitle;
    if (!Printer::AskPrintJob(true)) return false;  // cancelled, or a kiosk: nothing to say
    // The width of the browser's own default window; the paper decides the printed width.
    constexpr SInt32 kWidth = 800, kHeight = 600;
    constexpr double kLoadSeconds = 60;  // nothing to fetch: only a machine far too busy waits long
    HeadlessPage page(kWidth, kHeight);
    if (!page.LoadBytes("about:blank", "text/html", "utf-8", std::vector<char>(inHTML.begin(), inHTML.end()),
                        kLoadSeconds, outError))
        return false;
    return Printer::DoPrint(page.GetDocument(), &page, outError);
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
    CErrorListData::sPrintPage = inOn ? &PrintGeneratedPage : nullptr;
}
