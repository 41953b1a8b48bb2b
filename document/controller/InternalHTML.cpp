/*
 * Makes the HTML pages the browser shows for its own purposes. Folder listings, the feed reader,
 * the image and plug-in wrappers, the plug-in list and the blocked-frame page are built in memory
 * and returned as streams set back to their start, ready to be read from the first byte. The link
 * list is written to temporary files instead, which are remembered until Finalize deletes them,
 * and the history goes to a file the caller names. Names, titles and addresses pass through an
 * escaping helper on their way into the markup.
 */
#include "document/controller/InternalHTML.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/CHandleStream.h"
#include "foundation/DateTools.h"
#include "foundation/FileIcons.h"
#include "foundation/StringTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "net/load/HTMLText.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/toolbox/PString.h"
#include "platform/services/FileSystemServices.h"
#include "platform/files/ProfileFolders.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr std::string_view kDocType =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" \"http://www.w3.org/TR/REC-html40/loose.dtd\">\r";
constexpr std::string_view kContentTypeUTF8 =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r";
// The plug-ins page's title: an item of the document's string list.
constexpr SInt16 kPluginsTitleList = 129, kPluginsTitleItem = 46, kLinkListTitleItem = 47, kHistoryTitleItem = 48;
// Name and size text together fill this many characters, so the dates line up.
constexpr size_t kListingColumn = 50;

void Write(LStream* inStream, std::string_view inText) { inStream->WriteData(inText.data(), SInt64(inText.size())); }

size_t CountCharacters(std::string_view inText) {
    // Skips UTF-8 continuation bytes, which have the form 10xxxxxx, so a two-byte letter such as
    // "é" (C3 A9) counts as one.
    return size_t(std::count_if(inText.begin(), inText.end(), [](char c) { return (UInt8(c) & 0xC0) != 0x80; }));
}

// The picture of a listing item, by kind; the image cache draws these built-in names.
std::string IconURL(SInt16 inKind) {
    std::string name =
        GetFileIconResourceName(inKind) != nullptr ? GetFileIconResourceName(inKind) : "icons/document.png";
    // "icons/document.png" becomes "document.png", then "document", and the answer is
    // "internal-icon-document". A name without a slash is kept from its start, since npos + 1 is
    // 0, and one without a dot is kept to its end.
    name = name.substr(name.find('/') + 1);
    name = name.substr(0, name.rfind('.'));
    return "internal-icon-" + name;
}

// "scheme://" and then each "/"-ended segment, all but the last as links to themselves.
void WriteHeadingPath(LStream* inStream, const std::string& inURL) {
    const size_t slashes = inURL.find("//");
    size_t start = slashes == std::string::npos ? 0 : slashes + 2;
    Write(inStream, InternalHTML::EncodeSpecialChars(inURL.substr(0, start)));
    std::vector<size_t> ends;
    for (size_t at = inURL.find('/', start); at != std::string::npos; at = inURL.find('/', at + 1)) ends.push_back(at);
    for (size_t i = 0; i < ends.size(); ++i) {
        const std::string segment = inURL.substr(start, ends[i] - start);
        if (i + 1 < ends.size()) {
            Write(inStream, "<A HREF=\"" + InternalHTML::EncodeSpecialChars(inURL.substr(0, ends[i] + 1)) + "\">" +
                                InternalHTML::EncodeSpecialChars(segment) + "</A>");
        } else {
            Write(inStream, InternalHTML::EncodeSpecialChars(segment));
        }
        Write(inStream, "/");
        start = ends[i] + 1;
    }
}

std::string DateText(SInt64 inDate) {
    Str255 text;
    DateTimeString(inDate, text, true);
    // A Str255 keeps its length in the first byte, and its text begins after it.
    std::string result(reinterpret_cast<const char*>(text + 1), text[0]);
    // The long form ends in seconds, which a listing leaves out.
    const size_t colon = result.rfind(':');
    // Cut only when there are two colons: "10:15:30" becomes "10:15", while a lone "10:15" stays
    // whole.
    if (colon != std::string::npos && colon > result.find(':')) result.erase(colon);
    return result;
}

