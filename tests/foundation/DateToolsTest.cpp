#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DateTools.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/TimeZone.h"

namespace {

// Python's mail date reader as the oracle: the Unix time of each text, or nothing where it
// cannot read one. Two-digit years follow its rule (69 and above are 19xx).
std::vector<std::optional<SInt64>> PythonUnixTimes(const std::vector<std::string>& inTexts) {
    TemporaryProfile folder;
    const std::string input = folder.GetPath() + "/dates.txt";
    {
        std::ofstream out(input);
        for (const std::string& text : inTexts) out << text << '\n';
    }
    const std::string command =
        "python3 -c 'import sys, email.utils, calendar\n"
        "for line in open(sys.argv[1]):\n"
        "    t = email.utils.parsedate_tz(line.rstrip(\"\\n\"))\n"
        "    print(\"None\" if t is None else calendar.timegm(t[:6] + (0, 0, 0)) - (t[9] or 0))\n' " +
        input;
    std::vector<std::optional<SInt64>> times;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return times;
    char line[128];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        const std::string value(line);
        if (value.starts_with("None"))
            times.push_back(std::nullopt);
        else
            times.push_back(std::stoll(value));
    }
    pclose(pipe);
    return times;
}

// The oracle's Unix time of a text on which the reader agrees with it.
void ExpectAgreesWithPython(const std::vector<std::string>& inTexts, SInt64 (*inReader)(const char*)) {
    const std::vector<std::optional<SInt64>> expected = PythonUnixTimes(inTexts);
    ASSERT_EQ(expected.size(), inTexts.size()) << "python3 did not answer for every date";
    for (size_t i = 0; i < inTexts.size(); ++i) {
        SCOPED_TRACE(inTexts[i]);
        const SInt64 date = inReader(inTexts[i].c_str());
        ASSERT_TRUE(expected[i].has_value());
        ASSERT_NE(date, 0);
        EXPECT_EQ(PlatformSecondsToUnixTime(date), *expected[i]);
    }
}

std::string GMTText(SInt64 inDate) {
    Str255 text;
    MacDate2GMTDate(inDate, text);
    return std::string(PStringView(text));
}

// 1994-11-06 08:49:37 UTC, the example date of the HTTP standards.
constexpr SInt64 kExampleUnixTime = 784111777;

}  // namespace

TEST(DateTools, HTTPAndCookieDatesAgreeWithPython) {
    // A zone with daylight saving, so that a wrong offset shows in summer or in winter.
    StTimeZone zone("Europe/Berlin");
    ExpectAgreesWithPython(
        {
            "Sun, 06 Nov 1994 08:49:37 GMT",   // RFC 1123
            "Sunday, 06-Nov-94 08:49:37 GMT",  // RFC 850
            "Wed, 09 Jun 2021 10:18:14 GMT",   // summer time in the local zone
            "Thu, 01-Jan-1970 00:00:01 GMT",   // the cookie-deleting date
            "Sat, 29 Feb 2020 12:00:00 GMT",   // leap day
            "Thu, 01 Jan 70 00:00:00 GMT",     // two digits: 70 is 1970
            "Tue, 01 Jan 30 00:00:00 GMT",     // two digits: 30 is 2030
            "Tue, 19 Jan 2038 03:14:08 GMT",   // one second past 31 bits of Unix time
            "Mon, 01 Jan 2046 00:00:00 GMT",   // past 32 bits of platform seconds (2040)
            "Fri, 31 Dec 9999 23:59:59 GMT",   // "never expires" cookies
            "Wed, 09 Jun 2021 10:18 GMT",      // no seconds
            "Wed,09 Jun 2021 10:18:14 GMT",    // no blank after the comma
            "Wed, 9 Jun 2021 10:18:14 GMT",    // one-digit day
        },
        GMTDate2MacDate);
}

