#include "zeph/ZephArray.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephOperators.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ZephArray::ZephArray(Zeph* engine, ZephTypeObject* prototype, uint32_t length) : ZephTypeObject(engine, prototype)
{
    setClass(zcArray);
    ZephTypeObject::Put("length", ZephGlobals::getNumber(engine, double(length)), prDontEnum | prDontDelete, false);
    mLengthRecord = findProperty("length");
    mDenseElements = true;
}

ZephArray::~ZephArray()
{
    mDenseElements = false;
    if (mDense)
        ZephMemory::freeBlock(mDense, sizeof(ZephValue) * mDenseCapacity);
}

// The length held by the array's "length" record (0 when there is none or it cannot be read).
static uint32_t LengthOf(ZephProperty* lengthRecord)
{
    ZephValue value = lengthRecord ? lengthRecord->getValue() : nullptr;
    return value ? value->ToUint32() : 0;
}

uint32_t ZephArray::getLength()
{
    return LengthOf(mLengthRecord);
}

void ZephArray::setLength(uint32_t length)
{
    if (mLengthRecord)
        mLengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length)));
}

bool ZephArray::getElement(uint32_t index, ZephValue& value)
{
    if (mDenseElements) {
        if (index >= mDenseSize || !mDense[index])
            return false;
        value = mDense[index];
        return true;
    }
    ZephProperty* record = findIndexProperty(index);
    if (!record)
        return false;
    value = record->getValue();
    if (ZephErrors::isError())
        value = nullptr;
    return true;
}

bool ZephArray::growDense(uint32_t size)
{
    const uint64_t wanted = std::max<uint64_t>({size, uint64_t(mDenseCapacity) * 2, 8});
    const uint32_t capacity = uint32_t(std::min<uint64_t>(wanted, 0xFFFFFFFFu));
    auto* values = static_cast<ZephValue*>(ZephMemory::allocBlock(sizeof(ZephValue) * capacity));
    if (!values)
        return false;
    for (uint32_t i = 0; i < capacity; ++i)
        new (&values[i]) ZephValue(i < mDenseSize ? mDense[i] : ZephValue());
    if (mDense)
        ZephMemory::freeBlock(mDense, sizeof(ZephValue) * mDenseCapacity);
    mDense = values;
    mDenseCapacity = capacity;
    return true;
}

bool ZephArray::putDense(uint32_t index, ZephValue value, bool checkCanPut)
{
    const bool present = index < mDenseSize && mDense[index];
    if (!present) {
        // A hole below the last element would come after it in the records' order; a long
        // run of holes is better kept as records.
        if (index < mDenseSize || index - mDenseSize > std::max<uint32_t>(64, mDenseSize / 2))
            return false;
        // CanPut: a prototype's element of that index decides (read-only or not) on the
        // records' path.
        for (ZephTypeObject* object = getPrototype(); checkCanPut && object; object = object->getPrototype()) {
            if (object->findIndexProperty(index))
                return false;
        }
        if (index >= mDenseCapacity && !growDense(index + 1))
            return false;
        mDenseSize = index + 1;
    }
    mDense[index] = value;
    value.gcMark();  // the collector's write rule
    return true;
}

void ZephArray::truncateDense(uint32_t length)
{
    for (uint32_t i = length; i < mDenseSize; ++i)
        mDense[i] = ZephValue();
    mDenseSize = std::min(mDenseSize, length);
    while (mDenseSize && !mDense[mDenseSize - 1])
        --mDenseSize;
}

ZephValue ZephArray::deleteDense(uint32_t index)
{
    if (index < mDenseSize) {
        mDense[index] = ZephValue();
        while (mDenseSize && !mDense[mDenseSize - 1])
            --mDenseSize;
    }
    return ZephGlobals::globalTrue;
}

