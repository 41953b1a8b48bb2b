#pragma once

// The document's tests: a recording page view and services, the scheduler running, a fresh
// profile folder for the pages a test writes, and a pump that turns the event loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/tree/Node.h"
#include "document/tree/NodeText.h"
#include "foundation/UnicodeText.h"
#include "net/load/Download.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/RequestHelper.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "tests/fakes/RecordingDocumentView.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/TemporaryProfile.h"

// One tick of the document's heartbeat.
inline void Tick(Document& page) {
    EventRecord event;
    event.what = nullEvent;
    page.SpendTime(event);
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        PinTestFonts();  // pages are laid out, their text measured with the tests' fonts
        DocumentSetup::Initialize();
        GlobalDownloadManager::Initialize();
        mHelper.StartIdling();
    }
    void TearDown() override {
        EXPECT_TRUE(
            PumpUntil([] { return !GlobalDownloadManager::sStarter->IsBusy() && Download::sDownloads.Count() == 0; }));
        GlobalDownloadManager::Finalize();
        DocumentSetup::Finalize();
        EXPECT_EQ(LThread::CountThreads(), 0);
    }

    // One turn of the event loop: repeaters, idlers, then the other threads.
    static void Turn() {
        EventRecord event;
        event.what = nullEvent;
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    static bool PumpUntil(const std::function<bool()>& done, int maxTurns = 20000) {
        for (int i = 0; i < maxTurns; ++i) {
            if (done()) return true;
            Turn();
        }
        return done();
    }

    // Writes a file into the test's folder; its file: URL.
    std::string MakeFile(const std::string& name, const std::string& content) const {
        const std::string path = mProfile.GetPath() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return "file://localhost" + path;
    }

    TemporaryProfile mProfile;
    RecordingDocumentView mView;
    RecordingDocumentServices mServices;
    RequestHelper mHelper;
};

inline std::u16string U16(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The text of a tree, in document order.
inline std::string TreeText(Node* node) {
    std::string out;
    for (; node != nullptr; node = node->GetNextSibling()) {
        if (node->IsTextNode()) {
            auto* text = static_cast<NodeText*>(node);
            char* utf8 = text->GetText() ? UnicodeText::UnicodeToUTF8(text->GetText(), text->GetLength()) : nullptr;
            out += utf8 != nullptr ? utf8 : "";
            std::free(utf8);
        }
        out += TreeText(node->GetFirstChild());
    }
    return out;
}
