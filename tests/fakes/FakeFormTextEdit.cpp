/*
 * Holds the editor's text in a plain string. Typed keys change only its end and notify the owner,
 * while SetText replaces it all without notice. The line count and scroll range follow from the
 * carriage returns in it.
 */
#include "tests/fakes/FakeFormTextEdit.h"

#include <algorithm>

void FakeFormTextEdit::SetText(const UniChar* text, SInt32 length) {
    mText.clear();
    if (!text) return;
    // Without a positive length the text must end in a zero, which is searched for here.
    if (length <= 0) {
        length = 0;
        while (text[length] != 0) ++length;
    }
    for (SInt32 i = 0; i < length && SInt32(mText.size()) < mOptions.maxLength; ++i)
        mText += char16_t(text[i] == '\n' ? '\r' : text[i]);
}

bool FakeFormTextEdit::ProcessKeyPress(const EventRecord& event) {
    const char16_t key = char16_t(event.message & 0xFFFF);
    // Printable keys count as handled though nothing changes; Backspace and other control keys do
    // not.
    if (mOptions.readOnly) return key >= 32;
    if (key == 8) {
        if (!mText.empty()) mText.pop_back();
    } else if (key >= 32 && key != 127) {
        if (SInt32(mText.size()) >= mOptions.maxLength) return true;  // refused past the maximum
        mText += key;
    } else {
        return false;
    }
    mOwner->ContentChanged(true);
    return true;
}

SInt32 FakeFormTextEdit::CountLines() const { return SInt32(std::count(mText.begin(), mText.end(), u'\r')) + 1; }

void FakeFormTextEdit::ScrollVertical(SInt32 pixels) {
    // Five lines are 60 pixels; a box 40 high shows 36, so the offset stops at 24.
    const SInt32 visible = std::max<SInt32>(0, mBounds.bottom - mBounds.top - 4);
    mScroll = std::clamp<SInt32>(mScroll + pixels, 0, std::max<SInt32>(0, CountLines() * LineHeight() - visible));
}

std::unique_ptr<FormTextEdit> FakeFormTextEditMaker::Create(LView*, const Rect&, const Rect&,
                                                            const FormTextEditOptions& options,
                                                            FormTextEditOwner* owner) {
    ++mMade;
    return std::make_unique<FakeFormTextEdit>(options, owner);
}