void ZephArray::leaveDense()
{
    mDenseElements = false;
    // The values stay in the vector, which the collector still reads, until all are records.
    for (uint32_t i = 0; i < mDenseSize; ++i) {
        if (!mDense[i])
            continue;
        auto* record = new ZephProperty(getEngine(), i, mDense[i], 0);
        if (!record) {
            ZephErrors::messageRuntimeError(1);
            break;
        }
        addProperty(record);
    }
    if (mDense)
        ZephMemory::freeBlock(mDense, sizeof(ZephValue) * mDenseCapacity);
    mDense = nullptr;
    mDenseSize = mDenseCapacity = 0;
}

void ZephArray::gcMarkReferences()
{
    ZephTypeObject::gcMarkReferences();
    for (uint32_t i = 0; i < mDenseSize; ++i)
        mDense[i].gcMark();
}

ZephValue ZephArray::Get(const char* name)
{
    uint32_t index;
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) {
        if (index < mDenseSize && mDense[index])
            return mDense[index];
        return getPrototype() ? getPrototype()->Get(name) : ZephGlobals::globalUndefined;
    }
    return ZephTypeObject::Get(name);
}

bool ZephArray::HasProperty(const char* name, bool ownOnly)
{
    uint32_t index;
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) {
        if (index < mDenseSize && mDense[index])
            return true;
        return !ownOnly && getPrototype() && getPrototype()->getProperty(name, false);
    }
    return ZephTypeObject::HasProperty(name, ownOnly);
}

void ZephArray::putIndex(uint32_t index, ZephValue value)
{
    if (!value || hasWatches()) {
        Put(std::to_string(index).c_str(), value);
        return;
    }
    if (mDenseElements && putDense(index, value, true)) {
        if (index >= getLength())
            setLength(index + 1);
        return;
    }
    // CanPut: the first record of the name up the chain decides.
    ZephProperty* own = findIndexProperty(index);
    ZephProperty* first = own;
    for (ZephTypeObject* object = getPrototype(); !first && object; object = object->getPrototype())
        first = object->findIndexProperty(index);
    if (first && (first->getAttributes() & prReadOnly))
        return;
    if (own) {
        own->setValue(value);
    } else if (auto* record = new ZephProperty(getEngine(), index, value, 0)) {
        addProperty(record);
    }
    if (index >= getLength())
        setLength(index + 1);
}

void ZephArray::addArrayElement(ZephValue value)
{
    ZephProperty* lengthRecord = mLengthRecord;
    if (!lengthRecord)
        return;
    const uint32_t length = LengthOf(lengthRecord);
    if (mDenseElements && putDense(length, value, false)) {
        lengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length + 1)));
        return;
    }
    if (auto* record = new ZephProperty(getEngine(), length, value, 0))
        addProperty(record);
    lengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length + 1)));
}

void ZephArray::incArrayLength()
{
    if (mLengthRecord)
        setLength(getLength() + 1);
}

void ZephArray::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut)
{
    if (!name || !value)
        return;
    uint32_t index;
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) {
        if (attributes == 0 && !hasWatches() && putDense(index, value, checkCanPut)) {
            if (index >= getLength())
                setLength(index + 1);
            return;
        }
        leaveDense();
    }
    if (checkCanPut && !CanPut(name))
        return;
    if (std::strcmp(name, "length") == 0) {
        const uint32_t newLength = value->ToUint32();
        if (ZephErrors::isError())
            return;
        const double number = value->toNumValue();
        if (ZephErrors::isError())
            return;
        if (number != double(newLength)) {
            ZephErrors::throwRuntimeError(21);
            return;
        }
        const uint32_t oldLength = getLength();
        if (newLength < oldLength && mDenseElements) {
            truncateDense(newLength);
        } else if (newLength < oldLength) {
            std::vector<std::string> doomed;
            for (ZephProperty* record = getOldestProperty(); record; record = record->getNewer()) {
                if (record->isIndex() && record->getIndex() >= newLength)
                    doomed.emplace_back(record->getName());
            }
            for (const std::string& index : doomed)
                Delete(index.c_str());
        }
        setLength(newLength);
        return;
    }
    ZephTypeObject::Put(name, value, attributes, checkCanPut);
    if (ZephProperty::ParseArrayIndex(name, &index) && index >= getLength())
        setLength(index + 1);
}

