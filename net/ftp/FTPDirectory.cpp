/*
 * Turns the text listing of an FTP server into an HTML page of links. ReadFTPDirectory reads the
 * listing from a stream, removes the user's name and password from the URL, and hands both to
 * FTPDirectoryPage. That cuts the listing into lines and has ParseFTPListingLine recognize the
 * Unix or DOS form of each, then writes a row with icon, name, size and date. Dates are held as
 * Mac dates and pass through Unix seconds when they are split into fields. Nothing is kept between
 * calls.
 */
#include "net/ftp/FTPDirectory.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/CHandleStream.h"
#include "foundation/DateTools.h"
#include "net/load/HTMLText.h"
#include "net/url/CURL.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/Clock.h"

namespace {

constexpr size_t kMaxListingLine = 2047;
constexpr size_t kNameWidth = 40;
constexpr size_t kSizeWidth = 10;
constexpr SInt64 kDay = 86400;

// A run of digits at [inStart, inEnd) as a number; -1 when it is not all digits or empty.
SInt64 Number(std::string_view inText) {
    // Eighteen digits always fit in a signed 64-bit value, so the loop below cannot overflow;
    // longer runs count as not a number.
    if (inText.empty() || inText.size() > 18) return -1;
    SInt64 value = 0;
    for (const char c : inText) {
        if (!IsAsciiDigit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The blank-separated words of the text before inEnd, from the last one backwards.
std::vector<std::string_view> WordsBefore(std::string_view inLine, size_t inEnd) {
    // For "1 ftp ftp 1024 Mar 5 " the result starts with "5", "Mar", "1024". Counting from the
    // date backwards works however many columns the server puts in front.
    std::vector<std::string_view> words;
    size_t at = inEnd;
    while (at > 0) {
        while (at > 0 && IsSpaceOrTab(inLine[at - 1])) --at;
        const size_t end = at;
        while (at > 0 && !IsSpaceOrTab(inLine[at - 1])) --at;
        // Blanks at the start of the line leave an empty word, which is dropped.
        if (end > at) words.push_back(inLine.substr(at, end - at));
    }
    return words;
}

struct Today {
    DateFields fields;
    SInt64 now = 0;
};

SInt64 MacDateOf(const DateFields& inFields) { return Unix2MacDate(DateFieldsToSeconds(inFields)); }

// Compares the first three letters without case, so "Mar" and "MARCH" both give 3. Returns 0 when
// there is no match, which callers use as "keep the month".
int MonthOf(std::string_view inWord) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (inWord.size() < 3) return 0;
    for (int i = 0; i < 12; ++i) {
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && std::tolower(static_cast<unsigned char>(inWord[size_t(c)])) == kMonths[i][c];
        if (same) return i + 1;
    }
    return 0;
}

// Unix form: the end of the year or time field scanning from the end, or npos.
size_t UnixDateFieldEnd(std::string_view inLine, bool& outYear, size_t& outStart) {
    for (size_t end = inLine.size(); end > 0; --end) {
        // A field must end at a blank or at the end of the line, so digits inside a longer word
        // are not taken.
        if (end < inLine.size() && !IsSpaceOrTab(inLine[end])) continue;
        // A year: a blank and four digits.
        if (end >= 5 && IsSpaceOrTab(inLine[end - 5]) && Number(inLine.substr(end - 4, 4)) >= 0) {
            outYear = true;
            outStart = end - 4;
            return end;
        }
        // A time: a blank, one or two hour digits, ":" and two minute digits.
        if (end >= 5 && inLine[end - 3] == ':' && Number(inLine.substr(end - 2, 2)) >= 0 &&
            IsAsciiDigit(inLine[end - 4])) {
            // Starts at the last hour digit and steps back over a second one. In "Mar  5 12:30
            // a.txt" the field ends at 12, start goes from 8 to 7, and the blank at 6 confirms it.
            size_t start = end - 4;
            if (start > 0 && IsAsciiDigit(inLine[start - 1])) --start;
            if (start > 0 && IsSpaceOrTab(inLine[start - 1])) {
                outYear = false;
                outStart = start;
                return end;
            }
        }
    }
    return std::string_view::npos;
}

// DOS form: the end of "<DIR>" or of the size (a number after two blanks), scanning from the end.
size_t DOSFieldEnd(std::string_view inLine, bool inDirectory, SInt64& outSize) {
    if (inDirectory) {
        const size_t dir = inLine.rfind("<DIR>");
        // The 5 is the length of "<DIR>", so the result is the position just after it.
        return dir == std::string_view::npos ? dir : dir + 5;
    }
    for (size_t end = inLine.size(); end > 0; --end) {
        if (end < inLine.size() && !IsSpaceOrTab(inLine[end])) continue;
        size_t start = end;
        while (start > 0 && IsAsciiDigit(inLine[start - 1])) --start;
        // Two blanks are required so that a number within a name, as in "part 2", is not mistaken
        // for the size column.
        if (start < end && start >= 2 && IsSpaceOrTab(inLine[start - 1]) && IsSpaceOrTab(inLine[start - 2])) {
            outSize = Number(inLine.substr(start, end - start));
            return end;
        }
    }
    return std::string_view::npos;
}

std::string_view AfterBlank(std::string_view inLine, size_t inEnd) {
    // Drops a single blank, the separator, so that further leading blanks stay part of the name.
    if (inEnd < inLine.size() && IsSpaceOrTab(inLine[inEnd])) ++inEnd;
    return inLine.substr(std::min(inEnd, inLine.size()));
}

// A name as part of a link: letters, digits and "-._~" kept, everything else (also "/") %-encoded.
std::string EncodeName(std::string_view inName, bool inKeepSlash) {
    // Works byte by byte, so a UTF-8 character becomes several escapes. "a b/c" gives "a%20b%2Fc",
    // or "a%20b/c" when slashes are kept.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : inName) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || (inKeepSlash && c == '/')) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

size_t CountCharacters(std::string_view inText) {
    size_t count = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the column
    // padding follows characters and not bytes.
    for (const char c : inText) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// "scheme://" and then each "/"-ended segment, all but the last as links to themselves.
std::string HeadingPath(const std::string& inURL) {
    const size_t slashes = inURL.find("//");
    size_t start = slashes == std::string::npos ? 0 : slashes + 2;
    std::string out = EscapeHTML(inURL.substr(0, start));
    std::vector<size_t> ends;
    for (size_t at = inURL.find('/', start); at != std::string::npos; at = inURL.find('/', at + 1)) ends.push_back(at);
    for (size_t i = 0; i < ends.size(); ++i) {
        const std::string segment = inURL.substr(start, ends[i] - start);
        if (i + 1 < ends.size())
            out += "<a href=\"" + EscapeHTML(inURL.substr(0, ends[i] + 1)) + "\">" + EscapeHTML(segment) + "</a>";
        else
            out += EscapeHTML(segment);
        out += "/";
        start = ends[i] + 1;
    }
    return out;
}

std::string DateText(SInt64 inDate) {
    Str255 text;
    MacDateToString(inDate, text, false);
    // The first byte of a Str255 is its length and the characters follow it.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

// Fills outEntry from one line; inToday and inNow are Mac dates. Returns false for a blank line or
// one that starts with "total", leaving outEntry untouched. A line in neither form is still
// accepted, with the whole line as its name and today as its date.
bool ParseFTPListingLine(std::string_view inLine, SInt64 inToday, SInt64 inNow, FTPListingEntry& outEntry) {
    while (!inLine.empty() && std::isspace(static_cast<unsigned char>(inLine.back()))) inLine.remove_suffix(1);
    size_t first = 0;
    while (first < inLine.size() && IsSpaceOrTab(inLine[first])) ++first;
    if (first == inLine.size() || inLine.substr(first, 5) == "total") return false;
    outEntry = FTPListingEntry();
    bool dos = false;
    // The first letter of a Unix line's permissions gives the kind. Other lines are DOS when they
    // contain "<DIR>" or begin with two digits and a dash.
    switch (inLine[first]) {
        case 'D':
        case 'd': outEntry.kind = FTPListingEntry::kDirectory; break;
        case 'L':
        case 'l': outEntry.kind = FTPListingEntry::kLink; break;
        default:
            if (inLine.find("<DIR>") != std::string_view::npos) {
                outEntry.kind = FTPListingEntry::kDirectory;
                dos = true;
            } else if (inLine.size() >= 3 && IsAsciiDigit(inLine[0]) && IsAsciiDigit(inLine[1]) && inLine[2] == '-') {
                dos = true;
            }
            break;
    }
    // Starts from today at midnight, so a part of the date that the line lacks or gives out of
    // range keeps today's value.
    DateFields date = SecondsToDateFields(Mac2UnixDate(inToday));
    date.hour = date.minute = date.second = 0;
    std::string_view name = inLine;
    if (dos) {
        SInt64 size = -1;
        const size_t end = DOSFieldEnd(inLine, outEntry.kind == FTPListingEntry::kDirectory, size);
        if (end != std::string_view::npos) {
            name = inLine.substr(end);
            while (!name.empty() && IsSpaceOrTab(name.front())) name.remove_prefix(1);
            outEntry.size = outEntry.kind == FTPListingEntry::kDirectory ? -1 : size;
        }
        // "03-15-99": month, day and year.
        const SInt64 month = Number(inLine.substr(0, 2));
        const size_t dash = inLine.find('-', 3);
        // The dash must be at 4 or 5 for a day of one or two digits, or at 3 for an empty one,
        // which Number then turns down.
        if (dash != std::string_view::npos && dash <= 5) {
            const SInt64 day = Number(inLine.substr(3, dash - 3));
            size_t yearEnd = dash + 1;
            while (yearEnd < inLine.size() && IsAsciiDigit(inLine[yearEnd])) ++yearEnd;
            SInt64 year = Number(inLine.substr(dash + 1, yearEnd - dash - 1));
            if (year >= 0) {
                // Two-digit years split at 70: 05 becomes 2005 and 99 becomes 1999. The order
                // matters little to the result, since 2005 fails the second test, and a four-digit
                // year passes both unchanged.
                if (year < 70) year += 2000;
                if (year < 100) year += 1900;
                date.year = year;
            }
            if (month >= 1 && month <= 12) date.month = int(month);
            if (day >= 1 && day <= 31) date.day = int(day);
        }
    } else {
        bool isYear = false;
        size_t fieldStart = 0;
        const size_t end = UnixDateFieldEnd(inLine, isYear, fieldStart);
        if (end != std::string_view::npos) {
            name = AfterBlank(inLine, end);
            // A field with a time has no year, so this year stays for now and is corrected at the
            // end if needed.
            if (isYear) date.year = Number(inLine.substr(fieldStart, 4));
            // Read backwards from the date field, the words are day, month and size.
            const std::vector<std::string_view> words = WordsBefore(inLine, fieldStart);
            if (!words.empty()) {
                const SInt64 day = Number(words[0]);
                if (day >= 1 && day <= 31) date.day = int(day);
            }
            if (words.size() >= 2) {
                if (const int month = MonthOf(words[1])) date.month = month;
            }
            if (words.size() >= 3 && outEntry.kind != FTPListingEntry::kDirectory) outEntry.size = Number(words[2]);
        }
        if (outEntry.kind == FTPListingEntry::kLink) {
            // A link is listed as "name -> target"; the target goes to linkTarget and is cut from
            // the shown name.
            const size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos) {
                std::string_view target = name.substr(arrow + 4);
                while (!target.empty() && IsSpaceOrTab(target.front())) target.remove_prefix(1);
                outEntry.linkTarget = std::string(target);
                name = name.substr(0, arrow);
            }
        }
    }
    outEntry.name = std::string(name);
    outEntry.date = MacDateOf(date);
    // A date without a year may belong to last year: on January 10, "Dec 20 12:30" first lands in
    // the coming December and is then moved back a year. The day of slack leaves an entry dated
    // tomorrow alone.
    if (outEntry.date > inNow + kDay) {
        --date.year;
        outEntry.date = MacDateOf(date);
    }
    return true;
}

std::string FTPDirectoryPage(const std::string& inDisplayURL, std::string_view inListing) {
    std::string folder = inDisplayURL;
    // The links below are made by appending to folder, and HeadingPath needs the final slash.
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r<title>" +
        EscapeHTML(folder) + "</title>\r<h2>" + HeadingPath(folder) + "</h2>\r<hr>\r<pre>\r";
    // The time is taken once, so that all lines are judged against the same moment.
    const SInt64 now = GetDateTime64();
    DateFields fields = SecondsToDateFields(Mac2UnixDate(now));
    fields.hour = fields.minute = fields.second = 0;
    const SInt64 today = MacDateOf(fields);
    size_t at = 0;
    while (at < inListing.size()) {
        // CR, LF and CRLF all end a line; the run of them is skipped below, so empty lines do not
        // reach the parser.
        size_t end = inListing.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = inListing.size();
        end = std::min(end, at + kMaxListingLine);
        const std::string_view line = inListing.substr(at, end - at);
        at = end;
        while (at < inListing.size() && (inListing[at] == '\r' || inListing[at] == '\n')) ++at;
        FTPListingEntry entry;
        if (!ParseFTPListingLine(line, today, now, entry)) continue;
        std::string href;
        // A link points at its target, where slashes separate folders and are kept. A target
        // starting with "/" is written without the folder, so the browser resolves it from the
        // server's root.
        if (entry.kind == FTPListingEntry::kLink && !entry.linkTarget.empty())
            href = (entry.linkTarget[0] == '/' ? std::string() : folder) + EncodeName(entry.linkTarget, true);
        else
            href = folder + EncodeName(entry.name, false) + (entry.kind == FTPListingEntry::kDirectory ? "/" : "");
        const char* icon = entry.kind == FTPListingEntry::kDirectory ? "menu"
                           : entry.kind == FTPListingEntry::kLink    ? "link"
                                                                     : "unknown";
        page += "<a href=\"" + EscapeHTML(href) + "\"><img src=\"internal-gopher-" + icon +
                "\" border=0 hspace=5 vspace=2 align=middle>" + EscapeHTML(entry.name) + "</a>";
        const size_t width = CountCharacters(entry.name);
        // The page is preformatted text, so spaces line up the columns. A name of 40 characters or
        // more gets no padding and pushes its row to the right.
        if (width < kNameWidth) page.append(kNameWidth - width, ' ');
        const std::string size = entry.size >= 0 ? std::to_string(entry.size) : std::string();
        if (size.size() < kSizeWidth) page.append(kSizeWidth - size.size(), ' ');
        // Both texts are nine characters wide, so the dates line up whether or not there is a
        // size.
        page += size.empty() ? " -       " : size + " Bytes,  ";
        page += EscapeHTML(DateText(entry.date)) + "\r";
    }
    page += "</pre>\r<hr>\r";
    return page;
}

// Returns a new stream that the caller owns; inListing stays the caller's. A null inListing gives
// a page with the heading and no entries.
std::unique_ptr<LStream> ReadFTPDirectory(CURL& inURL, LStream* inListing) {
    // The page shows and links the URL without the user's name and password.
    CURL shown(inURL.GetURLwoFragment() != nullptr ? inURL.GetURLwoFragment() : "");
    shown.SetUserName(nullptr);
    shown.SetPassword(nullptr);
    const std::string display = shown.GetURL() != nullptr ? shown.GetURL() : "";
    std::string listing;
    if (inListing != nullptr) {
        // Rewinds first, because the stream may have been left at another position and the whole
        // length is read.
        inListing->SetMarker(0, streamFrom_Start);
        listing.resize(size_t(inListing->GetLength()));
        SInt64 count = SInt64(listing.size());
        inListing->GetBytes(listing.data(), count);
        // Cuts the buffer to the count left after the read, with a negative count taken as
        // nothing.
        listing.resize(size_t(std::max<SInt64>(count, 0)));
    }
    const std::string page = FTPDirectoryPage(display, listing);
    auto stream = std::make_unique<CHandleStream>();
    stream->WriteData(page.data(), SInt64(page.size()));
    // Writing leaves the marker at the end, so it is set back for the reader to get the page from
    // its start.
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}
