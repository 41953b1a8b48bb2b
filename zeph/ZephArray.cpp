/*
 * Holds the script engine's arrays and runs the built-ins of Array.prototype. Elements sit in a
 * dense vector, where an empty value is a hole, or as index records of the object; leaveDense
 * turns the first form into the second and nothing here turns it back. The length lives apart in
 * the "length" record, raised after an element is stored past it. ZephArrayFunction::Call reads
 * the length once, picks the built-in by id and hands it an ArrayCall; the built-in reaches
 * elements through Elements and asks Poll when to stop. Failure travels as an empty value with the
 * error pending.
 */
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
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ZephArray::ZephArray(Zeph* engine, ZephTypeObject* prototype, uint32_t length) : ZephTypeObject(engine, prototype) {
    setClass(zcArray);
    // The base class's Put is named because this class's own Put ends a "length" write in
    // setLength, which does nothing until mLengthRecord is set, so the record would not be made.
    // The pointer found next is kept for the array's life and relies on prDontDelete to stay
    // valid.
    ZephTypeObject::Put("length", ZephGlobals::getNumber(engine, double(length)), prDontEnum | prDontDelete, false);
    mLengthRecord = findProperty("length");
    mDenseElements = true;
}

ZephArray::~ZephArray() {
    mDenseElements = false;
    if (mDense) ZephMemory::freeBlock(mDense, sizeof(ZephValue) * mDenseCapacity);
}

// The length held by the array's "length" record (0 when there is none or it cannot be read).
static uint32_t LengthOf(ZephProperty* lengthRecord) {
    ZephValue value = lengthRecord ? lengthRecord->getValue() : nullptr;
    return value ? value->ToUint32() : 0;
}

uint32_t ZephArray::getLength() { return LengthOf(mLengthRecord); }

// Changes the record alone: no element is dropped when the length shrinks. A script's write of
// length goes through Put, which drops them first.
void ZephArray::setLength(uint32_t length) {
    if (mLengthRecord) mLengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length)));
}

// Looks at the array's own elements only; the caller goes on to the prototypes. False means a hole
// or an index past the end. When reading a record raises an error the answer is true with an empty
// value, so that a failure is not taken for a hole.
bool ZephArray::getElementSlow(uint32_t index, ZephValue& value) {
    if (mDenseElements) {
        if (index >= mDenseSize || !mDense[index]) return false;
        value = mDense[index];
        return true;
    }
    ZephProperty* record = findIndexProperty(index);
    if (!record) return false;
    value = record->getValue();
    if (ZephErrors::isError()) value = nullptr;
    return true;
}

// At least doubles the capacity, so that a run of appends seldom copies: index 8 at capacity 8
// asks for 9 and gets 16, and the first element of an array gets 8. The sum is done in 64 bits so
// that doubling cannot wrap. When memory is short the old vector stays untouched and false is
// answered.
bool ZephArray::growDense(uint32_t size) {
    const uint64_t wanted = std::max<uint64_t>({size, uint64_t(mDenseCapacity) * 2, 8});
    const uint32_t capacity = uint32_t(std::min<uint64_t>(wanted, 0xFFFFFFFFu));
    auto* values = static_cast<ZephValue*>(ZephMemory::allocBlock(sizeof(ZephValue) * capacity));
    if (!values) return false;
    // The block comes raw, so each slot is constructed, not assigned. Slots past the size must be
    // empty values: putDense may later raise the size over them, and they then count as holes.
    for (uint32_t i = 0; i < capacity; ++i) new (&values[i]) ZephValue(i < mDenseSize ? mDense[i] : ZephValue());
    if (mDense) ZephMemory::freeBlock(mDense, sizeof(ZephValue) * mDenseCapacity);
    mDense = values;
    mDenseCapacity = capacity;
    return true;
}

// Stores an element in the vector, or answers false with nothing stored so that the caller takes
// another path. Past the end it accepts a gap of up to 64 holes or half the size, whichever is
// larger: with 10 elements index 74 is taken and 75 refused, with 200 elements 300 is taken and
// 301 refused. Raising the length is the caller's work.
bool ZephArray::putDense(uint32_t index, ZephValue value, bool checkCanPut) {
    const bool present = index < mDenseSize && mDense[index];
    if (!present) {
        // A hole below the last element would come after it in the records' order; a long
        // run of holes is better kept as records.
        if (index < mDenseSize || index - mDenseSize > std::max<uint32_t>(64, mDenseSize / 2)) return false;
        // CanPut: a prototype's element of that index decides (read-only or not) on the
        // records' path.
        for (ZephTypeObject* object = getPrototype(); checkCanPut && object; object = object->getPrototype()) {
            if (object->findIndexProperty(index)) return false;
        }
        if (index >= mDenseCapacity && !growDense(index + 1)) return false;
        mDenseSize = index + 1;
    }
    mDense[index] = value;
    value.gcMark();  // the collector's write rule
    return true;
}

