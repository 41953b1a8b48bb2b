#pragma once

// One pass of an ftp: request on the request's own thread: the cached copy when it may serve,
// else a login (anonymous, or with the URL's or the credentials list's user), the folder's
// listing as a page or the file's data as it arrives, and a server's refusal as a page.

class Download;

bool FetchFTP(Download& ioDownload);

// The password of an anonymous login when the user's address is not to be sent.
inline constexpr const char* kAnonymousFTPPassword = "guest@tolm.invalid";
