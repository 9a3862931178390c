// The one-object binary stream: strings with their 7-bit lengths, integers both ways, and
// every damaged stream refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "jumper/Nrbf.h"

using jumper::nrbf::Int32Object;
using jumper::nrbf::read;
using jumper::nrbf::write;

namespace {

// The header takes 17 bytes and the library record's type and id 5 more: its name's length
// starts at byte 22.
constexpr std::size_t kLibraryNameAt = 22;

// The values cover zero, both ends of the 32-bit range, a negative number, and one whose four
// bytes all differ, so a swapped byte order would show.
Int32Object sample() {
  return {"Game.Scores.Best", "lib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
          {{"a", 0}, {"b", -1}, {"c", std::numeric_limits<std::int32_t>::min()},
           {"d", std::numeric_limits<std::int32_t>::max()}, {"e", 0x01020304}}};
}

std::string hex(const std::string& bytes) {
  std::string out;
  // The bytes are taken as unsigned because a plain char may be negative from 0x80 up, and the
  // shift would then give a negative index into the digits.
  for (unsigned char c : bytes) {
    static const char digits[] = "0123456789abcdef";
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

TEST(Nrbf, WhatIsWrittenReadsBackWithItsLengthPrefixesAndLittleEndianValues) {
  struct Case {
    std::size_t length;
    const char* prefix;
  };
  // A length is written seven bits to a byte, lowest group first, with the high bit set when
  // another byte follows. So 128 is 0x80 (low bits 0, more to come) and then 0x01. The lengths
  // stand on both sides of the steps from one byte to two and from two to three.
  const Case cases[] = {{0, "00"}, {1, "01"}, {127, "7f"}, {128, "80 01"}, {16383, "ff 7f"}, {16384, "80 80 01"}};
  for (const Case& c : cases) {
    Int32Object o = sample();
    o.libraryName = std::string(c.length, 'L');
    // The class name gets the same length but is checked just by reading it back, as its offset
    // shifts with the library name before it.
    o.className = std::string(c.length, 'C');
    const std::string bytes = write(o);
    // The prefix text has two digits per byte and a space between bytes, so n bytes take 3n - 1
    // characters: "80 80 01" has 8, and 9 / 3 is 3.
    const std::size_t prefixBytes = (std::string(c.prefix).size() + 1) / 3;
    EXPECT_EQ(hex(bytes.substr(kLibraryNameAt, prefixBytes)), c.prefix) << c.length;
    std::string error;
    const auto back = read(bytes, error);
    ASSERT_TRUE(back) << c.length << ": " << error;
    EXPECT_EQ(back->libraryName, o.libraryName);
    EXPECT_EQ(back->className, o.className);
    EXPECT_EQ(back->members, o.members);
  }
  // Low byte first, two's complement.
  const std::string bytes = write({"X", "L", {{"v", 0x01020304}, {"w", -2}}});
  // The final byte is the end mark and the two values are the 8 bytes before it, hence the start
  // at size - 9.
  EXPECT_EQ(hex(bytes.substr(bytes.size() - 9, 8)), "04 03 02 01 fe ff ff ff");
  std::string error;
  // The reader stops at the end mark, so extra bytes after it do not make the stream invalid.
  const auto back = read(bytes + "trailing bytes are not looked at", error);
  ASSERT_TRUE(back) << error;
  ASSERT_NE(back->member("w"), nullptr);
  EXPECT_EQ(*back->member("w"), -2);
  EXPECT_EQ(back->member("x"), nullptr);
}

TEST(Nrbf, EveryCutOfAStreamIsRefused) {
  const std::string whole = write(sample());
  // The cuts run from an empty stream to one that lacks just its final byte, the end mark.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    std::string error;
    EXPECT_FALSE(read(whole.substr(0, n), error)) << n;
    // The reason depends on where the cut falls: either a fixed-size part runs out, or a name's
    // length promises more bytes than are left.
    EXPECT_TRUE(error.find("cut short") != std::string::npos ||
                error.find("than the rest of the file") != std::string::npos)
        << n << ": " << error;
  }
}

TEST(Nrbf, DamagedStreamsAreRefusedWithWhatIsWrong) {
  const std::string good = write({"A.B", "lib", {{"m", 7}}});
  // Offsets in `good`: header 0-16, library 17-25 (name at 22), class record from 26: id 27,
  // name 31-34, member count 35, member name 39-40, types 41-42, library id 43, value 47, end 51.
  ASSERT_EQ(good.size(), 52u);
  auto with = [&](std::size_t at, const std::string& bytes) {
    std::string s = good;
    // As many bytes are overwritten as are put in, so the length and the later offsets stay the
    // same. The five-byte length at 22 also covers the name and the class record's first byte, but
    // reading fails before it gets there.
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // The counts are little-endian: ff ff ff 7f reads as 2147483647 and four ff bytes as -1. Both
  // must be refused on the number itself, as the stream holds a single member.
  const Case cases[] = {
      {"another format", "{\"Round\": 30}", "expected the stream header, found record type 0x7b (byte 0)"},
      {"another version", with(9, std::string("\x02", 1)), "format version 2.0, not 1.0"},
      {"no library record", with(17, std::string("\x05", 1)), "expected the library record"},
      {"an overlong length", with(22, std::string("\xff\xff\xff\xff\x7f", 5)), "the length of the library name is out of range (byte 22)"},
      {"another object than the root", with(27, std::string("\x09", 1)), "the stream's root is object 1, its only object is 9"},
      {"a huge member count", with(35, std::string("\xff\xff\xff\x7f", 4)), "the class claims 2147483647 members"},
      {"a negative member count", with(35, std::string("\xff\xff\xff\xff", 4)), "the class claims -1 members"},
      {"a string member", with(41, std::string("\x01", 1)), "member 'm' is not a 32-bit integer (byte 41)"},
      {"a 64-bit member", with(42, std::string("\x09", 1)), "member 'm' is not a 32-bit integer (byte 42)"},
      {"an undefined library", with(43, std::string("\x03", 1)), "the class is in library 3, the stream defines 2"},
      {"no end mark", with(51, std::string("\x0c", 1)), "expected the end mark, found record type 0x0c (byte 51)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read(c.bytes, error)) << c.what;
    // A part of the message is enough, so its wording around the reason may change without
    // breaking the case.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}