TEST(DateTools, HTTPDateReaderKeepsItsOwnRules) {
    StTimeZone zone("America/New_York");
    struct Quirk {
        const char* text;
        SInt64 unixTime;  // 0: no date
        const char* why;
    };
    const Quirk quirks[] = {
        {"Sun Nov  6 08:49:37 1994", 0, "asctime form: no comma, not read (Python reads it)"},
        {"Thu, 01 Jan 69 00:00:00 GMT", 3124224000, "two digits: 69 is 2069 (Python: 1969)"},
        {"Mon, 24 Dez 2012 10:00:00 GMT", 1356343200, "unknown month letters are December"},
        {"Mon, 24 Xyz 2012 10:00:00 GMT", 1356343200, "unknown month letters are December"},
        {"Fri, 24 Fev 2012 10:00:00 GMT", 1330077600, "F is February"},
        {"Wed, 09 Jun 2021", 1623196800, "no time part: midnight GMT (Python: no date)"},
        {"Sun, 06 Nov 1994 08:49:37 +0200", kExampleUnixTime, "the zone is ignored: HTTP dates are GMT"},
        {"", 0, "empty"},
        {"Sun,", 0, "nothing after the comma"},
        {"Sun, 06 Nov", 0, "no year"},
    };
    for (const Quirk& q : quirks) {
        SCOPED_TRACE(q.why);
        const SInt64 date = GMTDate2MacDate(q.text);
        if (q.unixTime == 0)
            EXPECT_EQ(date, 0);
        else
            EXPECT_EQ(PlatformSecondsToUnixTime(date), q.unixTime);
    }
    EXPECT_EQ(GMTDate2MacDate(nullptr), 0);
}

TEST(DateTools, RFC822DatesAgreeWithPython) {
    StTimeZone zone("Australia/Adelaide");  // half-hour offset, southern daylight saving
    ExpectAgreesWithPython(
        {
            "Sun, 06 Nov 1994 08:49:37 GMT",
            "6 Nov 1994 08:49:37 +0100",  // the day name is optional
            "Tue, 1 Jul 2003 10:52:37 +0200", "Tue, 1 Jul 2003 10:52:37 -0730",
            "Mon, 15 Aug 05 15:52:01 +0000",  // two-digit year
            "Fri, 21 Nov 1997 09:55:06 -0600",
            "Thu, 13 Feb 1969 23:32:54 -0330",  // before 1970
            "Sat, 01 Jan 2050 00:00:00 EST",    // zone names of RFC 822
            "Sun, 06 Nov 1994 08:49 PDT",       // no seconds
            "Sun, 06 Nov 1994 08:49:37 XYZ",    // an unknown zone counts as GMT
        },
        RFC822Date2MacDate);
}

TEST(DateTools, RFC822DateReaderRefusesWhatItCannotRead) {
    StTimeZone zone("UTC");
    EXPECT_EQ(RFC822Date2MacDate(nullptr), 0);
    EXPECT_EQ(RFC822Date2MacDate(""), 0);
    EXPECT_EQ(RFC822Date2MacDate("Sun, 06 Xyz 1994 08:49:37 GMT"), 0);
    EXPECT_EQ(RFC822Date2MacDate("Sun, Nov 1994"), 0);
    // Two digits below 70 are this century, as in the reader of HTTP dates (Python: 1969).
    EXPECT_EQ(PlatformSecondsToUnixTime(RFC822Date2MacDate("1 Jan 69 00:00:00 GMT")), 3124224000);
}

