#pragma once

// Printing in the application: the print dialog behind Printer::AskPrintJob and the page
// view's print request (the window's Print command, window.print(), other processes).

class Document;

void InstallPrinting(bool inOn);

// Prints a page or one of its frames as File > Print does: the print dialog first (nothing
// in kiosk mode); a failure is said in the status line of the page's view.
void PrintDocument(Document& inDocument);
