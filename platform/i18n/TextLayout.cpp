// Line breaking and shrinking to fit.
#include "platform/i18n/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng::i18n {

namespace {

constexpr char32_t kSoftHyphen = 0x00AD;

/// One code point of UTF-8 from `s` at `at` (advanced past it); a broken byte reads as itself.
char32_t next(std::string_view s, std::size_t& at) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (at + len > s.size() || len == 1) {
    ++at;
    return c;
  }
  char32_t cp = c & (0x7f >> len);
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (b(at + i) & 0x3f);
  at += len;
  return cp;
}

bool cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

/// CJK marks a line may not start with: closing punctuation, small kana, the long vowel mark.
bool noLineStart(char32_t c) {
  static constexpr char32_t kList[] = {
      U'、', U'。', U'，', U'．', U'！', U'？', U'：', U'；', U'）', U'」', U'』',
      U'】', U'〉', U'》', U'ー', U'…',  U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ',
      U'ゃ', U'ゅ', U'ょ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ',
      U'ョ', U'・', U'!',  U'?',  U':',  U';',  U')',  U',',  U'.',  U'%'};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

/// CJK marks a line may not end with: opening brackets.
bool noLineEnd(char32_t c) {
  static constexpr char32_t kList[] = {U'（', U'「', U'『', U'【', U'〈', U'《', U'('};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

/// A piece between two break opportunities, and how the break after it looks.
struct Piece {
  std::string text;     // without the space or soft hyphen that ends it
  bool space = false;   // a space follows: shown between pieces on one line, dropped at a break
  bool hyphen = false;  // a soft hyphen follows: "-" when the line breaks here
  bool hard = false;    // a newline follows
};

std::vector<Piece> pieces(std::string_view s) {
  std::vector<Piece> out(1);
  char32_t prev = 0;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t start = at;
    const char32_t c = next(s, at);
    const std::string_view bytes = s.substr(start, at - start);
    if (c == U' ' || c == U'\n' || c == kSoftHyphen) {
      out.back().space = c == U' ';
      out.back().hyphen = c == kSoftHyphen;
      out.back().hard = c == U'\n';
      out.emplace_back();
      prev = 0;
      continue;
    }
    // Between two CJK characters (or where CJK meets a word) a line may break, as their rules
    // allow.
    const bool cjkJoin = prev && (cjk(prev) || cjk(c)) && !out.back().text.empty();
    if (cjkJoin && !noLineStart(c) && !noLineEnd(prev)) out.emplace_back();
    out.back().text.append(bytes);
    // A hyphen inside a word lets the word break after it.
    if (c == U'-' && at < s.size() && s[at] != ' ' && prev && prev != U' ') out.emplace_back();
    prev = c;
  }
  std::erase_if(out, [](const Piece& p) { return p.text.empty() && !p.hard; });
  return out;
}

/// The pieces set greedily into lines no wider than `w` (a piece wider alone keeps a line).
std::vector<std::string> breakLines(const std::vector<Piece>& ps, const TextMeasure& m, float w,
                                    int px) {
  std::vector<std::string> lines;
  std::string line;
  const Piece* last = nullptr;  // the piece that ends `line`
  const auto close = [&] {
    if (last && last->hyphen) line += '-';
    lines.push_back(std::move(line));
    line.clear();
    last = nullptr;
  };
  for (const Piece& p : ps) {
    if (last) {
      std::string joined = line + (last->space ? " " : "") + p.text;
      std::string shown = joined + (p.hyphen ? "-" : "");
      if (m.width(shown, px) <= w) {
        line = std::move(joined);
        last = &p;
        if (p.hard) close();
        continue;
      }
      close();
    }
    line = p.text;
    last = &p;
    if (p.hard) close();
  }
  if (last || lines.empty()) close();
  return lines;
}

}  // namespace

int lineStep(int px) { return static_cast<int>(std::ceil(static_cast<float>(px) * 1.2f)); }

float lineHeight(int px, std::size_t lines) {
  return lines == 0 ? 0.f
                    : static_cast<float>(px) +
                          static_cast<float>(lineStep(px)) * static_cast<float>(lines - 1);
}

std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = next(text, at);
    if (c == kSoftHyphen) continue;
    if (c == U'\n')
      out += ' ';
    else
      out.append(text.substr(start, at - start));
  }
  return out;
}

TextFit fitText(const std::string& text, const TextMeasure& m, float boxW, float boxH, int px,
                int minPx, bool wrap) {
  const bool hard = text.find('\n') != std::string::npos;
  const std::string single = oneLine(text);
  const std::vector<Piece> ps = wrap ? pieces(text) : std::vector<Piece>{};
  minPx = std::clamp(minPx, 1, std::max(1, px));
  TextFit fit;
  for (int size = std::max(1, px); size >= minPx; --size) {
    fit = {};
    fit.px = size;
    fit.lineStep = lineStep(size);
    if (!hard || !wrap) {
      fit.lines = {single};
    } else {
      fit.lines = breakLines(ps, m, boxW, size);
    }
    const auto measure = [&] {
      fit.width = 0;
      for (const auto& l : fit.lines) fit.width = std::max(fit.width, m.width(l, size));
      fit.height = lineHeight(size, fit.lines.size());
      fit.fits = fit.width <= boxW && fit.height <= boxH;
    };
    measure();
    if (fit.fits) return fit;
    if (wrap && !hard) {
      fit.lines = breakLines(ps, m, boxW, size);
      if (fit.lines.size() > 1) {
        measure();
        if (fit.fits) return fit;
      }
    }
  }
  return fit;
}

}  // namespace eng::i18n
