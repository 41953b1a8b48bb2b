#pragma once

// The one place through which the program shows modal dialogs and alerts, named by the id
// of their view resource. Running one answers the message of the button that ended it:
// msg_OK (900), msg_Cancel (901) or a dialog's third button (3 or 10). In kiosk mode some
// alerts are replaced by kiosk variants and one is not shown at all. Code that must not run
// a modal loop itself queues alerts (AddAlert); the single Dialog instance, an idler, shows
// them one at a time between events, also from inside other modal loops.

#include "foundation/List.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LDialogBox.h"

class LCommander;
class ViewData;

class Dialog : public LPeriodical {
public:
    // The single instance: the application makes it at start and deletes it at the end.
    Dialog();
    ~Dialog() override;

    static MessageT Do(SInt16 inResID);
    // Queues an alert unless it is queued already.
    static void AddAlert(SInt16 inResID);
    void SpendTime(const EventRecord& inMacEvent) override;
    // 900 when a deletion may go ahead, else the answer of the confirmation alert (134).
    static MessageT Delete(LCommander* inSuper, bool inAsk);

    static Dialog* sDialog;
    static List sAlerts;  // queued alert ids, oldest first, each at most once
    static bool sAlertShown;
};

// The dialog-box window class of the program's dialogs (class id "Dlog"): while one is the
// target, only the About command is enabled.
class CDialogBox : public LDialogBox {
public:
    using LDialogBox::LDialogBox;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
};

// Prepares every tab background among the dialog's direct subpanes, so that its tabs turn
// each other off and show their panels; tabbed dialogs call it right after opening.
void SetupTabControl(LView& inDialog);

// Lends time to the cooperative threads between events.
class CYieldPeriodical : public LPeriodical {
public:
    void SpendTime(const EventRecord& inMacEvent) override;
};

// Requests for the user's attention.
class Notify {
public:
    // When the program is in the background (no window of it active), the desktop is asked
    // to draw the user's attention to it.
    static void AttentionWhenSuspended();
};
