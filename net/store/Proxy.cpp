/*
 * Picks the route for each URL: direct, or through an HTTP, FTP or SOCKS proxy.
 * NeedAutoConfigScript tells when a configuration script has to be fetched; StartScriptDownload
 * then opens the fetch, ListenToMessage gathers the text, and ScriptEnded turns it into the
 * evaluator that FindProxy asks. Without a valid evaluator, FindProxy puts its questions to the
 * Internet settings instead. Script state is split between the instance, the static download flag
 * and the preferences, so these have to change together. SOCKS5Connect stands apart and performs
 * the handshake on an endpoint.
 */
#include "net/store/Proxy.h"

#include "foundation/AsciiCase.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/load/LoadServices.h"
#include "net/url/CURL.h"
#include "platform/framework/LException.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/NameLookup.h"
#include "platform/net/NetErrors.h"
#include "platform/toolbox/PString.h"

#include <cstring>

Proxy* Proxy::self = nullptr;
bool Proxy::sDownloadingScript = false;

namespace {

constexpr SInt16 kAutoConfigAlert = 204;

// The script cannot be used: the Internet settings decide from now on.
void FallBack() {
    GetLoadServices().DialogDo(kAutoConfigAlert);
    // A nonzero value makes both NeedAutoConfigScript and FindProxy pass over the script.
    Preferences::sProxy = 1;
}

// Dotted numbers as isInNet reads them: the digits of each part, other characters skipped.
UInt32 DottedValue(const char* text) {
    UInt32 value = 0, part = 0;
    for (const char* p = text ? text : "";; ++p) {
        if (IsAsciiDigit(*p)) {
            part = part * 10 + UInt32(*p - '0');
        } else if (*p == '.' || *p == 0) {
            value = (value << 8) | (part & 0xFF);
            part = 0;
            if (*p == 0) break;
        }
    }
    return value;
}

}  // namespace

std::function<std::unique_ptr<ProxyAutoConfigEvaluator>(const std::string&)> Proxy::sCreateEvaluator;

ProxyAutoConfigEvaluator::~ProxyAutoConfigEvaluator() = default;

Proxy::Proxy() { self = this; }

Proxy& Proxy::Get() {
    static Proxy* made = nullptr;
    if (self) return *self;
    // This assignment happens once. If another Proxy later takes over self and is destroyed, self
    // is null and this instance is returned again.
    if (!made) made = new Proxy;
    return *made;
}

void Proxy::StartScriptDownload() {
    // While this is set FindProxy answers direct for every URL, so the fetch of the script does
    // not depend on the script's own result. ScriptEnded clears it.
    sDownloadingScript = true;
    mScript.reset();
    mDownloadFailed = false;
    mDone = false;
}

void Proxy::ScriptFailed() { FallBack(); }

void Proxy::ForgetScript() {
    mEvaluator.reset();
    // With the flag at 0, NeedAutoConfigScript asks for the script again, provided the preferences
    // still call for one.
    Preferences::sAutoProxyValid = 0;
}

Proxy::~Proxy() {
    mDone = true;
    if (self == this) self = nullptr;
}

bool Proxy::NeedAutoConfigScript() {
    return !Preferences::sProxy && Preferences::sAutoProxy && *Preferences::sAutoProxy && !Preferences::sAutoProxyValid;
}

// Reads the first host and optional port of a script answer: " proxy.example:8080; DIRECT" gives
// "proxy.example" and 8080. Without a colon the port stays 0.
void Proxy::GetProxyData(std::string_view text, std::string& host, UInt16& port) {
    host.clear();
    port = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ';' && text[i] != ':') host += text[i++];
    if (i < text.size() && text[i] == ':') {
        UInt32 value = 0;
        // Clamping at each digit keeps the value within 16 bits and the product from overflowing:
        // "99999" ends as 65535.
        for (++i; i < text.size() && IsAsciiDigit(text[i]); ++i)
            value = std::min<UInt32>(value * 10 + UInt32(text[i] - '0'), 0xFFFF);
        port = UInt16(value);
    }
}

