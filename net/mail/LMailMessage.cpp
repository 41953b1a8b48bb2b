/*
 * Builds the text of a mail message from separately set fields and a body, and extracts bare
 * addresses from address lists. Format writes the known fields in a fixed order, then the extra
 * headers in the order they were first set, an empty line and the body with uniform line ends.
 * GetSender, GetRecipients and IsReady all rest on SplitAddresses, so an entry it drops counts for
 * none of them.
 */
#include "net/mail/LMailMessage.h"

#include <cstdio>

#include "foundation/DateTools.h"

namespace {

// A header value on one line.
std::string OneLine(const std::string& inValue) {
    std::string out = inValue;
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string Trim(const std::string& inText) {
    const size_t start = inText.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    const size_t end = inText.find_last_not_of(" \t");
    return inText.substr(start, end - start + 1);
}

}  // namespace

// Names are compared with case, so "reply-to" and "Reply-To" are two fields. A replaced value
// keeps its place in the order.
void LMailMessage::SetHeader(const std::string& inName, const std::string& inValue) {
    for (auto& header : mHeaders) {
        if (header.first == inName) {
            header.second = inValue;
            return;
        }
    }
    mHeaders.emplace_back(inName, inValue);
}

void LMailMessage::AddHeaderLines(const std::string& inLines) {
    size_t at = 0;
    while (at < inLines.size()) {
        size_t end = inLines.find_first_of("\r\n", at);
        if (end == std::string::npos) end = inLines.size();
        const std::string line = inLines.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        // Skips a line with no colon, with an empty name or with a blank before the colon. The LF
        // of a CR LF pair also arrives here, as an empty line.
        if (colon == std::string::npos || colon == 0 || line.find(' ') < colon) continue;
        SetHeader(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
}

std::vector<std::string> LMailMessage::SplitAddresses(const std::string& inList) {
    std::vector<std::string> addresses;
    size_t at = 0;
    // The last entry ends at the list's size, which sets at to size + 1 and ends the loop. A comma
    // inside a display name splits too: "Doe, J <j@d>" gives "Doe", dropped for lack of an "@",
    // and then j@d.
    while (at <= inList.size()) {
        size_t end = inList.find_first_of(",;", at);
        if (end == std::string::npos) end = inList.size();
        std::string entry = Trim(inList.substr(at, end - at));
        at = end + 1;
        const size_t open = entry.find('<');
        if (open != std::string::npos) {
            const size_t close = entry.find('>', open);
            // Without a closing ">" the rest of the entry is taken as the address.
            entry = entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
        entry = Trim(entry);
        // An address that would break the SMTP command it goes into is no address.
        if (entry.find('@') != std::string::npos && entry.find_first_of("\r\n<> \t") == std::string::npos)
            addresses.push_back(entry);
    }
    return addresses;
}

std::vector<std::string> LMailMessage::GetRecipients() const {
    std::vector<std::string> all;
    for (const std::string* list : {&mTo, &mCc, &mBcc})
        for (std::string& address : SplitAddresses(*list)) all.push_back(std::move(address));
    return all;
}

std::string LMailMessage::GetSender() const {
    const std::vector<std::string> from = SplitAddresses(mFrom);
    return from.empty() ? std::string() : from.front();
}

bool LMailMessage::IsReady() const { return !GetSender().empty() && !GetRecipients().empty(); }

std::string LMailMessage::FormatDate(SInt64 inDate, SInt32 inGMTOffset) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateFields fields = SecondsToDateFields(Mac2UnixDate(inDate));
    // The sign is printed separately, so hours and minutes come from the absolute offset: -12600
    // seconds are 210 minutes, written "-0330". The date is local time already, so the offset is
    // printed and not added.
    const SInt32 minutes = (inGMTOffset < 0 ? -inGMTOffset : inGMTOffset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %lld %02d:%02d:%02d %c%02d%02d", kDays[fields.dayOfWeek % 7],
                  fields.day, kMonths[(fields.month + 11) % 12], static_cast<long long>(fields.year), fields.hour,
                  fields.minute, fields.second, inGMTOffset < 0 ? '-' : '+', int(minutes / 60), int(minutes % 60));
    return text;
}

std::string LMailMessage::Format() const {
    std::string out;
    auto field = [&](const std::string& inName, const std::string& inValue) {
        // A field with an empty value gets no line at all.
        if (!inValue.empty()) out += inName + ": " + OneLine(inValue) + "\r\n";
    };
    if (mDate != 0) field("Date", FormatDate(mDate, mGMTOffset));
    field("From", mFrom);
    field("To", mTo);
    field("Cc", mCc);
    field("Subject", mSubject);
    field("Message-ID", mMessageID.empty() ? std::string() : "<" + mMessageID + ">");
    for (const auto& header : mHeaders) field(header.first, header.second);
    out += "MIME-Version: 1.0\r\n";
    field("Content-Type", mContentType);
    out += "\r\n";
    // The body's lines end in CR LF whatever they ended in.
    for (size_t i = 0; i < mBody.size(); ++i) {
        const char c = mBody[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < mBody.size() && mBody[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // SMTP ends the text with a "." on its own line, so the last body line must be closed. After
    // an empty body the header block's CR LF is already there.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return out;
}
