#include "net/ftp/FTPFetch.h"

#include "net/load/LoadServices.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/AsciiCase.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/ftp/FTPDirectory.h"
#include "net/ftp/LFTPConnection.h"
#include "net/http/HTTPFetch.h"
#include "net/http/HTTPStores.h"
#include "net/load/Download.h"
#include "net/url/MIMEType.h"
#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LStream.h"
#include "platform/net/LDynamicBuffer.h"
#include "platform/net/NetErrors.h"
#include "platform/toolbox/Clock.h"

namespace {

// The transfer buffer is drained at every block, so it stays in memory.
constexpr SInt64 kFileBufferMemory = 1 << 20;
// A listing stays in memory up to here, then goes to a temporary file.
constexpr SInt64 kListingBufferMemory = 1 << 20;

int HexValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" and two hexadecimal digits as the byte they give.
std::string Decode(const std::string& inPath) {
    std::string out;
    for (size_t i = 0; i < inPath.size(); ++i) {
        if (inPath[i] == '%' && i + 2 < inPath.size() && HexValue(inPath[i + 1]) >= 0 && HexValue(inPath[i + 2]) >= 0) {
            out += char(HexValue(inPath[i + 1]) * 16 + HexValue(inPath[i + 2]));
            i += 2;
        } else {
            out += inPath[i];
        }
    }
    return out;
}

// A path longer than 3 characters is decoded.
std::string DecodePath(const std::string& inPath) { return inPath.size() <= 3 ? inPath : Decode(inPath); }

// Turns the file's data into the download's blocks as the connection reports it: the type
// and the begin of data with the first bytes, then every block at its offset.
class FileReader : public LListener {
public:
    FileReader(Download& ioDownload, LFTPConnection& inConnection, LDynamicBuffer& ioBuffer, HTTPCacheEntry* inEntry)
        : mDownload(ioDownload), mConnection(inConnection), mBuffer(ioBuffer), mEntry(inEntry) {}

    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage != msg_FTPReceiving || ioParam == nullptr || mBuffer.GetBufferLength() == 0) return;
        const auto* progress = static_cast<const SProgressMessage*>(ioParam);
        if (progress->total > 0) mTotal = progress->total;
        Drain();
    }

    // The data still in the buffer; an empty file begins and ends here.
    void Finish() {
        if (mBuffer.GetBufferLength() > 0 || !mBegan) Drain();
    }
    bool Began() const { return mBegan; }

private:
    void Drain() {
        const std::string bytes = mBuffer.GetBytes();
        mBuffer.ResetBuffer();
        if (!mBegan) Begin(bytes);
        if (bytes.empty()) return;
        if (mEntry != nullptr && mStart == 0) mEntry->Write(bytes.data(), long(bytes.size()));
        mDownload.ReceiveBuffer(bytes.data(), long(bytes.size()), -1);
    }

    void Begin(const std::string& inFirst) {
        mBegan = true;
        mStart = mConnection.GetTransferStart();
        if (mConnection.GetTransferTotal() > 0) mTotal = mConnection.GetTransferTotal();
        mDownload.SetStatusCode(200);
        // The name's type, unless it is a text type or there is none: then what the bytes are.
        const char* type = MIMEType::GetType(mDownload.GetURL());
        if (type == nullptr || MIMEType::IsText(type)) {
            const char* sniffed = inFirst.empty() ? nullptr : MIMEType::GetType(inFirst.data(), long(inFirst.size()));
            type = sniffed != nullptr ? sniffed : (type != nullptr ? type : "application/octet-stream");
        }
        mDownload.SetContentType(type);
        if (mEntry != nullptr && mStart == 0) mEntry->SetContentType(mDownload.GetContentType());
        mDownload.BeginSendData(Download::GetSampleData(inFirst.data(), long(inFirst.size())));
        mDownload.SetBytesDone(long(mStart));
        if (mTotal > 0) {
            mDownload.SetExpectedLength(long(mTotal));
            mDownload.BroadcastLong(msg_DownloadExpectedLength, long(mTotal));
        }
        mDownload.BroadcastLong(msg_DownloadSecure, 0);
    }

    Download& mDownload;
    LFTPConnection& mConnection;
    LDynamicBuffer& mBuffer;
    HTTPCacheEntry* mEntry;
    SInt64 mStart = 0;
    SInt64 mTotal = 0;
    bool mBegan = false;
};

