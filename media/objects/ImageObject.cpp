/*
 * Keeps one picture that several users share: the bytes, frames and size are common, while each
 * user's node holds its own filter result, told-so-far bits and animation position. Download
 * messages feed blocks to a raw copy and to the decoder, which answers with frames and sizes, also
 * by message. Those handlers mostly set flags and start idling, and SpendTime later turns the
 * flags into redraw, size and end messages. The end of a load is told by FinishImage, which puts
 * itself off until the decoder has gone. Removal sets kRemoved first, which silences messages to
 * users.
 */
#include "media/objects/ImageObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/CHandleStream.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/BitmapBuf.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/ImageDecoder.h"
#include "net/load/Download.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "net/url/URLOnlineTools.h"
#include "platform/graphics/GrafPort.h"
#include "platform/toolbox/Clock.h"

namespace {

// The copy comes from malloc, so its owner must release it with std::free, not delete. Null in
// gives null out, and so does a failed allocation, which is why GetURL and NewImage test mURL.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

// The smallest interval that lands on every frame's change: Euclid by subtraction.
long CommonInterval(long a, long b) {
    // Zero or a negative number would keep the subtraction below from ending, so anything under 2
    // gives 1. For 12 and 8 the loop goes 4 and 8, then 4 and 4, and returns 4.
    if (a < 2 || b < 2) return 1;
    while (a != b) {
        if (a > b)
            a -= b;
        else
            b -= a;
    }
    return a;
}

}  // namespace

ImageObject::ImageObject(const char* url, const char* referer, const char* linkURL, FSSpec* archive, int32_t width,
                         int32_t height, PrefsEmbed& embedSettings, void* user, LListener* listener, SInt8 reloadLevel,
                         bool noFilter, ImageObject* inPrevious, ImageObject* inNext, Download* download) {
    // The new object links itself between the neighbours it is given, either of which may be null
    // at an end of the list.
    previous = inPrevious;
    next = inNext;
    if (previous) previous->next = this;
    if (next) next->previous = this;
    mURL = CopyText(url);
    // Decided once, by the first asker: later calls of Add replace mReferer but leave this as it
    // is.
    mAskedRemotely = referer && *referer && CURL::IsRemote(referer);
    // An unknown size becomes 22 by 24, the same as the replacement picture's, until the decoder
    // reports the real one. Add still gets the sizes as asked, since the filter judges those.
    mWidth = width < 1 ? 22 : width;
    mHeight = height < 1 ? 24 : height;
    // Comes last because Add may send messages and start the download, which need the URL and the
    // size set above.
    Add(referer, linkURL, archive, width, height, embedSettings, user, listener, reloadLevel, noFilter, download);
}

ImageObject::~ImageObject() {
    // Must come first: it marks the object as removed, so nothing that the stopping download or
    // decoder reports is passed on to users.
    WillBeRemoved();
    // The decoder is not deleted here, only told to abort by the call above. Ending the listening
    // keeps its later messages from reaching a destroyed object.
    if (mDecoder) mDecoder->RemoveListener(this);
    mDecoder = nullptr;
    mRawData.reset();
    std::free(mURL);
    mIconSuite.reset();
    if (mImporter) CloseComponent(mImporter);
    RemoveBitmaps();
    while (mFirstUser) {
        ImageNode* node = mFirstUser;
        mFirstUser = node->next;
        delete node;
    }
    mLastUser = nullptr;
    std::free(mReferer);
}

// ---- Users ----------------------------------------------------------------------------------

ImageNode* ImageObject::FindUser(void* user) const {
    for (ImageNode* node = mFirstUser; node; node = node->next)
        if (node->user == user) return node;
    return nullptr;
}

void ImageObject::SendToUser(ImageNode* node, MessageT message, void* data) {
    // Once removal has begun users hear nothing more. A node without a listener is still a user
    // and keeps the picture in use.
    if ((mFlags2 & kRemoved) || !node->listener) return;
    node->BroadcastMessage(message, data);
}

void ImageObject::SendRedraw(ImageNode* node) { SendToUser(node, msg_ImageRedraw, node->user); }

