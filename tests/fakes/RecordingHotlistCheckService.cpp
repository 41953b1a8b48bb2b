/*
 * Stands in as the global bookmark check service while it lives, saving the previous one first, so
 * nested instances must be destroyed in reverse order.
 */
#include "tests/fakes/RecordingHotlistCheckService.h"

RecordingHotlistCheckService::RecordingHotlistCheckService() : mPrevious(GlobalHotlist::sCheckService) {
    GlobalHotlist::SetCheckService(this);
}

RecordingHotlistCheckService::~RecordingHotlistCheckService() { GlobalHotlist::SetCheckService(mPrevious); }

bool RecordingHotlistCheckService::StartCheck(const char* url, const char* user, const char* password,
                                              const char* realm) {
    // Null arguments are stored as empty strings.
    requests.push_back({url ? url : "", user ? user : "", password ? password : "", realm ? realm : ""});
    return true;
}
