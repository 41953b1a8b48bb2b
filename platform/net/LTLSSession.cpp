/*
 * Runs the client side of TLS on a socket the caller owns, and keeps the process-wide root
 * certificates those sessions are checked against. A session takes its store in the constructor,
 * is driven through Handshake until that returns kNoWait, then carries data with Read and Write.
 * When the non-blocking socket is not ready, Impl::Fail turns this into kWaitRead or kWaitWrite;
 * the caller waits and repeats the call. The static setters change sState under sLock and drop the
 * cached store, so a change reaches sessions constructed afterwards, not those already running.
 */
#include "platform/net/LTLSSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

namespace {

// Limits the intermediate certificates between the server's own and the root; a longer chain fails
// verification and ends as kCertInvalidErr.
constexpr int kVerifyDepth = 32;

// Everything here is read and written with sLock held. userFlags runs parallel to userRoots by
// index, but the two may differ in length, so check an index against each separately. Any change
// to what is trusted must be followed by Invalidate, or new sessions keep getting the old store.
struct StoreState {
    std::string systemFile = "/etc/ssl/certs/ca-certificates.crt";
    std::set<std::string> distrusted;
    std::vector<std::string> userRoots;
    std::vector<UInt8> userFlags;  // a root beyond the flags set so far is trusted
    X509_STORE* store = nullptr;   // built on first use after every change
    // Certificates read from systemFile at the last build, -1 until there was one.
    int systemCount = -1;
};

// Changed on the main thread and read when a session starts; the lock only guards against a
// test or tool that does both from real threads.
std::mutex sLock;
StoreState sState;

// The caller must already hold sLock. Only the cache's own reference is given up here: a session
// that took the store earlier holds another one and goes on with it unchanged.
void Invalidate() {
    if (sState.store != nullptr) {
        X509_STORE_free(sState.store);
        sState.store = nullptr;
    }
}

// SHA-256 as 64 upper-case hex digits without separators, or empty when the digest fails. This
// exact form is the key in sState.distrusted, so a change of format would make stored entries
// match nothing.
std::string Fingerprint(X509* inCert) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(inCert, EVP_sha256(), digest, &length) != 1) return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// Every certificate of a PEM text, in order; inAdd is called with each.
template <typename F>
int ForEachCertificate(const char* inData, size_t inLength, F inAdd) {
    // The BIO reads the caller's bytes in place, so they must outlive the loop. The length is
    // capped because the parameter is an int, and a negative one would make the library look for a
    // terminating zero.
    BIO* bio = BIO_new_mem_buf(inData, int(std::min<size_t>(inLength, 0x7FFFFFFF)));
    if (bio == nullptr) return 0;
    int count = 0;
    // Ends at the first certificate that cannot be parsed as well as at the end of the text, so
    // the count covers those before it.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        // The certificate is only lent for this call and freed right after; an inAdd that keeps it
        // needs its own reference, which X509_STORE_add_cert takes by itself.
        inAdd(cert);
        X509_free(cert);
        ++count;
    }
    ERR_clear_error();  // the end of the text reads as an error
    BIO_free(bio);
    return count;
}

// The store for sessions starting now: the user's trusted roots, then the system roots the
// user did not distrust.
X509_STORE* CurrentStore() {
    // The lock is held for the whole build, file reading included, so two sessions starting
    // together build one store. Callers must not hold it already, as the mutex is not recursive.
    std::lock_guard<std::mutex> hold(sLock);
    if (sState.store == nullptr) {
        X509_STORE* store = X509_STORE_new();
        if (store == nullptr) ThrowOSErr(kAssertErr);
        for (size_t i = 0; i < sState.userRoots.size(); ++i) {
            // A root without a flag counts as enabled: with three roots and the flags {1, 0}, the
            // second is skipped and the first and third are added.
            if (i < sState.userFlags.size() && sState.userFlags[i] == 0) continue;
            const std::string& text = sState.userRoots[i];
            ForEachCertificate(text.data(), text.size(), [&](X509* cert) { X509_STORE_add_cert(store, cert); });
        }
        int systemCount = 0;
        if (!sState.systemFile.empty()) {
            // A file that cannot be opened is no error: the store then holds the user's roots
            // alone and the count is 0.
            if (FILE* file = std::fopen(sState.systemFile.c_str(), "rb")) {
                std::string bundle;
                char block[65536];
                size_t got;
                while ((got = std::fread(block, 1, sizeof block, file)) > 0) bundle.append(block, got);
                std::fclose(file);
                systemCount = ForEachCertificate(bundle.data(), bundle.size(), [&](X509* cert) {
                    // Distrust applies to the system file only; the same certificate among the
                    // user's roots has been added above regardless. The count includes the
                    // distrusted ones, since it counts what was parsed.
                    if (!sState.distrusted.contains(Fingerprint(cert))) X509_STORE_add_cert(store, cert);
                });
            }
        }
        ERR_clear_error();  // a root already added by the user is reported as a duplicate
        sState.systemCount = systemCount;
        sState.store = store;
    }
    // One reference stays with the cache and one goes to the caller, who must free it or hand it
    // on. Without it, Invalidate could destroy a store that a session is still using.
    X509_STORE_up_ref(sState.store);
    return sState.store;
}

