/*
 * Puts host-bound property records on a script object and checks both ends: the value a script
 * read gives and the message block the browser side receives. A test picks the block type through
 * the recorder's kind, adds a record, then goes through Get and Put; the recorder logs or answers
 * the messages that result, and the test compares the logs. Kind and record class have to match,
 * because the block arrives as an untyped pointer. Error state is shared, so a refusal is reset
 * before the next check.
 */
#include "tests/zeph/ZephTestSupport.h"

#include "platform/framework/LListener.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"

#include <cstring>
#include <string>
#include <vector>

// The host-bound property records, against a browser that records every message and answers
// from its fields.

namespace {

// kGet is also the lower bound of the recorder's message filter, so kSet has to lie above it or
// writes would go unrecorded.
enum : int32_t { kGet = 81001, kSet = 81002 };

class RecordingHost final : public LListener {
public:
    void ListenToMessage(MessageT message, void* data) override {
        if (message < kGet) return;  // the engine's own messages
        messages.push_back(int32_t(message));
        switch (kind) {
            case Kind::Char:
                if (message == kGet) {
                    auto* block = static_cast<ZephHostCharGet*>(data);
                    documents.push_back(block->documentID);
                    if (answer) {
                        // The size counts the terminator, which the copy of size() + 1 bytes
                        // brings along: "first" takes 6 bytes.
                        block->text = ZephMemory::allocChar(int32_t(text.size()) + 1);
                        std::memcpy(block->text, text.c_str(), text.size() + 1);
                    }
                } else {
                    auto* block = static_cast<ZephHostCharSet*>(data);
                    documents.push_back(block->documentID);
                    sent.push_back(block->text);
                }
                break;
            case Kind::Unicode:
                if (message == kGet) {
                    auto* block = static_cast<ZephHostUnicodeGet*>(data);
                    if (answer) {
                        // No terminator here, since the length travels in the block beside the
                        // units.
                        block->units = ZephMemory::allocUnicode(int32_t(units.size()));
                        std::memcpy(block->units, units.data(), units.size() * sizeof(char16_t));
                        block->length = int32_t(units.size());
                    }
                } else {
                    auto* block = static_cast<ZephHostUnicodeSet*>(data);
                    sentUnits.emplace_back(block->units, size_t(block->length));
                }
                break;
            case Kind::Int32: {
                auto* block = static_cast<ZephHostInt32*>(data);
                // Without an answer the value stays as the record set it up, which lets a test see
                // the record's own default.
                if (message == kGet && answer) *block->value = number;
                if (message == kSet) sent.push_back(std::to_string(*block->value));
                break;
            }
            case Kind::Bool:
                if (answer) *static_cast<ZephHostBool*>(data)->flag = 1;
                break;
            case Kind::IDInt32: {
                auto* block = static_cast<ZephHostIDInt32*>(data);
                documents.push_back(block->documentID);
                // The answer is made from the object id, so 40 proves that id 4 travelled in the
                // block.
                if (answer) *block->value = block->objectID * 10;
                break;
            }
            case Kind::String: {
                auto* block = static_cast<ZephHostString*>(data);
                capacities.push_back(block->capacity);
                if (answer) {
                    // A browser writes what the block says fits: the text cut to capacity - 1
                    // characters, then the terminator.
                    const size_t kept = std::min<size_t>(text.size(), size_t(block->capacity - 1));
                    std::memcpy(block->buffer, text.data(), kept);
                    block->buffer[kept] = 0;
                }
                break;
            }
        }
    }

    // Selects the cast in ListenToMessage; it has to be set before the record under test sends, or
    // the block would be read as the wrong type.
    enum class Kind { Char, Unicode, Int32, Bool, IDInt32, String } kind = Kind::Char;
    bool answer = true;
    std::string text;
    std::u16string units;
    int32_t number = 0;
    std::vector<int32_t> messages;
    // Filled by the Char and IDInt32 blocks, the two whose document id is logged.
    std::vector<int32_t> documents;
    std::vector<int32_t> capacities;  // of the text buffers handed out
    std::vector<std::string> sent;
    std::vector<std::u16string> sentUnits;
};

class ZephHostProperties : public ZephTest {
protected:
    // The document comes first because the engine is taken from it; that engine is then made
    // active, so script access runs on behalf of document 7. The object is locked because this
    // fixture's pointer is not a reference the collector could follow.
    void SetUp() override {
        ZephTest::SetUp();
        document = std::make_unique<FakeZephDocument>(7);
        engine = document->GetEngine();
        engine->AddListener(&host);
        active = std::make_unique<StActiveEngine>(engine);
        object = new ZephTypeObject(engine, nullptr);
        ZephControl::gcLock(object);
    }
    // Undoes SetUp in reverse: the object is unlocked and the active engine released while the
    // document still exists.
    void TearDown() override {
        ZephControl::gcUnlock(object);
        active.reset();
        document.reset();
        ZephTest::TearDown();
    }

