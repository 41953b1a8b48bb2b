#include "zeph/ZephList.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeObject.h"

ZephList* ZephList::sLists = nullptr;

ZephList::ZephList(Zeph* engine) : mEngine(engine), mNextList(sLists)
{
    if (sLists)
        sLists->mPreviousList = this;
    sLists = this;
}

ZephList::~ZephList()
{
    if (mPreviousList)
        mPreviousList->mNextList = mNextList;
    else
        sLists = mNextList;
    if (mNextList)
        mNextList->mPreviousList = mPreviousList;
}

void ZephList::gcMarkAll()
{
    for (ZephList* list = sLists; list; list = list->mNextList)
        list->gcMark();
}

void ZephList::addValue(ZephValue value)
{
    if (!value)
        return;
    ZephControl::resolveRef(value);
    if (!value)
        return;
    value->gcMark();
    mValues.push_back(value);
}

void ZephList::removeFirst()
{
    if (!mValues.empty())
        mValues.erase(mValues.begin());
}

ZephValue ZephList::getValue(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return ZephGlobals::globalUndefined;
    return mValues[std::size_t(index)];
}

void ZephList::gcMark()
{
    if (mEngine)
        mEngine->gcReached = 1;
    for (ZephValue value : mValues)
        value->gcMark();
}

ZephNameEnum::ZephNameEnum(const ZephTypeObject* object, bool unique) : mUnique(unique)
{
    if (object)
        object->addPropertyNames(this);
}

bool ZephNameEnum::addName(const char* name)
{
    if (!name)
        return false;
    if (mUnique) {
        if (!mPresent.insert(name).second)
            return false;
        mNames.emplace_front(name);
    } else {
        mNames.emplace_back(name);
    }
    return true;
}

bool ZephNameEnum::hasName(const char* name) const
{
    if (!name)
        return true;
    if (mUnique)
        return mPresent.count(name) != 0;
    for (const std::string& entry : mNames) {
        if (entry == name)
            return true;
    }
    return false;
}

const char* ZephNameEnum::getNextName()
{
    if (mCursor >= mNames.size())
        return nullptr;
    return mNames[mCursor++].c_str();
}
