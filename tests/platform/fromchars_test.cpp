// The strtod stand-in for floating-point from_chars (used where the C++ library lacks it)
// against the real one, on what scene files and flags can hold.
#include "platform/core/FromChars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

template <class T>
void expectSameAsFromChars(const std::string& text) {
  T want = T(-7), got = T(-7);
  const auto a = std::from_chars(text.data(), text.data() + text.size(), want);
  const auto b = eng::fromCharsByStrtod(text.data(), text.data() + text.size(), got);
  EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
  EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
  if (a.ec == std::errc() && !std::isnan(want)) {
    EXPECT_EQ(want, got) << '"' << text << '"';
  }
  EXPECT_EQ(std::isnan(want), std::isnan(got)) << '"' << text << '"';
}

TEST(FromCharsTest, StrtodStandInAgreesWithFromChars) {
  const char* cases[] = {"0",     "1.5",     "-0.25", "3e2",  "1e-3", ".5",     "5.",
                         "12abc", "",        " 1",    "+1",   "-",    "abc",    "0x1p3",
                         "1e",    "1e+",     "inf",   "-inf", "nan",  "1e400",  "1e-400",
                         "1e39",  "2.5e-46", "0.1",   "1,5",  "7 ",   "1.0e5x", "00012.5"};
  for (const char* c : cases) {
    expectSameAsFromChars<float>(c);
    expectSameAsFromChars<double>(c);
  }
}

}  // namespace