void ImageObject::SendSize(ImageNode* node) {
    ImageSizeInfo size;
    size.handle = this;
    size.user = node->user;
    size.width = mWidth;
    size.height = mHeight;
    SendToUser(node, msg_ImageSize, &size);
}

namespace {

SInt16 UserStatus(const ImageNode* node, SInt16 state) {
    // A filtered user gets 1 whatever the shared state is. States past new and loading are
    // reported as their number less two, so the order of the state enum matters to listeners.
    if (node->filtered) return 1;
    if (state == ImageObject::kLoading) return -1;
    return state == ImageObject::kNew ? 0 : SInt16(state - 2);
}

}  // namespace

void ImageObject::SendStart(ImageNode* node) {
    if ((mFlags2 & kRemoved) || !node->listener || (node->notified & 1)) return;
    // Bit 1 of notified means the start was told, bit 2 the end. It is set before the message goes
    // out, so a listener that calls back in here does not cause a second one.
    node->notified |= 1;
    ImageLoadStatus status;
    status.start = 1;
    status.handle = this;
    status.user = node->user;
    status.status = UserStatus(node, mState);
    node->BroadcastMessage(msg_ImageLoadStatus, &status);
}

void ImageObject::SendEnd(ImageNode* node, bool gone) {
    if ((mFlags2 & kRemoved) || !node->listener || (node->notified & 2)) return;
    node->notified |= 2;
    ImageLoadStatus status;
    status.start = 0;
    status.gone = gone ? 1 : 0;
    status.handle = this;
    status.user = node->user;
    status.status = UserStatus(node, mState);
    node->BroadcastMessage(msg_ImageLoadStatus, &status);
}

void ImageObject::Add(const char* referer, const char* linkURL, FSSpec* archive, int32_t width, int32_t height,
                      PrefsEmbed& embedSettings, void* user, LListener* listener, SInt8 reloadLevel, bool noFilter,
                      Download* download) {
    // The referer, download and session always follow the latest asker, even when the picture
    // already has other users.
    std::free(mReferer);
    mReferer = CopyText(referer);
    mDownload = download;
    // The recording of the asking page, which the page gives as it does for its own loads: the
    // picture's download goes into it.
    mSessionID = 0;
    if (listener) listener->ListenToMessage(msg_DownloadSessionID, &mSessionID);

    // A user has one node however often it asks; a repeated Add reuses it along with its animation
    // position.
    ImageNode* node = FindUser(user);
    if (!node) {
        node = new ImageNode();
        node->user = user;
        node->loopsLeft = mLoopCount;
        node->previous = mLastUser;
        if (mLastUser)
            mLastUser->next = node;
        else
            mFirstUser = node;
        mLastUser = node;
        // Lets the walk in FinishImage notice that the list changed while a listener was being
        // told something.
        mFlags |= kUsersChanged;
    }
    if (listener) {
        node->AddListener(listener);
        node->listener = listener;
    }
    // A user that was told of the start and not yet of the end is not told again.
    if (node->notified == 1) {
        node->notified = 1;
    } else {
        // Clearing both bits opens a new round, so a user that already heard the end of an earlier
        // load hears a start and an end again.
        node->notified = 0;
        SendStart(node);
    }

    node->filtered = !noFilter && !GlobalImageCache::ShowObject(referer, mURL, linkURL, width, height, embedSettings);
    if (node->filtered) {
        // A filtered user is finished at once and starts no download, but its node stays, so the
        // same user can be asked about or removed later.
        SendEnd(node, false);
    } else if (mState == kLoading) {
        // Already loading: the user hears the size and the end with everybody else.
    } else if (IsInternalImage()) {
        SendSize(node);
        SendEnd(node, false);
    } else if (reloadLevel == 0 && (mState == kDone || (mState == kFailed && mFailures >= 3))) {
        // Without a reload request a loaded picture is reused as it is, and one with three counted
        // failures is not fetched again. Only network errors and oversized data raise mFailures,
        // so a picture that failed by its HTTP status is tried again on the next Add.
        SendSize(node);
        SendEnd(node, false);
        StartAnimation(user, false);
    } else {
        StartDownload(archive, reloadLevel, listener);
    }
    SendRedraw(node);
}

