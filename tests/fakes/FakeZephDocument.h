#pragma once

// Test doubles of the browser's side of the script engine, built from what the engine expects
// of it: the document that owns a window engine and answers its messages (the document's
// script half), and the application-wide listener that answers resource texts and text
// conversion. Both record what they hear so tests can assert on it.

#include "platform/framework/LListener.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Zeph;
class ZephTypeObject;

// One error or warning report (80000, 80001) as the listener received it.
struct FakeZephReport {
    int32_t message = 0;
    int32_t documentID = 0;
    int32_t kind = 0;
    int32_t startLine = 0;
    int32_t startColumn = 0;
    int32_t endLine = 0;
    int32_t endColumn = 0;
    std::string callID;
    bool hasCallID = false;
    std::u16string text;
};

// UTF-8 resource text as the UTF-16 the engine reads.
std::u16string FakeZephUTF16(const std::string& utf8);
std::string FakeZephUTF8(const std::u16string& utf16);

class FakeZephGlobalListener : public LListener {
public:
    void ListenToMessage(MessageT message, void* data) override;

    std::vector<FakeZephReport> reports;  // runtime warnings
    std::vector<int32_t> messages;        // every id heard, in order
    std::optional<bool> consoleOn;
};

class FakeZephDocument : public LListener {
public:
    enum class Kind { Window, XML };

    explicit FakeZephDocument(int32_t documentID, Kind kind = Kind::Window, Zeph* opener = nullptr,
                              uint32_t timeoutSeconds = 65536);
    ~FakeZephDocument() override;

    void ListenToMessage(MessageT message, void* data) override;

    Zeph* GetEngine() const { return mEngine; }
    // Closes the engine now (ZephControl::closeWindow), as a document going away does.
    void Close();

    // The node wrappers the document's tree holds; marked when the collector asks (80600).
    std::vector<ZephTypeObject*> wrappers;

    // Answers; unset ones leave the engine's presets.
    std::optional<int32_t> historyLength;
    std::optional<bool> slowScriptStop;
    std::optional<bool> allowCrossDocument;
    std::string url;

    std::vector<FakeZephReport> reports;
    std::vector<int32_t> messages;
    int32_t slowScriptQuestions = 0;
    bool engineDeleted = false;

private:
    Zeph* mEngine;
};
