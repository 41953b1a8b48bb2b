#pragma once

// The dialogs of kiosk mode: the passwords to enter and to leave it, and the on-screen
// keyboard through which a visitor without a keyboard edits a text field.

#include "platform/toolbox/Types.h"

class LCommander;
class LEditField;
class CEditField;

class KioskDialogs {
public:
    // Entering asks for the password twice (OK only while both fields agree; the password
    // holds the first field's text also after Cancel). Leaving answers 900, 901 or 10 (leave
    // and quit), with the typed text on 900 and 10.
    static MessageT DoKioskEnter(Str255 ioPassword, LCommander* inSuper);
    static MessageT DoKioskLeave(Str255 outPassword, LCommander* inSuper);
    // The on-screen keyboard (dialog 172) editing a copy of a text, or of the field's own text
    // (never a password field's); true when it ended with OK. A second call while it is open
    // answers false at once.
    static bool Keyboard(Str255 ioText, LEditField* inField);
    // The same on a field, whose text is replaced on OK.
    static bool Keyboard(LEditField* inField);
};

// In kiosk mode with the mouse-input setting, a click into the field that has the focus opens
// the on-screen keyboard on its text; true when it did.
bool KioskKeyboardClick(CEditField& inField);