ZephObjArray::ZephObjArray(Zeph* engine) : ZephFunction(engine, "Array", nullptr, 1)
{
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoArray], prReadOnly | prDontEnum | prDontDelete, false);
}

ZephValue ZephObjArray::Construct(ZephList* arguments, ZephTypeObject*)
{
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    if (count == 1 && arguments->getValue(0)->getType() == zeNumber) {
        ZephValue first = arguments->getValue(0);
        const uint32_t length = first->ToUint32();
        if (double(length) != first->toNumValue()) {
            ZephErrors::throwRuntimeError(21);
            return nullptr;
        }
        return new ZephArray(engine, engine->prototypes[kProtoArray], length);
    }
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    if (!array) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
        array->Put(std::to_string(i).c_str(), arguments->getValue(i), 0, true);
    return array;
}

ZephValue ZephObjArray::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope)
{
    return Construct(arguments, scope);
}

ZephArrayFunction::ZephArrayFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId)
{
}

ZephWorldFamily ZephArrayFunction::family()
{
    auto makePrototype = [](Zeph& e, ZephTypeObject* prototype) -> ZephTypeObject* {
        return new ZephArray(&e, prototype);
    };
    auto addNames = [](Zeph& e, ZephTypeObject* holder) {
        auto* constructor = new ZephObjArray(&e);
        ZephWorld::defineConstructor(e, holder, "Array", constructor, kProtoArray);
        for (const char* name : {"join", "reverse", "sort", "push", "pop", "shift", "unshift", "splice", "concat",
                                 "slice", "indexOf", "lastIndexOf", "forEach", "map", "filter", "some", "every"})
            ZephWorld::createGenericMethod(e, constructor, "Array", name);
    };
    return ZephWorldFamily{"Array", kProtoArray, makePrototype, AddArrayMembers, addNames};
}

void ZephArrayFunction::AddArrayMembers(Zeph& e)
{
    ZephTypeObject* prototype = e.prototypes[kProtoArray];
    const struct {
        const char* name;
        int32_t id;
        int32_t length;
    } kMembers[] = {
        {"toString", kToString, 0},    {"join", kJoin, 1},          {"reverse", kReverse, 0},
        {"sort", kSort, 1},        {"toLocaleString", kToLocaleString, 0},
        {"concat", kConcat, 1},    {"pop", kPop, 0},            {"push", kPush, 1},
        {"shift", kShift, 0},      {"unshift", kUnshift, 1},    {"slice", kSlice, 2},
        {"splice", kSplice, 2},    {"item", kItem, 2},          {"indexOf", kIndexOf, 2},
        {"lastIndexOf", kLastIndexOf, 2}, {"every", kEvery, 2}, {"filter", kFilter, 2},
        {"forEach", kForEach, 2},  {"map", kMap, 2},            {"some", kSome, 2},
    };
    for (const auto& m : kMembers)
        prototype->Put(m.name, new ZephArrayFunction(&e, m.name, m.id, m.length), prDontEnum, false);
}

namespace {

constexpr double kMaxLength = 4294967295.0;

// The decimal name of an index.
struct IndexName {
    explicit IndexName(double index) { std::snprintf(text, sizeof text, "%.0f", index); }
    char text[24];
};

// Element access on any object; plain arrays skip the name text for their own elements.
class Elements {
public:
    explicit Elements(ZephTypeObject* object) : mObject(object), mArray(dynamic_cast<ZephArray*>(object)) {}

