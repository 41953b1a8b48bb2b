/*
 * Answers the load code's service calls with values prepared by a test and records what was asked.
 * The object is the registered load service from construction to destruction, so only one should
 * exist at a time. RunScript is the main path: it finds the steps listed for the download's URL
 * and plays them in order on the download. Some steps end the run early, and others suspend the
 * download or wait until the test releases the URL.
 */
#include "tests/fakes/FakeLoadServices.h"

#include "net/load/Download.h"
#include "net/load/RequestHelper.h"
#include "platform/framework/LException.h"
#include "platform/framework/LStream.h"

FakeLoadServices::FakeLoadServices() { SetLoadServices(this); }

FakeLoadServices::~FakeLoadServices() { SetLoadServices(nullptr); }

void FakeLoadServices::SendMailTo(CURL& inURL) { mails.push_back(inURL.GetURL()); }

SInt16 FakeLoadServices::DialogDo(SInt16 inResourceID) {
    dialogs.push_back("dialog " + std::to_string(inResourceID));
    return dialogAnswer;
}

void FakeLoadServices::NetError(SInt16 inKind, const char* inText, long inCode) {
    // Kind 7 is logged with its code, other kinds with their text, which must then not be null.
    dialogs.push_back("net " + std::to_string(inKind) + " " + (inKind == 7 ? std::to_string(inCode) : inText));
}

SInt16 FakeLoadServices::Authenticate(const char* inURL, const char* inRealm, std::string& outUser,
                                      std::string& outPassword, bool& outSave) {
    dialogs.push_back(std::string("auth ") + inURL + " " + (inRealm != nullptr ? inRealm : ""));
    // The credentials are filled in whatever dialogAnswer says; the caller learns the choice from
    // the return value alone.
    outUser = "user";
    outPassword = "secret";
    outSave = false;
    return dialogAnswer;
}

void FakeLoadServices::StoreCookie(CURL& inURL, const char* inSetCookie) {
    cookies.push_back(std::string(inURL.GetURL()) + "|" + inSetCookie);
}

std::unique_ptr<LStream> FakeLoadServices::FolderPage(CURL& inFolderURL) {
    return folderPage ? folderPage(inFolderURL) : nullptr;
}

bool FakeLoadServices::ResolveScriptURL(void* inDocument, bool inZephScheme, const char* inScript, bool,
                                        std::u16string& outResult) {
    scriptDocuments.push_back(inDocument);
    scriptURLs.push_back(std::string(inZephScheme ? "zeph:" : "js:") + inScript);
    const auto found = scriptResults.find(inScript);
    // The request is already recorded, and outResult stays untouched when no result was prepared.
    if (found == scriptResults.end()) return false;
    outResult = found->second;
    return true;
}

LListener* FakeLoadServices::StartAutoConfigScript() {
    ++autoConfigStarts;
    autoConfigLoading = true;
    return nullptr;
}

bool FakeLoadServices::RunScript(Download& ioDownload) {
    // A copy, because a redirect step rewrites the download's URL while scripts and released are
    // looked up by the original one.
    const std::string url = ioDownload.GetURL().GetURL();
    fetches.push_back(url);
    const auto found = scripts.find(url);
    if (found == scripts.end()) {
        ioDownload.SetStatusCode(0);
        return ioDownload.GetFromInternal("no script for this URL");
    }
    for (const FetchStep& step : found->second) {
        switch (step.kind) {
            case FetchStep::kDeliver: {
                ioDownload.SetStatusCode(step.status);
                ioDownload.SetContentType(step.text.empty() ? nullptr : step.text.c_str());
                ioDownload.BeginSendData(nullptr);
                ioDownload.SetExpectedLength(step.expected);
                for (const std::string& block : step.blocks) {
                    // Checked before each block, since the download can be aborted between them.
                    // The closing calls below still run, so every begun send is ended.
                    if (ioDownload.IsAborted()) break;
                    ioDownload.ReceiveBuffer(block.data(), long(block.size()), -1);
                }
                ioDownload.EndSendData();
                ioDownload.BroadcastStatus(step.status);
                break;
            }
            case FetchStep::kRedirect:
                ioDownload.GetURL().SetURL(step.text.c_str(), long(step.text.size()));
                // Steps after a redirect are not played; the new URL needs its own entry in
                // scripts.
                return false;
            // Yielding lets other threads run, and one of them must set the release or abort the
            // download, or the wait never ends. An abort skips the remaining steps.
            case FetchStep::kWaitRelease:
                while (!released[url] && !ioDownload.IsAborted()) LThread::Yield();
                if (ioDownload.IsAborted()) return true;
                break;
            case FetchStep::kThrow: ThrowOSErr(ExceptionCode(step.code));
            case FetchStep::kStoreCookies: {
                Request* request = nullptr;
                // Each new request is handed the one before it. Suspend is called once after the
                // last, and not at all when there are no blocks.
                for (const std::string& text : step.blocks)
                    request = ioDownload.AddRequest(request, kRequestStoreCookies, url.c_str(), text.c_str(), -1);
                if (request != nullptr) ioDownload.Suspend();
                break;
            }
            case FetchStep::kErrorPage:
                ioDownload.SetStatusCode(step.status);
                return ioDownload.GetFromInternal(step.text.c_str());
            // The step's fields take other roles here: status carries the error kind, code the
            // error code and text the host. The download's own status is fixed at 404.
            case FetchStep::kNetErrorPage: {
                DownloadNetworkError error;
                error.code = step.code;
                error.host = step.text.c_str();
                error.kind = SInt16(step.status);
                ioDownload.SetStatusCode(404);
                return ioDownload.GetInternalNetError(error, false);
            }
            // Fields are reused again: code is the message number, status the total and expected
            // the amount done, so status 500 with expected 200 reports 200 of 500. The record
            // lives only for this call.
            case FetchStep::kConnectionMessage: {
                SProgressMessage progress;
                progress.total = step.status;
                progress.done = step.expected;
                ioDownload.ListenToMessage(MessageT(step.code), &progress);
                break;
            }
            case FetchStep::kAskCredentials:
                if (ioDownload.AddRequest(nullptr, kRequestCredentials, url.c_str(), step.text.c_str(), -1) != nullptr)
                    ioDownload.Suspend();
                // Read after any suspension is over, so it shows the state the answer left behind;
                // it is recorded even if no request was made.
                noCredentialDialogAfterAsking.push_back(ioDownload.NoCredentialDialog());
                break;
        }
    }
    return true;
}
