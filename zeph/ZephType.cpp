#include "zeph/ZephType.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cmath>

const char* const ZephType::typeNames[9] = {
    "undefined", "object", "boolean", "string", "number", "object",
    "[[reference]]", "[[completion]]", "[[none]]",
};

void* ZephType::operator new(std::size_t size) noexcept
{
    return ZephMemory::allocValue(size);
}

void ZephType::operator delete(void* block, std::size_t size) noexcept
{
    ZephMemory::freeValue(block, size);
}

ZephType::ZephType(Zeph* engine, int32_t type) : mEngine(engine), mType(type)
{
    // Born marked only while a collection cycle is under way, so a value made between its
    // marking calls survives their sweep. Outside a cycle values are born unmarked: the next
    // sweep frees them unless its marking reaches them.
    if (ZephControl::gcCycleOpen) {
        mMark = 1;
        if (mEngine)
            mEngine->gcReached = 1;
    }
    ZephControl::addToGCList(this);
}

ZephType::~ZephType()
{
    ZephControl::removeFromGCList(this);
}

ZephType* ZephType::ToPrimitive(int32_t)
{
    return this;
}

ZephType* ZephType::ToBoolean()
{
    const bool value = toBoolValue();
    if (ZephErrors::isError())
        return nullptr;
    return value ? static_cast<ZephType*>(ZephGlobals::globalTrue) : ZephGlobals::globalFalse;
}

ZephType* ZephType::ToNumber()
{
    const double value = toNumValue();
    if (ZephErrors::isError())
        return nullptr;
    return ZephGlobals::getNumber(mEngine, value);
}

ZephTypeString* ZephType::ToString()
{
    return nullptr;
}

ZephTypeObject* ZephType::ToObject(Zeph*)
{
    return nullptr;
}

double ZephType::toNumValue()
{
    return NAN;
}

char* ZephType::toCharArray()
{
    ZephTypeString* string = ToString();
    if (!string || ZephErrors::isError())
        return nullptr;
    return string->getChar();
}

char* ZephType::toPropertyName()
{
    ZephTypeString* string = ToString();
    if (!string || ZephErrors::isError())
        return nullptr;
    return string->getName();
}

ZephTypeNumber* ZephType::ToInteger(double nanValue)
{
    ZephType* number = ToNumber();
    if (!number || ZephErrors::isError())
        return nullptr;
    const double value = number->toNumValue();
    if (std::isnan(value))
        return ZephGlobals::getNumber(mEngine, nanValue);
    if (value == 0.0 || std::isinf(value))
        return static_cast<ZephTypeNumber*>(number);
    return ZephGlobals::getNumber(mEngine, std::copysign(std::floor(std::fabs(value)), value));
}

namespace {

// sign x floor(|x|) reduced modulo 2^bits into [0, 2^bits); NaN and infinities give 0.
double ModuloPowerOfTwo(double value, double modulus)
{
    if (std::isnan(value) || std::isinf(value) || value == 0.0)
        return 0.0;
    double r = std::fmod(std::copysign(std::floor(std::fabs(value)), value), modulus);
    if (r < 0)
        r += modulus;
    return r;
}

}  // namespace

int32_t ZephType::ToInt32()
{
    const double value = toNumValue();
    if (ZephErrors::isError())
        return 0;
    double r = ModuloPowerOfTwo(value, 4294967296.0);
    if (r >= 2147483648.0)
        r -= 4294967296.0;
    return static_cast<int32_t>(r);
}

uint32_t ZephType::ToUint32()
{
    const double value = toNumValue();
    if (ZephErrors::isError())
        return 0;
    return static_cast<uint32_t>(ModuloPowerOfTwo(value, 4294967296.0));
}

uint16_t ZephType::ToUint16()
{
    const double value = toNumValue();
    if (ZephErrors::isError())
        return 0;
    return static_cast<uint16_t>(ModuloPowerOfTwo(value, 65536.0));
}

const char* ZephType::getTypeName(int32_t type)
{
    if (type < 0 || type > zeNone)
        return typeNames[zeUndefined];
    return typeNames[type];
}

