#pragma once

// One pass of an http: request on the request's own thread: the request header block, one
// connection, the answer delivered to the request's listeners as it arrives, and redirects
// (true when the request is done, false when a redirect asks for another pass).

#include "platform/toolbox/Types.h"

class Download;

bool FetchHTTP(Download& ioDownload);

// The bookmark check of an http:, https: or feed: URL: HEAD requests (redirects and stored
// credentials followed) whose status and modification date go to the bookmarks through the
// loading services. Nothing happens offline.
void CheckHTTP(Download& ioDownload);

// The index in string list 144 of the text that explains a failed connection's code (7: the
// code itself, 0: nothing to explain); the FTP fetch reads the same texts.
SInt16 NetErrorKind(long inCode);