void ImageObject::DeleteUser(ImageNode* node, bool gone) {
    // Told before the node is unlinked and freed. It applies only to a user that heard the start
    // of a load still running, and SendEnd drops it if the end was told already.
    if (gone && mState == kLoading && (node->notified & 1)) SendEnd(node, true);
    if (node->previous)
        node->previous->next = node->next;
    else
        mFirstUser = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        mLastUser = node->previous;
    mFlags |= kUsersChanged;
    delete node;
}

void ImageObject::Remove(void* user, LListener* listener, bool keepListener) {
    ImageNode* node = FindUser(user);
    if (!node) return;
    if (!keepListener && listener) {
        node->RemoveListener(listener);
        // With its listener cleared the node gets no end message from DeleteUser. When
        // keepListener is set, the listener stays and hears the end with gone set to 1.
        if (node->listener == listener) node->listener = nullptr;
    }
    DeleteUser(node, true);
}

void ImageObject::Remove(LListener* listener) {
    for (ImageNode* node = mFirstUser; node;) {
        // Read before DeleteUser frees the node.
        ImageNode* following = node->next;
        if (node->listener == listener) {
            node->RemoveListener(listener);
            node->listener = nullptr;
            DeleteUser(node, false);
        }
        node = following;
    }
    if ((mState == kLoading || mDecoder) && !IsUsed()) StopDownload();
}

void ImageObject::Stop(LListener* listener) {
    // The download is shared, so one unfiltered user with another listener is enough to keep it
    // running. Filtered users do not count, as they never see the picture.
    for (ImageNode* node = mFirstUser; node; node = node->next)
        if (node->listener != listener && !node->filtered) return;
    StopDownload();
}

void ImageObject::StopDownload() {
    GlobalDownloadManager::Stop(this);
    // Looked at only after the manager's Stop, because a download message arriving during that
    // call can clear mDownload.
    if (mDownload) {
        mDownload->RemoveListener(this);
        mDownload = nullptr;
    }
    // Only asks the decoder to stop. mDecoder stays set until msg_DecoderGone arrives, so the
    // object must live on or stop listening first, as the destructor does.
    if (mDecoder) mDecoder->Abort();
    if (mState == kLoading) mState = kStopped;
}

void ImageObject::WillBeRemoved() {
    mFlags2 |= kRemoved;
    StopDownload();
}

// The busy flag counts as use because SpendTime is then still walking the users, and a listener's
// reaction may remove the last of them.
bool ImageObject::IsUsed() const { return (mFlags2 & kBusy) || mFirstUser || mState == kLoading; }

// A decoder that is still there blocks deletion, since it sends its messages to this object.
bool ImageObject::IsDeleted() const { return !IsUsed() && mState != kLoading && !mDecoder; }

const char* ImageObject::GetURL() const { return mURL ? mURL : ""; }

long ImageObject::CountFrames() const {
    long count = 0;
    for (const BitmapBuf* frame = mFirstFrame; frame; frame = frame->next) ++count;
    return count;
}

bool ImageObject::IsAnimation() const { return mFirstFrame && mFirstFrame->next; }

bool ImageObject::IsMissing() const { return mState != kDone || (mKind == kFrames && !mFirstFrame); }

bool ImageObject::IsExternal() const { return mFirstFrame || mImporter; }

bool ImageObject::IsFiltered(void* user) const {
    const ImageNode* node = FindUser(user);
    return node && node->filtered;
}

// ---- Animation ------------------------------------------------------------------------------

bool ImageObject::IsAnimationRunning(void* user) const {
    const ImageNode* node = FindUser(user);
    return IsAnimation() && node && node->frame >= 1;
}

