// Writing and reading the four records of a one-object stream.
#include "jumper/Nrbf.h"

#include <algorithm>
#include <cstdio>

namespace jumper::nrbf {

namespace {

// Record types, binary member types and primitive types, as the format numbers them.
enum : std::uint8_t {
  kHeader = 0,
  kClassWithMembersAndTypes = 5,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
};
// The binary type and the primitive type are separate numberings; each member carries one of each.
constexpr std::uint8_t kPrimitive = 0;
constexpr std::uint8_t kInt32 = 8;
// These are the ids `write` gives. `read` accepts other ids, as long as they agree with each
// other.
constexpr std::int32_t kRootId = 1, kLibraryId = 2;

void putByte(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

void putInt32(std::string& out, std::int32_t v) {
  // Going through unsigned makes the shifts plain bit moves for negative values too. The low byte
  // goes first whatever the machine's order: 1 is written as 01 00 00 00, and -1 as four FF bytes.
  const auto u = static_cast<std::uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) putByte(out, static_cast<std::uint8_t>(u >> shift));
}

// A string is its UTF-8 length in 7-bit groups, low group first, high bit set on all but the
// last, then the bytes.
void putString(std::string& out, std::string_view s) {
  auto n = static_cast<std::uint32_t>(s.size());
  while (n >= 0x80) {
    // The cast keeps the low eight bits. A length of 300 (0x12C) is written as 0xAC, then 300 >> 7
    // = 2 as 0x02.
    putByte(out, static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  // The last group has its high bit clear; an empty string is the single byte 0.
  putByte(out, static_cast<std::uint8_t>(n));
  out.append(s);
}

std::string hexByte(std::uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", v);
  return buf;
}

// A cursor over bytes it does not own, so they must outlive it. Each read returns false on failure
// and leaves the reason in `error_`, which lets calls be chained with ||. A failed read may
// already have moved the cursor, so reading is not resumed after one.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : b_(bytes) {}

  bool byte(std::uint8_t& v, const char* what) {
    if (left() < 1) return cutShort(what);
    v = static_cast<std::uint8_t>(b_[at_++]);
    return true;
  }
  bool int32(std::int32_t& v, const char* what) {
    if (left() < 4) return cutShort(what);
    std::uint32_t u = 0;
    // The cast to an unsigned byte comes before widening; otherwise a byte of 0x80 or more could
    // be sign-extended and set all the higher bits.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b_[at_++])) << (8 * i);
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool string(std::string& s, const char* what) {
    const std::size_t start = at_;
    std::uint32_t n = 0;
    // The loop ends at a byte without the high bit. The fifth byte may be at most 0x07, which also
    // rules out a sixth, so the shift never passes 28 and the length fits in 31 bits.
    for (int group = 0;; ++group) {
      std::uint8_t g = 0;
      if (!byte(g, what)) return false;
      // Five groups carry 31 bits; a length needs no more.
      if (group == 4 && g > 0x07) return failAt(start, std::string("the length of ") + what + " is out of range");
      n |= static_cast<std::uint32_t>(g & 0x7F) << (7 * group);
      if (!(g & 0x80)) break;
    }
    // The claimed length is compared with the bytes present before anything is copied, so a huge
    // claim allocates nothing. The error points at the start of the length.
    if (n > left()) return failAt(start, std::string(what) + " is longer than the rest of the file");
    s.assign(b_.substr(at_, n));
    at_ += n;
    return true;
  }
  /// The type byte of the next record, which must be `expected`.
  bool record(std::uint8_t expected, const char* what) {
    // Taken before the read moves the cursor, so the message names the type byte itself.
    const std::size_t start = at_;
    std::uint8_t t = 0;
    if (!byte(t, what)) return false;
    if (t != expected) return failAt(start, std::string("expected ") + what + ", found record type " + hexByte(t));
    return true;
  }
  // Returns false so that a failing read can return this call directly. A later call replaces the
  // message.
  bool failAt(std::size_t where, const std::string& why) {
    error_ = why + " (byte " + std::to_string(where) + ")";
    return false;
  }
  std::size_t at() const { return at_; }
  // `at_` never passes the end, because each read checks this first; the unsigned difference
  // therefore cannot wrap.
  std::size_t left() const { return b_.size() - at_; }
  const std::string& error() const { return error_; }

 private:
  bool cutShort(const char* what) { return failAt(at_, std::string("cut short in ") + what); }

  std::string_view b_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

const std::int32_t* Int32Object::member(std::string_view name) const {
  // With repeated names the first one wins. The pointer leads into `members` and is no longer
  // valid once that vector reallocates.
  for (const auto& [n, v] : members)
    if (n == name) return &v;
  return nullptr;
}

std::string libraryDisplayName(std::string_view name) {
  return std::string(name) + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

std::string write(const Int32Object& o) {
  std::string out;
  putByte(out, kHeader);
  putInt32(out, kRootId);
  putInt32(out, -1);  // header id
  putInt32(out, 1);   // major version
  putInt32(out, 0);   // minor version

  putByte(out, kBinaryLibrary);
  putInt32(out, kLibraryId);
  putString(out, o.libraryName);

  putByte(out, kClassWithMembersAndTypes);
  putInt32(out, kRootId);
  putString(out, o.className);
  putInt32(out, static_cast<std::int32_t>(o.members.size()));
  for (const auto& m : o.members) putString(out, m.first);
  // Types are stored in columns, not per member: all names, then all binary types, then all
  // primitive types, and the values only after the library id. `read` follows the same order.
  for (std::size_t i = 0; i < o.members.size(); ++i) putByte(out, kPrimitive);
  for (std::size_t i = 0; i < o.members.size(); ++i) putByte(out, kInt32);
  // Refers back to the library record, which is why that one is written first.
  putInt32(out, kLibraryId);
  for (const auto& m : o.members) putInt32(out, m.second);

  putByte(out, kMessageEnd);
  return out;
}

std::optional<Int32Object> read(std::string_view bytes, std::string& error) {
  Reader r(bytes);
  Int32Object o;
  // Copies the reader's message out, so it is called only after a read or failAt has set one.
  auto fail = [&] {
    error = r.error();
    return std::nullopt;
  };

  std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
  // The || chain stops at the first failed read, so its message is the one reported.
  if (!r.record(kHeader, "the stream header") || !r.int32(rootId, "the stream header") ||
      !r.int32(headerId, "the stream header") || !r.int32(major, "the stream header") ||
      !r.int32(minor, "the stream header"))
    return fail();
  if (major != 1 || minor != 0) {
    // Byte 9 is where the major version starts: one type byte and two 4-byte ids come before it.
    r.failAt(9, "format version " + std::to_string(major) + "." + std::to_string(minor) + ", not 1.0");
    return fail();
  }

  std::int32_t libraryId = 0;
  if (!r.record(kBinaryLibrary, "the library record") || !r.int32(libraryId, "the library record") ||
      !r.string(o.libraryName, "the library name"))
    return fail();

  std::int32_t objectId = 0, count = 0;
  // Kept for the errors that are found only after the record's first fields have been read.
  const std::size_t classAt = r.at();
  if (!r.record(kClassWithMembersAndTypes, "the class record") || !r.int32(objectId, "the class record") ||
      !r.string(o.className, "the class name") || !r.int32(count, "the class record"))
    return fail();
  if (objectId != rootId) {
    r.failAt(classAt, "the stream's root is object " + std::to_string(rootId) + ", its only object is " +
                          std::to_string(objectId));
    return fail();
  }
  // A member takes 7 bytes at least (its name's length, its two types, its value), and the
  // class's library id and the end mark 5 more.
  if (count < 0 || static_cast<std::size_t>(count) > (r.left() - std::min<std::size_t>(r.left(), 5)) / 7) {
    // With 19 bytes left, (19 - 5) / 7 = 2, so a claim of 3 members ends here. With fewer than 5
    // left, std::min makes the difference 0 instead of letting it wrap.
    r.failAt(classAt, "the class claims " + std::to_string(count) + " members, more than the rest of the file holds");
    return fail();
  }
  // Sized once here; the loops below fill in names and later values by position.
  o.members.resize(static_cast<std::size_t>(count));
  for (auto& m : o.members)
    if (!r.string(m.first, "a member name")) return fail();
  // Pass 0 reads the binary types, pass 1 the primitive types; each has one byte per member.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& m : o.members) {
      const std::size_t at = r.at();
      std::uint8_t t = 0;
      if (!r.byte(t, "the member types")) return fail();
      if (t != (pass == 0 ? kPrimitive : kInt32)) {
        r.failAt(at, "member '" + m.first + "' is not a 32-bit integer");
        return fail();
      }
    }
  }
  std::int32_t classLibrary = 0;
  // Saved before the read so that a mismatch is reported at the id, not after it.
  const std::size_t classLibraryAt = r.at();
  if (!r.int32(classLibrary, "the class record")) return fail();
  if (classLibrary != libraryId) {
    r.failAt(classLibraryAt, "the class is in library " + std::to_string(classLibrary) + ", the stream defines " +
                                 std::to_string(libraryId));
    return fail();
  }
  for (auto& m : o.members)
    if (!r.int32(m.second, "the member values")) return fail();

  if (!r.record(kMessageEnd, "the end mark")) return fail();
  return o;
}

}  // namespace jumper::nrbf