// A server's refusal as the page: its reply, as plain text.
void SendFTPError(Download& ioDownload, const LFTPResponse& inReply) {
    ioDownload.SetStatusCode(200);
    ioDownload.SetContentType("text/html");
    ioDownload.BeginSendData(nullptr);
    ioDownload.BroadcastLong(msg_DownloadSecure, 0);
    const std::string head = "<title>FTP</title><plaintext>";
    DownloadBuffer block;
    block.data = head.data();
    block.length = long(head.size());
    ioDownload.DoSendData(block, false);
    const std::string text =
        std::to_string(inReply.code) + inReply.text.substr(std::min<size_t>(3, inReply.text.size()));
    block.data = text.data();
    block.length = long(text.size());
    ioDownload.DoSendData(block, false);
    ioDownload.EndSendData();
}

bool ServeCached(Download& ioDownload, HTTPCacheEntry& inEntry) {
    std::unique_ptr<LStream> data = inEntry.OpenData();
    if (!data) return false;
    const std::string type = inEntry.GetContentType();
    if (!type.empty()) ioDownload.SetContentType(type.c_str());
    ioDownload.SendData(data.get());
    return true;
}

// The failure of a connection or a transfer: what arrived stays delivered and the listeners
// learn it is not whole; nothing arrived: the error page names the host and the reason.
bool Failed(Download& ioDownload, long inCode, bool inBegan, const std::string& inHost) {
    DownloadNetworkError error;
    error.code = inCode;
    error.host = inHost.c_str();
    if (inBegan) {
        ioDownload.EndSendData();
        if (!ioDownload.IsAborted()) ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
        ioDownload.SetStatusCode(404);
        ioDownload.BroadcastStatus(404);
        return true;
    }
    if (ioDownload.IsAborted()) return true;
    error.kind = NetErrorKind(inCode);
    ioDownload.SetStatusCode(0);
    ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
    ioDownload.GetInternalNetError(error, false);
    return true;
}

// A transfer the server refused, or whose data connection could not be made, may work in the
// other mode; a malformed or stalled answer, or an abort, would not.
bool MayTryTheOtherMode(ExceptionCode inCode) {
    return inCode != kAssertErr && inCode != kReadTimedOutErr && inCode != kRequestAbortedErr &&
           inCode != kPeerClosedErr && inCode != kPeerDroppedErr;
}

// Offline: a cached copy that need not be fetched again, else the offline page.
bool ServeOffline(Download& ioDownload, HTTPStores& stores) {
    if (ioDownload.UsesCache()) {
        if (std::unique_ptr<HTTPCacheEntry> entry = stores.OpenCacheEntry(ioDownload, false))
            if (!entry->MustFetch()) ioDownload.SetStatusCode(ServeCached(ioDownload, *entry) ? 200 : 404);
    }
    if (ioDownload.GetStatusCode() != 200) return ioDownload.GetFromInternal(nullptr);
    ioDownload.BroadcastStatus(200);
    return true;
}

// A cached copy serves when it need not be checked: no reload, not for the download manager,
// and the request prefers the cache or the copy is fresh.
bool MayServeCached(Download& ioDownload, HTTPCacheEntry* entry) {
    return entry != nullptr && !entry->MustFetch() && ioDownload.GetReloadLevel() == 0 &&
           !ioDownload.IsDownloadManager() &&
           (ioDownload.NoRevalidate() || ioDownload.PrefersCache() || !entry->ShouldCheckForUpdate());
}

// Whom to log in as and where: the URL's user (written %-encoded), else anonymous with the
// user's address or the program's; through an FTP proxy, the host goes into the user name.
struct FTPLogin {
    std::string host;
    std::string user;
    std::string password;
    std::string connectHost;
    UInt16 port = 21;
    bool viaProxy = false;
    std::string hostPort;  // what a proxy is given after the user name's "@"

    std::string LoginName() const { return viaProxy ? user + "@" + hostPort : user; }
};

