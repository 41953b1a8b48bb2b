// Script date arithmetic, the date reader and the text forms, in three time zones of the system
// database (UTC, Berlin with its summer time, New York), with TZ set per test.

#include "zeph/ZephDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using DT = ZephDateTime;

// Sets TZ for one test and puts the previous value back.
class StTimeZone {
public:
    explicit StTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) mPrevious = old, mHadPrevious = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~StTimeZone() {
        if (mHadPrevious)
            setenv("TZ", mPrevious.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string mPrevious;
    bool mHadPrevious = false;
};

double Utc(double y, double m, double d, double h = 0, double mi = 0, double s = 0, double ms = 0) {
    return DT::timeClip(DT::makeDate(DT::makeDay(y, m, d), DT::makeTime(h, mi, s, ms)));
}

double Local(double y, double m, double d, double h = 0, double mi = 0, double s = 0) {
    return DT::timeClip(DT::utc(DT::makeDate(DT::makeDay(y, m, d), DT::makeTime(h, mi, s, 0))));
}

TEST(ZephDateTime, Decomposition) {
    struct Row {
        double t;
        int32_t year, month, date, weekDay, hour, minute, second, ms;
    };
    const std::vector<Row> rows = {
        {0, 1970, 0, 1, 4, 0, 0, 0, 0},
        {-1, 1969, 11, 31, 3, 23, 59, 59, 999},
        {951782400000, 2000, 1, 29, 2, 0, 0, 0, 0},    // 29 February 2000 (leap: divisible by 400)
        {4107542400000, 2100, 2, 1, 1, 0, 0, 0, 0},    // 1 March 2100 (not leap)
        {2147483648000, 2038, 0, 19, 2, 3, 14, 8, 0},  // past 32 signed bits of seconds
        {8.64e15, 275760, 8, 13, 6, 0, 0, 0, 0},
        {-8.64e15, -271821, 3, 20, 2, 0, 0, 0, 0},
        {-62135596800000, 1, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(DT::yearFromTime(row.t), row.year);
        EXPECT_EQ(DT::monthFromTime(row.t), row.month);
        EXPECT_EQ(DT::dateFromTime(row.t), row.date);
        EXPECT_EQ(DT::weekDay(row.t), row.weekDay);
        EXPECT_EQ(DT::hourFromTime(row.t), row.hour);
        EXPECT_EQ(DT::minFromTime(row.t), row.minute);
        EXPECT_EQ(DT::secFromTime(row.t), row.second);
        EXPECT_EQ(DT::msFromTime(row.t), row.ms);
    }
    EXPECT_EQ(DT::yearFromTime(NAN), 1970);
    EXPECT_EQ(DT::yearFromTime(1e20), 1970);
}

TEST(ZephDateTime, Composition) {
    EXPECT_EQ(Utc(2005, 1, 31), Utc(2005, 2, 3));  // day overflow carries into March
    EXPECT_EQ(Utc(2005, 12, 1), Utc(2006, 0, 1));  // month 12 is next January
    EXPECT_EQ(Utc(2005, -1, 1), Utc(2004, 11, 1));
    EXPECT_EQ(Utc(1970, 0, 1, 25), 25 * 3600000.0);
    EXPECT_EQ(Utc(1970, 0, 1, 0, 0, 0, 1.9), 1);  // truncated towards zero
    EXPECT_EQ(Utc(1970, 0, 1, 0, 0, 0, -1.9), -1);
    EXPECT_EQ(DT::fixYear(99), 1999);
    EXPECT_EQ(DT::fixYear(100), 100);
    EXPECT_EQ(DT::fixYear(-5), -5);
    EXPECT_EQ(DT::fixYear(99.5), 1999);
    EXPECT_EQ(DT::fixYear(100.5), 100.5);
    EXPECT_EQ(DT::timeClip(8.64e15), 8.64e15);
    EXPECT_TRUE(std::isnan(DT::timeClip(8.64e15 + 1)));
    EXPECT_TRUE(std::isnan(DT::timeClip(INFINITY)));
    EXPECT_TRUE(std::isnan(DT::makeDay(NAN, 0, 1)));
    EXPECT_TRUE(std::isnan(DT::makeDay(1e300, 0, 1)));  // no squeeze of a huge year into an integer
    EXPECT_TRUE(std::isnan(DT::makeDay(2000, 1e300, 1)));
    EXPECT_TRUE(std::isnan(DT::makeTime(0, INFINITY, 0, 0)));
}

// Local time follows the zone database at the date converted: winter and summer differ, and
// dates far from today (1900, 2100, 275000) get the rules of their own time.
TEST(ZephDateTime, LocalTimeUsesTheOffsetAtTheDate) {
    {
        StTimeZone zone("Europe/Berlin");
        EXPECT_EQ(DT::localOffset(Utc(2008, 0, 15)), 3600000);
        EXPECT_EQ(DT::localOffset(Utc(2008, 6, 15)), 7200000);
        EXPECT_EQ(DT::localOffset(Utc(2100, 6, 15)), 7200000);
        EXPECT_EQ(Local(2008, 6, 15, 12), Utc(2008, 6, 15, 10));
        EXPECT_EQ(Local(2008, 0, 15, 12), Utc(2008, 0, 15, 11));
        // 30 March 2008, 02:30 does not exist; 26 October 2008, 02:30 exists twice.
        EXPECT_EQ(Local(2008, 2, 30, 1, 59), Utc(2008, 2, 30, 0, 59));
        EXPECT_EQ(Local(2008, 2, 30, 3, 0), Utc(2008, 2, 30, 1, 0));
        EXPECT_EQ(DT::localTime(Local(2008, 9, 26, 2, 30)), Utc(2008, 9, 26, 2, 30));
    }
    {
        StTimeZone zone("America/New_York");
        EXPECT_EQ(DT::localOffset(Utc(2008, 0, 15)), -5 * 3600000.0);
        EXPECT_EQ(DT::localOffset(Utc(2008, 6, 15)), -4 * 3600000.0);
        EXPECT_EQ(DT::localOffset(Utc(2250, 6, 15)), -4 * 3600000.0);
        EXPECT_EQ(Local(1960, 6, 4, 20), Utc(1960, 6, 5, 0));
    }
    {
        StTimeZone zone("UTC");
        EXPECT_EQ(DT::localOffset(Utc(2008, 6, 15)), 0);
        EXPECT_EQ(DT::localOffset(8.64e15), 0);
    }
}

TEST(ZephDateTime, TextForms) {
    {
        StTimeZone zone("Europe/Berlin");
        EXPECT_EQ(DT::toText(0, true, true), "Thu Jan 1 01:00:00 UTC+0100 1970");
        EXPECT_EQ(DT::toText(0, true, false), "Thu Jan 1 1970");
        EXPECT_EQ(DT::toText(0, false, true), "01:00:00 UTC+0100");
        EXPECT_EQ(DT::toText(Utc(2008, 6, 4, 20, 5, 9), true, true), "Fri Jul 4 22:05:09 UTC+0200 2008");
        EXPECT_EQ(DT::toLocaleText(Utc(2008, 6, 4, 20, 5, 9), true, true), "Friday, July 4, 2008 10:05:09 PM");
        EXPECT_EQ(DT::toLocaleText(0, false, true), "1:00:00 AM");
        EXPECT_EQ(DT::toLocaleText(Utc(2041, 0, 1, 11), true, false), "Tuesday, January 1, 2041");
    }
    {
        StTimeZone zone("America/New_York");
        EXPECT_EQ(DT::toText(0, true, true), "Wed Dec 31 19:00:00 UTC-0500 1969");
        EXPECT_EQ(DT::toLocaleText(0, true, true), "Wednesday, December 31, 1969 7:00:00 PM");
    }
    {
        StTimeZone zone("UTC");
        EXPECT_EQ(DT::toText(0, true, true), "Thu Jan 1 00:00:00 UTC-0000 1970");
        EXPECT_EQ(DT::toText(Utc(-5, 0, 1), true, false), "Sun Jan 1 -5");
        EXPECT_EQ(DT::toLocaleText(Utc(2000, 0, 1, 12), false, true), "12:00:00 PM");
    }
    EXPECT_EQ(DT::toUTCText(0), "Thu, 1 Jan 1970 00:00:00 UTC");
    EXPECT_EQ(DT::toUTCText(Utc(2100, 11, 31, 23, 59, 59)), "Fri, 31 Dec 2100 23:59:59 UTC");
    EXPECT_EQ(DT::toText(NAN, true, true), "Invalid Date");
    EXPECT_EQ(DT::toUTCText(NAN), "NaN");
}

TEST(ZephDateTime, ReaderForms) {
    for (const char* name : {"UTC", "Europe/Berlin", "America/New_York"}) {
        StTimeZone zone(name);
        SCOPED_TRACE(name);
        const double jan1 = Local(2008, 0, 1);
        for (const char* text :
             {"Jan 1 2008", "1 January 2008", "January 1, 2008", "1/1/2008", "2008/1/1", "2008-01-01", "1-Jan-2008",
              "Tue Jan 1 2008", "Tuesday Jan 1 2008", "2008/1 1", "jAN 1 2008"})
            EXPECT_EQ(DT::parseDateTime(text), jan1) << text;
        EXPECT_EQ(DT::parseDateTime("1/2 2008"), Local(2008, 0, 2));
        EXPECT_EQ(DT::parseDateTime("1/1/99"), Local(1999, 0, 1));
        EXPECT_EQ(DT::parseDateTime("1/1/100"), Local(100, 0, 1));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 10:00 PM"), Local(2008, 0, 1, 22));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 12:00 AM"), Local(2008, 0, 1, 0));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 12:30 pm"), Local(2008, 0, 1, 12, 30));
        EXPECT_EQ(DT::parseDateTime("Jul 4 2008 10:20:30"), Local(2008, 6, 4, 10, 20, 30));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 10:00:00 GMT"), Utc(2008, 0, 1, 10));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 10:00:00 GMT+0100"), Utc(2008, 0, 1, 9));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 10:00:00 utc-0130"), Utc(2008, 0, 1, 11, 30));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 10:00:00 +0100"), Local(2008, 0, 1, 9));
        EXPECT_EQ(DT::parseDateTime("Jan 1 2008 10:00:00 UTC+01:00"), Utc(2008, 0, 1, 10));
        // The engine's own forms read back to the second, in every zone and season (the local
        // form where the zone's offset is whole minutes: not the local mean time before 1893).
        for (double t : {0.0, Utc(2008, 6, 4, 20, 5, 9, 123), Utc(2100, 2, 30, 1, 30), Utc(1901, 11, 13, 20, 45, 52),
                         Utc(100, 5, 6, 7, 8, 9)}) {
            const double second = std::floor(t / 1000) * 1000;
            if (DT::yearFromTime(t) > 1900) {
                EXPECT_EQ(DT::parseDateTime(DT::toText(t, true, true)), second) << DT::toText(t, true, true);
            }
            EXPECT_EQ(DT::parseDateTime(DT::toUTCText(t)), second) << DT::toUTCText(t);
        }
    }
}