    // The element (undefined when missing); empty after an error. present tells holes apart.
    ZephValue get(double index, bool* present = nullptr)
    {
        if (mArray && index < kMaxLength) {
            ZephValue value;
            if (mArray->getElement(uint32_t(index), value)) {
                if (present)
                    *present = true;
                return value;
            }
        }
        const IndexName name(index);
        if (present) {
            *present = mObject->HasProperty(name.text, false);
            if (!*present)
                return ZephGlobals::globalUndefined;
        }
        ZephValue value = mObject->Get(name.text);
        return ZephErrors::isError() ? ZephValue() : value;
    }

    bool put(double index, ZephValue value)
    {
        if (mArray && index < kMaxLength)
            mArray->putIndex(uint32_t(index), value);
        else
            mObject->Put(IndexName(index).text, value, 0, true);
        return !ZephErrors::isError();
    }

    bool remove(double index)
    {
        mObject->Delete(IndexName(index).text);
        return !ZephErrors::isError();
    }

    // Moves element from to to: a hole deletes the target.
    bool move(double from, double to)
    {
        bool present = false;
        ZephValue value = get(from, &present);
        if (!value)
            return false;
        return present ? put(to, value) : remove(to);
    }

    bool setLength(double length)
    {
        mObject->Put("length", ZephValue::number(length), 0, true);
        return !ZephErrors::isError();
    }

private:
    ZephTypeObject* mObject;
    ZephArray* mArray;
};

// Asks about the run-time limit every few thousand steps; true when the run must stop (the
// error is then pending).
class Poll {
public:
    explicit Poll(Zeph* engine) : mEngine(engine) {}
    bool stop()
    {
        if (++mSteps % 4096 != 0)
            return false;
        ZephControl::safePoint();
        return mEngine->checkTimeout() || ZephErrors::isError();
    }

private:
    Zeph* mEngine;
    uint32_t mSteps = 0;
};

ZephArray* NewArray(Zeph* engine)
{
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    if (!array)
        ZephErrors::messageRuntimeError(1);
    return array;
}

ZephValue RangeError()
{
    ZephErrors::throwRuntimeError(21);
    return nullptr;
}

// A relative position (slice, splice): ToInteger; negative counts from the end, raised to 0;
// others lowered to length.
bool RelativePosition(ZephValue value, double length, double& out)
{
    ZephValue integer = value->ToInteger(0);
    if (!integer || ZephErrors::isError())
        return false;
    const double x = integer.getNumber();
    out = x < 0 ? std::max(length + x, 0.0) : std::min(x, length);
    return true;
}

std::u16string& Append(std::u16string& text, ZephTypeString* s)
{
    return text.append(s->getUnicode(), size_t(s->getLength()));
}

}  // namespace

