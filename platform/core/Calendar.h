// Calendar days: the local date as a count of days, for what happens once a day.
#pragma once

#include <optional>
#include <string>

namespace eng {

/// A date of the proleptic Gregorian calendar.
struct CivilDate {
  int year = 1970, month = 1, day = 1;
};

/// Days from 1970-01-01 to `d` (negative before it).
long daysFromCivil(CivilDate d);
CivilDate civilFromDays(long days);
/// "YYYY-MM-DD" of a day number.
std::string dayText(long days);
/// The day number of "YYYY-MM-DD" (a real date from year 1 to 9999), or nothing.
std::optional<long> parseDay(const std::string& text);
/// The day of `unixSeconds` in this machine's local time zone.
long localDay(long long unixSeconds);
/// Today by this machine's clock, in its local time zone.
long localToday();

}  // namespace eng
