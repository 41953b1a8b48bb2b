#pragma once

// One pass of an http: request on the request's own thread: the request header block, one
// connection, the answer delivered to the request's listeners as it arrives, and redirects
// (true when the request is done, false when a redirect asks for another pass).

#include "platform/toolbox/Types.h"

#include <string_view>

class Download;

bool FetchHTTP(Download& ioDownload);

// Whether a request header name is one a page or a plug-in may not set: a field that would
// change how the request, its body, its sender or the connection is understood (request
// splitting on a kept connection, a forged cookie, referrer or origin), or one the program's
// own cache and range logic sets. Checked where a page's or a plug-in's header lines join the
// request, and by XMLHttpRequest when the script sets one.
bool IsForbiddenRequestHeader(std::string_view inName);

// The bookmark check of an http:, https: or feed: URL: HEAD requests (redirects and stored
// credentials followed) whose status and modification date go to the bookmarks through the
// loading services. Nothing happens offline.
void CheckHTTP(Download& ioDownload);

// The index in string list 144 of the text that explains a failed connection's code (7: the
// code itself, 0: nothing to explain); the FTP fetch reads the same texts.
SInt16 NetErrorKind(long inCode);