// The library's input and output on the endpoint's socket: sends never raise SIGPIPE (a
// closed peer is an error like any other), and a would-block is a retry for the caller's wait.
int SocketWrite(BIO* inBIO, const char* inData, int inLength) {
    // A retry flag left from an earlier call would make a hard error look like a wait, and the
    // caller would wait for a socket that is already dead.
    BIO_clear_retry_flags(inBIO);
    const ssize_t sent = send(BIO_get_fd(inBIO, nullptr), inData, size_t(inLength), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(inBIO);
    return int(sent);
}

int SocketRead(BIO* inBIO, char* outData, int inLength) {
    BIO_clear_retry_flags(inBIO);
    // A count of 0, the peer's end of stream, sets no retry flag, so SSL_get_error reports a
    // failure instead of a wait.
    const ssize_t count = recv(BIO_get_fd(inBIO, nullptr), outData, size_t(inLength), 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(inBIO);
    return int(count);
}

// Answers the few commands needed here. The descriptor is kept in the BIO's data pointer itself,
// so there is nothing to allocate or free, and nothing here closes the socket.
long SocketControl(BIO* inBIO, int inCommand, long inNumber, void* ioPointer) {
    switch (inCommand) {
        case BIO_C_SET_FD:
            BIO_set_data(inBIO, reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int*>(ioPointer))));
            // The library refuses to read or write through a BIO that is not marked as
            // initialised.
            BIO_set_init(inBIO, 1);
            return 1;
        case BIO_C_GET_FD:
            if (ioPointer != nullptr)
                *static_cast<int*>(ioPointer) = int(reinterpret_cast<intptr_t>(BIO_get_data(inBIO)));
            return long(reinterpret_cast<intptr_t>(BIO_get_data(inBIO)));
        // The handshake flushes its output and takes anything but a positive answer as a failure,
        // so this must report success although nothing is buffered.
        case BIO_CTRL_FLUSH: return 1;
        default: (void)inNumber; return 0;
    }
}

// Built once, on first use, and kept for the life of the process, because every session's BIO
// refers to it.
BIO_METHOD* SocketMethod() {
    static BIO_METHOD* sMethod = [] {
        BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "endpoint");
        BIO_meth_set_write(method, SocketWrite);
        BIO_meth_set_read(method, SocketRead);
        BIO_meth_set_ctrl(method, SocketControl);
        return method;
    }();
    return sMethod;
}

// Accepts bare numeric addresses only, so "::1" passes and "[::1]" does not. The 16 bytes hold an
// IPv6 address, the larger of the two forms.
bool IsAddress(const char* inHost) {
    unsigned char address[16];
    return inet_pton(AF_INET, inHost, address) == 1 || inet_pton(AF_INET6, inHost, address) == 1;
}

// Counted in bytes of UTF-8, not in characters, and including the separators.
constexpr size_t kNamePartSize = 255;
// 84 bytes make 251 characters (168 digits and 83 colons). A 256-byte RSA signature is therefore
// shown by its beginning only.
constexpr int kHexBytes = 84;