// Clears the slots from length on, then drops trailing holes so that the last counted slot holds
// an element. With elements at 0, 1 and 3, a cut to 3 clears slot 3 and then steps back over the
// hole at 2, leaving size 2. The clearing matters because putDense relies on slots past the size
// being empty.
void ZephArray::truncateDense(uint32_t length) {
    for (uint32_t i = length; i < mDenseSize; ++i) mDense[i] = ZephValue();
    mDenseSize = std::min(mDenseSize, length);
    while (mDenseSize && !mDense[mDenseSize - 1]) --mDenseSize;
}

// Answers true also for an index that holds nothing. The dense size may shrink but the length
// record stays as it is: deleting the last of three elements leaves a length of 3.
ZephValue ZephArray::deleteDense(uint32_t index) {
    if (index < mDenseSize) {
        mDense[index] = ZephValue();
        while (mDenseSize && !mDense[mDenseSize - 1]) --mDenseSize;
    }
    return ZephGlobals::globalTrue;
}

// The flag is cleared first, so that this class's methods treat the elements as records from here
// on. Records are added in index order and holes get none.
void ZephArray::leaveDense() {
    mDenseElements = false;
    // The values stay in the vector, which the collector still reads, until all are records.
    for (uint32_t i = 0; i < mDenseSize; ++i) {
        if (!mDense[i]) continue;
        auto* record = new ZephProperty(i, mDense[i], 0);
        if (!record) {
            ZephErrors::messageRuntimeError(1);
            break;
        }
        addProperty(record);
    }
    if (mDense) ZephMemory::freeBlock(mDense, sizeof(ZephValue) * mDenseCapacity);
    mDense = nullptr;
    mDenseSize = mDenseCapacity = 0;
}

void ZephArray::gcMarkReferences() {
    ZephTypeObject::gcMarkReferences();
    for (uint32_t i = 0; i < mDenseSize; ++i) mDense[i].gcMark();
}

// While the array is dense, an index name is answered from the vector, since no record exists for
// it. A hole or an index past the end falls through to the prototype, as a missing property does.
// Other names, and index names once the array has left dense mode, go to the base class.
ZephValue ZephArray::Get(const char* name) {
    uint32_t index;
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) {
        if (index < mDenseSize && mDense[index]) return mDense[index];
        return getPrototype() ? getPrototype()->Get(name) : ZephGlobals::globalUndefined;
    }
    return ZephTypeObject::Get(name);
}

bool ZephArray::HasProperty(const char* name, bool ownOnly) {
    uint32_t index;
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) {
        if (index < mDenseSize && mDense[index]) return true;
        return !ownOnly && getPrototype() && getPrototype()->getProperty(name, false);
    }
    return ZephTypeObject::HasProperty(name, ownOnly);
}

void ZephArray::putIndexSlow(uint32_t index, ZephValue value) {
    if (!value || hasWatches()) {
        Put(std::to_string(index).c_str(), value);
        return;
    }
    if (mDenseElements && putDense(index, value, true)) {
        // An element below the dense size was there before: the length is past it already.
        if (index + 1 >= mDenseSize && index >= getLength()) setLength(index + 1);
        return;
    }
    // CanPut: the first record of the name up the chain decides.
    ZephProperty* own = findIndexProperty(index);
    ZephProperty* first = own;
    for (ZephTypeObject* object = getPrototype(); !first && object; object = object->getPrototype())
        first = object->findIndexProperty(index);
    if (first && (first->getAttributes() & prReadOnly)) return;
    if (own) {
        own->setValue(value);
    } else if (auto* record = new ZephProperty(index, value, 0)) {
        addProperty(record);
    }
    if (index >= getLength()) setLength(index + 1);
}

void ZephArray::addArrayElement(ZephValue value) {
    ZephProperty* lengthRecord = mLengthRecord;
    if (!lengthRecord) return;
    const uint32_t length = LengthOf(lengthRecord);
    if (mDenseElements && putDense(length, value, false)) {
        lengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length + 1)));
        return;
    }
    if (auto* record = new ZephProperty(length, value, 0)) addProperty(record);
    lengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length + 1)));
}

void ZephArray::incArrayLength() {
    if (mLengthRecord) setLength(getLength() + 1);
}

