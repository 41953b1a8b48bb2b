/*
 * Converts between time values in milliseconds, calendar fields and text. Everything is computed
 * from the arguments and constant tables, so no call depends on an earlier one, apart from the
 * system's clock and time zone. Decomposition goes through a day number and a closed-form calendar
 * conversion, while composition builds a day number from year, month and date and adds the time of
 * day. The writers shift a time value to local time first and then read its fields with the same
 * functions that serve UTC. The reader works the other way: it collects fields token by token,
 * checks their ranges, composes them and takes the zone out last.
 */
#include "zeph/ZephDateTime.h"

#include "foundation/AsciiCase.h"
#include "platform/toolbox/Clock.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

const char* const ZephDateTime::kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const ZephDateTime::kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const ZephDateTime::kMonthLongNames[12] = {"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};

namespace {

const char* const kDayLongNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The first day of each month in a common year; from March on a leap year adds one.
constexpr int32_t kMonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The years whose dates the decomposition answers; outside them it answers 1970.
constexpr int64_t kFirstYear = -272000;
// This span is slightly wider than the one timeClip allows: 100,000,000 days are about 273,790
// years, which ends in the year 275760. Clipped time values therefore never reach the fall-back,
// and a year in the span fits in 32 bits.
constexpr int64_t kLastYear = 275941;

// Division rounding down, where C++ rounds toward zero. For floorDiv(-1, 4) the quotient is 0 with
// remainder -1, and the differing signs lower it to -1. dayFromYear needs this for years before
// its reference years.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The remainder in 0 up to b, also for a negative a; b has to be a positive whole number. With a =
// -1 and b = 86400000 the result is 86399999, the last millisecond of the day before. Fractions
// and larger values take the fmod path below.
double positiveModulo(double a, double b) {
    // Time values are whole numbers well inside 64 bits: integer arithmetic is exact there.
    if (std::fabs(a) < 9e15 && a == std::trunc(a)) {
        const int64_t n = int64_t(b);
        int64_t r = int64_t(a) % n;
        if (r < 0) r += n;
        return double(r);
    }
    double r = std::fmod(a, b);
    if (r < 0) r += b;
    return r;
}

struct CivilDate {
    int64_t year;
    int32_t month;  // 0-11
    int32_t date;   // 1-31
};

// The proleptic Gregorian date of a day number (days since 1970-01-01), in closed form.
CivilDate civilFromDays(int64_t days) {
    // The shift moves day 0 to March 1 of year 0, so that the leap day falls at the end of each
    // counted year and needs no special case. Day 0 becomes 719468: era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306, mp 10, which gives January 1, 1970.
    days += 719468;
    // An era is 400 years, or 146097 days. Taking 146096 off a negative number first makes the
    // truncating division round down, so dayOfEra stays within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March (0) to February (11). The factors 153 and 5 express that five
    // months from March on have 153 days, which reproduces the pattern of 31 and 30 without a
    // table.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int32_t date = int32_t(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int32_t month = int32_t(mp < 10 ? mp + 2 : mp - 10);
    // January and February close a year counted from March, so they belong to the next calendar
    // year.
    return {yearOfEra + era * 400 + (month <= 1 ? 1 : 0), month, date};
}

// The civil date of a time value; year 1970 (and its January 1st) outside the years answered.
bool civilOf(double t, CivilDate& civil) {
    // The limit keeps the day number far inside 64 bits before the conversion. When the result is
    // false, civil may be unset or hold a year outside the range, so callers must not use it.
    if (!std::isfinite(t) || std::fabs(t) > 1e18) return false;
    civil = civilFromDays(int64_t(std::floor(t / ZephDateTime::kMsPerDay)));
    return civil.year >= kFirstYear && civil.year <= kLastYear;
}

// The month must be 0 to 11, as it indexes the table. The reader tests the month first in its
// range check and relies on short-circuit evaluation to get here only with a valid one.
int32_t daysInMonth(int64_t year, int32_t month) {
    const int32_t leap = ZephDateTime::isLeapYear(year) ? 1 : 0;
    return kMonthStart[month + 1] - kMonthStart[month] + (month == 1 ? leap : 0);
}

}  // namespace

double ZephDateTime::day(double t) { return std::floor(t / kMsPerDay); }

double ZephDateTime::timeWithinDay(double t) { return positiveModulo(t, kMsPerDay); }

int64_t ZephDateTime::dayFromYear(int64_t y) {
    // Each term counts the leap days passed before January 1 of y, relative to 1970. For 1973 this
    // is 365 * 3 + 1 = 1096, the one being February 29, 1972; for 1968 it is -730 - 1 = -731,
    // because 1968 itself was a leap year.
    return 365 * (y - 1970) + floorDiv(y - 1969, 4) - floorDiv(y - 1901, 100) + floorDiv(y - 1601, 400);
}

bool ZephDateTime::isLeapYear(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int32_t ZephDateTime::yearFromTime(double t) {
    CivilDate civil;
    return civilOf(t, civil) ? int32_t(civil.year) : 1970;
}

int32_t ZephDateTime::monthFromTime(double t) {
    // Outside the years answered, the month and date of the day within the fall-back year.
    CivilDate civil;
    if (civilOf(t, civil)) return civil.month;
    // The clamp keeps the day inside a common year, so a finite time before the range gives
    // January 1 and one after it gives December 31.
    const int32_t d = int32_t(std::clamp<double>(day(t) - double(dayFromYear(1970)), 0, 364));
    int32_t month = 0;
    while (month < 11 && d >= kMonthStart[month + 1]) ++month;
    return month;
}

int32_t ZephDateTime::dateFromTime(double t) {
    CivilDate civil;
    if (civilOf(t, civil)) return civil.date;
    const int32_t d = int32_t(std::clamp<double>(day(t) - double(dayFromYear(1970)), 0, 364));
    // monthFromTime fails the same range test and takes the same clamped day, so the month start
    // subtracted here belongs to d.
    return d - kMonthStart[monthFromTime(t)] + 1;
}

// January 1, 1970 was a Thursday, index 4. Day -1 gives 3, a Wednesday.
int32_t ZephDateTime::weekDay(double t) { return int32_t(positiveModulo(day(t) + 4, 7)); }

// Rounding down before the modulo keeps times before 1970 right: t = -1 is hour -1, which becomes
// 23. Minutes and seconds work the same way.
int32_t ZephDateTime::hourFromTime(double t) { return int32_t(positiveModulo(std::floor(t / kMsPerHour), 24)); }

int32_t ZephDateTime::minFromTime(double t) { return int32_t(positiveModulo(std::floor(t / kMsPerMinute), 60)); }

int32_t ZephDateTime::secFromTime(double t) { return int32_t(positiveModulo(std::floor(t / kMsPerSecond), 60)); }

int32_t ZephDateTime::msFromTime(double t) { return int32_t(positiveModulo(t, kMsPerSecond)); }

// Fields are truncated but not limited, so excess carries over: 25 hours give 90000000 ms, one
// hour into the next day. Callers that want strict fields must check them beforehand, as the
// reader does.
double ZephDateTime::makeTime(double hour, double minute, double second, double ms) {
    if (!std::isfinite(hour) || !std::isfinite(minute) || !std::isfinite(second) || !std::isfinite(ms)) return NAN;
    return std::trunc(hour) * kMsPerHour + std::trunc(minute) * kMsPerMinute + std::trunc(second) * kMsPerSecond +
           std::trunc(ms);
}

// Months outside 0 to 11 carry into the year, and the date is an offset from the first of the
// month. For year 2020, month 14, date 0, ym is 2021 and mn is 2, so the result is the day before
// March 1, 2021: February 28.
double ZephDateTime::makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    const double y = std::trunc(year);
    const double m = std::trunc(month);
    const double dt = std::trunc(date);
    const double ym = y + std::floor(m / 12);
    // Years beyond the decomposition's range cannot round-trip: invalid, as the check below
    // would find, but without squeezing a huge year into an integer first.
    if (ym > double(kLastYear) || ym < double(kFirstYear)) return NAN;
    const int64_t whole = int64_t(ym);
    const int32_t mn = int32_t(positiveModulo(m, 12));
    const int32_t leap = mn >= 2 && isLeapYear(whole) ? 1 : 0;
    const double t = double(dayFromYear(whole) + kMonthStart[mn] + leap) * kMsPerDay;
    // Only the first of the month is checked by converting it back. The date is added afterwards
    // and may lead out of that month.
    if (yearFromTime(t) != whole || monthFromTime(t) != mn || dateFromTime(t) != 1) return NAN;
    return day(t) + dt - 1;
}

double ZephDateTime::makeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return NAN;
    return day * kMsPerDay + time;
}

