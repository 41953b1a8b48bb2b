#include "tests/fakes/FakeFormTextEdit.h"

void FakeFormTextEdit::SetText(const UniChar* text, SInt32 length) {
    mText.clear();
    if (!text) return;
    if (length <= 0) {
        length = 0;
        while (text[length] != 0) ++length;
    }
    for (SInt32 i = 0; i < length && SInt32(mText.size()) < mOptions.maxLength; ++i)
        mText += char16_t(text[i] == '\n' ? '\r' : text[i]);
}

bool FakeFormTextEdit::ProcessKeyPress(const EventRecord& event) {
    const char16_t key = char16_t(event.message & 0xFFFF);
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

std::unique_ptr<FormTextEdit> FakeFormTextEditMaker::Create(LView*, const Rect&, const Rect&,
                                                            const FormTextEditOptions& options,
                                                            FormTextEditOwner* owner) {
    ++mMade;
    return std::make_unique<FakeFormTextEdit>(options, owner);
}