// Bytes as "0A:1B:...", at most kHexBytes of them; "-" for none.
std::string HexText(const unsigned char* inBytes, int inLength) {
    if (inBytes == nullptr || inLength <= 0) return "-";
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < std::min(inLength, kHexBytes); ++i) {
        if (i != 0) text += ':';
        text += kHex[inBytes[i] >> 4];
        text += kHex[inBytes[i] & 15];
    }
    return text;
}

// Appends a value to a name part, the carriage return between values; control characters are
// left out (a value must not fake the separator) and the part ends on a character boundary.
void AppendNameValue(std::string& ioPart, const ASN1_STRING* inValue) {
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, inValue);
    // On failure the library has allocated nothing, so there is no buffer to free on this path.
    if (length < 0) {
        ERR_clear_error();
        return;
    }
    std::string value;
    for (int i = 0; i < length; ++i)
        if (utf8[i] >= 0x20 && utf8[i] != 0x7F) value += char(utf8[i]);
    OPENSSL_free(utf8);
    if (!ioPart.empty()) ioPart += '\r';
    ioPart += value;
    if (ioPart.size() > kNamePartSize) {
        // ioPart[cut] is the first byte to be dropped; while it is a UTF-8 continuation byte, the
        // cut moves back to the start of that character. A three-byte character at 254 to 256
        // moves the cut from 255 to 254 and goes as a whole.
        size_t cut = kNamePartSize;
        while (cut > 0 && (static_cast<unsigned char>(ioPart[cut]) & 0xC0) == 0x80) --cut;
        ioPart.resize(cut);
    }
}

void SplitName(const X509_NAME* inName, std::string (&outParts)[CertificateTexts::kNameParts]) {
    // The order of this table, not that of the certificate, decides the order within a part:
    // country US and state Ohio give "US", the separator, "Ohio" in kCountry, even if the state
    // comes first in the name. Repeated attributes follow each other as they stand in the name.
    static const struct {
        int nid;
        int part;
    } kAttributes[] = {
        {NID_countryName, CertificateTexts::kCountry},           {NID_stateOrProvinceName, CertificateTexts::kCountry},
        {NID_localityName, CertificateTexts::kLocality},         {NID_commonName, CertificateTexts::kCommonName},
        {NID_organizationName, CertificateTexts::kOrganisation}, {NID_organizationalUnitName, CertificateTexts::kUnit}};
    if (inName == nullptr) return;
    for (const auto& attribute : kAttributes)
        for (int i = X509_NAME_get_index_by_NID(inName, attribute.nid, -1); i >= 0;
             i = X509_NAME_get_index_by_NID(inName, attribute.nid, i))
            AppendNameValue(outParts[attribute.part], X509_NAME_ENTRY_get_data(X509_NAME_get_entry(inName, i)));
}

// A validity time as "2026-12-15, 08:43:04 GMT", read by the library (both time forms, so
// years from 2050 on are right); empty when absent or unreadable.
std::string DateText(const ASN1_TIME* inTime) {
    struct tm time = {};
    // The null test has to come first: ASN1_TIME_to_tm answers the current time for a null
    // pointer, which would pass for a real date.
    if (inTime == nullptr || ASN1_TIME_to_tm(inTime, &time) != 1) {
        ERR_clear_error();
        return std::string();
    }
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d, %02d:%02d:%02d GMT", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

// A null certificate gives empty texts; the root lookup in GetCertificateTexts relies on that when
// it finds no issuer.
CertificateTexts TextsOf(X509* inCert) {
    CertificateTexts texts;
    if (inCert == nullptr) return texts;
    SplitName(X509_get_subject_name(inCert), texts.subject);
    SplitName(X509_get_issuer_name(inCert), texts.issuer);
    // The encoded version counts from 0, so an X.509 v3 certificate holds 2 and is shown as "3".
    texts.version = std::to_string(X509_get_version(inCert) + 1);
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, inCert);
    if (signature != nullptr)
        texts.signature = HexText(ASN1_STRING_get0_data(signature), ASN1_STRING_length(signature));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // This is SHA-1 with colons, for display; it can't serve as a key for SetRootCertDistrusted,
    // which needs the form GetFingerprint returns.
    if (X509_digest(inCert, EVP_sha1(), digest, &length) == 1) texts.fingerprint = HexText(digest, int(length));
    const ASN1_INTEGER* serial = X509_get0_serialNumber(inCert);
    // Tested here because HexText would give "-" for a missing serial, where this field is to stay
    // empty.
    texts.serial = serial != nullptr && ASN1_STRING_length(serial) > 0
                       ? HexText(ASN1_STRING_get0_data(serial), ASN1_STRING_length(serial))
                       : std::string();
    texts.notBefore = DateText(X509_get0_notBefore(inCert));
    texts.notAfter = DateText(X509_get0_notAfter(inCert));
    ERR_clear_error();
    return texts;
}

}  // namespace

