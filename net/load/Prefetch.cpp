/*
 * Requests queued URLs in the background on behalf of one page, whose URL goes along as the
 * referer. Add filters and queues them; SpendTime passes the first to GlobalDownloadManager as a
 * silent inline request, and ListenToMessage hears from the download when the next may go.
 * mRunning holds the object to one request at a time, while the static sNumDL counts started
 * downloads across all instances.
 */
#include "net/load/Prefetch.h"

#include <algorithm>
#include <cstring>

#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"

namespace {

constexpr size_t kMaxPrefetchURL = 255;

}  // namespace

SInt16 Prefetch::sNumDL = 0;

Prefetch::Prefetch(CURL& inPage) {
    const char* page = inPage.GetURL();
    mPageURL = page != nullptr ? page : "";
}

Prefetch::~Prefetch() { Stop(); }

bool Prefetch::IsPrefetchable(const char* inURL) {
    if (inURL == nullptr || std::strchr(inURL, '?') != nullptr) return false;
    // Cut to the same length as in Add, so the extension test judges the text that is queued.
    const std::string url(inURL, std::min(std::strlen(inURL), kMaxPrefetchURL));
    // The extension: after the last "." of the last path segment.
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = url.find('/', hostStart);
    if (pathStart == std::string::npos) return false;  // a host without a path
    // For /docs/v1.2/page.shtml the segment is page.shtml, so the dot in the folder name is passed
    // over and "shtml" is searched for "htm".
    const size_t segment = url.rfind('/') + 1;
    const size_t dot = url.find('.', segment);
    // Without a dot only a trailing slash passes: /docs/ is accepted, /docs is not.
    if (dot == std::string::npos) return url.back() == '/';
    return url.find("htm", dot + 1) != std::string::npos;  // .html, .shtml; not .HTM
}

// Two thirds of the connection setting, rounded down but at least 2: a setting of 8 gives 5, a
// setting of 2 gives 2.
SInt16 Prefetch::Limit() { return SInt16(std::max(2, (2 * int(Preferences::sNumConnection)) / 3)); }

void Prefetch::Add(const char* inURL) {
    if (Preferences::sPrefetch == 0 || !IsPrefetchable(inURL)) return;
    mURLs.Add(std::string(inURL, std::min(std::strlen(inURL), kMaxPrefetchURL)).c_str());
}

void Prefetch::Stop() {
    GlobalDownloadManager::Stop(this);
    mURLs.RemoveAll();
    if (mRunning > 0 && sNumDL > 0) --sNumDL;
    mRunning = 0;
    StopIdling();
}

void Prefetch::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_DownloadStart: ++sNumDL; break;
        case msg_DownloadGone:
            if (sNumDL > 0) --sNumDL;
            if (mRunning > 0) --mRunning;
            break;
        case msg_DownloadStatusText:
            // The page's status line tells of it; nothing it sends may come back here.
            StopListening();
            BroadcastMessage(msg_DownloadStatusText, ioParam);
            StartListening();
            break;
        default: break;
    }
}

void Prefetch::SpendTime(const EventRecord&) {
    if (Preferences::sPrefetch == 0) {
        if (mURLs.Count() > 0) Stop();
        return;
    }
    if (mRunning == 0 && sNumDL <= Limit() && mURLs.Count() > 0) {
        const std::string url = mURLs.Get(1) != nullptr ? mURLs.Get(1) : "";
        // Removed before the tests below, so a URL that is already cached or that the manager
        // refuses is dropped and not tried again at the next call.
        mURLs.Remove(1);
        if (!url.empty() && !GlobalCache::Contains(url.c_str(), nullptr) &&
            GlobalDownloadManager::Add(url.c_str(), mPageURL.c_str(), this, nullptr, 0, true, true))
            ++mRunning;
    }
    if (mURLs.Count() == 0) StopIdling();
}
