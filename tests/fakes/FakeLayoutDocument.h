#pragma once

// A page document as layout's contract describes it: the tree side of FakeTreeDocument, a
// real float registry, and a log of the layouts asked for; scroll position, view size and the
// position generation are set by the test.

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDocument.h"
#include "tests/fakes/FakeTreeDocument.h"

#include <vector>

class FakeLayoutDocument : public FakeTreeDocument, public LayoutDocument {
public:
    LayoutDocument* GetLayoutDocument() override { return this; }
    FloatRegistry& GetFloatRegistry() override { return mFloats; }
    void ScheduleLayout(Node* partialRoot) override { mScheduled.push_back(partialRoot); }
    int32_t GetPositionGeneration() const override { return mGeneration; }
    void GetScrollPosition(int32_t& horizontal, int32_t& vertical) const override {
        horizontal = mScrollH;
        vertical = mScrollV;
    }
    void GetViewSize(int32_t& width, int32_t& height) const override {
        width = mViewWidth;
        height = mViewHeight;
    }

    void GetMargins(int32_t& horizontal, int32_t& vertical) const override {
        horizontal = mMarginH;
        vertical = mMarginV;
    }
    bool IsStandardsMode() const override { return mStandards; }
    bool IsXHTMLDoctype() const override { return mXHTMLDoctype; }
    bool IsServedAsXHTML() const override { return mServedAsXHTML; }
    bool GetAlignCompatibility() const override { return mAlignCompatibility; }

    FloatRegistry mFloats;
    int32_t mMarginH = 0;
    int32_t mMarginV = 0;
    bool mStandards = false;
    bool mXHTMLDoctype = false;
    bool mServedAsXHTML = false;
    bool mAlignCompatibility = false;
    std::vector<Node*> mScheduled;  // null: the whole page
    int32_t mGeneration = 1;
    int32_t mScrollH = 0;
    int32_t mScrollV = 0;
    int32_t mViewWidth = 800;
    int32_t mViewHeight = 600;
};
