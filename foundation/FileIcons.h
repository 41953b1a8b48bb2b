#pragma once

// File icons for local directory listings. There are no per-file icons or desktop databases
// here: an item gets the program's own icon of its kind (resources/icons/KIND.png), chosen by
// what the item is and by the MIME type of its name.

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

// The generic icon numbers the listings know; the kinds beyond them are ours.
enum : SInt16 {
    kGenericDocumentIconResource = -4000,
    kGenericFolderIconResource = -3999,
    kGenericApplicationIconResource = -3996,
    kTextIconResource = -3900,
    kHTMLIconResource = -3901,
    kImageIconResource = -3902,
    kArchiveIconResource = -3903,
    kAudioIconResource = -3904,
    kVideoIconResource = -3905,
};

// The icon number of an item: folders, programs (execute bit), then by MIME type.
SInt16 GetFileIconKind(const FSSpec& inItem);
// The resource file of an icon number ("icons/folder.png"), or null.
const char* GetFileIconResourceName(SInt16 inIconResource);

// The icon of a file or folder as PNG bytes in a new handle (the caller disposes it); the
// selector is not used: there is one size. fnfErr when the item is missing (the suite is then
// null), resNotFound when the icon is not among the resources.
[[nodiscard]] OSErr GetFileIcon(const FSSpec& inItem, long inSelector, Handle* outSuite);