double ZephDateTime::timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return NAN;
    // Adding 0.0 turns a negative zero, such as the truncation of -0.5, into plain zero.
    return std::trunc(t) + 0.0;
}

double ZephDateTime::fixYear(double year) {
    if (std::isnan(year)) return year;
    const double n = std::trunc(year);
    // The test uses the truncated year, so 99.9 becomes 1999, but a year outside 0 to 99 is
    // returned with its fraction.
    if (n >= 0 && n <= 99) return 1900 + n;
    return year;
}

double ZephDateTime::localOffset(double t) {
    if (!std::isfinite(t)) return 0;
    // Rounding down puts a time such as -1 ms into second -1 and not into second 0.
    const SInt64 seconds = SInt64(std::floor(t / kMsPerSecond));
    // The platform's seconds are local and count from 1904. Taking off the UTC seconds and the
    // distance between the two epochs leaves just the zone offset.
    return double(UnixTimeToPlatformSeconds(seconds) - seconds - kSeconds1904To1970) * kMsPerSecond;
}

double ZephDateTime::localTime(double t) { return t + localOffset(t); }

double ZephDateTime::utc(double localT) {
    if (!std::isfinite(localT)) return localT;
    // Guess with the offset at the naive moment, then correct with the offset at the guess;
    // a local time inside a skipped hour takes the offset before the change.
    const double guess = localT - localOffset(localT);
    // Take a zone that goes from one to two hours east at 01:00 UTC. Local 01:30 on that day is
    // first looked up as 01:30 UTC, giving two hours and a guess of 23:30 the day before. The
    // offset there is one hour, so the answer is 00:30 UTC; the guess alone would be an hour
    // early.
    return localT - localOffset(guess);
}

