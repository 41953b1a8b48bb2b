#include "platform/framework/LBroadcaster.h"

#include <algorithm>

#include "platform/framework/LListener.h"

LBroadcaster::LBroadcaster() = default;

LBroadcaster::LBroadcaster(const LBroadcaster& inOriginal) : mIsBroadcasting(inOriginal.mIsBroadcasting) {}

LBroadcaster::~LBroadcaster() {
    for (BroadcastFrame* frame = mFrames; frame != nullptr; frame = frame->mOuter) frame->mBroadcasterDied = true;
    // Tell each listener in turn. One of them may delete another while hearing this, and
    // that listener's destructor then blanks its entry, so the walk is by index.
    BroadcastFrame dying{nullptr, false};
    mFrames = &dying;
    for (size_t i = 0; i < mListeners.size(); ++i) {
        LListener* listener = mListeners[i];
        if (listener == nullptr) continue;
        mListeners[i] = nullptr;
        listener->RemoveBroadcaster(this);
        listener->ListenToMessage(msg_BroadcasterDied, this);
    }
}

void LBroadcaster::AddListener(LListener* inListener) {
    if (inListener == nullptr || HasListener(inListener)) return;
    mListeners.push_back(inListener);
    inListener->AddBroadcaster(this);
}

void LBroadcaster::RemoveListener(LListener* inListener) {
    if (inListener == nullptr || !HasListener(inListener)) return;
    ForgetListener(inListener);
    inListener->RemoveBroadcaster(this);
}

void LBroadcaster::ForgetListener(LListener* inListener) {
    auto it = std::find(mListeners.begin(), mListeners.end(), inListener);
    if (it == mListeners.end()) return;
    if (mFrames != nullptr)
        *it = nullptr;  // a broadcast walks this vector by index: keep the places
    else
        mListeners.erase(it);
}

bool LBroadcaster::HasListener(const LListener* inListener) const {
    return inListener != nullptr && std::find(mListeners.begin(), mListeners.end(), inListener) != mListeners.end();
}

SInt32 LBroadcaster::CountListeners() const {
    return SInt32(std::count_if(mListeners.begin(), mListeners.end(), [](const LListener* l) { return l != nullptr; }));
}

void LBroadcaster::BroadcastMessage(MessageT inMessage, void* ioParam) {
    if (!mIsBroadcasting) return;
    // The frame leaves the chain however the broadcast ends: a listener may throw, and a
    // frame left behind would point into a stack that is gone.
    struct FrameScope {
        LBroadcaster& broadcaster;
        BroadcastFrame frame;
        ~FrameScope() {
            if (frame.mBroadcasterDied) return;  // a listener deleted the broadcaster: nothing of it may be touched
            // The frame is taken out wherever it stands: broadcasts on cooperative threads need
            // not end in the order they began (one suspended inside a listener while another
            // starts and the first resumes and ends first), and a frame left in the chain would
            // point into a stack that is gone.
            BroadcastFrame** link = &broadcaster.mFrames;
            while (*link != nullptr && *link != &frame) link = &(*link)->mOuter;
            if (*link == &frame) *link = frame.mOuter;
            if (broadcaster.mFrames == nullptr) broadcaster.Compact();
        }
    } scope{*this, {mFrames, false}};
    mFrames = &scope.frame;
    const size_t count = mListeners.size();  // listeners added from here on wait for the next message
    for (size_t i = 0; i < count; ++i) {
        LListener* listener = mListeners[i];
        if (listener == nullptr || !listener->IsListening()) continue;
        listener->ListenToMessage(inMessage, ioParam);
        if (scope.frame.mBroadcasterDied) return;
    }
}

void LBroadcaster::Compact() {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), nullptr), mListeners.end());
}
