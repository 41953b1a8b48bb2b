/*
 * Makes throwaway certificates with OpenSSL and runs two one-client servers on loopback for TLS
 * tests. A certificate is built and signed in its constructor, and a TLS server takes its leaf,
 * key and chain from such objects. Each server accepts on its own thread, which collects the
 * client's header in mRequest; the TLS server then answers with a fixed reply, while the proxy
 * refuses or relays bytes to a target port. Request() joins that thread before it reads mRequest,
 * so call it once the client is finished.
 */
#include "tests/net/TLSTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "tests/support/LoopbackTCP.h"

// Both pointers are owned here and freed by the TestCertificate destructor.
struct TestCertificateData {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

namespace {

// Takes over the BIO and frees it. The data pointer refers to the BIO's own memory, so the text
// must be copied out first.
std::string FromBIO(BIO* inBIO) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(inBIO, &data);
    std::string text(data, size_t(length));
    BIO_free(inBIO);
    return text;
}

// The value uses OpenSSL's configuration syntax, and one that it can't parse throws. X509_add_ext
// stores a copy, which is why the extension is freed here; position -1 appends it.
void AddExtension(X509* ioCert, X509* inIssuer, int inNID, const std::string& inValue) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, inIssuer, ioCert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, inNID, inValue.c_str());
    if (extension == nullptr) throw std::runtime_error("bad extension " + inValue);
    X509_add_ext(ioCert, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

// Without an issuer the certificate is self-signed: it supplies its own issuer name and signing
// key. An issuer is used only during construction and needn't outlive the new certificate.
TestCertificate::TestCertificate(const Spec& inSpec, const TestCertificate* inIssuer)
    : mData(std::make_unique<TestCertificateData>()) {
    mData->key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    mData->cert = cert;
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    // Shared by the certificates of the process, so two from one issuer differ in serial number;
    // the first gets 1001.
    static long sSerial = 1000;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++sSerial);
    // Both bounds are offsets from now in days. A validFromDays of -1 gives a start 86400 seconds
    // ago, and a negative validToDays gives a certificate that has already expired.
    X509_gmtime_adj(X509_getm_notBefore(cert), inSpec.validFromDays * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert), inSpec.validToDays * 86400L);
    X509_set_pubkey(cert, mData->key);
    // This points into the certificate itself, so the entries added below change its subject
    // directly and the name isn't freed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tolm tests"), -1, -1,
                               0);
    for (const auto& [field, value] : inSpec.names)
        X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
    if (!inSpec.commonName.empty())
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(inSpec.commonName.c_str()), -1, -1, 0);
    // The subject must be complete by now, because a self-signed certificate copies it as its
    // issuer name.
    X509* issuerCert = inIssuer != nullptr ? inIssuer->mData->cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    AddExtension(cert, issuerCert, NID_basic_constraints, inSpec.authority ? "critical,CA:TRUE" : "CA:FALSE");
    // "hash" derives the identifier from the subject's public key, so the key has to be set before
    // this.
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    if (inSpec.authority) AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    std::string alt;
    for (const std::string& entry : inSpec.altNames) alt += (alt.empty() ? "" : ",") + entry;
    if (!alt.empty()) AddExtension(cert, issuerCert, NID_subject_alt_name, alt);
    // Signing comes last because the signature covers the names, dates and extensions set above.
    X509_sign(cert, inIssuer != nullptr ? inIssuer->mData->key : mData->key, EVP_sha256());
}

TestCertificate::~TestCertificate() {
    X509_free(mData->cert);
    EVP_PKEY_free(mData->key);
}

std::string TestCertificate::PEM() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, mData->cert);
    return FromBIO(bio);
}

std::string TestCertificate::KeyPEM() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, mData->key, nullptr, nullptr, 0, nullptr, nullptr);
    return FromBIO(bio);
}

// Given a null pointer, i2d_X509 allocates the buffer itself, so it is released with OPENSSL_free
// after the copy.
std::string TestCertificate::DER() const {
    unsigned char* data = nullptr;
    const int length = i2d_X509(mData->cert, &data);
    std::string bytes(reinterpret_cast<char*>(data), size_t(length));
    OPENSSL_free(data);
    return bytes;
}

