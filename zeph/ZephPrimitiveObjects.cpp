/*
 * Builds the wrapper objects for boolean, number and string primitives, each of which sets its
 * class and keeps the primitive it was given. The string wrapper also fixes its length at
 * construction and overrides Get, so that integer names are answered from the wrapped string's
 * units and other names go to ZephTypeObject.
 */
#include "zeph/ZephPrimitiveObjects.h"

#include "foundation/AsciiCase.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

ZephBoolean::ZephBoolean(Zeph* engine, ZephTypeObject* prototype, ZephValue value) : ZephTypeObject(engine, prototype) {
    setClass(zcBoolean);
    setPrimitiveValue(value);
}

ZephNumber::ZephNumber(Zeph* engine, ZephTypeObject* prototype, ZephValue value) : ZephTypeObject(engine, prototype) {
    setClass(zcNumber);
    setPrimitiveValue(value);
}

ZephString::ZephString(Zeph* engine, ZephTypeObject* prototype, ZephTypeString* value)
    : ZephTypeObject(engine, prototype) {
    setClass(zcString);
    setPrimitiveValue(value);
    // A null string counts as empty.
    const int32_t length = value ? value->getLength() : 0;
    Put("length", ZephGlobals::getInt(engine, length), prReadOnly | prDontEnum | prDontDelete, false);
}

ZephValue ZephString::Get(const char* name) {
    // An optional '-' and decimal digits only, not 4294967295: the unit at that index, and
    // -1 the length. "01" reads the unit at 1 and "-0" the unit at 0.
    if (!name) return ZephTypeObject::Get(name);
    const char* p = name;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (!IsAsciiDigit(*p)) return ZephTypeObject::Get(name);
    uint64_t value = 0;
    for (const char* q = p; *q; ++q) {
        if (!IsAsciiDigit(*q)) return ZephTypeObject::Get(name);
        // Once past 32 bits the value stops growing, so a long run of digits cannot overflow, yet
        // the loop still checks the remaining characters.
        if (value <= 0xFFFFFFFFull) value = value * 10 + uint64_t(*q - '0');
    }
    if (value == 0xFFFFFFFFull) return ZephTypeObject::Get(name);
    auto* string = getPrimitiveValue().asString();
    if (!string || string->getType() != zeString) return ZephGlobals::globalUndefined;
    const int64_t index = negative ? -int64_t(value) : int64_t(value);
    if (index == -1) return ZephGlobals::getInt(getEngine(), string->getLength());
    // Past the end the answer is undefined without asking the base class: for "abc", "2" gives "c"
    // and "3" gives undefined.
    if (index < 0 || index >= string->getLength()) return ZephGlobals::globalUndefined;
    return ZephGlobals::getUnitString(getEngine(), string->getUnicode()[index]);
}
