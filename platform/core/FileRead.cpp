// Bounded file reads, depth-checked JSON parsing and short quotes of values.
#include "platform/core/FileRead.h"

#include <fstream>

namespace eng {

namespace {
constexpr std::uintmax_t kKiB = 1024, kMiB = 1024 * 1024;
constexpr std::size_t kExcerptChars = 64;
// Past this a syntax error's own text quotes the token it stopped on, which may be a whole
// unterminated string.
constexpr std::size_t kMaxSyntaxErrorChars = 200;

/// The line where brackets first nest deeper than `limit`, or 0. Strings and comments are
/// skipped; text that is not JSON is left for the parser to refuse.
int lineNestedTooDeep(std::string_view t, int limit) {
  int depth = 0, line = 1;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[i];
    if (c == '\n') {
      ++line;
    } else if (c == '"') {
      for (++i; i < n && t[i] != '"'; ++i) {
        if (t[i] == '\\') ++i;
        else if (t[i] == '\n') ++line;
      }
    } else if (c == '/' && i + 1 < n && t[i + 1] == '/') {
      while (i + 1 < n && t[i + 1] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      for (i += 2; i < n && !(t[i] == '*' && i + 1 < n && t[i + 1] == '/'); ++i)
        if (t[i] == '\n') ++line;
      ++i;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return line;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return 0;
}

/// A prefix of at most `n` bytes that does not end inside a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string quoted(std::string_view s) { return jsonText(Json(std::string(s))); }

/// Writes `j` as dump() does until `out` reaches `limit`; deeper parts than a few levels are
/// written as "...", so the walk is short whatever the value.
void writeBounded(const Json& j, std::string& out, std::size_t limit, int depth) {
  if (out.size() > limit) return;
  if (j.is_object() || j.is_array()) {
    const bool obj = j.is_object();
    out += obj ? '{' : '[';
    if (depth >= 8 && !j.empty()) {
      out += "...";
    } else {
      bool first = true;
      for (auto it = j.begin(); it != j.end() && out.size() <= limit; ++it) {
        if (!first) out += ',';
        first = false;
        if (obj) out += quoted(utf8Prefix(it.key(), limit)) + ':';
        writeBounded(it.value(), out, limit, depth + 1);
      }
    }
    out += obj ? '}' : ']';
  } else if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    out += quoted(utf8Prefix(s, limit + 1));
  } else {
    out += jsonText(j);
  }
}
}  // namespace

std::string jsonText(const Json& j, int indent) { return j.dump(indent, ' ', false, Json::error_handler_t::replace); }

std::uintmax_t sizeLimit(FileKind kind) {
  switch (kind) {
    case FileKind::Scene: return 8 * kMiB;
    case FileKind::Template: return 1 * kMiB;
    case FileKind::Animator: return 1 * kMiB;
    case FileKind::Mixer: return 256 * kKiB;
    case FileKind::Sprite: return 4 * kMiB;
    case FileKind::Clip:
    case FileKind::MicWav: return 256 * kMiB;
    case FileKind::Script: return 16 * kMiB;
    case FileKind::Score: return 64 * kKiB;  // a best score takes a few hundred bytes
    case FileKind::Chunk: return 64 * kKiB;  // a grid of a few hundred short tokens
    case FileKind::Catalog: return 4 * kMiB;  // a language's texts take a few kilobytes
  }
  return 0;
}

bool readFile(const std::filesystem::path& path, FileKind kind, std::string& out, std::string& error) {
  out.clear();
  auto fail = [&](const std::string& why) {
    out.clear();
    out.shrink_to_fit();
    error = path.string() + ": " + why;
    return false;
  };
  const std::uintmax_t limit = sizeLimit(kind);
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) return fail("cannot read the file");
  // A device may never end, and a pipe waits for a writer; only an input script may come
  // through a pipe (`--input <(...)`), and its read is bounded like any other.
  const bool pipeOk = kind == FileKind::Script && std::filesystem::is_fifo(st);
  if (!std::filesystem::is_regular_file(st) && !pipeOk) return fail("is not a regular file");
  const std::string tooLarge = "is larger than " + std::to_string(limit) + " bytes";
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > limit) return fail(tooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read the file");
  // The file may grow after the look at its size, so the read itself stops past the limit.
  constexpr std::size_t kStep = 64 * 1024;
  if (!ec) out.reserve(static_cast<std::size_t>(size) + kStep);
  std::size_t have = 0;
  for (;;) {
    out.resize(have + kStep);
    in.read(out.data() + have, static_cast<std::streamsize>(kStep));
    const auto got = static_cast<std::size_t>(in.gcount());
    have += got;
    if (have > limit) return fail(tooLarge);
    if (got < kStep) break;
  }
  if (in.bad()) return fail("cannot read the file");
  out.resize(have);
  return true;
}

bool parseJson(std::string_view text, const std::string& file, Json& out, std::string& error) {
  if (const int line = lineNestedTooDeep(text, kMaxJsonDepth)) {
    error = file + ":" + std::to_string(line) + ": lists and objects nested too deep (more than " +
            std::to_string(kMaxJsonDepth) + " levels)";
    return false;
  }
  try {
    out = Json::parse(text, nullptr, true, true);
  } catch (const Json::exception& e) {
    std::string what = e.what();
    if (what.size() > kMaxSyntaxErrorChars) what = std::string(utf8Prefix(what, kMaxSyntaxErrorChars)) + "...";
    error = file + ": syntax error: " + what;
    return false;
  }
  return true;
}

bool loadJsonFile(const std::filesystem::path& path, FileKind kind, Json& out, std::string& error) {
  std::string text;
  return readFile(path, kind, text, error) && parseJson(text, path.string(), out, error);
}

std::string jsonExcerpt(const Json& j) {
  std::string out;
  writeBounded(j, out, kExcerptChars, 0);
  if (out.size() > kExcerptChars) out = std::string(utf8Prefix(out, kExcerptChars)) + "...";
  return out;
}

}  // namespace eng
