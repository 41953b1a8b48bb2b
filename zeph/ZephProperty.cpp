#include "zeph/ZephProperty.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeObject.h"

#include <charconv>
#include <cstring>

void* ZephProperty::operator new(std::size_t size) noexcept { return ZephMemory::allocBlock(size); }

void ZephProperty::operator delete(void* block, std::size_t size) noexcept { ZephMemory::freeBlock(block, size); }

bool ZephProperty::ParseDigits(const char* name, uint32_t* index) {
    if (name[0] == '0') return name[1] == '\0' ? (*index = 0, true) : false;
    uint64_t value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + uint64_t(*p - '0');
        if (value > 4294967294u)  // 2^32 - 1 is not an index
            return false;
    }
    *index = uint32_t(value);
    return true;
}

ZephProperty::ZephProperty(Zeph* engine, const char* name, ZephValue value, int32_t attributes, ZephProperty* alias)
    : mValue(value), mEngine(engine), mAlias(nullptr), mAttributes(attributes) {
    setSharedProperty(alias);
    if (ParseArrayIndex(name, &mIndex)) {
        mIsIndex = true;
        mHash = indexHash(mIndex);
        mHashed = true;
    } else {
        mName.assign(name ? name : "", name ? std::strlen(name) : 0);
    }
    if (mValue) mValue->gcMark();
    if (mEngine) mEngine->gcReached = 1;
}

ZephProperty::ZephProperty(Zeph* engine, uint32_t index, ZephValue value, int32_t attributes, ZephProperty* alias)
    : mValue(value), mEngine(engine), mAlias(nullptr), mAttributes(attributes) {
    setSharedProperty(alias);
    if (index == 0xFFFFFFFFu) {
        // Not an array index: kept under its text like any other name.
        mName.assign("4294967295", 10);
    } else {
        mIsIndex = true;
        mIndex = index;
        mHash = indexHash(mIndex);
        mHashed = true;
    }
    if (mValue) mValue->gcMark();
    if (mEngine) mEngine->gcReached = 1;
}

ZephProperty::~ZephProperty() {
    ++linkChanges;
    clearSharedProperty();
}

void ZephProperty::setValue(ZephValue value) {
    mValue = value;
    if (mValue) mValue->gcMark();
    if (mAlias) mAlias->mValue = value;
}

ZephValue ZephProperty::getValue() { return mValue; }

void ZephProperty::gcMark() {
    if (mEngine) mEngine->gcReached = 1;
    if (mValue) mValue->gcMark();
}

void ZephProperty::Name::assign(const char* text, std::size_t length) {
    release();
    if (length < sizeof mInline) {
        std::memcpy(mInline, text, length);
        std::memset(mInline + length, 0, sizeof mInline - length);
        return;
    }
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    mHeap = buffer;
    mInline[15] = 1;
}

void ZephProperty::Name::release() {
    if (mInline[15]) delete[] mHeap;
    mHeap = nullptr;
    mInline[15] = 0;
}

const char* ZephProperty::getName() const {
    if (mIsIndex && mName.empty()) {
        char buffer[12];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, mIndex);
        mName.assign(buffer, std::size_t(result.ptr - buffer));
    }
    return mName.c_str();
}

uint32_t ZephProperty::tableHash() {
    if (!mHashed) {
        mHash = ZephTypeObject::hashCode(mName.c_str());
        mHashed = true;
    }
    return mHash;
}

void ZephProperty::setSharedProperty(ZephProperty* other) {
    clearSharedProperty();
    if (!other) return;
    other->clearSharedProperty();
    mAlias = other;
    other->mAlias = this;
}

void ZephProperty::clearSharedProperty() {
    if (mAlias && mAlias->mAlias == this) mAlias->mAlias = nullptr;
    mAlias = nullptr;
}

bool ZephProperty::readCheckFailed() {
    if (!(mAttributes & prReadCheck)) return false;
    ZephSecurity::checkAccess(ZephControl::activeDocument, mEngine);
    return ZephErrors::isError();
}

bool ZephProperty::writeCheckFailed() {
    if (!(mAttributes & prWriteCheck)) return false;
    ZephSecurity::checkAccess(ZephControl::activeDocument, mEngine);
    return ZephErrors::isError();
}
