/*
 * Script properties whose reads and writes become numbered messages, apart from
 * ZephSecureProperty, which sends none and guards a stored value. A getter puts the document id
 * and an empty out field in a block on its stack, broadcasts it through Send, and builds a script
 * value from what the block holds afterwards. A setter converts the script value first and
 * broadcasts only when that raised no error. Since blocks and their targets are locals, an answer
 * has to be in place by the time Send returns. The classes differ in their block, in whether they
 * consult the access check, and in whether a write is sent, refused or stored.
 */
#include "zeph/ZephHostProperties.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeString.h"

namespace {

// With a null engine nothing is sent and the block keeps its starting values, so a number read
// then gives 0.
void Send(Zeph* engine, int32_t message, void* block) {
    // The shared engine's records (the screen's values) ask the program, not a document.
    if (engine && engine->kind == zkShared)
        ZephControl::BroadcastMessage(message, block);
    else if (engine)
        engine->BroadcastMessage(message, block);
}

// -1 stands for no document.
int32_t DocumentOf(Zeph* engine) { return engine ? engine->getDocumentID() : -1; }

// A string made of the browser's 8-bit text, which is freed.
ZephValue AdoptText(Zeph* engine, char* text) {
    // The value is built before the text is freed, because getString reads from it. The text is
    // released even when no value could be made; that case reports error 1 and still returns null.
    ZephValue value = ZephGlobals::getString(engine, text);
    ZephMemory::freeChar(text);
    if (!value) ZephErrors::messageRuntimeError(1);
    return value;
}

// The null result carries no information here: the setters that call this ignore it.
ZephValue ReadOnly() {
    ZephErrors::throwRuntimeError(23);
    return nullptr;
}

// Sends the value's 8-bit text with message; nothing when the conversion fails.
void SendText(Zeph* engine, int32_t message, ZephValue value) {
    // This function owns the converted text. The block only points at it, so it is freed after the
    // broadcast, and on the path where nothing was sent as well.
    char* text = value->toCharArray();
    if (text && !ZephErrors::isError()) {
        ZephHostCharSet block{DocumentOf(engine), text};
        Send(engine, message, &block);
    }
    ZephMemory::freeChar(text);
}

// Passes the string's own UTF-16 units and their count, so nothing is narrowed to 8 bits and there
// is no buffer to free.
void SendUnicode(Zeph* engine, int32_t message, ZephValue value) {
    ZephTypeString* string = value->ToString();
    if (!string || ZephErrors::isError()) return;
    ZephHostUnicodeSet block{DocumentOf(engine), string->getLength(), string->getUnicode()};
    Send(engine, message, &block);
}

}  // namespace

// The base record gets a null value because neither accessor uses it: reads ask with getID, writes
// go out with setID.
ZephHostCharProperty::ZephHostCharProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID,
                                           int32_t setID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID), mSetID(setID) {}

ZephValue ZephHostCharProperty::getValue() {
    // A refused read returns before any message goes out.
    if (readCheckFailed()) return nullptr;
    ZephHostCharGet block{DocumentOf(getEngine()), nullptr};
    Send(getEngine(), mGetID, &block);
    return AdoptText(getEngine(), block.text);
}

void ZephHostCharProperty::setValue(ZephValue value) {
    // The check comes before the conversion, so a refused write does not even convert its value.
    if (!writeCheckFailed()) SendText(getEngine(), mSetID, value);
}

ZephHostUnicodeProperty::ZephHostUnicodeProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID,
                                                 int32_t setID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID), mSetID(setID) {}

ZephValue ZephHostUnicodeProperty::getValue() {
    if (readCheckFailed()) return nullptr;
    ZephHostUnicodeGet block{DocumentOf(getEngine()), 0, nullptr};
    Send(getEngine(), mGetID, &block);
    // The answer carries its own length, so no terminator is searched for here.
    ZephValue value = ZephGlobals::getString(getEngine(), block.units, block.length);
    if (!value) ZephErrors::messageRuntimeError(1);
    return value;
}

void ZephHostUnicodeProperty::setValue(ZephValue value) {
    if (!writeCheckFailed()) SendUnicode(getEngine(), mSetID, value);
}

ZephInt32Property::ZephInt32Property(Zeph* engine, const char* name, int32_t attributes, int32_t getID, int32_t setID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID), mSetID(setID) {}

ZephValue ZephInt32Property::getValue() {
    // An unanswered message reads as 0. This class does not consult the access check in either
    // direction.
    int32_t number = 0;
    ZephHostInt32 block{DocumentOf(getEngine()), &number};
    Send(getEngine(), mGetID, &block);
    return ZephGlobals::getInt(getEngine(), number);
}

