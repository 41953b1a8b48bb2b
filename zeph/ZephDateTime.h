#pragma once

// The time arithmetic of script dates and their text forms, apart from any script value.
//
// A time value is a double: milliseconds since 1970-01-01 00:00:00 UTC, leap seconds ignored,
// or NaN for an invalid date. Local time is the system time zone database's, daylight saving
// included, with the offset in force at the date converted (not today's), for every year the
// time values reach: nothing is held in 32 bits.

#include <cstdint>
#include <string>
#include <string_view>

class ZephDateTime {
public:
    static constexpr double kMsPerDay = 86400000.0;
    static constexpr double kMsPerHour = 3600000.0;
    static constexpr double kMsPerMinute = 60000.0;
    static constexpr double kMsPerSecond = 1000.0;
    static constexpr double kMaxTime = 8.64e15;  // 100,000,000 days either side of 1970

    static const char* const kDayNames[7];         // "Sun" first
    static const char* const kMonthNames[12];      // "Jan" first
    static const char* const kMonthLongNames[12];  // "January" first

    // Decomposition of a finite time value.
    static double day(double t);
    static double timeWithinDay(double t);
    static int64_t dayFromYear(int64_t year);
    static bool isLeapYear(int64_t year);
    // 1970 for NaN and for years outside -272,000 .. 275,941.
    static int32_t yearFromTime(double t);
    static int32_t monthFromTime(double t);  // 0-11
    static int32_t dateFromTime(double t);   // 1-31
    static int32_t weekDay(double t);        // 0 = Sunday
    static int32_t hourFromTime(double t);
    static int32_t minFromTime(double t);
    static int32_t secFromTime(double t);
    static int32_t msFromTime(double t);

    // Composition; NaN when an argument is not finite or the date is out of range.
    static double makeTime(double hour, double minute, double second, double ms);
    static double makeDay(double year, double month, double date);
    static double makeDate(double day, double time);
    static double timeClip(double t);
    // 0..99 means 1900..1999.
    static double fixYear(double year);

    // The offset of local time from UTC at the UTC time t, in milliseconds (east positive).
    static double localOffset(double t);
    static double localTime(double t);
    // The UTC time of the local time t (the offset in force at that moment).
    static double utc(double localT);
    // The current time with milliseconds.
    static double now();

    // The forgiving date reader: NaN when the text is not a date. Never clipped.
    static double parseDateTime(std::string_view text);

    // "Thu Jan 1 01:00:00 UTC+0100 1970" and its date and time halves; "Invalid Date" for NaN.
    static std::string toText(double t, bool withDate, bool withTime);
    // "Thu, 1 Jan 1970 00:00:00 UTC"; "NaN" for NaN.
    static std::string toUTCText(double t);
    // "Thursday, January 1, 1970" and "1:00:00 AM" in local time, joined by one space; the
    // caller gives the text of an invalid date.
    static std::string toLocaleText(double t, bool withDate, bool withTime);
};