void ImageObject::StartAnimation(void* user, bool force) {
    ImageNode* node = FindUser(user);
    if (!IsAnimation() || !node) return;
    if (node->frame < 0) {
        // The frame number is 1-based and its sign tells the state: positive runs, negative is
        // stopped on that frame, 0 has not started. With five frames, -3 resumes at 3, while -5
        // becomes 0 and so starts over at the first frame.
        node->frame = SInt16(-node->frame);
        if (node->frame >= CountFrames()) node->frame = 0;
    }
    if (node->frame == 0) {
        node->frame = 1;
        // Zero means no deadline yet: SpendTime sets it on its next pass, so the first frame gets
        // its full delay from then.
        node->due = 0;
        // loopsLeft counts the repeats after the first pass: 0 plays once, 1 plays twice, and a
        // negative number repeats without end because SpendTime lowers only positive ones.
        switch (Preferences::sHTMLGIFAnim) {
            case 2: node->loopsLeft = 0; break;
            case 3: node->loopsLeft = mLoopCount; break;
            case 1:
                // Animations wait for an explicit start.
                node->loopsLeft = 1;
                // Back to 0, which SpendTime skips, so the first frame stands still until a call
                // with force.
                if (!force) node->frame = 0;
                break;
            default: node->loopsLeft = -1; break;
        }
        SendRedraw(node);
    }
    StartIdling();
    mFlags |= kAnimating;
}

void ImageObject::StopAnimation(void* user) {
    ImageNode* node = FindUser(user);
    // Turning the sign keeps the position, so StartAnimation can go on from the same frame.
    if (IsAnimation() && node && node->frame >= 1) node->frame = SInt16(-node->frame);
}

void ImageObject::StepAnimation(void* user) {
    ImageNode* node = FindUser(user);
    if (!IsAnimation() || !node || node->frame >= 0) return;
    // Works only on a stopped animation, where one less means one frame further: -2 becomes -3.
    // StartAnimation takes a number at or past the frame count back to the first frame.
    node->frame = SInt16(node->frame - 1);
    SendRedraw(node);
}

// ---- Loading --------------------------------------------------------------------------------

void ImageObject::StartDownload(FSSpec* archive, SInt8 reloadLevel, LListener* listener) {
    if (mDownload) {
        // The asker handed over a download that already exists, so this object only joins its
        // listeners instead of requesting the URL again.
        mDownload->AddListener(this);
        mState = kLoading;
        return;
    }
    if (!mURL || !*mURL) return;
    if (GlobalDownloadManager::Add(mURL, mReferer, this, archive, reloadLevel, true, false, listener, false, false,
                                   true))
        mState = kLoading;
}

void ImageObject::ListenToMessage(MessageT message, void* ioParam) {
    // Decoder messages are recognised by their number range. A new one must lie between these two
    // ids, or it would be handled as a download message.
    if (message >= msg_DecoderProgress && message <= msg_DecoderImagesStarted)
        HandleDecoder(message, ioParam);
    else if (message == msg_BroadcasterDied) {
        // The parameter is compared as a broadcaster address; the cast is needed because a base
        // class part may lie at another address than the whole object.
        if (ioParam && ioParam == static_cast<LBroadcaster*>(mDownload)) mDownload = nullptr;
    } else
        HandleDownload(message, ioParam);
}

