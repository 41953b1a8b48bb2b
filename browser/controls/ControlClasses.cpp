/*
 * Ties the four-character names used in view resources to the Create functions that build the
 * objects, some directly and some through helper functions. It has to run before a view that uses
 * one of these names is built.
 */
#include "browser/controls/ControlClasses.h"

#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/controls/AboutPanes.h"
#include "browser/controls/CPlaceHolder.h"
#include "browser/controls/SmallControls.h"
#include "browser/controls/SmallViews.h"
#include "browser/fields/CEditField.h"
#include "browser/find/SearchProgressWindow.h"
#include "browser/toolbars/CTabButton.h"
#include "browser/search/LocationField.h"
#include "browser/search/URLCompletionPane.h"
#include "platform/views/URegistrar.h"

void RegisterInterfaceClasses() {
    URegistrar::RegisterClass("Dlog", &CDialogBox::Create);
    URegistrar::RegisterClass("Shee", &SheetWindow::CreateFromData);
    URegistrar::RegisterClass("DDed", &CEditField::Create);
    URegistrar::RegisterClass("PWed", &CPassWdField::Create);
    URegistrar::RegisterClass("PopU", &CStdPopup::Create);
    URegistrar::RegisterClass("TCap", &CTruncCaption::Create);
    URegistrar::RegisterClass("DisB", &CDisclosureButton::Create);
    URegistrar::RegisterClass("ClrC", &CColorControl::Create);
    URegistrar::RegisterClass("CGrp", &CGroupBox::Create);
    // Attachments are registered apart from panes because their Create takes the pane they belong
    // to, not a super view and a commander.
    URegistrar::RegisterAttachment("Ccer", &CColorEraseAttachment::Create);
    URegistrar::RegisterClass("CPla", &CPlaceHolder::Create);
    // Names not spelled out in this function, such as those of the tab controls, are left to these
    // three calls.
    RegisterAboutPaneClasses();
    RegisterSmallViewClasses();
    RegisterTabControlClasses();  // dialogs with panels
    URegistrar::RegisterClass("Srch", &SearchField::Create);
    URegistrar::RegisterClass("Loca", &LocationField::Create);
    URegistrar::RegisterClass("URLl", &URLCompletionPane::Create);
    URegistrar::RegisterClass("SPro", &SearchProgressWindow::Create);
}
