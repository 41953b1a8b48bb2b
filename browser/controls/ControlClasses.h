#pragma once

// Registers the view classes of the program's own controls, fields and dialogs with the
// class registrar, so view resources can name them: "Dlog" (CDialogBox), "DDed"
// (CEditField), "PWed" (CPassWdField), "PopU" (CStdPopup), "TCap" (CTruncCaption), "DisB"
// (CDisclosureButton), "WinH" (CWindowHeader), "TabH" (CTableHeader). The application calls it
// once at start.
void RegisterInterfaceClasses();
