#include "zeph/ZephArray.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

ZephArray::ZephArray(Zeph* engine, ZephTypeObject* prototype, uint32_t length) : ZephTypeObject(engine, prototype)
{
    setClass(zcArray);
    ZephTypeObject::Put("length", ZephGlobals::getNumber(engine, double(length)), prDontEnum | prDontDelete, false);
    mLengthRecord = findProperty("length");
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

void ZephArray::putIndex(uint32_t index, ZephValue value)
{
    if (!value || hasWatches()) {
        Put(std::to_string(index).c_str(), value);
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
    if (auto* record = new ZephProperty(getEngine(), length, value, 0))
        addProperty(record);
    lengthRecord->setValue(ZephGlobals::getNumber(getEngine(), double(length + 1)));
}

void ZephArray::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut)
{
    if (!name || !value)
        return;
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
        if (newLength < oldLength) {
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
    uint32_t index = 0;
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

void ZephArrayFunction::createPrototypeMembers(Zeph* engine)
{
    ZephTypeObject* prototype = engine->prototypes[kProtoArray];
    prototype->Put("toString", new ZephArrayFunction(engine, "toString", kJoin, 0), prDontEnum, false);
    prototype->Put("join", new ZephArrayFunction(engine, "join", kJoin, 1), prDontEnum, false);
    prototype->Put("push", new ZephArrayFunction(engine, "push", kPush, 1), prDontEnum, false);
}

ZephValue ZephArrayFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject)
        thisObject = engine->globalObject;
    const int32_t count = arguments ? arguments->getCount() : 0;
    ZephValue lengthValue = thisObject->Get("length");
    if (!lengthValue || ZephErrors::isError())
        return nullptr;
    const uint32_t length = lengthValue->ToUint32();
    if (ZephErrors::isError())
        return nullptr;
    switch (mFunctionId) {
    case kJoin: {
        ZephTypeString* separator = nullptr;
        if (count > 0) {
            separator = arguments->getValue(0)->ToString();
            if (!separator || ZephErrors::isError())
                return nullptr;
        } else {
            separator = ZephGlobals::globalCommaString;
        }
        std::u16string text;
        for (uint32_t i = 0; i < length; ++i) {
            if (i > 0)
                text.append(separator->getUnicode(), size_t(separator->getLength()));
            ZephValue element = thisObject->Get(std::to_string(i).c_str());
            if (!element || ZephErrors::isError())
                return nullptr;
            if (element->getType() == zeUndefined || element->getType() == zeNull)
                continue;
            ZephTypeString* s = element->ToString();
            if (!s || ZephErrors::isError())
                return nullptr;
            text.append(s->getUnicode(), size_t(s->getLength()));
        }
        return new ZephTypeString(engine, text.data(), int32_t(text.size()), true);
    }
    case kPush: {
        double next = length;
        for (int32_t i = 0; i < count; ++i, next += 1) {
            thisObject->Put(ZephTypeNumber::toText(next).c_str(), arguments->getValue(i), 0, true);
            if (ZephErrors::isError())
                return nullptr;
        }
        ZephValue newLength = ZephGlobals::getNumber(engine, next);
        thisObject->Put("length", newLength, 0, true);
        return ZephErrors::isError() ? nullptr : newLength;
    }
    default:
        ZephErrors::messageRuntimeWarning(7, "Unknown Array function");
        return ZephGlobals::globalUndefined;
    }
}
