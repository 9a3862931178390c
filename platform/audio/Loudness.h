// Measuring sound as a listener hears it: the peak between samples (true peak, by 4x
// oversampling) and the K-weighted, gated loudness of a whole programme (LUFS).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

/// One channel's true peak, sample by sample: the largest magnitude of the signal rebuilt at four
/// times its rate, looking `kDelay` samples back.
class TruePeak {
 public:
  static constexpr int kDelay = 6;
  /// Takes the next sample; returns the peak over the stretch from the sample kDelay + 1 back to
  /// the one kDelay back (both ends included).
  float push(float x);
  /// Takes the next sample without working out the peak.
  void feed(float x) {
    pos_ = (pos_ + 1) & (kHistory - 1);
    h_[pos_] = x;
  }
  /// How far above the largest sample the rebuilt wave can reach at most.
  static float overshoot();

 private:
  static constexpr int kHistory = 16;  // a power of two above 2 * kDelay
  std::array<float, kHistory> h_{};
  unsigned pos_ = 0;
};

/// The largest true peak of one channel of interleaved samples, in linear units.
float truePeakOf(const float* interleaved, std::size_t frames, int channels, int channel);

struct LoudnessFigures {
  double integrated = -70;  // LUFS; -70 (the absolute gate) for silence
  double truePeakDb = -200;  // dBTP over all channels
  double samplePeakDb = -200;
  std::size_t clipped = 0;  // samples at full scale or past it
  double dc = 0;            // the mean of all samples
  double seconds = 0;
};

/// BS.1770 figures of `frames` interleaved frames of `channels` (each weighted 1) at `rate`; a
/// sound shorter than the standard's 400 ms block counts as one block of its own length.
/// With `highpassHz` above 0 the sound first goes through a fourth-order high-pass there, as
/// a phone's small speaker would play it.
LoudnessFigures measure(const float* interleaved, std::size_t frames, int channels, int rate, double highpassHz = 0);

/// The master output's limiter: stereo-linked, looking ahead far enough that the gain is down
/// before a peak arrives, so no true peak leaves it above the ceiling; it lets go over a tenth of
/// a second. Quiet sound passes untouched, only delayed by latency() frames.
class MasterLimiter {
 public:
  explicit MasterLimiter(int rate, float ceilingDb = -1.f);
  /// Limits `frames` interleaved stereo frames in place.
  void process(float* stereo, std::size_t frames);
  static constexpr int latency() { return kHold; }
  /// The gain the last frame went out with (1: untouched).
  float gain() const { return gain_; }

 private:
  static constexpr int kWindow = 64;  // frames over which the gain is smoothed
  // Frames a peak holds the gain down: the smoothing and the samples a peak between two is made
  // of, so every one of them goes out turned down.
  static constexpr int kHold = kWindow + 2 * TruePeak::kDelay;
  float threshold_;
  double release_;
  TruePeak left_, right_;
  std::array<float, kHold> needed_{};  // the gain each of the last kHold peaks asks for, by step
  // Steps of the hold whose asked gain is lower than every later one's, oldest first (a ring):
  // the front is the lowest gain of the hold.
  std::array<std::uint64_t, kHold> lows_{};
  unsigned lowsFront_ = 0, lowsCount_ = 0;
  std::uint64_t step_ = 0;
  std::array<float, kWindow> held_{};  // the released gain of the last kWindow frames
  unsigned heldPos_ = 0;
  float quiet_;                 // a sample below this cannot make a peak over the threshold
  std::uint64_t loudUntil_ = 0;  // the last step a loud sample can still be part of a peak
  double heldSum_ = kWindow;
  float released_ = 1;
  std::vector<float> delay_;  // latency() stereo frames
  std::size_t delayPos_ = 0;
  float gain_ = 1;
};

}  // namespace eng
