#pragma once

// A stand-in for the load scheduler's bookmark check requests, built from what the bookmark
// checks ask of it: it records each request (URL, user, password, realm) and answers nothing
// on its own; the test reports results through GlobalHotlist::StartCheck and SetCheckResults
// as the scheduler would. Constructing one installs it; destroying it puts the previous back.

#include "userdata/bookmarks/GlobalHotlist.h"

#include <string>
#include <vector>

class RecordingHotlistCheckService : public HotlistCheckService {
public:
    struct Request {
        std::string url;
        std::string user;
        std::string password;
        std::string realm;
    };

    RecordingHotlistCheckService();
    ~RecordingHotlistCheckService() override;

    bool StartCheck(const char* url, const char* user, const char* password, const char* realm) override;
    void StopCheck() override { ++stops; }
    bool IsChecking() override { return checking; }

    std::vector<Request> requests;
    int stops = 0;
    bool checking = false;

private:
    HotlistCheckService* mPrevious;
};