void ImageObject::HandleDownload(MessageT message, void* ioParam) {
    switch (message) {
        case msg_DownloadStart:
            mFlags &= UInt8(~kClosed);
            // Counts the pictures within one load. At zero, NewImage knows that the frames it
            // finds belong to an earlier load.
            mImagesStarted = 0;
            break;
        case msg_DownloadGone: {
            if (mState != kFailed && mState != kStopped) {
                const long status = ioParam ? *static_cast<long*>(ioParam) : 0;
                // The HTTP status has the last word over a state of done set at the end of the
                // data: a 404 whose body arrived whole still ends as failed. Without a status the
                // value is 0, which also fails.
                mState = status >= 200 && status <= 299 ? kDone : kFailed;
            }
            mDownload = nullptr;
            std::free(mReferer);
            mReferer = nullptr;
            // Does nothing when the end of the data has closed the picture already; it matters for
            // a download that went away without that message.
            CloseImage();
            if (!(mFlags2 & kRemoved)) GlobalImageCache::CheckUsage();
            break;
        }
        case msg_DownloadData: {
            const auto* buffer = static_cast<const DownloadBuffer*>(ioParam);
            // Blocks still on their way after a failure are dropped, so they cannot rebuild the
            // copy that FailTooLarge released.
            if (mState == kFailed) break;
            if (buffer->offset + buffer->length > kMaxBytes) {
                FailTooLarge();
                break;
            }
            AddImageData(buffer->data, buffer->offset, buffer->length);
            break;
        }
        case msg_DownloadBeginData:
            mState = kLoading;
            NewImage();
            break;
        case msg_DownloadEndData:
            if (mState != kFailed && mState != kStopped) {
                mState = kDone;
                CloseImage();
            }
            break;
        case msg_DownloadStatusText:
            for (ImageNode* node = mFirstUser; node; node = node->next) SendToUser(node, msg_ImageStatusText, ioParam);
            break;
        case msg_DownloadExpectedLength: {
            const long expected = *static_cast<long*>(ioParam);
            // A length past the limit is not reserved: the body fails when it gets there.
            if (mRawData && mRawData->GetLength() < expected && expected <= kMaxBytes) {
                // Counted before SetLength, while GetLength still gives the old size; afterwards
                // the difference would be zero.
                mMemory += long(expected - mRawData->GetLength());
                try {
                    mRawData->SetLength(expected);
                } catch (...) {
                    // No memory to reserve: the copy grows block by block instead.
                    mMemory -= long(expected - mRawData->GetLength());
                }
            }
            break;
        }
        case msg_DownloadRate: {
            Str255 text;
            CreateStringFileBytesPerSecond(mURL, *static_cast<long*>(ioParam), mBytesReceived,
                                           mRawData ? long(mRawData->GetLength()) : 0, text);
            // The text is a Pascal string with its length in the first byte. Listeners get a C
            // string, so it is copied into one that ends in a null.
            std::string status(reinterpret_cast<const char*>(text + 1), text[0]);
            for (ImageNode* node = mFirstUser; node; node = node->next)
                SendToUser(node, msg_ImageStatusText, status.data());
            break;
        }
        case msg_DownloadNetworkError:
            mState = kFailed;
            if (mDecoder) mDecoder->SetNetworkError();
            // Counts toward the three failures after which Add stops trying unless a reload is
            // asked for.
            ++mFailures;
            break;
        case msg_DownloadStopped: mState = kStopped; break;
        case msg_DownloadDoNotCache: mFlags |= kNotCached; break;
        case msg_DownloadAskerURL: *static_cast<const char**>(ioParam) = mReferer; break;
        case msg_DownloadSessionID: *static_cast<long*>(ioParam) = mSessionID; break;
        default: break;
    }
}

void ImageObject::FailTooLarge() {
    // Stopping the download tells this picture it stopped: failed is said after that.
    GlobalDownloadManager::Stop(this);
    mState = kFailed;
    if (mDecoder) mDecoder->SetNetworkError();
    ++mFailures;
    if (mRawData) {
        // The memory count must fall before the reset, while the length can still be read. The
        // decoder holds its own copy of the data and is not affected.
        mMemory -= long(mRawData->GetLength());
        mRawData.reset();
    }
    std::string status = "The picture went past " + std::to_string(kMaxBytes >> 20) + " MB and was left out: ";
    status += mURL != nullptr ? mURL : "";
    for (ImageNode* node = mFirstUser; node; node = node->next) SendToUser(node, msg_ImageStatusText, status.data());
}

