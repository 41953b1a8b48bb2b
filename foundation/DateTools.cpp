/*
 * Converts between platform seconds, Unix seconds, calendar fields and date texts. DaysFromCivil
 * and SecondsToDateFields hold the calendar arithmetic, and the readers and writers go through
 * them. Protocol texts are parsed into DateFields, counted as GMT, and then moved to local time by
 * UnixTimeToPlatformSeconds. Interface texts treat the value as local wall-clock time and only
 * shift it by kSeconds1904To1970.
 */
#include "foundation/DateTools.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "foundation/AsciiCase.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"

const char kRFC822Days[7][33] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char kRFC822Months[12][33] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

constexpr SInt64 kSecondsPerDay = 86400;

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar; any year, no table.
SInt64 DaysFromCivil(SInt64 y, int m, int d) {
    // Years are counted from March, so the leap day is the last day of a year and January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off first to round negative years down: year
    // -1 gives era -1 and yoe 399.
    const SInt64 era = (y >= 0 ? y : y - 399) / 400;
    const SInt64 yoe = y - era * 400;
    // Days before the month, with March as 0: April gives (153 * 1 + 2) / 5 = 31.
    const SInt64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const SInt64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. 1970-01-01 gives era 4, yoe 369, doy 306 and doe
    // 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The month of the cookie reader: as few letters as tell the English names apart; anything
// unknown is December, as it always was.
int MonthFromLetters(const char* p) {
    const char c0 = char(std::toupper(static_cast<unsigned char>(p[0])));
    // Each letter is read only if the one before it was not the terminator, so a short text is not
    // read past its end.
    const char c1 = c0 ? char(std::toupper(static_cast<unsigned char>(p[1]))) : 0;
    const char c2 = c1 ? char(std::toupper(static_cast<unsigned char>(p[2]))) : 0;
    switch (c0) {
        case 'A': return c1 == 'P' ? 4 : 8;
        case 'F': return 2;
        case 'J':
            if (c1 == 'A') return 1;
            // The third letter tells JUN from JUL; in the same way R tells MAR from MAY below.
            return c2 == 'N' ? 6 : 7;
        case 'M': return c2 == 'R' ? 3 : 5;
        case 'N': return 11;
        case 'O': return 10;
        case 'S': return 9;
        default: return 12;
    }
}

// GMT fields to the local platform seconds of that moment.
SInt64 GMTFieldsToMacDate(const DateFields& inFields) {
    return UnixTimeToPlatformSeconds(DateFieldsToSeconds(inFields));
}

std::locale UserLocale() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();  // a LANG the system does not have: the plain forms
    }
}

// The local wall-clock fields of a date, as struct tm for the locale's formatter.
std::tm LocalTm(SInt64 inDate) {
    // inDate already counts local seconds, so only the epoch is shifted and no zone offset is
    // applied.
    const DateFields f = SecondsToDateFields(inDate - kSeconds1904To1970);
    std::tm tm{};
    tm.tm_year = int(f.year - 1900);
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_wday = f.dayOfWeek;
    tm.tm_yday = int(DaysFromCivil(f.year, f.month, f.day) - DaysFromCivil(f.year, 1, 1));
    tm.tm_isdst = -1;
    return tm;
}

std::string FormatLocal(SInt64 inDate, const char* inFormat) {
    const std::tm tm = LocalTm(inDate);
    std::ostringstream out;
    out.imbue(UserLocale());
    out << std::put_time(&tm, inFormat);
    return out.str();
}

// Zone names of RFC 822 and their offsets in hours; military letters other than Z are left
// out, RFC 1123 says their sign was defined backwards and they are not to be trusted.
bool ZoneOffset(std::string_view inZone, SInt64& outSeconds) {
    if (inZone.size() == 5 && (inZone[0] == '+' || inZone[0] == '-')) {
        for (size_t i = 1; i < 5; ++i)
            if (!IsAsciiDigit(inZone[i])) return false;
        const int hours = (inZone[1] - '0') * 10 + (inZone[2] - '0');
        const int minutes = (inZone[3] - '0') * 10 + (inZone[4] - '0');
        // "+0130" gives 5400 and "-0500" gives -18000, positive east of Greenwich.
        outSeconds = (hours * 3600 + minutes * 60) * (inZone[0] == '-' ? -1 : 1);
        return true;
    }
    static const struct {
        const char* name;
        int hours;
    } kZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                  {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& zone : kZones) {
        if (EqualsIgnoringCase(inZone, zone.name)) {
            outSeconds = zone.hours * 3600;
            return true;
        }
    }
    return false;
}