ZephValue ZephArrayFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject)
        thisObject = engine->globalObject;
    const int32_t count = arguments ? arguments->getCount() : 0;
    auto argument = [&](int32_t i) { return i < count ? arguments->getValue(i) : ZephGlobals::globalUndefined; };
    // toString and toLocaleString are not generic: they work on arrays only (and on the
    // arguments object, which is built on the Array prototype).
    if ((mFunctionId == kToString || mFunctionId == kToLocaleString) && thisObject->getClass() != zcArray &&
        thisObject->getPrototype() != engine->prototypes[kProtoArray]) {
        ZephErrors::throwRuntimeError(42, mFunctionId == kToString ? "Array.prototype.toString"
                                                                   : "Array.prototype.toLocaleString");
        return nullptr;
    }
    ZephValue lengthValue = thisObject->Get("length");
    if (!lengthValue || ZephErrors::isError())
        return nullptr;
    const double length = lengthValue->ToUint32();
    if (ZephErrors::isError())
        return nullptr;
    Elements elements(thisObject);
    Poll poll(engine);

    switch (mFunctionId) {
    case kJoin:
    case kToString:
    case kToLocaleString: {
        ZephTypeString* separator = ZephGlobals::globalCommaString;
        if (mFunctionId == kToLocaleString) {
            separator = ZephGlobals::getString(engine, ", ");
        } else if (mFunctionId == kJoin && argument(0).getType() != zeUndefined) {
            separator = arguments->getValue(0)->ToString();
            if (!separator || ZephErrors::isError())
                return nullptr;
        }
        std::u16string text;
        for (double i = 0; i < length; ++i) {
            if (poll.stop())
                return nullptr;
            if (i > 0)
                Append(text, separator);
            ZephValue element = elements.get(i);
            if (!element)
                return nullptr;
            if (element.isUndefinedOrNull())
                continue;
            if (mFunctionId == kToLocaleString) {
                ZephTypeObject* object = element->ToObject(engine);
                if (!object || ZephErrors::isError())
                    return nullptr;
                ZephList none(engine);
                ZephValue localized = object->invokeMethod("toLocaleString", &none);
                if (ZephErrors::isError())
                    return nullptr;
                if (localized)
                    element = localized;
            }
            ZephTypeString* s = element->ToString();
            if (!s || ZephErrors::isError())
                return nullptr;
            Append(text, s);
            if (text.size() > 0x7FFFFFFF) {
                ZephErrors::messageRuntimeError(1);
                return nullptr;
            }
        }
        if (text.empty())
            return ZephGlobals::globalEmptyString;
        auto* result = new ZephTypeString(engine, text.data(), int32_t(text.size()), true);
        if (!result)
            ZephErrors::messageRuntimeError(1);
        return result;
    }
    case kReverse: {
        const double half = std::floor(length / 2);
        for (double lower = 0; lower < half; ++lower) {
            if (poll.stop())
                return nullptr;
            const double upper = length - 1 - lower;
            bool lowerPresent = false;
            bool upperPresent = false;
            ZephValue lowerValue = elements.get(lower, &lowerPresent);
            if (!lowerValue)
                return nullptr;
            ZephValue upperValue = elements.get(upper, &upperPresent);
            if (!upperValue)
                return nullptr;
            if (!(upperPresent ? elements.put(lower, upperValue) : elements.remove(lower)))
                return nullptr;
            if (!(lowerPresent ? elements.put(upper, lowerValue) : elements.remove(upper)))
                return nullptr;
        }
        return thisObject;
    }
    case kSort:
        return sort(thisObject, length, argument(0));
    case kConcat: {
        ZephArray* result = NewArray(engine);
        if (!result)
            return nullptr;
        double next = 0;
        for (int32_t k = -1; k < count; ++k) {
            ZephValue item = k < 0 ? ZephValue(thisObject) : arguments->getValue(k);
            ZephTypeObject* object = item.asObject();
            auto* array = object && object->getClass() == zcArray ? dynamic_cast<ZephArray*>(object) : nullptr;
            if (!array) {
                if (next >= kMaxLength)
                    return RangeError();
                result->putIndex(uint32_t(next++), item);
                continue;
            }
            const double itemLength = array->getLength();
            if (next + itemLength > kMaxLength)
                return RangeError();
            Elements source(array);
            for (double i = 0; i < itemLength; ++i, ++next) {
                if (poll.stop())
                    return nullptr;
                bool present = false;
                ZephValue value = source.get(i, &present);
                if (!value)
                    return nullptr;
                if (present)
                    result->putIndex(uint32_t(next), value);
            }
            result->setLength(uint32_t(next));
        }
        return result;
    }
    case kPop: {
        if (length == 0)
            return elements.setLength(0) ? ZephGlobals::globalUndefined : ZephValue();
        ZephValue last = elements.get(length - 1);
        if (!last || !elements.remove(length - 1) || !elements.setLength(length - 1))
            return nullptr;
        return last;
    }
    case kPush: {
        double next = length;
        for (int32_t i = 0; i < count; ++i, ++next) {
            if (!elements.put(next, arguments->getValue(i)))
                return nullptr;
        }
        if (next > kMaxLength)
            return RangeError();
        return elements.setLength(next) ? ZephValue::number(next) : ZephValue();
    }
    case kShift: {
        if (length == 0)
            return elements.setLength(0) ? ZephGlobals::globalUndefined : ZephValue();
        ZephValue first = elements.get(0);
        if (!first)
            return nullptr;
        for (double k = 1; k < length; ++k) {
            if (poll.stop() || !elements.move(k, k - 1))
                return nullptr;
        }
        if (!elements.remove(length - 1) || !elements.setLength(length - 1))
            return nullptr;
        return first;
    }
    case kUnshift: {
        if (length + count > kMaxLength)
            return RangeError();
        for (double k = length; k > 0; --k) {
            if (poll.stop() || !elements.move(k - 1, k - 1 + count))
                return nullptr;
        }
        for (int32_t i = 0; i < count; ++i) {
            if (!elements.put(i, arguments->getValue(i)))
                return nullptr;
        }
        return elements.setLength(length + count) ? ZephValue::number(length + count) : ZephValue();
    }
    case kSlice: {
        if (!arguments)
            return thisObject;
        double start = 0;
        double end = length;
        if (!RelativePosition(argument(0), length, start))
            return nullptr;
        if (argument(1).getType() != zeUndefined && !RelativePosition(argument(1), length, end))
            return nullptr;
        ZephArray* result = NewArray(engine);
        if (!result)
            return nullptr;
        double next = 0;
        for (double k = start; k < end; ++k, ++next) {
            if (poll.stop())
                return nullptr;
            bool present = false;
            ZephValue value = elements.get(k, &present);
            if (!value)
                return nullptr;
            if (present)
                result->putIndex(uint32_t(next), value);
        }
        result->setLength(uint32_t(next));
        return result;
    }
    case kSplice: {
        if (count == 0)
            return ZephGlobals::globalUndefined;
        double start = 0;
        if (!RelativePosition(argument(0), length, start))
            return nullptr;
        double deleteCount = length - start;
        if (count > 1) {
            ZephValue integer = argument(1)->ToInteger(0);
            if (!integer || ZephErrors::isError())
                return nullptr;
            deleteCount = std::min(std::max(integer.getNumber(), 0.0), length - start);
        }
        const double itemCount = std::max(count - 2, 0);
        if (length - deleteCount + itemCount > kMaxLength)
            return RangeError();
        ZephArray* removed = NewArray(engine);
        if (!removed)
            return nullptr;
        for (double k = 0; k < deleteCount; ++k) {
            bool present = false;
            ZephValue value = elements.get(start + k, &present);
            if (!value)
                return nullptr;
            if (present)
                removed->putIndex(uint32_t(k), value);
        }
        removed->setLength(uint32_t(deleteCount));
        if (itemCount < deleteCount) {
            for (double k = start; k < length - deleteCount; ++k) {
                if (poll.stop() || !elements.move(k + deleteCount, k + itemCount))
                    return nullptr;
            }
            for (double k = length; k > length - deleteCount + itemCount; --k) {
                if (poll.stop() || !elements.remove(k - 1))
                    return nullptr;
            }
        } else if (itemCount > deleteCount) {
            for (double k = length - deleteCount; k > start; --k) {
                if (poll.stop() || !elements.move(k + deleteCount - 1, k + itemCount - 1))
                    return nullptr;
            }
        }
        for (int32_t i = 0; i < itemCount; ++i) {
            if (!elements.put(start + i, arguments->getValue(i + 2)))
                return nullptr;
        }
        return elements.setLength(length - deleteCount + itemCount) ? ZephValue(removed) : ZephValue();
    }
    case kItem: {
        if (count == 0)
            return ZephGlobals::globalUndefined;
        char* name = arguments->getValue(0)->toPropertyName();
        if (!name || ZephErrors::isError()) {
            ZephMemory::freeChar(name);
            return nullptr;
        }
        ZephValue value = thisObject->Get(name);
        ZephMemory::freeChar(name);
        if (!value || ZephErrors::isError() || count == 1)
            return ZephErrors::isError() ? ZephValue() : value;
        ZephTypeObject* object = value->ToObject(engine);
        if (!object || ZephErrors::isError())
            return nullptr;
        char* subname = arguments->getValue(1)->toPropertyName();
        if (!subname || ZephErrors::isError()) {
            ZephMemory::freeChar(subname);
            return nullptr;
        }
        ZephValue result = object->Get(subname);
        ZephMemory::freeChar(subname);
        return ZephErrors::isError() ? ZephValue() : result;
    }
    case kIndexOf:
    case kLastIndexOf: {
        if (count == 0 || length == 0)
            return ZephValue::number(-1);
        const bool forward = mFunctionId == kIndexOf;
        double from = forward ? 0 : length - 1;
        if (count > 1) {
            ZephValue integer = argument(1)->ToInteger(0);
            if (!integer || ZephErrors::isError())
                return nullptr;
            const double x = integer.getNumber();
            from = x < 0 ? length + x : x;
            if (!forward)
                from = std::min(from, length - 1);
            else
                from = std::max(from, 0.0);
        }
        ZephValue wanted = arguments->getValue(0);
        for (double k = from; forward ? k < length : k >= 0; k += forward ? 1 : -1) {
            if (poll.stop())
                return nullptr;
            bool present = false;
            ZephValue value = elements.get(k, &present);
            if (!value)
                return nullptr;
            if (present && ZephOperators::doesXstrictlyequalY(value, wanted))
                return ZephValue::number(k);
        }
        return ZephValue::number(-1);
    }
    case kEvery:
    case kFilter:
    case kForEach:
    case kMap:
    case kSome:
        return iterate(thisObject, length, arguments);
    default:
        ZephErrors::messageRuntimeWarning(7, "Unknown Array function");
        return ZephGlobals::globalUndefined;
    }
}

