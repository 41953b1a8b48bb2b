#pragma once

// The periodic bookmark checks: the subscribed bookmarks with the periodic bit, each tested
// once a minute against its schedule (GlobalHotlist::Check (bookmark, now)). Idles only while
// it holds bookmarks.

#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

#include <unordered_set>
#include <vector>

struct HotlistEntry;

class HotlistChecker : public LPeriodical {
public:
    void Add(HotlistEntry* bookmark);
    void Remove(HotlistEntry* bookmark);
    bool Contains(const HotlistEntry* bookmark) const;
    size_t Count() const { return mBookmarks.size(); }
    void SpendTime(const EventRecord& inMacEvent) override;

private:
    std::vector<HotlistEntry*> mBookmarks;             // not owned: the store removes its items from here
    std::unordered_set<const HotlistEntry*> mMembers;  // the same, for the membership test
    SInt64 mNextRun = 0;                               // platform seconds; 0 runs on the first idle time
};
