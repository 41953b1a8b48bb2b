#pragma once

// A property record of a script object: name, value and attribute bits, in 48 bytes (an object
// of a few properties is mostly its records). Host-bound subclasses (ZephEngineProperty)
// replace setValue/getValue to ask the browser by message; the object code treats every record
// alike through these virtual operations.
//
// Names that are array indices (canonical decimal, 0 to 4294967294) are kept as numbers and
// get their text only when someone asks for it, so arrays do not pay for a text per element.
// A name of up to 7 bytes is kept in the record; a longer one is shared by every record of
// that name, and goes some time after the last of them does.

#include "foundation/AsciiCase.h"
#include "zeph/ZephValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum ZephPropertyAttribute : int32_t {
    prNone = 0,
    prReadOnly = 1,     // Put with the CanPut check leaves the property unchanged
    prDontEnum = 2,     // for-in and propertyIsEnumerable skip it
    prDontDelete = 4,   // Delete answers false and keeps it
    prHost = 8,         // the value lives in the browser (host or element property)
    prReadCheck = 16,   // reads pass the cross-document access check
    prWriteCheck = 32,  // writes pass the cross-document access check
    prVar = 64,         // declared by a var statement
    prConst = 128,      // declared by a const statement
};

// The attributes of the built-in constants (Math.PI, Number.MAX_VALUE, a function's length).
inline constexpr int32_t kConstantAttributes = prReadOnly | prDontEnum | prDontDelete;

class ZephProperty {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    ZephProperty(const char* name, ZephValue value, int32_t attributes, ZephProperty* alias = nullptr);
    ZephProperty(uint32_t index, ZephValue value, int32_t attributes, ZephProperty* alias = nullptr);
    virtual ~ZephProperty();
    ZephProperty(const ZephProperty&) = delete;

    // Counts records linked into an object, taken out of one or destroyed: a record a lookup
    // found is still the one the same lookup would find while the count stays the same.
    static inline uint64_t linkChanges = 0;
    ZephProperty& operator=(const ZephProperty&) = delete;

    // Stores and marks the value, and writes it into the shared alias too.
    virtual void setValue(ZephValue value);
    // The value, or null when the read failed (the error is then pending).
    virtual ZephValue getValue();
    // The value as stored, without asking anyone.
    ZephValue storedValue() const { return ZephValue(mValueType, mValueBits); }
    // Marks the value (the owning object marks its engine).
    virtual void gcMark();

    const char* getName() const;
    bool isIndex() const { return mIsIndex; }
    uint32_t getIndex() const { return mIsIndex ? mKey : 0; }
    int32_t getAttributes() const { return mAttributes; }
    void setAttributes(int32_t attributes) { mAttributes = uint16_t(attributes); }

    // Insertion order of the owning object.
    ZephProperty* getNewer() const { return mNewer; }
    ZephProperty* getOlder() const { return mOlder; }

    // Two records sharing their value (a formal parameter and its arguments element). Few
    // records ever share, so the pairs live in a table of their own and a record keeps a bit.
    void setSharedProperty(ZephProperty* other);
    void clearSharedProperty();
    ZephProperty* getSharedProperty() const;

    // A canonical array index ("0", "1", ... "4294967294"), as the object's table keys it.
    static bool ParseArrayIndex(const char* name, uint32_t* index) {
        return name && IsAsciiDigit(*name) && ParseDigits(name, index);
    }
    // The table hash of an index record: multiplicative, so consecutive indices spread.
    static uint32_t indexHash(uint32_t index) { return index * 0x9E3779B1u; }

private:
    friend class ZephTypeObject;

    static bool ParseDigits(const char* name, uint32_t* index);

    // For records in a table's buckets, whose hash is known.
    bool matches(const char* name, uint32_t hash) const { return !mIsIndex && mKey == hash && sameName(name); }
    // The hash the table keys the record by; a name's is made when a table first needs it,
    // since most records live in small objects that compare names without hashing.
    uint32_t tableHash();
    // Defined inline below: every lookup in a small object compares names, and a call per
    // record showed in the profile once the files were compiled in other groups.
    bool sameName(const char* name) const;

    void storeValue(ZephValue value) {
        mValueBits = value.mBits;
        mValueType = int8_t(value.mType);
    }

    // The value is kept as its two parts, so that its kind shares a word with the attributes
    // and the key instead of a word of its own.
    uint64_t mValueBits;
    int8_t mValueType;
    bool mIsIndex : 1 = false;
    bool mHashed : 1 = false;  // mKey holds the name's hash
    bool mLinked : 1 = false;  // belongs to an object's table
    bool mShared : 1 = false;  // has an entry in the table of shared pairs
    uint16_t mAttributes;
    uint32_t mKey = 0;  // an index record's index; a name's table hash once made
    ZephProperty* mNewer = nullptr;
    ZephProperty* mOlder = nullptr;
    // A name of up to 7 bytes in place; a longer one is a pointer to its shared entry in the
    // table of long names (see ZephProperty.cpp), kept in bytes 1 to 6 with the name's first
    // byte in byte 0, as in place, and 1 in byte 7, which is 0 in any text kept in place.
    class Name {
    public:
        Name() : mWord(0) {}
        ~Name() { release(); }
        Name(const Name&) = delete;
        Name& operator=(const Name&) = delete;
        void assign(const char* text, std::size_t length);
        const char* c_str() const { return mInline[7] ? sharedText() : mInline; }
        // The first byte, without following the pointer of a long name.
        char first() const { return mInline[0]; }
        bool empty() const { return mWord == 0; }

    private:
        static constexpr uint64_t kShared = uint64_t(1) << 56;
        const char* sharedText() const;
        void release();
        union {
            uint64_t mWord;
            char mInline[8];  // NUL-terminated, mInline[7] 0
        };
    };
    mutable Name mName;  // index records: made on first getName
};

// A record that keeps its engine: those that ask the browser by message for their value, and
// those whose attributes 16 / 32 ask for the cross-document access check.
class ZephEngineProperty : public ZephProperty {
public:
    ZephEngineProperty(Zeph* engine, const char* name, ZephValue value, int32_t attributes)
        : ZephProperty(name, value, attributes), mEngine(engine) {}
    Zeph* getEngine() const { return mEngine; }
    // Marks the engine reached too: the browser may answer from it.
    void gcMark() override;
    // With attribute 16 / 32: the cross-document access check between the active engine and
    // this record's engine; true when it left an error pending.
    bool readCheckFailed();
    bool writeCheckFailed();

private:
    Zeph* mEngine;
};

inline bool ZephProperty::sameName(const char* name) const {
    // Names are short and the hashes already agree: a loop here beats a call to strcmp.
    const char* own = mName.c_str();
    while (*own && *own == *name) {
        ++own;
        ++name;
    }
    return *own == *name;
}