void ImageObject::HandleDecoder(MessageT message, void* ioParam) {
    switch (message) {
        case msg_DecoderProgress: SetProgressBitmap(static_cast<const BitmapBuf*>(ioParam)); break;
        case msg_DecoderGone:
            mDecoder = nullptr;
            // A finish that waited for the decoder goes on now.
            if (mFlags & kFinishPending) StartIdling();
            break;
        case msg_DecoderFailed:
            // A failure that comes after at least one frame was accepted is ignored: the frames
            // stay and the state is left alone.
            if (mKind != kFrames) {
                MakeReplacement();
                mState = kFailed;
            }
            break;
        case msg_DecoderImage: {
            auto* image = static_cast<DecodedImage*>(ioParam);
            if (image->type == DecodedImage::kFrame) {
                AddBitmap(static_cast<BitmapBuf*>(image->object));
                // Accepting takes over ownership: the frame now sits in this object's list and is
                // freed by RemoveBitmaps.
                image->accepted = true;
            } else if (image->type == DecodedImage::kImporter) {
                if (mImporter) CloseComponent(mImporter);
                mImporter = static_cast<GraphicsImportComponent>(image->object);
                mImporterPort.reset();
                mKind = kImporter;
                image->accepted = true;
            }
            break;
        }
        case msg_DecoderSize: {
            const auto* size = static_cast<const DecoderSize*>(ioParam);
            mWidth = size->width;
            mHeight = size->height;
            // The size is only noted here; SpendTime tells the users, so several changes between
            // two passes lead to one message each.
            mFlags |= kSizeChanged;
            StartIdling();
            break;
        }
        case msg_DecoderLoopCount: mLoopCount = SInt16(*static_cast<long*>(ioParam)); break;
        case msg_DecoderScreen: {
            const auto* screen = static_cast<const DecoderSize*>(ioParam);
            if (!mLastFrame) break;
            _gcbitmap& bm = mLastFrame->bitmap;
            if (screen->width != 0 || screen->height != 0) {
                // The screen can only cut the frame, never enlarge it, and a zero side leaves that
                // side alone: a 100 by 80 frame with a screen of 60 by 0 becomes 60 by 80. Only
                // the bounds change, the pixels and row length stay.
                if (screen->width != 0 && screen->width < mLastFrame->Width()) bm.right = bm.left + screen->width;
                if (screen->height != 0 && screen->height < mLastFrame->Height()) bm.bottom = bm.top + screen->height;
                mLastFrame->ForgetDrawable();
            }
            mWidth = int32_t(mLastFrame->Width());
            mHeight = int32_t(mLastFrame->Height());
            mFlags |= kSizeChanged;
            StartIdling();
            break;
        }
        // The frame is lent, not given: it stays in this object's list, and the answer is null
        // while there is none.
        case msg_DecoderLastFrame: *static_cast<BitmapBuf**>(ioParam) = mLastFrame; break;
        case msg_DecoderImagesStarted: *static_cast<long*>(ioParam) = mImagesStarted; break;
        default: break;
    }
}

void ImageObject::NewImage() {
    if (mRawData) {
        mMemory -= long(mRawData->GetLength());
        mRawData.reset();
    }
    // Only the first picture of a load clears the old frames, so an earlier version stays on show
    // until new data really begins.
    if (mImagesStarted == 0) RemoveBitmaps();
    ++mImagesStarted;
    mFlags &= UInt8(~kClosed);
    // Later pictures of a multipart load reuse a decoder that is still there.
    if (!mDecoder) {
        mDecoder = new ImageDecoder(mURL ? mURL : "");
        mDecoder->AddListener(this);
    }
}

void ImageObject::AddImageData(const char* data, long offset, long length) {
    if (!mDecoder || length < 1 || offset < 0) return;
    if (!mRawData) {
        try {
            mRawData = std::make_unique<CHandleStream>();
        } catch (...) {
            mRawData.reset();
        }
    }
    long written = length;
    if (mRawData) {
        const long before = long(mRawData->GetLength());
        try {
            // A block may start past the end of what has arrived, so the stream is first stretched
            // to the offset where writing begins.
            if (mRawData->GetLength() < offset) mRawData->SetLength(offset);
            mRawData->SetMarker(offset, streamFrom_Start);
            mRawData->WriteData(data, length);
        } catch (...) {
            // Without memory for the copy the decoder still gets the bytes.
        }
        // Counts the real growth, not the block's length: 80 bytes written at 50 into a copy of
        // 100 make it 130 and add 30. This also holds when the write above failed part way.
        mMemory += long(mRawData->GetLength()) - before;
    }
    // This is where the latest block ends, not a sum of the blocks.
    mBytesReceived = offset + written;
    mDecoder->AddData(data, offset, length);
    // The decoder has its bytes but is woken from SpendTime, so several blocks can share one
    // wake-up.
    mFlags |= kDataAdded;
    StartIdling();
}