void ZephArray::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (!name || !value) return;
    uint32_t index;
    if (mDenseElements && ZephProperty::ParseArrayIndex(name, &index)) {
        // The vector has room for values only. An element with attributes, an object with watches,
        // or an index that putDense refuses turns the whole array into records, and the write then
        // goes on below as a named one.
        if (attributes == 0 && !hasWatches() && putDense(index, value, checkCanPut)) {
            if (index >= getLength()) setLength(index + 1);
            return;
        }
        leaveDense();
    }
    if (checkCanPut && !CanPut(name)) return;
    if (std::strcmp(name, "length") == 0) {
        // A length must survive the trip through uint32 unchanged: 1.5 becomes 1 and -1 becomes
        // 4294967295, so both raise error 21. The string "5" passes, since both conversions give
        // 5, and is stored as a number.
        const uint32_t newLength = value->ToUint32();
        if (ZephErrors::isError()) return;
        const double number = value->toNumValue();
        if (ZephErrors::isError()) return;
        if (number != double(newLength)) {
            ZephErrors::throwRuntimeError(21);
            return;
        }
        const uint32_t oldLength = getLength();
        if (newLength < oldLength && mDenseElements) {
            truncateDense(newLength);
        } else if (newLength < oldLength) {
            // Names are copied first and deleted afterwards, because Delete takes records out of
            // the chain this loop walks. Elements at or past the new length go: from 5 down to 2,
            // these are 2, 3 and 4.
            std::vector<std::string> doomed;
            for (ZephProperty* record = getOldestProperty(); record; record = record->getNewer()) {
                if (record->isIndex() && record->getIndex() >= newLength) doomed.emplace_back(record->getName());
            }
            for (const std::string& index : doomed) Delete(index.c_str());
        }
        setLength(newLength);
        return;
    }
    ZephTypeObject::Put(name, value, attributes, checkCanPut);
    if (ZephProperty::ParseArrayIndex(name, &index) && index >= getLength()) setLength(index + 1);
}

ZephObjArray::ZephObjArray(Zeph* engine) : ZephFunction(engine, "Array", nullptr, 1) {
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoArray], prReadOnly | prDontEnum | prDontDelete, false);
}

// A single number is a length, not an element: Array(3) is three holes, Array("3") holds one
// string. A number that is no uint32, such as 2.5 or -1, raises error 21. Otherwise the arguments
// become the elements, in order.
ZephValue ZephObjArray::Construct(ZephList* arguments, ZephTypeObject*) {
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
    for (int32_t i = 0; i < count; ++i) array->Put(std::to_string(i).c_str(), arguments->getValue(i), 0, true);
    return array;
}

ZephValue ZephObjArray::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    return Construct(arguments, scope);
}

