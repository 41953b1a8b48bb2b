#pragma once

// ZephValue: one script value, passed and stored by value (16 bytes). Numbers, booleans,
// undefined and null are immediates carried inside it, so making, converting and combining
// them allocates nothing; strings, objects and the evaluator's internal kinds (references,
// completions) are heap values (ZephType) owned by the collector, and a ZephValue holding one
// holds a plain pointer to it.
//
// An empty value (default-constructed, or made from a null pointer) is not a script value: it
// is what an operation answers after an error, which is then pending on the active engine.
// Test it with `!value` or `if (value)`, as pointers were tested before.
//
// The conversions of the language (ToPrimitive, ToNumber, ToString, ...) are members, and
// `value->X()` works as well as `value.X()`, so code written against heap values reads the
// same. Identity (==) compares the kind and the bits: two heap values are equal when they are
// the same object; two numbers when their bits are (+0 and -0 differ, a NaN equals itself).
// Script equality is ZephOperators::doesXequalY / doesXstrictlyequalY.
//
// The collector finds a heap value held in a ZephValue on the stack by its pointer word, the
// same way it found the bare pointer; code that stores a value in a long-lived structure calls
// gcMark on it (a no-op for immediates).

#include "zeph/Forward.h"

#include <cstddef>
#include <cstdint>

class ZephValue {
public:
    // The kind of an empty value.
    static constexpr int32_t kEmpty = -1;

    constexpr ZephValue() noexcept : mBits(0) {}
    constexpr ZephValue(std::nullptr_t) noexcept : mBits(0) {}
    // A heap value; empty for null.
    ZephValue(ZephType* heap) noexcept;

    static constexpr ZephValue undefined() { return ZephValue(0, 0); }
    static constexpr ZephValue null() { return ZephValue(1, 0); }
    static constexpr ZephValue boolean(bool yes) { return ZephValue(2, yes ? 1 : 0); }
    // Any double, -0 and every NaN kept as given.
    static constexpr ZephValue number(double value) {
        ZephValue v;
        v.mType = 4;
        v.mNumber = value;
        return v;
    }

    explicit constexpr operator bool() const { return mType != kEmpty; }
    constexpr bool operator!() const { return mType == kEmpty; }
    bool operator==(const ZephValue& other) const { return mType == other.mType && mBits == other.mBits; }
    bool operator!=(const ZephValue& other) const { return !(*this == other); }

    // `value->X()` is `value.X()`.
    const ZephValue* operator->() const { return this; }

    // The kind (zeType); kEmpty for an empty value.
    constexpr int32_t getType() const { return mType; }
    bool isNumber() const { return mType == 4; }
    bool isString() const { return mType == 3; }
    bool isObject() const { return mType == 5; }
    bool isUndefinedOrNull() const { return mType == 0 || mType == 1; }
    // Strings, objects, references and completions live on the heap.
    bool isHeap() const { return mType == 3 || mType >= 5; }
    bool isInternal() const { return mType == 6 || mType == 7; }
    bool isPrimitive() const { return mType >= 0 && mType <= 4; }

    // The payloads; each is only meaningful for its kind.
    double getNumber() const { return mNumber; }
    bool getBoolean() const { return mBits != 0; }
    // The heap value; null for an immediate or an empty value.
    ZephType* heap() const { return isHeap() ? mHeap : nullptr; }
    ZephTypeObject* asObject() const;  // defined in ZephTypeObject.h
    ZephTypeString* asString() const;  // defined in ZephTypeString.h
    ZephTypeReference* asReference() const;
    ZephTypeCompletion* asCompletion() const;

    // The conversions. Each answers empty / null (and leaves the error pending) when it
    // fails; callers test ZephErrors::isError after every call. Heap results of immediates
    // (the text of a number, the wrapper object of a boolean) belong to the active engine.
    ZephValue ToPrimitive(int32_t hint) const;
    ZephValue ToBoolean() const;
    ZephValue ToNumber() const;
    ZephTypeString* ToString() const;
    ZephTypeObject* ToObject(Zeph* engine) const;
    bool toBoolValue() const;
    double toNumValue() const;
    // ToString, then the 8-bit form (ZephTypeString::getChar); free with ZephMemory::freeChar.
    char* toCharArray() const;
    // ToString, then the property-name form (ZephTypeString::getName); free with freeChar.
    char* toPropertyName() const;
    // sign x floor(|ToNumber|) as a number value; NaN gives nanValue.
    ZephValue ToInteger(double nanValue) const;
    int32_t ToInt32() const;
    uint32_t ToUint32() const;
    uint16_t ToUint16() const;

    // "undefined", "object", "boolean", "string", "number", "function", ...
    const char* getTypeName() const;

    // Marks a heap value (ZephType::gcMark); immediates need no marking.
    void gcMark() const;

private:
    // A property record keeps a value as its two parts.
    friend class ZephProperty;
    constexpr ZephValue(int32_t type, uint64_t bits) : mBits(bits), mType(type) {}

    union {
        uint64_t mBits;
        double mNumber;
        ZephType* mHeap;
    };
    int32_t mType = kEmpty;
    // Always zero. With it a value is two whole words, which are copied, passed and returned
    // as they are; without it every copy merged the kind into the word it shares with bytes
    // of no value (about six instructions a value read).
    int32_t mPad = 0;
};

#include "zeph/ZephType.h"