// An authentication lookup takes the same route as the request: proxy credentials go only to
// the proxy a request really passes through, never to a host on the bypass list.
SInt16 Proxy::FindProxy(CURL& url, std::string& host, UInt16& port, bool /*forAuthentication*/) {
    host.clear();
    port = 0;
    if (sDownloadingScript) return kProxyDirect;
    const std::string urlHost = url.GetHost() ? url.GetHost() : "";
    // A script that is configured but not yet evaluated does not hold up requests; they fall
    // through to the Internet settings below.
    if (!Preferences::sProxy && Preferences::sAutoProxy && *Preferences::sAutoProxy && Preferences::sAutoProxyValid &&
        mEvaluator) {
        const char* text = url.GetURL();
        const std::optional<std::string> answer = mEvaluator->FindProxyForURL(text ? text : "", urlHost);
        // No answer from the evaluator means direct; the Internet settings are not consulted.
        if (!answer) return kProxyDirect;
        const size_t direct = answer->find("DIRECT"), proxy = answer->find("PROXY"), socks = answer->find("SOCKS");
        // SOCKS counts only when the answer names neither of the others, so "SOCKS s:1080; PROXY
        // p:80" goes to p.
        if (socks != std::string::npos && direct == std::string::npos && proxy == std::string::npos) {
            GetProxyData(std::string_view(*answer).substr(socks + 5), host, port);
            return kProxySOCKS;
        }
        // The earlier keyword wins: "PROXY p:80; DIRECT" uses the proxy, "DIRECT; PROXY p:80" does
        // not. Later PROXY entries are not tried.
        if (proxy != std::string::npos && (direct == std::string::npos || direct > proxy)) {
            GetProxyData(std::string_view(*answer).substr(proxy + 5), host, port);
            return kProxyHTTP;
        }
        return kProxyDirect;
    }

    // Each question of the Internet settings checks the host against their bypass list itself.
    const char* target = urlHost.c_str();
    Str255 found;
    UInt16 foundPort = 0;
    auto take = [&](SInt16 kind) {
        host = PStringView(found);
        // Several questions share foundPort, so it is copied out only once a proxy is chosen; a
        // direct result keeps port 0.
        port = foundPort;
        return kind;
    };
    const EURLType scheme = url.GetSchemeType();
    const bool httpsProxySet = IConfigUseHTTPSProxy(nullptr, foundPort, nullptr);
    if (scheme == kURLHTTP || scheme == kURLHTTPS) {
        // HTTPS goes through the HTTP proxy unless it has one of its own.
        if (scheme == kURLHTTPS && httpsProxySet ? IConfigUseHTTPSProxy(found, foundPort, target)
                                                 : IConfigUseHTTPProxy(found, foundPort, target))
            return take(kProxyHTTP);
    } else if (scheme == kURLFTP) {
        if (Preferences::sFTPProxyIsHTTPProxy) {
            if (IConfigUseHTTPProxy(found, foundPort, target)) return take(kProxyHTTP);
        } else if (IConfigUseFTPProxy(found, foundPort, target)) {
            // An FTP proxy that talks HTTP is reported as an HTTP one, hence ShouldUseFTPProxy is
            // false for it.
            return take(Preferences::sFTPProxyTalksHTTP ? kProxyHTTP : kProxyFTP);
        }
    }
    // The SOCKS firewall is asked only if no other proxy is set at all, even one that does not
    // serve this scheme.
    if (IConfigIsFTPProxySet() || IConfigIsHTTPProxySet() || httpsProxySet) return kProxyDirect;
    if (IConfigUseSocksFirewall(found, foundPort, target)) return take(kProxySOCKS);
    return kProxyDirect;
}

bool Proxy::ShouldUseProxy(CURL& url) {
    std::string host;
    UInt16 port = 0;
    return FindProxy(url, host, port, false) != kProxyDirect;
}

bool Proxy::ShouldUseFTPProxy(CURL& url) {
    std::string host;
    UInt16 port = 0;
    return FindProxy(url, host, port, false) == kProxyFTP;
}