    // Adds the record and answers what a script read of it gives.
    ZephValue Read(ZephProperty* record) {
        object->addProperty(record);
        return object->Get(record->getName());
    }

    // The engine keeps a pointer to this listener, so it has to outlive the document, which
    // TearDown destroys first.
    RecordingHost host;
    std::unique_ptr<FakeZephDocument> document;
    std::unique_ptr<StActiveEngine> active;
    Zeph* engine = nullptr;
    ZephTypeObject* object = nullptr;
};

}  // namespace

TEST_F(ZephHostProperties, TextPropertiesAskOnEveryReadAndSendEveryWrite) {
    host.text = "first";
    ZephValue value = Read(new ZephHostCharProperty(engine, "title", 0, kGet, kSet));
    EXPECT_EQ(Text(value), "first");
    host.text = "second";
    EXPECT_EQ(Text(object->Get("title")), "second");  // nothing is kept
    object->Put("title", new ZephTypeString(engine, "caf\xE9"), 0, true);
    // U+4E2D does not fit the one-byte text of a Char block, so the write arrives as the six
    // characters of its escape followed by x; the byte E9 of the write before passes unchanged.
    ZephValue wide = new ZephTypeString(engine, const_cast<char16_t*>(u"\u4E2Dx"), 2, true);
    object->Put("title", wide, 0, true);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"caf\xE9", "\\u4E2Dx"}));
    // Two reads and two writes, and the document's id 7 goes with each.
    EXPECT_EQ(host.documents, (std::vector<int32_t>{7, 7, 7, 7}));
    host.answer = false;
    EXPECT_EQ(object->Get("title"), ZephValue(ZephGlobals::globalEmptyString));  // unanswered: empty

    host.kind = RecordingHost::Kind::Unicode;
    host.answer = true;
    host.units = u"\u00E9t\u00E9";
    object->addProperty(new ZephHostUnicodeProperty(engine, "status", 0, kGet, kSet));
    ZephValue status = object->Get("status");
    ASSERT_TRUE(status.isString());
    EXPECT_EQ(std::u16string(status.asString()->getUnicode(), 3), u"\u00E9t\u00E9");
    object->Put("status", ZephValue::number(12.5), 0, true);
    EXPECT_EQ(host.sentUnits, (std::vector<std::u16string>{u"12.5"}));
}

TEST_F(ZephHostProperties, NumberAndFlagPropertiesAndTheReadOnlyClasses) {
    host.kind = RecordingHost::Kind::Int32;
    host.number = -42;
    EXPECT_EQ(Read(new ZephInt32Property(engine, "width", 0, kGet, kSet)), ZephValue::number(-42));
    // The string is converted to a number and cut to an integer: 300.7 goes out as 300.
    object->Put("width", new ZephTypeString(engine, "300.7"), 0, true);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"300"}));
    // The host's number is still -42, so the 0 below shows that the earlier answer was not kept.
    host.answer = false;
    EXPECT_EQ(object->Get("width"), ZephValue::number(0));

    // Read-only: the record refuses any write that reaches it with runtime error 23 and sends
    // nothing.
    object->addProperty(new ZephInt32Property(engine, "height", 0, kGet, 0));
    // Both refused writes are measured against this count, since no read happens in between.
    const size_t before = host.messages.size();
    object->Put("height", ZephValue::number(1), 0, true);
    EXPECT_TRUE(ZephErrors::isError());
    // Reset here, or the flag write below would pass its check on this error.
    ZephErrors::resetError();
    host.kind = RecordingHost::Kind::Bool;
    host.answer = true;
    object->addProperty(new ZephROBoolProperty(engine, "online", 0, kGet));
    object->Put("online", ZephValue::boolean(false), 0, true);
    EXPECT_TRUE(ZephErrors::isError());
    ZephErrors::resetError();
    EXPECT_EQ(host.messages.size(), before);
    EXPECT_EQ(object->Get("online"), ZephGlobals::globalTrue);
    host.answer = false;
    EXPECT_EQ(object->Get("online"), ZephGlobals::globalFalse);

    // Per-object answers are application-wide: document id -1.
    host.kind = RecordingHost::Kind::IDInt32;
    host.answer = true;
    host.documents.clear();
    EXPECT_EQ(Read(new ZephROIDInt32Property(engine, "count", 0, kGet, 4)), ZephValue::number(40));
    EXPECT_EQ(host.documents, (std::vector<int32_t>{-1}));

    // A 255-character answer comes back whole; an overlong one is cut at 255.
    host.kind = RecordingHost::Kind::String;
    host.text = std::string(255, 'v');
    ZephValue version = Read(new ZephROStringProperty(engine, "version", 0, kGet));
    ASSERT_TRUE(version.isString());
    EXPECT_EQ(version.asString()->getLength(), 255);
    host.text = std::string(400, 'w');
    EXPECT_EQ(object->Get("version").asString()->getLength(), 255);
    // The buffer comes with its size, so the answering side knows where to stop.
    EXPECT_EQ(host.capacities, (std::vector<int32_t>{256, 256}));
}