struct LTLSSession::Impl {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    std::string serverName;
    Inspector inspector;

    // Also cleans up when the session's constructor throws halfway, as mImpl is complete by then;
    // hence the null tests. SSL_free releases the BIO too, but the socket stays open for its
    // owner.
    ~Impl() {
        if (ssl != nullptr) SSL_free(ssl);
        if (context != nullptr) SSL_CTX_free(context);
    }

    // A library failure as a wait, or a thrown error.
    short Fail(int inResult, bool inReading) const {
        // Must directly follow the failed call and precede ERR_clear_error, since SSL_get_error
        // looks at the error queue. Clearing it afterwards keeps an old error from being blamed on
        // the next call. The wait need not match the operation: TLS may have to read during a
        // write.
        const int error = SSL_get_error(ssl, inResult);
        ERR_clear_error();
        switch (error) {
            case SSL_ERROR_WANT_READ: return kWaitRead;
            case SSL_ERROR_WANT_WRITE: return kWaitWrite;
            case SSL_ERROR_ZERO_RETURN: ThrowOSErr(inReading ? kPeerDroppedErr : kPeerClosedErr);
            default: ThrowOSErr(kPeerClosedErr);
        }
        return kNoWait;
    }
};

LTLSSession::LTLSSession(int inSocket, const char* inServerName, Inspector inInspector)
    : mImpl(std::make_unique<Impl>()) {
    // A null name becomes an empty one, which CertificateNamesHost refuses, so a session without a
    // server name can't complete its handshake.
    mImpl->serverName = inServerName != nullptr ? inServerName : "";
    mImpl->inspector = std::move(inInspector);
    mImpl->context = SSL_CTX_new(TLS_client_method());
    if (mImpl->context == nullptr) ThrowOSErr(kAssertErr);
    SSL_CTX_set_min_proto_version(mImpl->context, TLS1_2_VERSION);
    // The library still checks the chain and records the result; this setting only keeps a bad
    // result from ending the handshake. Handshake must therefore read the verdict itself.
    SSL_CTX_set_verify(mImpl->context, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_verify_depth(mImpl->context, kVerifyDepth);
    SSL_CTX_set_cert_store(mImpl->context, CurrentStore());  // the context owns the reference
    mImpl->ssl = SSL_new(mImpl->context);
    BIO* bio = mImpl->ssl != nullptr ? BIO_new(SocketMethod()) : nullptr;
    if (bio == nullptr) ThrowOSErr(kAssertErr);
    BIO_set_fd(bio, inSocket, BIO_NOCLOSE);
    // The connection now owns the BIO. Passing the same one for both directions uses up a single
    // reference, so it must not be freed separately.
    SSL_set_bio(mImpl->ssl, bio, bio);
    SSL_set_verify_depth(mImpl->ssl, kVerifyDepth);
    // Server name indication carries host names only; the standard does not permit literal
    // addresses in it.
    if (inServerName != nullptr && *inServerName != '\0' && !IsAddress(inServerName))
        SSL_set_tlsext_host_name(mImpl->ssl, inServerName);
    // SSL_do_handshake fails on a connection whose role has not been set.
    SSL_set_connect_state(mImpl->ssl);
}

LTLSSession::~LTLSSession() = default;

// To be called again after each wait until it returns kNoWait. The inspector runs once the
// exchange is complete, ahead of both checks, so it also sees servers about to be refused. A chain
// error is reported before a name that does not match.
short LTLSSession::Handshake() {
    const int result = SSL_do_handshake(mImpl->ssl);
    if (result != 1) return mImpl->Fail(result, false);
    // The handshake does not stop for a bad chain so that an inspector can still read it; the
    // verdict follows here, and nothing lets a refused server go on.
    if (mImpl->inspector) mImpl->inspector(*this);
    if (const long verdict = GetCertificateVerifyError(); verdict != 0) ThrowOSErr(CertificateError(verdict));
    if (!CertificateNamesHost(mImpl->serverName.c_str())) ThrowOSErr(kCertInvalidErr);
    return kNoWait;
}

// Meant for a nonzero result: X509_V_OK would fall into the default and come out as
// kCertInvalidErr, as do the codes not listed, such as that for a chain that is too long.
ExceptionCode LTLSSession::CertificateError(long inResult) {
    switch (inResult) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: return kCertUntrustedErr;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return kCertSelfSignedErr;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_CRL_SIGNATURE_FAILURE: return kCertBadSignatureErr;
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CRL_NOT_YET_VALID:
        case X509_V_ERR_CRL_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        case X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD:
        case X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD: return kCertExpiredErr;
        default: return kCertInvalidErr;
    }
}

