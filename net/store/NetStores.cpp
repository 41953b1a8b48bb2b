#include "net/store/NetStores.h"

#include "net/load/Download.h"
#include "net/load/RequestHelper.h"
#include "net/store/WWWAuth.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/store/Proxy.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/toolbox/Clock.h"

#include <map>
#include <vector>

namespace {

// One open cache entry for one pass of a request; closed when the pass lets it go.
class CacheEntry final : public HTTPCacheEntry {
public:
    CacheEntry(void* inEntry, bool inMustFetch) : mEntry(inEntry), mMustFetch(inMustFetch) {}
    ~CacheEntry() override {
        const std::string url = GlobalCache::GetURL(mEntry) ? GlobalCache::GetURL(mEntry) : "";
        GlobalCache::CloseFile(mEntry, false);
        // An answer that may not be kept leaves nothing behind.
        if (mNotKept && !url.empty()) GlobalCache::Remove(url.c_str());
    }

    bool MustFetch() override { return mMustFetch; }
    bool ShouldCheckForUpdate() override { return GlobalCache::ShouldCheckForUpdate(mEntry); }
    SInt16 GetStatus() override {
        switch (GlobalCache::GetStatus(mEntry)) {
            case kCacheEntryComplete: return kKept;
            case kCacheEntryNew: return kAborted;
            default: return kOther;
        }
    }
    void SetStatus(SInt16 inStatus) override {
        mNotKept = inStatus == kNotKept;
        GlobalCache::SetStatus(mEntry, inStatus == kKept      ? kCacheEntryComplete
                                       : inStatus == kAborted ? kCacheEntryNew
                                                              : kCacheEntryFailed);
    }
    long GetResponseCode() override { return GlobalCache::GetResponseCode(mEntry); }
    void SetResponseCode(long inCode) override { GlobalCache::SetResponseCode(mEntry, UInt16(inCode)); }
    SInt64 GetFileSize() override { return GlobalCache::GetFileSize(mEntry); }
    SInt64 GetLastModifiedDate() override { return GlobalCache::GetLastModifiedDate(mEntry); }
    std::string GetEtag() override { return Text(GlobalCache::GetEtag(mEntry)); }
    std::string GetContentType() override { return Text(GlobalCache::GetContentType(mEntry)); }
    std::string GetContentEncoding() override { return Text(GlobalCache::GetContentEncoding(mEntry)); }
    std::unique_ptr<LStream> OpenData() override {
        FSSpec file;
        if (GlobalCache::GetFileSize(mEntry) <= 0 || !GlobalCache::GetFSSpec(mEntry, file)) return nullptr;
        try {
            auto stream = std::make_unique<LFileStream>(file);
            stream->OpenDataFork(fsRdPerm);
            return stream;
        } catch (const LException&) {
            return nullptr;
        }
    }
    // The first block of an answer replaces what the entry held; the others follow it.
    void Write(const void* inData, long inLength) override {
        GlobalCache::SetFileData(mEntry, mWritten ? -1 : 0, static_cast<const char*>(inData), inLength);
        mWritten = true;
    }
    void SetContentType(const char* inType) override { GlobalCache::SetContentType(mEntry, inType); }
    void SetContentEncoding(const char* inValue) override { GlobalCache::SetContentEncoding(mEntry, inValue); }
    void SetLastModifiedDate(SInt64 inDate) override { GlobalCache::SetLastModifiedDate(mEntry, inDate); }
    void SetEtag(const char* inTag) override { GlobalCache::SetEtag(mEntry, inTag); }
    void SetContentDisposition(const char* inValue) override { GlobalCache::SetContentDisposition(mEntry, inValue); }
    void SetRefresh(const char* inValue) override { GlobalCache::SetRefresh(mEntry, inValue); }
    void SetLocation(const char* inValue) override { GlobalCache::SetLocation(mEntry, inValue); }

private:
    static std::string Text(const char* inText) { return inText ? inText : ""; }

    void* mEntry;
    bool mMustFetch;
    bool mWritten = false;
    bool mNotKept = false;
};

NetStores sStores;
Proxy& TheProxy() { return Proxy::Get(); }

// The user's answer to a credentials question, asked on the main thread while the download's
// thread waits. False when cancelled, when the download ends meanwhile or asks no user.
bool AskUser(Download& ioDownload, const HTTPAuthenticator::Question& inQuestion,
             HTTPAuthenticator::Answer& outAnswer) {
    if (ioDownload.NoCredentialDialog() || ioDownload.IsSilent() || ioDownload.IsAborted()) return false;
    std::string url;
    if (inQuestion.proxy) {
        url = "http://" + inQuestion.host + "/";
    } else if (const char* text = ioDownload.GetURL().GetURLwoFragment()) {
        CURL plain(text);
        plain.SetUserName(nullptr);
        plain.SetPassword(nullptr);
        url = plain.GetURL() != nullptr ? plain.GetURL() : "";
    }
    ioDownload.ClearAuthAnswer();
    if (!ioDownload.AddRequest(nullptr, kRequestCredentials, url.c_str(), inQuestion.realm.c_str(),
                               long(inQuestion.realm.size())))
        return false;
    ioDownload.Suspend();
    if (ioDownload.IsAborted() || ioDownload.NoCredentialDialog()) return false;
    outAnswer.user = ioDownload.GetAuthUser();
    outAnswer.password = ioDownload.GetAuthPassword();
    outAnswer.save = ioDownload.GetAuthSave();
    ioDownload.ClearAuthAnswer();
    return true;
}

// One authenticator per download, for all its passes: the challenge it answers and how often
// it asked. Kept by transaction number, and dropped once its download has ended.
struct Authenticators {
    struct Slot {
        Download* download;
        std::unique_ptr<HTTPAuthenticator> authenticator;
    };
    std::map<UInt32, Slot> slots;

