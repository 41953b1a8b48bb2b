#pragma once

// Where the Find and Find Again commands send a search, by the target the find dialog stored
// (Preferences::sSearchTarget): the front window's own text (FindText), one or two search
// engines of the search-engine list in new browser windows, the files of folders or the disk
// cache in the find-in-files window (which writes a result page and shows it), or the index
// of an article archive on a mounted disc. The matching itself is Find's (document/controller).

#include <string>
#include <string_view>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

class CURL;
class SearchProgressWindow;

class FindTargets {
public:
    // Runs the find dialog; on OK searches the target it stored.
    static void FindDialog();
    // The front window searches its text again (inAgain) or anew, when the target is the
    // front window; else nothing.
    static void FindAgain(bool inAgain);
    // Whether Find Again can do anything: only for the front window as target, with keywords
    // and a window open, or, with a history or bookmark list open, AND or NOT words.
    static bool IsFindAgainValid();

    // Engine inIndex's request for the text (INSearchList::GetSearchURL); false when the
    // engine does not exist or the text is empty.
    static bool GetSearchURL(UInt16 inIndex, CURL& outURL, std::u16string_view inText);
    // The search words at the engines of the settings (a second one when chosen), each in a
    // new browser window; offline, asks to go online first.
    static void FindInInternet();
    // The keywords, "+" the AND words and "-" the NOT words at engine inIndex, in a new window.
    static void FindInInternet(UInt16 inIndex);
    // The folders of the settings (or one the user chooses when there are none) or the disk
    // cache, searched in the find-in-files window.
    static void FindOnDisk();
    static void FindInWebCache();
    // The index of an article archive on a mounted disc, its hits written to a result page
    // that opens in a new browser window; alert 147 when there is no index.
    static void FindInCT();
    // The archive index of a volume, when it has one.
    static bool GetCtDatabase(const FSSpec& inVolume, FSSpec& outIndex);
    // The next entry of an archive index from ioPosition (left at the next marker), its links
    // "<A HREF="" followed by inLinkBase; false when there are no more.
    static bool GetCtResultEntry(std::string_view inText, size_t& ioPosition, std::string& outEntry,
                                 std::string_view inLinkBase);
    // An entry as the result page shows it: links and text markup kept (a link's address
    // only, and none that runs a script), any other tag shown as text.
    static std::string SafeArchiveEntry(std::string_view inEntry);
    // Opens the find-in-files window for a result file, a source (1 the disk cache, 2 folders)
    // and a folder (null: the folders of the settings) and starts it; null when it cannot open.
    static SearchProgressWindow* NewSearchWindow(const FSSpec& inResultFile, SInt16 inSource, const FSSpec* inFolder);
};
