#pragma once

// The add-bookmark dialog (view 216): the page's address, title and a comment, and the folder
// the bookmark goes into, chosen in a list of the store's folders (nothing chosen, or "Top
// Level", puts it at the end of the top level). Its place and size are remembered as window
// kind 199, whichever button ends it.

#include <memory>
#include <string_view>

#include "platform/toolbox/Types.h"

class HistoryDocument;
class LCommander;

inline constexpr SInt16 kAddBookmarkDialogID = 216;

// 900 when the bookmark was added, 901 when cancelled or without a URL. The frame layout, when
// given, goes to the new bookmark.
MessageT AddBookmarkWithDialog(const char* inURL, std::u16string_view inTitle, std::unique_ptr<HistoryDocument> inPage,
                               LCommander* inSuper);
