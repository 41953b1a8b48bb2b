#pragma once

// ImageObject: one image resource, named by its URL and shared by every user that shows it
// (page elements and their backgrounds, the anchor bar, built-in icons, favicons). The image
// cache (GlobalImageCache) makes, finds, keeps and deletes image objects; users hold only the
// cache's handles and reach the image through the cache, which checks the handle first.
//
// An image loads its bytes through the load scheduler (or hears a download the page hands
// over), keeps a copy of them, feeds them to its decoder thread, keeps the decoded frames,
// runs an animation separately for each user and draws itself scaled, tiled, as an icon or
// as a bar. A missing or filtered image draws a replacement picture with its alternative
// text. Built-in images ("internal-" URLs) come from the application's resources.
//
// Everything here runs on the main thread except the decoder's messages, which run on the
// decoder's thread and touch only the fields they set.

#include <memory>

#include "document/tree/PictureStore.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GraphicsImport.h"
#include "platform/graphics/IconSuite.h"
#include "platform/toolbox/Types.h"

class CHandleStream;
class GrafPort;
class Download;
class FSSpec;
class ImageDecoder;
struct BitmapBuf;
class ImageObject;

// Its messages to its users, broadcast from the user's record (msg_ImageRedraw ...), and their
// data are declared with the document's picture store, whose pages hear them.

// One user of an image. The user's listener hears the image messages through the record.
class ImageNode : public LBroadcaster {
public:
    LListener* listener = nullptr;  // may be null: then the user gets no messages
    void* user = nullptr;           // the user's identity, the key of the record
    SInt16 frame = 0;               // 1-based frame shown: positive animating, negative stopped, 0 not started
    SInt16 loopsLeft = 0;           // further passes through the frames; -1 endless
    UInt32 due = 0;                 // ticks: when the current frame has been shown long enough; 0 not timed
    bool filtered = false;          // the user's filter blocks the image
    UInt8 notified = 0;             // 1 start notification sent, 2 end notification sent
    ImageNode* next = nullptr;
    ImageNode* previous = nullptr;
};

class ImageObject : public LListener, public LBroadcaster, public LPeriodical {
public:
    // How the image is represented.
    enum EKind : UInt8 {
        kIconSuiteResource = 1,  // icon suite resource pictureID
        kReplacement = 2,        // replacement picture pictureID
        kColorIcon = 3,          // colour icon resource pictureID
        kIconSuite = 4,          // iconSuite (a file's icon)
        kPicture = 5,            // a picture (none is made on this platform)
        kFrames = 6,             // decoded frames
        kProgress = 7,           // progressBitmap: the first frame while it decodes
        kImporter = 8,           // the platform's image import
    };
    enum EState : SInt16 { kNew = 0, kLoading = 1, kDone = 2, kFailed = 3, kStopped = 4 };
    // What one picture's file may hold: a body that goes past it stops its download and the
    // picture fails (its replacement shows). Real pictures, photographs at full size among
    // them, stay well below; a server sending without end would fill the memory.
    static constexpr long kMaxBytes = 64L << 20;

    ImageObject(const char* url, const char* referer, const char* linkURL, FSSpec* archive, int32_t width, int32_t height,
                PrefsEmbed& embedSettings, void* user, LListener* listener, SInt8 reloadLevel, bool noFilter,
                ImageObject* previous, ImageObject* next, Download* download);
    ~ImageObject() override;

    // Adds a user, or refreshes one that is already listed.
    void Add(const char* referer, const char* linkURL, FSSpec* archive, int32_t width, int32_t height,
             PrefsEmbed& embedSettings, void* user, LListener* listener, SInt8 reloadLevel, bool noFilter,
             Download* download);
    // Removes the user's record; unless keepListener, the listener is detached from it first.
    void Remove(void* user, LListener* listener, bool keepListener);
    // Removes every user with this listener; an image loading for nobody then stops.
    void Remove(LListener* listener);
    // Stops loading when every user has this listener or is filtered.
    void Stop(LListener* listener);
    void StopDownload();
    // The cache lets the image go: no more messages to users, loading and decoding stop.
    void WillBeRemoved();

    bool IsUsed() const;
    bool HasUsers() const { return mFirstUser != nullptr; }
    bool IsDeleted() const;
    long GetSize() const { return mMemory + 404; }
    const char* GetURL() const;
    bool IsAnimation() const;
    bool IsMissing() const;
    bool IsExternal() const;
    bool IsFiltered(void* user) const;
    bool IsAnimationRunning(void* user) const;
    void StartAnimation(void* user, bool force);
    void StopAnimation(void* user);
    void StepAnimation(void* user);
    bool NotToBeCached() const { return (mFlags & kNotCached) != 0; }
    // Whether the page that made the image was remote. A local file's picture is shared only
    // among askers of the same kind, so a remote page never gets one without the loader's check.
    bool AskedRemotely() const { return mAskedRemotely; }
    bool HasDecoder() const { return mDecoder != nullptr; }
    EState GetState() const { return EState(mState); }
    EKind GetKind() const { return EKind(mKind); }
    // The frame a user sees (see GetBitmap), for callers that draw it themselves; null
    // when the image has no frame to show.
    BitmapBuf* GetFrame(void* user);
    // The bytes received, or null; the stream's marker is the caller's to restore.
    CHandleStream* GetRawData() const { return mRawData.get(); }