void ImageObject::CloseImage() {
    // Both the end of the data and the end of the download come here; the flag lets one finish
    // through until a new start or a new picture clears it.
    if (mFlags & kClosed) return;
    mFlags |= kClosed;
    // A multipart stream of several pictures is not shown: only its last would be right.
    if (mImagesStarted > 1 && mDecoder) {
        RemoveBitmaps();
        // A picture that already had frames keeps its kind with an empty list, which IsMissing
        // reports as missing.
        if (mKind != kFrames) MakeReplacement();
    }
    mFlags |= kFinishPending;
    StartIdling();
}

void ImageObject::MakeReplacement() {
    mKind = kReplacement;
    mPictureID = 130;
    mWidth = 22;
    mHeight = 24;
}

void ImageObject::AddBitmap(BitmapBuf* frame) {
    if (mProgressBitmap) {
        DeleteBitmap(mProgressBitmap);
        mProgressBitmap = nullptr;
    }
    mKind = kFrames;
    frame->previous = mLastFrame;
    frame->next = nullptr;
    if (mLastFrame)
        mLastFrame->next = frame;
    else
        mFirstFrame = frame;
    mLastFrame = frame;
    // Uses the row length, so padding counts too: 100 rows of 404 bytes add 40,400. Progress
    // copies are not counted.
    mMemory += long(frame->Height()) * long(frame->bitmap.rowBytes);
    // Users draw the new frame: it replaces the progress copy or the replacement.
    mFlags |= kProgressChanged;
    StartIdling();
}

void ImageObject::SetProgressBitmap(const BitmapBuf* frame) {
    if (mProgressBitmap) DeleteBitmap(mProgressBitmap);
    // The decoder only lends this frame and goes on working with it, so a copy of its own is kept
    // for drawing.
    mProgressBitmap = frame ? CopyBitmap(*frame) : nullptr;
    mKind = kProgress;
    mFlags |= kProgressChanged;
    StartIdling();
}

void ImageObject::RemoveBitmaps() {
    // Leaves mKind and the size untouched; a caller that wants the replacement shown must set it
    // itself.
    while (mFirstFrame) {
        BitmapBuf* frame = mFirstFrame;
        mFirstFrame = frame->next;
        mMemory -= long(frame->Height()) * long(frame->bitmap.rowBytes);
        DeleteBitmap(frame);
    }
    mLastFrame = nullptr;
    if (mProgressBitmap) {
        DeleteBitmap(mProgressBitmap);
        mProgressBitmap = nullptr;
    }
}

void ImageObject::FinishImage() {
    // The finish waits until the decoder has read everything: users are told of the end
    // with the frames and the size the data gave.
    if (mDecoder) {
        mDecoder->Finished();
        // SpendTime cleared this flag just before calling, so it is set again here. When
        // msg_DecoderGone arrives it finds the flag and starts idling, which leads back here with
        // no decoder.
        mFlags |= kFinishPending;
        return;
    }
    if (IsAnimation()) {
        // Only a delay shorter than the interval so far changes it. Delays of 12, 8 and 20 start
        // at 12, drop to 4 for 12 and 8, and stay at 4.
        mCheckInterval = mFirstFrame->delay;
        for (BitmapBuf* frame = mFirstFrame->next; frame; frame = frame->next) {
            if (frame->delay < mCheckInterval) {
                frame->delay = std::max<long>(frame->delay, 1);
                mCheckInterval = CommonInterval(std::max<long>(mCheckInterval, 1), frame->delay);
            }
        }
        for (ImageNode* node = mFirstUser; node; node = node->next) StartAnimation(node->user, false);
    }
    for (ImageNode* node = mFirstUser; node; node = node->next) SendRedraw(node);
    for (ImageNode* node = mFirstUser; node;) {
        // Cleared before the messages, so it shows only what this user's reaction changed. After a
        // restart from the front, users told earlier may get their size again, but their end is
        // held back by the notified bit.
        mFlags &= UInt8(~kUsersChanged);
        SendSize(node);
        SendEnd(node, false);
        // A user's reaction may add or remove users: the walk starts again.
        node = (mFlags & kUsersChanged) ? mFirstUser : node->next;
    }
}

