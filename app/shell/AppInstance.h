/*
 * Each idle pass hands the requests that Poll returns to the application's OpenRequest, in order,
 * starting as soon as the poller is constructed.
 */
#pragma once

// Polls the channel of later starts on the application's idle passes.

#include <memory>

#include "app/shell/CPPStarterApp.h"
#include "platform/framework/LPeriodical.h"
#include "platform/services/InstanceChannel.h"

class CPPStarterApp::InstancePoller : public LPeriodical {
public:
    InstancePoller(CPPStarterApp& inApp, std::unique_ptr<InstanceChannel> inChannel)
        : mApp(inApp), mChannel(std::move(inChannel)) {
        StartRepeating();
    }
    void SpendTime(const EventRecord&) override {
        for (const std::vector<std::string>& request : mChannel->Poll()) mApp.OpenRequest(request);
    }

private:
    // Held by reference, so the application must outlive the poller.
    CPPStarterApp& mApp;
    std::unique_ptr<InstanceChannel> mChannel;
};
