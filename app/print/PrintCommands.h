#pragma once

// Printing in the application: the print dialog behind Printer::AskPrintJob and the page
// view's print request (the window's Print command, window.print(), other processes).

void InstallPrinting(bool inOn);
