#pragma once

// The receiving end of broadcaster messages. A listener remembers its broadcasters so that
// either side can be destroyed first.

#include <vector>

#include "platform/toolbox/Types.h"

class LBroadcaster;

class LListener {
public:
    LListener();
    LListener(const LListener& inOriginal);  // copies nothing: broadcasters are not shared
    LListener& operator=(const LListener&) = delete;
    virtual ~LListener();

    virtual void ListenToMessage(MessageT inMessage, void* ioParam) = 0;

    bool HasBroadcaster(const LBroadcaster* inBroadcaster) const;

    // A listener that stopped listening hears nothing until it starts again.
    void StartListening() { mIsListening = true; }
    void StopListening() { mIsListening = false; }
    bool IsListening() const { return mIsListening; }

private:
    friend class LBroadcaster;

    void AddBroadcaster(LBroadcaster* inBroadcaster);
    void RemoveBroadcaster(LBroadcaster* inBroadcaster);

    std::vector<LBroadcaster*> mBroadcasters;  // not owned
    bool mIsListening = true;
};