    HTTPAuthenticator& For(Download& ioDownload) {
        for (auto it = slots.begin(); it != slots.end();)
            it = Download::IsLive(it->second.download) && it->second.download->GetTransactionID() == it->first
                     ? std::next(it)
                     : slots.erase(it);
        Slot& slot = slots[ioDownload.GetTransactionID()];
        if (!slot.authenticator) {
            Download* download = &ioDownload;
            slot.download = download;
            slot.authenticator = std::make_unique<HTTPAuthenticator>(
                ioDownload.GetURL(),
                [download](const HTTPAuthenticator::Question& inQuestion, HTTPAuthenticator::Answer& outAnswer) {
                    return AskUser(*download, inQuestion, outAnswer);
                },
                [](CURL& inURL, std::string& outHost, UInt16& outPort) {
                    return TheProxy().FindProxy(inURL, outHost, outPort, true) == kProxyHTTP;
                });
        }
        return *slot.authenticator;
    }
};

Authenticators sAuthenticators;

const char* MethodOf(Download& ioDownload) {
    if (ioDownload.IsHeadOnly()) return "HEAD";
    return ioDownload.GetURL().GetPostData() != nullptr ? "POST" : "GET";
}

}  // namespace

void NetStores::SetProxyAuthHeader(Download& ioDownload, LHTTPMessage& ioMessage) {
    sAuthenticators.For(ioDownload).SetProxyAuthHeader(ioMessage, MethodOf(ioDownload));
}

void NetStores::SetAuthHeader(Download& ioDownload, LHTTPMessage& ioMessage) {
    sAuthenticators.For(ioDownload).SetAuthHeader(ioMessage, MethodOf(ioDownload));
}

bool NetStores::Authentification(Download& ioDownload, LHTTPResponse& inResponse) {
    // The credentials go into the download's URL but are not announced with it: listeners
    // show and keep URLs, and a password must not end up in the address field or the history.
    return sAuthenticators.For(ioDownload).Authentification(inResponse);
}

bool NetStores::FTPAuthentification(Download& ioDownload) {
    // FTP has no realms: the credentials are the host's (and port's), kept under "ftp".
    return sAuthenticators.For(ioDownload).Authentification(std::string(), false);
}

std::unique_ptr<HTTPCacheEntry> NetStores::OpenCacheEntry(Download& ioDownload, bool inCreate) {
    CURL& url = ioDownload.GetURL();
    const char* text = url.GetURLwoFragment();
    if (!text) return nullptr;
    unsigned char needsData = false;
    // A visit from the cache page does not make its entries newer. An entry is never replaced
    // by a second one of the same URL: a download-manager request refills the one there is.
    void* entry =
        GlobalCache::OpenFile(text, url.GetPostData(), inCreate, needsData, false, !ioDownload.IsFromCachePage());
    if (!entry) return nullptr;
    return std::make_unique<CacheEntry>(entry, needsData);
}

void NetStores::TrimCache() { GlobalCache::AdjustSize(); }

bool NetStores::GetCookies(CURL& inURL, std::string& outText) {
    std::vector<char> buffer(16384);
    const bool found = Cookie::Get(&inURL, buffer.data(), long(buffer.size()), false);
    outText = found ? buffer.data() : "";
    return found;
}

HTTPProxyChoice NetStores::FindProxy(CURL& inURL) {
    HTTPProxyChoice choice;
    switch (TheProxy().FindProxy(inURL, choice.host, choice.port, false)) {
        case kProxyHTTP: choice.kind = HTTPProxyChoice::kHTTPProxy; break;
        case kProxySOCKS: choice.kind = HTTPProxyChoice::kSOCKS; break;
        case kProxyFTP: choice.kind = HTTPProxyChoice::kFTPProxy; break;
        default:
            choice.kind = HTTPProxyChoice::kDirect;
            choice.host.clear();
            choice.port = 0;
            break;
    }
    return choice;
}

void InstallNetStores() {
    GlobalCache::Initialize();
    GlobalCache::Open();
    Cookie::Load();
    SetHTTPStores(&sStores);
}

void FinishNetStores() {
    SetHTTPStores(nullptr);
    GlobalCache::Close(false);
    Cookie::RemoveEndOfSessionCookies();
    (void)Cookie::Save();
}