std::unique_ptr<LStream> ListFolder(const std::string& inPath, std::string inURL) {
    std::vector<std::string> names;
    // A folder that cannot be read gives null rather than an empty listing.
    if (FSpGetFolderItems(FSSpec(inPath), names) != noErr) return nullptr;
    std::erase_if(names, [](const std::string& inName) { return inName[0] == '.'; });  // hidden items

    // The closing slash makes the address a folder for relative links. Without it the item names
    // below would resolve against the parent folder.
    if (inURL.empty() || inURL.back() != '/') inURL += '/';
    auto stream = std::make_unique<CHandleStream>();
    InternalHTML::WriteHeader(stream.get(), inURL);
    Write(stream.get(), "<BASE HREF=\"" + InternalHTML::EncodeSpecialChars(inURL) + "\">\r<H3>");
    WriteHeadingPath(stream.get(), inURL);
    Write(stream.get(), "</H3>\r<HR>\r<PRE>\r");
    // The root has no parent, so it gets no ".." entry.
    if (inPath != "/")
        Write(stream.get(), "<A HREF=\"..\"><IMG BORDER=0 SRC=\"" + IconURL(kGenericFolderIconResource) +
                                "\" HSPACE=5 VSPACE=2 ALIGN=MIDDLE>..</A>\r");
    const FSSpec parent(inPath);
    for (const std::string& name : names) {
        const FSSpec item = parent.MakeChild(name);
        SInt64 bytes = 0;
        SInt64 changed = 0;
        if (FSpGetFileSize(item, &bytes) != noErr || GetModificationUnixTime(item, &changed) != noErr)
            continue;  // gone since it was listed, or a dangling link
        const bool isFolder = FSpIsFolder(item);
        std::string shown;
        for (const char c : name) {
            // Control characters are spelled out for display, so a line feed shows as "%0A" and
            // cannot break the line inside PRE. The link is made from the untouched name.
            if (UInt8(c) < 32) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                shown += '%';
                shown += kHex[UInt8(c) >> 4];
                shown += kHex[UInt8(c) & 15];
            } else {
                shown += c;
            }
        }
        const std::string size = isFolder ? "-          " : std::to_string(bytes) + " Bytes,   ";
        Write(stream.get(), "<A HREF=\"" + InternalHTML::EncodeURL(name) + "\"><IMG BORDER=0 SRC=\"" +
                                IconURL(GetFileIconKind(item)) + "\" HSPACE=5 VSPACE=2 ALIGN=MIDDLE>" +
                                InternalHTML::EncodeSpecialChars(shown) + "</A>");
        // Counted on the unescaped text, since an entity such as "&amp;" shows as one character.
        // "a.txt" with 1234 bytes uses 5 + 14 = 19 characters, so 31 spaces follow and the size
        // ends at column 50. A longer name gets no padding and pushes its date to the right.
        const size_t used = CountCharacters(shown) + size.size();
        if (used < kListingColumn) Write(stream.get(), std::string(kListingColumn - used, ' '));
        // The file time counts from the Unix epoch and is converted first, as DateText passes its
        // argument on to the Mac date routine.
        Write(stream.get(), size + InternalHTML::EncodeSpecialChars(DateText(Unix2MacDate(changed))) + "\r");
    }
    Write(stream.get(), "</PRE>\r<HR>\r");
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}

}  // namespace

void InternalHTML::WriteHeader(LStream* inStream, std::string_view inTitle) {
    Write(inStream, kDocType);
    Write(inStream, "<!--Tolm-->\r");
    // Pages that begin with this header declare UTF-8, so what is written after it must be UTF-8
    // too.
    Write(inStream, kContentTypeUTF8);
    Write(inStream, "<TITLE>" + EncodeSpecialChars(inTitle) + "</TITLE>\r");
}

