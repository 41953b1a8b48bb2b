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
#include <vector>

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

// Where the records' memory goes: a plain object of three properties is 112 + 3 * 48 bytes.
static_assert(sizeof(ZephProperty) == 48);

namespace {

// A name longer than a record keeps in place, shared by every record of that name: the same
// few names (a program's methods and fields, the built-ins') recur in many records.
struct LongName {
    uint32_t references;
    uint32_t hash;
    uint32_t length;
    char text[];  // NUL-terminated

    static std::size_t sizeFor(std::size_t length) { return sizeof(LongName) + length + 1; }
};

uint64_t WordAt(const char* text) {
    uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// Whether a shared name is the length bytes at text: compared a word at a time, the last word
// overlapping the one before (a long name has at least 8 bytes).
bool SameText(const LongName* name, const char* text, std::size_t length) {
    if (name->length != length) return false;
    for (std::size_t i = 0; i + 8 < length; i += 8) {
        if (WordAt(name->text + i) != WordAt(text + i)) return false;
    }
    return WordAt(name->text + length - 8) == WordAt(text + length - 8);
}

// The long names in use, in an open-addressed table (linear probing). A name nobody refers to
// any more stays until the table fills, so a name that comes and goes with every call (a
// function's "arguments") is not made and freed each time; filling, the table drops those
// first and grows only for the names still in use, so names a script makes as it runs (keys
// read from data) cannot pile up: each rebuild keeps only the names in use, in four places
// each, and the next comes when half the places are taken.
class LongNames {
public:
    LongName* take(const char* text, std::size_t length) {
        // Records of one name tend to be made in a row (the fields of objects alike).
        if (mLast && SameText(mLast, text, length)) {
            ++mLast->references;
            return mLast;
        }
        const uint32_t hash = HashOf(text, length);
        if ((mCount + 1) * 2 > mSlots.size()) rebuild();
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = slotOf(hash);
        for (; mSlots[at]; at = (at + 1) & mask) {
            LongName* name = mSlots[at];
            if (name->hash == hash && SameText(name, text, length)) {
                ++name->references;
                return mLast = name;
            }
        }
        auto* name = static_cast<LongName*>(ZephMemory::allocBlock(LongName::sizeFor(length)));
        if (!name) return nullptr;
        name->references = 1;
        name->hash = hash;
        name->length = uint32_t(length);
        std::memcpy(name->text, text, length);
        name->text[length] = '\0';
        mSlots[at] = name;
        ++mCount;
        return mLast = name;
    }

    void give(LongName* name) { --name->references; }

private:
    // A word at a time, as SameText compares.
    static uint32_t HashOf(const char* text, std::size_t length) {
        constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
        uint64_t h = length * kMultiplier;
        for (std::size_t i = 0; i + 8 < length; i += 8) h = (h ^ WordAt(text + i)) * kMultiplier;
        h = (h ^ WordAt(text + length - 8)) * kMultiplier;
        return uint32_t(h >> 32);
    }

    std::size_t slotOf(uint32_t hash) const { return (hash ^ (hash >> 16)) & (mSlots.size() - 1); }

    // Frees the names nobody refers to and sizes the table to four times those left.
    void rebuild() {
        std::size_t inUse = 0;
        for (LongName* name : mSlots) inUse += name && name->references;
        std::size_t size = 64;
        while (size < (inUse + 1) * 4) size *= 2;
        std::vector<LongName*> old(size, nullptr);
        old.swap(mSlots);
        mCount = 0;
        mLast = nullptr;
        const std::size_t mask = size - 1;
        for (LongName* name : old) {
            if (!name) continue;
            if (!name->references) {
                ZephMemory::freeBlock(name, LongName::sizeFor(name->length));
                continue;
            }
            std::size_t at = slotOf(name->hash);
            while (mSlots[at]) at = (at + 1) & mask;
            mSlots[at] = name;
            ++mCount;
        }
    }

    std::vector<LongName*> mSlots;
    std::size_t mCount = 0;
    LongName* mLast = nullptr;
};

// Never destroyed: a record destroyed late at exit still gives its name back.
LongNames* sLongNames = nullptr;

LongNames& TheLongNames() {
    if (!sLongNames) sLongNames = new LongNames;
    return *sLongNames;
}

// The pairs of records that share their value, each under both records.
std::unordered_map<const ZephProperty*, ZephProperty*>& SharedPairs() {
    static auto* pairs = new std::unordered_map<const ZephProperty*, ZephProperty*>;
    return *pairs;
}

}  // namespace

ZephProperty::ZephProperty(const char* name, ZephValue value, int32_t attributes, ZephProperty* alias)
    : mValueBits(value.mBits), mValueType(int8_t(value.mType)), mAttributes(uint16_t(attributes)) {
    setSharedProperty(alias);
    if (ParseArrayIndex(name, &mKey)) {
        mIsIndex = true;
    } else {
        mName.assign(name ? name : "", name ? std::strlen(name) : 0);
    }
    value.gcMark();
}

ZephProperty::ZephProperty(uint32_t index, ZephValue value, int32_t attributes, ZephProperty* alias)
    : mValueBits(value.mBits), mValueType(int8_t(value.mType)), mAttributes(uint16_t(attributes)) {
    setSharedProperty(alias);
    if (index == 0xFFFFFFFFu) {
        // Not an array index: kept under its text like any other name.
        mName.assign("4294967295", 10);
    } else {
        mIsIndex = true;
        mKey = index;
    }
    value.gcMark();
}

ZephProperty::~ZephProperty() {
    ++linkChanges;
    clearSharedProperty();
}

void ZephProperty::setValue(ZephValue value) {
    storeValue(value);
    value.gcMark();
    if (mShared) SharedPairs().at(this)->storeValue(value);
}

ZephValue ZephProperty::getValue() { return storedValue(); }

void ZephProperty::gcMark() { storedValue().gcMark(); }

void ZephProperty::Name::assign(const char* text, std::size_t length) {
    release();
    if (length < sizeof mInline) {
        std::memcpy(mInline, text, length);
        std::memset(mInline + length, 0, sizeof mInline - length);
        return;
    }
    // Past the heap's last limit (the run was stopped at the first) the record goes nameless.
    if (LongName* shared = TheLongNames().take(text, length))
        mWord = uint64_t(reinterpret_cast<uintptr_t>(shared)) << 8 | static_cast<unsigned char>(text[0]) | kShared;
}

namespace {

// A pointer fits in 48 bits: Linux hands a process addresses above 2^47 only when it asks for
// them, which nothing here does.
static_assert(sizeof(void*) == 8);

LongName* SharedName(uint64_t word, uint64_t shared) {
    return reinterpret_cast<LongName*>(uintptr_t((word & (shared - 1)) >> 8));
}

}  // namespace

const char* ZephProperty::Name::sharedText() const { return SharedName(mWord, kShared)->text; }

void ZephProperty::Name::release() {
    if (mInline[7]) TheLongNames().give(SharedName(mWord, kShared));
    mWord = 0;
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
