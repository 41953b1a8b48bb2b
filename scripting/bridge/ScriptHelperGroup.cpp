/*
 * Answers three kinds of engine question from the message block alone, with no state between
 * calls. The case question changes its unit in place, while resource strings and converted text
 * both go through AnswerText, which hands back a buffer from the engine's memory.
 */
#include "scripting/bridge/ScriptHelperGroup.h"

#include "foundation/UnicodeText.h"
#include "platform/toolbox/Resources.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephStringFunction.h"

#include <cstring>
#include <string>

namespace {

// The UTF-8 text as UTF-16 in a buffer the engine will own; nothing for an empty text or when
// the engine's memory is exhausted.
void AnswerText(const std::string& text, int32_t& length, char16_t*& units) {
    // On each failure length and units stay as the caller set them.
    if (text.empty()) return;
    UniChar* converted = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size()));
    if (converted == nullptr) return;
    const long count = UnicodeText::UniCharStringLength(converted);
    if (char16_t* answer = count > 0 ? ZephMemory::allocUnicode(int32_t(count)) : nullptr) {
        // The converted text is copied because the engine needs a buffer of its own allocator. The
        // converter's buffer is then freed, whether or not the copy was made.
        std::memcpy(answer, converted, size_t(count) * sizeof(char16_t));
        units = answer;
        length = int32_t(count);
    }
    UnicodeText::FreeUniCharString(converted);
}

}  // namespace

bool ProcessZephMessageHelper(MessageT message, void* data) {
    switch (message) {
        case kZephMsgUpperCaseUnit:
        case kZephMsgLowerCaseUnit: {
            auto* block = static_cast<ZephCaseUnitMessage*>(data);
            if (block->unit != nullptr) {
                const UniChar unit = UniChar(*block->unit);
                *block->unit = char16_t(message == kZephMsgUpperCaseUnit ? UnicodeText::ToUpper(unit)
                                                                         : UnicodeText::ToLower(unit));
            }
            return true;
        }
        case kZephMsgResourceString: {
            auto* block = static_cast<ZephResourceStringMessage*>(data);
            std::string text;
            // The bound is tested before the cast to 16 bits, where 40000 would wrap to -25536 and
            // name another list.
            if (block->listID <= 32767 && GetIndexedString(SInt16(block->listID), SInt16(block->index), text))
                AnswerText(text, block->length, block->text);
            return true;
        }
        case kZephMsgConvertText: {
            auto* block = static_cast<ZephConvertTextMessage*>(data);
            // Null must be caught here, since a std::string cannot be built from it.
            if (block->text != nullptr) AnswerText(block->text, block->length, block->units);
            return true;
        }
        default: return false;
    }
}