void ZephInt32Property::setValue(ZephValue value) {
    // Refused before the conversion, so ToInt32 is not run for a write that cannot happen.
    if (mSetID == 0) {
        ReadOnly();
        return;
    }
    int32_t number = value->ToInt32();
    // A failed conversion sends nothing, so the browser keeps its old number.
    if (ZephErrors::isError()) return;
    ZephHostInt32 block{DocumentOf(getEngine()), &number};
    Send(getEngine(), mSetID, &block);
}

ZephROBoolProperty::ZephROBoolProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID) {}

ZephValue ZephROBoolProperty::getValue() {
    uint8_t flag = 0;
    ZephHostBool block{DocumentOf(getEngine()), &flag};
    Send(getEngine(), mGetID, &block);
    // Any nonzero byte counts as true: an answer of 2 gives globalTrue.
    return flag ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
}

void ZephROBoolProperty::setValue(ZephValue) { ReadOnly(); }

ZephROCharProperty::ZephROCharProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID) {}

ZephValue ZephROCharProperty::getValue() {
    if (readCheckFailed()) return nullptr;
    ZephHostCharGet block{DocumentOf(getEngine()), nullptr};
    Send(getEngine(), mGetID, &block);
    return AdoptText(getEngine(), block.text);
}

void ZephROCharProperty::setValue(ZephValue) { ReadOnly(); }

ZephROIDCharProperty::ZephROIDCharProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID,
                                           int32_t objectID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID), mObjectID(objectID) {}

ZephValue ZephROIDCharProperty::getValue() {
    // The id is fixed at -1 because mObjectID says what is asked about; the engine only decides
    // where the message goes.
    ZephHostIDChar block{-1, mObjectID, nullptr};
    Send(getEngine(), mGetID, &block);
    return AdoptText(getEngine(), block.text);
}

void ZephROIDCharProperty::setValue(ZephValue) { ReadOnly(); }

ZephROIDInt32Property::ZephROIDInt32Property(Zeph* engine, const char* name, int32_t attributes, int32_t getID,
                                             int32_t objectID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID), mObjectID(objectID) {}

ZephValue ZephROIDInt32Property::getValue() {
    int32_t number = 0;
    ZephHostIDInt32 block{-1, mObjectID, nullptr, &number};
    Send(getEngine(), mGetID, &block);
    return ZephGlobals::getInt(getEngine(), number);
}

void ZephROIDInt32Property::setValue(ZephValue) { ReadOnly(); }

ZephROStringProperty::ZephROStringProperty(Zeph* engine, const char* name, int32_t attributes, int32_t getID)
    : ZephEngineProperty(engine, name, nullptr, attributes), mGetID(getID) {}

ZephValue ZephROStringProperty::getValue() {
    if (readCheckFailed()) return nullptr;
    // The answer is written into this buffer, so there is nothing to free. Starting zeroed, it
    // reads as empty text when nobody answers; an answer filling all 256 bytes keeps its first
    // 255.
    char buffer[ZephHostString::kCapacity] = {};
    ZephHostString block{DocumentOf(getEngine()), buffer, ZephHostString::kCapacity};
    Send(getEngine(), mGetID, &block);
    buffer[ZephHostString::kCapacity - 1] = 0;  // an answer that filled the buffer is still terminated
    ZephValue value = ZephGlobals::getString(getEngine(), buffer);
    if (!value) ZephErrors::messageRuntimeError(1);
    return value;
}

void ZephROStringProperty::setValue(ZephValue) { ReadOnly(); }

ZephRWUnicodeProperty::ZephRWUnicodeProperty(Zeph* engine, const char* name, int32_t attributes, int32_t messageID)
    : ZephEngineProperty(engine, name, ZephGlobals::globalEmptyString, attributes), mMessageID(messageID) {}

void ZephRWUnicodeProperty::setValue(ZephValue value) {
    // The base record gets the value before the conversion, so a failing ToString stops only the
    // message.
    ZephProperty::setValue(value);
    SendUnicode(getEngine(), mMessageID, value);
}

// Both check bits are forced on whatever the caller passes: attributes of 2 become 2 + 16 + 32 =
// 50.
ZephSecureProperty::ZephSecureProperty(Zeph* engine, const char* name, ZephValue value, int32_t attributes)
    : ZephEngineProperty(engine, name, value, attributes | prReadCheck | prWriteCheck) {}

ZephValue ZephSecureProperty::getValue() {
    if (readCheckFailed()) return nullptr;
    return ZephProperty::getValue();
}

void ZephSecureProperty::setValue(ZephValue value) {
    if (!writeCheckFailed()) ZephProperty::setValue(value);
}

ZephWCharProperty::ZephWCharProperty(Zeph* engine, const char* name, ZephValue value, int32_t attributes, int32_t setID)
    : ZephEngineProperty(engine, name, value, attributes), mSetID(setID) {}

void ZephWCharProperty::setValue(ZephValue value) {
    // The base setter is not called, which is what leaves the stored value alone.
    if (!writeCheckFailed()) SendText(getEngine(), mSetID, value);
}
