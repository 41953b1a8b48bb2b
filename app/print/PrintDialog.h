#pragma once

// The print dialog and the page setup dialog the application installs as Printer::sPrintDialog
// and Printer::sPageSetupDialog.

#include <string>

class PrintDialog {
public:
    // Runs the dialog on Printer::Settings(); true when the job is to go (for a PDF file,
    // once its file was chosen). With extensions it shows the browser's page switches.
    static bool Run(bool inExtensions);
    // Runs the page setup dialog (the paper and its orientation) on Printer::Settings(); true
    // when it was confirmed.
    static bool RunPageSetup();
    // The title the PDF file is named after (set by whoever asks, before Run).
    static std::string sDocumentTitle;
};
