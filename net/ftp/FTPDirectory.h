#pragma once

// The page of an FTP folder: the server's listing (Unix "ls -l" lines or DOS "DIR" lines)
// turned into links, one per entry, with the entry's kind, size and date. Lines of no known
// form show whole as names. Every text from the server is escaped in the page, and a name
// goes into its link %-encoded ("/" too), so an entry can only link into its own folder.

#include <memory>
#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

class CURL;
class LStream;

// One line of a listing, read.
struct FTPListingEntry {
    enum EKind { kFile, kDirectory, kLink };
    EKind kind = kFile;
    std::string name;
    std::string linkTarget;  // for a link
    SInt64 size = -1;        // -1 when the line gives none
    SInt64 date = 0;         // platform seconds, local time
};

// Reads one listing line (without its line end); inToday is today's local date at 00:00:00
// in platform seconds, inNow the time now. False for lines that are no entry (empty, "total").
bool ParseFTPListingLine(std::string_view inLine, SInt64 inToday, SInt64 inNow, FTPListingEntry& outEntry);

// The page for the folder at inURL from its listing (read from its start); a new stream at
// its start, owned by the caller.
std::unique_ptr<LStream> ReadFTPDirectory(CURL& inURL, LStream* inListing);
// The same from listing text and a display URL, for the readers that have them as text.
std::string FTPDirectoryPage(const std::string& inDisplayURL, std::string_view inListing);
