#pragma once

// The editor of the page's text fields and text areas: the form controls of the document
// reach MLTextEdit through the document's FormTextEdit seam. The application installs the
// maker at start-up.

// Installs (or, with false, removes) the maker the page's form controls use.
void InstallFormTextEditor(bool inInstall);