std::string InternalHTML::EncodeSpecialChars(std::string_view inText) { return EscapeHTML(inText); }

std::string InternalHTML::EncodeURL(std::string_view inName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : inName) {
        // Works on bytes: "a b" gives "a%20b" and "é" gives "%C3%A9". The slash and the colon are
        // encoded as well, so a file name stays one path segment and "a:b" is not taken for a
        // scheme.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c) || c == '.') {
            out += c;
        } else {
            out += '%';
            // The cast keeps bytes above 127 from shifting as negative numbers: 0xC3 gives the
            // digits 12 and 3, so "C3".
            out += kHex[UInt8(c) >> 4];
            out += kHex[UInt8(c) & 15];
        }
    }
    return out;
}

std::unique_ptr<LStream> InternalHTML::Folder(CURL& inURL) {
    std::string path;
    CURL::URLtoMacPath(inURL, path);
    Str255 display;
    inURL.GetURLForDisplay(display);
    std::string url(reinterpret_cast<const char*>(display + 1), display[0]);
    if (const char* full = inURL.GetURLwoFragment(); full != nullptr && std::string_view(full).size() > 255)
        url = full;  // the display form is cut at 255 bytes
    // An empty path stands for the root folder.
    return ListFolder(path.empty() ? "/" : path, url);
}

std::unique_ptr<LStream> InternalHTML::MacVolumes() { return ListFolder("/", "file:///"); }

namespace {

// The URL as an attribute value between double quotes.
std::string QuotedURL(CURL& inURL) {
    // Only the ampersand and the double quote are replaced, so the result belongs between double
    // quotes and not single ones: "?x=1&y=2" becomes "?x=1&amp;y=2". A null URL gives an empty
    // text.
    std::string src;
    for (const char* c = inURL.GetURL() ? inURL.GetURL() : ""; *c; ++c) {
        if (*c == '&')
            src += "&amp;";
        else if (*c == '"')
            src += "&quot;";
        else
            src += *c;
    }
    return src;
}

std::unique_ptr<LStream> PageStream(const std::string& inPage) {
    auto stream = std::make_unique<CHandleStream>();
    stream->WriteData(inPage.data(), long(inPage.size()));
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}

}  // namespace

std::unique_ptr<LStream> InternalHTML::InternalRSS(CURL&) {
    constexpr SInt16 kFeedReaderPage = 487;
    FSSpec folder;
    if (GetApplicationFolder(&folder) == noErr) {
        std::string page;
        // A non-empty RSSReader.html in the application folder takes precedence; if it is missing,
        // unreadable or empty, the built-in text resource is used.
        if (ReadWholeFile(folder.MakeChild("RSSReader.html"), page) == noErr && !page.empty()) return PageStream(page);
    }
    std::string_view page;
    // With neither source the answer is null, so the caller must be ready for no page.
    if (!GetTextResource(kFeedReaderPage, page) || page.empty()) return nullptr;
    return PageStream(std::string(page));
}

