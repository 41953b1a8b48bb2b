#pragma once

// A layout box as the layout subsystem's contract describes it to the tree: kind questions
// answered from fields the test sets, and a log of what the tree told it.

#include "document/tree/NodeLayoutBox.h"

class FakeLayoutObject : public NodeLayoutBox {
public:
    explicit FakeLayoutObject(Node* node) : mNode(node) {}

    void StartTag() override { ++mStartTags; }
    void EndTag() override { ++mEndTags; }
    void SetLayouted(bool layouted) override {
        mLayouted = layouted;
        mFlags = layouted ? (mFlags | 0x80) : (mFlags & 0x7F);
    }
    long GetTopToBaseline(bool) override { return mTopToBaseline; }
    TextLayoutObject* GetTextLayout(short) override { return nullptr; }
    void SetInlineContainer(Node* container) override {
        mInlineContainer = container;
        ++mInlineContainerResets;
    }
    bool IsBlock() const override { return mBlock; }
    bool IsInline() const override { return mInline; }
    bool IsTable() const override { return mTable; }
    bool IsTableCell() const override { return mTableCell; }
    bool IsTableRow() const override { return mTableRow; }
    long GetContentWidth() const override { return mContentWidth; }
    long GetContentHeight() const override { return mContentHeight; }
    void GetMinMaxWidth(long* minimum, long* maximum, bool) override {
        ++mMinMaxAsked;
        *minimum = mMinWidth;
        *maximum = mMaxWidth;
    }
    long CountTextLines() const override { return mTextLines; }

    Node* mNode;
    bool mBlock = false;
    bool mInline = true;
    bool mTable = false;
    bool mTableCell = false;
    bool mTableRow = false;
    long mContentWidth = 0;
    long mContentHeight = 0;
    long mMinWidth = 0;
    long mMaxWidth = 0;
    long mTopToBaseline = 0;
    long mTextLines = -1;  // -1: no text layout of its own
    bool mLayouted = false;
    int mStartTags = 0;
    int mEndTags = 0;
    int mMinMaxAsked = 0;
    int mInlineContainerResets = 0;
    Node* mInlineContainer = nullptr;

    // The fake box of a node (null when it has none or another kind).
    static FakeLayoutObject* Of(Node* node);
};
