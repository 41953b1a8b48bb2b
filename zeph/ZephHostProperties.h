#pragma once

// Property records whose value lives in the browser: every read asks for the current value
// with a numbered message and every write hands the new value over (zeph/ZephMessages.h for
// the conventions). Each class is bound to its message ids at construction; the object that
// owns the property picks the class, the ids and the attributes. Attribute bits 16 and 32
// make reads and writes pass the cross-document access check where a class consults them.
//
// Blocks are broadcast by the owning engine and live on the caller's stack; texts the browser
// returns come from ZephMemory and are freed here.

#include "zeph/ZephProperty.h"

#include <cstdint>

struct ZephHostCharGet {
    int32_t documentID;
    char* text;  // out: 8-bit text allocated with ZephMemory::allocChar, null before
};
struct ZephHostCharSet {
    int32_t documentID;
    const char* text;  // the engine's 8-bit text
};
struct ZephHostUnicodeGet {
    int32_t documentID;
    int32_t length;   // out, 0 before
    char16_t* units;  // out: allocated with ZephMemory::allocUnicode, null before
};
struct ZephHostUnicodeSet {
    int32_t documentID;
    int32_t length;
    const char16_t* units;  // the string's own units, valid during the call
};
struct ZephHostInt32 {
    int32_t documentID;
    int32_t* value;  // out on reads (0 before), in on writes
};
struct ZephHostBool {
    int32_t documentID;
    uint8_t* flag;  // out, 0 before
};
struct ZephHostIDChar {
    int32_t documentID;  // always -1
    int32_t objectID;
    char* text;  // out, null before
};
struct ZephHostIDInt32 {
    int32_t documentID;  // always -1
    int32_t objectID;
    const char* name;  // always null here (the by-name variants put a name here)
    int32_t* value;    // out, 0 before
};
struct ZephHostString {
    static constexpr int32_t kCapacity = 256;
    int32_t documentID;
    char* buffer;      // first byte 0 before; the answer is a zero-terminated text
    int32_t capacity;  // bytes buffer holds, the terminator included: at most capacity - 1 characters
};

class ZephHostCharProperty final : public ZephEngineProperty {
public:
    ZephHostCharProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID, int32_t setID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
    int32_t mSetID;
};

class ZephHostUnicodeProperty final : public ZephEngineProperty {
public:
    ZephHostUnicodeProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID, int32_t setID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
    int32_t mSetID;
};

// A set id of 0 makes the property read-only.
class ZephInt32Property final : public ZephEngineProperty {
public:
    ZephInt32Property(Zeph* engine, const char* name, int32_t attributes, int32_t getID, int32_t setID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
    int32_t mSetID;
};

// The read-only classes: writes raise runtime error 23.
class ZephROBoolProperty final : public ZephEngineProperty {
public:
    ZephROBoolProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
};

class ZephROCharProperty final : public ZephEngineProperty {
public:
    ZephROCharProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
};

class ZephROIDCharProperty final : public ZephEngineProperty {
public:
    ZephROIDCharProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID, int32_t objectID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
    int32_t mObjectID;
};

class ZephROIDInt32Property final : public ZephEngineProperty {
public:
    ZephROIDInt32Property(Zeph* engine, const char* name, int32_t attributes, int32_t getID, int32_t objectID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
    int32_t mObjectID;
};

class ZephROStringProperty final : public ZephEngineProperty {
public:
    ZephROStringProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mGetID;
};

// Keeps the value written (starting as the empty string) and tells the browser its text.
class ZephRWUnicodeProperty final : public ZephEngineProperty {
public:
    ZephRWUnicodeProperty(Zeph* engine, const char* name, int32_t attributes, int32_t messageID);
    void setValue(ZephValue value) override;

private:
    int32_t mMessageID;
};

// A stored value behind the cross-document access check in both directions.
class ZephSecureProperty final : public ZephEngineProperty {
public:
    ZephSecureProperty(Zeph* engine, const char* name, ZephValue value, int32_t attributes);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;
};

// Writes send their text to the browser; the stored value stays the one given at
// construction.
class ZephWCharProperty final : public ZephEngineProperty {
public:
    ZephWCharProperty(Zeph* engine, const char* name, ZephValue value, int32_t attributes, int32_t setID);
    void setValue(ZephValue value) override;

private:
    int32_t mSetID;
};
