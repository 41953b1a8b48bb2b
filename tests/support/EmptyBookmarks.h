#pragma once

// The bookmark store emptied, as a fresh profile has it, for a test that makes its own
// favourites: no tree, no favourites folder, nothing waiting to be saved.

#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"

inline void EmptyBookmarkStore() {
    GlobalHotlist::Finalize();
    GlobalHotlist::sFavorites = nullptr;
    GlobalHotlist::sDirty = 0;
    GlobalHotlist::sSaver.StopIdling();
}
