#pragma once

// Dates between the program's time value and the texts of the protocols and the interface.
//
// The time value is platform seconds since 1904-01-01 00:00 local time (platform/toolbox/
// Clock.h); 0 means "no date" to every caller. It is 64-bit here, so dates after 2038 (and
// after 2040, where 32 unsigned bits of platform seconds end) are right; a file that stores the
// value in 32 bits clamps it when writing (ClampPlatformSeconds), never wraps it.
//
// Local time is the system's time zone with daylight saving: conversions to and from GMT use
// the offset in force at the date converted, not the offset of today.

#include "platform/toolbox/Types.h"

// Rows of zero-terminated English names, as the protocols write them.
extern const char kRFC822Days[7][33];     // "Sun" first
extern const char kRFC822Months[12][33];  // "Jan" first

// The local offset from GMT now, in seconds (positive east of Greenwich).
SInt32 GMTOffset();

// A date as GMT text for HTTP and cookies: "Sun, 06-Nov-1994 08:49:37 GMT" (length-prefixed).
void MacDate2GMTDate(SInt64 inDate, unsigned char* outText);

// An HTTP or cookie date (RFC 1123 or RFC 850 form, day name and comma required) as a date;
// 0 when it cannot be read. The zone text is ignored: these dates are GMT by definition.
SInt64 GMTDate2MacDate(const char* inText);

// An RFC 822 date ("Sun, 6 Nov 1994 08:49:37 +0100"; the day name may be left out) as a
// date; a numeric zone or a zone name of RFC 822 is applied, anything else counts as GMT.
// 0 when day, month or year cannot be read.
SInt64 RFC822Date2MacDate(const char* inText);

// Unix time (seconds since 1970-01-01 00:00 UTC) and back. Dates before 1970 give 0 and a
// Unix time of 0 gives 0, since both sides use 0 for "no date".
SInt64 Mac2UnixDate(SInt64 inDate);
SInt64 Unix2MacDate(SInt64 inUnixTime);
// The date of 1970-01-01 00:00:00 local time.
SInt64 UnixDateOffset();

// Interface texts in the user's locale: the short date (inLong: the long date) followed by
// ", " and the time (inLong: with seconds).
void DateTimeString(SInt64 inDate, unsigned char* outText, Boolean inLong);
// The short date; with inWithTime followed by ", " and the time without seconds.
void MacDateToString(SInt64 inDate, unsigned char* outText, Boolean inWithTime);
// Reads a date text as the locale writes it (or as ISO 8601, year-month-day) at 00:00:00.
// An empty text gives 0 and true; false when the text is no date (outDate is then 0).
bool StringToMacDate(const unsigned char* inText, SInt64& outDate);

// Helpers shared by the readers and writers: seconds from 1970-01-01 00:00 of a calendar
// date and time taken in GMT, and the calendar fields of such a count.
struct DateFields {
    SInt64 year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 4;  // 0 Sunday
};
SInt64 DateFieldsToSeconds(const DateFields& inFields);
DateFields SecondsToDateFields(SInt64 inSeconds);