std::unique_ptr<LStream> InternalHTML::ImageFile(CURL& inURL) {
    const bool fit = Preferences::sImagesFitToWidth != 0;
    const std::string src = QuotedURL(inURL);
    // Class s shrinks a large picture to the window but does not enlarge a small one; l shows it
    // at its own size; l2 and l3 stretch it to the full width or height.
    std::string page =
        "<html><head><style>.s {max-width:100%; max-height:100%; cursor:zoom-in} .l {cursor:zoom-out} "
        ".l2 {width:100%; cursor:zoom-out} .l3 {height:100%; cursor:zoom-out}</style><script>var s=";
    page += fit ? "true;" : "false;";
    // s tells whether the picture is in its fitted state. A click flips it, notes the clicked
    // point as a fraction of the picture, and sets the new class through d(). The scroll waits 10
    // ms, so that the new size can be in effect when t() reads it. A click at 100 in a picture 200
    // wide gives 0.5; at a new width of 2000 in an 800 window, t() scrolls to 0.5 * 2020 - 400 =
    // 610, near the middle. For a picture smaller than the window, d() picks the side that fills
    // first: 400x100 in 800x600 compares 0.5 with 0.17 and takes the full width.
    page +=
        "var sx=0,sy=0,iw=0,ih=0;\r"
        // Small images are shown at their size from the start.
        "function e(i){if(!s&&i.width<window.innerWidth&&i.height<window.innerHeight){s=true;i.className='s';}}\r"
        // Keeps the point clicked under the mouse.
        "function t(){var i=document.getElementById('i');window.scrollTo(sx*(i.width+20)-window.innerWidth/2,"
        "sy*(i.height+20)-window.innerHeight/2);}\r"
        "function c(i){s=!s;var ev=window.event;if(ev){sx=ev.offsetX/i.width;sy=ev.offsetY/i.height;}d(i);"
        "setTimeout('t()',10);}\r"
        "function d(i){if(s){i.className='s';return;}var w=window.innerWidth,h=window.innerHeight;"
        "if(i.naturalWidth<w&&i.naturalHeight<h)i.className=i.naturalWidth/w>i.naturalHeight/h?'l2':'l3';"
        "else i.className='l';}\r"
        "</script></head><body style='margin:0;padding:0' onload=\"e(document.getElementById('i'))\">"
        "<img id='i' class='";
    // Must agree with the script's first value of s above, or the first click would appear to do
    // nothing; both come from the same setting.
    page += fit ? "s" : "l";
    page += "' onclick='c(this)' src=\"" + src + "\"></body></html>";
    return PageStream(page);
}

std::unique_ptr<LStream> InternalHTML::PluginFile(CURL& inURL, const char* inType) {
    // html and body get a height of 100% because the object's percentage height is measured
    // against its parents.
    std::string page =
        "<style>html, body { width:100%; height:100%;}</style><body style='margin:0;padding:0'>"
        "<object width='100%' height='100%' data=\"" +
        QuotedURL(inURL) + "\" ";
    // The type is the response's, which the page never quotes: what would end the attribute goes.
    if (inType != nullptr && *inType != 0) {
        std::string type = inType;
        std::erase_if(type, [](char c) { return c == '\'' || c == '"' || c == '<' || c == '>' || c == '&'; });
        page += "type='" + type + "'";
    }
    page += "><param name='CONTROLLER' value='TRUE'></object>";
    return PageStream(page);
}

std::unique_ptr<LStream> InternalHTML::Plugins(const std::vector<PluginDescription>& inPlugins) {
    std::string title;
    (void)GetIndexedString(kPluginsTitleList, kPluginsTitleItem, title);
    // A title that could not be read does not stop the page; the result of the lookup is ignored.
    auto stream = std::make_unique<CHandleStream>();
    WriteHeader(stream.get(), title);
    Write(stream.get(), "<H1>" + EncodeSpecialChars(title) + "</H1>\r");
    for (const PluginDescription& plugin : inPlugins) {
        Write(stream.get(), "<HR>\r<H3>" + EncodeSpecialChars(plugin.name) + "</H3>\r");
        if (!plugin.description.empty()) Write(stream.get(), EncodeSpecialChars(plugin.description) + "\r");
        // The relative widths 1, 2 and 2 give the type column a fifth of the table and the other
        // two columns two fifths each.
        Write(stream.get(),
              "<TABLE BORDER WIDTH=\"100%\">\r<COL WIDTH=\"*\"><COL WIDTH=\"2*\"><COL WIDTH=\"2*\">\r"
              "<TR><TH>MIME type<TH>Suffixes<TH>Description\r");
        // Rows and cells have no end tags, which HTML lets a writer omit.
        for (const PluginMimeType& type : plugin.types)
            Write(stream.get(), "<TR><TD>" + EncodeSpecialChars(type.type) + "<TD>" +
                                    EncodeSpecialChars(type.suffixes) + "<TD>" + EncodeSpecialChars(type.description) +
                                    "\r");
        Write(stream.get(), "</TABLE>\r");
    }
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}

