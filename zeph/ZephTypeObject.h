#pragma once

// The base of every script object: plain objects, functions, arrays, errors, the window and
// every host wrapper. Properties live in a hash table of ZephProperty records that also keeps
// their insertion order (for-in lists own names oldest first). Small objects keep no bucket
// array at all and scan their few records; from nine records on an open-addressed table of
// record pointers finds them, doubling as it grows, so lookups stay short for any size.

#include "zeph/ZephType.h"

#include <cstdint>

// Class ids (ZeClassID) whose names getClassName prints.
enum ZeClassID : int32_t {
    zcEmpty = 0,
    zcObject = 1,
    zcFunction = 2,
    zcArray = 3,
    zcString = 4,
    zcBoolean = 5,
    zcNumber = 6,
    zcDate = 7,
    zcRegExp = 8,
    zcError = 9,
    zcClosure = 10,
    zcWindow = 11,
    zcMath = 100,
    zcLast = 103,
};

class ZephTypeObject : public ZephType {
public:
    ZephTypeObject(Zeph* engine, ZephTypeObject* prototype);
    ~ZephTypeObject() override;

    ZephValue ToPrimitive(int32_t hint) override;
    ZephValue ToNumber() override;
    ZephTypeString* ToString() override;
    ZephTypeObject* ToObject(Zeph*) override { return this; }
    bool isPrimitive() const override { return false; }
    bool toBoolValue() override { return true; }
    double toNumValue() override;

    // The internal operations; subclasses (functions, arrays, host wrappers) override them.
    virtual ZephValue DefaultValue(int32_t hint);
    virtual void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true);
    virtual ZephValue Get(const char* name);
    virtual bool HasProperty(const char* name, bool ownOnly);
    virtual ZephValue Construct(ZephList* arguments, ZephTypeObject* scope);
    virtual bool canConstruct() { return false; }
    virtual ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope);
    virtual bool canCall() { return false; }
    virtual bool HasInstance(ZephValue value);
    virtual ZephValue Match(ZephTypeString* string, int32_t index);
    virtual bool isFunction() { return false; }
    virtual bool isNode() { return false; }
    virtual bool isEventTarget() { return false; }

    bool CanPut(const char* name);
    // The shared true or false value; only own records are deleted.
    ZephValue Delete(const char* name);
    // Whether prototype is the shared holder of this object's predefined names (the global
    // object's or Math's), whose records count as this object's own for Delete.
    bool isSharedHolder(const ZephTypeObject* prototype) const;

    void setClass(int32_t classID);
    int32_t getClass() const { return mClassID; }
    static const char* getClassName(int32_t classID);
    const char* getClassName() const { return getClassName(mClassID); }

    void setPrimitiveValue(ZephValue value);
    ZephValue getPrimitiveValue() const { return mPrimitiveValue; }
    void setPrototype(ZephTypeObject* prototype);
    ZephTypeObject* getPrototype() const { return mPrototype; }
    bool isActivation() const { return mActivation; }
    void setActivation(bool activation) { mActivation = activation; }

    static uint32_t hashCode(const char* name);
    ZephProperty* findProperty(const char* name) const;
    ZephProperty* findIndexProperty(uint32_t index) const;
    ZephProperty* getProperty(const char* name, bool ownOnly) const;
    ZephValue getPropertyValue(const char* name);
    // Links a new record at the newest end; a record already in a table is refused with
    // warning 7 "Property already in use". False when refused.
    bool addProperty(ZephProperty* record);
    void deleteAllProperties();
    void addPropertyNames(ZephNameEnum* list) const;
    // The records; an object keeping its elements apart (arrays) makes them records first.
    int32_t getPropertyCount() const {
        spreadElements();
        return mCount;
    }
    ZephProperty* getOldestProperty() const {
        spreadElements();
        return mOldest;
    }
    ZephProperty* getNewestProperty() const {
        spreadElements();
        return mNewest;
    }

    // Calls the property of that name with this object as this; null when missing, not an
    // object, or an error is pending.
    ZephValue invokeMethod(const char* name, ZephList* arguments);

    struct ScopeNode {
        ZephTypeObject* object;
        ScopeNode* next;
    };
    void pushReverseScope(ZephTypeObject* object);
    const ScopeNode* getScopeList() const { return mScopeList; }

    // Runs the watch hook of name before a write; true when the write must not happen.
    // The hook may replace value.
    bool watch(const char* name, ZephValue& value);
    void addToWatchList(const char* name, ZephValue handler);
    void removeFromWatchList(const char* name);
    bool hasWatches() const { return mHasWatches; }
    struct WatchRecord;  // one hook, in a list per object kept beside the objects
    // Changes whenever a record is linked into or taken out of this object, to a value of
    // ZephProperty::linkChanges no object had before: while it stays, every lookup of a name
    // here finds what it found before.
    uint64_t getRecordStamp() const { return mRecordStamp; }

protected:
    void gcMarkReferences() override;

    // Set while the object keeps its index properties apart from its records (an array's
    // dense elements): every operation on records first has leaveDense make them records,
    // and Delete of an index asks deleteDense.
    bool mDenseElements = false;
    virtual void leaveDense() {}
    virtual ZephValue deleteDense(uint32_t index);
    void spreadElements() const {
        if (mDenseElements) const_cast<ZephTypeObject*>(this)->leaveDense();
    }

private:
    // The bucket of a hash: the name hash keeps short names' differences in its low bits
    // only, so they are spread over all bits before the table's mask takes some.
    uint32_t bucketOf(uint32_t hash) const {
        const uint32_t mixed = hash * 0x9E3779B1u;
        return (mixed ^ (mixed >> 15)) & (mBucketCount - 1);
    }
    void linkIntoBuckets(ZephProperty* record);
    bool growBuckets();
    void dropBuckets();
    void unlinkFromBuckets(ZephProperty* record);
    void unlink(ZephProperty* record);

    // First, so that they fill the room the base class leaves at its end with mDenseElements:
    // a plain object is 112 bytes.
    uint8_t mClassID = zcObject;
    bool mActivation : 1 = false;
    bool mHasWatches : 1 = false;  // its hooks are in a table of their own: few objects have any
    ZephValue mPrimitiveValue = nullptr;
    ZephTypeObject* mPrototype = nullptr;
    ScopeNode* mScopeList = nullptr;
    ZephProperty* mNewest = nullptr;
    ZephProperty* mOldest = nullptr;
    ZephProperty** mBuckets = nullptr;  // open addressing; null while the object has few records
    uint32_t mBucketCount = 0;          // a power of two
    int32_t mCount = 0;
    uint64_t mRecordStamp = 0;
};

inline ZephTypeObject* ZephValue::asObject() const {
    return mType == zeObject ? static_cast<ZephTypeObject*>(mHeap) : nullptr;
}