ZephValue ZephArrayFunction::iterate(ZephTypeObject* thisObject, double length, ZephList* arguments)
{
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    if (count == 0) {
        switch (mFunctionId) {
        case kForEach:
            return ZephGlobals::globalUndefined;
        case kMap:
        case kFilter:
            return NewArray(engine);
        default:
            return ZephGlobals::globalFalse;
        }
    }
    ZephTypeObject* callback = arguments->getValue(0)->ToObject(engine);
    if (!callback || ZephErrors::isError())
        return nullptr;
    ZephTypeObject* thisArgument = nullptr;
    if (count > 1) {
        thisArgument = arguments->getValue(1)->ToObject(engine);
        if (!thisArgument || ZephErrors::isError())
            return nullptr;
    }
    ZephArray* result = (mFunctionId == kMap || mFunctionId == kFilter) ? NewArray(engine) : nullptr;
    if ((mFunctionId == kMap || mFunctionId == kFilter) && !result)
        return nullptr;
    Elements elements(thisObject);
    Poll poll(engine);
    for (double k = 0; k < length; ++k) {
        if (poll.stop())
            return nullptr;
        ZephValue element = elements.get(k);
        if (!element)
            return nullptr;
        ZephList callArguments(engine);
        callArguments.addValue(element);
        callArguments.addValue(ZephValue::number(k));
        callArguments.addValue(thisObject);
        ZephValue answer = callback->Call(&callArguments, thisArgument, nullptr);
        if (!answer || ZephErrors::isError())
            return nullptr;
        switch (mFunctionId) {
        case kMap:
            result->addArrayElement(answer);
            break;
        case kFilter:
            if (answer->toBoolValue())
                result->addArrayElement(element);
            break;
        case kSome:
            if (answer->toBoolValue())
                return ZephGlobals::globalTrue;
            break;
        case kEvery:
            if (!answer->toBoolValue())
                return ZephGlobals::globalFalse;
            break;
        default:
            break;
        }
    }
    switch (mFunctionId) {
    case kMap:
    case kFilter:
        return result;
    case kSome:
        return ZephGlobals::globalFalse;
    case kEvery:
        return ZephGlobals::globalTrue;
    default:
        return ZephGlobals::globalUndefined;
    }
}

