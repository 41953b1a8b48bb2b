#pragma once

// Entering and leaving kiosk mode, the command filter while it is on and the return to the
// kiosk home page after idle or session time. The password to leave is kept only as its
// salted hash (Preferences::SetKioskPassword); entering asks for it twice, leaving compares
// the typed text with the hash.

#include <memory>
#include <string>

#include "platform/framework/LPeriodical.h"

class KioskIdler : public LPeriodical {
public:
    KioskIdler();
    void SpendTime(const EventRecord& inMacEvent) override;
};

class KioskMode {
public:
    // Answers the program's kiosk questions from Kiosk::IsKioskMode and installs the command
    // filter's hook; the application calls it once at start.
    static void Install();
    static void Uninstall();

    // Enters kiosk mode: with inAsk, or without a password, the enter dialog must end with OK
    // (it asks for the password twice). True when the mode changed.
    static bool EnterKiosk(const std::string& inPassword, bool inAsk);
    // At start when the kiosk setting is on: enters with the password kept from before.
    static void EnterKioskAtStart();
    // Leaves kiosk mode when the password matches (given, or typed in the leave dialog when
    // inAsk or none is given); a wrong one shows alert 182. True when the mode changed.
    static bool LeaveKiosk(const std::string& inPassword, bool inAsk);
    // As LeaveKiosk without any dialog or alert: for other programs, whose wrong guesses the
    // person at the kiosk is not to see (and an empty password is only right when none is kept).
    static bool LeaveKioskQuietly(const std::string& inPassword);
    // Command 5014: enters or leaves with the dialogs.
    static void GoKioskMode();
    // Back to the kiosk home page (with the wipe setting: the visitor's traces go first).
    static void GoHome();

    // The command filter: false when it decided a command's status itself.
    static bool FilterCommandStatus(CommandT inCommand, bool& outEnabled);

    static KioskIdler* GetIdler() { return sIdler.get(); }

private:
    // inPassword null: the stored password stays.
    static bool Enter(const std::string* inPassword, bool inAsk);
    // inQuiet: no dialog and no alert.
    static bool Leave(const std::string& inPassword, bool inAsk, bool inQuiet);
    static std::unique_ptr<KioskIdler> sIdler;
};
