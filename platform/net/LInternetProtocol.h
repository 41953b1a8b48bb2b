#pragma once

// The base of the framework's protocol connections (HTTP, FTP, SMTP), as far as the code that
// owns a connection relies on it: another thread may abort the operation under way. Progress
// is reported to listeners with an SProgressMessage.

class LInternetProtocol {
public:
    virtual ~LInternetProtocol();
    // Ends the wait under way at once; the connection's thread then fails with kRequestAbortedErr.
    virtual void Abort() = 0;
};

// A connection's progress record: byte counts of the transfer under way.
struct SProgressMessage {
    long total = 0;
    long done = 0;
};
