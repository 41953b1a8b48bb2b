#pragma once

// The add-bookmark dialog (view 216): the page's address, title and a comment, and the folder
// the bookmark goes into, chosen in a list of the store's folders (nothing chosen, or "Top
// Level", puts it at the end of the top level). Its place and size are remembered as window
// kind 199, whichever button ends it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"
#include "userdata/bookmarks/GlobalHotlist.h"

class BrowserWindow;
class HistoryDocument;
class LCommander;

inline constexpr SInt16 kAddBookmarkDialogID = 216;

// 900 when the bookmark was added, 901 when cancelled or without a URL. The frame layout, when
// given, goes to the new bookmark.
MessageT AddBookmarkWithDialog(const char* inURL, std::u16string_view inTitle, std::unique_ptr<HistoryDocument> inPage,
                               LCommander* inSuper);

// One tab of a tab group to bookmark: its page's address and title, and the frame layout of a
// page with frames (null otherwise).
struct TabBookmark {
    std::string url;
    std::u16string title;
    std::unique_ptr<HistoryDocument> framePage;
};
// The same dialog for a group of tabs: the address field is off, the title starts as the
// group's default name. On Add a folder of that title, marked as a tab group, is made in the
// chosen folder with a bookmark for every tab in order. 900 when made, else 901 (nothing is
// made without tabs).
MessageT AddTabGroupWithDialog(std::vector<TabBookmark> inTabs, LCommander* inSuper);
// Every tab of a browser window, through AddTabGroupWithDialog.
void AddHotlistTabGroup(BrowserWindow& inWindow);

inline constexpr SInt16 kBookmarkPropertiesDialogID = 135;
inline constexpr SInt16 kBookmarkScheduleDialogID = 177;

// The properties dialog (view 135) on the given items, one at a time: Next and Previous
// store the one shown and move on (what they stored stays stored after Cancel); OK stores the
// one shown. Address, title, comment, login and check schedule of a bookmark; title and
// schedule of a folder; nothing of a separator. 901 without items.
MessageT EditBookmarkProperties(const std::vector<HotlistEntry*>& inItems, LCommander* inSuper);
// The check schedule dialog (view 177): shows the first item's schedule and on OK gives it to
// every item, a folder passing it on to everything inside. 901 without items.
MessageT EditBookmarkSchedule(const std::vector<HotlistEntry*>& inItems, LCommander* inSuper);

inline constexpr SInt16 kBookmarkCheckDialogID = 158;
inline constexpr SInt16 kBookmarkImportDialogID = 171;

// The checker settings (view 158): network pages and local files to check, a window with the
// results, a sound and when to tell. OK stores them and saves the settings; 900 or 901.
MessageT EditBookmarkCheckSettings(LCommander* inSuper);
// The import dialog (view 171): one of the other browsers' bookmark files, by name. 900 with
// outChosen set to the source's index; 901 when cancelled or without a source.
MessageT ChooseBookmarkImport(const std::vector<GlobalHotlist::ImportSource>& inSources, size_t& outChosen);
// The same as the store's chooser: the index, or -1 when cancelled.
SInt32 ChooseBookmarkImportSource(const std::vector<GlobalHotlist::ImportSource>& inSources);
