/*
 * Keeps call arguments and property names in order for their users. ZephList's inline add handles
 * plain values while there is room; addOther takes the rest, resolving references and growing the
 * array. A collection marks the lists through gcMarkAll, while ZephNameEnum is filled by addName
 * and read back through a cursor.
 */
#include "zeph/ZephList.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeObject.h"

#include <algorithm>

void ZephList::gcMarkAll() {
    for (ZephList* list = sLists; list; list = list->mNextList) list->gcMark();
}

void ZephList::addOther(ZephValue value) {
    if (!value) return;
    ZephControl::resolveRef(value);
    if (!value) return;
    value->gcMark();
    if (mCount == mCapacity) {
        auto* grown = new ZephValue[std::size_t(mCapacity) * 2];
        std::copy(mValues, mValues + mCount, grown);
        // The first array is part of the list and must not reach delete[]; a fifth value takes
        // capacity from 4 to 8.
        if (mValues != mInline) delete[] mValues;
        mValues = grown;
        mCapacity *= 2;
    }
    mValues[mCount++] = value;
}

void ZephList::reserve(int32_t count) {
    if (count <= mCapacity) return;
    auto* grown = new ZephValue[std::size_t(count)];
    std::copy(mValues, mValues + mCount, grown);
    if (mValues != mInline) delete[] mValues;
    mValues = grown;
    mCapacity = count;
}

void ZephList::removeFirst() {
    if (mCount == 0) return;
    std::copy(mValues + 1, mValues + mCount, mValues);
    --mCount;
}

void ZephList::gcMark() {
    if (mEngine) mEngine->gcReached = 1;
    for (int32_t i = 0; i < mCount; ++i) mValues[i].gcMark();
}

ZephNameEnum::ZephNameEnum(const ZephTypeObject* object, bool unique) : mUnique(unique) {
    if (object) object->addPropertyNames(this);
}

bool ZephNameEnum::addName(const char* name) {
    if (!name) return false;
    if (mUnique) {
        if (!mPresent.insert(name).second) return false;
        // Prepending reverses the order: a, b, c added here read back as c, b, a.
        mNames.emplace_front(name);
    } else {
        mNames.emplace_back(name);
    }
    return true;
}

bool ZephNameEnum::hasName(const char* name) const {
    if (!name) return true;
    if (mUnique) return mPresent.count(name) != 0;
    for (const std::string& entry : mNames) {
        if (entry == name) return true;
    }
    return false;
}

const char* ZephNameEnum::getNextName() {
    if (mCursor >= mNames.size()) return nullptr;
    // Adding at either end of a deque leaves its elements in place, so this text stays valid while
    // the list lives.
    return mNames[mCursor++].c_str();
}
