#pragma once

// The ordered tabs of a browser window and which one is current, with the window's rules for
// where a new tab goes, which tab takes over when one closes, cycling, and keeping one tab.
// Indexes are 1-based as the tab bar and the commands count them; 0 means none. The list
// holds the tabs, it does not own them: the window shows, hides and deletes them as the
// answers here say.

#include <algorithm>
#include <vector>

template <typename Tab>
class TabList {
public:
    int Count() const { return int(mTabs.size()); }
    // The tab at a 1-based index, null outside the list.
    Tab* Get(int inIndex) const { return inIndex >= 1 && inIndex <= Count() ? mTabs[size_t(inIndex - 1)] : nullptr; }
    // 1-based, 0 when absent.
    int IndexOf(const Tab* inTab) const {
        const auto it = std::find(mTabs.begin(), mTabs.end(), inTab);
        return it == mTabs.end() ? 0 : int(it - mTabs.begin()) + 1;
    }
    int GetCurrentIndex() const { return mCurrent; }
    const std::vector<Tab*>& All() const { return mTabs; }

    // Puts a tab after inAfterIndex (-1: at the end, 0: first) and answers its index. The tab
    // the current index names stays current.
    int Insert(Tab* inTab, int inAfterIndex) {
        const int at = inAfterIndex < 0 || inAfterIndex > Count() ? Count() : inAfterIndex;
        mTabs.insert(mTabs.begin() + at, inTab);
        if (mCurrent > at) ++mCurrent;
        return at + 1;
    }
    // Whether a new tab made in the background still becomes current: it does when it is the
    // window's only tab.
    bool BecomesCurrent(bool inBackground) const { return !inBackground || Count() <= 1; }

    // Makes the tab at inIndex current (0: none).
    void SetCurrentIndex(int inIndex) { mCurrent = inIndex >= 0 && inIndex <= Count() ? inIndex : 0; }

    // Takes the tab at inIndex out and answers the index that is current now: a tab left of
    // the current one keeps the same page current; the current last tab hands over to its
    // left neighbour, any other current tab to its right neighbour.
    int Remove(int inIndex) {
        if (inIndex < 1 || inIndex > Count()) return mCurrent;
        mTabs.erase(mTabs.begin() + (inIndex - 1));
        if (inIndex < mCurrent)
            --mCurrent;
        else if (mCurrent > Count())
            mCurrent = Count();
        // (the current tab removed from the middle: the one now at its index is current)
        return mCurrent;
    }

    // The tab after the current one, after the last the first; and the one before, before the
    // first the last.
    int NextIndex() const { return Count() == 0 ? 0 : mCurrent % Count() + 1; }
    int PreviousIndex() const { return Count() == 0 ? 0 : (mCurrent <= 1 ? Count() : mCurrent - 1); }

    // The order in which tabs close to keep only the tab at inKeep: every tab after it, then
    // every tab before it (indexes as they are at the time of each close).
    std::vector<int> CloseOrderKeeping(int inKeep) const {
        std::vector<int> order;
        if (inKeep < 1 || inKeep > Count()) return order;
        for (int n = Count(); n > inKeep; --n) order.push_back(inKeep + 1);
        for (int n = inKeep; n > 1; --n) order.push_back(1);
        return order;
    }

private:
    std::vector<Tab*> mTabs;  // not owned
    int mCurrent = 0;
};
