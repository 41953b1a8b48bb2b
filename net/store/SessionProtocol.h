#pragma once

// The session recorder: while recording is on for a page, everything the page and its frames
// load goes into a web archive the user chose, the page itself first, so that the session can
// be looked at again later. A session belongs to a top-level document (the recorder only
// compares its address); loads learn their session's number when they start (message 75045)
// and hand what they received to AddData.
//
// Results are platform error numbers: noErr; kNoPage when there is no page or the user
// cancelled the save dialog; fnfErr when the page is not being recorded; ioErr when writing
// the archive failed (the recording goes on).

#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

class CURL;

class SessionProtocol {
public:
    static constexpr OSErr kNoPage = -27;

    // Starts recording the page in an archive chosen in a save dialog; noErr at once when it
    // is recorded already.
    static OSErr New(const void* inDocument);
    // Ends the recording; items still held back are dropped. The archive stays as written.
    static OSErr Close(const void* inDocument);
    // The session number of a recorded top-level document; 0 when it is not recorded.
    static long CheckSessionID(const void* inTopDocument);
    // The 1-based place of the document's session among the recordings; 0 when none.
    static long GetSessionIndex(const void* inDocument);
    static long CountSessions();

    // The first request of a session names the page that must come first in its archive; a
    // redirect of that request names the page it leads to instead.
    static OSErr Start(long inSession, const char* inURL);
    static void Redirected(long inSession, const char* inFrom, const char* inTo);
    // One loaded resource: its URL, data and date (seconds since 1970, 0 for now).
    static OSErr AddData(long inSession, CURL& inURL, std::string_view inData, SInt64 inDate);

    static void Initialize() {}
    // Ends every recording (at quit).
    static void Finalize();

    // The path an archive entry of the URL has (its host and port, path, fragment and query);
    // the scheme goes into the entry's comment.
    static std::string URLToPath(CURL& inURL);
};