double ZephDateTime::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// ---- The reader ----

namespace {

bool isSeparator(char c) { return c == ' ' || c == ','; }

// A decimal number at token[pos]: optional white space and sign, then digits; no digits is 0;
// beyond the 32-bit range it saturates.
int32_t readNumber(std::string_view token, size_t pos) {
    while (pos < token.size() && (token[pos] == '\t' || token[pos] == '\n' || token[pos] == '\r')) ++pos;
    bool negative = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
        negative = token[pos] == '-';
        ++pos;
    }
    int64_t value = 0;
    while (pos < token.size() && IsAsciiDigit(token[pos])) {
        value = value * 10 + (token[pos] - '0');
        // Capping after each digit keeps the next multiplication from overflowing, however long
        // the number is. The cap is one above INT32_MAX so that its negative is exactly INT32_MIN;
        // the positive case is lowered on return.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
        ++pos;
    }
    if (negative) return int32_t(-value);
    return int32_t(std::min<int64_t>(value, INT32_MAX));
}

// "+hhmm" style offsets: four digits after the sign, hours and minutes; -1 when they are not.
int32_t offsetMinutes(std::string_view digits) {
    for (char c : digits) {
        if (!IsAsciiDigit(c)) return -1;
    }
    // The text must have at least four characters, which the callers ensure by cutting exactly
    // four out of tokens of fixed length. "0130" gives 90.
    const int32_t hours = (digits[0] - '0') * 10 + (digits[1] - '0');
    const int32_t minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
    if (minutes > 59) return -1;
    return hours * 60 + minutes;
}

// ASCII letters compared without regard to case (the words here are English).
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool startsWithNoCase(std::string_view token, std::string_view prefix) {
    return token.size() >= prefix.size() && sameLetters(token.substr(0, prefix.size()), prefix);
}

bool equalsNoCase(std::string_view token, const char* word) { return sameLetters(token, word); }

}  // namespace