ZephArrayFunction::ZephArrayFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// Tells the world construction how to make the Array prototype, which is itself an array, its
// members and the constructor. The constructor also gets generic forms of the methods named in the
// list below; toString, toLocaleString and item are not among them.
ZephWorldFamily ZephArrayFunction::family() {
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

namespace {

// The largest length, 2^32 - 1, so the largest index is one less. The built-ins keep lengths and
// positions in doubles, which hold such values exactly and let a sum like length plus count go
// past the limit and be tested instead of wrapping.
constexpr double kMaxLength = 4294967295.0;

ZephArray* NewArray(Zeph* engine) {
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    if (!array) ZephErrors::messageRuntimeError(1);
    return array;
}

ZephValue RangeError() {
    ZephErrors::throwRuntimeError(21);
    return nullptr;
}

// A relative position (slice, splice): ToInteger; negative counts from the end, raised to 0;
// others lowered to length.
bool RelativePosition(ZephValue value, double length, double& out) {
    ZephValue integer = value->ToInteger(0);
    if (!integer || ZephErrors::isError()) return false;
    const double x = integer.getNumber();
    // With length 5, -2 gives 3, -9 gives 0, 3 stays 3 and 7 gives 5, so out lies between 0 and
    // length.
    out = x < 0 ? std::max(length + x, 0.0) : std::min(x, length);
    return true;
}

std::u16string& Append(std::u16string& text, ZephTypeString* s) {
    return text.append(s->getUnicode(), size_t(s->getLength()));
}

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
    ZephValue get(double index, bool* present = nullptr) {
        if (mArray && index < kMaxLength) {
            ZephValue value;
            if (mArray->getElement(uint32_t(index), value)) {
                if (present) *present = true;
                return value;
            }
        }
        // Reached for a hole of an array, for an index of 4294967295 or more, and for other
        // objects. HasProperty is asked about the prototypes too, so an inherited element counts
        // as present.
        const IndexName name(index);
        if (present) {
            *present = mObject->HasProperty(name.text, false);
            if (!*present) return ZephGlobals::globalUndefined;
        }
        ZephValue value = mObject->Get(name.text);
        return ZephErrors::isError() ? ZephValue() : value;
    }

    // How many elements an array's dense vector spans; 0 for other objects.
    uint32_t denseSize() const { return mArray ? mArray->getDenseSize() : 0; }

    bool put(double index, ZephValue value) {
        if (mArray && index < kMaxLength)
            mArray->putIndex(uint32_t(index), value);
        else
            mObject->Put(IndexName(index).text, value, 0, true);
        return !ZephErrors::isError();
    }

    bool remove(double index) {
        mObject->Delete(IndexName(index).text);
        return !ZephErrors::isError();
    }

    // Moves element from to to: a hole deletes the target.
    bool move(double from, double to) {
        bool present = false;
        ZephValue value = get(from, &present);
        if (!value) return false;
        return present ? put(to, value) : remove(to);
    }

    // Goes through Put, so on an array a smaller length drops the elements past it, while on
    // another object it is a plain property write.
    bool setLength(double length) {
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
    // checkTimeoutNow reads the clock at once. Through checkTimeout, with one count per 4096
    // steps, the clock would be read only after about 20 million steps (5000 times 4096).
    bool stop() {
        if (++mSteps % 4096 != 0) return false;
        ZephControl::safePoint();
        return mEngine->checkTimeoutNow() || ZephErrors::isError();
    }

private:
    Zeph* mEngine;
    uint32_t mSteps = 0;
};

// What every built-in works on: this object with its length, read once before the built-in
// runs, and the arguments. A built-in answers its result, or empty with the error pending.
struct ArrayCall {
    Zeph* engine;
    ZephTypeObject* thisObject;
    ZephList* arguments;  // null when called without any
    int32_t count;
    double length;
    Elements& elements;
    Poll& poll;

    // The argument at i; undefined past the last.
    ZephValue argument(int32_t i) const { return i < count ? arguments->getValue(i) : ZephGlobals::globalUndefined; }
};

using ArrayBuiltin = ZephValue (*)(ArrayCall&);

enum class JoinKind { Join, ToString, ToLocaleString };

// Undefined and null elements add no text but keep their separator: 1, null, 2 joins to "1,,2".
// toString ignores its arguments and uses the comma, as join does when its argument is missing or
// undefined.
ZephValue Join(ArrayCall& call, JoinKind kind) {
    Zeph* engine = call.engine;
    ZephTypeString* separator = ZephGlobals::globalCommaString;
    if (kind == JoinKind::ToLocaleString) {
        separator = ZephGlobals::getString(engine, ", ");
    } else if (kind == JoinKind::Join && call.argument(0).getType() != zeUndefined) {
        separator = call.arguments->getValue(0)->ToString();
        if (!separator || ZephErrors::isError()) return nullptr;
    }
    std::u16string text;
    for (double i = 0; i < call.length; ++i) {
        if (call.poll.stop()) return nullptr;
        if (i > 0) Append(text, separator);
        ZephValue element = call.elements.get(i);
        if (!element) return nullptr;
        if (element.isUndefinedOrNull()) continue;
        if (kind == JoinKind::ToLocaleString) {
            ZephTypeObject* object = element->ToObject(engine);
            if (!object || ZephErrors::isError()) return nullptr;
            ZephList none(engine);
            ZephValue localized = object->invokeMethod("toLocaleString", &none);
            if (ZephErrors::isError()) return nullptr;
            if (localized) element = localized;
        }
        ZephTypeString* s = element->ToString();
        if (!s || ZephErrors::isError()) return nullptr;
        Append(text, s);
        // The count is handed on as int32, so a longer text has to end here.
        if (text.size() > 0x7FFFFFFF) {
            ZephErrors::messageRuntimeError(1);
            return nullptr;
        }
    }
    if (text.empty()) return ZephGlobals::globalEmptyString;
    auto* result = new ZephTypeString(engine, text.data(), int32_t(text.size()), true);
    if (!result) ZephErrors::messageRuntimeError(1);
    return result;
}

ZephValue Reverse(ArrayCall& call) {
    Elements& elements = call.elements;
    const double half = std::floor(call.length / 2);
    for (double lower = 0; lower < half; ++lower) {
        if (call.poll.stop()) return nullptr;
        const double upper = call.length - 1 - lower;
        bool lowerPresent = false;
        bool upperPresent = false;
        ZephValue lowerValue = elements.get(lower, &lowerPresent);
        if (!lowerValue) return nullptr;
        ZephValue upperValue = elements.get(upper, &upperPresent);
        if (!upperValue) return nullptr;
        // Both sides were read before either is written. A hole moves like a value: it deletes the
        // element on the other side.
        if (!(upperPresent ? elements.put(lower, upperValue) : elements.remove(lower))) return nullptr;
        if (!(lowerPresent ? elements.put(upper, lowerValue) : elements.remove(upper))) return nullptr;
    }
    return call.thisObject;
}

// A stable merge sort of the defined values; undefined values follow them and holes go last.
// The values are held in an argument list, which the collector sees, while the order is
// worked out on their positions. Without a comparator each value sorts by its string: a
// string value by itself, any other by the string made once for it, kept in a second list.
ZephValue Sort(ArrayCall& call) {
    Zeph* engine = call.engine;
    ZephTypeObject* thisObject = call.thisObject;
    const double length = call.length;
    if (length < 2) return thisObject;
    ZephTypeObject* comparator = call.argument(0).asObject();
    if (comparator && !(comparator->isFunction() && static_cast<ZephFunction*>(comparator)->isNative()))
        comparator = nullptr;
    Elements& elements = call.elements;
    Poll& poll = call.poll;
    ZephList values(engine);
    ZephList texts(engine);
    // Without a comparator each defined value adds one entry here and one to values, so textOf[i]
    // belongs to the value at i. The entries are bare pointers; the strings themselves are held by
    // values or texts.
    std::vector<ZephTypeString*> textOf;
    // The dense size bounds the reservation, so an array of length 4294967295 without elements
    // reserves nothing.
    const int32_t expected = int32_t(std::min<double>(length, elements.denseSize()));
    values.reserve(expected);
    if (!comparator) textOf.reserve(size_t(expected));
    double undefinedCount = 0;
    for (double k = 0; k < length; ++k) {
        if (poll.stop()) return nullptr;
        bool present = false;
        ZephValue value = elements.get(k, &present);
        if (!value) return nullptr;
        if (!present) continue;
        if (value.getType() == zeUndefined) {
            ++undefinedCount;
            continue;
        }
        values.addValue(value);
        if (!comparator && value.isString()) {
            textOf.push_back(value.asString());
        } else if (!comparator) {
            ZephTypeString* text = value->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            texts.addValue(text);
            textOf.push_back(text);
        }
    }
    const int32_t n = values.getCount();
    bool failed = false;
    // true when the value at a sorts before the value at b.
    auto before = [&](int32_t a, int32_t b) {
        if (failed) return false;
        // The merge loops cannot be left from in here, so a failure is noted instead: later calls
        // answer false at once, the loops run out without calling the comparator again, and the
        // order is thrown away.
        if (poll.stop()) {
            failed = true;
            return false;
        }
        if (!comparator) return textOf[size_t(a)]->smallerThan(textOf[size_t(b)]);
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
        // NaN is not below 0, so it counts as equal, as 0 does.
        return number < 0;
    };
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::vector<int32_t> scratch(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
    // Runs of width 1, 2, 4 and so on are merged in pairs from order into scratch, then the two
    // change places. For 3, 1, 2 the order starts as 0 1 2; width 1 makes it 1 0 2 and width 2
    // makes it 1 2 0, which reads 1, 2, 3. The right run's value goes first only when it sorts
    // strictly before the left one's, which keeps equal values in their old order.
    for (int32_t width = 1; width < n && !failed; width *= 2) {
        for (int32_t low = 0; low < n; low += 2 * width) {
            const int32_t middle = std::min(low + width, n);
            const int32_t high = std::min(low + 2 * width, n);
            int32_t i = low;
            int32_t j = middle;
            int32_t out = low;
            while (i < middle && j < high)
                scratch[size_t(out++)] =
                    before(order[size_t(j)], order[size_t(i)]) ? order[size_t(j++)] : order[size_t(i++)];
            while (i < middle) scratch[size_t(out++)] = order[size_t(i++)];
            while (j < high) scratch[size_t(out++)] = order[size_t(j++)];
        }
        order.swap(scratch);
    }
    if (failed || ZephErrors::isError()) return nullptr;
    // Sort writes to the object only from here on, so a failed comparison leaves no half-sorted
    // result. Defined values come first, then the undefined ones, then the rest is deleted: 3,
    // hole, undefined, 1 becomes 1, 3, undefined, hole, with the length unchanged.
    double k = 0;
    for (int32_t i = 0; i < n; ++i, ++k) {
        if (poll.stop() || !elements.put(k, values.getValue(order[size_t(i)]))) return nullptr;
    }
    for (double u = 0; u < undefinedCount; ++u, ++k) {
        if (!elements.put(k, ZephGlobals::globalUndefined)) return nullptr;
    }
    for (; k < length; ++k) {
        if (poll.stop() || !elements.remove(k)) return nullptr;
    }
    return thisObject;
}

// Copies the elements from to end of source into result from index at on; a hole stays a
// hole. False after an error.
bool CopyElements(Elements& source, double from, double end, ZephArray* result, double at, Poll& poll) {
    // The target position moves on over holes as well, but a hole at the end does not raise the
    // result's length, so the callers set the length themselves.
    for (double k = from; k < end; ++k, ++at) {
        if (poll.stop()) return false;
        bool present = false;
        ZephValue value = source.get(k, &present);
        if (!value) return false;
        if (present) result->putIndex(uint32_t(at), value);
    }
    return true;
}

ZephValue Concat(ArrayCall& call) {
    ZephArray* result = NewArray(call.engine);
    if (!result) return nullptr;
    double next = 0;
    // Position -1 stands for this object, which comes first and is treated like an argument.
    // Arrays are spread one level; anything else, even an object with a length, is added as one
    // element. For [1] with [2, 3] and 4, next goes through 1, 3 and 4.
    for (int32_t k = -1; k < call.count; ++k) {
        ZephValue item = k < 0 ? ZephValue(call.thisObject) : call.arguments->getValue(k);
        ZephTypeObject* object = item.asObject();
        auto* array = object && object->getClass() == zcArray ? dynamic_cast<ZephArray*>(object) : nullptr;
        if (!array) {
            if (next >= kMaxLength) return RangeError();
            result->putIndex(uint32_t(next++), item);
            continue;
        }
        const double itemLength = array->getLength();
        if (next + itemLength > kMaxLength) return RangeError();
        Elements source(array);
        if (!CopyElements(source, 0, itemLength, result, next, call.poll)) return nullptr;
        next += itemLength;
        result->setLength(uint32_t(next));
    }
    return result;
}

ZephValue Pop(ArrayCall& call) {
    Elements& elements = call.elements;
    const double length = call.length;
    if (length == 0) return elements.setLength(0) ? ZephGlobals::globalUndefined : ZephValue();
    ZephValue last = elements.get(length - 1);
    if (!last || !elements.remove(length - 1) || !elements.setLength(length - 1)) return nullptr;
    return last;
}

ZephValue Push(ArrayCall& call) {
    double next = call.length;
    for (int32_t i = 0; i < call.count; ++i, ++next) {
        if (!call.elements.put(next, call.arguments->getValue(i))) return nullptr;
    }
    if (next > kMaxLength) return RangeError();
    return call.elements.setLength(next) ? ZephValue::number(next) : ZephValue();
}

ZephValue Shift(ArrayCall& call) {
    Elements& elements = call.elements;
    const double length = call.length;
    if (length == 0) return elements.setLength(0) ? ZephGlobals::globalUndefined : ZephValue();
    ZephValue first = elements.get(0);
    if (!first) return nullptr;
    // Going upward, each target has already been read or moved one step before: a, b, c becomes b,
    // c, c, and the last c is then deleted.
    for (double k = 1; k < length; ++k) {
        if (call.poll.stop() || !elements.move(k, k - 1)) return nullptr;
    }
    if (!elements.remove(length - 1) || !elements.setLength(length - 1)) return nullptr;
    return first;
}

ZephValue Unshift(ArrayCall& call) {
    Elements& elements = call.elements;
    const double length = call.length;
    const int32_t count = call.count;
    if (length + count > kMaxLength) return RangeError();
    // Going downward, so that no element is overwritten before it has moved: a, b with two new
    // values moves 1 to 3, then 0 to 2, and leaves 0 and 1 for the new ones.
    for (double k = length; k > 0; --k) {
        if (call.poll.stop() || !elements.move(k - 1, k - 1 + count)) return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!elements.put(i, call.arguments->getValue(i))) return nullptr;
    }
    return elements.setLength(length + count) ? ZephValue::number(length + count) : ZephValue();
}

ZephValue Slice(ArrayCall& call) {
    if (!call.arguments) return call.thisObject;
    const double length = call.length;
    double start = 0;
    double end = length;
    if (!RelativePosition(call.argument(0), length, start)) return nullptr;
    if (call.argument(1).getType() != zeUndefined && !RelativePosition(call.argument(1), length, end)) return nullptr;
    ZephArray* result = NewArray(call.engine);
    if (!result) return nullptr;
    if (!CopyElements(call.elements, start, end, result, 0, call.poll)) return nullptr;
    // An end before the start copies nothing and gives length 0. Otherwise the length must be set
    // for the sake of holes at the end: slice(-2) of 5 elements runs from 3 to 5 and has length 2
    // whatever was copied.
    result->setLength(uint32_t(std::max(end - start, 0.0)));
    return result;
}

ZephValue Splice(ArrayCall& call) {
    Elements& elements = call.elements;
    Poll& poll = call.poll;
    const double length = call.length;
    const int32_t count = call.count;
    if (count == 0) return ZephGlobals::globalUndefined;
    double start = 0;
    if (!RelativePosition(call.argument(0), length, start)) return nullptr;
    // With a start alone, everything from it to the end goes. A given count is held between 0 and
    // what is there: length 5, start 3 and count 9 remove 2.
    double deleteCount = length - start;
    if (count > 1) {
        ZephValue integer = call.argument(1)->ToInteger(0);
        if (!integer || ZephErrors::isError()) return nullptr;
        deleteCount = std::min(std::max(integer.getNumber(), 0.0), length - start);
    }
    const double itemCount = std::max(count - 2, 0);
    if (length - deleteCount + itemCount > kMaxLength) return RangeError();
    ZephArray* removed = NewArray(call.engine);
    if (!removed) return nullptr;
    for (double k = 0; k < deleteCount; ++k) {
        bool present = false;
        ZephValue value = elements.get(start + k, &present);
        if (!value) return nullptr;
        if (present) removed->putIndex(uint32_t(k), value);
    }
    removed->setLength(uint32_t(deleteCount));
    // The tail closes up going upward, then the surplus at the end is deleted. With length 6,
    // start 1, 3 removed and 1 put in, 4 moves to 2 and 5 to 3, then 5 and 4 are deleted and the
    // length becomes 4.
    if (itemCount < deleteCount) {
        for (double k = start; k < length - deleteCount; ++k) {
            if (poll.stop() || !elements.move(k + deleteCount, k + itemCount)) return nullptr;
        }
        for (double k = length; k > length - deleteCount + itemCount; --k) {
            if (poll.stop() || !elements.remove(k - 1)) return nullptr;
        }
    } else if (itemCount > deleteCount) {
        // The tail makes room going downward, so nothing is overwritten unread. With length 4,
        // start 1, 1 removed and 3 put in, 3 moves to 5 and 2 to 4, and positions 1 to 3 take the
        // new elements.
        for (double k = length - deleteCount; k > start; --k) {
            if (poll.stop() || !elements.move(k + deleteCount - 1, k + itemCount - 1)) return nullptr;
        }
    }
    for (int32_t i = 0; i < itemCount; ++i) {
        if (!elements.put(start + i, call.arguments->getValue(i + 2))) return nullptr;
    }
    return elements.setLength(length - deleteCount + itemCount) ? ZephValue(removed) : ZephValue();
}

// item(name) reads this[name]; item(name, subname) reads this[name][subname].
ZephValue Item(ArrayCall& call) {
    if (call.count == 0) return ZephGlobals::globalUndefined;
    // The text of a property name is this function's to free, on the error paths as well as after
    // use.
    char* name = call.arguments->getValue(0)->toPropertyName();
    if (!name || ZephErrors::isError()) {
        ZephMemory::freeChar(name);
        return nullptr;
    }
    ZephValue value = call.thisObject->Get(name);
    ZephMemory::freeChar(name);
    if (!value || ZephErrors::isError() || call.count == 1) return ZephErrors::isError() ? ZephValue() : value;
    ZephTypeObject* object = value->ToObject(call.engine);
    if (!object || ZephErrors::isError()) return nullptr;
    char* subname = call.arguments->getValue(1)->toPropertyName();
    if (!subname || ZephErrors::isError()) {
        ZephMemory::freeChar(subname);
        return nullptr;
    }
    ZephValue result = object->Get(subname);
    ZephMemory::freeChar(subname);
    return ZephErrors::isError() ? ZephValue() : result;
}

// indexOf (forward) and lastIndexOf: the position of the first strictly equal element.
ZephValue Search(ArrayCall& call, bool forward) {
    const double length = call.length;
    if (call.count == 0 || length == 0) return ZephValue::number(-1);
    double from = forward ? 0 : length - 1;
    if (call.count > 1) {
        ZephValue integer = call.argument(1)->ToInteger(0);
        if (!integer || ZephErrors::isError()) return nullptr;
        const double x = integer.getNumber();
        // A negative start counts from the end. With length 5, indexOf turns -2 into 3 and -9 into
        // 0. lastIndexOf turns 7 into 4, and its -9 becomes -4, where the loop does not run and
        // the answer is -1.
        from = x < 0 ? length + x : x;
        if (!forward)
            from = std::min(from, length - 1);
        else
            from = std::max(from, 0.0);
    }
    ZephValue wanted = call.arguments->getValue(0);
    for (double k = from; forward ? k < length : k >= 0; k += forward ? 1 : -1) {
        if (call.poll.stop()) return nullptr;
        bool present = false;
        ZephValue value = call.elements.get(k, &present);
        if (!value) return nullptr;
        // A hole does not match, even in a search for undefined.
        if (present && ZephOperators::doesXstrictlyequalY(value, wanted)) return ZephValue::number(k);
    }
    return ZephValue::number(-1);
}

enum class Iteration { Every, Filter, ForEach, Map, Some };

// The callback methods: the callback gets each element, its index and this, with the second
// argument as its this.
ZephValue Iterate(ArrayCall& call, Iteration kind) {
    Zeph* engine = call.engine;
    const bool collects = kind == Iteration::Map || kind == Iteration::Filter;
    if (call.count == 0) {
        if (kind == Iteration::ForEach) return ZephGlobals::globalUndefined;
        return collects ? ZephValue(NewArray(engine)) : ZephValue(ZephGlobals::globalFalse);
    }
    ZephTypeObject* callback = call.arguments->getValue(0)->ToObject(engine);
    if (!callback || ZephErrors::isError()) return nullptr;
    ZephTypeObject* thisArgument = nullptr;
    if (call.count > 1) {
        thisArgument = call.arguments->getValue(1)->ToObject(engine);
        if (!thisArgument || ZephErrors::isError()) return nullptr;
    }
    ZephArray* result = collects ? NewArray(engine) : nullptr;
    if (collects && !result) return nullptr;
    for (double k = 0; k < call.length; ++k) {
        if (call.poll.stop()) return nullptr;
        ZephValue element = call.elements.get(k);
        if (!element) return nullptr;
        ZephList callArguments(engine);
        callArguments.addValue(element);
        callArguments.addValue(ZephValue::number(k));
        callArguments.addValue(call.thisObject);
        ZephValue answer = callback->Call(&callArguments, thisArgument, nullptr);
        if (!answer || ZephErrors::isError()) return nullptr;
        switch (kind) {
            case Iteration::Map: result->addArrayElement(answer); break;
            case Iteration::Filter:
                // The element read before the callback is kept, whatever the callback has stored
                // at that index since. Accepted elements close up: taking those at 0 and 3 gives a
                // result of length 2.
                if (answer->toBoolValue()) result->addArrayElement(element);
                break;
            // some and every stop at the first answer that decides: a true one for some, a false
            // one for every. When none does, the switch after the loop gives the opposite, so with
            // a callback and length 0 some is false and every is true.
            case Iteration::Some:
                if (answer->toBoolValue()) return ZephGlobals::globalTrue;
                break;
            case Iteration::Every:
                if (!answer->toBoolValue()) return ZephGlobals::globalFalse;
                break;
            case Iteration::ForEach: break;
        }
    }
    switch (kind) {
        case Iteration::Map:
        case Iteration::Filter: return result;
        case Iteration::Some: return ZephGlobals::globalFalse;
        case Iteration::Every: return ZephGlobals::globalTrue;
        case Iteration::ForEach: break;
    }
    return ZephGlobals::globalUndefined;
}

// One row per built-in: the member of Array.prototype and the code it runs.
struct ArrayMember {
    const char* name;
    int32_t id;
    int32_t length;
    ArrayBuiltin run;
};

using F = ZephArrayFunction;
// The order of the rows is free: kBuiltins places each by its id, and AddArrayMembers walks them
// all. The number after the id is the arity handed to ZephFunction.
constexpr ArrayMember kMembers[] = {
    {"toString", F::kToString, 0, [](ArrayCall& c) { return Join(c, JoinKind::ToString); }},
    {"join", F::kJoin, 1, [](ArrayCall& c) { return Join(c, JoinKind::Join); }},
    {"reverse", F::kReverse, 0, Reverse},
    {"sort", F::kSort, 1, Sort},
    {"toLocaleString", F::kToLocaleString, 0, [](ArrayCall& c) { return Join(c, JoinKind::ToLocaleString); }},
    {"concat", F::kConcat, 1, Concat},
    {"pop", F::kPop, 0, Pop},
    {"push", F::kPush, 1, Push},
    {"shift", F::kShift, 0, Shift},
    {"unshift", F::kUnshift, 1, Unshift},
    {"slice", F::kSlice, 2, Slice},
    {"splice", F::kSplice, 2, Splice},
    {"item", F::kItem, 2, Item},
    {"indexOf", F::kIndexOf, 2, [](ArrayCall& c) { return Search(c, true); }},
    {"lastIndexOf", F::kLastIndexOf, 2, [](ArrayCall& c) { return Search(c, false); }},
    {"every", F::kEvery, 2, [](ArrayCall& c) { return Iterate(c, Iteration::Every); }},
    {"filter", F::kFilter, 2, [](ArrayCall& c) { return Iterate(c, Iteration::Filter); }},
    {"forEach", F::kForEach, 2, [](ArrayCall& c) { return Iterate(c, Iteration::ForEach); }},
    {"map", F::kMap, 2, [](ArrayCall& c) { return Iterate(c, Iteration::Map); }},
    {"some", F::kSome, 2, [](ArrayCall& c) { return Iterate(c, Iteration::Some); }},
};

// The built-ins by id, for Call.
constexpr auto kBuiltins = [] {
    // Filled at compile time, so a row whose id lies outside the table fails to compile. An id
    // with no row stays null, which Call answers with a warning and undefined.
    std::array<ArrayBuiltin, F::kIdCount> table{};
    for (const ArrayMember& member : kMembers) table[size_t(member.id)] = member.run;
    return table;
}();

}  // namespace

void ZephArrayFunction::AddArrayMembers(Zeph& e) {
    ZephTypeObject* prototype = e.prototypes[kProtoArray];
    for (const ArrayMember& m : kMembers)
        prototype->Put(m.name, new ZephArrayFunction(&e, m.name, m.id, m.length), prDontEnum, false);
}

ZephValue ZephArrayFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    // Built-ins nest on the machine stack: joining an array that holds arrays comes back here
    // through each inner array's ToString.
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject) thisObject = engine->globalObject;
    // toString and toLocaleString are not generic: they work on arrays only (and on the
    // arguments object, which is built on the Array prototype).
    if ((mFunctionId == kToString || mFunctionId == kToLocaleString) && thisObject->getClass() != zcArray &&
        thisObject->getPrototype() != engine->prototypes[kProtoArray]) {
        ZephErrors::throwRuntimeError(
            42, mFunctionId == kToString ? "Array.prototype.toString" : "Array.prototype.toLocaleString");
        return nullptr;
    }
    ZephValue lengthValue = thisObject->Get("length");
    if (!lengthValue || ZephErrors::isError()) return nullptr;
    // ToUint32 makes odd lengths usable: 2.5 counts as 2, -1 as 4294967295 and undefined as 0. The
    // number stays fixed for the built-in even when a callback changes the object's length, so
    // elements a callback appends are not visited.
    const double length = lengthValue->ToUint32();
    if (ZephErrors::isError()) return nullptr;
    const ArrayBuiltin run = mFunctionId >= 0 && mFunctionId < kIdCount ? kBuiltins[size_t(mFunctionId)] : nullptr;
    if (!run) {
        ZephErrors::messageRuntimeWarning(7, "Unknown Array function");
        return ZephGlobals::globalUndefined;
    }
    Elements elements(thisObject);
    Poll poll(engine);
    ArrayCall call{engine, thisObject, arguments, arguments ? arguments->getCount() : 0, length, elements, poll};
    return run(call);
}