// A stable merge sort of the defined values; undefined values follow them and holes go last.
// The values are held in an argument list, which the collector sees, while the order is
// worked out on their positions.
ZephValue ZephArrayFunction::sort(ZephTypeObject* thisObject, double length, ZephValue comparatorValue)
{
    Zeph* engine = getEngine();
    if (length < 2)
        return thisObject;
    ZephTypeObject* comparator = comparatorValue.asObject();
    if (comparator && !(comparator->isFunction() && static_cast<ZephFunction*>(comparator)->isNative()))
        comparator = nullptr;
    Elements elements(thisObject);
    Poll poll(engine);
    ZephList values(engine);
    ZephList texts(engine);
    double undefinedCount = 0;
    for (double k = 0; k < length; ++k) {
        if (poll.stop())
            return nullptr;
        bool present = false;
        ZephValue value = elements.get(k, &present);
        if (!value)
            return nullptr;
        if (!present)
            continue;
        if (value.getType() == zeUndefined) {
            ++undefinedCount;
            continue;
        }
        values.addValue(value);
        if (!comparator) {
            ZephTypeString* text = value->ToString();
            if (!text || ZephErrors::isError())
                return nullptr;
            texts.addValue(text);
        }
    }
    const int32_t n = values.getCount();
    bool failed = false;
    // true when the value at a sorts before the value at b.
    auto before = [&](int32_t a, int32_t b) {
        if (failed)
            return false;
        if (poll.stop()) {
            failed = true;
            return false;
        }
        if (!comparator)
            return texts.getValue(a).asString()->smallerThan(texts.getValue(b).asString());
        ZephList pair(engine);
        pair.addValue(values.getValue(a));
        pair.addValue(values.getValue(b));
        ZephValue answer = comparator->Call(&pair, thisObject, nullptr);
        if (!answer || ZephErrors::isError()) {
            failed = true;
            return false;
        }
        const double number = answer->toNumValue();
        if (ZephErrors::isError()) {
            failed = true;
            return false;
        }
        return number < 0;
    };
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::vector<int32_t> scratch(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[size_t(i)] = i;
    for (int32_t width = 1; width < n && !failed; width *= 2) {
        for (int32_t low = 0; low < n; low += 2 * width) {
            const int32_t middle = std::min(low + width, n);
            const int32_t high = std::min(low + 2 * width, n);
            int32_t i = low;
            int32_t j = middle;
            int32_t out = low;
            while (i < middle && j < high)
                scratch[size_t(out++)] = before(order[size_t(j)], order[size_t(i)]) ? order[size_t(j++)]
                                                                                     : order[size_t(i++)];
            while (i < middle)
                scratch[size_t(out++)] = order[size_t(i++)];
            while (j < high)
                scratch[size_t(out++)] = order[size_t(j++)];
        }
        order.swap(scratch);
    }
    if (failed || ZephErrors::isError())
        return nullptr;
    double k = 0;
    for (int32_t i = 0; i < n; ++i, ++k) {
        if (poll.stop() || !elements.put(k, values.getValue(order[size_t(i)])))
            return nullptr;
    }
    for (double u = 0; u < undefinedCount; ++u, ++k) {
        if (!elements.put(k, ZephGlobals::globalUndefined))
            return nullptr;
    }
    for (; k < length; ++k) {
        if (poll.stop() || !elements.remove(k))
            return nullptr;
    }
    return thisObject;
}
