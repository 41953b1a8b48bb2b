#pragma once

// The link prefetcher: while the user reads a page, the pages it links to are fetched into
// the disk cache one at a time in idle time, silently and at the load scheduler's inline
// priority, so that following a link is quick. A document gives its links to up to three
// prefetchers in turn and starts them once its page has loaded. Few prefetch loads run at
// once for all documents together: a new one starts only while no more than
// max(2, 2 x connections / 3) run.
//
// Only pages are prefetched: a link with an extension containing "htm", or without an
// extension ending in "/"; never one with a query. The document offers only http:// links.

#include <string>

#include "foundation/StringList.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

class CURL;

class Prefetch : public LListener, public LPeriodical, public LBroadcaster {
public:
    explicit Prefetch(CURL& inPage);
    ~Prefetch() override;
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    // Queues a link when prefetching is on and it names a page (see the file comment).
    void Add(const char* inURL);
    // Withdraws this prefetcher's load, forgets its links and stops idling.
    void Stop();
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    // One link per idle call while the limits allow.
    void SpendTime(const EventRecord& inMacEvent) override;

    SInt32 CountWaiting() const { return SInt32(mURLs.Count()); }
    SInt16 CountRunning() const { return mRunning; }
    // Whether a link would be queued (the rule of Add, without the setting).
    static bool IsPrefetchable(const char* inURL);
    // The most prefetch loads of all documents that may run when a new one starts.
    static SInt16 Limit();

    // Prefetch loads of all documents that started and have not ended.
    static SInt16 sNumDL;

private:
    SInt16 mRunning = 0;
    std::string mPageURL;  // sent as the referrer
    StringList mURLs;      // waiting, oldest first
};