// Bytes already decrypted no longer show up in a poll of the socket, so this has to be asked
// before waiting, or the wait could last while data is at hand.
bool LTLSSession::HasBufferedData() const { return SSL_pending(mImpl->ssl) > 0; }

// A return of 0 comes with the wait to perform in outWait and is not the end of the data; a closed
// or failed connection is thrown by Fail.
UInt32 LTLSSession::Read(void* outBuffer, UInt32 inLength, short& outWait) {
    outWait = kNoWait;
    // The library takes an int, so lengths are capped at 1 GiB; a UInt32 above 0x7FFFFFFF would
    // turn negative. The caller has to expect fewer bytes than it asked for.
    const int result = SSL_read(mImpl->ssl, outBuffer, int(std::min<UInt32>(inLength, 0x40000000)));
    if (result > 0) return UInt32(result);
    outWait = mImpl->Fail(result, true);
    return 0;
}

// After a wait, repeat the call with the same buffer and length: the library may have encrypted
// part of it already and rejects a retry with other arguments. Above 1 GiB the count returned is
// less than inLength, and the caller sends the rest.
UInt32 LTLSSession::Write(const void* inData, UInt32 inLength, short& outWait) {
    outWait = kNoWait;
    const int result = SSL_write(mImpl->ssl, inData, int(std::min<UInt32>(inLength, 0x40000000)));
    if (result > 0) return UInt32(result);
    outWait = mImpl->Fail(result, false);
    return 0;
}

long LTLSSession::GetCertificateVerifyError() const {
    // Needed because SSL_get_verify_result also answers X509_V_OK, which is 0, when the peer sent
    // no certificate.
    if (SSL_get0_peer_certificate(mImpl->ssl) == nullptr)
        return X509_V_ERR_UNSPECIFIED;  // no certificate is no trusted one
    return SSL_get_verify_result(mImpl->ssl);
}

bool LTLSSession::CertificateNamesHost(const char* inHost) const {
    X509* cert = SSL_get0_peer_certificate(mImpl->ssl);
    if (cert == nullptr || inHost == nullptr || *inHost == '\0') return false;
    std::string host = inHost;
    // Takes the brackets off an IPv6 host as written in a URL: "[::1]" becomes "::1", which
    // IsAddress recognises.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // An address must match an IP entry of the certificate and a host name a DNS name; each check
    // ignores the other kind.
    const int result = IsAddress(host.c_str()) ? X509_check_ip_asc(cert, host.c_str(), 0)
                                               : X509_check_host(cert, host.c_str(), host.size(), 0, nullptr);
    ERR_clear_error();
    // The checks answer 0 for no match and a negative number for an error, so anything but 1
    // counts as a mismatch.
    return result == 1;
}

std::string LTLSSession::GetCipher() const {
    const char* name = SSL_get_cipher_name(mImpl->ssl);
    return name != nullptr ? name : "";
}

std::string LTLSSession::GetCertificateName() const {
    X509* cert = SSL_get0_peer_certificate(mImpl->ssl);
    if (cert == nullptr) return "n/a";
    char line[1024];
    // Gives the one-line form "/C=.../CN=..."; a subject that does not fit the buffer is cut
    // short, still with its terminating zero.
    X509_NAME_oneline(X509_get_subject_name(cert), line, sizeof line);
    return line;
}

