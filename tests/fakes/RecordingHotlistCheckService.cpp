#include "tests/fakes/RecordingHotlistCheckService.h"

RecordingHotlistCheckService::RecordingHotlistCheckService() { GlobalHotlist::SetCheckService(this); }

RecordingHotlistCheckService::~RecordingHotlistCheckService() {
    if (GlobalHotlist::sCheckService == this)
        GlobalHotlist::SetCheckService(nullptr);
}

bool RecordingHotlistCheckService::StartCheck(const char* url, const char* user, const char* password,
                                              const char* realm) {
    requests.push_back({url ? url : "", user ? user : "", password ? password : "", realm ? realm : ""});
    return true;
}