void ImageObject::SpendTime(const EventRecord& /*event*/) {
    // A listener's reaction may lead back into idling; the flag keeps a second pass from running
    // inside the first.
    if (mFlags2 & kBusy) return;
    if (mFlags & (kSizeChanged | kProgressChanged | kDataAdded | kFinishPending)) {
        mFlags2 |= kBusy;
        if (mFlags & kProgressChanged) {
            // Each flag is cleared before its work is done, so one raised again by a reaction is
            // not wiped out.
            mFlags &= UInt8(~kProgressChanged);
            for (ImageNode* node = mFirstUser; node; node = node->next) SendRedraw(node);
        }
        if (mFlags & kSizeChanged) {
            mFlags &= UInt8(~kSizeChanged);
            for (ImageNode* node = mFirstUser; node; node = node->next) SendSize(node);
        }
        if (mFlags & kDataAdded) {
            mFlags &= UInt8(~kDataAdded);
            // From the second picture of a multipart load on, the decoder is no longer woken for
            // data, since such a load is not shown.
            if (mImagesStarted < 2 && mDecoder) mDecoder->Continue();
        }
        if (mFlags & kFinishPending) {
            mFlags &= UInt8(~kFinishPending);
            // Comes after the data step, so the decoder hears of the last bytes before it is told
            // that there are no more.
            FinishImage();
        }
        mFlags2 &= UInt8(~kBusy);
    }
    if (!(mFlags & kAnimating)) {
        // A finish that waits for its decoder is taken up again when the decoder is gone.
        StopIdling();
        return;
    }
    const UInt32 now = TickCount();
    // Limits the walk over the users to once per check interval, however often idle time is given.
    if (!mFirstFrame || mNextCheck >= now) return;
    for (ImageNode* node = mFirstUser; node; node = node->next) {
        if (node->filtered || node->frame <= 0) continue;
        if (node->due == 0) {
            node->due = now + UInt32(mFirstFrame->delay);
            continue;
        }
        if (node->due >= now) continue;
        BitmapBuf* current = mFirstFrame;
        // Takes one step fewer than the frame number: frame 3 is two steps from the first. It
        // stops early at the end of the list.
        for (long i = 1; i < node->frame && current->next; ++i) current = current->next;
        if (current->next) {
            node->frame = SInt16(node->frame + 1);
            // The deadline is when the newly shown frame ends, so it uses that frame's delay: at
            // tick 1000 with a delay of 10 it is 1010.
            node->due = now + UInt32(current->next->delay);
        } else if (node->loopsLeft != 0) {
            // A negative count is left alone and so never runs out.
            if (node->loopsLeft > 0) --node->loopsLeft;
            node->frame = 1;
            node->due = now + UInt32(mFirstFrame->delay);
        } else {
            node->frame = SInt16(-node->frame);  // stops on the last frame
            node->due = now + UInt32(current->delay);
        }
        SendRedraw(node);
    }
    mNextCheck = now + UInt32(mCheckInterval);
}

void ImageObject::MoveAfter(ImageObject* other) {
    // Without the last test, moving an object to where it already stands would make it its own
    // neighbour, as other's next is then this object.
    if (!other || other == this || previous == other) return;
    if (previous) previous->next = next;
    if (next) next->previous = previous;
    previous = other;
    // Must be read before other's next is overwritten below. No head or tail pointer is updated
    // here, so whoever keeps one for the list has to do that.
    next = other->next;
    if (next) next->previous = this;
    other->next = this;
}