double ZephDateTime::parseDateTime(std::string_view input) {
    // A copy, because tokens with dashes are rewritten in place.
    std::string text(input);
    double year = 0, month = 0, dayOfMonth = 0, zoneOffset = 0;
    int32_t hour = 0, minute = 0, second = 0;
    bool haveYear = false, haveMonth = false, haveDay = false;
    bool local = true, am = false, pm = false, bad = false, anyToken = false;

    size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string_view token(text.data() + start, end - start);
        anyToken = true;
        const char first = token[0];
        // The colon follows '9' in ASCII, so the range also admits a token such as ":30", read as
        // hour 0, minute 30.
        if (first >= '0' && first <= ':') {
            const size_t colon = token.find(':');
            const size_t dash = token.find('-');
            const size_t slash = token.find('/');
            if (colon != std::string_view::npos) {
                hour = readNumber(token, 0);
                minute = readNumber(token, colon + 1);
                const size_t colon2 = token.find(':', colon + 1);
                if (colon2 != std::string_view::npos) second = readNumber(token, colon2 + 1);
            } else if (dash != std::string_view::npos) {
                // A digit after the first dash marks a numeric date, and "2020-01-05" becomes
                // "2020/01/05". Otherwise "1-Jan-2020" becomes three tokens, "1 Jan 2020". Either
                // way no dash is left in this stretch, so the second pass cannot come back here.
                const bool digitAfter = dash + 1 < token.size() && IsAsciiDigit(token[dash + 1]);
                for (size_t k = start; k < end; ++k) {
                    if (text[k] == '-') text[k] = digitAfter ? '/' : ' ';
                }
                i = start;  // the same characters again, changed
                continue;
            } else if (slash != std::string_view::npos) {
                const int32_t n = readNumber(token, 0);
                const int32_t afterFirst = readNumber(token, slash + 1);
                const size_t slash2 = token.find('/', slash + 1);
                // A first number above 99 must be a year, so "2020/1/5" is year, month, day,
                // whereas "1/5/2020" is month, day, year. A part that is absent may still come
                // from another token, as in "1/5 2020".
                if (n > 99) {
                    year = n;
                    month = afterFirst < 1 ? 0 : afterFirst - 1;
                    haveYear = haveMonth = true;
                    if (slash2 != std::string_view::npos) {
                        dayOfMonth = readNumber(token, slash2 + 1);
                        haveDay = true;
                    }
                } else {
                    month = n < 1 ? 0 : n - 1;
                    dayOfMonth = afterFirst;
                    if (slash2 != std::string_view::npos) {
                        year = readNumber(token, slash2 + 1);
                        haveYear = true;
                    }
                    haveMonth = haveDay = true;
                }
            } else {
                const int32_t m = readNumber(token, 0);
                // The first bare number is the day and the next one the year, unless a date with
                // slashes has set them; further ones are ignored. "Jan 5 2020" is therefore read,
                // but "2020 Jan 5" fails the range check with day 2020.
                if (!haveDay) {
                    dayOfMonth = m;
                } else if (!haveYear) {
                    year = m;
                    haveYear = true;
                }
                haveDay = true;
            }
        } else if (first == '+' || first == '-') {
            if (token.size() == 5) {
                const int32_t minutes = offsetMinutes(token.substr(1, 4));
                if (minutes < 0)
                    bad = true;
                else
                    zoneOffset = (first == '+' ? -1 : 1) * minutes * kMsPerMinute;
            }
        } else if (startsWithNoCase(token, "UTC") || startsWithNoCase(token, "GMT")) {
            local = false;
            // An attached offset is taken only in the eight-character form. "UTC+0100" names a
            // clock one hour ahead, so 60 minutes are subtracted to reach UTC.
            if (token.size() == 8 && (token[3] == '+' || token[3] == '-')) {
                const int32_t minutes = offsetMinutes(token.substr(4, 4));
                if (minutes < 0)
                    bad = true;
                else
                    zoneOffset = (token[3] == '+' ? -1 : 1) * minutes * kMsPerMinute;
            }
        } else if (startsWithNoCase(token, "AM")) {
            am = true;
        } else if (startsWithNoCase(token, "PM")) {
            pm = true;
        } else {
            // Words that match no month are skipped without an error, which lets weekday names
            // through.
            for (int32_t m = 0; m < 12; ++m) {
                if (equalsNoCase(token, kMonthNames[m]) || equalsNoCase(token, kMonthLongNames[m])) {
                    month = m;
                    haveMonth = true;
                    break;
                }
            }
        }
        i = end;
    }

    // The time of day is optional and defaults to midnight; year, month and day are not.
    if (!anyToken || bad || !haveYear || !haveMonth || !haveDay) return NAN;
    if (year >= 0 && year <= 99) year += 1900;
    if (am && pm) return NAN;
    if (am || pm) {
        // With AM or PM the hour is on the twelve-hour clock: 12 AM becomes 0, 12 PM stays 12 and
        // 1 PM becomes 13.
        if (hour > 12) return NAN;
        if (pm && hour != 12) hour += 12;
        if (am && hour == 12) hour = 0;
    }
    // Fields out of their range make no date (rather than carrying into the next one).
    if (month < 0 || month > 11 || dayOfMonth < 1 || dayOfMonth > daysInMonth(int64_t(year), int32_t(month)) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return NAN;
    // A year too large for makeDay gives NaN, which passes through the sums and through utc
    // unchanged.
    const double t = makeDate(makeDay(year, month, dayOfMonth), makeTime(hour, minute, second, 0)) + zoneOffset;
    return local ? utc(t) : t;
}