// Counts what the server sent, its own certificate included; the root is often not among them.
int LTLSSession::GetCertificateChainLength() const {
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(mImpl->ssl);
    return chain != nullptr ? sk_X509_num(chain) : 0;
}

CertificateTexts LTLSSession::GetCertificateTexts(int inIndex) const {
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(mImpl->ssl);
    const int count = chain != nullptr ? sk_X509_num(chain) : 0;
    // Indexes run from 0 to count inclusive. If the server sends its own certificate and one
    // intermediate, 0 and 1 are those two and 2 is the root from the store; other indexes give
    // empty texts.
    if (inIndex >= 0 && inIndex < count) return TextsOf(sk_X509_value(chain, inIndex));
    if (inIndex != count || count == 0) return CertificateTexts();
    // The root that issued the last certificate sent, looked up in this session's store.
    X509* last = sk_X509_value(chain, count - 1);
    // A found issuer comes with its own reference, so it outlives the context and has to be freed
    // below. When none is found it stays null, which TextsOf and X509_free both accept.
    X509* issuer = nullptr;
    if (X509_STORE_CTX* context = X509_STORE_CTX_new()) {
        if (X509_STORE_CTX_init(context, SSL_CTX_get_cert_store(mImpl->context), last, nullptr) == 1 &&
            X509_STORE_CTX_get1_issuer(&issuer, context, last) != 1)
            issuer = nullptr;
        X509_STORE_CTX_free(context);
    }
    ERR_clear_error();
    CertificateTexts texts = TextsOf(issuer);
    X509_free(issuer);
    return texts;
}

// Reads the first certificate of the text only; without one, the texts are empty.
CertificateTexts LTLSSession::GetCertificateTexts(const std::string& inPEM) {
    CertificateTexts texts;
    bool first = true;
    ForEachCertificate(inPEM.data(), inPEM.size(), [&](X509* cert) {
        if (first) texts = TextsOf(cert);
        first = false;
    });
    return texts;
}

// Does not touch the file: it is read when the next store is built. An empty path means no system
// roots. The distrusted fingerprints are kept and apply to the new file as well.
void LTLSSession::SetSystemRootsFile(const std::string& inPath) {
    std::lock_guard<std::mutex> hold(sLock);
    sState.systemFile = inPath;
    sState.systemCount = -1;
    Invalidate();
}

int LTLSSession::CountRootCerts() {
    // Called only to make sure the store is built and the count set; the reference it returns is
    // given back at once. It locks sLock itself, so it has to come before the lock below.
    X509_STORE_free(CurrentStore());
    std::lock_guard<std::mutex> hold(sLock);
    // Another thread may have set a new file between the two steps, which puts the count back to
    // -1.
    return std::max(sState.systemCount, 0);
}

std::vector<std::string> LTLSSession::GetSystemRootCerts() {
    std::string path;
    {
        // Only the path is copied under the lock, so sessions can start while the file is read.
        std::lock_guard<std::mutex> hold(sLock);
        path = sState.systemFile;
    }
    std::vector<std::string> roots;
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return roots;
    std::string bundle;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bundle.append(block, got);
    std::fclose(file);
    // Every certificate is written out again as a PEM text of its own, distrusted ones included,
    // so each result can go to GetFingerprint or GetCertificateTexts.
    ForEachCertificate(bundle.data(), bundle.size(), [&](X509* cert) {
        BIO* out = BIO_new(BIO_s_mem());
        if (out == nullptr) return;
        if (PEM_write_bio_X509(out, cert) == 1) {
            char* data = nullptr;
            // data points into the BIO's memory, so the text must be copied before BIO_free.
            const long length = BIO_get_mem_data(out, &data);
            if (data != nullptr && length > 0) roots.emplace_back(data, size_t(length));
        }
        BIO_free(out);
    });
    ERR_clear_error();
    return roots;
}

std::string LTLSSession::GetFingerprint(const std::string& inPEM) {
    std::string found;
    ForEachCertificate(inPEM.data(), inPEM.size(), [&](X509* cert) {
        if (found.empty()) found = Fingerprint(cert);
    });
    return found;
}

