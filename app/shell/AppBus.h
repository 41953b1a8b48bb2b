#pragma once

// The browser's interface on the session bus (AppBus.cpp), served on the application's
// repeating passes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CPPStarterApp.h"
#include "platform/framework/LPeriodical.h"
#include "platform/services/DBusService.h"

struct DLItem;

class CPPStarterApp::BusInterface : public LPeriodical, public DBusService::Handler {
public:
    explicit BusInterface(CPPStarterApp& inApp);
    ~BusInterface() override;
    // Owns the bus name and offers the interface; false with the reason when it cannot.
    bool Start(std::string& outError);

    void SpendTime(const EventRecord& inMacEvent) override;
    bool Call(const std::string& inMethod, const std::vector<DBusValue>& inArguments,
              std::vector<DBusValue>& outResults, std::string& outError) override;
    std::optional<DBusValue> GetProperty(const std::string& inName) override;
    bool SetProperty(const std::string& inName, const DBusValue& inValue) override;

private:
    struct Shown {
        std::string url;  // the page last announced as shown
    };
    struct Fetch {
        SInt32 id = 0;
        std::string url;
        std::string path;
        DLItem* item = nullptr;  // the download manager's item; null: done at once
        bool succeeded = false;  // for one done at once
        bool forData = false;    // the file is private and temporary: its data are kept for the caller
    };

    // Closes asked for while a modal dialog was open: a page's alert holds its script on the
    // stack, and the page may not go under it. Done once no dialog is open.
    void CloseWindowNow(SInt32 inID);
    std::vector<SInt32> mPendingCloses;  // window ids; kCloseAll for every browser window

    CPPStarterApp& mApp;
    std::unique_ptr<DBusService> mService;
    std::map<SInt32, Shown> mKnownWindows;
    std::vector<Fetch> mFetches;
    SInt32 mLastFetch = 0;
    std::map<SInt32, std::string> mFetchedData;  // by fetch: the data of ended FetchData calls, until taken
};