    // The size shown; with altText, an image that is no picture grows to hold the text.
    void GetDimensions(int32_t& width, int32_t& height, const char* altText) const;

    // Drawing, into the current port.
    void Draw(void* user, Rect& box, const UniChar* altText, SInt16 textSize, bool printing, RGBColor* textColor);
    void Draw(void* user, Rect& clip, long left, long top, long width, long height, bool repeatX, bool repeatY,
              long offsetX, long offsetY, bool printing);
    void DrawIcon(void* user, Rect& box);
    void DrawBar(void* user, Rect& box, long column, long columnWidth);
    static void DrawMissingObjectReplacement(Rect box, SInt16 pictureID, int32_t width, int32_t height,
                                             const UniChar* altText, SInt16 textSize, RGBColor* textColor);
    // Whether a UTF-16 URL names a built-in image of the table (not a file or folder icon).
    static bool IsInternalImageURL(const UniChar* url);

    // The cache's list links.
    void MoveAfter(ImageObject* other);
    ImageObject* next = nullptr;
    ImageObject* previous = nullptr;

    void ListenToMessage(MessageT message, void* ioParam) override;
    void SpendTime(const EventRecord& event) override;

private:
    enum : UInt8 {
        kAnimating = 1,
        kClosed = 2,
        kUsersChanged = 4,
        kNotCached = 8,
        kSizeChanged = 16,
        kProgressChanged = 32,
        kDataAdded = 64,
        kFinishPending = 128,
    };
    enum : UInt8 { kRemoved = 1, kBusy = 2 };

    ImageNode* FindUser(void* user) const;
    void SendToUser(ImageNode* node, MessageT message, void* data);
    void SendRedraw(ImageNode* node);
    void SendSize(ImageNode* node);
    void SendStart(ImageNode* node);
    void SendEnd(ImageNode* node, bool gone);
    void DeleteUser(ImageNode* node, bool gone);

    void StartDownload(FSSpec* archive, SInt8 reloadLevel, LListener* listener);
    void HandleDownload(MessageT message, void* ioParam);
    void HandleDecoder(MessageT message, void* ioParam);
    void NewImage();
    void AddImageData(const char* data, long offset, long length);
    void CloseImage();
    // The body went past kMaxBytes: failed, its download stopped, its users told.
    void FailTooLarge();
    void FinishImage();
    void AddBitmap(BitmapBuf* frame);
    void SetProgressBitmap(const BitmapBuf* frame);
    void RemoveBitmaps();
    void MakeReplacement();
    long CountFrames() const;

    bool IsInternalImage();
    void DrawIcon(const Rect& box, SInt16 pictureID, UInt8 kind, int32_t width, int32_t height, const UniChar* altText,
                  SInt16 textSize, RGBColor* textColor);
    BitmapBuf* GetBitmap(ImageNode* node, Rect& bounds);
    GrafPort* GetImporterPort();

    ImageNode* mFirstUser = nullptr;
    ImageNode* mLastUser = nullptr;
    long mSessionID = 0;
    char* mReferer = nullptr;  // owned; freed when the request ends
    UInt8 mKind = kReplacement;
    SInt16 mPictureID = 130;
    BitmapBuf* mFirstFrame = nullptr;  // owned, with the frames linked after it
    BitmapBuf* mLastFrame = nullptr;
    BitmapBuf* mProgressBitmap = nullptr;  // owned
    IconSuiteRef mIconSuite;
    GraphicsImportComponent mImporter = nullptr;  // owned
    std::unique_ptr<GrafPort> mImporterPort;      // the importer's picture drawn once, for tiles and icons
    long mCheckInterval = 0x7FFFFFFF;             // ticks between animation looks
    UInt32 mNextCheck = 0;
    SInt16 mLoopCount = 0;
    int32_t mWidth = 22;
    int32_t mHeight = 24;
    long mMemory = 0;         // decoded frames plus the copy of the data
    long mImagesStarted = 0;  // begins of data since the request started
    std::unique_ptr<CHandleStream> mRawData;
    long mBytesReceived = 0;
    ImageDecoder* mDecoder = nullptr;  // the decoder thread while it exists; it deletes itself
    char* mURL = nullptr;              // owned
    SInt16 mState = kNew;
    SInt16 mFailures = 0;
    Download* mDownload = nullptr;  // handed over by the page; not owned
    UInt8 mFlags = 0;
    UInt8 mFlags2 = 0;
    bool mAskedRemotely = false;
};
