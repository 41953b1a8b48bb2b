/*
 * Plays the browser's side of the script engine: two listeners record engine messages and fill in
 * the answers inside the message blocks. The global listener serves resource strings and text
 * conversion, while FakeZephDocument opens an engine, listens to it and closes it. Texts handed to
 * the engine are converted to UTF-16 and placed in memory from ZephMemory. The document's engine
 * pointer is null after a failed open, after Close and once the engine reports its deletion, so
 * callers of GetEngine must allow for that.
 */
#include "tests/fakes/FakeZephDocument.h"

#include "platform/toolbox/Resources.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephTypeObject.h"

#include <cstring>

// The lead byte gives the first bits and the number of continuation bytes, each of which adds six
// bits. E2 82 AC starts as 0x02, grows to 0x82 and ends as 0x20AC. Input is taken to be
// well-formed UTF-8.
std::u16string FakeZephUTF16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t code;
        int extra;
        if (c < 0x80) {
            code = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else {
            code = c & 0x07;
            extra = 3;
        }
        ++i;
        // The size check keeps a sequence cut off at the end of the string from reading past it.
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        if (code >= 0x10000) {
            // Codes above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top
            // ten bits (0x3D) give D83D and low ten (0x200) give DE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

std::string FakeZephUTF8(const std::u16string& utf16) {
    std::string out;
    for (char16_t unit : utf16) {
        if (unit < 0x80) {
            out += char(unit);
        } else if (unit < 0x800) {
            // Two bytes hold eleven bits: 0xE9 splits into 3 and 0x29, giving C3 A9.
            out += char(0xC0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3F));
        } else {
            out += char(0xE0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3F));
            out += char(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

namespace {

FakeZephReport CopyReport(int32_t message, const ZephErrorMessage& block) {
    FakeZephReport report;
    report.message = message;
    report.documentID = block.documentID;
    report.kind = block.kind;
    report.startLine = block.startLine;
    report.startColumn = block.startColumn;
    report.endLine = block.endLine;
    report.endColumn = block.endColumn;
    // Keeps a null call ID distinguishable from an empty one, as both leave callID empty.
    report.hasCallID = block.callID != nullptr;
    if (block.callID) report.callID = block.callID;
    // The length comes from the block, so the text needs no terminating zero.
    if (block.message) report.text.assign(block.message, std::size_t(block.messageLength));
    return report;
}

// Answers a text for the engine in a buffer it will own, as the browser must.
void AnswerText(const std::u16string& text, int32_t& length, char16_t*& units) {
    // For an empty text or a failed allocation the block keeps the length and pointer it came
    // with; the length is set only once the buffer is filled. It counts UTF-16 units, not bytes.
    if (text.empty()) return;
    units = ZephMemory::allocUnicode(int32_t(text.size()));
    if (!units) return;
    std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
    length = int32_t(text.size());
}

}  // namespace

void FakeZephGlobalListener::ListenToMessage(MessageT message, void* data) {
    // Lower ids are neither answered nor recorded.
    if (message < 80000) return;
    messages.push_back(message);
    switch (message) {
        case kZephMsgRuntimeError: reports.push_back(CopyReport(message, *static_cast<ZephErrorMessage*>(data))); break;
        case kZephMsgResourceString: {
            auto* block = static_cast<ZephResourceStringMessage*>(data);
            std::string text;
            // The list ID is checked before narrowing to 16 bits, where 40000 would wrap to -25536
            // and ask for another list.
            if (block->listID <= 32767 && GetIndexedString(SInt16(block->listID), SInt16(block->index), text))
                AnswerText(FakeZephUTF16(text), block->length, block->text);
            break;
        }
        case kZephMsgConvertText: {
            auto* block = static_cast<ZephConvertTextMessage*>(data);
            AnswerText(FakeZephUTF16(block->text), block->length, block->units);
            break;
        }
        case kZephMsgConsoleSwitch: consoleOn = static_cast<ZephConsoleSwitchMessage*>(data)->on != 0; break;
        default: break;
    }
}

FakeZephDocument::FakeZephDocument(int32_t documentID, Kind kind, Zeph* opener, uint32_t timeoutSeconds) {
    mEngine = kind == Kind::Window
                  ? ZephControl::openWindow(documentID, nullptr, nullptr, nullptr, opener, 0, timeoutSeconds)
                  : ZephControl::openXML(documentID, timeoutSeconds);
    // After a failed open there is nothing to listen to, and the later Close returns at once.
    if (!mEngine) return;
    // Listening starts only after the open call returns, so messages sent during opening are not
    // in the record.
    mEngine->AddListener(this);
    // The world construction gives every document engine its document object; until it
    // exists a plain object stands in, so the engine reports with this document's id.
    if (!mEngine->document) mEngine->document = new ZephTypeObject(mEngine, nullptr);
}

FakeZephDocument::~FakeZephDocument() { Close(); }

// Clearing mEngine first makes a second Close, such as the destructor's, do nothing. The listener
// is removed before the engine closes, so closing messages do not arrive here and engineDeleted is
// not set by this path.
void FakeZephDocument::Close() {
    if (!mEngine) return;
    Zeph* engine = mEngine;
    mEngine = nullptr;
    engine->RemoveListener(this);
    ZephControl::closeWindow(engine);
}

void FakeZephDocument::ListenToMessage(MessageT message, void* data) {
    if (message < 80000) return;
    messages.push_back(message);
    switch (message) {
        case kZephMsgParseError:
        case kZephMsgRuntimeError: reports.push_back(CopyReport(message, *static_cast<ZephErrorMessage*>(data))); break;
        case kZephMsgSlowScript:
            ++slowScriptQuestions;
            if (slowScriptStop) static_cast<ZephSlowScriptMessage*>(data)->stop = *slowScriptStop ? 1 : 0;
            break;
        case kZephMsgDocumentURL:
            if (!url.empty()) {
                auto* block = static_cast<ZephDocumentURLMessage*>(data);
                // The extra byte is for the terminating zero, which the copy below includes.
                block->url = ZephMemory::allocChar(int32_t(url.size() + 1));
                if (block->url) std::memcpy(block->url, url.c_str(), url.size() + 1);
            }
            break;
        case kZephMsgHistoryLength:
            if (historyLength) *static_cast<ZephInt32Message*>(data)->value = *historyLength;
            break;
        case kZephMsgCrossDocumentAccess:
            if (allowCrossDocument) static_cast<ZephAccessMessage*>(data)->allowed = *allowCrossDocument ? 1 : 0;
            break;
        case kZephMsgMarkWrappers:
            // Entries must be non-null and still alive, because each is called directly.
            for (ZephTypeObject* wrapper : wrappers) wrapper->gcMark();
            break;
        case kZephMsgEngineDeleted:
            engineDeleted = true;
            // Forgetting the pointer keeps the destructor from closing an engine that is already
            // gone.
            mEngine = nullptr;
            break;
        default: break;
    }
}
