#pragma once

// The print dialog the application installs as Printer::sPrintDialog.

#include <string>

class PrintDialog {
public:
    // Runs the dialog on Printer::Settings(); true when the job is to go (for a PDF file,
    // once its file was chosen). With extensions it shows the browser's page switches.
    static bool Run(bool inExtensions);
    // The title the PDF file is named after (set by whoever asks, before Run).
    static std::string sDocumentTitle;
};
