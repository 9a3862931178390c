// Measures of recorded speech shared by the end-to-end tests: where it is loud, and its pitch.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace e2e {

/// First and last sample louder than `level` (first > last when there is none).
inline std::pair<std::size_t, std::size_t> loudSpan(const std::vector<float>& x, float level) {
  std::size_t a = x.size(), b = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::abs(x[i]) > level) {
      a = std::min(a, i);
      b = i;
    }
  return {a, b};
}

/// Median fundamental frequency of the voiced 40 ms windows of x[a, b), by autocorrelation;
/// 0 when nothing there is voiced.
inline double medianF0(const std::vector<float>& x, std::size_t a, std::size_t b, int rate) {
  const std::size_t win = static_cast<std::size_t>(rate * 0.04);
  const int minLag = rate / 500, maxLag = rate / 70;
  std::vector<double> f0s;
  for (std::size_t s = a; s + win + static_cast<std::size_t>(maxLag) < b; s += win / 2) {
    double energy = 0;
    for (std::size_t i = 0; i < win; ++i) energy += x[s + i] * x[s + i];
    if (energy / static_cast<double>(win) < 1e-4) continue;
    double best = 0;
    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
      double r = 0;
      for (std::size_t i = 0; i < win; ++i) r += x[s + i] * x[s + i + static_cast<std::size_t>(lag)];
      if (r > best) {
        best = r;
        bestLag = lag;
      }
    }
    if (bestLag > 0 && best > 0.5 * energy) f0s.push_back(static_cast<double>(rate) / bestLag);
  }
  if (f0s.empty()) return 0;
  std::nth_element(f0s.begin(), f0s.begin() + static_cast<long>(f0s.size() / 2), f0s.end());
  return f0s[f0s.size() / 2];
}

}  // namespace e2e