// Reads a decimal number of at most inMaxDigits digits; false when none is there.
bool ReadNumber(const char*& p, int inMaxDigits, SInt64& outValue) {
    if (!IsAsciiDigit(*p)) return false;
    outValue = 0;
    // Digits past the limit stay unread: "123" with a limit of 2 gives 12 and leaves p at the 3.
    for (int n = 0; n < inMaxDigits && IsAsciiDigit(*p); ++n, ++p) outValue = outValue * 10 + (*p - '0');
    return true;
}

// The test for zero is needed because strchr also finds the terminator of the set, and p would run
// past the end of the text.
void SkipSet(const char*& p, const char* inSet) {
    while (*p != 0 && std::strchr(inSet, *p) != nullptr) ++p;
}

std::string_view TakeToken(const char*& p, const char* inDelimiters) {
    SkipSet(p, inDelimiters);
    const char* start = p;
    while (*p != 0 && std::strchr(inDelimiters, *p) == nullptr) ++p;
    return std::string_view(start, size_t(p - start));
}

}  // namespace

SInt64 DateFieldsToSeconds(const DateFields& inFields) {
    return DaysFromCivil(inFields.year, inFields.month, inFields.day) * kSecondsPerDay + SInt64(inFields.hour) * 3600 +
           SInt64(inFields.minute) * 60 + inFields.second;
}

DateFields SecondsToDateFields(SInt64 inSeconds) {
    SInt64 days = inSeconds / kSecondsPerDay;
    SInt64 rest = inSeconds % kSecondsPerDay;
    // A negative remainder is moved into the day before: -1 becomes day -1 with 86399 seconds,
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    DateFields f;
    f.hour = int(rest / 3600);
    f.minute = int(rest / 60 % 60);
    f.second = int(rest % 60);
    // The 11 is Thursday's 4 plus 7, which keeps the sum positive for days before 1970: day -1
    // gives 10 % 7 = 3, Wednesday.
    f.dayOfWeek = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // The inverse of DaysFromCivil.
    const SInt64 z = days + 719468;
    const SInt64 era = (z >= 0 ? z : z - 146096) / 146097;
    const SInt64 doe = z - era * 146097;
    const SInt64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const SInt64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const SInt64 mp = (5 * doy + 2) / 153;
    f.day = int(doy - (153 * mp + 2) / 5 + 1);
    f.month = int(mp < 10 ? mp + 3 : mp - 9);
    // Back from the March-based year: January and February belong to the next calendar year.
    f.year = yoe + era * 400 + (f.month <= 2);
    return f;
}

SInt32 GMTOffset() {
    const SInt64 now = GetPlatformClock().GetUnixTime();
    // Converting now to platform seconds adds the epoch distance and the local offset; taking now
    // and the distance away again leaves the offset.
    return SInt32(UnixTimeToPlatformSeconds(now) - now - kSeconds1904To1970);
}

void MacDate2GMTDate(SInt64 inDate, unsigned char* outText) {
    const DateFields f = SecondsToDateFields(PlatformSecondsToUnixTime(inDate));
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d-%s-%04lld %02d:%02d:%02d GMT", kRFC822Days[f.dayOfWeek], f.day,
                  kRFC822Months[f.month - 1], static_cast<long long>(f.year), f.hour, f.minute, f.second);
    SetPString(outText, text);
}

SInt64 GMTDate2MacDate(const char* inText) {
    if (inText == nullptr || *inText == 0) return 0;
    const char* p = std::strchr(inText, ',');
    if (p == nullptr) return 0;
    ++p;
    while (*p == ' ') ++p;
    if (*p == 0) return 0;

    DateFields f;
    SInt64 day = 0;
    if (!ReadNumber(p, 2, day)) day = 0;
    f.day = int(day);
    SkipSet(p, " -");
    f.month = MonthFromLetters(p);
    while (*p != 0 && *p != '-' && *p != ' ') ++p;
    if (*p == 0) return 0;
    SkipSet(p, " -");
    if (*p == 0) return 0;

    // Four digits at most: the value stops growing once it passes 999.
    SInt64 year = 0;
    int digits = 0;
    while (IsAsciiDigit(*p) && year <= 999) {
        year = year * 10 + (*p++ - '0');
        ++digits;
    }
    // Two-digit years fall in 1970 to 2069: 94 becomes 1994, 69 becomes 2069.
    if (digits <= 2) year = year + 1900 <= 1969 ? year + 2000 : year + 1900;
    f.year = year;

    // Without a colon the time stays 00:00:00.
    if (const char* colon = std::strchr(p, ':'); colon != nullptr) {
        // The hour is the two characters before the colon; a blank or a sign there counts 0.
        const char tens = colon - p >= 2 ? colon[-2] : '0';
        const char units = colon - p >= 1 ? colon[-1] : '0';
        f.hour = (IsAsciiDigit(tens) ? tens - '0' : 0) * 10 + (IsAsciiDigit(units) ? units - '0' : 0);
        const char* q = colon + 1;
        SInt64 value = 0;
        if (ReadNumber(q, 2, value)) f.minute = int(value);
        if (*q == ':') {
            ++q;
            if (ReadNumber(q, 2, value)) f.second = int(value);
        }
    }
    return GMTFieldsToMacDate(f);
}

