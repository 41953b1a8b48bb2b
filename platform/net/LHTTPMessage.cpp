/*
 * Assembles the header block and body of an outgoing request as text. Header text loses its
 * control bytes when it is set, so BuildHeader can join the stored strings as they are. The
 * request line is not part of the result; it has to be sent ahead of it.
 */
#include "platform/net/LHTTPMessage.h"

#include <cstdio>
#include <ctime>
#include <strings.h>

std::string LHTTPMessage::Clean(const char* inText) {
    std::string text = inText != nullptr ? inText : "";
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, and
    // would be blanked.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

void LHTTPMessage::SetArbitraryField(const char* inName, const char* inValue) {
    std::erase_if(mFields, [inName](const auto& field) { return strcasecmp(field.first.c_str(), inName) == 0; });
    if (inValue != nullptr) mFields.emplace_back(Clean(inName), Clean(inValue));
}

// The pointer is into mFields, so it is good only until a field is next set or removed.
const char* LHTTPMessage::GetArbitraryField(const char* inName) const {
    for (const auto& field : mFields)
        if (strcasecmp(field.first.c_str(), inName) == 0) return field.second.c_str();
    return nullptr;
}

std::string LHTTPMessage::FormatDate(SInt64 inSecondsGMT) {
    // Fixed English names keep the locale out of the date, as HTTP demands.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t seconds = time_t(inSecondsGMT);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0: 784111777 seconds give 94 and 10, printed as
    // 1994 and Nov.
    std::snprintf(text, sizeof text, "%s, %02u %s %u %02u:%02u:%02u GMT", kDays[parts.tm_wday], unsigned(parts.tm_mday),
                  kMonths[parts.tm_mon], unsigned(parts.tm_year + 1900), unsigned(parts.tm_hour),
                  unsigned(parts.tm_min), unsigned(parts.tm_sec));
    return text;
}

std::string LHTTPMessage::BuildHeader() const {
    std::string block;
    const auto add = [&block](const std::string& inName, const std::string& inValue) {
        block += inName;
        block += ": ";
        block += inValue;
        block += "\r\n";
    };
    for (const auto& field : mFields) add(field.first, field.second);
    if (!mContentType.empty()) add("Content-Type", mContentType);
    if (!mUserAgent.empty()) add("User-Agent", mUserAgent);
    if (mModSince != 0) add("If-Modified-Since", FormatDate(mModSince));
    if (!mBody.empty()) add("Content-Length", std::to_string(mBody.size()));
    return block;
}

std::string LHTTPMessage::GetMessage() const { return BuildHeader() + "\r\n" + mBody; }