TEST(DateTools, GMTDatesReadTheSameInEveryZone) {
    struct Case {
        const char* text;
        SInt64 unixTime;
    };
    const Case cases[] = {{"Sun, 06 Nov 1994 08:49:37 GMT", kExampleUnixTime},
                          {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
                          {"Mon, 01 Jan 2046 00:00:00 GMT", 2398377600},
                          {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799}};
    for (const char* zoneName : {"UTC", "Europe/Berlin", "America/Los_Angeles"}) {
        SCOPED_TRACE(zoneName);
        StTimeZone zone(zoneName);
        for (const Case& c : cases) EXPECT_EQ(PlatformSecondsToUnixTime(GMTDate2MacDate(c.text)), c.unixTime) << c.text;
    }
}

TEST(DateTools, GMTWriterGivesTheCookieFormWithDashes) {
    for (const char* zoneName : {"UTC", "Europe/Berlin", "America/Los_Angeles"}) {
        SCOPED_TRACE(zoneName);
        StTimeZone zone(zoneName);
        EXPECT_EQ(GMTText(GMTDate2MacDate("Sun, 06 Nov 1994 08:49:37 GMT")), "Sun, 06-Nov-1994 08:49:37 GMT");
        EXPECT_EQ(GMTText(GMTDate2MacDate("Wed, 09 Jun 2021 10:18:14 GMT")), "Wed, 09-Jun-2021 10:18:14 GMT");
        EXPECT_EQ(GMTText(GMTDate2MacDate("Mon, 01 Jan 2046 00:00:00 GMT")), "Mon, 01-Jan-2046 00:00:00 GMT");
        EXPECT_EQ(GMTText(GMTDate2MacDate("Fri, 31 Dec 9999 23:59:59 GMT")), "Fri, 31-Dec-9999 23:59:59 GMT");
    }
}

TEST(DateTools, UnixTimesConvertBothWaysAndZeroMeansNoDate) {
    StTimeZone zone("Europe/Berlin");
    const SInt64 date = Unix2MacDate(kExampleUnixTime);
    // Platform seconds are local: Berlin was one hour ahead in November.
    EXPECT_EQ(date, kExampleUnixTime + 3600 + kSeconds1904To1970);
    EXPECT_EQ(Mac2UnixDate(date), kExampleUnixTime);
    EXPECT_EQ(Unix2MacDate(0), 0);
    EXPECT_EQ(Mac2UnixDate(Unix2MacDate(-86400)), 0);  // 1969 has no Unix time here
    const SInt64 far = 4102444800;                     // 2100-01-01 00:00 UTC
    EXPECT_EQ(Mac2UnixDate(Unix2MacDate(far)), far);
    EXPECT_GT(Unix2MacDate(far), SInt64(0xFFFFFFFF));  // kept whole in memory
    EXPECT_EQ(UnixDateOffset(), 2082844800);
}

TEST(DateTools, GMTOffsetFollowsDaylightSaving) {
    StTimeZone zone("Europe/Berlin");
    VirtualClock clock(1000, 1700000000);  // 2023-11-14: winter time
    StPlatformClock use(clock);
    EXPECT_EQ(GMTOffset(), 3600);
    clock.SetUnixTime(1690000000);  // 2023-07-22: summer time
    EXPECT_EQ(GMTOffset(), 7200);
    StTimeZone west("America/New_York");
    EXPECT_EQ(GMTOffset(), -4 * 3600);
}

TEST(DateTools, LocalisedDateTextsReadBackAsMidnight) {
    StTimeZone zone("Europe/Berlin");
    for (const SInt64 unixTime : {SInt64(kExampleUnixTime), SInt64(1623233894), SInt64(2398377600)}) {
        const SInt64 date = Unix2MacDate(unixTime);
        Str255 text;
        MacDateToString(date, text, false);
        ASSERT_GT(text[0], 0);
        SInt64 back = -1;
        ASSERT_TRUE(StringToMacDate(text, back)) << PStringView(text);
        EXPECT_EQ(back, date - date % 86400) << PStringView(text);

        Str255 withTime;
        MacDateToString(date, withTime, true);
        EXPECT_TRUE(PStringView(withTime).starts_with(std::string(PStringView(text)) + ", "));
        Str255 full;
        DateTimeString(date, full, true);
        EXPECT_GT(full[0], text[0]);
    }
    Str255 iso;
    SetPString(iso, "2046-01-01");
    SInt64 date = -1;
    ASSERT_TRUE(StringToMacDate(iso, date));
    EXPECT_EQ(PlatformSecondsToUnixTime(date), 2398377600 - 3600);  // midnight in Berlin
    SetPString(iso, "");
    EXPECT_TRUE(StringToMacDate(iso, date));
    EXPECT_EQ(date, 0);
    SetPString(iso, "no date at all");
    EXPECT_FALSE(StringToMacDate(iso, date));
    EXPECT_EQ(date, 0);
}
