#pragma once

// Numbered messages from one object to the objects listening to it. Broadcasting is
// synchronous: every listener has handled the message (and may have answered in place
// through ioParam) before BroadcastMessage returns. Listeners may be added or removed,
// and broadcaster or listeners deleted, by a listener while a broadcast is under way.

#include <vector>

#include "platform/toolbox/Types.h"

class LListener;

// Sent to every listener when its broadcaster is destroyed; ioParam is the broadcaster.
inline constexpr MessageT msg_BroadcasterDied = -1;

class LBroadcaster {
public:
    LBroadcaster();
    LBroadcaster(const LBroadcaster& inOriginal);  // copies nothing: listeners are not shared
    LBroadcaster& operator=(const LBroadcaster&) = delete;
    virtual ~LBroadcaster();

    // A listener is added once; adding it again changes nothing.
    void AddListener(LListener* inListener);
    void RemoveListener(LListener* inListener);
    bool HasListener(const LListener* inListener) const;
    SInt32 CountListeners() const;

    // Listeners hear messages in the order they were added. A listener added during a
    // broadcast does not hear that message; one removed during it hears no more.
    virtual void BroadcastMessage(MessageT inMessage, void* ioParam = nullptr);

    void StartBroadcasting() { mIsBroadcasting = true; }
    void StopBroadcasting() { mIsBroadcasting = false; }
    bool IsBroadcasting() const { return mIsBroadcasting; }
    // How many broadcasts are under way (nested, or on cooperative threads at once).
    int CountBroadcastsUnderWay() const {
        int count = 0;
        for (const BroadcastFrame* frame = mFrames; frame != nullptr; frame = frame->mOuter) ++count;
        return count;
    }

private:
    friend class LListener;

    // One per broadcast in progress (they nest, and broadcasts on cooperative threads may end
    // in any order), so a destroyed broadcaster stops them all.
    struct BroadcastFrame {
        BroadcastFrame* mOuter;
        bool mBroadcasterDied;
    };

    void ForgetListener(LListener* inListener);  // the listener's side is done by the caller
    void Compact();

    std::vector<LListener*> mListeners;  // not owned; null marks one removed mid-broadcast
    BroadcastFrame* mFrames = nullptr;
    bool mIsBroadcasting = true;
};
