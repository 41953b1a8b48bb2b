#pragma once

// PictureStore: the shared store of pictures (the image cache) as the document uses it for
// background pictures, a page's site icon, saved pages and painting. Every picture is named by
// a handle the store gives; a handle the store no longer lists answers the default stated and
// does nothing else.
//
// The store lives with the media above the document: the program installs it
// (SetPictureStore) when it starts. Without one, no picture is ever made: every handle is
// null and answers the defaults.
//
// The store tells the listener of a picture's users, as messages from the user's record, that
// a user's picture is to be drawn again, that its load started or ended, that its size is
// known and what its status text is. The data is valid only during the broadcast.

#include "platform/toolbox/Types.h"

class Download;
class FSSpec;
class GrafPort;
class LListener;
class LStream;
struct PrefsEmbed;

enum : MessageT {
    msg_ImageRedraw = 60001,      // void*: the user; draw this user's image again
    msg_ImageLoadStatus = 60002,  // ImageLoadStatus*
    msg_ImageSize = 60003,        // ImageSizeInfo*: the image's size is known or changed
    msg_ImageStatusText = 60004,  // const char*: status text of the image's load
};

// Load status (60002). A start and an end are each sent at most once per user.
struct ImageLoadStatus {
    UInt8 start = 0;  // 1 loading began, 0 loading ended
    UInt8 gone = 0;   // 1 when the user is removed while loading
    void* handle = nullptr;
    void* user = nullptr;
    // -1 while loading, 0 done, 1 failed, 2 stopped; 1 for a filtered user.
    SInt16 status = 0;
};

struct ImageSizeInfo {
    void* handle = nullptr;
    void* user = nullptr;
    int32_t width = 0;  // 32 bits: a picture may be wider than 32,767 pixels
    int32_t height = 0;
};

class PictureStore {
public:
    virtual ~PictureStore();

    // The picture for the URL with the user added (made and loading when new); null without
    // a URL or without a store. referer: the page's URL; archive: the saved page it came from.
    virtual void* Add(const char* url, const char* referer, FSSpec* archive, int32_t width, int32_t height,
                      PrefsEmbed& embedSettings, void* user, LListener* listener, bool noFilter);
    // Keeps the handle when it already shows the URL; otherwise moves the user from the old
    // picture to a fresh Add. With force (the user's own request) the picture is asked for
    // again even when the handle shows the URL, past the site settings' filter: reloadLevel 0
    // as any load, 2 from the network.
    virtual void* Change(const char* url, const char* referer, FSSpec* archive, int32_t width, int32_t height,
                         PrefsEmbed& embedSettings, void* handle, void* user, LListener* listener,
                         SInt8 reloadLevel = 0, bool force = false);
    virtual void Remove(void* handle, void* user, LListener* listener);
    // Stops the picture's download when no user is left.
    virtual void StopWhenUnused(void* handle);

    virtual bool IsMissing(void* handle);  // true
    // Whether the site settings keep the picture from this user (true).
    virtual bool IsFiltered(void* handle, void* user);
    // Animation of the user's picture: whether it is one (false) and runs for the user (false).
    virtual bool IsAnimation(void* handle);
    virtual bool IsAnimationRunning(void* handle, void* user);
    virtual void StartAnimation(void* handle, void* user);
    virtual void StopAnimation(void* handle, void* user);
    // Whether the picture is still to come: loading, or being decoded (false).
    virtual bool IsLoading(void* handle);
    virtual const char* GetURL(void* handle);  // null
    // The bytes as loaded (null when none were kept).
    virtual LStream* GetRawData(void* handle);
    // The frame the user's picture shows now, ready to draw from; null while it has none. The
    // port is the store's and is only borrowed for the drawing at hand.
    virtual GrafPort* GetFrame(void* handle, void* user);
    // Draws columnWidth columns of the user's picture, from column on, side by side across
    // box into the current port (a strip picture whose columns are its shades). Nothing for
    // a picture that has no frame yet.
    virtual void DrawBar(void* handle, void* user, Rect& box, long column, long columnWidth);
};

PictureStore& GetPictureStore();
// Installs the store (not owned); null puts the base back.
void SetPictureStore(PictureStore* store);