// The context holds its own references to the leaf, key and chain, so the certificate objects may
// go once the constructor returns.
TLSTestServer::TLSTestServer(const TestCertificate& inLeaf, std::vector<const TestCertificate*> inChain,
                             std::string inReply) {
    std::signal(SIGPIPE, SIG_IGN);  // the server writes to clients that refused it
    mListener = ListenOnLoopback(mPort, 4);

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, inLeaf.mData->cert);
    SSL_CTX_use_PrivateKey(context, inLeaf.mData->key);
    for (const TestCertificate* extra : inChain) {
        // SSL_CTX_add_extra_chain_cert takes over the caller's reference. Without one more, the
        // context and the TestCertificate would both free the same certificate.
        X509_up_ref(extra->mData->cert);
        SSL_CTX_add_extra_chain_cert(context, extra->mData->cert);
    }
    // The thread owns the context from here and frees it whether or not a client came.
    mThread = std::thread([this, context, reply = std::move(inReply)] {
        const int client = accept(mListener, nullptr, nullptr);
        if (client >= 0) {
            // A client that falls silent for three seconds ends the read, so the join can't wait
            // on it forever.
            timeval limit{3, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* ssl = SSL_new(context);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                char block[4096];
                // The search covers all the bytes so far, so a blank line split between two reads
                // is still found.
                while (mRequest.find("\r\n\r\n") == std::string::npos) {
                    const int count = SSL_read(ssl, block, sizeof block);
                    if (count <= 0) break;
                    mRequest.append(block, size_t(count));
                }
                // A client that finishes the handshake but sends nothing gets no reply.
                if (!mRequest.empty()) {
                    SSL_write(ssl, reply.data(), int(reply.size()));
                    SSL_shutdown(ssl);
                }
            }
            SSL_free(ssl);
            close(client);
        }
        ERR_clear_error();
        SSL_CTX_free(context);
    });
}

// The shutdown wakes a thread still blocked in accept, which closing the descriptor alone doesn't
// promise; the join then finishes before the members go.
TLSTestServer::~TLSTestServer() {
    shutdown(mListener, SHUT_RDWR);
    close(mListener);
    if (mThread.joinable()) mThread.join();
}

// Ends the server's wait for a client, so connect first. A repeated call finds the thread already
// joined and returns the same text, which is empty if the handshake failed.
std::string TLSTestServer::Request() {
    shutdown(mListener, SHUT_RDWR);  // a server no client reached stops waiting
    if (mThread.joinable()) mThread.join();
    return mRequest;
}

// An empty refusal means tunnel. The target is always inTargetPort on loopback, whatever address
// the client's request names.
TunnelProxy::TunnelProxy(UInt16 inTargetPort, std::string inRefusal) {
    std::signal(SIGPIPE, SIG_IGN);
    mListener = ListenOnLoopback(mPort);
    mThread = std::thread([this, inTargetPort, refusal = std::move(inRefusal)] {
        const int client = accept(mListener, nullptr, nullptr);
        if (client < 0) return;
        pollfd wait{client, POLLIN, 0};
        char block[16384];
        // Bytes that arrive along with the header stay in mRequest and aren't forwarded, so a
        // client must await the 200 reply before it starts its handshake.
        while (mRequest.find("\r\n\r\n") == std::string::npos && poll(&wait, 1, 3000) > 0) {
            const ssize_t count = recv(client, block, sizeof block, 0);
            if (count <= 0) break;
            mRequest.append(block, size_t(count));
        }
        if (!refusal.empty()) {
            send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            close(client);
            return;
        }
        const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(inTargetPort);
        if (connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            static const char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
            // The size less one leaves out the string's closing zero byte, which would otherwise
            // reach the client as tunnel data.
            send(client, kEstablished, sizeof kEstablished - 1, MSG_NOSIGNAL);
            pollfd both[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
            // The relay ends after five seconds without traffic, or as soon as either side closes,
            // fails or takes only part of a block.
            for (bool open = true; open && poll(both, 2, 5000) > 0;) {
                for (int side = 0; side < 2 && open; ++side) {
                    if (both[side].revents == 0) continue;
                    const ssize_t count = recv(both[side].fd, block, sizeof block, 0);
                    // The other side is 1 - side: what is read from the client (0) goes to the
                    // target (1), and the reverse.
                    open = count > 0 && send(both[1 - side].fd, block, size_t(count), MSG_NOSIGNAL) == count;
                }
            }
        }
        close(target);
        close(client);
    });
}

TunnelProxy::~TunnelProxy() {
    shutdown(mListener, SHUT_RDWR);
    close(mListener);
    if (mThread.joinable()) mThread.join();
}

std::string TunnelProxy::Request() {
    shutdown(mListener, SHUT_RDWR);
    if (mThread.joinable()) mThread.join();
    return mRequest;
}