// The fingerprint is compared as text and must have the form GetFingerprint gives; lower case or
// colons would match no certificate.
void LTLSSession::SetRootCertDistrusted(const std::string& inFingerprint, bool inDistrusted) {
    std::lock_guard<std::mutex> hold(sLock);
    if (inDistrusted)
        sState.distrusted.insert(inFingerprint);
    else
        sState.distrusted.erase(inFingerprint);
    Invalidate();
}

bool LTLSSession::IsRootCertDistrusted(const std::string& inFingerprint) {
    std::lock_guard<std::mutex> hold(sLock);
    return sState.distrusted.contains(inFingerprint);
}

std::vector<std::string> LTLSSession::GetDistrustedRoots() {
    std::lock_guard<std::mutex> hold(sLock);
    // A copy, in ascending order, as the set keeps them.
    return std::vector<std::string>(sState.distrusted.begin(), sState.distrusted.end());
}

// Stops at inLength or at a zero byte, whichever comes first. The text is not parsed here: one
// without a readable certificate still takes an index but adds nothing to the store, and one with
// several adds them all under a single flag.
void LTLSSession::AddCertificate(const char* inText, long inLength) {
    if (inText == nullptr || inLength < 1 || *inText == '\0') return;
    std::string text;
    for (long i = 0; i < inLength && inText[i] != '\0'; ++i) {
        // Turns each line ending into a single LF and drops blank lines: "A\r\n\r\nB" becomes
        // "A\nB".
        const char c = inText[i] == '\r' ? '\n' : inText[i];
        if (c == '\n' && !text.empty() && text.back() == '\n') continue;
        text += c;
    }
    std::lock_guard<std::mutex> hold(sLock);
    sState.userRoots.push_back(std::move(text));
    Invalidate();
}

int LTLSSession::CountUserRootCerts() {
    std::lock_guard<std::mutex> hold(sLock);
    return int(sState.userRoots.size());
}

// The reference points into the shared list and is good only until a user root is added or
// deleted; copy the text to keep it longer. An index out of range gives the static empty string.
const std::string& LTLSSession::GetUserRootCert(int inIndex) {
    static const std::string kNone;
    std::lock_guard<std::mutex> hold(sLock);
    return inIndex >= 0 && size_t(inIndex) < sState.userRoots.size() ? sState.userRoots[size_t(inIndex)] : kNone;
}

bool LTLSSession::IsRootUserCertEnabled(int inIndex) {
    std::lock_guard<std::mutex> hold(sLock);
    // An index without a flag reads as enabled, the same rule CurrentStore applies.
    return inIndex < 0 || size_t(inIndex) >= sState.userFlags.size() || sState.userFlags[size_t(inIndex)] != 0;
}

void LTLSSession::SetRootUserCertEnabled(int inIndex, bool inEnabled) {
    std::lock_guard<std::mutex> hold(sLock);
    if (inIndex < 0 || sState.userRoots.empty()) return;
    // The gap is filled with 1, so other roots keep their state: disabling index 2 while there are
    // no flags gives {1, 1, 0}.
    if (sState.userFlags.size() <= size_t(inIndex)) sState.userFlags.resize(size_t(inIndex) + 1, 1);
    sState.userFlags[size_t(inIndex)] = inEnabled ? 1 : 0;
    Invalidate();
}

// Later roots move down by one, so indexes a caller still holds have to be fetched again.
void LTLSSession::DeleteRootUserCert(int inIndex) {
    std::lock_guard<std::mutex> hold(sLock);
    if (inIndex < 0 || size_t(inIndex) >= sState.userRoots.size()) return;
    sState.userRoots.erase(sState.userRoots.begin() + inIndex);
    // The flag goes with its root, or the following roots would take over their neighbours' flags:
    // deleting index 0 with the flags {1, 0, 1} leaves {0, 1, 1}, and the disabled root, now at
    // index 0, stays disabled.
    if (size_t(inIndex) < sState.userFlags.size()) {
        sState.userFlags.erase(sState.userFlags.begin() + inIndex);
        sState.userFlags.push_back(1);  // the vacated last flag
    }
    Invalidate();
}

void LTLSSession::DeleteAllUserRootCerts() {
    std::lock_guard<std::mutex> hold(sLock);
    sState.userRoots.clear();
    // Flags left behind would apply to roots added later at the same indexes.
    sState.userFlags.clear();
    Invalidate();
}