// ---- The writers ----

namespace {

std::string format(const char* pattern, auto... arguments) {
    char buffer[128];
    // The returned count becomes the length of the string, so patterns and arguments must produce
    // fewer than 128 characters. A negative count, meaning an error, gives an empty string.
    const int n = std::snprintf(buffer, sizeof buffer, pattern, arguments...);
    return std::string(buffer, size_t(std::max(n, 0)));
}

}  // namespace

std::string ZephDateTime::toText(double t, bool withDate, bool withTime) {
    if (std::isnan(t)) return "Invalid Date";
    // The shifted value serves only to read fields. The offset printed below has to be asked for
    // at t itself, since lt is not a UTC time.
    const double lt = localTime(t);
    std::string text;
    if (withDate) text = format("%s %s %i", kDayNames[weekDay(lt)], kMonthNames[monthFromTime(lt)], dateFromTime(lt));
    if (withTime) {
        const int32_t west = int32_t(-localOffset(t) / kMsPerMinute);  // minutes, positive west
        const int32_t size = std::abs(west);
        if (!text.empty()) text += ' ';
        text += format("%02i:%02i:%02i UTC%c%02i%02i", hourFromTime(lt), minFromTime(lt), secFromTime(lt),
                       west < 0 ? '+' : '-', size / 60, size % 60);
    }
    // The year comes after the time, so it can be added only once the time has been written.
    if (withDate) text += format(" %i", yearFromTime(lt));
    return text;
}

std::string ZephDateTime::toUTCText(double t) {
    if (std::isnan(t)) return "NaN";
    return format("%s, %i %s %i %02i:%02i:%02i UTC", kDayNames[weekDay(t)], dateFromTime(t),
                  kMonthNames[monthFromTime(t)], yearFromTime(t), hourFromTime(t), minFromTime(t), secFromTime(t));
}

std::string ZephDateTime::toLocaleText(double t, bool withDate, bool withTime) {
    const double lt = localTime(t);
    std::string text;
    if (withDate)
        text = format("%s, %s %i, %i", kDayLongNames[weekDay(lt)], kMonthLongNames[monthFromTime(lt)], dateFromTime(lt),
                      yearFromTime(lt));
    if (withTime) {
        const int32_t hour = hourFromTime(lt);
        if (!text.empty()) text += ' ';
        // Hours 0 and 12 both show as 12, and 13 shows as 1 PM.
        text += format("%i:%02i:%02i %s", hour % 12 == 0 ? 12 : hour % 12, minFromTime(lt), secFromTime(lt),
                       hour < 12 ? "AM" : "PM");
    }
    return text;
}
