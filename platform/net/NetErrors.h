#pragma once

// The error codes that network code throws (as LException codes) and that the download
// side maps to retries, error pages and messages. The negative codes follow the old
// transport's numbering: one code per BSD errno number, -3199 - errno, and a few of its own.

#include "platform/toolbox/Types.h"

// The framework's own failures.
inline constexpr ExceptionCode kReadTimedOutErr = 0x10000064;        // a read or connect timed out
inline constexpr ExceptionCode kRequestAbortedErr = 0x10000065;      // aborted from another thread
inline constexpr ExceptionCode kPeerDroppedErr = 0x10000066;         // the peer reset the connection
inline constexpr ExceptionCode kPeerClosedErr = 0x10000067;          // the peer closed it (or TLS failed)
inline constexpr ExceptionCode kAssertErr = FOUR_CHAR_CODE("asrt");  // malformed request or reply, failed set-up

// The server certificate check's codes.
enum : ExceptionCode {
    kCertUntrustedErr = -7001,     // the chain does not lead to a trusted root
    kCertSelfSignedErr = -7000,    // a self-signed certificate
    kCertInvalidErr = -6999,       // invalid, or it does not name the host
    kCertBadSignatureErr = -6996,  // a signature does not verify
    kCertExpiredErr = -6986,       // outside its validity period
};

// The transport's codes.
enum : ExceptionCode {
    kOTBadAddressErr = -3150,
    kOTNoAddressErr = -3154,
    kOTNoDataErr = -3162,
    kOTBadNameErr = -3170,   // the host name does not resolve
    kOTCanceledErr = -3180,  // the connection dropped while it was being opened
    kEPERMErr = -3200,
    kENXIOErr = -3205,
    kENOMEMErr = -3211,
    kEACCESErr = -3212,
    kEFAULTErr = -3213,
    kEINVALErr = -3221,
    kEPIPEErr = -3231,
    kEADDRINUSEErr = -3247,
    kEADDRNOTAVAILErr = -3248,
    kENETDOWNErr = -3249,
    kENETUNREACHErr = -3250,
    kENETRESETErr = -3251,
    kECONNABORTEDErr = -3252,
    kECONNRESETErr = -3253,
    kENOBUFSErr = -3254,
    kENOTCONNErr = -3256,
    kETIMEDOUTErr = -3259,
    kECONNREFUSEDErr = -3260,
    kEHOSTDOWNErr = -3263,
    kEHOSTUNREACHErr = -3264,
    kOTPortLostConnection = -3285,
};

// The transport's code for a system errno value (kEINVALErr for one it has no code for).
ExceptionCode TransportErrorFromErrno(int inErrno);