FTPLogin MakeLogin(CURL& url, HTTPStores& stores) {
    FTPLogin login;
    login.host = url.GetHost() != nullptr ? url.GetHost() : "";
    login.user = Decode(url.GetUserName() != nullptr ? url.GetUserName() : "");
    login.password = Decode(url.GetPassword() != nullptr ? url.GetPassword() : "");
    if (login.user.empty() && login.password.empty()) {
        login.user = "anonymous";
        Str255 address = {0};
        if (Preferences::sSecureFTPEmail != 0) UInternetConfig::PP_ICEmailAddress(address);
        login.password = address[0] != 0 ? std::string(reinterpret_cast<const char*>(address + 1), address[0])
                                         : std::string(kAnonymousFTPPassword);
    }
    login.connectHost = login.host;
    login.port = url.GetPort() != 0 ? url.GetPort() : 21;
    login.hostPort = login.host + (url.GetPort() != 0 ? ":" + std::to_string(url.GetPort()) : std::string());
    const HTTPProxyChoice proxy = stores.FindProxy(url);
    login.viaProxy = proxy.kind == HTTPProxyChoice::kFTPProxy;
    if (login.viaProxy) {
        login.connectHost = proxy.host;
        login.port = proxy.port != 0 ? proxy.port : 21;
    }
    return login;
}

// Connects and logs in: a refusal that asks for a user gets the stored or the user's
// credentials. Answers false when the fetch ended here (the refusal's page or the error page
// was sent).
bool LogIn(Download& ioDownload, LFTPConnection& connection, FTPLogin& login, HTTPStores& stores,
           HTTPCacheEntry* entry) {
    CURL& url = ioDownload.GetURL();
    for (;;) {
        try {
            connection.Connect(login.connectHost, login.LoginName(), login.password, std::string(), login.port);
            return true;
        } catch (const LException& e) {
            const LFTPResponse refusal = connection.GetLastReply();
            const long reply = refusal.code;
            if (e.GetErrorCode() == kFTPRefusedErr && (reply == 530 || reply == 332) &&
                !ioDownload.NoCredentialDialog() && !ioDownload.IsAborted() && stores.FTPAuthentification(ioDownload)) {
                login.user = url.GetUserName() != nullptr ? url.GetUserName() : "";
                login.password = url.GetPassword() != nullptr ? url.GetPassword() : "";
                connection.Disconnect();
                continue;
            }
            connection.Disconnect();
            if (entry != nullptr) entry->SetStatus(HTTPCacheEntry::kOther);
            if (e.GetErrorCode() == kFTPRefusedErr && reply != 0) {
                SendFTPError(ioDownload, refusal);
                ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
            } else {
                Failed(ioDownload, e.GetErrorCode(), false, login.host);
            }
            return false;
        }
    }
}

// What the path names: a folder to list (answers "") or a file in its folder (answers its
// name), with the connection moved into the folder.
std::string ChangeToTarget(CURL& url, LFTPConnection& connection) {
    std::string path;
    url.GetPathForOnline(path);
    if (const size_t type = path.rfind(";type="); type != std::string::npos && url.GetFTPTypeCode() != kFTPTypeNone)
        path.erase(type);
    path = DecodePath(path);
    std::string name;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        name = path.substr(slash + 1);
        if (!connection.ChangeDirectory(folder) && !connection.ChangeDirectory(folder.substr(1))) name = path;
    } else {
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    if (!name.empty() && connection.ChangeDirectory(name)) name.clear();
    return name;
}

// A folder: its listing as a page, kept in the cache. A refused mode is tried the other way once.
void SendListing(Download& ioDownload, LFTPConnection& connection, HTTPCacheEntry* entry, bool passive) {
    LDynamicBuffer listing(kListingBufferMemory);
    try {
        connection.ListFolder(listing, passive);
    } catch (const LException& e) {
        if (!MayTryTheOtherMode(e.GetErrorCode()) || ioDownload.IsAborted()) throw;
        listing.ResetBuffer();
        connection.ListFolder(listing, !passive);  // the other mode, once
    }
    std::unique_ptr<LStream> page = ReadFTPDirectory(ioDownload.GetURL(), listing.GetBufferStream());
    ioDownload.SetStatusCode(200);
    ioDownload.SetContentType("text/html");
    if (entry != nullptr) {
        entry->SetContentType("text/html");
        std::string bytes(size_t(page->GetLength()), '\0');
        SInt64 count = SInt64(bytes.size());
        page->GetBytes(bytes.data(), count);
        entry->Write(bytes.data(), long(count));
        entry->SetResponseCode(200);
        entry->SetStatus(HTTPCacheEntry::kKept);
        page->SetMarker(0, streamFrom_Start);
    }
    ioDownload.SendData(page.get());
}

