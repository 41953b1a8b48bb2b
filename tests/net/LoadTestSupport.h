#pragma once

// Helpers of the loading tests: a listener that writes down every message it hears, a
// fixture that keeps the scheduler's settings, and a pump that turns the event loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "foundation/settings/Preferences.h"
#include "net/http/HTTPFetch.h"
#include "net/load/Download.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/RequestHelper.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "tests/fakes/FakeLoadServices.h"
#include "tests/support/Deadline.h"

// Messages as short texts: "75004 5@0" for a block of 5 bytes at offset 0, "75023 200" for a
// status, "75009 text/html" for a type; the others by number alone. The body is collected.
class RecordingListener : public LListener {
public:
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_BroadcasterDied) return;
        std::string entry = std::to_string(inMessage);
        switch (inMessage) {
            case msg_DownloadData: {
                const auto* buffer = static_cast<const DownloadBuffer*>(ioParam);
                entry += " " + std::to_string(buffer->length) + "@" + std::to_string(buffer->offset);
                body.append(buffer->data, size_t(buffer->length));
                break;
            }
            case msg_DownloadGone:
            case msg_DownloadSecure:
            case msg_DownloadEndData:
            case msg_DownloadStatusCode: entry += " " + std::to_string(*static_cast<long*>(ioParam)); break;
            case msg_DownloadMIMEType:
                entry += " " + std::string(ioParam != nullptr ? static_cast<const char*>(ioParam) : "(null)");
                break;
            case msg_DownloadRate: rates.push_back(*static_cast<long*>(ioParam)); break;
            case msg_DownloadTimeLeft: timesLeft.push_back(*static_cast<long*>(ioParam)); break;
            case msg_DownloadStatusText:
                statusTexts.push_back(static_cast<const char*>(ioParam));
                statusTextsAt.push_back(messages.size());
                break;
            case msg_DownloadProgress: {
                const auto* progress = static_cast<const DownloadProgress*>(ioParam);
                entry += " " + std::to_string(progress->bytesDone) + "/" + std::to_string(progress->total);
                break;
            }
            case msg_DownloadNetworkError: {
                const auto* error = static_cast<const DownloadNetworkError*>(ioParam);
                entry += " " + std::to_string(error->code);
                break;
            }
            case msg_DownloadAskingDocument:
                if (document != nullptr) *static_cast<void**>(ioParam) = document;
                break;
            case msg_DownloadAskerURL:
                if (!askerURL.empty()) *static_cast<const char**>(ioParam) = askerURL.c_str();
                break;
            default: break;
        }
        if (inMessage != msg_DownloadBytesDone && inMessage != msg_DownloadRate && inMessage != msg_DownloadTimeLeft &&
            inMessage != msg_DownloadStatusText && inMessage != msg_DownloadExpectedLength)
            messages.push_back(entry);
        if (inMessage == msg_DownloadGone) gone = true;
    }

    // The messages joined by ", ".
    std::string Trace() const {
        std::string text;
        for (const std::string& m : messages) text += (text.empty() ? "" : ", ") + m;
        return text;
    }

    std::vector<std::string> messages;
    std::vector<long> rates;
    std::vector<long> timesLeft;
    std::vector<std::string> statusTexts;
    std::vector<size_t> statusTextsAt;  // for each status text, how many messages came before it
    std::string body;
    bool gone = false;
    void* document = nullptr;
    std::string askerURL;
};

// The load services with the real HTTP fetch, for tests that talk to loopback servers.
class RealHTTPServices : public FakeLoadServices {
public:
    bool GetFromHTTP(Download& ioDownload) override { return FetchHTTP(ioDownload); }
};

class LoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const UInt8 saved[] = {Preferences::sMultipleConnection, Preferences::sNumConnection,
                               Preferences::sNumDLMConnection,   Preferences::sNumResConnection,
                               Preferences::sOfflineMode,        Preferences::sSecurePrgStart};
        std::copy(std::begin(saved), std::end(saved), mSaved);
        GlobalDownloadManager::Initialize();
        mHelper.StartIdling();
    }
    void TearDown() override {
        // No test may leave a thread or a request behind.
        EXPECT_TRUE(
            PumpUntil([] { return !GlobalDownloadManager::sStarter->IsBusy() && Download::sDownloads.Count() == 0; }));
        GlobalDownloadManager::Finalize();
        EXPECT_EQ(LThread::CountThreads(), 0);
        Preferences::sMultipleConnection = mSaved[0];
        Preferences::sNumConnection = mSaved[1];
        Preferences::sNumDLMConnection = mSaved[2];
        Preferences::sNumResConnection = mSaved[3];
        Preferences::sOfflineMode = mSaved[4];
        Preferences::sSecurePrgStart = mSaved[5];
    }

    // One turn of the event loop: repeaters, idlers, then the other threads.
    static void Turn(EventKind inWhat = nullEvent) {
        EventRecord event;
        event.what = inWhat;
        LPeriodical::DevoteTimeToRepeaters(event);
        if (inWhat == nullEvent) LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    // Turns the loop until inDone; gives up only after both the turns and a minute have passed,
    // since on a loaded machine the threads may get few of the turns.
    static bool PumpUntil(const std::function<bool()>& inDone, int inMaxTurns = 20000) {
        const auto patience = TestDeadlineFromNow();
        for (int i = 0; i < inMaxTurns || std::chrono::steady_clock::now() < patience; ++i) {
            if (inDone()) return true;
            Turn();
        }
        return inDone();
    }
    static SInt32 Running() { return SInt32(GlobalDownloadManagerStarter::sDownloads.Count()); }

    FakeLoadServices mServices;
    RequestHelper mHelper;
    UInt8 mSaved[6] = {};
};
