#include "app/shell/AppLoadServices.h"

#include <algorithm>
#include <string>

#include "browser/dialogs/Dialog.h"
#include "document/controller/InternalHTML.h"
#include "platform/framework/LStream.h"
#include "platform/framework/LThread.h"
#include "userdata/bookmarks/GlobalHotlist.h"

struct AppLoadServices::Work {
    std::function<long()> run;
    long result;                      // the answer when the work cannot be done
    AppLoadServices* owner;           // null once the services are gone
    LThread* waiter;                  // suspended until the work is done
    bool done = false;

    void Finish() {
        done = true;
        if (waiter->IsSuspended()) waiter->Resume();
    }
};

AppLoadServices::AppLoadServices() {
    SetLoadServices(this);
}

AppLoadServices::~AppLoadServices() {
    if (&GetLoadServices() == this) SetLoadServices(nullptr);
    // Threads still waiting get the answer of work that could not be done.
    for (Work* work : mQueue) {
        work->owner = nullptr;
        work->Finish();
    }
    if (mRunning != nullptr) mRunning->owner = nullptr;
}

long AppLoadServices::OnMainThread(std::function<long()> inWork, long inIfNotDone) {
    LThread* waiter = LThread::GetCurrentThread();
    if (LThread::InMainThread() || waiter == nullptr) return inWork();  // no thread of ours to hold
    Work work{std::move(inWork), inIfNotDone, this, waiter};
    // A download deleted while it waits is unwound from the wait: its work leaves the queue
    // (or, when it is being done, is no longer answered).
    struct Guard {
        Work& work;
        ~Guard() {
            if (work.owner == nullptr) return;
            std::erase(work.owner->mQueue, &work);
            if (work.owner->mRunning == &work) work.owner->mRunning = nullptr;
        }
    } guard{work};
    mQueue.push_back(&work);
    StartRepeating();
    while (!work.done) waiter->Suspend();
    return work.result;
}

void AppLoadServices::SpendTime(const EventRecord&) {
    if (!LThread::InMainThread() || mRunning != nullptr) return;  // one at a time, never nested
    while (!mQueue.empty()) {
        mRunning = mQueue.front();
        mQueue.erase(mQueue.begin());
        const std::function<long()> run = mRunning->run;  // the waiter may be gone when it returns
        const long result = run();
        if (mRunning != nullptr) {
            mRunning->result = result;
            mRunning->Finish();
        }
        mRunning = nullptr;
    }
    StopRepeating();
}

SInt16 AppLoadServices::DialogDo(SInt16 inResourceID) {
    return SInt16(OnMainThread([inResourceID] { return long(Dialog::Do(inResourceID)); }, msg_Cancel));
}

void AppLoadServices::StartBookmarkCheck(const char* inURL) {
    OnMainThread([url = std::string(inURL != nullptr ? inURL : "")] {
        GlobalHotlist::StartCheck(url.c_str());
        return 0L;
    }, 0);
}

void AppLoadServices::SetBookmarkCheckResults(const char* inURL, SInt64 inModified, long inStatus) {
    OnMainThread([url = std::string(inURL != nullptr ? inURL : ""), inModified, inStatus] {
        GlobalHotlist::SetCheckResults(url.c_str(), inModified, SInt32(inStatus));
        return 0L;
    }, 0);
}

std::unique_ptr<LStream> AppLoadServices::FolderPage(CURL& inFolderURL) {
    return InternalHTML::Folder(inFolderURL);
}

std::unique_ptr<LStream> AppLoadServices::VolumesPage() {
    return InternalHTML::MacVolumes();
}
