// Fitting a text into the box its control gives it: on one line at its size if it can, else
// broken into lines (between words, after a soft hyphen, or between CJK characters as their
// rules allow), else smaller, down to the smallest size the control allows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng::i18n {

/// How wide a line of text is at a pixel size (the font's own advance, as drawn).
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual float width(const std::string& line, int px) const = 0;
};

struct TextFit {
  std::vector<std::string> lines;  // as drawn: soft hyphens gone, a hyphen where one broke a word
  int px = 0;                      // the size drawn at
  int lineStep = 0;                // pixels from one line's centre to the next
  float width = 0;                 // the widest line
  float height = 0;                // the lines' height, by lineHeight()
  bool fits = false;  // inside the box, even at the smallest size (else drawn there anyway)
};

/// Pixels from one line to the next at `px`.
int lineStep(int px);
/// The height `lines` lines take at `px`: one em, and a line step for each further line.
float lineHeight(int px, std::size_t lines);

/// Lays `text` out in a box of `boxW` x `boxH` pixels at `px`, or smaller down to `minPx`;
/// `wrap` allows more than one line. A newline in the text always breaks.
TextFit fitText(const std::string& text, const TextMeasure& measure, float boxW, float boxH, int px,
                int minPx, bool wrap);

/// The text as one line: soft hyphens removed, newlines as spaces.
std::string oneLine(std::string_view text);

}  // namespace eng::i18n
