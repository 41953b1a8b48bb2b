#pragma once

// Kiosk mode's state and checks: whether the mode is on, the lists of allowed sites and of
// texts forms may not send, the visitor's session and last activity, and the visit log. The
// mode is switched on and off by the preferences window's side (prefs/window/KioskMode.h),
// which owns the dialogs, the command filter and the return to the home page, and answers the
// online tools host's IsKioskMode (foundation/OnlineTools.h) from IsKioskMode here: the rest of
// the program asks the host whether the mode is on, and asks ContainsSite and ContainsForm.
//
// A site entry is a URL pattern of the site settings (prefs/SitePattern.h): "http://host"
// covers that host's pages on a "/" boundary, never "http://host.evil.example/" or
// "http://host@evil.example/". In kiosk mode local files and the script inspector are
// refused unless an entry names them, even when the site list is off.

#include <string>
#include <string_view>

#include "foundation/StringList.h"
#include "platform/toolbox/Types.h"

class Kiosk {
public:
    static StringList mSite;
    static StringList mForm;

    // Empties both lists.
    static void RemoveAll();

    static bool IsKioskMode() { return sKioskMode; }
    static void SetKioskMode(bool inOn) { sKioskMode = inOn; }

    // Whether the URL may be shown (always outside kiosk mode). In kiosk mode it also counts
    // as the visitor's activity, is written to an open log, and a URL other than the home
    // page's ends the visitor's stay on the home page.
    static bool ContainsSite(std::string_view inURL);
    // With the form setting on in kiosk mode: whether the text holds one of the form entries
    // (without regard to case). False otherwise and for an empty text.
    static bool ContainsForm(std::u16string_view inText);

    // The lists file (store item 12): records of a 32-bit tag ('Site' or 'Form'), a 32-bit
    // length and the entry's characters, big-endian. Load keeps what it read up to the first
    // record it cannot read; entries are cut to 255 characters.
    static void Load();
    [[nodiscard]] static OSErr Save();
    static void LoadFromBytes(std::string_view inBytes);
    static std::string SaveToBytes();

    // The visit log: a text file "Kiosk Log (yyyymmddhhmmss)" in the store folder, one line a
    // visit in the format of the kiosk setting.
    static void OpenLog();
    static void CloseLog();
    static std::string LogLine(std::string_view inFormat, std::string_view inURL, bool inAllowed, SInt64 inNow,
                               SInt64 inSession);

    // Platform seconds: the start of the visitor's session and the last activity.
    static SInt64 sSessionStart;
    static SInt64 sLastActivity;
    // The visitor has not left the home page since the last return to it.
    static bool sStillOnHome;

private:
    static bool sKioskMode;
};