const char* ZephType::getTypeName() const
{
    if (mType == zeObject) {
        // canCall is not const in the object interface: asking it changes nothing.
        auto* object = const_cast<ZephTypeObject*>(static_cast<const ZephTypeObject*>(this));
        return object->canCall() ? "function" : "object";
    }
    return getTypeName(mType);
}

void ZephType::gcMark()
{
    // Outside a cycle there is nothing to keep: a mark set now would outlive the value's last
    // reference and spare it from the next sweep.
    if (mMark || !ZephControl::gcCycleOpen)
        return;
    mMark = 1;
    if (mEngine)
        mEngine->gcReached = 1;
    ZephControl::gcPushMark(this);
}

// Undefined, null, booleans.

ZephTypeString* ZephTypeUndefined::ToString()
{
    return new ZephTypeString(getEngine(), "undefined");
}

ZephTypeObject* ZephTypeUndefined::ToObject(Zeph*)
{
    ZephErrors::throwRuntimeError(2);
    return nullptr;
}

double ZephTypeUndefined::toNumValue()
{
    return NAN;
}

ZephTypeString* ZephTypeNull::ToString()
{
    return new ZephTypeString(getEngine(), "null");
}

ZephTypeObject* ZephTypeNull::ToObject(Zeph*)
{
    ZephErrors::throwRuntimeError(3);
    return nullptr;
}

ZephTypeString* ZephTypeBoolean::ToString()
{
    return new ZephTypeString(getEngine(), mValue ? "true" : "false");
}

ZephTypeObject* ZephTypeBoolean::ToObject(Zeph* engine)
{
    return new ZephBoolean(engine, engine->prototypes[kProtoBoolean], this);
}

// Internal values: references and completions never convert.

ZephType* ZephTypeInternal::ToPrimitive(int32_t)
{
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

ZephType* ZephTypeInternal::ToNumber()
{
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

ZephTypeString* ZephTypeInternal::ToString()
{
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

ZephTypeObject* ZephTypeInternal::ToObject(Zeph*)
{
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

bool ZephTypeInternal::toBoolValue()
{
    ZephErrors::throwRuntimeError(5);
    return false;
}

double ZephTypeInternal::toNumValue()
{
    ZephErrors::throwRuntimeError(5);
    return NAN;
}

ZephTypeReference::ZephTypeReference(Zeph* engine, ZephTypeObject* base, const char* name)
    : ZephTypeInternal(engine, zeReference), mBase(base), mName(name ? name : ""), mHasName(name != nullptr)
{
    if (mBase)
        mBase->gcMark();
}

ZephType* ZephTypeReference::GetValue()
{
    if (!mHasName) {
        ZephErrors::throwRuntimeError(15);
        return nullptr;
    }
    if (!mBase) {
        ZephErrors::throwRuntimeError(6, mName.c_str());
        return nullptr;
    }
    return mBase->Get(mName.c_str());
}

void ZephTypeReference::PutValue(ZephType* value)
{
    if (!mHasName) {
        ZephErrors::throwRuntimeError(15);
        return;
    }
    // An assignment to a name no scope object has creates a global property.
    ZephTypeObject* target = mBase ? mBase : getEngine()->globalObject;
    if (target)
        target->Put(mName.c_str(), value, 0, true);
}

void ZephTypeReference::gcMarkReferences()
{
    if (mBase)
        mBase->gcMark();
}

ZephTypeCompletion::ZephTypeCompletion(Zeph* engine, int32_t kind, ZephType* value, const char* label)
    : ZephTypeInternal(engine, zeCompletion), mKind(kind), mValue(value),
      mLabel(label ? label : ""), mHasLabel(label != nullptr)
{
    if (!mValue && (kind == cpReturn || kind == cpThrow))
        mValue = ZephGlobals::globalUndefined;
    if (mValue)
        mValue->gcMark();
}

void ZephTypeCompletion::gcMarkReferences()
{
    if (mValue)
        mValue->gcMark();
}
