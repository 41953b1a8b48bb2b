#pragma once

// The argument list of a call (0-based) and the name list of for-in, parameters and labels.
// Neither is a script value: their users own them and delete them when done.

#include "zeph/ZephValue.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

class ZephList {
public:
    // Every call makes one: linking into the list of lists and the common adds stay inline.
    explicit ZephList(Zeph* engine) : mEngine(engine), mNextList(sLists) {
        if (sLists) sLists->mPreviousList = this;
        sLists = this;
    }
    ~ZephList() {
        if (mValues != mInline) delete[] mValues;
        if (mPreviousList)
            mPreviousList->mNextList = mNextList;
        else
            sLists = mNextList;
        if (mNextList) mNextList->mPreviousList = mPreviousList;
    }
    ZephList(const ZephList&) = delete;
    ZephList& operator=(const ZephList&) = delete;

    // Ignores null; resolves a reference first and adds nothing when that raised an error.
    void addValue(ZephValue value) {
        if (value && !value.isInternal() && mCount < mCapacity) {
            value.gcMark();
            mValues[mCount++] = value;
            return;
        }
        addOther(value);
    }
    void removeFirst();
    // Room for count values, so a list whose size is known grows once.
    void reserve(int32_t count);
    // Undefined for an index outside 0 to count - 1.
    ZephValue getValue(int32_t index) const {
        if (index < 0 || index >= mCount) return ZephValue::undefined();
        return mValues[std::size_t(index)];
    }
    int32_t getCount() const { return mCount; }
    // The values in order, getCount() of them; moved by the next add.
    const ZephValue* data() const { return mValues; }
    // The count of an argument list; 0 when a call has none.
    static int32_t countOf(const ZephList* list) { return list ? list->getCount() : 0; }
    Zeph* getEngine() const { return mEngine; }
    void gcMark();
    // Marks the values of every list alive: a collection inside a run keeps the argument
    // lists being built or passed further up the stack.
    static void gcMarkAll();

private:
    void addOther(ZephValue value);

    Zeph* mEngine;
    ZephList* mPreviousList = nullptr;  // every list alive, newest first
    ZephList* mNextList;
    static inline ZephList* sLists = nullptr;
    // Most calls pass a few arguments: they stay inside the list, without an allocation.
    static constexpr int32_t kInline = 4;
    ZephValue mInline[kInline];
    ZephValue* mValues = mInline;
    int32_t mCount = 0;
    int32_t mCapacity = kInline;
};

class ZephNameEnum {
public:
    // With an object, the names of it and its prototype chain (ZephTypeObject::addPropertyNames).
    ZephNameEnum(const ZephTypeObject* object, bool unique);

    // False for a null name and, in a unique list, for a name already present. A unique list
    // prepends, any other appends.
    bool addName(const char* name);
    bool hasName(const char* name) const;
    void initFirstName() { mCursor = 0; }
    // The cursor's name, advancing; null at the end.
    const char* getNextName();
    int32_t getCount() const { return static_cast<int32_t>(mNames.size()); }

private:
    std::deque<std::string> mNames;
    std::unordered_set<std::string> mPresent;  // unique lists only
    std::size_t mCursor = 0;
    bool mUnique;
};
