#pragma once

// Certificates made at test time and a TLS server on 127.0.0.1 that presents them, for the
// HTTPS tests. The server serves one connection: it records the request bytes it decrypts
// (none when the client refuses it after the handshake) and sends a fixed reply.

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/toolbox/Types.h"

struct TestCertificateData;

class TestCertificate {
public:
    struct Spec {
        std::string commonName;
        std::vector<std::string> altNames;  // "DNS:name" or "IP:address"
        long validFromDays = -1;            // relative to now
        long validToDays = 30;
        bool authority = false;
        // Further subject attributes ("C", "ST", "L", "OU"...), before the common name.
        std::vector<std::pair<std::string, std::string>> names;
    };
    // Signed by inIssuer, or by itself when it is null.
    TestCertificate(const Spec& inSpec, const TestCertificate* inIssuer);
    ~TestCertificate();
    std::string PEM() const;
    std::string KeyPEM() const;
    std::string DER() const;

    std::unique_ptr<TestCertificateData> mData;
};

class TLSTestServer {
public:
    // inChain: the server's certificate first, then the intermediates it sends.
    TLSTestServer(const TestCertificate& inLeaf, std::vector<const TestCertificate*> inChain, std::string inReply);
    ~TLSTestServer();
    UInt16 Port() const { return mPort; }
    // What the server decrypted (waits for the connection to end).
    std::string Request();

private:
    int mListener = -1;
    UInt16 mPort = 0;
    std::string mRequest;
    std::thread mThread;
};

// An HTTP proxy on 127.0.0.1 that serves one CONNECT: it records the CONNECT request, then
// either answers inRefusal (and closes) or opens the tunnel to 127.0.0.1:inTargetPort and
// relays bytes both ways until one side closes.
class TunnelProxy {
public:
    TunnelProxy(UInt16 inTargetPort, std::string inRefusal);
    ~TunnelProxy();
    UInt16 Port() const { return mPort; }
    std::string Request();

private:
    int mListener = -1;
    UInt16 mPort = 0;
    std::string mRequest;
    std::thread mThread;
};
