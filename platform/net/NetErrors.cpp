/*
 * Maps errno values to the transport's codes by symbolic name, because the codes follow BSD
 * numbers and the system's may differ. ECONNREFUSED, for instance, is 111 on Linux but 61 in BSD,
 * and -3199 - 61 gives -3260.
 */
#include "platform/net/NetErrors.h"

#include <cerrno>

ExceptionCode TransportErrorFromErrno(int inErrno) {
    switch (inErrno) {
        case EPERM: return kEPERMErr;
        case ENXIO: return kENXIOErr;
        case ENOMEM: return kENOMEMErr;
        case EACCES: return kEACCESErr;
        case EFAULT: return kEFAULTErr;
        case EPIPE: return kEPIPEErr;
        case EADDRINUSE: return kEADDRINUSEErr;
        case EADDRNOTAVAIL: return kEADDRNOTAVAILErr;
        case ENETDOWN: return kENETDOWNErr;
        case ENETUNREACH: return kENETUNREACHErr;
        case ENETRESET: return kENETRESETErr;
        case ECONNABORTED: return kECONNABORTEDErr;
        case ECONNRESET: return kECONNRESETErr;
        case ENOBUFS: return kENOBUFSErr;
        case ENOTCONN: return kENOTCONNErr;
        case ETIMEDOUT: return kETIMEDOUTErr;
        case ECONNREFUSED: return kECONNREFUSEDErr;
        case EHOSTDOWN: return kEHOSTDOWNErr;
        case EHOSTUNREACH: return kEHOSTUNREACHErr;
        // EINVAL itself has no case and gets its code here.
        default: return kEINVALErr;
    }
}
