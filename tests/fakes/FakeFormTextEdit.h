#pragma once

// A form text editor as the browser's contract describes it, for tests below the browser:
// printable keys insert at the end (within the maximum length, not when read-only),
// Backspace deletes the last character, line feeds become carriage returns, and nothing is
// drawn. A line of text is 12 pixels high and lines break only at carriage returns; the
// scroll offset stays between 0 and the text's height less the box's. Installed as the maker for the life of the object; the editors it made are listed.

#include "document/tree/forms/FormTextEdit.h"

#include <vector>

class FakeFormTextEdit : public FormTextEdit {
public:
    explicit FakeFormTextEdit(const FormTextEditOptions& options, FormTextEditOwner* owner)
        : mOptions(options), mOwner(owner) {}

    std::u16string GetText() const override { return mText; }
    void SetText(const UniChar* text, SInt32 length) override;
    SInt32 GetLength() const override { return SInt32(mText.size()); }
    void SetBounds(const Rect& portRect) override { mBounds = portRect; }
    void Draw(bool) override { ++mDraws; }
    void SetFocus(bool focus) override { mFocus = focus; }
    void Activate() override {}
    void Deactivate() override {}
    void Idle() override {}
    bool ProcessKeyPress(const EventRecord& event) override;
    void ProcessMouseClick(const EventRecord&) override {}
    void Undo() override {}
    void Cut() override {}
    void Copy() override {}
    void Paste() override {}
    void Clear() override {}
    void SelectAll() override {}
    bool CanUndo() const override { return false; }
    bool CanPaste() const override { return false; }
    bool HasSelection() const override { return false; }
    SInt32 CountLines() const override;
    SInt32 LineHeight() const override { return 12; }
    SInt32 GetScrollOffset() const override { return mScroll; }
    void ScrollVertical(SInt32 pixels) override;

    const FormTextEditOptions& Options() const { return mOptions; }
    const Rect& Bounds() const { return mBounds; }
    bool HasFocus() const { return mFocus; }
    int Draws() const { return mDraws; }

private:
    std::u16string mText;
    FormTextEditOptions mOptions;
    FormTextEditOwner* mOwner;
    Rect mBounds{};
    bool mFocus = false;
    int mDraws = 0;
    SInt32 mScroll = 0;
};

class FakeFormTextEditMaker : public FormTextEditMaker {
public:
    FakeFormTextEditMaker() { SetFormTextEditMaker(this); }
    ~FakeFormTextEditMaker() override { SetFormTextEditMaker(nullptr); }

    std::unique_ptr<FormTextEdit> Create(LView* view, const Rect& text, const Rect& frame,
                                         const FormTextEditOptions& options, FormTextEditOwner* owner) override;
    int Made() const { return mMade; }

private:
    int mMade = 0;
};