SInt64 RFC822Date2MacDate(const char* inText) {
    if (inText == nullptr || *inText == 0) return 0;
    const char* p = inText;
    std::string_view token = TakeToken(p, ", ");
    // The day name is optional in RFC 822; a first token of digits is already the day.
    if (!token.empty() && !IsAsciiDigit(token[0])) {
        SkipSet(p, ", ");
        token = TakeToken(p, "- ");
    }
    DateFields f;
    if (token.empty() || !IsAsciiDigit(token[0])) return 0;
    f.day = std::atoi(std::string(token).c_str());

    token = TakeToken(p, "- ");
    f.month = 0;
    // The month must match one of the English three-letter names in full, unlike in the looser
    // cookie reader.
    for (int m = 0; m < 12; ++m)
        if (EqualsIgnoringCase(token, kRFC822Months[m])) f.month = m + 1;
    if (f.month == 0) return 0;

    token = TakeToken(p, " ");
    if (token.empty() || !IsAsciiDigit(token[0])) return 0;
    SInt64 year = std::atoll(std::string(token).c_str());
    // The order matters: 25 becomes 2025 here and so fails the next test, while 94 is left for it
    // and becomes 1994.
    if (year < 70) year += 2000;
    if (year <= 99) year += 1900;
    f.year = year;

    // hh:mm[:ss], each part as far as it goes.
    SkipSet(p, " ");
    SInt64 value = 0;
    if (ReadNumber(p, 2, value)) {
        f.hour = int(value);
        // The comma operator steps over the colon before reading; without digits after it the
        // field stays 0.
        if (*p == ':' && (++p, ReadNumber(p, 2, value))) f.minute = int(value);
        if (*p == ':' && (++p, ReadNumber(p, 2, value))) f.second = int(value);
    }
    SInt64 zone = 0;
    token = TakeToken(p, " ");
    if (!ZoneOffset(token, zone)) zone = 0;
    // A zone ahead of GMT is subtracted: 08:49:37 +0100 is 07:49:37 GMT.
    return UnixTimeToPlatformSeconds(DateFieldsToSeconds(f) - zone);
}

SInt64 UnixDateOffset() {
    // Both sides count from midnight in the same zone, so the distance is a constant.
    return kSeconds1904To1970;
}

SInt64 Mac2UnixDate(SInt64 inDate) {
    const SInt64 unixTime = PlatformSecondsToUnixTime(inDate);
    // A date of 0 would come out far below zero, so the clamp also keeps "no date" as 0.
    return unixTime < 0 ? 0 : unixTime;
}

SInt64 Unix2MacDate(SInt64 inUnixTime) { return inUnixTime == 0 ? 0 : UnixTimeToPlatformSeconds(inUnixTime); }

void DateTimeString(SInt64 inDate, unsigned char* outText, Boolean inLong) {
    const std::string text =
        FormatLocal(inDate, inLong ? "%A, %d %B %Y" : "%x") + ", " + FormatLocal(inDate, inLong ? "%X" : "%H:%M");
    SetPString(outText, text);
}

void MacDateToString(SInt64 inDate, unsigned char* outText, Boolean inWithTime) {
    std::string text = FormatLocal(inDate, "%x");
    if (inWithTime) text += ", " + FormatLocal(inDate, "%H:%M");
    SetPString(outText, text);
}

bool StringToMacDate(const unsigned char* inText, SInt64& outDate) {
    outDate = 0;
    const std::string text(PStringView(inText));
    if (text.find_first_not_of(' ') == std::string::npos) return true;
    // The locale's own form is tried first; each attempt gets a fresh stream, since a failed one
    // has lost its place and keeps its error state.
    for (const char* format : {"%x", "%Y-%m-%d"}) {
        std::tm tm{};
        std::istringstream in(text);
        in.imbue(format[1] == 'x' ? UserLocale() : std::locale::classic());
        in >> std::get_time(&tm, format);
        if (in.fail()) continue;
        DateFields f;
        f.year = tm.tm_year + 1900;
        f.month = tm.tm_mon + 1;
        f.day = tm.tm_mday;
        if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31) continue;
        // Typed dates are local wall-clock time, so only the epoch distance is added: 1970-01-01
        // gives the value of UnixDateOffset.
        outDate = DateFieldsToSeconds(f) + kSeconds1904To1970;
        return true;
    }
    return false;
}
