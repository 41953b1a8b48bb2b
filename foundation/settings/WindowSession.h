#pragma once

// The window session file: the open browser windows with their tabs and each tab's page, as
// the application hands them over, written in the settings store's record format (a 32-bit
// key, a 16-bit length and the value, big-endian):
//
//   per window  'cTab' ulong   the current tab number (0: none)
//               'newW' bounds  top, left, bottom, right
//   per page    'newD' ulong   the number of child pages (frames), first
//               'url ' bytes   the URL text; 'hscr', 'vscr' long: the scroll position
//               'refr' bytes   the referrer, when there is one
//               'arch' alias   the web archive shown, when there is one
//               'form' bytes   one saved form's flat record, per form in order
//               then each child page's group, in order
//
// The default file is the store file "window session"; a file the user chose is made with the
// type 'Wind'. Files are replaced in one step, so a failed save leaves the old session whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

inline constexpr OSType kWindowSessionFileType = FOUR_CHAR_CODE("Wind");

struct SessionPage {
    std::string url;
    SInt32 scrollX = -1, scrollY = -1;
    std::optional<std::string> referrer;
    std::optional<FSSpec> webArchive;
    std::vector<std::string> forms;  // flat records, none empty
    std::vector<SessionPage> children;
};

struct SessionWindow {
    UInt32 currentTab = 0;               // 0: none chosen
    std::optional<WindowBounds> bounds;  // none for pages read before any window record
    std::vector<SessionPage> pages;
};

// The records of a session, and the session of records. Reading stops at data that is cut
// off, keeping what came before (outWhole, may be null, tells whether it read to the end);
// unknown keys are skipped. A page whose URL or referrer is longer than a record holds is left
// out rather than cut (it would open another page).
std::string WriteWindowSession(const std::vector<SessionWindow>& inWindows);
std::vector<SessionWindow> ReadWindowSession(std::string_view inRecords, bool* outWhole = nullptr);

// To the given file (made as a 'Wind' file when missing), or to the store's session file
// when null. The store's file, when it did not load cleanly, is kept under a second name by
// the next save, and a failed save of it is reported.
[[nodiscard]] OSErr SaveWindowSession(const std::vector<SessionWindow>& inWindows, const FSSpec* inFile);
// Appends the file's windows; a missing file adds nothing and is no error.
[[nodiscard]] OSErr LoadWindowSession(std::vector<SessionWindow>& ioWindows, const FSSpec* inFile);
