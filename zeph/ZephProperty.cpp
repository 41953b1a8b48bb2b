#include "zeph/ZephProperty.h"

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeObject.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

void* ZephProperty::operator new(std::size_t size) noexcept { return ZephMemory::allocBlock(size); }

void ZephProperty::operator delete(void* block, std::size_t size) noexcept { ZephMemory::freeBlock(block, size); }

bool ZephProperty::ParseDigits(const char* name, uint32_t* index) {
    if (name[0] == '0') return name[1] == '\0' ? (*index = 0, true) : false;
    uint64_t value = 0;
    for (const char* p = name; *p; ++p) {
        if (!IsAsciiDigit(*p)) return false;
        value = value * 10 + uint64_t(*p - '0');
        if (value > 4294967294u)  // 2^32 - 1 is not an index
            return false;
    }
    *index = uint32_t(value);
    return true;
}

// Where the records' memory goes: a plain object of three properties is 128 + 3 * 64 bytes.
static_assert(sizeof(ZephProperty) == 64);

namespace {

// The pairs of records that share their value, each under both records.
std::unordered_map<const ZephProperty*, ZephProperty*>& SharedPairs() {
    static auto* pairs = new std::unordered_map<const ZephProperty*, ZephProperty*>;
    return *pairs;
}

}  // namespace

ZephProperty::ZephProperty(const char* name, ZephValue value, int32_t attributes, ZephProperty* alias)
    : mValue(value), mAttributes(uint16_t(attributes)) {
    setSharedProperty(alias);
    if (ParseArrayIndex(name, &mKey)) {
        mIsIndex = true;
    } else {
        mName.assign(name ? name : "", name ? std::strlen(name) : 0);
    }
    if (mValue) mValue->gcMark();
}

ZephProperty::ZephProperty(uint32_t index, ZephValue value, int32_t attributes, ZephProperty* alias)
    : mValue(value), mAttributes(uint16_t(attributes)) {
    setSharedProperty(alias);
    if (index == 0xFFFFFFFFu) {
        // Not an array index: kept under its text like any other name.
        mName.assign("4294967295", 10);
    } else {
        mIsIndex = true;
        mKey = index;
    }
    if (mValue) mValue->gcMark();
}

ZephProperty::~ZephProperty() {
    ++linkChanges;
    clearSharedProperty();
}

void ZephProperty::setValue(ZephValue value) {
    mValue = value;
    if (mValue) mValue->gcMark();
    if (mShared) SharedPairs().at(this)->mValue = value;
}

ZephValue ZephProperty::getValue() { return mValue; }

void ZephProperty::gcMark() {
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
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, mKey);
        mName.assign(buffer, std::size_t(result.ptr - buffer));
    }
    return mName.c_str();
}

uint32_t ZephProperty::tableHash() {
    if (mIsIndex) return indexHash(mKey);
    if (!mHashed) {
        mKey = ZephTypeObject::hashCode(mName.c_str());
        mHashed = true;
    }
    return mKey;
}

void ZephProperty::setSharedProperty(ZephProperty* other) {
    clearSharedProperty();
    if (!other) return;
    other->clearSharedProperty();
    auto& pairs = SharedPairs();
    pairs[this] = other;
    pairs[other] = this;
    mShared = other->mShared = true;
}

void ZephProperty::clearSharedProperty() {
    if (!mShared) return;
    auto& pairs = SharedPairs();
    const auto at = pairs.find(this);
    ZephProperty* other = at->second;
    pairs.erase(at);
    pairs.erase(other);
    mShared = other->mShared = false;
}

ZephProperty* ZephProperty::getSharedProperty() const { return mShared ? SharedPairs().at(this) : nullptr; }

void ZephEngineProperty::gcMark() {
    if (mEngine) mEngine->gcReached = 1;
    ZephProperty::gcMark();
}

bool ZephEngineProperty::readCheckFailed() {
    if (!(getAttributes() & prReadCheck)) return false;
    ZephSecurity::checkAccess(ZephControl::activeDocument, mEngine);
    return ZephErrors::isError();
}

bool ZephEngineProperty::writeCheckFailed() {
    if (!(getAttributes() & prWriteCheck)) return false;
    ZephSecurity::checkAccess(ZephControl::activeDocument, mEngine);
    return ZephErrors::isError();
}