TEST_F(ZephHostProperties, StoredValueClassesKeepOrNotifyTheirValue) {
    host.kind = RecordingHost::Kind::Unicode;
    // This class is given no read message: reads are served from the record, and a write both
    // stores the value and notifies the browser with its text.
    object->addProperty(new ZephRWUnicodeProperty(engine, "name", 0, kSet));
    EXPECT_EQ(object->Get("name"), ZephValue(ZephGlobals::globalEmptyString));
    object->Put("name", ZephValue::number(5), 0, true);
    EXPECT_EQ(object->Get("name"), ZephValue::number(5));  // the value itself, not its text
    EXPECT_EQ(host.sentUnits, (std::vector<std::u16string>{u"5"}));

    host.kind = RecordingHost::Kind::Char;
    ZephValue location = new ZephTypeObject(engine, nullptr);
    // Here a write just notifies: the text goes to the browser while reads go on giving the object
    // passed at construction.
    object->addProperty(new ZephWCharProperty(engine, "location", location, 0, kSet));
    object->Put("location", new ZephTypeString(engine, "http://example.test/"), 0, true);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"http://example.test/"}));
    EXPECT_EQ(object->Get("location"), location);  // the stored object stays
}

TEST_F(ZephHostProperties, AccessChecksGuardTheCheckedClasses) {
    // The refusals below depend on this policy bit, so the test stops at once if it is off.
    ASSERT_EQ(ZephSecurity::activePolicies & 1, 1);
    FakeZephDocument other(8);
    other.allowCrossDocument = false;
    // Both documents refuse, so script running for document 7 cannot reach the checked properties
    // of document 8.
    document->allowCrossDocument = false;
    auto* foreign = new ZephTypeObject(other.GetEngine(), nullptr);
    ZephControl::gcLock(foreign);
    foreign->addProperty(new ZephSecureProperty(other.GetEngine(), "secret", ZephValue::number(1), 0));
    foreign->addProperty(new ZephROCharProperty(other.GetEngine(), "text", prReadCheck, kGet));
    foreign->addProperty(new ZephInt32Property(other.GetEngine(), "open", prReadCheck, kGet, kSet));

    EXPECT_FALSE(foreign->Get("secret"));  // refused, runtime error 25 pending
    EXPECT_TRUE(ZephErrors::isError());
    ZephErrors::resetError();
    foreign->Put("secret", ZephValue::number(2), 0, true);
    ZephErrors::resetError();
    EXPECT_FALSE(foreign->Get("text"));
    ZephErrors::resetError();
    EXPECT_TRUE(host.messages.empty());                     // nothing reached the browser
    EXPECT_EQ(foreign->Get("open"), ZephValue::number(0));  // this class never checks
    EXPECT_FALSE(ZephErrors::isError());

    // Opening the active document is enough for the read to pass, though the other document still
    // refuses.
    document->allowCrossDocument = true;
    EXPECT_EQ(foreign->Get("secret"), ZephValue::number(1));  // the write was not stored
    // Unlocked before other goes out of scope at the end of the test.
    ZephControl::gcUnlock(foreign);
}
