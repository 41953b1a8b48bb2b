#pragma once

// The objects that wrap a primitive: what ToObject makes of a boolean, number or string.

#include "zeph/ZephTypeObject.h"

class ZephBoolean final : public ZephTypeObject {
public:
    ZephBoolean(Zeph* engine, ZephTypeObject* prototype, ZephValue value);
};

class ZephNumber final : public ZephTypeObject {
public:
    ZephNumber(Zeph* engine, ZephTypeObject* prototype, ZephValue value);
};

// Adds an own "length" (ReadOnly, DontEnum, DontDelete) and reads its units by index.
class ZephString final : public ZephTypeObject {
public:
    ZephString(Zeph* engine, ZephTypeObject* prototype, ZephTypeString* value);
    ZephValue Get(const char* name) override;
};
