#pragma once

// Pages the browser makes itself. Each generator writes HTML (UTF-8) into a new memory
// stream, set back to its start, which the caller owns; null when the page cannot be made.
// Every text taken from outside (file names, URLs) is escaped, so it can never add markup.
//
// The local listings, the web cache's pages, the plug-ins page, the placeholder of a filtered
// frame and the image wrapper page are here; the FTP, link-manager, feed and history pages
// come with the subsystems they show.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"

class CURL;
class FSSpec;
class LStream;
class UnicodeList;

class InternalHTML {
public:
    // The listing of a local folder, given its file: URL.
    static std::unique_ptr<LStream> Folder(CURL& inURL);
    // The listing for "file:///": here the one root of the file system.
    static std::unique_ptr<LStream> MacVolumes();
    // The page that shows an image opened by itself: the image fitted into the window (or at
    // its size, as the settings say), a click switching between the two.
    static std::unique_ptr<LStream> ImageFile(CURL& inURL);
    // The reader page shown for a news feed opened as a page: "RSSReader.html" beside the
    // program when it is there and not empty, else the program's own. Its script reads the
    // feed from the page's own address and shows its entries as text; null when neither
    // exists (the feed is then shown as XML).
    static std::unique_ptr<LStream> InternalRSS(CURL& inURL);
    // The page that shows a plug-in's file (of the type, when given) filling the window.
    static std::unique_ptr<LStream> PluginFile(CURL& inURL, const char* inType);
    // The web cache's entries, a page of them at a time, given the text after "about:" (the
    // form's choices in its query: page, display mode, page size, sort order, file types;
    // the last four are kept in the settings).
    static std::unique_ptr<LStream> WebCache(const char* inWhat);
    // The browser plug-ins the program has, each with the media types it shows.
    struct PluginMimeType {
        std::string type, suffixes, description;
    };
    struct PluginDescription {
        std::string name, description;
        std::vector<PluginMimeType> types;
    };
    static std::unique_ptr<LStream> Plugins(const std::vector<PluginDescription>& inPlugins);
    // What a frame the filter refused shows: a link to the refused address.
    static std::unique_ptr<LStream> IFRAMEFilter(const char* inBlockedURL);
    // The link list page of the pairs (title, URL) in inLinks (a URL of "-" makes its title a
    // heading), written to a private temporary file (two, with a frame for the list, when
    // frames are on); inURL is set to the page's file. False when no file could be written.
    static bool LinkList(UnicodeList& inLinks, CURL& inURL);
    // Removes the link list files of this run (at quit).
    static void Finalize();
    // One visit of the history export, newest first within its day.
    struct HistoryVisit {
        std::string url;
        std::u16string title;
        SInt64 time = 0;  // platform seconds
    };
    // Writes the history export page of the visits (a heading per day) to the file: noErr, or
    // the error of the write, the file as it was.
    [[nodiscard]] static OSErr History(const FSSpec& inFile, const std::vector<HistoryVisit>& inVisits);

    // The document type line, a marker comment, the encoding line and the title.
    static void WriteHeader(LStream* inStream, std::string_view inTitle);
    // "<", ">", "&", '"' and "'" as entities.
    static std::string EncodeSpecialChars(std::string_view inText);
    // Letters, digits and "." kept; every other byte as "%XX" (upper-case digits).
    static std::string EncodeURL(std::string_view inName);
};
