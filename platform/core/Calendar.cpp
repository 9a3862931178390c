// Day numbers of the Gregorian calendar, counted in 400-year eras so any year works, and the
// local date.
#include "platform/core/Calendar.h"

#include <cstdio>
#include <ctime>

namespace eng {

namespace {
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}
}  // namespace

long daysFromCivil(CivilDate d) {
  // January and February count with the year before, so a leap day ends the counted year.
  const long y = d.month <= 2 ? d.year - 1 : d.year;
  // Division truncates toward zero, so a negative year is lowered first: year -1 lands in era -1
  // with yoe 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Months count from March as 0, and the formula gives the days before each: April is 1, (153 +
  // 2) / 5 = 31.
  const long doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the zero from 0000-03-01 to 1970-01-01, which has era 4 and doe 135080: 584388 +
  // 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Leap days are taken out before dividing by 365; the last term keeps an era's final day,
  // 146096, in year 399 rather than 400.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  CivilDate d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

std::string dayText(long days) {
  const CivilDate d = civilFromDays(days);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::optional<long> parseDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < lengths[p]; ++i) {
      const char c = text[starts[p] + i];
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  const CivilDate d{parts[0], parts[1], parts[2]};
  // The month is checked before daysInMonth, which uses it as a table index.
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
    return std::nullopt;
  return daysFromCivil(d);
}

long localDay(long long unixSeconds) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // With no local time to be had, the UTC day stands in.
  if (!localtime_r(&t, &local)) return static_cast<long>(unixSeconds / 86400);
  return daysFromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

long localToday() { return localDay(static_cast<long long>(std::time(nullptr))); }

}  // namespace eng