std::string Proxy::GetIPString(UInt32 address) {
    if (address == 0) return {};
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string Proxy::DNSResolve(const char* host) {
    UInt32 address = 0;
    return LookupIPv4Address(host, address) ? GetIPString(address) : std::string();
}

std::string Proxy::MyIPAddress() {
    UInt32 address = 0;
    return GetLocalIPv4Address(address) ? GetIPString(address) : std::string();
}

bool Proxy::IsInNet(const char* host, const char* pattern, const char* mask) {
    UInt32 address = 0;
    if (!LookupIPv4Address(host, address)) return false;
    const UInt32 m = DottedValue(mask);
    return (address & m) == (DottedValue(pattern) & m);
}

void Proxy::ListenToMessage(MessageT message, void* data) {
    switch (message) {
        case msg_DownloadData:
            if (!mDownloadFailed && data) {
                const auto* block = static_cast<const DownloadBuffer*>(data);
                // Even an empty block creates the text, so ScriptEnded hands an empty script to
                // the evaluator rather than treating it as missing.
                if (!mScript) mScript = std::make_unique<std::string>();
                if (block->offset >= 0 && block->length > 0) {
                    // Blocks are placed by offset and the text only grows: offset 100 with length
                    // 50 needs 150 bytes. A repeated block overwrites its own range.
                    if (mScript->size() < size_t(block->offset + block->length))
                        mScript->resize(size_t(block->offset + block->length));
                    std::memcpy(mScript->data() + block->offset, block->data, size_t(block->length));
                }
            }
            break;
        case msg_DownloadNetworkError:
            // Stays set until the next StartScriptDownload, so data arriving after an error is
            // ignored.
            mDownloadFailed = true;
            mScript.reset();
            break;
        case msg_DownloadBeginData: mScript.reset(); break;
        case msg_DownloadEndData: ScriptEnded(); break;
        case msg_DownloadGone:
            // A download that goes away without an end message is still concluded here; mDone
            // prevents a second conclusion after a normal end.
            if (!mDone) ScriptEnded();
            break;
        default: break;
    }
}

void Proxy::ScriptEnded() {
    mDone = true;
    if (!mScript || mDownloadFailed) {
        FallBack();
    } else {
        mEvaluator.reset();
        mEvaluator = sCreateEvaluator ? sCreateEvaluator(*mScript) : nullptr;
        if (mEvaluator)
            Preferences::sAutoProxyValid = 1;
        else
            FallBack();
    }
    mScript.reset();
    // Cleared last, so requests made during the steps above still go direct.
    sDownloadingScript = false;
}

// ---- SOCKS5 (RFC 1928), no authentication ----

void SOCKS5Connect(LTCPEndpoint& endpoint, const std::string& host, UInt16 port, UInt32 timeoutSeconds) {
    // The request carries the name's length in one byte, which limits it to 255.
    if (host.empty() || host.size() > 255) ThrowOSErr(kAssertErr);
    auto receive = [&](unsigned char* buffer, UInt32 count) {
        // One call may deliver fewer bytes than asked for, hence the loop. The timeout applies to
        // each call, not to the whole handshake.
        UInt32 done = 0;
        while (done < count) done += endpoint.ReceiveData(buffer + done, count - done, timeoutSeconds);
    };
    const unsigned char greeting[3] = {5, 1, 0};
    endpoint.SendData(greeting, sizeof greeting, timeoutSeconds);
    unsigned char choice[2];
    receive(choice, 2);
    // The second byte must be 0, the one method offered; a firewall that insists on authentication
    // is reported as a refused connection.
    if (choice[0] != 5 || choice[1] != 0) ThrowOSErr(kECONNREFUSEDErr);

    // Address type 3 sends the host as a name, leaving its lookup to the firewall. For "a.b" and
    // port 8080 the bytes after the type are 3, the name, 0x1F, 0x90.
    std::string request = {5, 1, 0, 3, char(host.size())};
    request += host;
    request += char(port >> 8);
    request += char(port & 0xFF);
    endpoint.SendData(request.data(), UInt32(request.size()), timeoutSeconds);
    unsigned char reply[4];
    receive(reply, 4);
    if (reply[0] != 5) ThrowOSErr(kAssertErr);
    switch (reply[1]) {
        case 0: break;
        case 3: ThrowOSErr(kENETUNREACHErr);
        case 4: ThrowOSErr(kEHOSTUNREACHErr);
        case 6: ThrowOSErr(kETIMEDOUTErr);
        default: ThrowOSErr(kECONNREFUSEDErr);
    }
    // The bound address the firewall reports: skipped.
    UInt32 rest = 0;
    if (reply[3] == 1) {
        rest = 4;
    } else if (reply[3] == 4) {
        rest = 16;
    } else if (reply[3] == 3) {
        unsigned char length = 0;
        receive(&length, 1);
        rest = length;
    } else {
        ThrowOSErr(kAssertErr);
    }
    // The longest remainder is a 255-byte name plus two port bytes, 257 in all. It must be read
    // exactly, or leftover bytes would appear at the start of the server's data.
    unsigned char skip[258];
    receive(skip, rest + 2);
}
