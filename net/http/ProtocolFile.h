#pragma once

// The traffic log: every HTTP request the browser sends and every response header it receives,
// as readable text with CR LF line ends, appended to the log file of the settings while the
// setting to keep it is on. Records of different downloads never interleave: each is written
// in one go. Every record starts with a head line: "Thread #" and the download's number, the
// date and time.
//
// The file is private to its user (mode 0600), and no secret is written in the clear: the
// values of Authorization, Proxy-Authorization, Cookie and Set-Cookie fields are replaced by
// "[not recorded]" and a request's body (a form's fields, a password among them) by a note of
// its length. A form sent by GET puts its password fields in the URL's query, where they would
// reach the request line and later Referer fields: the forms name those fields here, and the
// log writes "[not recorded]" for their values, and for a URL's user-info password.

#include <string>
#include <string_view>

#include "net/http/CHTTPConnection.h"
#include "platform/toolbox/Types.h"

class LHTTPMessage;
class LHTTPResponse;

class ProtocolFile {
public:
    // Adds one to the number of requests that hold the log; the first opens the file at its end.
    // A file that cannot be opened leaves the count at 0 and nothing is logged.
    static OSErr Open();
    // Takes one away; at 0 the file is closed.
    static void Close();
    static SInt16 CountOpen() { return sNumOpen; }
    // Empties the log file (at start, when the settings ask for it); a missing file stays so.
    static OSErr Empty();

    // A request: its head, the host and port, the request line, the header block and the body.
    static void Write(long inDownload, const char* inHost, UInt16 inPort, const char* inPath,
                      const LHTTPMessage& inMessage, EHTTPMethod inMethod);
    // A response: its head, the status code and the header block as received.
    static void Write(long inDownload, LHTTPResponse& inResponse);
    // A failure: its head and the error number.
    static void Write(long inDownload, long inError);

    // The building blocks: each goes to the end of the file.
    static void WriteHead(long inDownload);
    static void Write(std::string_view inText, bool inLineEnd);
    // A header block or body: control bytes other than CR, LF and tab become ".", and CR LF
    // follows.
    static void WriteBlock(std::string_view inBlock);

    // A header block with the secret fields' values hidden, and the URLs of its Referer,
    // Location and Content-Location fields as HideURLSecrets writes them.
    static std::string HideSecrets(std::string_view inBlock);
    // A URL or request path with its user-info password and the values of the query fields
    // named by HideQueryField hidden.
    static std::string HideURLSecrets(std::string_view inURL);
    // A query field (its name as the query writes it, form-encoded) whose values the log never
    // writes: a password field a form sent in its URL. Kept for the rest of the session.
    static void HideQueryField(std::string_view inEncodedName);

private:
    static SInt16 sNumOpen;
};
