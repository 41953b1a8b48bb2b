#pragma once

// Registers the view classes of the program's own controls, fields and dialogs with the
// class registrar, so view resources can name them: "Dlog" (CDialogBox), "DDed"
// (CEditField), "PWed" (CPassWdField), "PopU" (CStdPopup), "TCap" (CTruncCaption), "DisB"
// (CDisclosureButton), "ClrC" (CColorControl), "CGrp" (CGroupBox), "WinH" (CWindowHeader),
// "TabH" (CTableHeader), "CPla" (CPlaceHolder), "AICp" and "AboT" (the about box's panes),
// "CTab" and "CTbg" (tabs and their background), and the attachments "Ccer"
// (CColorEraseAttachment) and "KscA" (CKeyScrollAttachment). The application calls it once
// at start.
void RegisterInterfaceClasses();
