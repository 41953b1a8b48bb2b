// The web cache's pages ("about:cache"): a form of choices at the left (display mode, sort
// order, page size and, for the list, the file types), the cache's entries of one page at the
// right, and links to the other pages above and below. The form sends its choices back to
// "about:cache" as a query; display mode, page size, types and order are kept in the
// settings, so the next visit shows the cache as it was left.
//
// Every text from the cache (URLs, types) is escaped wherever it is written: an address may
// hold quotes and angle brackets, and the page runs the form's scripts.

#include "document/controller/InternalHTML.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/AsciiCase.h"
#include "foundation/CHandleStream.h"
#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/toolbox/Resources.h"

namespace {

// The string list that holds the page's wording, read by item number through PageWriter::String.
// Items 12 to 20 are taken in the order of kTypeBoxes and items 22 to 26 in the order of the
// display modes, so changing either order without the list puts wrong labels in the form.
constexpr SInt16 kCacheStrings = 141;

// Display modes: 0 the list (filtered by the check boxes), 1 images, 2 audio, 3 video, 4 Flash.
constexpr long kDisplayTypes[] = {0, kCacheTypeImage, kCacheTypeAudio, kCacheTypeVideo, kCacheTypeFlash};
// The sizes offered in the form. WriteEntries spans its preview cell over 100 rows, so a larger
// size here needs a larger span there.
constexpr SInt16 kPageSizes[] = {25, 50, 75, 100};
// One check box of the form: its name is both the field name WriteForm writes and the text
// WebCache looks for in the query, and its bit is the cache type it adds to the filter.
struct TypeBox {
    const char* name;
    SInt16 bit;
};
constexpr TypeBox kTypeBoxes[] = {
    {"showhtml", kCacheTypeHTML},   {"showtext", kCacheTypePlainText}, {"showxml", kCacheTypeXML},
    {"showcss", kCacheTypeCSS},     {"showscript", kCacheTypeScript},  {"showimg", kCacheTypeImage},
    {"showaudio", kCacheTypeAudio}, {"showvideo", kCacheTypeVideo},    {"showflash", kCacheTypeFlash},
};
// Nine one-bits, as many as kTypeBoxes has rows. WebCache turns this value into 0, which stands
// for "no filter".
constexpr SInt16 kAllTypes = 511;

// The 10.2em width of .nav and the 11.2em left margin of .content belong together: the form
// floats, and the margin keeps the entries clear of it. The "td img" rule takes the frame of the
// image mode off the small icons in table cells.
constexpr const char* kCacheStyle =
    "<style type='text/css'>"
    "body {font-family: Helvetica, sans-serif;\tfont-size: 0.9em;\tmargin: 0}"
    "h1 {background-color: #eef;\tpadding: 0.5em;\tmargin: 0;\ttext-align: center;\tfont-size: 180%}"
    "label {display: block;\tpadding: 2px}"
    ".nav {float: left;\twidth: 10.2em;\twhite-space: nowrap;\tpadding-left: 1em;\tpadding-right: 1px;\t"
    "border-right: solid thin #ccd}"
    "select {max-width: 9.5em}"
    "fieldset {border: none}"
    "legend {display: block;\tposition: relative;\tleft: -1.2em;\ttop: 0.4em}"
    ".content {margin-left: 11.2em;\tborder-left: solid thin #ccd;\tpadding: 5px}"
    ".content:after {clear: both;\tdisplay: block;\tcontent: ' '}"
    ".content a {text-decoration: none}"
    ".content a:hover {text-decoration: underline}"
    ".content table {border-collapse: collapse;\tborder: solid thin #88c}"
    ".content td {border-left: solid thin #88c;\tborder-right: solid thin #88c;\tpadding: 2px 3px;\t"
    "white-space: nowrap}"
    ".content tr.odd {background-color: #eef}"
    ".content th {background-color: #ccd;\tpadding: 2px;\tborder-left: solid thin #88c;\t"
    "border-right: solid thin #88c;\tborder-bottom: solid thin #88c}"
    ".pagenav {text-align: center;\tborder-top: solid thin #ccd;\tborder-bottom: solid thin #ccd;\tcolor: #ccd;\t"
    "clear: both;\tpadding: 3px}"
    ".pagenav a {text-decoration: none;\tcolor: #00a}"
    ".pagenav span {color: #fff;\tbackground-color: #88c}"
    ".pagenav a:hover {color: #03f;\tbackground-color: #ccd}"
    "img {max-height: 80px;\tborder: solid thin #ccd;\tpadding: 2px;\tmargin: 4px 1px}"
    "td img {border: none;\tpadding: 0;\tmargin: 0}"
    "</style>";

// Chains pieces of the page into a stream it does not own, so the stream must outlive it. The <<
// operators write text as it is, and only String escapes; whatever comes from the cache has to go
// through EncodeSpecialChars before it gets here.
class PageWriter {
public:
    explicit PageWriter(LStream& inStream) : mStream(inStream) {}
    PageWriter& operator<<(std::string_view inText) {
        mStream.WriteData(inText.data(), SInt64(inText.size()));
        return *this;
    }
    PageWriter& operator<<(long inNumber) { return *this << std::string_view(std::to_string(inNumber)); }
    // Item n of the cache page's string list, escaped.
    PageWriter& String(SInt16 inItem) {
        std::string text;
        (void)GetIndexedString(kCacheStrings, inItem, text);
        return *this << InternalHTML::EncodeSpecialChars(text);
    }

private:
    LStream& mStream;
};

// The number right after the key in the query (0 when no digits follow); the value stays
// when the key is not there.
template <typename Number>
void GetSearchValue(const std::string& inQuery, const char* inKey, Number& ioValue) {
    // The key is searched with its "=", so "page=" does not match inside "pagesize=". The first
    // match in the query counts.
    const size_t at = inQuery.find(inKey);
    if (at == std::string::npos) return;
    long value = 0;
    // The bound is tested before a digit is added, so the value stays at 999999 or less and cannot
    // overflow however many digits the query holds.
    for (size_t i = at + std::strlen(inKey); i < inQuery.size() && IsAsciiDigit(inQuery[i]) && value < 100000; ++i)
        value = value * 10 + (inQuery[i] - '0');
    ioValue = Number(value);
}

// The text cut in the middle to the limit: its first half, "...", its last half.
std::string ShortenURL(const std::string& inText, size_t inLimit) {
    // With a limit of 50, a longer text keeps its first 24 and its last 25 bytes around the dots,
    // so both the host and the file name tend to stay readable.
    if (inText.size() <= inLimit) return inText;
    return inText.substr(0, inLimit / 2 - 1) + "..." + inText.substr(inText.size() - inLimit / 2);
}

// A date of zero or less gives an empty text, which leaves the table cell blank. The converted
// date is a Pascal string: its length is in byte 0 and its characters start at byte 1.
std::string DateText(SInt64 inDate, bool inWithTime) {
    if (inDate <= 0) return std::string();
    Str255 text;
    MacDateToString(inDate, text, inWithTime);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The label is written unescaped, since the callers pass entities or digits. The link carries the
// page number alone; the other choices come back from the settings. Without a link the label still
// shows, so the arrows keep their place on the first and last page.
void WritePageLink(PageWriter& out, const char* inLabel, long inTarget, bool inLink) {
    if (inLink)
        out << "<a href='about:cache?page=" << inTarget << "'>&nbsp;" << inLabel << "&nbsp;</a>";
    else
        out << "&nbsp;" << inLabel << "&nbsp;";
    out << " ";
}

void WritePageLinks(PageWriter& out, long inFirst, long inLast, long inPage, long inPageSize) {
    // Entries 1 to 100 at 50 a page give 99 / 50 + 1 = 2 pages, and 1 to 101 give 3. An empty
    // cache (0 to 0) still gives one page. The page size must be at least 1, and WebCache computes
    // its upper page limit in the same way.
    const long pages = (inLast - inFirst) / inPageSize + 1;
    out << "<div class='pagenav'>";
    WritePageLink(out, "&#x25c0;", inPage - 1, inPage >= 2);
    for (long n = 1; n <= pages; ++n) {
        if (n == inPage) {
            out << "<span>&nbsp;" << n << "&nbsp;</span> ";
        } else {
            const std::string label = std::to_string(n);
            WritePageLink(out, label.c_str(), n, true);
        }
    }
    WritePageLink(out, "&#x25b6;", inPage + 1, pages > inPage);
    out << "</div>";
}

// Writes the form in its own block and then opens the content block, which WebCache closes after
// the entries. The current page travels as a hidden field, so changing a choice may ask for a page
// that no longer exists; WebCache brings it back into range.
void WriteForm(PageWriter& out, long inPage, SInt16 inDisplay, bool inByURL, SInt16 inPageSize, SInt16 inTypes) {
    out << "<div class='nav'><form name='f' action='about:cache' method='get'><input type='hidden' name='page' value='"
        << inPage << "'><fieldset><legend>";
    out.String(1) << "</legend><select name='display' onchange='f.submit()'>";
    for (SInt16 mode = 0; mode <= 4; ++mode) {
        out << "<option value='" << long(mode) << "'" << (mode == inDisplay ? " selected" : "") << ">";
        out.String(SInt16(22 + mode)) << "</option>";
    }
    out << "</select></fieldset><fieldset><legend>";
    out.String(2) << "</legend><select name='sort' onchange='f.submit()'><option value='url'"
                  << (inByURL ? " selected" : "") << ">";
    // Items 6 and 10 are also the headings of the address and last visit columns in WriteEntries,
    // so the sort choices read the same as the columns they sort by.
    out.String(6) << "</option><option value='visit'" << (inByURL ? "" : " selected") << ">";
    out.String(10) << "</option></select></fieldset><fieldset><legend>";
    out.String(4) << "</legend><select name='pagesize' onchange='f.submit()'>";
    for (SInt16 size : kPageSizes)
        out << "<option value='" << long(size) << "'" << (size == inPageSize ? " selected" : "") << ">" << long(size)
            << "</option>";
    out << "</select></fieldset>";
    if (inDisplay == 0) {
        out << "<fieldset id='filetypes'><legend>";
        out.String(3) << "</legend>";
        for (size_t i = 0; i < std::size(kTypeBoxes); ++i) {
            // No type bits means no filter, so every box is shown checked.
            const bool checked = inTypes == 0 || (inTypes & kTypeBoxes[i].bit) != 0;
            out << "<label><input type='checkbox' name='" << kTypeBoxes[i].name << "'" << (checked ? " checked" : "")
                << " onclick='f.submit()'>";
            out.String(SInt16(12 + i)) << "</label>";
        }
        out << "</fieldset>";
    }
    // Choices are sent by script as soon as they change; the button is for browsers with scripts
    // off.
    out << "<noscript><input type='submit'></noscript></form></div><div class='content'>";
}

// Writes one page of entries, from the zero-based index inStart: a table, or for display mode 1
// just a run of linked images. Row and cell end tags are left out, as HTML allows, so the headings
// and the cells below must keep the same order and number.
void WriteEntries(PageWriter& out, long inStart, SInt16 inPageSize, SInt16 inDisplay, bool inByURL, long inFilter) {
    if (inDisplay != 1) {
        out << "<table><tr><th>";
        out.String(6) << "<th>";
        out.String(8) << "<th>";
        out.String(11);
        if (inDisplay == 0) {
            out << "<th>";
            out.String(7) << "<th>";
            out.String(9) << "<th>";
            out.String(10);
        } else {
            out << "<th width='162'>";
            out.String(29);
        }
    }
    // The same order and filter go to both calls, so the walk continues the sequence the index was
    // counted in. A null entry ends a last page that is not full.
    void* entry = GlobalCache::GetFileByIndex(inStart, inByURL, inFilter);
    for (long n = 0; entry != nullptr && n < inPageSize;
         ++n, entry = GlobalCache::GetNextFile(entry, inByURL, inFilter)) {
        const char* address = GlobalCache::GetURL(entry);
        // User name and password are removed before the address is used for the link, the tooltip
        // or the label.
        const std::string url = CURL::WithoutCredentials(address != nullptr ? address : "");
        const std::string href = InternalHTML::EncodeSpecialChars(url);
        // Shortened first and escaped afterwards: the other way round, the cut could fall inside
        // an entity such as "&amp;". The list has more columns, so its labels are shorter.
        const std::string label = InternalHTML::EncodeSpecialChars(ShortenURL(url, inDisplay == 0 ? 50 : 65));
        if (inDisplay != 1) out << "<tr class='" << (n % 2 == 0 ? "even" : "odd") << "'><td>";
        out << "<a href='" << href << "' title='" << href << "'>";
        if (inDisplay == 1)
            out << "<img src='" << href << "'>";
        else
            out << label;
        out << "</a>";
        if (inDisplay == 1) {
            out << " ";
            continue;
        }
        out << "<td align='right'>" << long(GlobalCache::GetFileSize(entry))
            << "<td align='center'><a target='_tolmdownloadmanager' title='";
        out.String(28) << "' href='" << href << "'><img src='internal-icon-download'></a>";
        if (inDisplay == 0) {
            std::string type = GlobalCache::GetContentType(entry) != nullptr ? GlobalCache::GetContentType(entry) : "";
            // Drops the parameters: "text/html; charset=utf-8" becomes "text/html". Without a ";"
            // the whole type stays.
            type = type.substr(0, type.find(';'));
            out << "<td>" << InternalHTML::EncodeSpecialChars(type) << "<td>"
                << InternalHTML::EncodeSpecialChars(DateText(GlobalCache::GetLastModifiedDate(entry), false)) << "<td>"
                << InternalHTML::EncodeSpecialChars(DateText(GlobalCache::GetLastVisitedDate(entry), true));
        } else {
            out << " <a target='thumb' title='";
            out.String(29) << "' href='" << href << "'>" << (inDisplay == 2 ? "&#x266b;" : "&#x261e;") << "</a>";
            // Only the first row adds this cell, which reaches down beside the others. Its frame
            // is named "thumb", the target of the link in each row, so a click plays the entry
            // next to the table.
            if (n == 0)
                out << "<td rowspan='100' valign='top'><iframe width='160' height='" << (inDisplay == 2 ? 16L : 128L)
                    << "' name='thumb' scrolling='no' border='0'></iframe>";
        }
    }
    if (inDisplay != 1) out << "</table>";
}

}  // namespace

// Choices in the query overwrite the settings first, then the settings are brought into range, and
// only then are entries counted and the page drawn. The page number is not kept: it is 1 unless
// the query names one.
std::unique_ptr<LStream> InternalHTML::WebCache(const char* inWhat) {
    const long total = GlobalCache::Count(0);
    long page = 1;
    const std::string what = inWhat != nullptr ? inWhat : "";
    // "cache", then the form's query.
    if (what.size() > 5 && what[5] == '?') {
        const std::string query = what.substr(6);
        GetSearchValue(query, "page=", page);
        GetSearchValue(query, "display=", Preferences::sCacheBrowserDisplay);
        GetSearchValue(query, "pagesize=", Preferences::sCacheBrowserPageSize);
        GetSearchValue(query, "types=", Preferences::sCacheBrowserTypes);
        if (query.find("sort=") != std::string::npos)
            Preferences::sCacheBrowserSortByURL = query.find("sort=url") != std::string::npos ? 1 : 0;
        // Browsers send only checked boxes, so a name's presence is enough. The form has no boxes
        // in display modes 1 to 4; the mask is then 0 and the saved types stay for the next visit
        // to the list.
        SInt16 mask = 0;
        for (const TypeBox& box : kTypeBoxes)
            if (query.find(box.name) != std::string::npos) mask = SInt16(mask | box.bit);
        if (mask != 0) Preferences::sCacheBrowserTypes = mask;
    }
    if (Preferences::sCacheBrowserTypes == kAllTypes) Preferences::sCacheBrowserTypes = 0;
    // Done even without a query, since the saved values are used too: the mode indexes
    // kDisplayTypes, and the page size is a divisor below.
    Preferences::sCacheBrowserDisplay = std::clamp<SInt16>(Preferences::sCacheBrowserDisplay, 0, 4);
    if (Preferences::sCacheBrowserPageSize < 1) Preferences::sCacheBrowserPageSize = 50;
    const SInt16 display = Preferences::sCacheBrowserDisplay;
    const SInt16 pageSize = Preferences::sCacheBrowserPageSize;
    const bool byURL = Preferences::sCacheBrowserSortByURL != 0;
    // The check boxes count only in the list; the other modes each show their single type.
    const long filter = display > 0 ? kDisplayTypes[display] : Preferences::sCacheBrowserTypes;

    const long count = filter != 0 ? GlobalCache::Count(filter) : total;
    const long first = count >= 1 ? 1 : count;
    const long last = std::max(std::min(count, total), first);
    // With 120 entries at 50 a page the limit is 119 / 50 + 1 = 3, so a request for page 9 shows
    // page 3.
    page = std::clamp(page, 1L, (last - first) / pageSize + 1);

    auto stream = std::make_unique<CHandleStream>();
    PageWriter out(*stream);
    out << "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN' 'http://www.w3.org/TR/html4/loose.dtd'>"
           "<html><head><meta http-equiv='content-type' content='text/html; charset=utf-8'><title>";
    out.String(5)
        << "</title>" << kCacheStyle
        << "</head><body text='#000000' link='#000044' vlink='#000044' alink='#880000' bgcolor='#ffffff'><h1>";
    out.String(5) << "</h1>";
    WritePageLinks(out, first, last, page, pageSize);
    WriteForm(out, page, display, byURL, pageSize, Preferences::sCacheBrowserTypes);
    // Turns the page into a zero-based index: page 3 at 50 a page starts at 1 + 100 - 1 = 100, the
    // 101st entry.
    WriteEntries(out, first + (page - 1) * pageSize - 1, pageSize, display, byURL, filter);
    out << "</div>";
    WritePageLinks(out, first, last, page, pageSize);
    // The choices are kept; a failed save keeps them for the next one.
    (void)Preferences::Save();
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}
