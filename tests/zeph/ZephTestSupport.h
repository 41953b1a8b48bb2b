#pragma once

// The fixture of the engine's tests: the engine-wide state made by ZephControl::init with a
// recording application listener, and everything deleted afterwards (so LeakSanitizer sees
// every value and engine freed).

#include "platform/toolbox/Resources.h"
#include "tests/fakes/FakeZephDocument.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephParser.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <gtest/gtest.h>

#include <string>

class ZephTest : public ::testing::Test {
protected:
    void SetUp() override { ZephControl::init(&global); }
    void TearDown() override {
        SetZephParser(nullptr);
        ZephControl::shutdown();
    }

    // The 8-bit text of a string value ("" for null).
    static std::string Text(ZephValue value) {
        if (!value || value->getType() != zeString) return value ? "<not a string>" : "<null>";
        char* text = value.asString()->getChar();
        std::string result = text ? text : "";
        ZephMemory::freeChar(text);
        return result;
    }

    // The text of a string-list item, as the resources hold it.
    static std::string ResourceText(int16_t listID, int16_t index) {
        std::string text;
        GetIndexedString(listID, index, text);
        return text;
    }

    FakeZephGlobalListener global;
};

// Makes an engine active for the lifetime of the object, as an entry point does.
class StActiveEngine {
public:
    explicit StActiveEngine(Zeph* engine) : mPrevious(ZephControl::setActiveDocument(engine)) {}
    ~StActiveEngine() { ZephControl::setActiveDocument(mPrevious); }
    StActiveEngine(const StActiveEngine&) = delete;
    StActiveEngine& operator=(const StActiveEngine&) = delete;

private:
    Zeph* mPrevious;
};
