#pragma once

// The numbered messages a download sends to its listeners, and the records some of them
// carry. Every message is broadcast synchronously on the download's own thread unless said
// otherwise; data pointers are valid only during the broadcast, so listeners copy what they
// keep. Queries (75011, 75018, 75042, 75044, 75045, 75046) are answered by the listener
// writing into the record before the broadcast returns.
//
// Numbers travel as pointers to full-width values (long, SInt64), never as integers squeezed
// into the data pointer.

#include "foundation/StringList.h"
#include "platform/net/NetErrors.h"
#include "platform/toolbox/Types.h"

class CURL;
class Download;

enum : MessageT {
    msg_DownloadStart = 75000,           // null
    msg_DownloadGone = 75001,            // long*: final status
    msg_DownloadFromArchive = 75002,     // FSSpec*
    msg_DownloadURLChanged = 75003,      // CURL*: the new URL
    msg_DownloadData = 75004,            // DownloadBuffer*
    msg_DownloadBeginData = 75005,       // CURL*: the final URL
    msg_DownloadEndData = 75006,         // long*: 1 aborted, 0 complete
    msg_DownloadSecure = 75007,          // long*: 0 or 1
    msg_DownloadStatusText = 75008,      // const char*
    msg_DownloadMIMEType = 75009,        // const char*, may be null
    msg_DownloadCharset = 75010,         // const char*
    msg_DownloadAccept = 75011,          // DownloadAcceptQuery*
    msg_DownloadHeaders = 75012,         // const char*: the header block
    msg_DownloadLastModified = 75013,    // SInt64*: platform seconds
    msg_DownloadExpectedLength = 75014,  // long*
    msg_DownloadBytesDone = 75015,       // long*
    msg_DownloadRate = 75016,            // long*: bytes per second, -1 stalled
    msg_DownloadFileName = 75017,        // const char*
    msg_DownloadResume = 75018,          // DownloadResumeQuery*
    msg_DownloadNetworkError = 75019,    // DownloadNetworkError*
    msg_DownloadRefresh = 75020,         // const char*
    msg_DownloadTimeLeft = 75021,        // long*: seconds, -1 while the rate is not positive
    msg_DownloadETag = 75022,            // const char*
    msg_DownloadStatusCode = 75023,      // long*
    msg_DownloadNextPass = 75024,        // null
    msg_DownloadOffline = 75025,         // CURL*
    msg_DownloadQueued = 75035,          // null; from the request record
    msg_DownloadStopped = 75036,         // null; from the download or the record
    msg_DownloadReason = 75037,          // const char*
    msg_DownloadDefaultStyle = 75038,    // const char*
    msg_DownloadLink = 75039,            // const char*
    msg_DownloadDoNotCache = 75040,      // null
    msg_DownloadProgress = 75041,        // DownloadProgress*
    msg_DownloadWantChain = 75042,       // long*: set non-zero to receive 75043
    msg_DownloadChain = 75043,           // DownloadSSLChain*
    msg_DownloadAskerURL = 75044,        // const char**: set to the page's URL text
    msg_DownloadSessionID = 75045,       // long*: set to the session recorder's id
    msg_DownloadAskingDocument = 75046,  // void**: set to the asking document
};

// Progress messages of the framework's connection objects, heard by the download.
enum : MessageT {
    msg_ConnectionFirst = 601,
    msg_ConnectionLast = 619,
    msg_ConnectionSecure = 5537,  // long*: the connection is encrypted
};

// One delivered block (75004). The offset counts from 0 at each begin of data.
struct DownloadBuffer {
    const char* data = nullptr;
    long length = 0;
    long offset = 0;
};

// The accept query (75011).
struct DownloadAcceptQuery {
    const char* contentType = nullptr;
    const char* sample = nullptr;  // up to 500 bytes of the body, leading white space skipped
    CURL* url = nullptr;
    Download* download = nullptr;
    bool useCache = false;         // in/out
    bool listenerChanged = false;  // out: the data was handed to another listener
    bool attachment = false;       // in
    bool answer = true;            // out; the download does not read it
};

// The resume query (75018), filled by the listener; all zero when sent.
struct DownloadResumeQuery {
    const char* eTag = nullptr;
    long partialSize = 0;
    SInt64 lastModified = 0;
    bool isPartial = false;
};

// A network error (75019), and the input of the network-error page.
struct DownloadNetworkError {
    long code = 0;
    const char* host = nullptr;
    SInt16 kind = 0;  // index of the error's text in string list 144; 0 when sent with 75019
};

// The certificate chain of an HTTPS connection (75043): the number of certificates listed
// (those the server sent, then the root of the store that issued the last of them), and the
// texts: the cipher's name, then sixteen per certificate in the order of CertificateTexts
// (platform/net/LTLSSession.h): the subject's five name parts, the issuer's five, the version,
// signature, SHA-1 fingerprint, serial number, start and end of validity. Empty texts are
// null entries; a root the store did not find has empty texts, the version "0" and "-" for
// the hexadecimal ones.
struct DownloadSSLChain {
    SInt32 count = 0;
    StringList texts;
};

// Transfer progress (75041).
struct DownloadProgress {
    long zero = 0;
    long bytesDone = 0;
    long total = 0;
};
