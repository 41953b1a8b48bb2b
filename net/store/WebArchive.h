#pragma once

// Web archives: a page saved with everything it needs (its source, pictures, style sheets,
// scripts and frames) in one ZIP file, which opens again without the network. The first entry
// names the kind (ZipArchive::kWebArchiveKind); every resource is an entry of its own under a
// path made from its URL (host and port, path, fragment, query) with the URL's scheme as the
// entry's comment; a framed page ends with "TolmFrameContent", its frame tree as pairs of lines
// (depth, URL). The page the archive shows is its first entry after the kind that has data.

#include <optional>
#include <string>
#include <vector>

#include "foundation/ZipArchive.h"
#include "platform/toolbox/Types.h"

class CURL;
class FSSpec;

class WebArchive {
public:
    static constexpr char kFrameEntry[] = "TolmFrameContent";
    static constexpr OSType kFileType = 0x5A4950A5;  // "ZIP" and a bullet
    static constexpr size_t kMaxEntryPath = 1500;

    // The entry path of a URL (cut at kMaxEntryPath bytes); its scheme goes into the comment.
    static std::string EntryPath(CURL& inURL);

    // Whether the file starts as one of the program's web archives; a damaged one passes.
    static bool IsWebArchive(const FSSpec& inFile);
    // The data of the URL's entry, with its date in platform seconds; nullopt when the archive
    // has no such entry or it cannot be read.
    static std::optional<std::string> Read(const FSSpec& inArchive, CURL& inURL, SInt64* outModified = nullptr);
    // The URL of the page the archive shows; nullopt when the archive cannot be read or shows
    // nothing (it is damaged or empty).
    static std::optional<std::string> StartURL(const FSSpec& inArchive);

    // One line pair of the frame tree: 0 for the page, 1 for its frames, and so on.
    struct FrameLine {
        int depth = 0;
        std::string url;
    };
    // The frame tree the archive keeps; empty when it keeps none (the page has no frames).
    static std::vector<FrameLine> FrameLayout(const FSSpec& inArchive);

    // A web archive being put together: the entries are collected and written at once, so the
    // file is never half an archive.
    class Writer {
    public:
        Writer();
        // False when an entry of that path is there already, whatever its scheme (a ZIP file
        // holds one entry of a name); the first one stays as it is.
        bool Add(CURL& inURL, std::string inData, SInt64 inModified);
        bool Contains(CURL& inURL) const;
        void SetFrameLayout(const std::vector<FrameLine>& inLines);
        // Writes the archive over the file (typed as a web archive); noErr or the error.
        OSErr Write(const FSSpec& inFile) const;
        size_t CountEntries() const { return mEntries.size(); }

    private:
        std::vector<ZipArchive::Entry> mEntries;
    };
};