namespace {

// The temporary files of the link list pages of this run.
std::vector<FSSpec> sLinkManagerFiles;

// Whether a listed link may be a link of the list page: the page is a local file, so an
// address that runs script or carries its own page (javascript:, zeph:, data:) is listed as
// text only, lest a click run a web page's script with the local page's rights.
bool IsFollowableLink(std::string_view inURL) {
    // The colon is part of each prefix, so "data.html" is still a link while "data:text/html" is
    // not, and letter case does not matter. The size is tested first so that the comparison has
    // enough characters to read.
    for (std::string_view scheme : {"javascript:", "zeph:", "data:", "vbscript:"})
        if (inURL.size() >= scheme.size() && _strnicmp(inURL.data(), scheme.data(), long(scheme.size())) == 0)
            return false;
    return true;
}

std::string LinkListEntries(UnicodeList& inLinks) {
    std::string entries;
    // The list is 1-based and alternates title and address. With five items the pairs are 1-2 and
    // 3-4, and the unpaired fifth is ignored.
    for (UInt16 i = 1; i + 1 <= inLinks.Count(); i += 2) {
        const UniChar* title = inLinks.Get(i);
        const UniChar* address = inLinks.Get(UInt16(i + 1));
        const std::string text = title != nullptr ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(title)) : "";
        const std::string url = address != nullptr ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(address)) : "";
        // An address of "-" marks a group heading whose text is the title; a heading without text
        // writes nothing.
        if (url == "-") {
            if (!text.empty()) entries += "<h1>" + EscapeHTML(text) + "</h1>\r";
            continue;
        }
        // An entry without a title shows its address instead.
        const std::string shown = EscapeHTML(text.empty() ? url : text);
        if (IsFollowableLink(url))
            entries += "&bull;&nbsp;<a href='" + EscapeHTML(url) + "'>" + shown + "</a><br>\r";
        else
            entries += "&bull;&nbsp;" + shown + " <small>(" + EscapeHTML(url) + ")</small><br>\r";
    }
    return entries;
}

}  // namespace

bool InternalHTML::LinkList(UnicodeList& inLinks, CURL& inURL) {
    static const char kDoctype[] =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/REC-html40/loose.dtd\">\r";
    static const char kUTF8[] = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r";
    std::string title;
    GetIndexedString(kPluginsTitleList, kLinkListTitleItem, title);
    const std::string head = std::string(kDoctype) + kUTF8 + "<title>" + EscapeHTML(title) + "</title>\r";
    std::string first = head;
    FSSpec listFile, pageFile;
    // With frames off, one file holds the whole list. Otherwise two files are made: the list
    // itself and a frameset that shows it beside an empty frame.
    if (Preferences::sDisplay.mFrames == 0) {
        // A fresh window name: each link opens in one window of its own beside the list.
        first += "<base target='" + std::to_string(GetDateTime64()) + "'>\r<body>\r<h1>" + EscapeHTML(title) +
                 "</h1>\r" + LinkListEntries(inLinks);
    } else {
        const std::string list = std::string(kDoctype) + kUTF8 +
                                 "<title>Links</title>\r<base target='main'>\r<body>\r" + LinkListEntries(inLinks);
        // The list file has to exist before the frameset is put together, because the frameset
        // names its address.
        if (CreateTemporaryFileWith("links-", list, &listFile) != noErr) return false;
        // Recorded at once, so Finalize deletes this file even when creating the second one fails
        // below.
        sLinkManagerFiles.push_back(listFile);
        // The second frame is named "main" to match the list's base target, so a clicked link
        // opens there while the list stays. The list takes one fifth of the width.
        first += "<frameset cols='*,4*'>\r<frame src='" + EscapeHTML(CURL(listFile).GetURL()) +
                 "'>\r<frame src='about:blank' name='main'>\r</frameset>\r";
    }
    if (CreateTemporaryFileWith("links-", first, &pageFile) != noErr) return false;
    sLinkManagerFiles.push_back(pageFile);
    // The caller's URL is changed only when everything has been written; after a false it is as it
    // was.
    inURL.SetURL(pageFile);
    return true;
}

