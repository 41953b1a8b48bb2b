#pragma once

// TLS on a connected socket, over OpenSSL: TLS 1.2 or newer, the server name sent with the
// hello, and the server verified against the trust store below: its chain must lead to a
// trusted root and its certificate must name the server. A server that fails is refused when
// the handshake ends, with the certificate error that says why, before a byte of the caller's
// goes out. A caller that wants the details (the chain for the certificate windows) asks for
// them with an inspector, which sees the session before the verdict, also when it refuses.
//
// The trust store holds the system's root certificates (the ca-certificates bundle) less the
// ones the user distrusts (kept by SHA-256 fingerprint, so that a bundle update cannot move a
// distrust to another root), and the root certificates the user imported, each with a trust
// flag. Every session is prepared with the store as it is when the session starts.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

// The texts the certificate windows show for one certificate: the subject's and the issuer's
// names in five parts (country and state, locality, common name, organisation, organisational
// unit; several values apart by a carriage return, each part at most 255 bytes), the X.509
// version, the signature, SHA-1 fingerprint and serial number in hexadecimal ("0A:1B", at most
// 84 bytes) and the validity dates ("2026-12-15, 08:43:04 GMT"). Without a certificate the
// texts are empty, the version "0" and the hexadecimal ones "-".
struct CertificateTexts {
    enum : int { kCountry = 0, kLocality, kCommonName, kOrganisation, kUnit, kNameParts };
    std::string subject[kNameParts];
    std::string issuer[kNameParts];
    std::string version = "0";
    std::string signature = "-";
    std::string fingerprint = "-";
    std::string serial = "-";
    std::string notBefore;
    std::string notAfter;
};

class LTLSSession {
public:
    // What the socket must become ready for before the same call is made again.
    enum EWait : short { kNoWait = 0, kWaitRead = 1, kWaitWrite = 4 };

    // Sees the completed handshake before the verdict on the server.
    using Inspector = std::function<void(const LTLSSession&)>;

    // inServerName is the host the certificate must name; a session without one trusts no server.
    LTLSSession(int inSocket, const char* inServerName, Inspector inInspector = nullptr);
    ~LTLSSession();
    LTLSSession(const LTLSSession&) = delete;
    LTLSSession& operator=(const LTLSSession&) = delete;

    // One step of the handshake: kNoWait once it is done and the server is trusted. A refused
    // handshake throws kPeerClosedErr, a server that is not trusted its certificate error.
    short Handshake();
    // Bytes read (at least 1), or 0 with outWait set. The peer's close throws kPeerClosedErr
    // (its TLS close notification kPeerDroppedErr), a broken connection kPeerClosedErr.
    UInt32 Read(void* outBuffer, UInt32 inLength, short& outWait);
    // Bytes written, or 0 with outWait set.
    UInt32 Write(const void* inData, UInt32 inLength, short& outWait);
    // Whether decrypted bytes wait to be read (a Read would not touch the socket).
    bool HasBufferedData() const;

    // The library's verification result for the server's chain (0 when it is trusted).
    long GetCertificateVerifyError() const;
    // The certificate error (kCertUntrustedErr...) for a verification result.
    static ExceptionCode CertificateError(long inResult);
    // Whether the server's certificate names the host (a DNS name or an IP address).
    bool CertificateNamesHost(const char* inHost) const;
    std::string GetCipher() const;
    // The server certificate's subject in the one-line form, "n/a" without one.
    std::string GetCertificateName() const;
    int GetCertificateChainLength() const;
    // The texts of certificate inIndex of the chain the server sent (0: the server's own); the
    // index just past the chain is the root in this session's store that issued the chain's
    // last certificate (empty texts when there is none).
    CertificateTexts GetCertificateTexts(int inIndex) const;
    // The same for the first certificate of a PEM text (a root of the store).
    static CertificateTexts GetCertificateTexts(const std::string& inPEM);

    // The trust store -------------------------------------------------------------------------
    // The system bundle (by default the ca-certificates one); an empty path trusts no system root.
    static void SetSystemRootsFile(const std::string& inPath);
    static int CountRootCerts();
    // The system's roots in PEM text, in the bundle's order (the distrusted ones too).
    static std::vector<std::string> GetSystemRootCerts();
    // The SHA-256 fingerprint of a certificate in PEM text, as upper-case hex without colons;
    // empty when the text holds none.
    static std::string GetFingerprint(const std::string& inPEM);
    static void SetRootCertDistrusted(const std::string& inFingerprint, bool inDistrusted);
    static bool IsRootCertDistrusted(const std::string& inFingerprint);
    // Every distrusted fingerprint, in order.
    static std::vector<std::string> GetDistrustedRoots();

    // A user root: CR turned into LF and empty lines dropped; its trust flag is left to the
    // caller (a root without a flag is trusted). Ignored when the text is empty.
    static void AddCertificate(const char* inText, long inLength);
    static int CountUserRootCerts();
    static const std::string& GetUserRootCert(int inIndex);
    static bool IsRootUserCertEnabled(int inIndex);
    static void SetRootUserCertEnabled(int inIndex, bool inEnabled);
    static void DeleteRootUserCert(int inIndex);
    static void DeleteAllUserRootCerts();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};