// Texts that make no date give NaN; the reader stops at the end of its text and refuses
// fields out of their range instead of carrying them into the next field.
TEST(ZephDateTime, ReaderRefusals) {
    StTimeZone zone("Europe/Berlin");
    for (const char* text : {"",
                             "   ",
                             ",,",
                             "2008/1",
                             "1/2",
                             "2008 Jan 1",
                             "Jan 1 2008 13:00 PM",
                             "Jan 1 2008 10:00 AM PM",
                             "2008-01-01T10:00:00Z",
                             "Jan 32 2008",
                             "Feb 29 2007",
                             "Feb 30 2008",
                             "13/1/2008",
                             "1/0/2008",
                             "Jan 1 2008 24:00",
                             "Jan 1 2008 10:60",
                             "Jan 1 2008 10:00:60",
                             "Jan 1 2008 10:00 +01x0",
                             "Jan 1 2008 GMT+0175",
                             "1/-5/2008",
                             "hello",
                             "Jan",
                             "2008-"})
        EXPECT_TRUE(std::isnan(DT::parseDateTime(text))) << text;
    EXPECT_FALSE(std::isnan(DT::parseDateTime("Feb 29 2008")));
    // A text cut inside a token is read only as far as it goes.
    const std::string full = "Jan 1 2008 10:30:45";
    EXPECT_EQ(DT::parseDateTime(std::string_view(full).substr(0, 15)), Local(2008, 0, 1, 10, 3));
    EXPECT_EQ(DT::parseDateTime(std::string_view(full).substr(0, 14)), Local(2008, 0, 1, 10, 0));
    // Huge numbers saturate and give no date rather than wrapping into one.
    EXPECT_TRUE(std::isnan(DT::parseDateTime("Jan 99999999999999 2008")));
    EXPECT_TRUE(std::isnan(DT::parseDateTime("Jan 1 4294969304")));
    // Beyond the clipped range the value comes back unclipped.
    EXPECT_GT(DT::parseDateTime("Dec 31 275800 GMT"), 8.64e15);
}

}  // namespace