OSErr InternalHTML::History(const FSSpec& inFile, const std::vector<HistoryVisit>& inVisits) {
    std::string title;
    GetIndexedString(kPluginsTitleList, kHistoryTitleItem, title);
    auto stream = std::make_unique<CHandleStream>();
    WriteHeader(stream.get(), title);
    Str255 now;
    DateTimeString(GetDateTime64(), now, true);
    std::string page = "<h1>" + EscapeHTML(title) + " (" + EscapeHTML(PStringView(now)) + ")</h1>\r";
    SInt64 day = -1;
    for (const HistoryVisit& visit : inVisits) {
        // Division that rounds down, so times before zero get days of their own. 86399 is day 0
        // and 86400 is day 1; -1 and -86400 are both day -1, and -86401 is day -2. Plain division
        // would put -1 into day 0.
        const SInt64 visitDay = visit.time >= 0 ? visit.time / 86400 : -1 - (-visit.time - 1) / 86400;
        // A heading is written whenever the day differs from the visit before, so visits must come
        // grouped by day to get one heading for each.
        if (visitDay != day) {
            Str255 date;
            MacDateToString(visit.time, date, false);
            page += "<h3>" + EscapeHTML(PStringView(date)) + "</h3>\r";
            day = visitDay;
        }
        // The time with seconds: the long form's last part.
        Str255 when;
        DateTimeString(visit.time, when, true);
        std::string time(PStringView(when));
        // Keeps what follows the last comma and space; a text without one is used whole.
        if (const size_t comma = time.rfind(", "); comma != std::string::npos) time.erase(0, comma + 2);
        page += EscapeHTML(time) + "&nbsp;&nbsp;<a href=\"" + EscapeHTML(visit.url) + "\">" +
                EscapeHTML(UTF16ToUTF8(visit.title)) + "</a><br>\r";
    }
    Write(stream.get(), page);
    std::string bytes(size_t(stream->GetLength()), '\0');
    // Writing left the marker at the end, so it goes back to the start before the bytes are read
    // out for the file.
    stream->SetMarker(0, streamFrom_Start);
    stream->ReadBlock(bytes.data(), long(bytes.size()));
    // A failed write comes back to the caller as the error code.
    return WriteFileAtomically(inFile, bytes);
}

void InternalHTML::Finalize() {
    // A file that cannot be deleted is passed over, and the cleared list makes a second call do
    // nothing.
    for (const FSSpec& file : sLinkManagerFiles) (void)FSpDelete(&file);
    sLinkManagerFiles.clear();
}

std::unique_ptr<LStream> InternalHTML::IFRAMEFilter(const char* inBlockedURL) {
    // The refused address is the page's own query: written as text, never as markup.
    const std::string url = EncodeSpecialChars(inBlockedURL != nullptr ? inBlockedURL : "");
    std::string page = "<head><title>-</title></head><body>";
    // The escaped address serves twice, as the link's target and as its visible text. Without an
    // address the body stays empty, but a page is still returned.
    if (!url.empty()) page += "<a href=\"" + url + "\"><img src=\"internal-icon-filter\">" + url + "</a>";
    page += "</body>";
    auto stream = std::make_unique<CHandleStream>();
    Write(stream.get(), page);
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}
