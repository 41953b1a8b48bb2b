/*
 * Carries out, on the main thread, the work that download threads queue in Download::sRequests
 * while they wait. SpendTime pops one request, hands its texts one by one to Serve, which turns to
 * the load services, the download or the top commander, and then wakes the waiting download. A
 * request names its download by a plain pointer, so Download::IsLive is asked before a method is
 * called through it.
 */
#include "net/load/RequestHelper.h"

#include <cstdlib>
#include <exception>
#include <memory>

#include "net/load/Download.h"
#include "net/load/DownloadMessages.h"
#include "net/load/LoadServices.h"
#include "net/url/CURL.h"
#include "platform/framework/LCommander.h"
#include "platform/toolbox/DebugOutput.h"

namespace {

constexpr SInt16 kAnswerOK = 900;

// One text of a request. A failure is reported and skipped: the other texts and the resumption
// of the waiting thread must still happen.
void Serve(Request& ioRequest, const char* inText) {
    LoadServices& services = GetLoadServices();
    try {
        switch (ioRequest.type) {
            case kRequestStoreCookies:
                if (!ioRequest.url.empty() && inText != nullptr) {
                    CURL url(ioRequest.url.c_str());
                    services.StoreCookie(url, inText);
                }
                break;
            case kRequestCredentials: {
                std::string user;
                std::string password;
                bool save = false;
                const SInt16 button = services.Authenticate(ioRequest.url.c_str(), inText, user, password, save);
                // Any other button takes the abort path, so the download hears of a cancelled
                // dialog as well.
                if (button == kAnswerOK)
                    Download::SetAuthUserPasswd(ioRequest.download, ioRequest.url.c_str(), inText, user.c_str(),
                                                password.c_str(), save);
                else
                    Download::AbortAuthorisation(ioRequest.download);
                break;
            }
            case kRequestGoOnline:
                if (Download::IsLive(ioRequest.download)) {
                    CURL url(ioRequest.url.c_str());
                    ioRequest.download->BroadcastMessage(msg_DownloadOffline, &url);
                }
                break;
            case kRequestMenuCommand:
                if (LCommander* top = LCommander::GetTopCommander(); top != nullptr && inText != nullptr)
                    top->ObeyCommand(CommandT(std::atol(inText)), nullptr);
                break;
            default: break;
        }
    } catch (const std::exception& e) {
        DebugMessage((std::string("A request for the main thread failed: ") + e.what() + "\n").c_str());
    } catch (long code) {
        DebugMessage(("A request for the main thread failed: " + std::to_string(code) + "\n").c_str());
    }
}

}  // namespace

RequestHelper* RequestHelper::sSelf = nullptr;

RequestHelper::RequestHelper() { sSelf = this; }

RequestHelper::~RequestHelper() {
    // A helper built later has taken over sSelf, and destroying an older one must leave that
    // pointer alone.
    if (sSelf == this) sSelf = nullptr;
}

void RequestHelper::SpendTime(const EventRecord&) {
    if (mBusy || Download::sRequests.IsEmpty()) return;
    std::unique_ptr<Request> request(static_cast<Request*>(Download::sRequests.Pop()));
    mBusy = true;
    const UInt16 count = request->texts.Count();
    // Texts are numbered from 1. The body runs once even without texts, so a go-online request,
    // which needs just its URL, is served too; with three cookies it runs for 1, 2 and 3.
    for (UInt16 i = 1; i <= std::max<UInt16>(count, 1); ++i) Serve(*request, request->texts.Get(i));
    mBusy = false;
    // Only a download still alive is resumed; Abort or its end removed its requests otherwise.
    Download* download = request->download;
    // The request is freed before the thread goes on, which is why its download pointer was copied
    // out first.
    request.reset();
    if (download != nullptr && Download::IsLive(download) && download->IsSuspended()) download->Resume();
}