// A file: fetched through the reader (kept in `fileReader` so that a failure can tell whether
// data arrived). A download-manager item goes on where its partial file ends; a refused mode is
// tried the other way once, before any data arrived.
void SendFile(Download& ioDownload, LFTPConnection& connection, const std::string& name, HTTPCacheEntry* entry,
              bool passive, LDynamicBuffer& buffer, std::unique_ptr<FileReader>& fileReader) {
    SInt64 restart = 0;
    if (ioDownload.IsDownloadManager()) {
        DownloadResumeQuery resume;
        ioDownload.BroadcastMessage(msg_DownloadResume, &resume);
        restart = resume.partialSize;
    }
    const char type = ioDownload.GetURL().GetFTPTypeCode() == kFTPTypeASCII ? 'A' : 'I';
    for (int attempt = 0;; ++attempt) {
        fileReader = std::make_unique<FileReader>(ioDownload, connection, buffer, restart == 0 ? entry : nullptr);
        FileReader* reader = fileReader.get();
        connection.AddListener(reader);
        try {
            connection.GetFile(name, buffer, attempt == 0 ? passive : !passive, type, restart);
            reader->Finish();
            break;
        } catch (const LException& e) {
            connection.RemoveListener(reader);
            // Once data arrived, or for the second time, the failure stands.
            if (attempt > 0 || reader->Began() || !MayTryTheOtherMode(e.GetErrorCode()) || ioDownload.IsAborted())
                throw;
            buffer.ResetBuffer();
        }
    }
    if (entry != nullptr) {
        entry->SetResponseCode(200);
        entry->SetStatus(restart == 0 ? HTTPCacheEntry::kKept : HTTPCacheEntry::kOther);
    }
    ioDownload.EndSendData();
}

}  // namespace

bool FetchFTP(Download& ioDownload) {
    ioDownload.SetStatusCode(404);
    HTTPStores& stores = GetHTTPStores();
    CURL& url = ioDownload.GetURL();
    if (Preferences::sOfflineMode != 0) return ServeOffline(ioDownload, stores);

    ioDownload.OpenCacheFile(true);
    HTTPCacheEntry* entry = ioDownload.GetCacheEntry();
    struct CloseEntry {
        Download& download;
        ~CloseEntry() { download.CloseCacheFile(); }
    } closeEntry{ioDownload};
    if (MayServeCached(ioDownload, entry)) {
        ioDownload.SetStatusCode(ServeCached(ioDownload, *entry) ? 200 : 404);
        ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
        return true;
    }

    GetLoadServices().NetworkFetchStarting();
    FTPLogin login = MakeLogin(url, stores);
    LFTPConnection connection;
    connection.AddListener(&ioDownload);
    ioDownload.SetConnection(&connection);
    struct Unpublish {
        Download& download;
        ~Unpublish() { download.SetConnection(nullptr); }
    } unpublish{ioDownload};
    if (!LogIn(ioDownload, connection, login, stores, entry)) return true;

    LDynamicBuffer buffer(kFileBufferMemory);
    std::unique_ptr<FileReader> fileReader;
    try {
        const std::string name = ChangeToTarget(url, connection);
        const bool passive = IConfigUsePassiveFTP();
        if (name.empty())
            SendListing(ioDownload, connection, entry, passive);
        else
            SendFile(ioDownload, connection, name, entry, passive, buffer, fileReader);
    } catch (const LException& e) {
        const bool began = fileReader != nullptr && fileReader->Began();
        if (entry != nullptr)
            entry->SetStatus(ioDownload.IsAborted() ? HTTPCacheEntry::kAborted : HTTPCacheEntry::kOther);
        const bool refused = e.GetErrorCode() == kFTPRefusedErr && !began;
        const LFTPResponse reply = connection.GetLastReply();
        connection.Disconnect();
        if (refused) {
            SendFTPError(ioDownload, reply);
            ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
            return true;
        }
        return Failed(ioDownload, e.GetErrorCode(), began, login.host);
    }
    connection.Disconnect();
    ioDownload.CloseCacheFile();
    stores.TrimCache();
    ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
    return true;
}
